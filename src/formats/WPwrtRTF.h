// The RTF writer: the document header (fonts, colours, page, information,
// numbering, style sheet), headers and footers, then the body walk with
// paragraph properties, table rows, character runs, fields, objects, bookmarks
// and footnotes. What it writes, the RTF reader reads back without loss: write,
// read and write again gives the same bytes.
// Definitions: WPwrtRTF.cpp (output, document header, body walk) and
// WPwrtRTF_HeaderTables, _Paragraphs, _Tables, _Characters and _Objects.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/WPRtfStyleDef.h"
#include "formats/Wpwrite2.h"
#include "model/WPParStyle.h"

namespace lumaro {

class TTextObj;
class TWPObject;

// How the writer writes embedded objects (the editor's setting).
enum TWPObjectWriteRTFModeGlobal : uint8_t {
  wobStandard,           // the program's own stored form only
  wobRTF,                // the RTF form (pictures) only
  wobStandardAndRTF,     // both
  wobDependingOnObject,  // as each object's WriteRTFMode says
};

class TWPRTFWriter : public TWPTextWriter {
 public:
  TWPObjectWriteRTFModeGlobal ObjectWriteMode = wobDependingOnObject;
  // Writing for the clipboard: objects in hexadecimal, never as \bin.
  bool ForClipboard = false;

  void Reset() override;
  int BeginWrite(TWPStream& stream) override;
  int WriteBody(TWPStream& stream) override;
  int EndWrite(TWPStream& stream) override;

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
  struct TStyleOut {
    std::string Name;  // as written
    bool HasDef = false;
    TWPStyleDefinition Def;
  };

  // ---- output helpers (into o_, handed on in blocks)
  void Word(std::string_view word);
  void WordN(std::string_view word, int64_t n);
  void Raw(std::string_view text);
  void Sp();
  void Text(std::u32string_view text, bool cp1252, std::string_view escapeChars = {});
  void TextUtf8(std::string_view utf8, bool cp1252, std::string_view escapeChars = {});
  int Pass();  // hands o_ to the buffered output

  // ---- document header
  void CollectFonts();
  void MarkFont(int slot);
  int FontNumber(int slot) const;
  bool FontTakesCp1252(int slot) const;
  int FontSlotOf(const std::string& name);
  void WriteFontTable();
  void WriteColorTable();
  int ColorNumber(int index) const;
  void WritePageFormat();
  void WriteVariables();
  void CollectStyles();
  int StyleNumberOf(int32_t styleNr) const;
  int StyleNumberOfName(const std::string& name) const;
  void WriteStyleSheet();
  void DecideNumbering();
  void WriteNumberingTables();
  static std::string TrimStyleNameForRtf(std::string_view name);
  void WriteNumberDefinition(const TWPRTFNumberingStyle& s);
  void WriteBorder(const TWPBorder& b, bool cell);
  void WriteShading(uint8_t color, uint8_t percent, bool cell);

  // ---- body
  void PlanHeadersFooters();
  void WriteHeadersFooters();
  // Calls f for the body and every header and footer text that is written.
  template <class F>
  void ForWrittenChains(F f);
  void WriteChain(const TWPParagraphChain& chain);
  void WriteCellStart();
  int64_t TableSpan(const TWPTable* t) const;
  int32_t CellEdge(const TParagraph& cell) const;
  void OpenRow(const TParagraph& first);
  void CloseRow();
  std::string RowSignature(const TParagraph& first) const;
  void WriteNumbering(const TParagraph& p);
  void WriteTabStops(const TWPTabSet& tabs);
  void WriteParagraphValues(const TParagraph& p, bool cell);
  void WriteRun(int32_t at, int32_t count, const TAttr& a);
  void BeforeItem(int32_t at, const TAttr& a, bool text);
  void EmitAttr(const TAttr& a);
  void CloseLink();
  void CloseFields();
  void CloseMergeAndRaw();
  void FlushAttr();
  bool RawAllowed(int32_t from, int32_t count) const;
  void WriteStoredObject(const TTextObj& ref, const TWPObject& obj, bool pictFollows);
  bool WritePicture(const TWPObject& obj, bool* sizeKept);
  void WriteFieldInstruction(std::u32string_view instr);

  struct THeaderOut {
    const char* Word;
    const TWPSpecialTextProperty* Item;
  };
  std::vector<THeaderOut> headersOut_;
  bool headerFlags_[3] = {};  // special scheme, title page, facing pages

  std::string o_;
  bool wordEnded_ = false;
  bool whole_ = false;

  // fonts, colours, styles
  std::vector<int> fontNumber_;  // slot -> RTF number, -1 when not written
  std::vector<int> fontSlots_;   // slots written, in order
  std::vector<bool> fontUsed_;
  std::vector<int> colorNumber_;
  int whiteNumber_ = 0;
  int32_t textWidth_ = 0;  // twips, of the page as written
  std::vector<TStyleOut> styles_;
  std::unordered_map<std::string, int> styleByName_;  // lower-cased name -> RTF number
  std::vector<int32_t> numberGroups_;                 // outline groups the paragraphs use
  std::vector<int32_t> listGroups_;                   // outline groups written in the list table
  std::unordered_map<int32_t, int32_t> pnIds_;        // numbering style -> number written (\wpsnr)

  // walk state
  bool rangeGroupOpen_ = false;
  bool rowOpen_ = false;
  std::string rowSig_;
  int32_t lastTable_ = -1;  // table last announced with \wptable in this run of cells
  bool cellGroupOpen_ = false;
  int32_t cursor_ = 0;  // offset of the next item of the paragraph
  TAttr pendingAttr_;
  bool attrPending_ = false;
  bool linkOpen_ = false;
  int32_t linkTargetStart_ = 0, linkEnd_ = 0;
  bool mergeOpen_ = false;
  int32_t mergeTag_ = 0;  // the insert point of the open merge field
  bool rawOpen_ = false;
  bool hiddenWritten_ = false;
  bool attrWritten_ = false;  // attributes were written in this paragraph
  bool onlyMarkers_ = false;  // the paragraph holds span markers (1, 3) alone
  bool attrValid_ = false;    // lastAttrWords_ are the attributes in force
  std::string lastAttrWords_;
};

}  // namespace lumaro
