// The undo stack: recording, merging, groups, trimming, applying steps with
// take-back on failure, links and shared objects.
#include "model/WPUndoMan.h"

#include <algorithm>
#include <typeinfo>

#include "platform/WPExceptions.h"
#include "platform/WPStrings.h"

namespace lumaro {

// ---------------------------------------------------------------------------
// Generic record

TWPUndoObject::~TWPUndoObject() = default;

// Replaces the record's shared object. With an owner, the new object is registered and the
// registry is purged, so an object this record just let go of is freed when no other record holds
// it.
void TWPUndoObject::SetSharedObject(std::shared_ptr<void> object) {
  shared_ = std::move(object);
  if (owner_) {
    owner_->RegisterShared(shared_);
    owner_->PurgeShared();
  }
}

// Created on first use, so records without a stream payload carry no stream.
TWPMemoryStream& TWPUndoObject::Stream() {
  if (!stream_) stream_ = std::make_unique<TWPMemoryStream>();
  return *stream_;
}

// wpuoChange, wpuoChange2 and any unknown operation all take the generic change caption.
std::string WPUndoOperationCaption(uint8_t operation) {
  switch (operation) {
    case wpuoCheckpoint:
      return WPLoadStr("meUndoOpCheckpoint");
    case wpuoDeletion:
      return WPLoadStr("meUndoOpDeletion");
    case wpuoInput:
      return WPLoadStr("meUndoOpInput");
    case wpuoStringValue:
      return WPLoadStr("meUndoOpTextChange");
    case wpuoIntegerValue:
    case wpuoStreamValue:
      return WPLoadStr("meUndoOpDataChange");
    default:
      return WPLoadStr("meUndoOpChange");
  }
}

std::string TWPUndoObject::Caption() const {
  return WPUndoOperationCaption(Operation);
}

// The typeid test compares dynamic types, so a record of a derived class never folds into a record
// of another class, even with equal fields.
bool TWPUndoObject::AcceptsMerge(const TWPUndoObject& newer) const {
  return typeid(*this) == typeid(newer) && Operation == newer.Operation &&
         Element == newer.Element && Source == newer.Source && ID == newer.ID;
}

// Counts the record itself, the capacity of Text and the stream buffer; OwnedObject and the shared
// object are not counted.
size_t TWPUndoObject::MemoryUsage() const {
  return sizeof(*this) + Text.capacity() +
         (stream_ ? sizeof(TWPMemoryStream) + stream_->Data().capacity() : 0);
}

// A checkpoint returns an empty result without calling any event. Each handler receives `self` by
// reference and may clear it; OnApply runs first, then the value event for the operation, then
// OnApplyUndoAction, and a cleared pointer stops the later ones. This generic record never fills
// Inverses.
TWPUndoApplied TWPUndoObject::Apply(TWPUndoStack& stack) {
  TWPUndoApplied result;
  if (IsCheckpoint()) return result;
  TWPUndoObject* self = this;
  if (OnApply) OnApply(stack, self);
  if (self) {
    switch (Operation) {
      case wpuoStringValue:
        if (stack.OnUndoStringAction) stack.OnUndoStringAction(stack, Source, self, ID, Text);
        break;
      case wpuoIntegerValue:
        if (stack.OnUndoIntegerAction) stack.OnUndoIntegerAction(stack, Source, self, ID, Value);
        break;
      case wpuoStreamValue:
        // Rewinds the stream, so every application reads the payload from its start.
        Stream().Seek(0);
        if (stack.OnUndoStreamAction) stack.OnUndoStreamAction(stack, Source, self, ID, Stream());
        break;
      default:
        break;
    }
  }
  if (self && stack.OnApplyUndoAction) stack.OnApplyUndoAction(stack, Source, self);
  result.Skipped = self == nullptr;
  return result;
}

// ---------------------------------------------------------------------------
// Stack: list bookkeeping. undoSteps_ and the checkpoint counts are kept up to
// date on every push and pop so that trimming never scans the list.

TWPUndoStack::TWPUndoStack() = default;

// Link pointers are copied first so that a callback removing links does not invalidate the loop.
TWPUndoStack::~TWPUndoStack() {
  // Linked documents forget this stack before their records go.
  std::vector<TWPUndoManagerLink*> links;
  for (auto& l : links_) links.push_back(l.get());
  for (auto* l : links)
    if (l->OnStackDestroyed) l->OnStackDestroyed();
  // Both lists are emptied before any record is destroyed.
  List undo = std::move(undo_), redo = std::move(redo_);
  undo.clear();
  redo.clear();
}

// An ungrouped record is a step unless it is a checkpoint; a grouped record starts a step when it
// is first or follows a different group. Example: groups [0, 5, 5, checkpoint 0, 7] give steps at
// indexes 0, 1 and 4, three in all.
bool TWPUndoStack::StartsStep(const List& list, size_t i) {
  const TWPUndoObject& r = *list[i];
  if (r.group_ == 0) return !r.IsCheckpoint();
  return i == 0 || list[i - 1]->group_ != r.group_;
}

void TWPUndoStack::PushUndo(TWPUndoObjectPtr record) {
  if (record->IsCheckpoint()) ++undoCheckpoints_;
  undo_.push_back(std::move(record));
  // Counted after the push, because StartsStep looks at the record before it.
  undoSteps_ += StartsStep(undo_, undo_.size() - 1);
}

TWPUndoObjectPtr TWPUndoStack::PopUndoBack() {
  // Counted before the pop, while the record still sits at its index.
  undoSteps_ -= StartsStep(undo_, undo_.size() - 1);
  TWPUndoObjectPtr r = std::move(undo_.back());
  undo_.pop_back();
  if (r->IsCheckpoint()) --undoCheckpoints_;
  return r;
}

// Takes the oldest record and keeps undoSteps_ exact. Example: groups [5, 5, 7] hold 2 steps;
// removing the first subtracts 1, then the remaining 5 is now at index 0 and leads its run, so 1
// is added back, giving 2 for [5, 7].
TWPUndoObjectPtr TWPUndoStack::PopUndoFront() {
  undoSteps_ -= StartsStep(undo_, 0);
  TWPUndoObjectPtr r = std::move(undo_.front());
  undo_.pop_front();
  if (r->IsCheckpoint()) --undoCheckpoints_;
  // A record of the same group now leads its run.
  if (!undo_.empty() && r->group_ != 0 && undo_.front()->group_ == r->group_) ++undoSteps_;
  return r;
}

// The redo list keeps only a checkpoint count, no step count.
void TWPUndoStack::PushRedo(TWPUndoObjectPtr record) {
  if (record->IsCheckpoint()) ++redoCheckpoints_;
  redo_.push_back(std::move(record));
}

TWPUndoObjectPtr TWPUndoStack::PopRedoBack() {
  TWPUndoObjectPtr r = std::move(redo_.back());
  redo_.pop_back();
  if (r->IsCheckpoint()) --redoCheckpoints_;
  return r;
}

void TWPUndoStack::ClearRedo() {
  // Records are freed when `gone` leaves scope, after redo_ and its count are already reset.
  // Shared objects are not purged here.
  List gone = std::move(redo_);
  redo_.clear();
  redoCheckpoints_ = 0;
}

// A full rescan, for removals from the middle of a list.
void TWPUndoStack::Recount() {
  undoSteps_ = 0;
  undoCheckpoints_ = redoCheckpoints_ = 0;
  for (size_t i = 0; i < undo_.size(); ++i) {
    undoSteps_ += StartsStep(undo_, i);
    undoCheckpoints_ += undo_[i]->IsCheckpoint();
  }
  for (const auto& r : redo_) redoCheckpoints_ += r->IsCheckpoint();
}

void TWPUndoStack::RegisterShared(const std::shared_ptr<void>& object) {
  if (!object) return;
  // Null and an already registered pointer are ignored.
  if (std::find(shared_.begin(), shared_.end(), object) == shared_.end()) shared_.push_back(object);
}

// Lets go of every shared object that only the registry still holds.
void TWPUndoStack::PurgeShared() {
  std::erase_if(shared_, [](const std::shared_ptr<void>& p) { return p.use_count() <= 1; });
}

void TWPUndoStack::Changed() {
  if (OnChange) OnChange();
}

// ---------------------------------------------------------------------------
// Recording

bool TWPUndoStack::Add(bool isRedo, TWPUndoObjectPtr record) {
  // A null record is refused like a merged one.
  if (!record) return false;
  if (!noMerge_) {
    // Only a record of the list the new one goes to may take it in.
    const List& target = isRedo ? redo_ : undo_;
    // Merging ignores groups: a record accepted by the newest one of its target list is dropped
    // here.
    if (!target.empty() && target.back()->AcceptsMerge(*record)) return false;
  }
  record->owner_ = this;
  // While a step is applied, every record, including inverses, takes the step's group number, so
  // one step's inverses form one step in the other list. Otherwise only undo records join an open
  // group; redo records get 0.
  record->group_ = Applying() || (groupOpen_ && !isRedo) ? groupNr_ : 0;
  record->isRedo_ = isRedo;
  RegisterShared(record->shared_);
  if (isRedo) {
    PushRedo(std::move(record));
  } else {
    // A new undo change ends what can be redone, except while redoing, when inverses of the redo
    // step go to the undo list.
    if (!redoing_) ClearRedo();
    PushUndo(std::move(record));
    // Only an undo append clears the no-merge request; a redo append leaves it pending.
    noMerge_ = false;
    // While a step is applied the trim waits for its end, so that a step that
    // fails can be taken back completely.
    if (!Applying()) Trim();
  }
  // While applying, purging and the change notice wait for ApplyStep's end.
  if (!Applying()) {
    PurgeShared();
    Changed();
  }
  return true;
}

void TWPUndoStack::BeginGroup() {
  // Only the outermost BeginGroup takes a new group number; nested calls only deepen.
  if (groupDepth_++ == 0) {
    ++groupNr_;
    groupOpen_ = true;
  }
}

bool TWPUndoStack::EndGroup() {
  // Without an open group nothing changes and false is answered.
  if (groupDepth_ > 0 && --groupDepth_ == 0) groupOpen_ = false;
  return groupDepth_ > 0;
}

TWPUndoObject* TWPUndoStack::CoalesceCandidate() {
  if (noMerge_ || Applying() || undo_.empty()) return nullptr;
  TWPUndoObject* r = undo_.back().get();
  if (r->IsCheckpoint()) return nullptr;
  if (r->group_ == 0 || (groupOpen_ && r->group_ == groupNr_)) return r;
  const size_t n = undo_.size();
  // A record of a closed group qualifies only when it is the whole run of that group. Example:
  // groups [3, 3] give no candidate; [2, 3] do.
  if (n == 1 || undo_[n - 2]->group_ != r->group_) return r;  // a step of its own
  return nullptr;
}

void TWPUndoStack::Coalesced(TWPUndoObject* record) {
  // Only the newest undo record is handled.
  if (undo_.empty() || undo_.back().get() != record) return;
  // A new change, even one folded into the newest step, ends what can be redone.
  if (!redo_.empty()) {
    ClearRedo();
    Changed();
  }
  // With an open group, the record is moved into it and its step count is redone. Example: an
  // ungrouped record after records of open group 8 counted as its own step; taking group 8 joins
  // it to that run and undoSteps_ drops by one.
  if (!groupOpen_ || record->group_ == groupNr_) return;
  const size_t last = undo_.size() - 1;
  undoSteps_ -= StartsStep(undo_, last);
  record->group_ = groupNr_;
  undoSteps_ += StartsStep(undo_, last);
}

// ---------------------------------------------------------------------------
// Trimming: whole steps only, oldest first.

void TWPUndoStack::SetMaxCount(int32_t count) {
  maxCount_ = count;
  // While applying, ApplyStep trims at its end.
  if (!Applying()) {
    Trim();
    Changed();
  }
}

void TWPUndoStack::Trim() {
  // 0 or less means unlimited.
  if (maxCount_ <= 0) return;
  bool removed = false;
  // Each outer pass removes one step. Leading records that start no step (ungrouped checkpoints)
  // are removed with it. After the starting record, it takes further records of the same non-zero
  // group and any ungrouped checkpoints that follow.
  while (undoSteps_ > maxCount_ && !undo_.empty()) {
    removed = true;
    bool started = false;
    int32_t group = 0;
    while (!undo_.empty()) {
      const TWPUndoObject& r = *undo_.front();
      if (started) {
        const bool sameGroup = group != 0 && r.group_ == group;
        const bool strayMarker = r.group_ == 0 && r.IsCheckpoint();
        if (!sameGroup && !strayMarker) break;
      } else if (StartsStep(undo_, 0)) {
        started = true;
        group = r.group_;
      }
      PopUndoFront();
    }
  }
  if (removed) PurgeShared();
}

// ---------------------------------------------------------------------------
// Applying

bool TWPUndoStack::Undo() {
  return ApplyStep(false);
}
bool TWPUndoStack::Redo() {
  return ApplyStep(true);
}

bool TWPUndoStack::ApplyStep(bool redo) {
  List& list = redo ? redo_ : undo_;
  // Refuses an empty list and calls made while a step is applied.
  if (list.empty() || Applying()) return false;
  for (auto& l : links_) l->Used = false;
  // A fresh group number marks the inverses of this step. Any open group is abandoned: the flag
  // and depth are reset.
  ++groupNr_;
  groupOpen_ = false;
  groupDepth_ = 0;
  (redo ? redoing_ : undoing_) = true;

  // The step: every record of the newest group; for group 0 one record (undo
  // skips leading checkpoints and takes the first real record with them).
  const int32_t group = list.back()->group_;
  // Counts the step's records the same way the main loop pops them. Example: a group 0 undo tail
  // [record, checkpoint, checkpoint] counts 3; redo stops after the newest record even when it is
  // a checkpoint.
  size_t count = 0;
  for (size_t i = list.size(); i-- > 0;) {
    const TWPUndoObject& r = *list[i];
    if (r.group_ != group) break;
    ++count;
    if (group == 0 && (redo || !r.IsCheckpoint())) break;
  }
  const bool busy = count > 20;
  if (busy && OnHourglass) OnHourglass(true);

  struct Done {
    TWPUndoObjectPtr Record;
    TWPUndoApplied Result;
  };
  std::vector<Done> done;
  std::vector<const void*> sources;

  // AfterApply is called once per source, in the order the sources were met; a link's AfterApply
  // runs only if the step marked the link as used.
  auto finish = [&] {
    undoing_ = redoing_ = false;
    if (busy && OnHourglass) OnHourglass(false);
    for (const void* source : sources) {
      if (AfterApply) AfterApply(*this, source);
      TWPUndoManagerLink* link = FindLink(source);
      if (link && link->Used) {
        link->Used = false;
        if (link->AfterApply) link->AfterApply(*this, source);
      }
    }
  };
  // Returns a record to the list it came from, restoring counts and its group.
  auto pushBack = [&](TWPUndoObjectPtr r) {
    if (redo)
      PushRedo(std::move(r));
    else
      PushUndo(std::move(r));
  };
  // Takes back what the step applied so far, newest first, from the records
  // each application made; the step's records return to their list.
  auto takeBack = [&] {
    rollingBack_ = true;
    // `done` holds records newest first. Walking it backwards undoes the latest application first
    // and pushes records back so their original order returns.
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
      auto& inverses = it->Result.Inverses;
      for (auto inv = inverses.rbegin(); inv != inverses.rend(); ++inv) (*inv)->Apply(*this);
      pushBack(std::move(it->Record));
    }
    rollingBack_ = false;
  };

  while (!list.empty() && list.back()->group_ == group) {
    TWPUndoObjectPtr record = redo ? PopRedoBack() : PopUndoBack();
    const bool checkpoint = record->IsCheckpoint();
    TWPUndoApplied result;
    if (!checkpoint) {
      try {
        const void* source = record->Source;
        // BeforeApply and the link's BeforeApply run once per source, before its first record in
        // the step.
        if (std::find(sources.begin(), sources.end(), source) == sources.end()) {
          sources.push_back(source);
          if (BeforeApply) BeforeApply(*this, source);
          if (TWPUndoManagerLink* link = FindLink(source)) {
            link->Used = true;
            if (link->BeforeApply) link->BeforeApply(*this, source);
          }
        }
        result = record->Apply(*this);
      } catch (...) {
        // The failing record goes back first, since it lay below the records already done.
        pushBack(std::move(record));
        try {
          takeBack();
        } catch (...) {
          // If taking back fails too, the flag is cleared and `throw;` below raises the original
          // error.
          rollingBack_ = false;
        }
        finish();
        throw;
      }
    }
    // Checkpoints join `done` so a take-back restores them; otherwise they are freed with the
    // step.
    done.push_back({std::move(record), std::move(result)});
    if (group == 0 && (redo || !checkpoint)) break;
  }

  // Hand the records that restore the present state to the opposite list, in
  // the order they were made (while the step's group number is still current).
  for (Done& d : done) {
    if (!d.Result.KeepInverses) continue;
    // Added while the apply flags are still set, so inverses take this step's group, trimming and
    // purging wait, and redoing keeps the redo list. An inverse may still merge into the newest
    // record of that list and be dropped.
    for (auto& inverse : d.Result.Inverses) Add(!redo, std::move(inverse));
  }
  // Frees the applied records and the inverses that were not kept.
  done.clear();
  PurgeShared();
  finish();
  // The trim deferred by Add runs now that the flags are cleared.
  Trim();
  Changed();
  return !list.empty();
}

// ---------------------------------------------------------------------------
// Clearing, locks, links

void TWPUndoStack::Clear() {
  // Lists are emptied before any record is destroyed.
  List undo = std::move(undo_), redo = std::move(redo_);
  undo_.clear();
  redo_.clear();
  undo.clear();
  redo.clear();
  shared_.clear();
  lockedSources_.clear();
  lockCount_ = 0;
  groupOpen_ = false;
  groupDepth_ = 0;
  groupNr_ = 1;
  undoSteps_ = 0;
  undoCheckpoints_ = redoCheckpoints_ = 0;
  Changed();
}

void TWPUndoStack::ClearFor(const void* source) {
  List gone;
  for (List* list : {&undo_, &redo_}) {
    List kept;
    // Splits each list into records of `source` and the rest, keeping order; the source's links
    // stay registered.
    for (auto& r : *list) (r->Source == source ? gone : kept).push_back(std::move(r));
    list->swap(kept);
  }
  // Steps are recounted before the removed records are freed.
  Recount();
  gone.clear();
  PurgeShared();
  std::erase(lockedSources_, source);
  Changed();
}

void TWPUndoStack::LockSource(const void* source) {
  // A source is stored once, so one UnlockSource unlocks it.
  if (std::find(lockedSources_.begin(), lockedSources_.end(), source) == lockedSources_.end())
    lockedSources_.push_back(source);
}

void TWPUndoStack::UnlockSource(const void* source) {
  std::erase(lockedSources_, source);
}

bool TWPUndoStack::IsLocked(const void* source) const {
  // Any global Lock locks every source.
  return lockCount_ >= 1 ||
         std::find(lockedSources_.begin(), lockedSources_.end(), source) != lockedSources_.end();
}

TWPUndoManagerLink& TWPUndoStack::AddLink(const void* source) {
  // The returned reference survives adding other links, since each link lives on the heap.
  RemoveLinks(source);
  links_.push_back(std::make_unique<TWPUndoManagerLink>());
  links_.back()->Source = source;
  return *links_.back();
}

void TWPUndoStack::RemoveLinks(const void* source) {
  std::erase_if(links_, [source](const auto& l) { return l->Source == source; });
}

TWPUndoManagerLink* TWPUndoStack::FindLink(const void* source) const {
  for (const auto& l : links_)
    if (l->Source == source) return l.get();
  return nullptr;
}

bool TWPUndoStack::TakeSnapshot(const void* source) {
  bool added = false;
  auto add = [&](TWPUndoObjectPtr record) {
    if (!record) return;
    // A record without a source is given this one. While undoing it goes to the redo list.
    if (!record->Source) record->Source = source;
    // Add is called before the `||`, so every supplied record is offered even after one was added.
    added = Add(undoing_, std::move(record)) || added;
  };
  if (OnTakeSnapshot) {
    TWPUndoObjectPtr record;
    OnTakeSnapshot(*this, source, record);
    add(std::move(record));
  }
  TWPUndoManagerLink* link = FindLink(source);
  if (link && link->OnTakeSnapshot) {
    TWPUndoObjectPtr record;
    link->OnTakeSnapshot(*this, source, record);
    add(std::move(record));
  }
  return added;
}

// ---------------------------------------------------------------------------
// Queries

const TWPUndoObject* TWPUndoStack::UndoAt(int32_t i) const {
  return i >= 0 && i < UndoCount() ? undo_[static_cast<size_t>(i)].get() : nullptr;
}

const TWPUndoObject* TWPUndoStack::RedoAt(int32_t i) const {
  return i >= 0 && i < RedoCount() ? redo_[static_cast<size_t>(i)].get() : nullptr;
}

namespace {
// The caption of the newest record that is not a checkpoint; empty when none.
const TWPUndoObject* NewestReal(const std::deque<TWPUndoObjectPtr>& list) {
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (!(*it)->IsCheckpoint()) return it->get();
  return nullptr;
}
}  // namespace

std::string TWPUndoStack::UndoHint() const {
  const TWPUndoObject* r = NewestReal(undo_);
  return r ? WPLoadStr("meUndoHint") + r->Caption() : WPLoadStr("meUndoHintEmpty");
}

std::string TWPUndoStack::RedoHint() const {
  // Unlike UndoHint, the newest redo record is used as it is, even a checkpoint.
  const TWPUndoObject* r = LastRedo();
  return r ? WPLoadStr("meRedoHint") + r->Caption() : WPLoadStr("meRedoHintEmpty");
}

size_t TWPUndoStack::MemoryUsage() const {
  size_t n = sizeof(*this);
  // Adds one pointer slot per record; shared objects are not counted.
  for (const auto& r : undo_) n += r->MemoryUsage() + sizeof(void*);
  for (const auto& r : redo_) n += r->MemoryUsage() + sizeof(void*);
  return n;
}

void TWPUndoStack::Delete(const TWPUndoObject* record) {
  if (!record) return;
  // The list is chosen by the record's own redo flag.
  List& list = record->isRedo_ ? redo_ : undo_;
  auto it = std::find_if(list.begin(), list.end(),
                         [record](const TWPUndoObjectPtr& r) { return r.get() == record; });
  if (record->owner_ != this || it == list.end())
    throw EWPEngineError(WPLoadStr(record->isRedo_ ? "meRedoStackError" : "meUndoStackError"));
  TWPUndoObjectPtr gone = std::move(*it);
  list.erase(it);
  // Steps are recounted before the record is freed, and shared objects are purged after it.
  Recount();
  gone.reset();
  PurgeShared();
  Changed();
}

}  // namespace lumaro
