// The HTML writer: the document (or a range of it) as HTML with presentational
// tags (or, with InlineCSS, style attributes): blocks, lists, tables, character
// formatting, hyperlinks, bookmarks, objects, and the picture files written
// beside the page. All output is plain
// ASCII: markup characters and everything outside ASCII are references.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/Wpwrite2.h"

namespace lumaro {

class TWPOImageObject;

class TWPHTMLWriter : public TWPTextWriter {
 public:
  void Reset() override;
  int BeginWrite(TWPStream& stream) override;
  int EndWrite(TWPStream& stream) override;

  // ---- settings of the editor
  // Formatting as CSS in style attributes (<span style="font-weight:bold">,
  // <p style="text-align:center;margin:...">) instead of presentational tags
  // and attributes (<b>, <FONT>, ALIGN), for programs that prefer it.
  bool InlineCSS = false;
  // Write picture files for pictures that have none (HTMLCreateImages).
  bool CreateImages = true;
  // Folder of the picture files (HTMLFilePath); empty: the folder of the page
  // being saved. Without either, pictures are written into the page as data URLs.
  std::filesystem::path ImagePath;
  // The editor's background (body tag): a picture file, else a colour.
  std::string BackgroundPictureFile;
  std::optional<uint32_t> BackgroundColor;  // TColor

  // Picture files written by the last save.
  const std::vector<std::filesystem::path>& CreatedFiles() const { return created_; }

 protected:
  int WriteParagraphStart() override;
  int WriteCharAttr(const TAttr& newAttr, const TAttr& oldAttr) override;
  int WriteText(int32_t count) override;
  int WriteLineEnd() override;
  int WriteParagraphEnd() override;
  int WriteObject(char32_t marker, int32_t id) override;
  int WritePairedObject(char32_t marker, int32_t id) override;
  int WriteFootnote(int32_t id) override;

 private:
  enum BlockKind : uint8_t {
    kbPar = 1,
    kbList = 2,
    kbTable = 4,
    kbRow = 8,
    kbCell = 16,
    kbPre = 32
  };
  struct Block {
    std::string Close;
    BlockKind Kind;
    int32_t Level = 0;
    int32_t NumberStyle = 0;
    bool Heading = false;
  };
  enum LinkState : uint8_t { lsNone, lsText, lsTarget };

  // Output goes to the link text while a link is collected.
  int Emit(std::string_view s);
  void Push(std::string close, BlockKind kind, int32_t level = 0, int32_t numberStyle = 0,
            bool heading = false);
  int CloseTop();
  int CloseWhile(uint8_t kinds);
  bool Open(uint8_t kinds) const;
  int CloseInline();
  int StartLink();
  int WriteLink();
  int ListStart(const TParagraph& par);
  int CellStart(const TParagraph& par);
  // The column grid of the table that starts at `first` (255ths of the table
  // width): the cell edges of all its rows.
  static std::vector<int32_t> TableGrid(const TParagraph& first);
  // The style attribute values of InlineCSS.
  std::string CharacterCss(const TAttr& a, bool font, bool size) const;
  std::string ParagraphCss(const TParagraph& par) const;
  std::string ColorHex(int index) const;
  std::string Rgb(uint32_t colour) const;
  int TextColorIndex(const TAttr& a) const;
  int BackColorIndex(const TAttr& a) const;
  bool InHeading() const;
  std::string ImageElement(const TWPOImageObject& image, const class TTextObj& ref);
  std::string PictureSource(const TWPOImageObject& image);
  std::optional<std::filesystem::path> PictureFolder() const;

  std::vector<Block> blocks_;
  std::vector<const char*> inline_;
  bool inlineValid_ = false;
  TAttr inlineAttr_;
  LinkState link_ = lsNone;
  std::string linkText_;      // markup of the link text
  std::u32string linkPlain_;  // the link text itself, the target when none follows
  std::u32string target_;
  std::string anchor_;  // a bookmark inside the link text
  bool pendingNbsp_ = false;
  bool inPre_ = false;  // the paragraph is a line of a "pre" element
  std::string text_;
  std::vector<int32_t> grid_;  // column edges of the table being written
  int32_t rowX_ = 0;           // where the row's next cell starts, 255ths
  int32_t baseFont_ = 0;
  int32_t baseSize_ = 10;
  std::map<const void*, std::string> pictures_;  // object -> SRC already written
  std::vector<std::filesystem::path> created_;
  int32_t nextPicture_ = 1;
};

}  // namespace lumaro
