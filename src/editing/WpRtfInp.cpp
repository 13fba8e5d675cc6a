// The editing engine: caret, selection, edit frame with undo steps and
// rollback, clipboard transfer and repaint regions.
#include "editing/WpRtfInp.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "editing/WPCaret.h"
#include "editing/WPClipboard.h"
#include "editing/WPEditOps.h"
#include "editing/WPHitTest.h"
#include "editing/WPSelection.h"
#include "editing/WPTablesUndo.h"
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

namespace {

// The object references as undo records see them: a record that keeps object
// characters holds their references, so an object lives as long as a
// character or a record names it.
class TWPUndoObjects final : public IWPUndoObjectAccess {
 public:
  explicit TWPUndoObjects(TWPObjReferenceList& refs) : refs_(refs) {}
  void AddRef(int32_t id) override { refs_.AddRef(id); }
  void Release(int32_t id) override { refs_.Release(id); }
  bool GetUndoValues(int32_t id, TWPObjectUndoValues& v) override {
    const TTextObj* r = refs_.Ref(id);
    if (!r) return false;
    v.WidthTW = r->WidthTW;
    v.HeightTW = r->HeightTW;
    v.ObjType = r->ObjType;
    v.PlaceMode = r->PlaceMode;
    v.Wrap = r->Wrap;
    v.RelX = r->RelX;
    v.RelY = r->RelY;
    return true;
  }
  bool SetUndoValues(int32_t id, int kind, const TWPObjectUndoValues& v) override {
    TTextObj* r = refs_.Ref(id);
    if (!r) return false;
    if (kind == wpuObjectSize) {
      r->WidthTW = v.WidthTW;
      r->HeightTW = v.HeightTW;
    } else if (kind == wpuObjectPlacement) {
      r->ObjType = v.ObjType;
      r->PlaceMode = v.PlaceMode;
      r->Wrap = v.Wrap;
      r->RelX = v.RelX;
      r->RelY = v.RelY;
    } else {
      return false;
    }
    return true;
  }

 private:
  TWPObjReferenceList& refs_;
};

}  // namespace

TWPRTFTextInput::TWPRTFTextInput(IWPMeasurer* measurer)
    : TWPRTFTextPaint(measurer),
      setMode_(std::make_unique<TWPSetModeControl>(*this)),
      undoObjects_(std::make_unique<TWPUndoObjects>(ObjectRefs)) {
  Cursor = {Active().First(), 0};
  UndoLink().Objects = undoObjects_.get();
}

TWPRTFTextInput::~TWPRTFTextInput() {
  // The records that outlive this layer must not call back into it.
  UndoLink().Objects = nullptr;
}

void TWPRTFTextInput::OnCleared() {
  TWPRTFTextPaint::OnCleared();
  desiredX_ = 0;
  caretAtLineEnd_ = false;
  anchor_ = false;
  cellSelection_ = false;
  if (setMode_) setMode_->Force();
}

void TWPRTFTextInput::OnLoaded() {
  TWPRTFTextPaint::OnLoaded();
  ClearSelection();
  anchor_ = false;
  cellSelection_ = false;
  SetCaret(Active().First(), 0);
  setMode_->Force();
}

void TWPRTFTextInput::OnParagraphRemoved(TParagraph* par) {
  // A join repaginates from the joined paragraph right away; pages before it
  // stay valid, so the page table need not be rebuilt from the start.
  if (!joinPagination_) TWPRTFTextPaint::OnParagraphRemoved(par);
}

void TWPRTFTextInput::RemoveParagraphs(int32_t from, int32_t count) {
  TWPParagraphChain& chain = Active();
  from = std::clamp(from, 0, chain.Count());
  count = std::clamp(count, 0, chain.Count() - from);
  if (count == 0) return;
  TParagraph* before = chain.At(from - 1);
  TParagraph* after = chain.At(from + count);
  for (int32_t i = from; i < from + count; ++i) {
    TParagraph* p = chain.At(i);
    OnParagraphRemoved(p);
    for (TWPPosition* pos : {&Cursor, &SelStart, &SelEnd})
      if (pos->Par == p)
        *pos = before ? TWPPosition{before, before->Length()} : TWPPosition{after, 0};
  }
  chain.EraseRange(from, count);
}

// ---------------------------------------------------------------------------
// geometry helpers

int64_t TWPRTFTextInput::ParTop(const TParagraph* par) const {
  if (!par || par->LineCount() == 0) return 0;
  return static_cast<int64_t>(par->Line(0).Top) - par->Line(0).SpaceAbove;
}

int64_t TWPRTFTextInput::ParBottom(const TParagraph* par) const {
  if (!par || par->LineCount() == 0) return 0;
  const TLine& l = par->Line(par->LineCount() - 1);
  return static_cast<int64_t>(l.Top) + l.Height + l.SpaceBelow;
}

bool TWPRTFTextInput::IsHiddenPar(const TParagraph* par) const {
  return par && (par->Flags & (pfHidden | pfOutlineHidden));
}

bool TWPRTFTextInput::IsHiddenChar(const TParagraph* par, int32_t i) const {
  if (ShowHiddenText || i < 0 || i >= par->Length()) return false;
  return (par->Attr(i).Style & const_cast<TWPRTFTextInput*>(this)->Formatter().HiddenMask()) != 0;
}

int64_t TWPRTFTextInput::TextLength() {
  return Active().TotalLength() + Active().Count();
}

// ---------------------------------------------------------------------------
// caret

int32_t TWPRTFTextInput::CaretLine() const {
  const TParagraph* p = Cursor.Par;
  if (!p || p->LineCount() == 0) return 0;
  int32_t line = p->LineOfOffset(Cursor.Offset);
  if (caretAtLineEnd_ && line > 0 && p->Line(line).Start == Cursor.Offset) --line;
  return line;
}

TWPCaretPos TWPRTFTextInput::Caret() const {
  return {Cursor.Par, CaretLine(), Cursor.Offset};
}

void TWPRTFTextInput::TakeWritingAttr() {
  const TParagraph* p = Cursor.Par;
  if (!p) return;
  if (p->Empty())
    CurAttr = p->EndAttr();
  else
    CurAttr = p->Attr(std::clamp(Cursor.Offset - 1, 0, p->Length() - 1));
}

void TWPRTFTextInput::SetCaret(TParagraph* par, int32_t offset, bool atLineEnd) {
  if (!par) par = Active().First();
  if (!par) return;
  Cursor = {par, std::clamp(offset, 0, par->Length())};
  caretAtLineEnd_ = atLineEnd;
  TakeWritingAttr();
}

TWPRect TWPRTFTextInput::CaretRect() {
  TParagraph* p = Cursor.Par;
  if (!p) return {};
  if (p->Flags & pfReformat) FormatParagraph(p);
  if (p->LineCount() == 0) return {};
  const int32_t line = CaretLine();
  const TLine& l = p->Line(line);
  const int32_t x = CharToX(p, line, Cursor.Offset - l.Start);
  return {x, l.Top, x + 1, l.Top + l.Height};
}

TWPRepaint TWPRTFTextInput::FinishMove(TWPRepaint r, bool) {
  r.CaretMoved = true;
  if (OnCaretMoved) OnCaretMoved(*this);
  setMode_->Refresh();
  return r;
}

TWPRepaint TWPRTFTextInput::Move(TWPMove move, int32_t count, bool extend) {
  if (!Cursor.Par) SetCaret(Active().First(), 0);
  if (!Cursor.Par || count <= 0) return {};
  TWPRepaint r;
  if (extend) {
    if (!anchor_ || !SelStart.Par) {
      SelStart = Cursor;
      SelEnd = {};
      anchor_ = true;
    }
  } else if (HasSelection() || anchor_) {
    r.Merge(RemoveSelection());
  }
  const TWPPosition before = Cursor;
  struct FieldGuard {
    TWPRTFTextInput& e;
    TWPPosition before;
    bool forward;
    ~FieldGuard() {
      if (e.EditFieldsOnly) e.KeepCaretInField(before, forward);
    }
  };
  {
    const bool forward =
        move == TWPMove::CharRight || move == TWPMove::WordRight || move == TWPMove::LineDown ||
        move == TWPMove::LineEnd || move == TWPMove::ParEnd || move == TWPMove::DocEnd ||
        move == TWPMove::PageDown || move == TWPMove::SelectionEnd || move == TWPMove::NextField;
    FieldGuard guard{*this, before, forward};
    TWPCaretMover mover(*this);
    for (int32_t i = 0; i < count; ++i) {
      if (mover.Step(move)) continue;
      // Shift+Up on the first line / Shift+Down on the last extend to the ends.
      if (extend && move == TWPMove::LineUp) mover.Step(TWPMove::DocStart);
      if (extend && move == TWPMove::LineDown) mover.Step(TWPMove::DocEnd);
      break;
    }
  }
  if (extend) r.Merge(SetSelectionPoint(Cursor.Par, Cursor.Offset, true));
  return FinishMove(r, true);
}

TWPRepaint TWPRTFTextInput::PlaceCaretAt(int32_t x, int64_t y, bool extend) {
  TWPHitTester hit(*this);
  const TWPCaretPos pos = hit.Hit(x, y);
  if (!pos.Par) return {};
  TWPRepaint r;
  if (extend && !anchor_) {
    SelStart = Cursor;
    anchor_ = true;
  }
  const bool atEnd = pos.Par->LineCount() > 0 && pos.Line + 1 < pos.Par->LineCount() &&
                     pos.Offset == pos.Par->Line(pos.Line).End();
  const TWPPosition before = Cursor;
  SetCaret(pos.Par, pos.Offset, atEnd);
  if (EditFieldsOnly) {
    const bool forward = !before.Par || pos.Par->SeqNr > before.Par->SeqNr ||
                         (pos.Par == before.Par && pos.Offset >= before.Offset);
    KeepCaretInField(before, forward);
  }
  desiredX_ = x;
  if (extend)
    r.Merge(SetSelectionPoint(Cursor.Par, Cursor.Offset, true));
  else
    r.Merge(SetSelectionPoint(Cursor.Par, Cursor.Offset, false));
  return FinishMove(r, true);
}

TWPRepaint TWPRTFTextInput::SetCaretPosition(int64_t absPos) {
  int32_t off = 0;
  const int64_t total = Active().TotalLength();
  TParagraph* p =
      Active().FindPosition(std::clamp<int64_t>(absPos, 0, std::max<int64_t>(total - 1, 0)), off);
  TWPRepaint r = RemoveSelection();
  SetCaret(p, off);
  return FinishMove(r, true);
}

// ---------------------------------------------------------------------------
// selection

bool TWPRTFTextInput::SelectionBounds(TWPPosition& from, TWPPosition& to) const {
  if (!TWPRTFText::HasSelection()) return false;
  from = SelStart;
  to = SelEnd;
  if (from.Par->SeqNr > to.Par->SeqNr || (from.Par == to.Par && from.Offset > to.Offset))
    std::swap(from, to);
  return true;
}

TWPRepaint TWPRTFTextInput::SelectionBand(TWPPosition a, TWPPosition b) const {
  TWPRepaint r;
  if (!a.Par || !b.Par) return r;
  if (a.Par->SeqNr > b.Par->SeqNr || (a.Par == b.Par && a.Offset > b.Offset)) std::swap(a, b);
  auto lineTop = [](const TWPPosition& p) -> int64_t {
    if (p.Par->LineCount() == 0) return 0;
    return p.Par->Line(p.Par->LineOfOffset(p.Offset)).Top;
  };
  auto lineBottom = [](const TWPPosition& p) -> int64_t {
    if (p.Par->LineCount() == 0) return 0;
    const TLine& l = p.Par->Line(p.Par->LineOfOffset(p.Offset));
    return static_cast<int64_t>(l.Top) + l.Height;
  };
  int64_t top = lineTop(a), bottom = lineBottom(b);
  // A line wrapped before the position also shows the selection change.
  if (a.Par->LineCount() && a.Par->LineOfOffset(a.Offset) > 0) top = std::min(top, ParTop(a.Par));
  r.Add(top, std::max(bottom, top + 1));
  r.Code = r.Empty() ? 0 : 1;
  return r;
}

TWPRepaint TWPRTFTextInput::RemoveSelection() {
  TWPRepaint r;
  if (cellSelection_) {
    ClearCellSelection(*this);
    cellSelection_ = false;
    r.Add(0, DocumentHeight());
  }
  if (TWPRTFText::HasSelection()) r.Merge(SelectionBand(SelStart, SelEnd));
  ClearSelection();
  anchor_ = false;
  return r;
}

TWPRepaint TWPRTFTextInput::SetSelectionPoint(TParagraph* par, int32_t offset, bool extend) {
  if (!extend || !par) {
    TWPRepaint r = RemoveSelection();
    if (par) {
      SelStart = {par, std::clamp(offset, 0, par->Length())};
      SelEnd = {};
      anchor_ = true;
    }
    return r;
  }
  const TWPPosition next{par, std::clamp(offset, 0, par->Length())};
  if (!SelStart.Par) {
    SelStart = Cursor;
    anchor_ = true;
  }
  if (SelEnd == next) return {};
  TWPRepaint r = SelectionBand(SelEnd.Par ? SelEnd : SelStart, next);
  SelEnd = next;
  // Start and end in different cells of a table: whole cells are selected.
  const bool cells = IsCell(SelStart.Par) && IsCell(SelEnd.Par) && SelStart.Par != SelEnd.Par &&
                     SelectCells(*this, SelStart.Par, SelEnd.Par);
  if (cells || cellSelection_) {
    if (!cells) ClearCellSelection(*this);
    cellSelection_ = cells;
    TWPPosition a = SelStart, b = SelEnd;
    if (a.Par->SeqNr > b.Par->SeqNr) std::swap(a, b);
    const TParagraph* first = IsCell(a.Par) ? TableFirstCell(a.Par) : a.Par;
    const TParagraph* last = IsCell(b.Par) ? TableLastCell(b.Par) : b.Par;
    r.Add(ParTop(first), ParBottom(last));
  }
  return r;
}

TWPRepaint TWPRTFTextInput::SelectRange(int64_t start, int64_t length) {
  if (length <= 0) return FinishMove(RemoveSelection(), true);
  const int64_t last = std::max<int64_t>(Active().TotalLength() - 1, 0);
  int64_t a = std::clamp<int64_t>(start, 0, last);
  int64_t b = std::clamp<int64_t>(start + length, 0, last);
  TWPRepaint r = RemoveSelection();
  int32_t oa = 0, ob = 0;
  TParagraph* pa = Active().FindPosition(a, oa);
  TParagraph* pb = Active().FindPosition(b, ob);
  if (!pa || !pb) return r;
  SelStart = {pa, oa};
  anchor_ = true;
  SetCaret(pb, ob);
  r.Merge(SetSelectionPoint(pb, ob, true));
  return FinishMove(r, true);
}

int64_t TWPRTFTextInput::SelStartAbs() const {
  TWPPosition a, b;
  return SelectionBounds(a, b) ? GetAbsPos(a.Par, a.Offset) : GetAbsPos();
}

int64_t TWPRTFTextInput::SelLength() const {
  TWPPosition a, b;
  return SelectionBounds(a, b) ? GetAbsPos(b.Par, b.Offset) - GetAbsPos(a.Par, a.Offset) : 0;
}

std::u32string TWPRTFTextInput::SelectedText() const {
  TWPPosition a, b;
  std::u32string s;
  if (!SelectionBounds(a, b)) return s;
  for (const TParagraph* p = a.Par; p; p = p->Next()) {
    const int32_t from = p == a.Par ? a.Offset : 0;
    const int32_t to = p == b.Par ? b.Offset : p->Length();
    s += p->Text(from, to - from);
    if (p == b.Par) break;
    s += U'\n';
  }
  return s;
}

namespace {
TWPRepaint SelectIn(TWPRTFTextInput& e, TParagraph* par, int32_t from, int32_t to) {
  TWPRepaint r = e.RemoveSelection();
  if (!par || to <= from) return r;
  e.SetSelectionPoint(par, from, false);
  e.SetCaret(par, to);
  r.Merge(e.SetSelectionPoint(par, to, true));
  return r;
}
}  // namespace

TWPRepaint TWPRTFTextInput::SelectWordAt(int32_t x, int64_t y) {
  TWPHitTester hit(*this);
  const TWPCaretPos pos = hit.Hit(x, y);
  if (!pos.Par) return {};
  SetCaret(pos.Par, pos.Offset);
  const TParagraph& par = *pos.Par;
  const int32_t i = std::min(pos.Offset, par.Length() - 1);
  if (OnHyperlink && i >= 0 && par.Attr(i).Has(afsHyperLink)) {
    // A double click on a link fires the link event instead of selecting.
    if (const auto link = HyperlinkAt(par, i)) {
      int32_t line = pos.Line;
      for (const TParagraph* p = par.Prev(); p; p = p->Prev()) line += std::max(1, p->LineCount());
      OnHyperlink(link->Text, link->Target.empty() ? link->Text : link->Target, line);
      return FinishMove({}, true);
    }
  }
  return SelectWordAtCaret();
}

TWPRepaint TWPRTFTextInput::SelectWordAtCaret() {
  if (!Cursor.Par) return {};
  const TWPRange w = WordRangeAt(*Cursor.Par, Cursor.Offset);
  return FinishMove(SelectIn(*this, Cursor.Par, w.From, w.To), true);
}

TWPRepaint TWPRTFTextInput::SelectParagraph() {
  if (!Cursor.Par) return {};
  return FinishMove(SelectIn(*this, Cursor.Par, 0, Cursor.Par->Length()), true);
}

TWPRepaint TWPRTFTextInput::SelectLine() {
  TParagraph* p = Cursor.Par;
  if (!p || p->LineCount() == 0) return {};
  const TLine& l = p->Line(CaretLine());
  return FinishMove(SelectIn(*this, p, l.Start, l.End()), true);
}

TWPRepaint TWPRTFTextInput::SelectSentence() {
  if (!Cursor.Par) return {};
  const TWPRange s = SentenceRangeAt(*Cursor.Par, Cursor.Offset);
  return FinishMove(SelectIn(*this, Cursor.Par, s.From, s.To), true);
}

TWPRepaint TWPRTFTextInput::SelectTableRows() {
  TParagraph* cur = Cursor.Par;
  if (!IsCell(cur)) return {};
  TWPRepaint r = RemoveSelection();
  TParagraph* first = RowFirstCell(cur);
  TParagraph* last = TableLastCell(cur);
  if (SelectCells(*this, first, last)) {
    cellSelection_ = true;
    SelStart = {first, 0};
    SelEnd = {last, last->Length()};
    anchor_ = true;
    r.Add(ParTop(first), ParBottom(last));
  }
  return FinishMove(r, true);
}

TWPRepaint TWPRTFTextInput::SelectTableColumn() {
  TParagraph* cur = Cursor.Par;
  if (!IsCell(cur)) return {};
  TWPRepaint r = RemoveSelection();
  if (SelectColumn(*this)) {
    cellSelection_ = true;
    TParagraph* first = TableFirstCell(cur);
    TParagraph* last = TableLastCell(cur);
    SelStart = {first, 0};
    SelEnd = {last, last->Length()};
    anchor_ = true;
    r.Add(ParTop(first), ParBottom(last));
  }
  return FinishMove(r, true);
}

// ---------------------------------------------------------------------------
// object selection

bool TWPRTFTextInput::SelectObjectChar(TParagraph* par, int32_t i) {
  if (!par || i < 0 || i >= par->Length() || !par->Attr(i).Has(afsIsObject)) return false;
  const TTextObj* ref = ObjectRefs.Ref(par->Attr(i).Tag);
  if (!ref || !ref->Obj || ref->IsPaired()) return false;
  FinishMove(SelectIn(*this, par, i, i + 1), true);
  selectedObject_ = ref->Id;
  return true;
}

bool TWPRTFTextInput::SelectTextObject(int32_t refId) {
  selectedObject_ = 0;
  if (refId <= 0) return false;
  for (TParagraph* p = Active().First(); p; p = p->Next())
    for (int32_t i = 0; i < p->Length(); ++i)
      if (p->Attr(i).Has(afsIsObject) && p->Attr(i).Tag == refId) return SelectObjectChar(p, i);
  return false;
}

int32_t TWPRTFTextInput::ObjectAt(int32_t x, int64_t y) {
  const TWPCaretPos pos = TWPHitTester(*this).Hit(x, y);
  if (!pos.Par || pos.Par->LineCount() == 0) return 0;
  const TLine& l = pos.Par->Line(pos.Line);
  if (y < l.Top || y >= static_cast<int64_t>(l.Top) + l.Height) return 0;
  // The hit offset is the nearer edge: the character is the one before or
  // after it whose extent holds x.
  for (int32_t i = std::max(pos.Offset - 1, l.Start); i <= pos.Offset && i < l.End(); ++i) {
    if (!pos.Par->Attr(i).Has(afsIsObject)) continue;
    const int32_t x0 = CharToX(pos.Par, pos.Line, i - l.Start);
    const int32_t x1 = CharToX(pos.Par, pos.Line, i + 1 - l.Start);
    if (x >= x0 && x < x1) return pos.Par->Attr(i).Tag;
  }
  return 0;
}

bool TWPRTFTextInput::SelectObjectAt(int32_t x, int64_t y) {
  selectedObject_ = 0;
  const int32_t id = ObjectAt(x, y);
  if (!id) return false;
  const TWPCaretPos pos = TWPHitTester(*this).Hit(x, y);
  for (int32_t i = std::max(pos.Offset - 1, 0); i <= pos.Offset; ++i)
    if (i < pos.Par->Length() && pos.Par->Attr(i).Has(afsIsObject) && pos.Par->Attr(i).Tag == id)
      return SelectObjectChar(pos.Par, i);
  return false;
}

int32_t TWPRTFTextInput::SelectedObject() const {
  TWPPosition a, b;
  if (!selectedObject_ || cellSelection_ || !SelectionBounds(a, b) || a.Par != b.Par ||
      b.Offset != a.Offset + 1 || a.Offset >= a.Par->Length())
    return 0;
  const TAttr& t = a.Par->Attr(a.Offset);
  return t.Has(afsIsObject) && t.Tag == selectedObject_ ? selectedObject_ : 0;
}

bool TWPRTFTextInput::ObjectDeletionRefused() const {
  return !(EditOptions & wpObjectDeletion) && SelectedObject() != 0;
}

TWPRepaint TWPRTFTextInput::TrimSelection() {
  TWPPosition a, b;
  if (!SelectionBounds(a, b)) return {};
  const int32_t to = TrimEnd(*b.Par, b.Par == a.Par ? a.Offset : 0, b.Offset);
  if (to == b.Offset) return {};
  TWPPosition& end = SelEnd == b ? SelEnd : SelStart;
  TWPRepaint r = SelectionBand(end, {b.Par, to});
  end.Offset = to;
  if (Cursor.Par == b.Par && Cursor.Offset > to) SetCaret(b.Par, to);
  return r;
}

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
  auto recorded = [&] { return stack.LastUndo() != lastBefore || stack.UndoCount() != countBefore; };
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
// typing

namespace {

bool Protected(const TWPRTFTextInput& e, const TParagraph* par, int32_t off) {
  if (par->Flags & pfProtected) return true;
  if (off > 0 && off < par->Length() && par->Attr(off - 1).Has(afsProtected) &&
      par->Attr(off).Has(afsProtected))
    return true;
  return false;
}

}  // namespace

bool TWPRTFTextInput::InEditField(const TParagraph& par, int32_t offset) {
  offset = std::clamp(offset, 0, par.Length());
  bool open = false;
  for (int32_t i = offset - 1; i >= 0 && !open; --i) {
    if (par.Char(i) == kEditFieldEnd) return false;
    open = par.Char(i) == kEditFieldStart;
  }
  if (!open) return false;
  for (int32_t i = offset; i < par.Length(); ++i) {
    if (par.Char(i) == kEditFieldStart) return false;
    if (par.Char(i) == kEditFieldEnd) return true;
  }
  return false;
}

bool TWPRTFTextInput::MayDeleteInField(const TParagraph* par, int32_t from, int32_t to) const {
  if (!par || from > to || !InEditField(*par, from) || !InEditField(*par, to)) return false;
  for (int32_t i = from; i < to; ++i)
    if (par->Char(i) == kEditFieldStart || par->Char(i) == kEditFieldEnd) return false;
  return true;
}

bool TWPRTFTextInput::FieldKeyAllowed(char32_t c) const {
  if (c == kEditFieldStart || c == kEditFieldEnd || c == 13 || c == 12) return false;
  TWPPosition a, b;
  if (SelectionBounds(a, b)) return a.Par == b.Par && MayDeleteInField(a.Par, a.Offset, b.Offset);
  if (cellSelection_) return false;
  if (c == 8 || c == 127) return true;  // the keys check what they delete
  return Cursor.Par && InEditField(*Cursor.Par, Cursor.Offset);
}

void TWPRTFTextInput::KeepCaretInField(TWPPosition before, bool forward) {
  if (!Cursor.Par || InEditField(*Cursor.Par, Cursor.Offset)) return;
  // The nearest field in the direction of the move: behind the next start
  // marker, or before the previous end marker.
  auto search = [&](bool ahead) -> TWPPosition {
    TParagraph* p = Cursor.Par;
    int32_t i = Cursor.Offset;
    while (p) {
      if (ahead) {
        for (; i < p->Length(); ++i)
          if (p->Char(i) == kEditFieldStart && InEditField(*p, i + 1)) return {p, i + 1};
        p = p->Next();
        i = 0;
      } else {
        for (i = std::min(i, p->Length()) - 1; i >= 0; --i)
          if (p->Char(i) == kEditFieldEnd && InEditField(*p, i)) return {p, i};
        p = p->Prev();
        i = p ? p->Length() : 0;
      }
    }
    return {};
  };
  TWPPosition to = search(forward);
  if (!to.Par && before.Par && InEditField(*before.Par, before.Offset)) to = before;
  if (!to.Par) to = search(!forward);
  if (to.Par) SetCaret(to.Par, to.Offset);
}

TWPRepaint TWPRTFTextInput::InputString(std::u32string_view text) {
  if (text.empty()) return {};
  if (!Cursor.Par) SetCaret(Active().First(), 0);
  if (ObjectDeletionRefused()) {
    // The object stays: deleting keys do nothing, text goes in behind it.
    if (text.find_first_not_of(U"\b\x7f") == std::u32string_view::npos) return {};
    TWPPosition a, b;
    SelectionBounds(a, b);
    RemoveSelection();
    SetCaret(b.Par, b.Offset);
  }
  return RunEdit(wpuaInput, [&]() -> TWPRepaint {
    TWPEditOperations ops(*this);
    TWPRepaint r;
    size_t i = 0;
    while (i < text.size()) {
      const char32_t c = text[i];
      if (EditFieldsOnly && !FieldKeyAllowed(c)) {
        ++i;
        continue;
      }
      if (HasSelection() || cellSelection_) {
        DeleteSelectionCore(r);
        if (c == 8 || c == 127) {
          ++i;
          continue;
        }
      }
      TParagraph* par = Cursor.Par;
      if (c == 8) {
        r.Merge(Backspace(ops));
        ++i;
      } else if (c == 127) {
        r.Merge(DeleteKey(ops));
        ++i;
      } else if (c == 12) {
        r.Merge(PageBreak(ops));
        ++i;
      } else if (c == 13 && !(par->IsCell() && !(par == Active().First() && Cursor.Offset == 0))) {
        r.Merge(Enter(ops));
        ++i;
      } else {
        // A run of plain characters goes in at once (a cell turns Enter into
        // a line break).
        std::u32string run;
        while (i < text.size()) {
          char32_t ch = text[i];
          if (ch == 8 || ch == 127 || ch == 12 || ch == 0) break;
          if (EditFieldsOnly && (ch == kEditFieldStart || ch == kEditFieldEnd || ch == 13)) break;
          if (ch == 13) {
            if (!par->IsCell()) break;
            ch = U'\n';
          }
          run.push_back(ch);
          ++i;
        }
        if (run.empty()) {
          ++i;  // a NUL is never inserted
          continue;
        }
        if (MaxLength > 0) {
          const int64_t room = MaxLength - 1 - TextLength();
          if (room <= 0) continue;
          if (static_cast<int64_t>(run.size()) > room) run.resize(static_cast<size_t>(room));
        }
        if (Protected(*this, par, Cursor.Offset) ||
            (Protection && !Protection->MayInsert(*par, Cursor.Offset)) ||
            (EditFieldsOnly && !InEditField(*par, Cursor.Offset)))
          continue;
        TAttr a = CurAttr;
        if (a.Has(afsIsInsertpoint | afsIsObject)) a.Tag = 0;
        a.Style &= ~(afsIsInsertpoint | afsIsObject | afsMisSpelled | afsWasChecked);
        if (!ShowHiddenText) a.Style &= ~afsHidden;
        const int32_t off = ops.InsertChars(Cursor, run, InternAttr(a), !Inserting());
        Cursor.Offset = off;
        caretAtLineEnd_ = false;
        if (OnEditStep) OnEditStep("insert");
        r.Merge(Reformat(par));
      }
      if (OnEditStep) OnEditStep("key");
    }
    r.CaretMoved = true;
    if (r.Code == 0 && !r.Empty()) r.Code = 1;
    return r;
  });
}

void TWPRTFTextInput::DeleteSelectionCore(TWPRepaint& r) {
  TWPEditOperations ops(*this);
  if (cellSelection_) {
    const std::vector<TParagraph*> cells = SelectedCells(*this);
    for (TParagraph* p : cells) ops.DeleteRange({p, 0}, {p, p->Length()});
    ClearCellSelection(*this);
    cellSelection_ = false;
    ClearSelection();
    anchor_ = false;
    if (!cells.empty()) {
      SetCaret(cells.front(), 0);
      r.Merge(ReformatMany(cells.front(), cells.back()));
    }
    return;
  }
  TWPPosition a, b;
  if (!SelectionBounds(a, b)) return;
  const bool multi = a.Par != b.Par;
  ClearSelection();
  anchor_ = false;
  const TWPPosition at = ops.DeleteRange(a, b);
  if (OnEditStep) OnEditStep("delete");
  SetCaret(at.Par, at.Offset);
  if (multi) {
    // Cells keep their paragraphs: format up to the former end.
    TParagraph* last = at.Par;
    for (TParagraph* p = at.Par; p && (p->Flags & pfReformat); p = p->Next()) last = p;
    r.Merge(ReformatMany(at.Par, last));
  } else {
    r.Merge(Reformat(at.Par));
  }
}

bool TWPRTFTextInput::DeleteSelection() {
  if ((!HasSelection() && !cellSelection_) || ObjectDeletionRefused()) return false;
  const TWPRepaint r = RunEdit(wpuaDeletion, [&] {
    TWPRepaint rr;
    DeleteSelectionCore(rr);
    if (rr.Code == 0) rr.Code = 1;
    return rr;
  });
  return r.Code > 0 && LastError.empty();
}

TParagraph* TWPRTFTextInput::VisibleNext(TParagraph* par) const {
  TParagraph* p = par ? par->Next() : nullptr;
  while (p && IsHiddenPar(p) && !p->IsCell()) p = p->Next();
  return p;
}

TParagraph* TWPRTFTextInput::VisiblePrev(TParagraph* par) const {
  TParagraph* p = par ? par->Prev() : nullptr;
  while (p && IsHiddenPar(p) && !p->IsCell()) p = p->Prev();
  return p;
}

TWPRepaint TWPRTFTextInput::Backspace(TWPEditOperations& ops) {
  TParagraph* par = Cursor.Par;
  if (Cursor.Offset > 0) {
    TWPCaretMover mover(*this);
    const TWPPosition left = mover.CharLeft(Cursor);
    if (Protected(*this, par, Cursor.Offset - 1) && par->Attr(Cursor.Offset - 1).Has(afsProtected))
      return {};
    if (EditFieldsOnly && !MayDeleteInField(par, left.Offset, Cursor.Offset)) return {};
    const TWPPosition at = ops.DeleteRange(left, Cursor);
    SetCaret(at.Par, at.Offset);
    return Reformat(par);
  }
  if (EditFieldsOnly) return {};
  if (par->NumberStyle != 0) {
    // At the start of a numbered paragraph the numbering goes first, with its
    // hanging indent unless automatic hanging indents are off.
    UndoLink().RecordChange(par, wpuParAttrsAndCell, wpuaDelete);
    par->NumberStyle = 0;
    par->NumberLevel = 0;
    if (par->IndentFirst < 0 && !(EditOptions & wpNoAutomaticHangingBulletsAndNumbers))
      par->IndentFirst = 0;
    par->MarkReformat();
    Renumber(*this);
    if (OnUpdateParAttr) OnUpdateParAttr(par);
    setMode_->Force();
    TWPRepaint r = Reformat(par);
    r.Code = 3;
    r.Add(ParTop(par), DocumentHeight());
    return r;
  }
  // Hidden paragraphs before this one are passed over.
  TParagraph* prev = VisiblePrev(par);
  if (!prev || prev->IsCell() || par->IsCell()) return {};
  const int32_t len = prev->Length();
  if (!JoinPars(ops, prev, par)) return {};
  if (OnEditStep) OnEditStep("join");
  SetCaret(prev, len);
  TWPRepaint r = Reformat(prev);
  r.Code = 3;
  r.Add(ParTop(prev), std::max(DocumentHeight(), ParBottom(prev)));
  return r;
}

bool TWPRTFTextInput::JoinPars(TWPEditOperations& ops, TParagraph* into, TParagraph* from) {
  struct Scope {
    bool& flag;
    ~Scope() { flag = false; }
  } scope{joinPagination_};
  joinPagination_ = true;
  if (!ops.JoinInto(into, from)) return false;
  // Unknown laid-out height: the reformat answers code 3 and paginates from here.
  into->MarkReformat();
  return true;
}

TWPRepaint TWPRTFTextInput::DeleteKey(TWPEditOperations& ops) {
  TParagraph* par = Cursor.Par;
  if (Cursor.Offset < par->Length()) {
    if (par->Attr(Cursor.Offset).Has(afsProtected) || (par->Flags & pfProtected)) return {};
    TWPCaretMover mover(*this);
    TWPPosition right = mover.CharRight(Cursor);
    if (right.Par != par) right = {par, par->Length()};
    if (EditFieldsOnly && !MayDeleteInField(par, Cursor.Offset, right.Offset)) return {};
    ops.DeleteRange(Cursor, right);
    return Reformat(par);
  }
  if (EditFieldsOnly) return {};
  // Hidden paragraphs behind this one are passed over.
  TParagraph* next = VisibleNext(par);
  if (!next) return {};
  if (next->IsCell() && !par->IsCell()) {
    SetCaret(next, 0);
    TWPRepaint r;
    r.CaretMoved = true;
    return r;
  }
  const bool emptyLastLine = par->Empty() || par->Char(par->Length() - 1) == U'\n';
  if ((EditOptions & wpDontJoinParsWithDifferentStyles) && emptyLastLine &&
      next->StyleNr != par->StyleNr) {
    // Not joined: the empty paragraph loses its own look instead.
    UndoLink().RecordChange(par, wpuParAttrsAndCell, wpuaDelete);
    par->Border = TWPBorder{};
    par->ParShading = 0;
    par->ParColor = 0;
    par->NumberStyle = 0;
    par->NumberLevel = 0;
    par->TabSet = TWPTabSet{};
    par->MarkReformat();
    Renumber(*this);
    if (OnUpdateParAttr) OnUpdateParAttr(par);
    setMode_->Force();
    TWPRepaint r = Reformat(par);
    r.Code = 3;
    r.Add(ParTop(par), DocumentHeight());
    return r;
  }
  if (!JoinPars(ops, par, next)) return {};
  if (OnEditStep) OnEditStep("join");
  TWPRepaint r = Reformat(par);
  r.Code = 3;
  r.Add(ParTop(par), std::max(DocumentHeight(), ParBottom(par)));
  return r;
}

TWPRepaint TWPRTFTextInput::Enter(TWPEditOperations& ops, TParFlags newFlags) {
  TParagraph* par = Cursor.Par;
  if (MaxLength > 0 && TextLength() + 2 >= MaxLength) return {};
  if (par == Active().First() && Cursor.Offset == 0 && newFlags == 0) {
    TParagraph* p = ops.InsertBeforeFirst();
    SetCaret(par, 0);
    FormatParagraph(p, false);
    TWPRepaint r = Reformat(par);
    r.Code = 3;
    r.Add(0, std::max(DocumentHeight(), ParBottom(par)));
    return r;
  }
  TParagraph* p = ops.Split(Cursor, newFlags);
  if (OnEditStep) OnEditStep("split");
  // A new empty paragraph follows its style's next style.
  if (p->Empty() && StyleLink.Collection() && p->StyleNr > 0)
    StyleLink.Collection()->ApplyNextStyle(*this, *p);
  if (p->NumberStyle != 0) Renumber(*this);
  SetCaret(p, 0);
  if (OnNewParCreated) OnNewParCreated();
  FormatParagraph(par, false);
  TWPRepaint r = Reformat(p);
  r.Code = 3;
  r.Add(ParTop(par), std::max(DocumentHeight(), ParBottom(p)));
  return r;
}

TWPRepaint TWPRTFTextInput::PageBreak(TWPEditOperations& ops) {
  TParagraph* par = Cursor.Par;
  if (par->IsCell()) {
    TParagraph* first = RowFirstCell(par);
    UndoLink().RecordChange(first, wpuParAttrsAndCell, wpuaInput);
    first->Flags ^= pfPageBreak;
    first->MarkReformat();
    TWPRepaint r = Reformat(first);
    r.Code = 3;
    Paginate();
    r.Add(ParTop(first), DocumentHeight());
    return r;
  }
  if (Cursor.Offset == 0 && (par == Active().First() || (par->Flags & pfPageBreak))) {
    ops.InsertChars(Cursor, U" ", InternAttr(CurAttr), false);
    Cursor.Offset = 1;
  }
  return Enter(ops, pfPageBreak);
}

// ---------------------------------------------------------------------------
// formatting

TWPRepaint TWPRTFTextInput::ApplyCharAttr(TAttrChange mask, const TAttr& values) {
  // Colours name entries of the document's colour table: the fixed first 16 or
  // one that is defined.
  auto checkColor = [&](int index) {
    if (index >= 16 && !Header().ColorEntry(index).Used)
      throw EInvalidWPColor("The colour " + std::to_string(index) +
                            " is not in the document's colour table.");
  };
  if (mask & acColor) checkColor(values.Color);
  if (mask & acBGColor) checkColor(values.BGColor);
  if (!HasSelection() && !cellSelection_) {
    ApplyAttrChange(CurAttr, mask, values, WideColors);
    setMode_->Refresh();
    return {};
  }
  return RunEdit(wpuaAttributes, [&]() -> TWPRepaint {
    TWPEditOperations ops(*this);
    std::vector<TParagraph*> touched;
    if (cellSelection_) {
      for (TParagraph* p : SelectedCells(*this)) {
        auto t = ops.ApplyCharAttr({p, 0}, {p, p->Length()}, mask, values);
        touched.insert(touched.end(), t.begin(), t.end());
      }
    } else {
      TWPPosition a, b;
      SelectionBounds(a, b);
      touched = ops.ApplyCharAttr(a, b, mask, values);
    }
    if (OnEditStep) OnEditStep("attr");
    TWPRepaint r;
    if (touched.empty()) return r;
    if (touched.size() > 500) {
      ReformatAll();
      r.Code = 3;
      r.Add(0, DocumentHeight());
      return r;
    }
    return ReformatMany(touched.front(), touched.back());
  });
}

TWPRepaint TWPRTFTextInput::ToggleStyle(WrtStyle bit) {
  TAttr v;
  v.Style = bit;
  TWPPosition a, b;
  bool on = !CurAttr.Has(bit);
  if (SelectionBounds(a, b) && a.Par->Length() > a.Offset) on = !a.Par->Attr(a.Offset).Has(bit);
  return ApplyCharAttr(on ? acAddStyle : acRemoveStyle, v);
}

TWPRepaint TWPRTFTextInput::ApplyParFormat(const TWPParChange& change) {
  if (!Cursor.Par) return {};
  return RunEdit(wpuaChanges, [&]() -> TWPRepaint {
    std::vector<TParagraph*> pars;
    TWPPosition a, b;
    if (cellSelection_) {
      pars = SelectedCells(*this);
    } else if (SelectionBounds(a, b)) {
      for (TParagraph* p = a.Par; p; p = p->Next()) {
        pars.push_back(p);
        if (p == b.Par) break;
      }
    } else {
      pars.push_back(Cursor.Par);
    }
    TWPParChange c = change;
    // Only user-level flags; table structure flags are not set by formatting.
    constexpr TParFlags kUserFlags =
        pfProtected | pfKeep | pfKeepNext | pfPageBreak | pfNoWordWrap | pfMultSpace;
    c.FlagsOn &= kUserFlags;
    c.FlagsOff &= kUserFlags;
    TWPEditOperations ops(*this);
    if (ops.ApplyParChange(pars, c)) Renumber(*this);
    if (OnEditStep) OnEditStep("par");
    if (pars.empty()) return {};
    TWPRepaint r = ReformatMany(pars.front(), pars.back());
    setMode_->Force();
    return r;
  });
}

TWPRepaint TWPRTFTextInput::ApplyStyleName(const std::string& name) {
  if (!Cursor.Par) return {};
  TWPStyleCollection* col = dynamic_cast<TWPStyleCollection*>(StyleLink.Collection());
  TWPParStyle* style = col && !name.empty() ? col->FindStyle(name) : nullptr;
  const bool selection = HasSelection() || cellSelection_;
  TWPRepaint r = RunEdit(wpuaChanges, [&]() -> TWPRepaint {
    std::vector<TParagraph*> pars;
    TWPPosition a, b;
    if (cellSelection_) {
      pars = SelectedCells(*this);
    } else if (SelectionBounds(a, b)) {
      for (TParagraph* p = a.Par; p; p = p->Next()) {
        pars.push_back(p);
        if (p == b.Par) break;
      }
    } else {
      pars.push_back(Cursor.Par);
    }
    // The style may change text attributes too: whole paragraphs are kept.
    for (TParagraph* p : pars) UndoLink().RecordChange(p, wpuParagraph, wpuaChanges);
    if (style) {
      col->ApplyStyle(*this, name, false);
    } else {
      const int32_t nr = name.empty() ? 0 : StyleNumber(name);
      for (TParagraph* p : pars) p->StyleNr = nr;
    }
    for (TParagraph* p : pars) p->MarkReformat();
    if (OnEditStep) OnEditStep("style");
    Renumber(*this);
    if (pars.empty()) return {};
    TWPRepaint rr = ReformatMany(pars.front(), pars.back());
    rr.Code = 3;
    return rr;
  });
  if (style && !selection) {
    // The next typed characters take the style's look.
    const uint8_t m = style->CharMask();
    const TAttr& t = style->CharTemplate();
    const WrtStyle bits[] = {afsBold, afsItalic, afsUnderline};
    for (int key = ckBold; key <= ckUnderline; ++key)
      if (m & (1u << key)) CurAttr.Style = (CurAttr.Style & ~bits[key]) | (t.Style & bits[key]);
    if (m & (1u << ckFont)) CurAttr.Font = t.Font;
    if (m & (1u << ckSize)) CurAttr.Size = t.Size;
    if (m & (1u << ckFontColor)) CurAttr.Color = t.Color;
    if (m & (1u << ckFontBGColor)) CurAttr.BGColor = t.BGColor;
  }
  setMode_->Force();
  setMode_->Refresh();
  return r;
}

bool TWPRTFTextInput::MoveToCell(bool next) {
  TParagraph* p = Cursor.Par;
  if (!IsCell(p)) return false;
  const int32_t table = p->Cell ? p->Cell->TableNr : 0;
  auto sameTable = [&](TParagraph* q) {
    return IsCell(q) && (q->Cell ? q->Cell->TableNr : 0) == table;
  };
  TParagraph* to = next ? p->Next() : p->Prev();
  if (!sameTable(to)) {
    if (!next || !(EditOptions & wpAutoInsertRow) || ReadOnly) return false;
    // Tab in the table's last cell: a new row like the last one.
    if (!TableCommand(1)) return false;
    to = p->Next();
    if (!sameTable(to)) return false;
  }
  RemoveSelection();
  SetCaret(to, 0);
  FinishMove({}, true);
  return true;
}

int32_t TWPRTFTextInput::InsertObject(std::shared_ptr<TWPObject> object, int32_t widthTW,
                                      int32_t heightTW) {
  if (!object || ReadOnly || !Cursor.Par) return 0;
  int32_t id = 0;
  RunEdit(wpuaGraphic, [&]() -> TWPRepaint {
    TWPRepaint r;
    if (HasSelection()) DeleteSelectionCore(r);
    // Wider or taller than the text area: scaled down in proportion.
    const TTextHeader& h = Header();
    const int64_t textW = std::max(1, h.PageWidth() - h.LeftMargin() - h.RightMargin());
    const int64_t textH = std::max(1, h.PageHeight() - h.TopMargin() - h.BottomMargin());
    int64_t w = std::max(widthTW, 1), hh = std::max(heightTW, 1);
    if (w > textW) {
      hh = hh * textW / w;
      w = textW;
    }
    if (hh > textH) {
      w = w * textH / hh;
      hh = textH;
    }
    TTextObj* ref = ObjectRefs.AddForObject(std::move(object));
    if (!ref) return r;
    ref->WidthTW = static_cast<int32_t>(std::max<int64_t>(w, 10));
    ref->HeightTW = static_cast<int32_t>(std::max<int64_t>(hh, 10));
    id = ref->Id;
    TAttr a = CurAttr;
    a.Style |= afsIsObject;
    a.Tag = id;
    TWPEditOperations ops(*this);
    TParagraph* par = Cursor.Par;
    Cursor.Offset = ops.InsertChars(Cursor, U"\u0001", InternAttr(a), false);
    r.Merge(Reformat(par));
    r.Code = 3;
    return r;
  });
  return id;
}

bool TWPRTFTextInput::InsertTable(int32_t columns, int32_t rows, bool withBorders) {
  if (columns <= 0 || rows <= 0) return false;
  bool ok = false;
  RunEdit(wpuaTable, [&]() -> TWPRepaint {
    ok = lumaro::InsertTable(*this, columns, rows, withBorders);
    TWPRepaint r;
    if (!ok) return r;
    if (!Cursor.Par) SetCaret(Active().First(), 0);
    ReformatAll();
    r.Code = 3;
    r.Add(0, DocumentHeight());
    return r;
  });
  return ok;
}

bool TWPRTFTextInput::TableCommand(int command) {
  if (!IsCell(Cursor.Par)) return false;
  bool ok = false;
  RunEdit(wpuaTable, [&]() -> TWPRepaint {
    switch (command) {
      case 1:
        ok = AddRow(*this);
        break;
      case 2:
        ok = DeleteRow(*this);
        break;
      case 3:
        ok = AddColumn(*this);
        break;
      case 4:
        ok = DeleteColumn(*this);
        break;
      case 5:
        ok = SplitCells(*this);
        break;
      case 6:
        ok = CombineCells(*this);
        break;
      case 7:
        ok = DeleteCells(*this);
        break;
      default:
        break;
    }
    TWPRepaint r;
    if (!ok) return r;
    cellSelection_ = false;
    ClearSelection();
    anchor_ = false;
    if (!Cursor.Par || !Cursor.Par->Chain()) SetCaret(Active().First(), 0);
    ReformatAll();
    r.Code = 3;
    r.Add(0, DocumentHeight());
    return r;
  });
  return ok;
}

// ---------------------------------------------------------------------------
// clipboard

bool TWPRTFTextInput::CopyToClipboard() {
  if (!clipboard_ || !HasSelection()) return false;
  auto blocks = SelectionToClipboardBlocks(*this);
  if (blocks.empty()) return false;
  if (const int32_t id = SelectedObject()) AddObjectClipboardBlocks(*this, id, blocks);
  clipboard_->SetBlocks(blocks);
  return true;
}

bool TWPRTFTextInput::CutToClipboard() {
  if (ReadOnly || ObjectDeletionRefused()) return false;
  if (!CopyToClipboard()) return false;
  return DeleteSelection();
}

bool TWPRTFTextInput::PasteFromClipboard() {
  if (ReadOnly || !clipboard_) return false;
  const auto& names = TDefaultReaderWriter::Instance();
  const TWPClipboardOptions o = ClipboardOptions;
  if (o & wpcoPasteHTMLWhenAvailable)
    if (auto html = clipboard_->Get(kMimeHtml))
      return PasteData(TWPHTMLReader::ClipboardFragment(*html), names.HTMLReader);
  if (!(o & wpcoDontPasteRTF)) {
    if (auto rtf = clipboard_->Get(kMimeRtf)) return PasteData(*rtf, names.RTFReader);
    if (auto rtf = clipboard_->Get(kMimeRtfApp)) return PasteData(*rtf, names.RTFReader);
  }
  if (!(o & wpcoDontPasteANSI)) {
    if (auto text = clipboard_->Get(kMimeText)) return PasteData(*text, names.ANSIReader);
    if (auto text = clipboard_->Get("text/plain")) return PasteData(*text, names.ANSIReader);
  }
  if (!(o & wpcoDontPasteGraphics))
    for (const auto& [mime, type] : kMimePictures)
      if (auto bytes = clipboard_->Get(mime)) return PastePicture(*bytes, type);
  return false;
}

bool TWPRTFTextInput::PastePicture(std::string_view bytes, const std::string& type) {
  if (ReadOnly || !Cursor.Par) return false;
  LastError.clear();
  auto image = std::make_shared<TWPOImage>();
  const TWPByteSpan span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  std::string error;
  // Bitmaps are checked by their header (size limits, a known format).
  if (SniffPictureFormat(span) == TWPPictureFormat::Unknown && type != "WMF" && type != "EMF") {
    error = "The pasted picture could not be read.";
  } else if (auto info = ReadPictureInfo(span); !info.Ok() && type != "WMF" && type != "EMF") {
    error = info.Error();
  }
  if (!error.empty() || !image->LoadData(type, span, &error)) {
    LastError = error.empty() ? "The pasted picture could not be read." : error;
    if (OnError) OnError(LastError);
    return false;
  }
  const int32_t w = image->DefaultWidth(), h = image->DefaultHeight();
  return InsertObject(image, w > 0 ? w : 1001, h > 0 ? h : 721) != 0 && LastError.empty();
}

bool TWPRTFTextInput::PasteData(std::string_view data, const std::string& readerClass) {
  if (ReadOnly || !Cursor.Par) return false;
  LastError.clear();

  // The block ends at its first zero byte and never beyond its own size.
  const size_t nul = data.find('\0');
  if (nul != std::string_view::npos) data = data.substr(0, nul);
  EnsureStandardFormats();
  auto& registry = TWPIOClassRegistry::Instance();
  if (!registry.HasReader(readerClass)) {
    LastError = "Wrong Arguments!" + readerClass;
    if (OnError) OnError(LastError);
    return false;
  }
  // The styles the data defines join the shared collection while it is read;
  // they belong to the paste's step, and go again when nothing is pasted.
  TablesScope tables(*this, true);
  bool pasted = false;
  struct DropUnlessPasted {
    TablesScope& t;
    const bool& pasted;
    ~DropUnlessPasted() {
      try {
        if (!pasted) t.Drop();
      } catch (...) {
        // The styles stay; the document itself is unchanged.
      }
    }
  } dropUnlessPasted{tables, pasted};
  TWPRTFTextIo fragment;
  // Paragraph styles the data defines join the shared collection; the
  // definitions already there stay as they are.
  fragment.Header().LoadOptions =
      (Header().LoadOptions | loAddReadParagraphStyles) & ~loOverwriteParagraphStyleAttr;
  if (TWPCustomStyleCollection* col = StyleLink.Collection()) fragment.StyleLink.Attach(col);
  fragment.AttachedReader = [&] { return registry.CreateReader(readerClass); };
  TWPSpanStream stream(data);
  int result = wpioFailed;
  try {
    result = fragment.LoadFromStream(stream);
  } catch (const std::exception& ex) {
    fragment.LastReadMessage = ex.what();
  }
  if (result != wpioOK) {
    LastError = fragment.LastReadMessage.empty() ? "The pasted data could not be read."
                                                 : fragment.LastReadMessage;
    if (OnError) OnError(LastError);
    return false;
  }
  if (fragment.Body().Empty() || (fragment.Body().Count() == 1 && fragment.Body().First()->Empty()))
    return false;
  if (MaxLength > 0 &&
      TextLength() + fragment.Active().TotalLength() + fragment.Active().Count() >= MaxLength)
    return false;  // would not fit: dropped as typing beyond the limit is
  // In edit-field mode text goes only into the field at the caret, as one run.
  auto mode = TWPEditOperations::TFragmentMode::Structure;
  if (EditFieldsOnly) {
    TWPPosition a, b;
    const bool sel = SelectionBounds(a, b);
    if (!sel) a = b = Cursor;
    if (a.Par != b.Par || !InEditField(*a.Par, a.Offset) || !InEditField(*b.Par, b.Offset) ||
        !MayDeleteInField(a.Par, a.Offset, b.Offset))
      return false;
    mode = TWPEditOperations::TFragmentMode::Inline;
  }
  const TWPRepaint r = RunEdit(wpuaPaste, [&]() -> TWPRepaint {
    TWPRepaint rr;
    if (HasSelection() || cellSelection_) DeleteSelectionCore(rr);
    TWPEditOperations ops(*this);
    const TWPPosition end = ops.InsertFragment(fragment, Cursor, ClipboardOptions, mode);
    if (OnEditStep) OnEditStep("paste");
    SetCaret(end.Par, end.Offset);
    // Numbers, tables and styles may have changed anywhere: everything is
    // formatted and paginated again.
    Renumber(*this);
    ReformatAll();
    rr.Code = 3;
    rr.Add(0, DocumentHeight());
    return rr;
  });
  pasted = r.Code > 0;
  return r.Code > 0 && LastError.empty();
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
