// Undo and redo: the undo stack with its step groups, merging, locks and size
// limit; the generic undo record; the links of the editors ("sources") a stack
// serves. Document records (TNalvetUndoObject) live in WPNalvetUndo.h and the
// document's side of recording in WPDocumentUndo.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/WPStream.h"

namespace lumaro {

class TWPUndoStack;
class TWPUndoObject;
using TWPUndoObjectPtr = std::unique_ptr<TWPUndoObject>;

// TWPUndoObject::Operation of generic records.
enum TWPUndoOperation : uint8_t {
  wpuoChange = 0,
  wpuoCheckpoint = 1,  // a marker: never applied, skipped when undoing
  wpuoChange2 = 2,
  wpuoDeletion = 3,
  wpuoInput = 4,
  wpuoStringValue = 5,   // applied through OnUndoStringAction
  wpuoIntegerValue = 6,  // applied through OnUndoIntegerAction
  wpuoStreamValue = 7,   // applied through OnUndoStreamAction
};

// What applying one record produced.
struct TWPUndoApplied {
  bool Skipped = false;  // an apply event cancelled the record
  // Records that bring back the state from before the application, in the
  // order they are added to the opposite list. Also used to take a failed step
  // back, so they are made even when they are not kept.
  std::vector<TWPUndoObjectPtr> Inverses;
  bool KeepInverses = false;
};

// A generic undo record. The application fills the payload and applies it
// itself through the stack's events or the record's OnApply.
class TWPUndoObject {
 public:
  TWPUndoObject() = default;
  explicit TWPUndoObject(uint8_t operation) : Operation(operation) {}
  virtual ~TWPUndoObject();
  TWPUndoObject(const TWPUndoObject&) = delete;
  TWPUndoObject& operator=(const TWPUndoObject&) = delete;

  // The stack holding the record (nullptr while detached).
  TWPUndoStack* Owner() const { return owner_; }
  // Step group number; 0 = a step of its own.
  int32_t Group() const { return group_; }
  bool IsRedo() const { return isRedo_; }
  bool IsCheckpoint() const { return Operation == wpuoCheckpoint; }

  const void* Source = nullptr;  // the editor (or other object) the record belongs to
  int32_t Element = 0;
  int32_t ID = 0;  // passed to the apply events
  std::string Text;
  int32_t Value = 0;
  uint8_t Operation = wpuoChange;
  // Runs first when the record is applied; clearing `record` skips it.
  std::function<void(TWPUndoStack&, TWPUndoObject*& record)> OnApply;
  // Freed with the record.
  std::shared_ptr<void> OwnedObject;
  // An object several records may share; the stack lets go of it when no
  // record in either list refers to it any more.
  const std::shared_ptr<void>& SharedObject() const { return shared_; }
  void SetSharedObject(std::shared_ptr<void> object);
  // The stream payload, created on first use.
  TWPMemoryStream& Stream();
  bool HasStream() const { return stream_ != nullptr; }

  // What the command hints show ("Undo: " + Caption()).
  virtual std::string Caption() const;
  // Whether `newer` folds into this record (it is then dropped): the same
  // class, operation, element, source and ID.
  virtual bool AcceptsMerge(const TWPUndoObject& newer) const;
  // Approximate heap memory held by the record, bytes.
  virtual size_t MemoryUsage() const;

 protected:
  // Applies the record. Raises EWPError when it cannot be applied; nothing has
  // changed then.
  virtual TWPUndoApplied Apply(TWPUndoStack& stack);

 private:
  friend class TWPUndoStack;
  TWPUndoStack* owner_ = nullptr;
  int32_t group_ = 0;
  bool isRedo_ = false;
  std::shared_ptr<void> shared_;
  std::unique_ptr<TWPMemoryStream> stream_;
};

using TWPUndoSnapshotEvent =
    std::function<void(TWPUndoStack&, const void* source, TWPUndoObjectPtr& record)>;
using TWPUndoActionEvent =
    std::function<void(TWPUndoStack&, const void* source, TWPUndoObject*& record)>;
using TWPApplyStringUndoEvent =
    std::function<void(TWPUndoStack&, const void* source, TWPUndoObject*& record, int32_t id,
                       const std::string& value)>;
using TWPApplyIntegerUndoEvent = std::function<void(
    TWPUndoStack&, const void* source, TWPUndoObject*& record, int32_t id, int32_t value)>;
using TWPApplyStreamUndoEvent = std::function<void(
    TWPUndoStack&, const void* source, TWPUndoObject*& record, int32_t id, TWPMemoryStream& value)>;
using TWPUndoManagerNotifyEvent = std::function<void(TWPUndoStack&, const void* source)>;

// One registered source of a stack with its own callbacks.
class TWPUndoManagerLink {
 public:
  const void* Source = nullptr;
  TWPUndoSnapshotEvent OnTakeSnapshot;
  TWPUndoManagerNotifyEvent BeforeApply;
  TWPUndoManagerNotifyEvent AfterApply;
  // The stack is being destroyed while the link is registered.
  std::function<void()> OnStackDestroyed;
  // Marked while a step that holds records of this source is applied.
  bool Used = false;
};

class TWPUndoStack {
 public:
  TWPUndoStack();
  ~TWPUndoStack();
  TWPUndoStack(const TWPUndoStack&) = delete;
  TWPUndoStack& operator=(const TWPUndoStack&) = delete;

  // Maximum number of undo steps; <= 0 = unlimited. Setting it trims at once.
  // Trimming removes whole steps, oldest first, never part of one.
  int32_t MaxCount() const { return maxCount_; }
  void SetMaxCount(int32_t count);

  // ---- events
  TWPUndoSnapshotEvent OnTakeSnapshot;
  // Called before a record is applied; clearing the record skips it.
  TWPUndoActionEvent OnApplyUndoAction;
  std::function<void()> OnChange;  // after every change of the lists
  TWPApplyStringUndoEvent OnUndoStringAction;
  TWPApplyIntegerUndoEvent OnUndoIntegerAction;
  TWPApplyStreamUndoEvent OnUndoStreamAction;
  TWPUndoManagerNotifyEvent BeforeApply;  // once per source before a step's records
  TWPUndoManagerNotifyEvent AfterApply;   // once per source after the step
  // Shows (true) and hides (false) the busy cursor around steps of more than
  // 20 records.
  std::function<void(bool busy)> OnHourglass;

  // ---- recording
  // Folds the record into the newest one of its list when that accepts it
  // (answers false; the record is dropped), else appends it (answers true).
  bool Add(bool isRedo, TWPUndoObjectPtr record);
  // Everything recorded between the outermost BeginGroup and its EndGroup is
  // one step. EndGroup answers true while still nested.
  void BeginGroup();
  bool EndGroup();
  // The next record is appended even if it could merge.
  void NoMergeNext() { noMerge_ = true; }
  void NoMergeNextIfNoGroup() {
    if (!groupOpen_) noMerge_ = true;
  }

  // ---- applying. Each applies the newest step and answers whether records
  // remain in that list. A step that cannot be applied is taken back: the
  // documents and both lists stay as they were, and the error is raised.
  // Calls made while a step is applied answer false at once.
  bool Undo();
  bool Redo();

  // ---- clearing and locks
  // Frees all records and shared objects, unlocks everything, closes groups,
  // GroupNr := 1.
  void Clear();
  // Frees the records of one source in both lists and unlocks it.
  void ClearFor(const void* source);
  // While locked nothing is recorded (the document checks IsLocked).
  void Lock() { ++lockCount_; }
  void Unlock() {
    if (lockCount_ > 0) --lockCount_;
  }
  void LockSource(const void* source);
  void UnlockSource(const void* source);
  bool IsLocked(const void* source) const;
  int32_t LockCount() const { return lockCount_; }

  // ---- links
  // Registers `source`, replacing an earlier link of it.
  TWPUndoManagerLink& AddLink(const void* source);
  void RemoveLinks(const void* source);
  TWPUndoManagerLink* FindLink(const void* source) const;
  // Asks the stack's OnTakeSnapshot and the source's link for a snapshot record
  // and adds what they supply. Answers whether one was added.
  bool TakeSnapshot(const void* source);

  // ---- queries
  bool HasUndo() const { return undo_.size() > undoCheckpoints_; }  // checkpoints don't count
  bool HasRedo() const { return !redo_.empty(); }
  const TWPUndoObject* LastUndo() const { return undo_.empty() ? nullptr : undo_.back().get(); }
  const TWPUndoObject* LastRedo() const { return redo_.empty() ? nullptr : redo_.back().get(); }
  // "Undo: " + caption of the newest record, or "Undo" when there is none
  // (the same for Redo).
  std::string UndoHint() const;
  std::string RedoHint() const;
  int32_t UndoCount() const { return static_cast<int32_t>(undo_.size()); }
  int32_t RedoCount() const { return static_cast<int32_t>(redo_.size()); }
  // Records by position, 0 = oldest.
  const TWPUndoObject* UndoAt(int32_t i) const;
  const TWPUndoObject* RedoAt(int32_t i) const;
  // Steps in the undo list: a run of records with one non-zero group is one
  // step, so is every ungrouped record that is not a checkpoint.
  int32_t UndoSteps() const { return undoSteps_; }
  int32_t CheckpointCount() const {
    return static_cast<int32_t>(undoCheckpoints_ + redoCheckpoints_);
  }
  int32_t GroupNr() const { return groupNr_; }
  bool GroupOpen() const { return groupOpen_; }
  int32_t GroupDepth() const { return groupDepth_; }
  bool NoMerge() const { return noMerge_; }
  bool Undoing() const { return undoing_; }
  bool Redoing() const { return redoing_; }
  bool Applying() const { return undoing_ || redoing_; }
  // Set while a failed step is being taken back: records apply without events.
  bool RollingBack() const { return rollingBack_; }
  size_t SharedObjectCount() const { return shared_.size(); }
  size_t MemoryUsage() const;

  // Frees one record held by this stack. Raises EWPEngineError with "Error -
  // Undostack" ("Error - Redostack" for a redo record) when the list the record
  // says it is in does not hold it.
  void Delete(const TWPUndoObject* record);

  // ---- for document records
  // The newest undo record when the change being recorded now may extend it
  // instead of making a new record: nothing is applied, merging is not blocked,
  // and the record is a whole step of its own or belongs to the open group (so
  // steps only ever merge whole). nullptr otherwise.
  TWPUndoObject* CoalesceCandidate();
  // The candidate was extended: it joins the open group, if one is open, and
  // the redo list ends as after any new change.
  void Coalesced(TWPUndoObject* record);

 private:
  using List = std::deque<TWPUndoObjectPtr>;
  bool ApplyStep(bool redo);
  static bool StartsStep(const List& list, size_t i);
  void PushUndo(TWPUndoObjectPtr record);
  TWPUndoObjectPtr PopUndoBack();
  TWPUndoObjectPtr PopUndoFront();
  void PushRedo(TWPUndoObjectPtr record);
  TWPUndoObjectPtr PopRedoBack();
  void ClearRedo();
  void Recount();
  void Trim();
  void RegisterShared(const std::shared_ptr<void>& object);
  void PurgeShared();
  void Changed();

  List undo_, redo_;
  std::vector<std::unique_ptr<TWPUndoManagerLink>> links_;
  std::vector<std::shared_ptr<void>> shared_;
  std::vector<const void*> lockedSources_;
  int32_t lockCount_ = 0;
  int32_t maxCount_ = -1;
  int32_t groupNr_ = 1;
  bool groupOpen_ = false;
  int32_t groupDepth_ = 0;
  bool noMerge_ = false;
  bool undoing_ = false;
  bool redoing_ = false;
  bool rollingBack_ = false;
  int32_t undoSteps_ = 0;
  size_t undoCheckpoints_ = 0;
  size_t redoCheckpoints_ = 0;
  friend class TWPUndoObject;
};

// Captions of the generic operations and of the document's actions come from
// the message table; these are their entry names.
std::string WPUndoOperationCaption(uint8_t operation);

}  // namespace lumaro
