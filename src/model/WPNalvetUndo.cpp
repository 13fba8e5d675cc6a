// Document undo records: capturing each change kind and applying it, checking
// first that the document still matches so a failed record changes nothing.
#include "model/WPNalvetUndo.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "model/WPDocumentUndo.h"
#include "model/WPParChain.h"
#include "model/WPRtfTxt.h"
#include "platform/WPExceptions.h"
#include "platform/WPStrings.h"

namespace lumaro {
namespace {

// The attribute index without afsDelete; remembers the last answer because
// neighbouring characters mostly share one.
class TDeleteStripper {
 public:
  // lastIn_ starts at UINT32_MAX, so the cache starts empty. Example: a run of characters that
  // share one index with afsDelete calls InternAttr once, and the later characters get the cached
  // result.
  uint32_t operator()(uint32_t index) {
    if (index == lastIn_) return lastOut_;
    lastIn_ = index;
    const TAttr& a = AttrOf(index);
    if (a.Style & afsDelete) {
      TAttr b = a;
      b.Style &= ~afsDelete;
      lastOut_ = InternAttr(b);
    } else {
      lastOut_ = index;
    }
    return lastOut_;
  }

 private:
  uint32_t lastIn_ = UINT32_MAX;
  uint32_t lastOut_ = 0;
};

// A detached copy of a paragraph as records keep it: one line, no afsDelete.
std::unique_ptr<TParagraph> CopyParagraph(const TParagraph& p) {
  // An attribute is rewritten only where the stripped index differs. ResetLines drops the layout
  // of the copy.
  auto c = p.Clone();
  TDeleteStripper strip;
  for (int32_t i = 0; i < c->Length(); ++i) {
    uint32_t a = c->AttrIndex(i);
    uint32_t b = strip(a);
    if (a != b) c->SetAttrIndex(i, b);
  }
  c->ResetLines();
  return c;
}

// Explicit-attribute bits that belong to the fields of a format kind.
uint32_t ExplicitMaskOf(int kind) {
  // Kinds without their own explicit bits, such as StyleNr or the whole paragraph, give 0; those
  // kinds restore ExplicitAttr whole, either directly or through SetFormat.
  switch (kind) {
    case wpuIndents:
      return ExplicitBit(eaIndentLeft) | ExplicitBit(eaIndentRight) | ExplicitBit(eaIndentFirst);
    case wpuSpacing:
      return ExplicitBit(eaSpaceBefore) | ExplicitBit(eaMultSpaceBetween) |
             ExplicitBit(eaSpaceBetween) | ExplicitBit(eaSpaceAfter);
    case wpuAlignment:
      return ExplicitBit(eaAlign);
    case wpuBorder:
      return ExplicitBit(eaBrdLines) | ExplicitBit(eaBrdWidth) | ExplicitBit(eaBrdColor) |
             ExplicitBit(eaBrdSpace);
    case wpuTabs:
      return ExplicitBit(eaTabs);
    default:
      return 0;
  }
}

// Kinds that store one TWPParFormat per paragraph; the range test relies on wpuIndents through
// wpuTabs being the consecutive values 3 to 8.
bool KeepsFormat(int kind) {
  return kind == wpuParagraph || (kind >= wpuIndents && kind <= wpuTabs) ||
         kind == wpuParAttrsAndCell;
}
// Kinds that store the paragraph's cell record, null when the paragraph has none.
bool KeepsCell(int kind) {
  return kind == wpuParagraph || kind == wpuParAttrsAndCell || kind == wpuCell ||
         kind == wpuCellAndTable;
}
// Only these two kinds store text; wpuCharAttrs stores attributes alone.
bool KeepsText(int kind) {
  return kind == wpuParagraph || kind == wpuText;
}

// Puts the fields of `kind` from `f` into the paragraph.
void RestoreFormat(TParagraph& p, const TWPParFormat& f, int kind) {
  const uint32_t mask = ExplicitMaskOf(kind);
  // Only the bits of this kind's fields come from f, and the other explicit bits of p stay.
  // Example: undoing an alignment brings eaAlign back and leaves eaTabs as p has it now.
  auto explicitBits = [&] { p.ExplicitAttr = (p.ExplicitAttr & ~mask) | (f.ExplicitAttr & mask); };
  switch (kind) {
    case wpuIndents:
      p.IndentFirst = f.IndentFirst;
      p.IndentLeft = f.IndentLeft;
      p.IndentRight = f.IndentRight;
      explicitBits();
      break;
    case wpuSpacing:
      p.SpaceBefore = f.SpaceBefore;
      p.SpaceAfter = f.SpaceAfter;
      p.SpaceBetween = f.SpaceBetween;
      // Only pfMultSpace is taken from f; every other flag keeps its present value.
      p.Flags = (p.Flags & ~pfMultSpace) | (f.Flags & pfMultSpace);
      explicitBits();
      break;
    case wpuStyleNr:
      p.StyleNr = f.StyleNr;
      // StyleNr takes the whole ExplicitAttr, not a masked part.
      p.ExplicitAttr = f.ExplicitAttr;
      break;
    case wpuAlignment:
      p.Alignment = f.Alignment;
      explicitBits();
      break;
    case wpuBorder:
      p.Border = f.Border;
      explicitBits();
      break;
    case wpuTabs:
      p.TabSet = f.TabSet;
      explicitBits();
      break;
    case wpuParagraph:
    case wpuParAttrsAndCell: {
      // The cell selection is not part of the document's content.
      TWPParFormat n = f;
      // A whole-paragraph record keeps the present outline level; wpuParAttrsAndCell restores the
      // saved level too.
      if (kind == wpuParagraph) n.OutlineLevel = p.OutlineLevel;
      n.Flags = (f.Flags & ~pfCellSelected) | (p.Flags & pfCellSelected);
      p.SetFormat(n);
      break;
    }
    default:
      break;
  }
}

}  // namespace

// Any action not listed, wpuaChanges included, gets the generic caption.
std::string WPUndoActionCaption(int32_t action) {
  switch (action) {
    case wpuaNone:
      return std::string();
    case wpuaInput:
      return WPLoadStr("meUndoInput");
    case wpuaDelete:
      return WPLoadStr("meUndoDelete");
    case wpuaAttributes:
      return WPLoadStr("meUndoAttributes");
    case wpuaIndent:
      return WPLoadStr("meUndoIndent");
    case wpuaSpacing:
      return WPLoadStr("meUndoSpacing");
    case wpuaAlignment:
      return WPLoadStr("meUndoAlignment");
    case wpuaTabs:
      return WPLoadStr("meUndoTabs");
    case wpuaBorder:
      return WPLoadStr("meUndoBorder");
    case wpuaDeletion:
      return WPLoadStr("meUndoDeletion");
    case wpuaDragDrop:
      return WPLoadStr("meUndoDragDrop");
    case wpuaPaste:
      return WPLoadStr("meUndoPaste");
    case wpuaGraphic:
    case wpuaGraphic2:
    case wpuaGraphic3:
      return WPLoadStr("meUndoGraphic");
    case wpuaTable:
      return WPLoadStr("meUndoTable");
    case wpuaUpdateStyle:
      return WPLoadStr("meUndoUpdateStyle");
    default:
      return WPLoadStr("meUndoChanges");
  }
}

// ---------------------------------------------------------------------------
// Attribute archive

void TWPAttrArchive::PutWord(uint32_t v) {
  // Appends v in host byte order; Word reads it back with memcpy, so data_ needs no alignment.
  const size_t at = data_.size();
  data_.resize(at + sizeof v);
  std::memcpy(data_.data() + at, &v, sizeof v);
}

// A negative count stores an empty entry. With stripDelete, the stripped indexes go into scratch_,
// so the caller's array is never written.
void TWPAttrArchive::Add(const uint32_t* attrs, int32_t count, uint32_t endAttr, bool stripDelete) {
  Entry e;
  e.At = data_.size();
  e.Len = std::max(count, 0);
  const size_t n = static_cast<size_t>(e.Len);
  TDeleteStripper strip;
  e.End = stripDelete ? strip(endAttr) : endAttr;
  if (stripDelete) {
    scratch_.resize(n);
    for (size_t i = 0; i < n; ++i) scratch_[i] = strip(attrs[i]);
    attrs = scratch_.data();
  }
  // Runs and distinct values (the palette stops growing past two bytes' worth).
  palette_.clear();
  std::unordered_map<uint32_t, uint32_t> slots;  // used once the palette is large
  std::vector<uint16_t>& codes = codes_;
  codes.resize(n);
  size_t runs = 0;
  uint32_t last = 0, lastCode = 0;
  bool fits = true;
  // Single pass: a repeat of the previous value reuses its code, and a new run looks its value up.
  // Up to 17 palette values use a linear search; when the 17th arrives the map is filled once, and
  // later lookups go by hash. Past 65536 distinct values the codes no longer fit 16 bits, and the
  // pass stops.
  for (size_t i = 0; i < n && fits; ++i) {
    const uint32_t v = attrs[i];
    if (i > 0 && v == last) {
      codes[i] = static_cast<uint16_t>(lastCode);
      continue;
    }
    ++runs;
    uint32_t code = 0;
    if (palette_.size() <= 16 && slots.empty()) {
      code =
          static_cast<uint32_t>(std::find(palette_.begin(), palette_.end(), v) - palette_.begin());
      if (code == palette_.size()) palette_.push_back(v);
      if (palette_.size() > 16)
        for (uint32_t k = 0; k < palette_.size(); ++k) slots.emplace(palette_[k], k);
    } else {
      auto [it, fresh] = slots.try_emplace(v, static_cast<uint32_t>(palette_.size()));
      if (fresh) palette_.push_back(v);
      code = it->second;
    }
    if (palette_.size() > 65536) fits = false;
    codes[i] = static_cast<uint16_t>(code);
    last = v;
    lastCode = code;
  }
  if (!fits) {  // the loop stopped early: count the runs again
    runs = n > 0 ? 1 : 0;
    for (size_t i = 1; i < n; ++i) runs += attrs[i] != attrs[i - 1] ? 1 : 0;
  }
  // Byte sizes of the four forms. Example: 100 characters in 3 runs with 3 distinct values give
  // plain 400, runs 24, palette8 112 and palette16 212, so runs win. Palette8 needs at most 256
  // values, and palette16 needs a finished pass.
  const size_t k = palette_.size();
  const size_t plainBytes = 4 * n;
  const size_t runBytes = 8 * runs;
  const size_t p8Bytes = k <= 256 ? 4 * k + n : SIZE_MAX;
  const size_t p16Bytes = fits ? 4 * k + 2 * n : SIZE_MAX;
  const size_t best = std::min({plainBytes, runBytes, p8Bytes, p16Bytes});
  // Ties go to runs, then to palette8; plain is chosen only when it is strictly the smallest.
  if (best == runBytes) {
    e.Kind = kRuns;
    size_t i = 0;
    // Each run is a (length, index) pair of words, and Count holds the number of pairs that
    // ForEachRun reads back.
    while (i < n) {
      size_t j = i + 1;
      while (j < n && attrs[j] == attrs[i]) ++j;
      PutWord(static_cast<uint32_t>(j - i));
      PutWord(attrs[i]);
      ++e.Count;
      i = j;
    }
  } else if (best == p8Bytes || best == p16Bytes) {
    e.Kind = best == p8Bytes ? kPalette8 : kPalette16;
    e.Count = static_cast<uint32_t>(k);
    // Layout is Count palette words followed by one code per character, which is where ValueAt
    // looks for the codes.
    for (uint32_t v : palette_) PutWord(v);
    const size_t at = data_.size();
    if (e.Kind == kPalette8) {
      data_.resize(at + n);
      // With at most 256 palette values every code fits one byte.
      for (size_t i = 0; i < n; ++i) data_[at + i] = static_cast<uint8_t>(codes[i]);
    } else {
      data_.resize(at + 2 * n);
      std::memcpy(data_.data() + at, codes.data(), 2 * n);
    }
  } else {
    e.Kind = kPlain;
    const size_t at = data_.size();
    data_.resize(at + plainBytes);
    // Copies the indexes as they are, already stripped when stripDelete was set.
    std::memcpy(data_.data() + at, attrs, plainBytes);
  }
  entries_.push_back(e);
}

void TWPAttrArchive::Decode(int32_t i, uint32_t* out) const {
  // out advances past each run, so the runs land one after another; out must hold Length(i)
  // values.
  ForEachRun(i, [&](uint32_t index, int32_t n) { out = std::fill_n(out, n, index); });
}

// Runs are written from position 0 in order, so the paragraph needs at least Length(i) characters.
void TWPAttrArchive::ApplyTo(int32_t i, TParagraph& par) const {
  int32_t pos = 0;
  ForEachRun(i, [&](uint32_t index, int32_t n) {
    par.SetAttrRange(pos, n, index);
    pos += n;
  });
  par.SetEndAttrIndex(EndAttr(i));
}

// The working buffers are used only inside Add, so they are freed here; entries and data keep
// their contents.
void TWPAttrArchive::Shrink() {
  entries_.shrink_to_fit();
  data_.shrink_to_fit();
  scratch_ = {};
  palette_ = {};
  codes_ = {};
}

// Counts capacities rather than sizes, so space that is reserved but unused shows too.
size_t TWPAttrArchive::MemoryUsage() const {
  return entries_.capacity() * sizeof(Entry) + data_.capacity() +
         (scratch_.capacity() + palette_.capacity()) * sizeof(uint32_t) +
         codes_.capacity() * sizeof(uint16_t);
}

size_t TWPDocSnapshot::MemoryUsage() const {
  size_t n = sizeof(*this);
  for (const auto& p : Body) n += p->MemoryUsage();
  for (const auto& b : Blocks)
    for (const auto& p : b.Pars) n += p->MemoryUsage();
  return n;
}

// ---------------------------------------------------------------------------
// Record

TNalvetUndoObject::TNalvetUndoObject(TWPDocumentUndo& link, int kind, int32_t action)
    : TWPUndoObject(wpuoChange), link_(&link), kind_(static_cast<uint8_t>(kind)), action_(action) {
  // Source ties the record to its document's undo source; Apply passes it to OnApplyUndoAction and
  // IsLocked.
  Source = link.Source();
}

TNalvetUndoObject::~TNalvetUndoObject() {
  // Gives back the object references held by the copies; HoldObjects returns at once when
  // holdsObjects_ was never set.
  HoldObjects(false);
}

TWPRTFText& TNalvetUndoObject::Document() const {
  return link_->Document();
}

std::string TNalvetUndoObject::Caption() const {
  return WPUndoActionCaption(action_);
}

// cells_ adds one TWPCell for each non-null pointer; the paragraph copies and the snapshot report
// their own sizes.
size_t TNalvetUndoObject::MemoryUsage() const {
  size_t n = sizeof(*this) + (Text.capacity()) + ids_.capacity() * sizeof(int32_t) +
             formats_.capacity() * sizeof(TWPParFormat) + cells_.capacity() * sizeof(void*) +
             text_.capacity() * sizeof(char32_t) + attrs_.MemoryUsage() +
             pars_.capacity() * sizeof(void*) + styleText_.capacity();
  for (const auto& c : cells_)
    if (c) n += sizeof(TWPCell);
  for (const auto& p : pars_) n += p->MemoryUsage();
  if (snapshot_) n += snapshot_->MemoryUsage();
  return n;
}

// Does nothing before holdsObjects_ is set, or when there is no object layer. Text kinds hold
// references through their archived attribute runs; the paragraph copies and snapshot paragraphs
// hold them through ObjectRefs.
void TNalvetUndoObject::HoldObjects(bool add) {
  if (!holdsObjects_ || !link_->Objects) return;
  if (KeepsText(kind_))
    for (int32_t i = 0; i < attrs_.Count(); ++i)
      attrs_.ForEachRun(i, [&](uint32_t a, int32_t n) { link_->ObjectRef(a, n, add); });
  for (const auto& p : pars_) link_->ObjectRefs(*p, add);
  if (snapshot_) {
    for (const auto& p : snapshot_->Body) link_->ObjectRefs(*p, add);
    for (const auto& b : snapshot_->Blocks)
      for (const auto& p : b.Pars) link_->ObjectRefs(*p, add);
  }
}

// `from` through from + count - 1 must exist in `chain`. Text of all paragraphs goes into one
// string, and RestoreRange splits it again by each entry's length. Example: "ab" and "cde" give
// text_ "abcde" with entries of length 2 and 3. Text copies lose afsDelete, while wpuCharAttrs
// keeps its attributes unchanged.
void TNalvetUndoObject::CaptureRange(const TWPParagraphChain& chain, int32_t from, int32_t count) {
  seqNr_ = from;
  count_ = count;
  ids_.reserve(static_cast<size_t>(count));
  if (KeepsFormat(kind_)) formats_.reserve(static_cast<size_t>(count));
  if (KeepsCell(kind_)) cells_.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const TParagraph& p = *chain.At(from + i);
    ids_.push_back(p.Id);
    if (KeepsFormat(kind_)) formats_.push_back(p.Format());
    if (KeepsCell(kind_)) cells_.push_back(p.Cell ? std::make_unique<TWPCell>(*p.Cell) : nullptr);
    if (kind_ == wpuCellAndTable) {
      // Null when the paragraph has no cell or its table is not in the list.
      const TWPListItem* t = p.Cell ? Document().Tables.Find(p.Cell->TableNr) : nullptr;
      tables_.push_back(t ? t->Clone() : nullptr);
    }
    if (KeepsText(kind_)) {
      text_ += p.Text();
      attrs_.Add(p.AttrIndexes(), p.Length(), p.EndAttrIndex(), true);
    } else if (kind_ == wpuCharAttrs) {
      attrs_.Add(p.AttrIndexes(), p.Length(), p.EndAttrIndex(), false);
    } else if (kind_ == wpuDeletedPar) {
      pars_.push_back(CopyParagraph(p));
    }
  }
  // A prevId_ of 0 means the copies go back at the start of the chain.
  if (kind_ == wpuDeletedPar) prevId_ = from > 0 ? chain.At(from - 1)->Id : 0;
  attrs_.Shrink();
  text_.shrink_to_fit();
  holdsObjects_ = true;
  // References are taken only after every copy exists.
  HoldObjects(true);
}

void TNalvetUndoObject::AdoptParagraphs(const TWPParagraphChain& chain, int32_t at,
                                        std::vector<std::unique_ptr<TParagraph>> pars) {
  // The paragraphs bring the references of their characters with them.
  prevId_ = at > 0 ? chain.At(at - 1)->Id : 0;
  // The layout lines of the taken paragraphs are dropped, as CopyParagraph does.
  for (auto& p : pars) p->ResetLines();
  seqNr_ = at;
  count_ = static_cast<int32_t>(pars.size());
  for (const auto& p : pars) ids_.push_back(p->Id);
  pars_ = std::move(pars);
  holdsObjects_ = true;
}

void TNalvetUndoObject::Fail() const {
  throw EWPEngineError(WPLoadStr("meUndoNotApplicable"));
}

// Kind 10 accepts seqNr_ equal to Count, which means the end of the chain, and checks only the
// neighbour before it. Other kinds need count_ paragraphs from seqNr_ with the saved ids; for kind
// 18 the lengths must match too, because ApplyTo writes one index per character. Example: seqNr_ 3
// with count_ 2 needs at least 5 paragraphs.
void TNalvetUndoObject::Validate(const TWPParagraphChain& chain) const {
  if (kind_ == wpuDeletedPar) {
    if (seqNr_ < 0 || seqNr_ > chain.Count() || pars_.empty()) Fail();
    // The copies go back behind the paragraph they followed.
    if ((seqNr_ > 0 ? chain.At(seqNr_ - 1)->Id : 0) != prevId_) Fail();
    return;
  }
  if (seqNr_ < 0 || count_ < 1 || seqNr_ > chain.Count() - count_) Fail();
  for (int32_t i = 0; i < count_; ++i) {
    const TParagraph& p = *chain.At(seqNr_ + i);
    if (p.Id != ids_[static_cast<size_t>(i)]) Fail();
    if (kind_ == wpuCharAttrs && p.Length() != attrs_.Length(i)) Fail();
  }
}

// OnApplyUndoAction can null `self` to skip the record, and it is not asked during a rollback. The
// scroll position is restored for every kind. Inverses are kept only while redo is active and the
// source is not locked.
TWPUndoApplied TNalvetUndoObject::Apply(TWPUndoStack& stack) {
  TWPUndoApplied result;
  if (!stack.RollingBack() && stack.OnApplyUndoAction) {
    TWPUndoObject* self = this;
    stack.OnApplyUndoAction(stack, Source, self);
    if (!self) {
      result.Skipped = true;
      return result;
    }
  }
  TWPDocumentUndo::ApplyingScope applying(*link_);
  switch (kind_) {
    case wpuDocument:
      ApplyDocument(result);
      break;
    case wpuObjectSize:
    case wpuObjectPlacement:
      ApplyObject(result);
      break;
    case wpuStyleCollection:
      ApplyStyles(result);
      break;
    default:
      ApplyParagraphs(result);
      break;
  }
  if (link_->SetScrollX) link_->SetScrollX(scrollX_);
  result.KeepInverses = link_->ActivateRedo && !stack.IsLocked(Source);
  return result;
}

// Chain lookup, Validate and EnterBlock all run before any change, so a Fail leaves the chain
// untouched. Each branch makes its inverse before it changes the chain.
void TNalvetUndoObject::ApplyParagraphs(TWPUndoApplied& result) {
  TWPDocumentUndo& link = *link_;
  TWPParagraphChain* chain = link.ChainOfBlock(block_);
  if (!chain) Fail();
  Validate(*chain);
  if (!link.EnterBlock(block_, chain)) Fail();

  if (kind_ == wpuInsertedPar) {
    auto inverse = link.NewRecord(wpuDeletedPar, action_, chain);
    // Example: in a block of 3 paragraphs that were all inserted, the first is emptied and its old
    // state goes into `keep`, while paragraphs 1 and 2 move into the inverse. With count_ 1 only
    // the emptying happens.
    if (count_ == chain->Count()) {
      // A block never loses its last paragraph: the first stays, emptied.
      auto keep = link.NewRecord(wpuParagraph, action_, chain);
      keep->CaptureRange(*chain, 0, 1);
      TParagraph& first = *chain->At(0);
      // Releases the references of the characters about to be erased.
      link.ObjectRefs(first, false);
      first.Erase(0, first.Length());
      first.ResetLines();
      // Flags become only pfReformat, so every other flag is dropped along with the border.
      first.Flags = pfReformat;
      first.Border = TWPBorder{};
      result.Inverses.push_back(std::move(keep));
      if (count_ > 1) {
        auto gone = link.TakeParagraphs(*chain, 1, count_ - 1);
        inverse->AdoptParagraphs(*chain, 1, std::move(gone));
        result.Inverses.push_back(std::move(inverse));
      }
    } else {
      auto gone = link.TakeParagraphs(*chain, seqNr_, count_);
      inverse->AdoptParagraphs(*chain, seqNr_, std::move(gone));
      result.Inverses.push_back(std::move(inverse));
    }
  } else if (kind_ == wpuDeletedPar) {
    auto inverse = link.NewRecord(wpuInsertedPar, action_, chain);
    std::vector<std::unique_ptr<TParagraph>> copies;
    copies.reserve(pars_.size());
    // Fresh clones go into the chain so pars_ keeps its own copies; each clone takes the
    // references of its characters.
    for (const auto& p : pars_) {
      copies.push_back(p->Clone());
      copies.back()->MarkReformat();
      link.ObjectRefs(*copies.back(), true);
    }
    // The inverse is filled by hand and deletes exactly these paragraphs, by id, from seqNr_.
    inverse->seqNr_ = seqNr_;
    inverse->count_ = static_cast<int32_t>(copies.size());
    for (const auto& p : copies) inverse->ids_.push_back(p->Id);
    link.PutParagraphs(*chain, seqNr_, std::move(copies));
    result.Inverses.push_back(std::move(inverse));
  } else {
    // An inverse of the same kind captures the present state of the range, and then the range is
    // overwritten from this record.
    auto inverse = link.NewRecord(kind_, action_, chain);
    inverse->CaptureRange(*chain, seqNr_, count_);
    RestoreRange(*chain);
    result.Inverses.push_back(std::move(inverse));
  }
  // Without a saved cursor, the cursor goes to the first covered paragraph at cursorOffset_.
  link.PlaceCursor(*chain, cursorSeqNr_ >= 0 ? cursorSeqNr_ : seqNr_, cursorOffset_);
}

// Runs after Validate, so every index and id matches. textAt walks text_ by each entry's length,
// in the order CaptureRange appended them.
void TNalvetUndoObject::RestoreRange(TWPParagraphChain& chain) {
  TWPRTFText& doc = link_->Document();
  size_t textAt = 0;
  std::vector<uint32_t> buffer;
  for (int32_t i = 0; i < count_; ++i) {
    TParagraph& p = *chain.At(seqNr_ + i);
    if (KeepsFormat(kind_)) RestoreFormat(p, formats_[static_cast<size_t>(i)], kind_);
    if (KeepsCell(kind_)) {
      const auto& c = cells_[static_cast<size_t>(i)];
      // Each apply installs a fresh copy, so cells_ keeps its own.
      p.Cell = c ? std::make_unique<TWPCell>(*c) : nullptr;
    }
    if (kind_ == wpuCellAndTable) {
      if (const TWPListItem* kept = tables_[static_cast<size_t>(i)].get()) {
        // The clone came from the document's table list, which makes TWPTable items. An existing
        // table gets back its name, indents and value, while Extra stays; a table missing now is
        // re-added, keeping its id when that id is free.
        const auto& k = static_cast<const TWPTable&>(*kept);
        if (auto* t = dynamic_cast<TWPTable*>(doc.Tables.Find(k.Id))) {
          t->Name = k.Name;
          t->LeftIndent = k.LeftIndent;
          t->RightIndent = k.RightIndent;
          t->Value = k.Value;
        } else {
          doc.Tables.AddCopy(k);
        }
      }
    }
    if (KeepsText(kind_)) {
      const int32_t len = attrs_.Length(i);
      buffer.resize(static_cast<size_t>(len));
      attrs_.Decode(i, buffer.data());
      std::u32string_view text(text_.data() + textAt, static_cast<size_t>(len));
      textAt += static_cast<size_t>(len);
      // The restored characters take their references before the removed ones
      // let go, so an object in both never drops to nothing in between.
      attrs_.ForEachRun(i, [&](uint32_t a, int32_t n) { link_->ObjectRef(a, n, true); });
      link_->ObjectRefs(p, false);
      p.Erase(0, p.Length());
      p.Insert(0, text, buffer.data());
      p.SetEndAttrIndex(attrs_.EndAttr(i));
      p.ResetLines();
    } else if (kind_ == wpuCharAttrs) {
      attrs_.ApplyTo(i, p);
    }
    // Every covered paragraph is marked for reformat, whatever the kind.
    p.MarkReformat();
  }
}

void TNalvetUndoObject::ApplyDocument(TWPUndoApplied& result) {
  TWPDocumentUndo& link = *link_;
  // The present document goes into the inverse's snapshot before the restore; holdsObjects_ makes
  // the inverse release that snapshot's references when it is destroyed.
  if (!snapshot_ || !link.CanRestoreDocument()) Fail();
  auto inverse = link.NewRecord(wpuDocument, action_, &link.Document().Body());
  inverse->snapshot_ = std::make_unique<TWPDocSnapshot>();
  link.CaptureDocument(*inverse->snapshot_);
  inverse->holdsObjects_ = true;
  link.RestoreDocument(*snapshot_);
  TWPRTFText& doc = link.Document();
  // The cursor always goes into the body, with the saved values as they are.
  link.PlaceCursor(doc.Body(), cursorSeqNr_, cursorOffset_);
  result.Inverses.push_back(std::move(inverse));
}

void TNalvetUndoObject::ApplyObject(TWPUndoApplied& result) {
  TWPDocumentUndo& link = *link_;
  IWPUndoObjectAccess* objects = link.Objects;
  TWPObjectUndoValues now;
  // The present values are read first to fill the inverse; when SetUndoValues refuses, Fail throws
  // and the inverse is dropped unused.
  if (!objects || !objects->GetUndoValues(objectId_, now)) Fail();
  auto inverse = link.NewRecord(kind_, action_, nullptr);
  inverse->objectId_ = objectId_;
  inverse->objValues_ = now;
  if (!objects->SetUndoValues(objectId_, kind_, objValues_)) Fail();
  // The cursor moves only when the object's block is the active chain and a cursor was saved.
  if (TWPParagraphChain* chain = link.ChainOfBlock(block_);
      chain && chain == &link.Document().Active() && cursorSeqNr_ >= 0)
    link.PlaceCursor(*chain, cursorSeqNr_, cursorOffset_);
  result.Inverses.push_back(std::move(inverse));
}

void TNalvetUndoObject::ApplyStyles(TWPUndoApplied& result) {
  TWPDocumentUndo& link = *link_;
  // The collection must still be the one attached to the document.
  if (!styles_ || link.Styles != styles_) Fail();
  std::string now = styles_->SaveUndoText();
  // When the saved text cannot be loaded, the text read just before is loaded back, and then the
  // apply fails.
  if (!styles_->LoadUndoText(styleText_)) {
    styles_->LoadUndoText(now);
    Fail();
  }
  // The inverse holds the text from before this apply, so applying it swaps the two texts back.
  auto inverse = link.NewRecord(kind_, action_, nullptr);
  inverse->styles_ = styles_;
  inverse->styleText_ = std::move(now);
  result.Inverses.push_back(std::move(inverse));
}

}  // namespace lumaro
