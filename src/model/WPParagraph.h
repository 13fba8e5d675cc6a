// Paragraphs and their display lines. A paragraph owns its text (Unicode code
// points) with one interned attribute index per character; its lines are
// ranges of that text laid out by the formatter. Geometry is in twips unless a
// field says device units.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/WPAttrTable.h"
#include "model/WPDefs.h"
#include "model/WPTextHeader.h"

namespace lumaro {

class TWPParagraphChain;

// The eight-byte border block of a paragraph.
struct TWPBorder {
  // Lines: bit 0 present, 1 closes a bordered group, 2 top, 3 bottom, 4 left,
  // 5 right, 6 box, 7 double line.
  uint8_t Lines = 0;
  // Kind: bit 0 dotted, 1 hairline, 2 bar, 6 tab line.
  uint8_t Kind = 0;
  uint8_t Width = 0;  // twips
  uint8_t ColorLeft = 0, ColorTop = 0, ColorRight = 0, ColorBottom = 0;
  uint8_t Space = 0;  // distance text to border, points
  bool operator==(const TWPBorder&) const = default;
  bool Present() const { return Lines & 1; }
};
inline constexpr uint8_t brdPresent = 1u << 0;
inline constexpr uint8_t brdClosesGroup = 1u << 1;
inline constexpr uint8_t brdTop = 1u << 2;
inline constexpr uint8_t brdBottom = 1u << 3;
inline constexpr uint8_t brdLeft = 1u << 4;
inline constexpr uint8_t brdRight = 1u << 5;
inline constexpr uint8_t brdBox = 1u << 6;
inline constexpr uint8_t brdDouble = 1u << 7;

// The paragraph properties that new paragraphs copy and readers use as template.
struct TWPParFormat {
  int32_t IndentFirst = 0;  // relative to IndentLeft; negative = hanging
  int32_t IndentLeft = 0;
  int32_t IndentRight = 0;
  int32_t SpaceBefore = 0;
  int32_t SpaceAfter = 0;
  int32_t SpaceBetween = 0;  // 0 = single; a multiple with pfMultSpace
  int32_t NumberStyle = 0;   // numbering style number; 0 = not numbered
  uint8_t NumberLevel = 0;   // outline level 1..9 in the low nibble
  uint8_t ParColor = 0;
  uint8_t ParShading = 0;  // percent 0..100
  uint8_t Alignment = paralLeft;
  int32_t StyleNr = 0;  // 1-based position in the document's style names
  int32_t ParId = 0;
  TWPTabSet TabSet;
  TWPBorder Border;
  TParFlags Flags = 0;
  uint32_t ExplicitAttr = 0;
  int32_t OutlineLevel = 0;

  bool operator==(const TWPParFormat&) const = default;
};

// A display line: a range of its paragraph's text plus layout results.
struct TLine {
  int32_t Start = 0;  // offset of the first character in the paragraph
  int32_t Len = 0;
  int32_t Top = 0;                                          // layout units
  int32_t Height = 0;                                       // device units
  int32_t Base = 0;                                         // device units, top to baseline
  int32_t StretchStart = 0, SpaceWidth = 0, Remainder = 0;  // justification
  int32_t PageIndex = 0;
  int32_t SpaceAbove = 0, SpaceBelow = 0;
  int32_t WrapInfo = 0;
  int32_t WrapFraction = 0;
  uint16_t LineFlags = 0;
  int32_t End() const { return Start + Len; }
};
using PTLine = TLine*;

// The cell record of a table cell paragraph. Horizontal values are 255ths of the
// table width.
struct TWPCell {
  uint8_t Width = 0;
  uint8_t Left = 0;
  uint8_t MergeCount = 0;
  // Rows below this cell that it spans (HTML rowspan - 1), and whether this cell is
  // an empty place holder covered by such a cell of an earlier row.
  uint16_t RowSpan = 0;
  bool Covered = false;
  int32_t CellFormat = 0;
  int32_t TableNr = 0;
  std::string CellName;
  std::string CellCommand;
  bool operator==(const TWPCell&) const = default;
};

// Objects attached to a paragraph.
class TParObject {
 public:
  virtual ~TParObject() = default;
  virtual std::unique_ptr<TParObject> Clone() const = 0;
};
class TParBandObject : public TParObject {
 public:
  std::string Data;
  std::unique_ptr<TParObject> Clone() const override {
    return std::make_unique<TParBandObject>(*this);
  }
};
class TParRectObject : public TParObject {
 public:
  int32_t X = 0, Y = 0, W = 0, H = 0;
  std::unique_ptr<TParObject> Clone() const override {
    return std::make_unique<TParRectObject>(*this);
  }
};

// What a paragraph's SeqNr needs of its chain block: the block's first number.
struct TWPParBlockBase {
  int32_t Start = 0;
};

// A paragraph's position in its chain, counted from 0. It reads as a number; the chain
// keeps it current as its block's first number plus the place in the block, so an
// insertion renumbers one block instead of every later paragraph (WPParChain.h). A
// paragraph outside a chain holds a plain number.
class TWPSeqNr {
 public:
  TWPSeqNr() = default;
  // Not copied: a copy would follow the block of another paragraph.
  TWPSeqNr(const TWPSeqNr&) = delete;
  TWPSeqNr& operator=(const TWPSeqNr&) = delete;
  TWPSeqNr& operator=(int32_t value) {
    block_ = nullptr;
    local_ = value;
    return *this;
  }
  operator int32_t() const { return block_ ? block_->Start + local_ : local_; }

 private:
  friend class TWPParagraphChain;
  TWPParBlockBase* block_ = nullptr;
  int32_t local_ = 0;
};

class TParagraph : public TWPParFormat {
 public:
  TParagraph();
  ~TParagraph();
  TParagraph(const TParagraph&) = delete;
  TParagraph& operator=(const TParagraph&) = delete;

  // A detached copy: format, text, attributes, end attribute, cell, objects and
  // ids; lines are copied too. Not linked into any chain.
  std::unique_ptr<TParagraph> Clone() const;

  int32_t Id = 0;
  int32_t ListNumber = 0;
  TWPSeqNr SeqNr;  // position in its chain, from 0
  int32_t LinesBefore = 0;
  std::unique_ptr<TWPCell> Cell;
  std::vector<std::unique_ptr<TParObject>> ParObjects;

  // ---- chain
  TParagraph* Next() const;
  TParagraph* Prev() const;
  TWPParagraphChain* Chain() const { return chain_; }

  // ---- text
  int32_t Length() const { return static_cast<int32_t>(text_.size()); }
  bool Empty() const { return text_.empty(); }
  std::u32string_view Text() const { return text_; }
  std::u32string_view Text(int32_t from, int32_t count) const;
  // Reads outside the text answer neutral values: character 0 and the end mark's
  // attribute (the attribute of the position behind the last character).
  bool Inside(int32_t i) const { return i >= 0 && i < Length(); }
  char32_t Char(int32_t i) const { return Inside(i) ? text_[static_cast<size_t>(i)] : U'\0'; }
  uint32_t AttrIndex(int32_t i) const {
    return Inside(i) ? attrs_[static_cast<size_t>(i)] : endAttr_;
  }
  const TAttr& Attr(int32_t i) const { return AttrOf(AttrIndex(i)); }
  const uint32_t* AttrIndexes() const { return attrs_.data(); }
  void SetAttr(int32_t i, const TAttr& a);
  void SetAttrIndex(int32_t i, uint32_t index);
  void SetAttrRange(int32_t from, int32_t count, uint32_t index);

  // Inserts characters at `pos` with one attribute for all, or one each.
  void Insert(int32_t pos, std::u32string_view chars, uint32_t attrIndex);
  void Insert(int32_t pos, std::u32string_view chars, const uint32_t* attrIndexes);
  void Append(std::u32string_view chars, uint32_t attrIndex) { Insert(Length(), chars, attrIndex); }
  void Erase(int32_t pos, int32_t count);
  // Replaces the character at `pos` keeping the count (overwrite typing).
  void ReplaceChar(int32_t pos, char32_t ch, uint32_t attrIndex);
  void Reserve(size_t chars);
  // Frees spare capacity.
  void Shrink();

  // The end mark's attribute (also the attribute of an empty paragraph).
  const TAttr& EndAttr() const { return AttrOf(endAttr_); }
  uint32_t EndAttrIndex() const { return endAttr_; }
  void SetEndAttr(const TAttr& a) { endAttr_ = InternAttr(a); }
  void SetEndAttrIndex(uint32_t i) { endAttr_ = i; }
  // Attribute of the last character, or the end attribute when empty.
  uint32_t LastAttrIndex() const { return attrs_.empty() ? endAttr_ : attrs_.back(); }

  // ---- lines (ranges of the text; at least one, covering it without gaps)
  int32_t LineCount() const { return static_cast<int32_t>(lines_.size()); }
  // A line index outside 0 .. LineCount() - 1 answers an empty line that belongs to no
  // paragraph; what is written to it is lost.
  TLine& Line(int32_t i) {
    return i >= 0 && i < LineCount() ? lines_[static_cast<size_t>(i)] : NoLine();
  }
  const TLine& Line(int32_t i) const {
    return i >= 0 && i < LineCount() ? lines_[static_cast<size_t>(i)] : NoLine();
  }
  TLine* FirstLine() { return &lines_.front(); }
  TLine* LastLine() { return &lines_.back(); }
  // Index of the line holding offset `pos` (a position at a line end belongs to
  // the next line when there is one).
  int32_t LineOfOffset(int32_t pos) const;
  int32_t LineIndex(const TLine* line) const { return static_cast<int32_t>(line - lines_.data()); }
  std::vector<TLine>& Lines() { return lines_; }
  const std::vector<TLine>& Lines() const { return lines_; }
  // Makes the whole text one line (before layout, after readers).
  void ResetLines();
  // Replaces the lines by the formatter's result; they must cover the text.
  void SetLines(std::vector<TLine> lines);

  bool IsCell() const { return Flags & pfCell; }
  void MarkReformat() { Flags |= pfReformat; }
  const TWPParFormat& Format() const { return *this; }
  void SetFormat(const TWPParFormat& f) { static_cast<TWPParFormat&>(*this) = f; }

  // Approximate heap memory held by this paragraph, for measurements.
  size_t MemoryUsage() const;

  // Checks the invariants (lines cover the text; equal array sizes). For tests.
  bool CheckInvariants(std::string* why = nullptr) const;

 private:
  friend class TWPParagraphChain;
  void LengthChanged(int32_t pos, int32_t delta);
  static TLine& NoLine();

  TWPParagraphChain* chain_ = nullptr;
  std::u32string text_;
  std::vector<uint32_t> attrs_;
  uint32_t endAttr_ = 0;
  std::vector<TLine> lines_;
};
using PTParagraph = TParagraph*;

}  // namespace lumaro
