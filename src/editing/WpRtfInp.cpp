// The editing engine: construction, geometry helpers and the caret; selection,
// typing, formatting, clipboard and undo live in the WpRtfInp_*.cpp files beside it.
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
  // Answers false when the id has no live reference, and then leaves `v` untouched.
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
  // The kind picks the group of fields written: size or placement. Any other kind changes nothing
  // and answers false.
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

// setMode_ and undoObjects_ are made in the initializer list before the body runs. The body starts
// the caret at the first paragraph of the active chain and lets undo records reach ObjectRefs
// through the undo link.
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

// Resets the caret and selection state and forces the next attribute report to fire both events.
// The null check keeps a call made while setMode_ is null from using it.
void TWPRTFTextInput::OnCleared() {
  TWPRTFTextPaint::OnCleared();
  desiredX_ = 0;
  caretAtLineEnd_ = false;
  anchor_ = false;
  cellSelection_ = false;
  if (setMode_) setMode_->Force();
}

// A loaded document starts with no selection, no anchor and the caret at the first paragraph's
// start.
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

// Both numbers are clamped to the chain, e.g. from 2 and count 10 in a chain of 5 removes 3. The
// neighbours are taken before the loop. The caret and both selection ends inside a removed
// paragraph move to the end of the one before, or to the start of the one after when there is
// none.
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
  // Both edges answer 0 for a null or not yet formatted paragraph. The top includes the first
  // line's space above, and the bottom the last line's space below.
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

// With ShowHiddenText set nothing counts as hidden. An offset outside the paragraph also answers
// false.
bool TWPRTFTextInput::IsHiddenChar(const TParagraph* par, int32_t i) const {
  if (ShowHiddenText || i < 0 || i >= par->Length()) return false;
  return (par->Attr(i).Style & const_cast<TWPRTFTextInput*>(this)->Formatter().HiddenMask()) != 0;
}

// Each paragraph adds one for its end, e.g. 3 paragraphs of 10 characters give 33.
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
  // An empty paragraph gives its end attribute. Otherwise the character before the caret is used,
  // and the first character at offset 0.
  if (p->Empty())
    CurAttr = p->EndAttr();
  else
    CurAttr = p->Attr(std::clamp(Cursor.Offset - 1, 0, p->Length() - 1));
}

void TWPRTFTextInput::SetCaret(TParagraph* par, int32_t offset, bool atLineEnd) {
  if (!par) par = Active().First();
  if (!par) return;
  // The offset is clamped, e.g. 99 in a 10-character paragraph becomes 10.
  Cursor = {par, std::clamp(offset, 0, par->Length())};
  caretAtLineEnd_ = atLineEnd;
  TakeWritingAttr();
}

TWPRect TWPRTFTextInput::CaretRect() {
  TParagraph* p = Cursor.Par;
  if (!p) return {};
  // A pending reformat is done first, so the rectangle uses current lines. The rectangle is one
  // unit wide and as tall as the caret's line.
  if (p->Flags & pfReformat) FormatParagraph(p);
  if (p->LineCount() == 0) return {};
  const int32_t line = CaretLine();
  const TLine& l = p->Line(line);
  const int32_t x = CharToX(p, line, Cursor.Offset - l.Start);
  return {x, l.Top, x + 1, l.Top + l.Height};
}

// Every caret move ends here: the event fires, then the attribute report refreshes.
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
  // Extending keeps an existing anchor. Only a first extended move anchors at the caret as it was
  // before the move. A plain move drops any selection or anchor first.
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
  // The destructor runs when the block is left, also by an exception from Step, so EditFieldsOnly
  // always pulls the caret back into a field.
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
      // A step that cannot move ends the repetition, so a count larger than the room left stops at
      // the limit.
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
  // A hit at the end of a line that is not the paragraph's last keeps the caret at that line's end
  // instead of the next line's start.
  const bool atEnd = pos.Par->LineCount() > 0 && pos.Line + 1 < pos.Par->LineCount() &&
                     pos.Offset == pos.Par->Line(pos.Line).End();
  const TWPPosition before = Cursor;
  SetCaret(pos.Par, pos.Offset, atEnd);
  if (EditFieldsOnly) {
    // The direction for KeepCaretInField comes from paragraph order (SeqNr), or from the offset
    // within one paragraph.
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
  // The position is clamped to the last character, and an empty chain gives 0.
  TParagraph* p =
      Active().FindPosition(std::clamp<int64_t>(absPos, 0, std::max<int64_t>(total - 1, 0)), off);
  TWPRepaint r = RemoveSelection();
  SetCaret(p, off);
  return FinishMove(r, true);
}

}  // namespace lumaro
