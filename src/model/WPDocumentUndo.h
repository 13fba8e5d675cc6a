// The document's side of undo: which stack it records into (the editor's
// external one or its own), the recording calls every editing primitive makes
// before it changes something, coalescing of consecutive changes, groups, and
// the no-undo sections. Reached through TWPRTFText::UndoLink().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "model/WPNalvetUndo.h"
#include "model/WPUndoMan.h"

namespace lumaro {

class TWPRTFText;
class TParagraph;
class TWPParagraphChain;

class TWPDocumentUndo {
 public:
  explicit TWPDocumentUndo(TWPRTFText& document);
  ~TWPDocumentUndo();
  TWPDocumentUndo(const TWPDocumentUndo&) = delete;
  TWPDocumentUndo& operator=(const TWPDocumentUndo&) = delete;

  TWPRTFText& Document() const { return doc_; }
  // The source the document's records carry (the document itself).
  const void* Source() const { return &doc_; }

  // ---- the stack
  // The external stack when one is set, else the document's own (made on
  // first use).
  TWPUndoStack& UndoStack();
  TWPUndoStack* ExternalStack() const { return external_; }
  // Records into `external` from now on (nullptr: the document's own stack).
  // The own stack is freed; records of this document in a previous external
  // stack are removed from it.
  void SetUndoStack(TWPUndoStack* external);

  // ---- options (the editor's wpActivateUndo and wpActivateRedo)
  bool ActivateUndo = true;
  bool ActivateRedo = true;
  // While set, a change shortly after a full-document record makes a new
  // record instead of being absorbed by it.
  bool ForceSnapshot = false;
  // Milliseconds since some fixed start; the steady clock when empty.
  std::function<int64_t()> Clock;
  // The editor's horizontal scroll value, kept with each record.
  std::function<int32_t()> GetScrollX;
  std::function<void(int32_t)> SetScrollX;
  // Supplied by the object and style layers; nullptr when absent.
  IWPUndoObjectAccess* Objects = nullptr;
  IWPUndoStyleStore* Styles = nullptr;

  // ---- events
  // The own stack's OnChange (the document's change event).
  std::function<void()> OnChange;
  // After a recording group closes and after the undo of this document is cleared.
  std::function<void(TWPUndoStack&)> OnUndoChange;

  // ---- recording. Each is called just before the change; answers whether
  // the change is covered (recorded or absorbed by the newest record).
  // Nothing is recorded while ActivateUndo is off, the stack is locked for this
  // document, inside a no-undo section, or when the call names nothing.
  bool RecordChange(TParagraph* par, int kind, int32_t action);
  // Kinds 1-13 and 18 for `count` consecutive paragraphs starting at `first`
  // (kind 9: after they were inserted; kind 10: before they are deleted).
  bool RecordRange(TParagraph* first, int32_t count, int kind, int32_t action);
  // Kinds 15 and 16 for the object reference `objectId`; 17 (objectId unused)
  // for the attached style collection.
  bool RecordObjectChange(int32_t objectId, int32_t action, int kind);
  // Kind 14: the whole document.
  bool RecordSnapshot(int32_t action);

  // Everything recorded in between is one step (not forwarded while locked).
  void BeginUndoGroup();
  void EndUndoGroup();
  // Nothing is recorded inside (nests).
  void BeginNoUndo() { ++noUndo_; }
  void EndNoUndo() {
    if (noUndo_ > 0) --noUndo_;
  }
  bool CanRecord();
  // Own stack: Clear; external stack: ClearFor(this document). Then OnUndoChange.
  void ClearUndo();
  // Called by TWPRTFText::Clear: clears the undo unless a step is being applied.
  void DocumentCleared();
  // True while a step is applied (this document's record or any on its stack).
  bool Applying() const;

 private:
  friend class TNalvetUndoObject;
  struct ApplyingScope {
    explicit ApplyingScope(TWPDocumentUndo& u) : u_(u) { ++u_.applying_; }
    ~ApplyingScope() { --u_.applying_; }
    TWPDocumentUndo& u_;
  };

  void LinkTo(TWPUndoStack& stack);
  bool Add(std::unique_ptr<TNalvetUndoObject> record);
  // The newest record when a change of `kind` to the same target may extend it.
  TNalvetUndoObject* CoalesceWith(int kind, int32_t block, int32_t seqNr, int32_t count,
                                  int32_t firstId, int32_t objectId);
  std::unique_ptr<TNalvetUndoObject> NewRecord(int kind, int32_t action,
                                               const TWPParagraphChain* chain);
  int64_t Now() const;

  // ---- used by the records
  TWPParagraphChain* ChainOfBlock(int32_t id) const;
  // -1 when the chain belongs to no text block of the document.
  int32_t BlockIdOf(const TWPParagraphChain* chain) const;
  // Makes the block active; false when that is refused.
  bool EnterBlock(int32_t id, const TWPParagraphChain* chain);
  // Unlinks paragraphs [at, at + count); positions in them move to a neighbour.
  std::vector<std::unique_ptr<TParagraph>> TakeParagraphs(TWPParagraphChain& chain, int32_t at,
                                                          int32_t count);
  // Links `pars` in so that the first gets SeqNr `at`.
  void PutParagraphs(TWPParagraphChain& chain, int32_t at,
                     std::vector<std::unique_ptr<TParagraph>> pars);
  void PlaceCursor(TWPParagraphChain& chain, int32_t seqNr, int32_t offset);
  // Object references of characters: add (true) or release (false).
  void ObjectRefs(const TParagraph& par, bool add);
  void ObjectRef(uint32_t attrIndex, int32_t count, bool add);
  bool CanRestoreDocument() const;
  void CaptureDocument(TWPDocSnapshot& snap);
  void RestoreDocument(const TWPDocSnapshot& snap);
  void PrepareParagraphRemoval(TWPParagraphChain& chain, int32_t at, int32_t count);

  TWPRTFText& doc_;
  std::unique_ptr<TWPUndoStack> own_;
  TWPUndoStack* external_ = nullptr;
  int32_t noUndo_ = 0;
  int32_t applying_ = 0;
  std::vector<bool> groups_;  // per open BeginUndoGroup: forwarded to the stack
};

// Opens an undo group for its lifetime.
class TWPUndoGroupScope {
 public:
  explicit TWPUndoGroupScope(TWPDocumentUndo& undo) : undo_(undo) { undo_.BeginUndoGroup(); }
  ~TWPUndoGroupScope() { undo_.EndUndoGroup(); }
  TWPUndoGroupScope(const TWPUndoGroupScope&) = delete;
  TWPUndoGroupScope& operator=(const TWPUndoGroupScope&) = delete;

 private:
  TWPDocumentUndo& undo_;
};

// A no-undo section for its lifetime.
class TWPNoUndoScope {
 public:
  explicit TWPNoUndoScope(TWPDocumentUndo& undo) : undo_(undo) { undo_.BeginNoUndo(); }
  ~TWPNoUndoScope() { undo_.EndNoUndo(); }
  TWPNoUndoScope(const TWPNoUndoScope&) = delete;
  TWPNoUndoScope& operator=(const TWPNoUndoScope&) = delete;

 private:
  TWPDocumentUndo& undo_;
};

}  // namespace lumaro
