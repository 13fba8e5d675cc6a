// The editor window's operations on the engine: files, selection, clipboard,
// typing, undo and the change notes after an edit.
#include <QScrollBar>

#include "control/WpWinCtr.h"
#include "control/WpWinCtr_Internal.h"
#include "model/WPDocumentUndo.h"
#include "search/Wpfinder.h"

namespace lumaro {

// ---------------------------------------------------------------------------
// operations

void TWPCustomRtfEdit::Report(const std::string& message) {
  // The message is kept in lastError_ before the signal goes out, and PasteFromClipboard does not
  // report a paste error that equals this stored text.
  lastError_ = message;
  emit ErrorReported(QString::fromStdString(message));
}

// The file is read into a scratch document and its load record is copied into lastLoad_. Only a
// load whose outcome isn't Failed replaces the engine's content; the caret, undo history, layout
// and scroll position are then reset. Returns the loader's result code, or wpioFailed when the
// loader throws.
int TWPCustomRtfEdit::LoadFromFile(const std::filesystem::path& file) {
  // Text still queued in typing_ goes into the current document before that document is replaced.
  FlushTyping();
  // Read into a separate document first so a failed read changes nothing.
  TWPRTFTextIo loaded;
  loaded.TextLoadFormat = engine_->TextLoadFormat;
  // The file's style sheet goes into the editor's style collection.
  loaded.StyleLink.Attach(engine_->StyleLink.Collection());
  int result = wpioFailed;
  // The record is cleared first, so after a throw only the two failure fields below are set.
  lastLoad_ = {};
  try {
    result = loaded.LoadFromFile(file);
  } catch (const std::exception& ex) {
    lastLoad_.Outcome = TWPLoadOutcome::Failed;
    lastLoad_.Loss = ex.what();
    Report(ex.what());
    return wpioFailed;
  }
  // The loader's record is kept even on failure, so callers can read why the load failed.
  lastLoad_ = loaded.LastLoad;
  if (lastLoad_.Outcome == TWPLoadOutcome::Failed) {
    // When the loader gave no message, a generic one naming only the file's last path component is
    // reported.
    Report(loaded.LastReadMessage.empty()
               ? "\"" + file.filename().string() + "\" could not be read."
               : loaded.LastReadMessage);
    return result;
  }
  engine_->Assign(loaded);
  engine_->LastFileName = file;
  engine_->BasePath = loaded.BasePath;
  engine_->ClearSelection();
  engine_->SetCaret(engine_->Active().First(), 0);
  // The undo history belongs to the replaced text, so it is dropped after the assignment.
  engine_->UndoLink().ClearUndo();
  // Layout is rebuilt before the scroll bars are reset, so UpdateScrollBars works from the new
  // document's extent.
  engine_->ReformatAll();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  UpdateScrollBars();
  viewport()->update();
  // A mended document differs from the file: it is saved only when the user asks.
  SetModified(lastLoad_.Outcome != TWPLoadOutcome::Clean);
  engine_->Attributes().Force();
  engine_->Attributes().Refresh();
  emit Change();
  return result;
}

bool TWPCustomRtfEdit::SaveToFile(const std::filesystem::path& file) {
  FlushTyping();
  // When Guard returns false the modified flag stays set and false is returned.
  if (!Guard([&] { engine_->SaveToFile(file); })) return false;
  SetModified(false);
  return true;
}

bool TWPCustomRtfEdit::InsertFile(const std::filesystem::path& file) {
  FlushTyping();
  if (!Editable()) return false;
  std::string error;
  bool ok = false;
  // edited_ is cleared before each edit so that Changed() sees only what this call set.
  edited_ = false;
  Guard([&] { ok = edit_->InsertFile(file, &error); });
  if (!ok) {
    // A failed insert with an empty error string returns false without a report.
    if (!error.empty()) Report(error);
    return false;
  }
  // A repaint code of 3 or more makes Repaint() update the whole viewport.
  Changed(TWPRepaint{3});
  return true;
}

// Unlike the edit commands, Clear neither checks Editable() nor goes through Changed(): it resets
// caret, layout and scroll position as a load does and marks the document unmodified.
void TWPCustomRtfEdit::Clear() {
  FlushTyping();
  engine_->Clear();
  engine_->SetCaret(engine_->Active().First(), 0);
  engine_->ReformatAll();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  UpdateScrollBars();
  viewport()->update();
  SetModified(false);
  emit Change();
}

// Pending typing is flushed at the old caret before the selection moves; SelectionChanged(), not
// Changed(), follows because no text changes.
void TWPCustomRtfEdit::SelectAll() {
  FlushTyping();
  edit_->SelectAll();
  SelectionChanged();
}

void TWPCustomRtfEdit::SelectParagraph() {
  FlushTyping();
  edit_->SelectParagraph();
  SelectionChanged();
}

void TWPCustomRtfEdit::SelectRange(int64_t start, int64_t length) {
  FlushTyping();
  edit_->SelectRange(start, length);
  SelectionChanged();
}

void TWPCustomRtfEdit::SetCaretPosition(int64_t pos) {
  FlushTyping();
  edit_->SetCaretPosition(pos);
  SelectionChanged();
}

void TWPCustomRtfEdit::CopyToClipboard() {
  FlushTyping();
  if (!HasSelection()) return;
  bool doIt = true;
  // The handler may set doIt to false to veto the copy; the widget's ClipboardOptions are copied
  // into the engine before each clipboard call.
  if (OnBeforeCopy) OnBeforeCopy(doIt);
  if (!doIt) return;
  engine_->ClipboardOptions = ClipboardOptions;
  Guard([&] { edit_->Copy(); });
  // After a copy the paste state is sent as available without querying the clipboard.
  emit EditStateEvent(HasSelection(), true);
}

void TWPCustomRtfEdit::CutToClipboard() {
  FlushTyping();
  if (!HasSelection() || !Editable()) return;
  bool doIt = true;
  if (OnBeforeCut) OnBeforeCut(doIt);
  if (!doIt) return;
  edited_ = false;
  engine_->ClipboardOptions = ClipboardOptions;
  Guard([&] { edit_->Cut(); });
  Changed(TWPRepaint{3});
}

void TWPCustomRtfEdit::PasteFromClipboard() {
  FlushTyping();
  if (!Editable()) return;
  bool doIt = true;
  if (OnBeforePaste) OnBeforePaste(doIt);
  if (!doIt) return;
  std::string error;
  bool ok = false;
  edited_ = false;
  engine_->ClipboardOptions = ClipboardOptions;
  Guard([&] { ok = edit_->Paste(&error); });
  // Changed() runs even when the paste failed, so view and edit state are refreshed either way.
  if (!ok && !error.empty() && error != lastError_) Report(error);
  Changed(TWPRepaint{3});
}

bool TWPCustomRtfEdit::DeleteSelection() {
  FlushTyping();
  if (!HasSelection() || !Editable()) return false;
  edited_ = false;
  TWPRepaint r;
  // The selection is removed by feeding the DEL character, U+007F, through InputString; a positive
  // repaint code counts as success.
  Guard([&] { r = edit_->InputString(U"\x7f"); });
  Changed(r);
  return r.Code > 0;
}

void TWPCustomRtfEdit::InputString(std::u32string_view text) {
  FlushTyping();
  // Empty text returns before Changed(), so nothing is repainted or emitted.
  if (!Editable() || text.empty()) return;
  edited_ = false;
  TWPRepaint r;
  Guard([&] { r = edit_->InputString(text); });
  Changed(r);
}

// Stops the timer and inserts all of typing_ in one InputString call. The moved-from string is
// cleared because its state after a move is unspecified. In a non-editable state the queued text
// is discarded.
void TWPCustomRtfEdit::FlushTyping() {
  typingTimer_.stop();
  if (typing_.empty()) return;
  const std::u32string burst = std::move(typing_);
  typing_.clear();
  if (!Editable()) return;
  edited_ = false;
  TWPRepaint r;
  Guard([&] { r = edit_->InputString(burst); });
  Changed(r);
}

// Each finder is built on first call over the same engine and kept in its own member, so the two
// never share an object.
TWPTextFinder& TWPCustomRtfEdit::Finder() {
  if (!finder_) finder_ = std::make_unique<TWPTextFinder>(*engine_);
  return *finder_;
}

TWPTextFinder& TWPCustomRtfEdit::WordFinder() {
  if (!wordFinder_) wordFinder_ = std::make_unique<TWPTextFinder>(*engine_);
  return *wordFinder_;
}

bool TWPCustomRtfEdit::RunCommand(const std::function<TWPRepaint()>& op) {
  FlushTyping();
  edited_ = false;
  TWPRepaint r;
  // edited_ is read before Changed() resets it; a command that made no edit is announced as a
  // selection change instead.
  const bool ok = Guard([&] { r = op(); });
  const bool edited = edited_;
  Changed(r);
  if (!edited) SelectionChanged();
  return ok;
}

bool TWPCustomRtfEdit::Undo() {
  return UndoStep(false);
}
bool TWPCustomRtfEdit::Redo() {
  return UndoStep(true);
}

bool TWPCustomRtfEdit::UndoStep(bool redo) {
  FlushTyping();
  // Read-only mode and an empty history return false without calling Changed().
  if (readOnly_) return false;
  if (!(redo ? edit_->CanRedo() : edit_->CanUndo())) return false;
  TWPRepaint r;
  Guard([&] { r = redo ? edit_->Redo() : edit_->Undo(); });
  // An undo or redo step always counts as an edit, so Changed() marks the document modified and
  // emits Change.
  edited_ = true;
  Changed(r);
  return true;
}

bool TWPCustomRtfEdit::CanUndo() {
  // In read-only mode nothing is reported as undoable, even when history exists.
  return !readOnly_ && edit_->CanUndo();
}
bool TWPCustomRtfEdit::CanRedo() {
  return !readOnly_ && edit_->CanRedo();
}

void TWPCustomRtfEdit::SetModified(bool on) {
  // ChangeModified is emitted only when the flag actually flips.
  if (on == modified_) return;
  modified_ = on;
  emit ChangeModified();
}

void TWPCustomRtfEdit::ReformatAll() {
  FlushTyping();
  engine_->ReformatAll();
  UpdateScrollBars();
  viewport()->update();
}

void TWPCustomRtfEdit::Changed(const TWPRepaint& r) {
  const bool edited = edited_;
  // The flag is consumed here, so each edit marks the document modified and emits Change once.
  edited_ = false;
  if (edited) {
    SetModified(true);
    emit Change();
  }
  UpdateScrollBars();
  EnsureCaretVisible();
  // For a non-edit only Code, Top and Bottom are passed on; any other fields keep their defaults.
  Repaint(edited ? r : TWPRepaint{r.Code, r.Top, r.Bottom});
  RestartBlink();
  engine_->Attributes().Refresh();
  emit EditStateEvent(HasSelection(), ClipboardHasContent());
}

bool TWPCustomRtfEdit::ClipboardHasContent() {
  // The clipboard is queried only while clipboardKnown_ is false; later calls return the cached
  // answer.
  if (!clipboardKnown_) {
    clipboardHasContent_ = clipboard_.HasContent();
    clipboardKnown_ = true;
  }
  return clipboardHasContent_;
}

void TWPCustomRtfEdit::SelectionChanged() {
  EnsureCaretVisible();
  viewport()->update();
  RestartBlink();
  engine_->Attributes().Refresh();
  emit ChangeSelection();
  emit EditStateEvent(HasSelection(), ClipboardHasContent());
}

}  // namespace lumaro
