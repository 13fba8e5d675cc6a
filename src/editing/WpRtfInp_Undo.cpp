// The editing engine's edit frame (undo steps, rollback of failed edits), undo and redo.
#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "editing/WPCaret.h"
#include "editing/WPClipboard.h"
#include "editing/WPEditOps.h"
#include "editing/WPHitTest.h"
#include "editing/WPSelection.h"
#include "editing/WPTablesUndo.h"
#include "editing/WpRtfInp.h"
#include "formats/WPReadHT.h"
#include "model/WPDocumentUndo.h"
#include "model/WPEmObj.h"
#include "model/WPNalvetUndo.h"
#include "model/WPNumbering.h"
#include "model/WPParStyle.h"
#include "model/WPStyCol.h"
#include "model/WPTables.h"
#include "model/WPTextObj.h"
#include "platform/WPCodePage.h"
#include "platform/WPPicture.h"
#include "platform/WPStream.h"

namespace lumaro {

// ---------------------------------------------------------------------------
// the edit frame

TWPRepaint TWPRTFTextInput::RunEdit(int32_t action, const std::function<TWPRepaint()>& edit) {
  if (ReadOnly || Busy) return {};
  // Only table cells may be edited (the table commands make and change them);
  // a selection reaching outside the cells is not touched either.
  if ((EditOptions & wpNoEditOutsideTable) && action != wpuaTable &&
      (!IsCell(Cursor.Par) ||
       (TWPRTFText::HasSelection() && !(IsCell(SelStart.Par) && IsCell(SelEnd.Par)))))
    return {};
  TWPDocumentUndo& undo = UndoLink();
  TWPUndoStack& stack = undo.UndoStack();
  stack.NoMergeNextIfNoGroup();
  // Without undo the step is still recorded, so that a failure can be taken
  // back; the records are dropped when the step succeeds.
  const bool undoOff = !undo.ActivateUndo;
  undo.ActivateUndo = true;
  struct Restore {
    TWPDocumentUndo& u;
    bool off;
    ~Restore() {
      if (off) u.ActivateUndo = false;
    }
  } restore{undo, undoOff};
  const TWPUndoObject* lastBefore = stack.LastUndo();
  const int32_t countBefore = stack.UndoCount();
  auto recorded = [&] {
    return stack.LastUndo() != lastBefore || stack.UndoCount() != countBefore;
  };
  TWPTablesMark ownMark;
  const TWPTablesMark* mark = tablesMark_;
  if (!mark) {
    ownMark.Capture(*this, false);
    mark = &ownMark;
  }
  // Places by paragraph number: taking the step back restores the paragraphs,
  // not their addresses. (Absolute positions would rebuild the chain's index
  // on every keystroke.)
  struct Place {
    int32_t seq = -1, offset = 0;
  };
  auto place = [](const TWPPosition& p) { return p.Par ? Place{p.Par->SeqNr, p.Offset} : Place{}; };
  const Place caret = place(Cursor), selStart = place(SelStart), selEnd = place(SelEnd);
  TWPRepaint r;
  try {
    TWPUndoGroupScope group(undo);
    r = edit();
    // The newest record of the step: undo takes the additions away before
    // the paragraphs that use them are restored.
    if (recorded()) RecordAddedTables(*this, stack, *mark, action);
  } catch (const std::exception& ex) {
    LastError = ex.what();
    // Take back what the step recorded so far; the taken-back step is not
    // offered for redo.
    try {
      if (recorded()) {
        stack.Undo();
        while (const TWPUndoObject* rec = stack.LastRedo()) stack.Delete(rec);
      }
      DropAddedTables(*this, *mark);
    } catch (const std::exception& ex2) {
      LastError += std::string("; ") + ex2.what();
    }
    cellSelection_ = false;
    ClearSelection();
    anchor_ = false;
    auto back = [&](const Place& p) -> TWPPosition {
      TParagraph* par = p.seq >= 0 ? Active().At(p.seq) : nullptr;
      return par ? TWPPosition{par, std::min(p.offset, par->Length())} : TWPPosition{};
    };
    const TWPPosition c = back(caret);
    SetCaret(c.Par, c.Offset);
    const TWPPosition sa = back(selStart), sb = back(selEnd);
    if (sa.Par && sb.Par) {
      SelStart = sa;
      SelEnd = sb;
      anchor_ = true;
    }
    ReformatAll();
    if (OnError) OnError(LastError);
    TWPRepaint all;
    all.Code = 3;
    all.Add(0, DocumentHeight());
    return all;
  }
  if (undoOff)
    while (stack.LastUndo() && stack.LastUndo() != lastBefore) stack.Delete(stack.LastUndo());
  if (r.Code > 0) {
    Modified = true;
    if (OnChange) OnChange();
  }
  setMode_->Refresh();
  return r;
}

TWPRTFTextInput::TablesScope::TablesScope(TWPRTFTextInput& engine, bool withCollection)
    : engine_(engine), mark_(std::make_unique<TWPTablesMark>()), outer_(engine.tablesMark_) {
  mark_->Capture(engine, withCollection);
  engine_.tablesMark_ = mark_.get();
}

TWPRTFTextInput::TablesScope::~TablesScope() {
  engine_.tablesMark_ = outer_;
}

void TWPRTFTextInput::TablesScope::Drop() {
  DropAddedTables(engine_, *mark_);
}

TWPRepaint TWPRTFTextInput::Reformat(TParagraph* par) {
  TWPRepaint r;
  if (!par) return r;
  const int code = ReformatAfterEdit(par);
  r.Code = std::max(code, 1);
  if (code >= wpchLineCount || code == wpchLineHeight) {
    r.Code = code == wpchLineCount ? 3 : 2;
    r.Add(ParTop(par),
          code == wpchLineCount ? std::max(DocumentHeight(), ParBottom(par)) : ParBottom(par));
    return r;
  }
  for (int32_t i = 0; i < par->LineCount(); ++i) {
    const TLine& l = par->Line(i);
    if (l.LineFlags & lfTextChanged) r.Add(l.Top, static_cast<int64_t>(l.Top) + l.Height);
  }
  if (r.Empty()) r.Add(ParTop(par), ParBottom(par));
  return r;
}

TWPRepaint TWPRTFTextInput::ReformatMany(TParagraph* first, TParagraph* last) {
  TWPRepaint r;
  r.Code = 3;
  int32_t n = 0;
  for (TParagraph* p = first; p; p = p->Next()) {
    if (p->Flags & pfReformat) FormatParagraph(p, false);
    if (p == last || ++n > 2000) break;
  }
  Paginate();
  r.Add(ParTop(first), std::max(DocumentHeight(), ParBottom(last)));
  return r;
}

// ---------------------------------------------------------------------------
// undo

bool TWPRTFTextInput::CanUndo() {
  return UndoLink().UndoStack().HasUndo();
}
bool TWPRTFTextInput::CanRedo() {
  return UndoLink().UndoStack().HasRedo();
}

TWPRepaint TWPRTFTextInput::ApplyStep(bool redo) {
  TWPRepaint r;
  if (ReadOnly) return r;
  TWPUndoStack& stack = UndoLink().UndoStack();
  if (redo ? !stack.HasRedo() : !stack.HasUndo()) return r;
  if (cellSelection_) ClearCellSelection(*this);
  cellSelection_ = false;
  ClearSelection();
  anchor_ = false;
  try {
    if (redo)
      stack.Redo();
    else
      stack.Undo();
  } catch (const std::exception& ex) {
    LastError = ex.what();
    if (OnError) OnError(LastError);
  }
  ClearSelection();
  if (!Cursor.Par || Cursor.Par->Chain() != &Active())
    SetCaret(Active().First(), 0);
  else
    SetCaret(Cursor.Par, Cursor.Offset);
  ReformatAll();
  Modified = true;
  if (OnChange) OnChange();
  setMode_->Force();
  setMode_->Refresh();
  r.Code = 3;
  r.CaretMoved = true;
  r.Add(0, DocumentHeight());
  return r;
}

TWPRepaint TWPRTFTextInput::Undo() {
  return ApplyStep(false);
}
TWPRepaint TWPRTFTextInput::Redo() {
  return ApplyStep(true);
}

}  // namespace lumaro
