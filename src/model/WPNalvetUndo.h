// Document undo records: what a document keeps before it changes paragraphs,
// an embedded object or its paragraph styles, and how each kind is applied.
// A record covers one paragraph or a run of consecutive paragraphs of one text
// block and finds them by SeqNr through the chain's index; the paragraph ids it
// keeps are checked before anything is changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/WPHeaderFooter.h"
#include "model/WPLists.h"
#include "model/WPParagraph.h"
#include "model/WPUndoMan.h"

namespace lumaro {

class TWPRTFText;
class TWPDocumentUndo;
class TWPParagraphChain;

// What a document record stores before the change and restores when applied.
enum TWPUndoKind : uint8_t {
  wpuParagraph = 1,         // the whole paragraph: attributes, text, character attributes
  wpuText = 2,              // text and character attributes (paragraph attributes stay)
  wpuIndents = 3,           // IndentFirst, IndentLeft, IndentRight
  wpuSpacing = 4,           // SpaceBefore, SpaceAfter, SpaceBetween (and the multiple flag)
  wpuStyleNr = 5,           // StyleNr and ExplicitAttr
  wpuAlignment = 6,         // Alignment
  wpuBorder = 7,            // Border
  wpuTabs = 8,              // TabSet
  wpuInsertedPar = 9,       // paragraphs were inserted: applying deletes them
  wpuDeletedPar = 10,       // paragraphs are about to be deleted: applying re-inserts copies
  wpuParAttrsAndCell = 11,  // all paragraph attributes, Flags and the cell record
  wpuCell = 12,             // the cell record
  wpuCellAndTable = 13,     // the cell record, the table's three values and its name
  wpuDocument = 14,         // the whole document (all text blocks, lists, style names)
  wpuObjectSize = 15,       // WidthTW, HeightTW of an object reference
  wpuObjectPlacement = 16,  // ObjType, PlaceMode, Wrap, RelX, RelY of an object reference
  wpuStyleCollection = 17,  // the paragraph style collection, as its INI text
  // Only the character attributes (text stays): the compact record of a
  // formatting change, one attribute index per character, run-length coded.
  wpuCharAttrs = 18,
};

// The user-visible action of a change; gives the record's caption.
enum TWPUndoAction : int32_t {
  wpuaNone = 0,
  wpuaChanges = 1,  // also any value not listed
  wpuaInput = 2,
  wpuaDelete = 3,
  wpuaAttributes = 4,
  wpuaIndent = 5,
  wpuaSpacing = 6,
  wpuaAlignment = 7,
  wpuaTabs = 8,
  wpuaBorder = 9,
  wpuaDeletion = 10,
  wpuaDragDrop = 11,
  wpuaPaste = 12,
  wpuaGraphic = 13,  // 13, 14 and 15 all read "Change Graphic"
  wpuaGraphic2 = 14,
  wpuaGraphic3 = 15,
  wpuaTable = 16,
  wpuaUpdateStyle = 17,
};

// The caption of a document action ("" for wpuaNone, "Changes" for unknown).
std::string WPUndoActionCaption(int32_t action);

// The object reference fields undo kinds 15 and 16 keep (geometry in twips).
struct TWPObjectUndoValues {
  int32_t WidthTW = 0, HeightTW = 0;             // kind 15
  uint8_t ObjType = 0, PlaceMode = 0, Wrap = 0;  // kind 16
  int32_t RelX = 0, RelY = 0;                    // kind 16
  bool operator==(const TWPObjectUndoValues&) const = default;
};

// The document's embedded objects as undo sees them; supplied by the object
// layer. An object character holds one reference, and so does every copy of
// one kept in an undo record.
class IWPUndoObjectAccess {
 public:
  virtual ~IWPUndoObjectAccess() = default;
  virtual void AddRef(int32_t objectId) = 0;
  virtual void Release(int32_t objectId) = 0;
  // False when there is no such object reference.
  virtual bool GetUndoValues(int32_t objectId, TWPObjectUndoValues& values) = 0;
  // Sets the fields of `kind` (15 or 16); false (nothing changed) when it cannot.
  virtual bool SetUndoValues(int32_t objectId, int kind, const TWPObjectUndoValues& values) = 0;
};

// A paragraph style collection as undo sees it: its lossless INI text form.
class IWPUndoStyleStore {
 public:
  virtual ~IWPUndoStyleStore() = default;
  virtual std::string SaveUndoText() const = 0;
  // Replaces the collection by `text`; false when the text cannot be read.
  virtual bool LoadUndoText(std::string_view text) = 0;
};

// The character attribute indexes of a run of paragraphs (one entry per
// paragraph, with its end attribute). Each entry is stored in the smallest of
// four forms: (count, index) runs, one byte or two bytes per character into a
// palette of the paragraph's distinct indexes, or the plain index array. So an
// entry never takes more than 4 bytes per character, and real text with few
// distinct attributes per paragraph takes a fraction of that.
class TWPAttrArchive {
 public:
  // `stripDelete`: the copies lose the afsDelete bit.
  void Add(const uint32_t* attrs, int32_t count, uint32_t endAttr, bool stripDelete);
  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
  int32_t Length(int32_t i) const { return entries_[static_cast<size_t>(i)].Len; }
  uint32_t EndAttr(int32_t i) const { return entries_[static_cast<size_t>(i)].End; }
  // Writes entry i to out[0 .. Length(i)).
  void Decode(int32_t i, uint32_t* out) const;
  // Calls fn(index, count) for the runs of equal indexes of entry i, in order.
  template <class Fn>
  void ForEachRun(int32_t i, Fn&& fn) const;
  // Sets the attributes of `par` (of the same length) and its end attribute.
  void ApplyTo(int32_t i, TParagraph& par) const;
  void Shrink();
  size_t MemoryUsage() const;

 private:
  enum Form : uint8_t { kRuns, kPalette8, kPalette16, kPlain };
  struct Entry {
    size_t At = 0;       // first byte in data_
    int32_t Len = 0;     // characters
    uint32_t End = 0;    // end attribute
    uint32_t Count = 0;  // runs (kRuns) or palette entries (kPalette8/16)
    Form Kind = kPlain;
  };
  uint32_t Word(size_t at) const {
    uint32_t v;
    std::memcpy(&v, data_.data() + at, sizeof v);
    return v;
  }
  // Index of character k of a palette or plain entry.
  uint32_t ValueAt(const Entry& e, int32_t k) const;
  void PutWord(uint32_t v);

  std::vector<Entry> entries_;
  std::vector<uint8_t> data_;
  std::vector<uint32_t> scratch_, palette_;  // reused while adding
  std::vector<uint16_t> codes_;
};

inline uint32_t TWPAttrArchive::ValueAt(const Entry& e, int32_t k) const {
  const size_t palette = e.At;
  const size_t codes = e.At + size_t{4} * e.Count;
  switch (e.Kind) {
    case kPalette8:
      return Word(palette + 4 * size_t{data_[codes + static_cast<size_t>(k)]});
    case kPalette16: {
      uint16_t c;
      std::memcpy(&c, data_.data() + codes + 2 * static_cast<size_t>(k), sizeof c);
      return Word(palette + 4 * size_t{c});
    }
    default:
      return Word(e.At + 4 * static_cast<size_t>(k));
  }
}

template <class Fn>
void TWPAttrArchive::ForEachRun(int32_t i, Fn&& fn) const {
  const Entry& e = entries_[static_cast<size_t>(i)];
  if (e.Kind == kRuns) {
    for (uint32_t r = 0; r < e.Count; ++r)
      fn(Word(e.At + 8 * size_t{r} + 4), static_cast<int32_t>(Word(e.At + 8 * size_t{r})));
    return;
  }
  int32_t k = 0;
  while (k < e.Len) {
    const uint32_t v = ValueAt(e, k);
    int32_t j = k + 1;
    while (j < e.Len && ValueAt(e, j) == v) ++j;
    fn(v, j - k);
    k = j;
  }
}

// The state of the whole document a kind 14 record keeps: every text block's
// paragraphs, the document lists and the style names.
struct TWPDocSnapshot {
  struct Block {
    int32_t TextId = 0;
    std::string Name;
    TWPPagePropertyKind Kind = wpIsHeader;
    TWPPagePropertyRange Range = wpraIgnored;
    std::vector<std::unique_ptr<TParagraph>> Pars;
  };
  std::vector<std::unique_ptr<TParagraph>> Body;
  std::vector<Block> Blocks;
  TWPTableList Tables;
  TWPFootnoteList Footnotes;
  TWPInsertpointList Insertpoints;
  std::vector<std::string> StyleNames;
  size_t MemoryUsage() const;
};

// The document's undo record (operation 0). Made by TWPDocumentUndo.
class TNalvetUndoObject final : public TWPUndoObject {
 public:
  TNalvetUndoObject(TWPDocumentUndo& link, int kind, int32_t action);
  ~TNalvetUndoObject() override;

  TWPRTFText& Document() const;
  int Kind() const { return kind_; }
  int32_t Action() const { return action_; }
  // 0 body, else the text id of the header or footer.
  int32_t TextBlockId() const { return block_; }
  // First paragraph the record covers (kind 10: where its copies go back).
  int32_t SeqNr() const { return seqNr_; }
  int32_t ParCount() const { return count_; }
  int32_t ObjectId() const { return objectId_; }
  // When the record was made, milliseconds of the document's clock.
  int64_t TimeMs() const { return time_; }
  // The cursor to restore (SeqNr -1: none was in the block).
  int32_t CursorSeqNr() const { return cursorSeqNr_; }
  int32_t CursorOffset() const { return cursorOffset_; }
  int32_t ScrollX() const { return scrollX_; }

  std::string Caption() const override;
  // The document coalesces before it makes records; a record never merges.
  bool AcceptsMerge(const TWPUndoObject&) const override { return false; }
  size_t MemoryUsage() const override;

 protected:
  TWPUndoApplied Apply(TWPUndoStack& stack) override;

 private:
  friend class TWPDocumentUndo;
  // Keeps what kind_ needs of paragraphs [from, from + count) of `chain`.
  void CaptureRange(const TWPParagraphChain& chain, int32_t from, int32_t count);
  // Takes paragraphs that were removed from their chain (inverse of kind 9).
  void AdoptParagraphs(const TWPParagraphChain& chain, int32_t at,
                       std::vector<std::unique_ptr<TParagraph>> pars);
  // Raises when the chain does not match what the record expects.
  void Validate(const TWPParagraphChain& chain) const;
  void ApplyParagraphs(TWPUndoApplied& result);
  void ApplyDocument(TWPUndoApplied& result);
  void ApplyObject(TWPUndoApplied& result);
  void ApplyStyles(TWPUndoApplied& result);
  void RestoreRange(TWPParagraphChain& chain);
  [[noreturn]] void Fail() const;
  // Adds (true) or releases (false) the object references held by the copies.
  void HoldObjects(bool add);

  TWPDocumentUndo* link_;
  uint8_t kind_;
  int32_t action_;
  int32_t block_ = 0;
  int32_t seqNr_ = -1;
  int32_t count_ = 0;
  int64_t time_ = 0;
  int32_t cursorSeqNr_ = -1;
  int32_t cursorOffset_ = 0;
  int32_t scrollX_ = 0;
  bool holdsObjects_ = false;
  std::vector<int32_t> ids_;  // paragraph ids, checked before applying
  int32_t prevId_ = 0;        // kind 10: id of the paragraph before the copies (0: none)
  std::vector<TWPParFormat> formats_;
  std::vector<std::unique_ptr<TWPCell>> cells_;
  std::vector<std::unique_ptr<TWPListItem>> tables_;  // kind 13: the cell's table or null
  std::u32string text_;                               // kinds 1, 2: all texts in a row
  TWPAttrArchive attrs_;                              // kinds 1, 2, 18
  std::vector<std::unique_ptr<TParagraph>> pars_;     // kind 10
  std::unique_ptr<TWPDocSnapshot> snapshot_;          // kind 14
  int32_t objectId_ = 0;                              // kinds 15, 16
  TWPObjectUndoValues objValues_;
  IWPUndoStyleStore* styles_ = nullptr;  // kind 17
  std::string styleText_;
};

}  // namespace lumaro
