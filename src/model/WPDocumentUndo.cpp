// The document's side of undo: stack choice and links, recording with
// coalescing, and the document surgery the records need (text blocks,
// paragraph runs, cursor, whole-document restore).
#include "model/WPDocumentUndo.h"

#include <algorithm>
#include <chrono>

#include "model/WPParChain.h"
#include "model/WPRtfTxt.h"

namespace lumaro {

// Changes this soon after a full-document record are absorbed by it.
constexpr int64_t kSnapshotAbsorbMs = 500;

// Keeps a reference to the document. No stack exists until UndoStack is first called or
// SetUndoStack supplies one.
TWPDocumentUndo::TWPDocumentUndo(TWPRTFText& document) : doc_(document) {}

// Creates the undo helper on first use; it lives as long as undo_.
TWPDocumentUndo& TWPRTFText::UndoLink() {
  if (!undo_) undo_ = std::make_unique<TWPDocumentUndo>(*this);
  return *undo_;
}

TWPDocumentUndo::~TWPDocumentUndo() {
  // The document is going: its records go without calling back into it.
  Objects = nullptr;
  Styles = nullptr;
  OnChange = nullptr;
  OnUndoChange = nullptr;
  // An external stack outlives this object, so only this source's records and link are removed
  // there. Otherwise own_.reset() destroys the private stack with all its records.
  if (external_) {
    external_->ClearFor(Source());
    external_->RemoveLinks(Source());
    external_ = nullptr;
  }
  own_.reset();
}

// ---------------------------------------------------------------------------
// Stack and links

TWPUndoStack& TWPDocumentUndo::UndoStack() {
  // An external stack always wins. Otherwise a private stack is made on first use, its change
  // event is forwarded to OnChange, and it is linked like an external one.
  if (external_) return *external_;
  if (!own_) {
    own_ = std::make_unique<TWPUndoStack>();
    own_->OnChange = [this] {
      if (OnChange) OnChange();
    };
    LinkTo(*own_);
  }
  return *own_;
}

void TWPDocumentUndo::SetUndoStack(TWPUndoStack* external) {
  // Returns early when the same external stack is given again, or when nullptr is given while a
  // private stack exists. Switching to an external stack drops the private stack and its records.
  // Switching back to nullptr leaves no stack until UndoStack is next called.
  if (external == external_ && (external || own_)) return;
  if (external_) {
    external_->ClearFor(Source());
    external_->RemoveLinks(Source());
  }
  external_ = external;
  if (external_) {
    own_.reset();
    LinkTo(*external_);
  }
}

// OnTakeSnapshot builds a whole-document record on the stack's request, subject to CanRecord. The
// selection is cleared before each applied step and a reformat is requested after it.
void TWPDocumentUndo::LinkTo(TWPUndoStack& stack) {
  TWPUndoManagerLink& link = stack.AddLink(Source());
  link.OnTakeSnapshot = [this](TWPUndoStack&, const void*, TWPUndoObjectPtr& record) {
    if (!CanRecord()) return;
    auto r = NewRecord(wpuDocument, wpuaChanges, nullptr);
    r->snapshot_ = std::make_unique<TWPDocSnapshot>();
    CaptureDocument(*r->snapshot_);
    r->holdsObjects_ = true;
    record = std::move(r);
  };
  link.BeforeApply = [this](TWPUndoStack&, const void*) { doc_.ClearSelection(); };
  link.AfterApply = [this](TWPUndoStack&, const void*) { doc_.RequestReformat(); };
  TWPUndoStack* target = &stack;
  link.OnStackDestroyed = [this, target] {
    // Clears external_ only if it still names the destroyed stack, so a stack swapped out earlier
    // cannot null a later one.
    if (external_ == target) external_ = nullptr;
  };
}

// True while this object is inside its own apply (applying_ above 0) or while the current stack
// reports one.
bool TWPDocumentUndo::Applying() const {
  if (applying_ > 0) return true;
  const TWPUndoStack* stack = external_ ? external_ : own_.get();
  return stack && stack->Applying();
}

bool TWPDocumentUndo::CanRecord() {
  // Calling UndoStack here may create the private stack as a side effect.
  return ActivateUndo && noUndo_ == 0 && !UndoStack().IsLocked(Source());
}

int64_t TWPDocumentUndo::Now() const {
  // An injected Clock replaces the steady clock. Values are milliseconds and are only compared by
  // difference in CoalesceWith.
  if (Clock) return Clock();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------
// Recording

std::unique_ptr<TNalvetUndoObject> TWPDocumentUndo::NewRecord(int kind, int32_t action,
                                                              const TWPParagraphChain* chain) {
  auto r = std::make_unique<TNalvetUndoObject>(*this, kind, action);
  // A null chain means the active one. BlockIdOf gives -1 for an unknown chain, which is stored as
  // 0, the body. The cursor is stored only when it lies in that chain.
  if (!chain) chain = &doc_.Active();
  r->block_ = std::max(0, BlockIdOf(chain));
  r->time_ = Now();
  if (doc_.Cursor.Par && doc_.Cursor.Par->Chain() == chain) {
    r->cursorSeqNr_ = doc_.Cursor.Par->SeqNr;
    r->cursorOffset_ = doc_.Cursor.Offset;
  }
  if (GetScrollX) r->scrollX_ = GetScrollX();
  return r;
}

TNalvetUndoObject* TWPDocumentUndo::CoalesceWith(int kind, int32_t block, int32_t seqNr,
                                                 int32_t count, int32_t firstId, int32_t objectId) {
  TWPUndoStack& stack = UndoStack();
  auto* newest = dynamic_cast<TNalvetUndoObject*>(stack.CoalesceCandidate());
  // Only the newest record from this same link and source can absorb a change.
  if (!newest || newest->link_ != this || newest->Source != Source()) return nullptr;
  if (newest->kind_ == wpuDocument)
    return !ForceSnapshot && Now() - newest->time_ <= kSnapshotAbsorbMs ? newest : nullptr;
  if (newest->kind_ != kind || newest->block_ != block) return nullptr;
  switch (kind) {
    case wpuInsertedPar:
    case wpuDeletedPar:
    case wpuDocument:
      return nullptr;
    case wpuObjectSize:
    case wpuObjectPlacement:
      return newest->objectId_ == objectId ? newest : nullptr;
    case wpuStyleCollection:
      return newest->styles_ == Styles ? newest : nullptr;
    default:
      // Paragraph kinds fold only when seqNr, count and the first captured paragraph id all match.
      // A different paragraph now sitting at the same position therefore starts a new record.
      return newest->seqNr_ == seqNr && newest->count_ == count && !newest->ids_.empty() &&
                     newest->ids_.front() == firstId
                 ? newest
                 : nullptr;
  }
}

bool TWPDocumentUndo::Add(std::unique_ptr<TNalvetUndoObject> record) {
  TWPUndoStack& stack = UndoStack();
  // Made while a step is applied, a record goes to the opposite list.
  stack.Add(stack.Undoing(), std::move(record));
  return true;
}

bool TWPDocumentUndo::RecordChange(TParagraph* par, int kind, int32_t action) {
  // Object and style kinds return false here; they are recorded through RecordObjectChange.
  if (kind == wpuDocument) return RecordSnapshot(action);
  if (kind >= wpuObjectSize && kind <= wpuStyleCollection) return false;
  return RecordRange(par, 1, kind, action);
}

bool TWPDocumentUndo::RecordRange(TParagraph* first, int32_t count, int kind, int32_t action) {
  const bool paragraphKind =
      (kind >= wpuParagraph && kind <= wpuCellAndTable) || kind == wpuCharAttrs;
  if (!paragraphKind || !first || !first->Chain() || count < 1) return false;
  if (!CanRecord()) return false;
  TWPParagraphChain* chain = first->Chain();
  const int32_t block = BlockIdOf(chain);
  // -1 means the chain belongs neither to the body nor to a header/footer item, so nothing is
  // recorded.
  if (block < 0) return false;
  const int32_t from = first->SeqNr;
  // Clamps the run to the paragraphs that exist: in a chain of 10, from 8 with count 5 gives 2.
  count = std::min(count, chain->Count() - from);
  if (TNalvetUndoObject* newest = CoalesceWith(kind, block, from, count, first->Id, 0)) {
    UndoStack().Coalesced(newest);
    return true;
  }
  auto r = NewRecord(kind, action, chain);
  r->CaptureRange(*chain, from, count);
  return Add(std::move(r));
}

bool TWPDocumentUndo::RecordObjectChange(int32_t objectId, int32_t action, int kind) {
  if (kind != wpuObjectSize && kind != wpuObjectPlacement && kind != wpuStyleCollection)
    return false;
  if (!CanRecord()) return false;
  const int32_t block = std::max(0, BlockIdOf(&doc_.Active()));
  if (kind == wpuStyleCollection) {
    // The collection is kept as text from SaveUndoText and folds into a newer record only for the
    // same Styles pointer.
    if (!Styles) return false;
    if (TNalvetUndoObject* newest = CoalesceWith(kind, block, 0, 0, 0, 0)) {
      UndoStack().Coalesced(newest);
      return true;
    }
    auto r = NewRecord(kind, action, nullptr);
    r->styles_ = Styles;
    r->styleText_ = Styles->SaveUndoText();
    return Add(std::move(r));
  }
  TWPObjectUndoValues values;
  // Values are fetched before the coalescing test, so an object id that GetUndoValues rejects
  // records nothing.
  if (!Objects || !Objects->GetUndoValues(objectId, values)) return false;
  if (TNalvetUndoObject* newest = CoalesceWith(kind, block, 0, 0, 0, objectId)) {
    UndoStack().Coalesced(newest);
    return true;
  }
  auto r = NewRecord(kind, action, nullptr);
  r->objectId_ = objectId;
  r->objValues_ = values;
  return Add(std::move(r));
}

bool TWPDocumentUndo::RecordSnapshot(int32_t action) {
  if (!CanRecord()) return false;
  const int32_t block = std::max(0, BlockIdOf(&doc_.Active()));
  if (TNalvetUndoObject* newest = CoalesceWith(wpuDocument, block, 0, 0, 0, 0)) {
    UndoStack().Coalesced(newest);
    return true;
  }
  // Captured against the body chain, so the cursor is stored only when it is in the body.
  auto r = NewRecord(wpuDocument, action, &doc_.Body());
  r->snapshot_ = std::make_unique<TWPDocSnapshot>();
  CaptureDocument(*r->snapshot_);
  r->holdsObjects_ = true;
  return Add(std::move(r));
}

void TWPDocumentUndo::BeginUndoGroup() {
  TWPUndoStack& stack = UndoStack();
  // groups_ remembers whether each Begin reached the stack, so the matching End closes only groups
  // actually opened, even if the lock changed meanwhile.
  const bool forward = !stack.IsLocked(Source());
  groups_.push_back(forward);
  if (forward) stack.BeginGroup();
}

void TWPDocumentUndo::EndUndoGroup() {
  // An End without a matching Begin is ignored.
  if (groups_.empty()) return;
  const bool forwarded = groups_.back();
  groups_.pop_back();
  if (!forwarded) return;
  TWPUndoStack& stack = UndoStack();
  stack.EndGroup();
  if (OnUndoChange) OnUndoChange(stack);
}

void TWPDocumentUndo::ClearUndo() {
  // On a shared stack only this source's records go; a private stack is emptied completely. With
  // no stack at all, nothing happens and no event fires.
  if (external_)
    external_->ClearFor(Source());
  else if (own_)
    own_->Clear();
  else
    return;
  if (OnUndoChange) OnUndoChange(UndoStack());
}

void TWPDocumentUndo::DocumentCleared() {
  // A clear that happens while a step is being applied keeps the undo history; any other clear
  // drops it.
  if (!Applying()) ClearUndo();
}

// ---------------------------------------------------------------------------
// Document surgery for the records

TWPParagraphChain* TWPDocumentUndo::ChainOfBlock(int32_t id) const {
  // Id 0 is the body; other ids are header/footer TextIds. An item whose chain is empty maps to
  // nullptr, just like an unknown id.
  if (id == 0) return &doc_.body_;
  TWPSpecialTextProperty* item = doc_.headerFooters_.FindById(id);
  return item && !item->Chain().Empty() ? &item->Chain() : nullptr;
}

int32_t TWPDocumentUndo::BlockIdOf(const TWPParagraphChain* chain) const {
  if (chain == &doc_.body_) return 0;
  for (int32_t i = 0; i < doc_.headerFooters_.Count(); ++i) {
    TWPSpecialTextProperty* item = doc_.headerFooters_.Item(i);
    if (&item->Chain() == chain) return item->TextId();
  }
  return -1;
}

bool TWPDocumentUndo::EnterBlock(int32_t id, const TWPParagraphChain* chain) {
  if (&doc_.Active() == chain) return true;
  doc_.ActivateBlockById(id);
  // False if activation failed or landed on a different chain.
  return &doc_.Active() == chain;
}

// Runs before paragraphs are detached. The cursor moves to the start of the paragraph after the
// run, or else to the end of the one before. Selection ends and the saved body cursor are reset,
// and the document is told of each paragraph.
void TWPDocumentUndo::PrepareParagraphRemoval(TWPParagraphChain& chain, int32_t at, int32_t count) {
  // Compare addresses only: a position may still name a paragraph that is gone,
  // and must not be read through.
  auto inRange = [&](const TParagraph* p) {
    if (!p) return false;
    for (int32_t i = 0; i < count; ++i)
      if (chain.At(at + i) == p) return true;
    return false;
  };
  TParagraph* after = chain.At(at + count);
  TParagraph* before = chain.At(at - 1);
  TWPPosition fallback =
      after ? TWPPosition{after, 0} : TWPPosition{before, before ? before->Length() : 0};
  for (TWPPosition* pos : {&doc_.Cursor, &doc_.SelStart, &doc_.SelEnd})
    if (inRange(pos->Par)) *pos = pos == &doc_.Cursor ? fallback : TWPPosition{};
  if (inRange(doc_.savedBodyCursor_.Par)) doc_.savedBodyCursor_ = {};
  for (int32_t i = 0; i < count; ++i) doc_.OnParagraphRemoved(chain.At(at + i));
}

std::vector<std::unique_ptr<TParagraph>> TWPDocumentUndo::TakeParagraphs(TWPParagraphChain& chain,
                                                                         int32_t at,
                                                                         int32_t count) {
  PrepareParagraphRemoval(chain, at, count);
  std::vector<std::unique_ptr<TParagraph>> out;
  if (count == 1) {
    out.push_back(chain.Detach(chain.At(at)));
    return out;
  }
  // Unlinking from the end costs nothing per paragraph, so the tail is taken
  // off, the run removed and the tail put back: linear in the chain once.
  std::vector<std::unique_ptr<TParagraph>> tail;
  while (chain.Count() > at + count) tail.push_back(chain.Detach(chain.Last()));
  out.resize(static_cast<size_t>(count));
  for (int32_t i = count - 1; i >= 0; --i) out[static_cast<size_t>(i)] = chain.Detach(chain.Last());
  for (auto it = tail.rbegin(); it != tail.rend(); ++it) chain.Append(std::move(*it));
  return out;
}

void TWPDocumentUndo::PutParagraphs(TWPParagraphChain& chain, int32_t at,
                                    std::vector<std::unique_ptr<TParagraph>> pars) {
  // Same approach for inserting: everything from at onward is taken off, the run is appended, and
  // the tail is restored.
  if (pars.size() == 1) {
    chain.InsertAt(at, std::move(pars.front()));
    return;
  }
  std::vector<std::unique_ptr<TParagraph>> tail;
  while (chain.Count() > at) tail.push_back(chain.Detach(chain.Last()));
  for (auto& p : pars) chain.Append(std::move(p));
  for (auto it = tail.rbegin(); it != tail.rend(); ++it) chain.Append(std::move(*it));
}

void TWPDocumentUndo::PlaceCursor(TWPParagraphChain& chain, int32_t seqNr, int32_t offset) {
  // An empty chain leaves the cursor untouched.
  if (chain.Empty()) return;
  // Both values are clamped: seqNr 12 in a 5-paragraph chain selects the last paragraph, and
  // offset -3 becomes 0.
  TParagraph* p = chain.At(std::clamp(seqNr, 0, chain.Count() - 1));
  doc_.ClearSelection();
  doc_.Cursor = {p, std::clamp(offset, 0, p->Length())};
}

void TWPDocumentUndo::ObjectRef(uint32_t attrIndex, int32_t count, bool add) {
  if (!Objects) return;
  const TAttr& a = AttrOf(attrIndex);
  // Only characters marked afsIsObject with a positive Tag hold an object reference.
  if (!(a.Style & afsIsObject) || a.Tag <= 0) return;
  for (int32_t i = 0; i < count; ++i) add ? Objects->AddRef(a.Tag) : Objects->Release(a.Tag);
}

void TWPDocumentUndo::ObjectRefs(const TParagraph& par, bool add) {
  if (!Objects) return;
  const uint32_t* a = par.AttrIndexes();
  for (int32_t i = 0; i < par.Length(); ++i) ObjectRef(a[i], 1, add);
}

bool TWPDocumentUndo::CanRestoreDocument() const {
  // RestoreDocument switches to block 0, so a restore is possible only from the body or when block
  // switching is allowed.
  return doc_.activeBlock_ == 0 || !doc_.DisableBlockSwitch;
}

void TWPDocumentUndo::CaptureDocument(TWPDocSnapshot& snap) {
  // Each paragraph is deep-cloned without its line layout and takes a reference on every object it
  // holds, so those objects outlive their removal from the document.
  auto copy = [&](const TWPParagraphChain& chain, std::vector<std::unique_ptr<TParagraph>>& out) {
    out.reserve(static_cast<size_t>(chain.Count()));
    for (int32_t i = 0; i < chain.Count(); ++i) {
      out.push_back(chain.At(i)->Clone());
      out.back()->ResetLines();
      ObjectRefs(*out.back(), true);
    }
  };
  copy(doc_.body_, snap.Body);
  for (int32_t i = 0; i < doc_.headerFooters_.Count(); ++i) {
    const TWPSpecialTextProperty* item = doc_.headerFooters_.Item(i);
    TWPDocSnapshot::Block b;
    b.TextId = item->TextId();
    b.Name = item->Name;
    b.Kind = item->Kind;
    b.Range = item->Range;
    copy(item->Chain(), b.Pars);
    snap.Blocks.push_back(std::move(b));
  }
  snap.Tables.Assign(doc_.Tables);
  snap.Footnotes.Assign(doc_.Footnotes);
  snap.Insertpoints.Assign(doc_.Insertpoints);
  snap.StyleNames = doc_.StyleNames;
}

void TWPDocumentUndo::RestoreDocument(const TWPDocSnapshot& snap) {
  // Unlocks any locked item and moves to the body before any chain is replaced.
  if (doc_.lockedItem_) doc_.LockForEditing(doc_.lockedItem_, false);
  if (doc_.activeBlock_ != 0) doc_.ActivateBlock(0);
  auto refill = [&](TWPParagraphChain& chain,
                    const std::vector<std::unique_ptr<TParagraph>>& pars) {
    // Old paragraphs release their object references, and each clone takes new ones. The snapshot
    // keeps its own references, so it can be applied again.
    if (!chain.Empty()) {
      PrepareParagraphRemoval(chain, 0, chain.Count());
      for (int32_t i = 0; i < chain.Count(); ++i) ObjectRefs(*chain.At(i), false);
    }
    chain.Clear();
    for (const auto& p : pars) {
      auto c = p->Clone();
      c->MarkReformat();
      ObjectRefs(*c, true);
      chain.Append(std::move(c));
    }
  };
  // Header and footer items keep their text ids where they still exist, so
  // older records that name them stay valid.
  std::vector<TWPSpecialTextProperty*> gone;
  for (int32_t i = 0; i < doc_.headerFooters_.Count(); ++i) {
    TWPSpecialTextProperty* item = doc_.headerFooters_.Item(i);
    auto kept = std::find_if(snap.Blocks.begin(), snap.Blocks.end(),
                             [&](const auto& b) { return b.TextId == item->TextId(); });
    // Collected first and removed afterwards, so the list is not changed while it is being walked.
    if (kept == snap.Blocks.end()) gone.push_back(item);
  }
  for (TWPSpecialTextProperty* item : gone) {
    refill(item->Chain(), {});
    doc_.headerFooters_.Remove(item);
  }
  for (const auto& b : snap.Blocks) {
    TWPSpecialTextProperty* item = doc_.headerFooters_.FindById(b.TextId);
    // A block missing from the document gets a newly added item; only Name, Kind, Range and text
    // are copied onto it.
    if (!item) item = doc_.headerFooters_.Add();
    item->Name = b.Name;
    item->Kind = b.Kind;
    item->Range = b.Range;
    refill(item->Chain(), b.Pars);
  }
  refill(doc_.body_, snap.Body);
  // The body is never left empty; an empty snapshot body gives one fresh paragraph.
  if (doc_.body_.Empty()) doc_.body_.Append(doc_.CreateParagraph());
  doc_.Tables.Assign(snap.Tables);
  doc_.Footnotes.Assign(snap.Footnotes);
  doc_.Insertpoints.Assign(snap.Insertpoints);
  doc_.StyleNames = snap.StyleNames;
  // The old saved cursor may point into removed paragraphs, so it is reset and the cursor goes to
  // the start of the body.
  doc_.savedBodyCursor_ = {};
  doc_.Cursor = {doc_.body_.First(), 0};
  doc_.ClearSelection();
}

}  // namespace lumaro
