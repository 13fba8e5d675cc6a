// The RTF reader: tokenizer -> keyword table -> group state stack -> destinations.
// Text is decoded to Unicode (\uN with \ucN, \ansicpg, the code page of each
// font's \fcharset, \'hh through the code page in force). Every step answers a
// code; unknown destinations (\*) are skipped. Damage is mended as far as no text
// is lost (groups left open are closed, a surplus "}" is passed over, a bad hex
// escape is dropped; each noted as a repair); where text may be lost (a NUL
// byte, a file that ends inside binary data) the read reports wpioIncomplete
// and keeps all it read.
// Definitions: WpReader.cpp (main loop, groups, decoding, storing), the property
// words in WpReader_Properties, _Paragraphs, _Tables and _Pictures, the
// destinations in WPRtfDestinations.cpp, _HeaderTables, _HeadersFooters and _Fields.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/WPRtfField.h"
#include "formats/WPRtfGroupStack.h"
#include "formats/WPRtfKeywords.h"
#include "formats/WPRtfListTable.h"
#include "formats/WPRtfNestedRows.h"
#include "formats/WPRtfRowDef.h"
#include "formats/WPRtfStyleDef.h"
#include "formats/WPRtfTokenizer.h"
#include "formats/Wpread2.h"

namespace lumaro {

class TWPCodePageDecoder;
class TWPObject;
class TTextObj;

class TWPRTFReader : public TWPTextReader {
 public:
  TWPRTFReader();
  ~TWPRTFReader() override;

  int ReadFromStream(TWPStream& stream) override;

  // Picture data beyond this is dropped (the load then reports it).
  static constexpr size_t kMaxPictureBytes = 64u << 20;
  // Twips values beyond this make no sense for a page or an indent (about 14 m).
  static constexpr int64_t kMaxTwips = 1 << 23;

 private:
  // ---- where text goes: the body, or a header or footer chain
  struct TTarget {
    TWPParagraphChain* Chain = nullptr;
    TParagraph* Par = nullptr;
    bool CreatedByCell = false;  // the current paragraph was made by \cell
  };
  struct TFontInfo {
    int DocIndex = 0;
    int CodePage = -1;  // -1: the document's
    bool Symbol = false;
    bool Added = false;  // added to the document by this read
  };
  struct TFontEntry {
    bool Active = false;
    int64_t Number = 0;
    int Charset = -1;
    int CodePage = -1;
    int Family = 0;
    std::u32string Name;
  };
  struct TField {
    int64_t Depth = 0;  // group depth of the \field group
    std::u32string Instr;
    TWPRtfFieldInstruction Inst;
    bool Evaluated = false;
    std::u32string Result;    // visible result text read
    int32_t InsertPoint = 0;  // MERGEFIELD / REF
    int32_t ResultCount = 0;
    bool ObjectMade = false;  // the result held an object (INCLUDEPICTURE)
    bool ResultInStar = false;
  };
  struct TPicture {
    uint8_t Kind = 0;
    int64_t PicW = 0, PicH = 0, GoalW = 0, GoalH = 0, ScaleX = 100, ScaleY = 100;
    int64_t BitsPixel = 0, WidthBytes = 0;
    std::string Data;
    int Nibble = -1;  // a pending high half-byte
    bool TooLarge = false;
    bool Truncated = false;  // the file ended inside the data
  };
  struct TObjectPlace {
    uint8_t ObjType = 0;  // wpotInText, wpotParagraph, wpotPage
    int32_t RelX = 0, RelY = 0;
    uint8_t Wrap = 0;
    int32_t Tag = 0, Width = 0, Height = 0;
    bool TagGiven = false;
    bool PictGiven = false, PictFollows = false;  // \wppict: the RTF form follows
  };

  // ---- main loop
  void Run();
  void OnWord(const TWPRtfToken& t);
  void OnSymbol(char c);
  void OpenGroup();
  void CloseGroup();
  // Consumes the rest of the current group without interpreting it.
  void SkipGroup();
  // At the end of the input: closes the groups the file left open.
  void CloseOpenGroups();
  void OnNul();
  void OnBadHex();
  // Whether the input after a closed outermost group still belongs to the
  // document (more groups closed than opened).
  bool RestBelongsToDocument();
  static constexpr int kMaxRestScans = 16;
  int restScans_ = 0;
  // \ucN fallback counting: true when this token is a skipped fallback.
  bool SwallowFallback();
  TWPRtfGroupState& St() { return stack_.Top(); }

  // ---- text decoding
  void OnBytes(std::string_view bytes);
  void OnByte(uint8_t byte, bool literal);
  void OnUnicode(int64_t value);
  void FlushDecoder(bool keepSurrogate = false);
  TWPCodePageDecoder& DecoderFor(int codePage);
  int CurrentCodePage() const;
  // Where a character came from: \'hh or \uN, a byte of text, or a control word.
  static constexpr int kEscaped = 0, kLiteral = 1, kWordChar = 2;
  void OnChar(char32_t c, int origin);

  // ---- storing into the document
  void StoreChar(char32_t c);
  void StoreRaw(char32_t c, uint32_t attrIndex);
  // Stores a run of printable ASCII bytes of body text as StoreChar would, at once.
  void StoreAscii(std::string_view run);
  void FlushPending();
  uint32_t AttrIndex();
  void AttrChanged() { attrDirty_ = true; }
  void StoreObjectChar(char32_t marker, const TAttr& attr);
  TTextObj* PlaceObject(std::shared_ptr<TWPObject> object);
  // Gives the reference the placement read for its object.
  void ApplyPlace(TTextObj* ref);
  void StartTarget(TWPParagraphChain& chain, TParagraph* continueIn);
  void EndParagraph(int how);  // 0 par, 1 page/sect, 2 cell
  void CopyTemplate(TParagraph* p) const;
  void SyncParagraph();
  // The target paragraph holds span markers (bookmark starts and ends) alone.
  bool OnlySpanMarkers() const;
  bool ParagraphEmpty() const;

  // ---- properties
  void ApplyProperty(uint16_t prop, int64_t param, bool hasParam);
  void ApplyCharProperty(uint16_t prop, int64_t param, bool hasParam);
  void ApplyParProperty(uint16_t prop, int64_t param, bool hasParam);
  void ApplyTableProperty(uint16_t prop, int64_t param, bool hasParam);
  void ApplyBorder(int64_t kind);
  TWPBorder* BorderTarget();
  void ApplyPictureProperty(uint16_t prop, int64_t param);
  void ApplyNumberingProperty(uint16_t prop, int64_t param, bool hasParam);
  void MarkStyleKey(int charKey, int parKey);
  void SetFont(int64_t rtfNumber);
  uint8_t MapColor(int64_t rtfNumber) const;
  bool IsEmptyShading(uint8_t docColor) const;

  // ---- destinations (WPRtfDestinations.cpp)
  void BeginDestination(uint16_t dest, int32_t param);
  void EndDestination(const TWPRtfGroupState& closing);
  void DestinationChar(char32_t c, int origin);
  void FontEntryStart(int64_t number);
  void FontEntryEnd();
  void ColorEntryEnd();
  void StyleEntryStart();
  void StyleEntryEnd();
  void EndInfoText(const std::string& name, const std::u32string& text, int type);
  bool BeginHeaderFooter(bool footer, int32_t variant);
  void EndHeaderFooter();
  // Without \titlepg a first-page header or footer is dropped or serves every page.
  void SettleFirstPageHeaders();
  bool BeginFootnote();
  void EndFootnote();
  void EvaluateField(TField& f);
  void FieldResultChar(TField& f, char32_t& c, TAttr& a, bool& store);
  void EndField();
  void EndBookmark(bool start);
  void PictureData(std::string_view hex);
  void EndPicture(bool nalvet);
  std::shared_ptr<TWPObject> MakePicture(TPicture& pic, std::string* error);
  void InsertPictureFile(const std::u32string& name, int64_t width, int64_t height);
  void InsertTextField(const std::string& name, const std::string& mask);
  void EndCell();
  void EndRow();
  // Ends the row being read (a \row, a new table, the end of the table).
  void CloseRow();
  // Gives the cells of the row just ended their widths and looks from the row
  // definition when they were read before their edges were known.
  void SettleRow();
  void ApplyCellLook(TParagraph* p, const TWPRtfCellDef* def, bool continued);
  // The definition that row words change: a nested row's never changes the
  // enclosing row's.
  TWPRtfRowDef& RowDefTarget();
  // Nested tables: rows of a table in a cell become lines of that cell; rows of
  // a nested level with no enclosing table are read as an ordinary table.
  void NestCell();
  void NestRow();
  bool NestedPromoted();
  bool NestedInCell() { return St().TableLevel >= 2 && !NestedPromoted(); }
  void FinishNested(TParagraph* p, int32_t cellWidth);
  int32_t EnsureTable();
  int32_t TextWidth() const;
  void ResolveListNumbering();
  // The insert point of that name, made when missing.
  int32_t InsertPointNamed(const std::string& name);

  // The number text of a list paragraph (pntext, listtext) is read as text of the
  // paragraph; when the paragraph ends numbered after all, the text is taken out
  // again, so a list the file does not define keeps its numbers.
  void SettleNumberText(TParagraph* p);
  // Family (pitch-and-family high nibble) of a PANOSE classification; 0 unknown.
  static int FamilyOfPanose(const std::u32string& hex);

  // ---- after reading
  void FinishRead();
  // Clears the text target's paragraph when a final row left it holding only
  // bookmark ends.
  void DropLoneBookmarkEnds();
  void TranslateStyles();
  void DropUnusedFonts();
  void WritePageValues();
  void Incomplete(const std::string& why);

  // ---- state
  std::unique_ptr<TWPRtfTokenizer> tok_;
  TWPRtfGroupStack stack_;
  bool ignorableNext_ = false;
  int32_t fallbackLeft_ = 0;  // \uc characters still to skip
  char32_t highSurrogate_ = 0;
  bool stopped_ = false;
  bool docClosed_ = false;  // the outermost group was closed
  int64_t nulAt_ = -1;      // stream position of the first NUL byte

  // decoding
  int ansiCodePage_ = 1252;
  std::unordered_map<int, std::unique_ptr<TWPCodePageDecoder>> decoders_;
  TWPCodePageDecoder* pendingDecoder_ = nullptr;  // has a lead byte waiting
  std::u32string decoded_;

  // storing
  TTarget target_;
  std::vector<TTarget> savedTargets_;
  // Characters stored since the last flush, with their attributes: a paragraph's text
  // usually reaches it in one insertion, so its storage is allocated once at its size.
  std::u32string pending_;
  std::vector<uint32_t> pendingAttrs_;
  uint32_t attrIndex_ = 0;
  bool attrDirty_ = true;
  uint8_t lastStoredSize_ = 0;
  bool afterNalvet_ = false;

  // fonts and colours
  std::unordered_map<int64_t, TFontInfo> fonts_;
  std::vector<bool> slotUsed_, slotAdded_;
  int64_t defaultFont_ = 0;
  TFontEntry fontEntry_;
  bool fontTableEnded_ = false;
  std::vector<uint8_t> colorMap_;
  int colorCount_ = 0;
  bool colorTableSeen_ = false;
  int red_ = 0, green_ = 0, blue_ = 0;
  std::vector<bool> emptyShading_;

  // style sheet
  TWPRtfStyleSheet styles_;
  bool styleEntryOpen_ = false;
  int64_t styleSheetDepth_ = -1;
  TWPReadStyleDef styleEntry_;
  std::u32string styleName_;

  // numbering
  TWPRtfListTable lists_;
  TWPRtfNumberDef pn_;
  int32_t levelIndex_ = 0;
  std::u32string levelText_;
  struct TNumberText {
    TParagraph* Par = nullptr;
    int32_t Start = 0, Length = 0;
  } numberText_;
  int64_t overrideListId_ = 0, overrideNr_ = 0;

  // tables
  TWPRtfRowDef row_;
  int32_t cellIndex_ = 0;
  int32_t usedShare_ = 0;
  TParagraph* lastCell_ = nullptr;
  int32_t tableNr_ = 0;
  struct TPendingTable {
    bool Given = false;
    std::u32string Name;
    int32_t Left = 0, Right = 0;
  } pendingTable_;
  std::u32string cellName_, cellComment_;
  int32_t cellFrame_ = 0;
  // The row's cells were read beyond its edges or before its definition.
  bool rowRedo_ = false;
  // A row definition of the first level was read and its table has not ended.
  bool outerRowOpen_ = false;
  TWPRtfRowDef nestRow_;
  TWPRtfNestedRows nested_;
  enum TNestMode : uint8_t { kNestUndecided, kNestInCell, kNestPromoted };
  TNestMode nestMode_ = kNestUndecided;  // of the nested row being read

  // structured groups
  std::unordered_map<std::string, int32_t> insertPoints_;  // name -> id
  std::unordered_map<std::string, int32_t> bookmarks_;     // name -> reference id
  // Starts not yet ended per bookmark id, in the text being read (the body, or a
  // header or footer while it is read, the body's saved meanwhile).
  std::unordered_map<int32_t, int32_t> openBookmarks_, savedOpenBookmarks_;
  std::unordered_map<std::string, std::vector<int32_t>> namedObjects_;  // name -> reference ids
  std::vector<TField> fields_;
  // Where the last link that shows its own target ended, and its text: a link
  // that follows at once gets that target stored, so the two stay apart.
  const TParagraph* linkEndPar_ = nullptr;
  size_t linkEndAt_ = 0;
  std::u32string linkEndText_;
  std::u32string destText_;  // text of the destination being collected
  std::string infoName_;     // variable name of an information text
  int propType_ = 30;
  std::string propName_;
  TPicture pic_;
  TObjectPlace place_;
  std::unique_ptr<TWPParagraphChain> hfChain_;
  bool hfFooter_ = false;
  TWPPagePropertyRange hfRange_ = wpraOnAllPages;
  bool hfStoredText_ = false;
  struct TSavedTable {
    TParagraph* LastCell = nullptr;
    int32_t CellIndex = 0, UsedShare = 0, TableNr = 0;
    bool RowRedo = false;
  } savedTable_;
  bool headerHasText_ = false, footerHasText_ = false;
  bool titlePage_ = false, facingPages_ = false, specialHF_ = false;
  int32_t footnoteId_ = 0;
  char32_t footnoteAnchor_ = 0;
  int64_t footnoteDepth_ = 0;
  bool footnoteStarted_ = false, anchorSkipped_ = false;
  int32_t footnoteCount_ = 0;

  // page values
  // Page values read; -1: not given.
  int64_t paperW_ = -1, paperH_ = -1, margL_ = -1, margR_ = -1, margT_ = -1, margB_ = -1;
  int64_t margH_ = 0, margF_ = 0;
  bool landscape_ = false, mirror_ = false, pageGiven_ = false;
};

}  // namespace lumaro
