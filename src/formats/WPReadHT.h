// The HTML reader: maps the tags, text, entities and comments that libxml2's HTML
// parser delivers onto the document: character formatting, fonts and colours,
// paragraphs and headings, lists, tables with column and row spans, line breaks,
// horizontal lines, pictures, hyperlinks and bookmarks, form controls, the page
// title and background; and the CSS of style attributes, style elements and
// local linked style sheets.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "formats/WPHTMLTokenizer.h"
#include "formats/Wpread2.h"
#include "model/WPCSSSheet.h"
#include "model/WPHTMLText.h"

namespace lumaro {

class TWPObject;
class TWPOImageObject;
class TWPOFormControl;

// What becomes of HTML comments (the editor's HTMLStoreComment).
enum TWPHTMLStoreComment : uint8_t {
  shcFootnote,        // a footnote holding the comment, anchored at a marker character
  shcHiddenFootnote,  // the same with a hidden marker
  shcField,           // a tag field holding the comment; unknown tags become tag fields too
  shcOFF,             // dropped
};

// HTML size 1..7 in points (8, 10, 12, 14, 18, 24, 36), and the HTML size whose
// range holds a point size (3 for 0).
int32_t HTMLSizeToPoints(int32_t htmlSize);
int32_t PointsToHTMLSize(int32_t points);

class TWPHTMLReader : public TWPTextReader, private IWPHTMLListener {
 public:
  TWPHTMLReader();
  ~TWPHTMLReader() override;

  // Reads the whole stream (a NUL character ends the text; anything behind it is
  // reported as an incomplete read).
  int ReadFromStream(TWPStream& stream) override;

  // Reads clipboard data of the "HTML Format": the part that ClipboardPage
  // gives, always as UTF-8; linked style sheets are not read.
  int ReadClipboardData(std::string_view data);
  // The HTML of clipboard data: up to its first NUL byte, the text between the
  // "<!--StartFragment-->" and "<!--EndFragment-->" comments, else the range the
  // header's StartFragment/EndFragment offsets give, else "<HTML>" ... "</HTML>",
  // else all of it.
  static std::string_view ClipboardFragment(std::string_view data);
  // What of clipboard data is read: the fragment, with the style elements that
  // stand before it (in the page's head) in front of it.
  static std::string ClipboardPage(std::string_view data);

  // ---- settings of the editor
  TWPHTMLStoreComment StoreComment = shcOFF;
  // Asked first for every picture the page names (img src, body background):
  // answers true with the picture's file bytes. Otherwise the name is read as a
  // local regular file (relative names from BasePath), never from the network.
  std::function<bool(std::string_view name, std::vector<uint8_t>& bytes)> OnHTMLBitmapRequest;
  // Bytes of pictures one read may load in all; later pictures keep only their name.
  size_t PictureBudget = size_t{256} * 1024 * 1024;
  // Whether a font family is installed, for the first available family of a CSS
  // font list; unset: asks the machine's fonts (a metric-compatible stand-in,
  // Liberation Sans for Arial, counts).
  std::function<bool(std::string_view family)> FontAvailable;
  // A style sheet that a page links (<link rel=stylesheet>) is read only when it
  // is a local file beside the page (BasePath), never from the network, and only
  // up to this size; clipboard data never reads one.
  size_t LinkedStyleSheetLimit = size_t{1} << 20;

  // ---- what the page says about the editor (body tag)
  std::optional<uint32_t> BackgroundColor;  // TColor
  std::string BackgroundPictureName;
  std::shared_ptr<TWPOImageObject> BackgroundPicture;  // nullptr when it could not be read

 private:
  struct ParProps {
    uint8_t Alignment = 0;
    int32_t IndentLeft = 0, IndentFirst = 0, SpaceBefore = 0, SpaceAfter = 0;
    int32_t IndentRight = 0, SpaceBetween = 0;
    bool MultSpace = false;  // SpaceBetween is a multiple (240 = single)
    int32_t NumberStyle = 0;
    uint8_t NumberLevel = 0;
    int32_t StyleNr = 0;
    bool Pre = false;
    uint8_t ParColor = 0, ParShading = 0;  // shading from CSS backgrounds
    TWPBorder Border;                      // from CSS; only set where present
  };
  struct ListLevel {
    int32_t NumberStyle = 0;  // 0 for a definition list
    int32_t IndentLeft = 0, IndentFirst = 0;
  };
  struct CellInfo {
    TParagraph* Par;
    int32_t Column, ColSpan, Percent;  // Percent 0 = none
  };
  struct Table {
    bool Built = true;
    int32_t Nr = 0;  // in the document's table list from the first cell on
    int32_t LeftIndent = 0, RightIndent = 0;
    bool Border = false;
    int BgColor = -1;
    bool RowOpen = false, CellOpen = false, FirstInRow = true;
    int32_t Column = 0;
    int32_t Columns = 0;  // widest row so far, in columns
    std::vector<CellInfo> Cells;
    std::vector<size_t> RowStarts;  // index into Cells of each row's first cell
    int32_t Pending[101] = {};      // rows each column stays covered
    int32_t Owner[101] = {};        // the spanning cell covering the column (its number)
    int32_t Spans = 0;              // spanning cells so far
    // Column widths (<col width>), 255ths of the table; -1 where none is given.
    std::vector<int32_t> ColWidths;
  };
  enum Kind : uint8_t {
    kNone,
    kBlock,
    kList,
    kTable,
    kRow,
    kCell,
    kLink,
    kAnchor,
    kTitle,
    kForm,
    kPre,
    kField,
    kStyle,
    kIgnored
  };
  struct Element {
    Kind What = kNone;
    bool RestoreAttr = true;
    TAttr SavedAttr;
    ParProps SavedCtx;
    int32_t AnchorId = 0;
    std::u32string LinkTarget;
    int64_t LinkStart = -1;  // characters written before the link text
    bool HiddenCss = false;  // display:none
    bool PreCss = false;     // white-space:pre
  };
  // The CSS of the element being started, while its tag is handled.
  struct CssState {
    TWPCSSCascaded Values;
    double FontPt = 12;  // the element's font size, for "em"
    bool BlockPending = false;
  };

  int Run(std::string_view data, TWPHTMLEncoding encoding);

  // ---- listener
  void StartTag(std::string_view name, const TWPHTMLAttrs& attrs, bool implied) override;
  void EndTag(std::string_view name) override;
  void Text(std::u32string_view text) override;
  void Comment(std::string_view text) override;
  void RawText(std::string_view text) override;

  // ---- building
  void SetAttr(const TAttr& a);
  void ApplyProps(TParagraph* par, const ParProps& props);
  void StartParagraph(const ParProps& props);
  void FinishParagraph(TParagraph* par);
  void StartBlock(const ParProps& props);
  void EndBlock();
  void EnsureParagraph();
  bool HasVisibleText(const TParagraph& par) const;
  void Emit(std::u32string_view chars);
  void FlushBlank();
  void PutMarker(char32_t marker, int32_t id);
  int32_t PlaceObject(std::shared_ptr<TWPObject> object);
  bool InBuiltTable() const;
  bool InCell() const;

  // ---- tags
  void FontTag(const TWPHTMLAttrs& attrs, TAttr& a);
  void HeadingStart(int level, const TWPHTMLAttrs& attrs);
  void ListStart(std::string_view name, const TWPHTMLAttrs& attrs);
  void ListItem();
  void TableStart(const TWPHTMLAttrs& attrs);
  void TableEnd();
  void Flatten(Table& t);
  void RowStart();
  void CellStart(bool header, const TWPHTMLAttrs& attrs);
  void AddCoveredCells(Table& t);
  void ColumnTag(const TWPHTMLAttrs& attrs);
  void FinishRow(Table& t);
  void NewCellParagraph(Table& t);
  void LineBreak();
  void HorizontalLine(const TWPHTMLAttrs& attrs);
  void Image(const TWPHTMLAttrs& attrs);
  void FormControl(std::string_view name, const TWPHTMLAttrs& attrs);
  void AnchorStart(Element& e, const TWPHTMLAttrs& attrs);
  void TagField(std::string code);
  void BodyTag(const TWPHTMLAttrs& attrs);
  std::shared_ptr<TWPOImageObject> LoadPicture(const std::string& src);
  int ColorIndexOf(std::string_view value, bool& ok);

  // ---- CSS (WPReadHT_Styles.cpp)
  bool CascadeFor(std::string_view name, const TWPHTMLAttrs& attrs, CssState& css);
  void CssBeforeTag(Element& e, CssState& css);
  void CssBlock(ParProps& p);
  void CssAfterTag(Element& e, bool block, bool body = false);
  void CssCharacters(Element& e, TAttr& a);
  void CssCell();
  void CssTable();
  void CssInherited(ParProps& p);
  bool CssTwips(const std::string* value, double base, int32_t& twips) const;
  int32_t CssFontSize(std::string_view value, int32_t parentPt) const;
  std::string CssFontFace(std::string_view list);
  bool CssColorIndex(const std::string* value, uint8_t& index);
  TWPBorder CssBorder(bool& any);
  void StyleSheetLink(const TWPHTMLAttrs& attrs);
  void ReadStyleSheet(std::string_view text);

  std::vector<Element> stack_;
  ParProps ctx_;
  std::vector<ListLevel> lists_;
  int32_t listDepth_ = 0;  // levels opened, also beyond those kept
  std::vector<Table> tables_;
  int32_t baseHtmlSize_ = 3;
  bool breakPending_ = false;
  bool pendingBlank_ = false;
  TAttr blankAttr_;
  bool parHasText_ = false;
  int32_t preDepth_ = 0;
  bool preStart_ = false;
  int32_t titleDepth_ = 0;
  std::string title_;
  std::shared_ptr<TWPOFormControl> form_;
  int64_t charsWritten_ = 0;
  int64_t realCells_ = 0, coveredCells_ = 0;
  size_t pictureBytes_ = 0;
  int32_t spareTableNr_ = 0;
  std::unordered_map<std::string, int32_t> bookmarks_;
  bool bookmarksSeeded_ = false;
  std::u32string buf_;

  // Lets the caches be searched with string views.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  TWPCSSStyleSheet sheet_;
  std::vector<TWPCSSElement> cssChain_;  // one per open element, for selectors
  std::unordered_map<std::string, std::vector<TWPCSSProperty>, TextHash, std::equal_to<>>
      inlineCache_;
  std::vector<TWPCSSProperty> inlineLong_;
  std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> faceCache_;
  CssState* css_ = nullptr;  // the element being started
  std::string styleText_;    // of the style element being read
  size_t styleBytes_ = 0;    // style sheet text read in all
  int32_t hiddenDepth_ = 0;  // open elements with display:none
  bool hiddenSeen_ = false;  // some text was hidden by CSS
  int32_t linkedSheets_ = 0;
  bool clipboard_ = false;
};

}  // namespace lumaro
