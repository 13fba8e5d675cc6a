// The editing engine's selection: selecting ranges, words, cells and objects.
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
// selection

bool TWPRTFTextInput::SelectionBounds(TWPPosition& from, TWPPosition& to) const {
  // Orders the two ends by paragraph sequence number, then by offset within one paragraph, so from
  // is the earlier end. Without a selection it returns false and leaves both outputs untouched.
  if (!TWPRTFText::HasSelection()) return false;
  from = SelStart;
  to = SelEnd;
  if (from.Par->SeqNr > to.Par->SeqNr || (from.Par == to.Par && from.Offset > to.Offset))
    std::swap(from, to);
  return true;
}

TWPRepaint TWPRTFTextInput::SelectionBand(TWPPosition a, TWPPosition b) const {
  TWPRepaint r;
  // An end without a paragraph, such as a SelEnd that is still unset, gives an empty repaint.
  if (!a.Par || !b.Par) return r;
  if (a.Par->SeqNr > b.Par->SeqNr || (a.Par == b.Par && a.Offset > b.Offset)) std::swap(a, b);
  // Each band edge comes from the laid-out line that holds the offset. A paragraph with no lines
  // yet gives 0.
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
  // The band is at least one unit high. For example, top 120 and bottom 120 repaint 120..121.
  r.Add(top, std::max(bottom, top + 1));
  r.Code = r.Empty() ? 0 : 1;
  return r;
}

TWPRepaint TWPRTFTextInput::RemoveSelection() {
  TWPRepaint r;
  // A cell selection is cleared and the whole document height is repainted.
  if (cellSelection_) {
    ClearCellSelection(*this);
    cellSelection_ = false;
    r.Add(0, DocumentHeight());
  }
  // The band is computed from SelStart and SelEnd before ClearSelection runs.
  if (TWPRTFText::HasSelection()) r.Merge(SelectionBand(SelStart, SelEnd));
  ClearSelection();
  anchor_ = false;
  return r;
}

TWPRepaint TWPRTFTextInput::SetSelectionPoint(TParagraph* par, int32_t offset, bool extend) {
  // Without extend, or without a paragraph, the old selection is dropped and the point becomes
  // only the anchor. SelEnd stays unset until an extending call.
  if (!extend || !par) {
    TWPRepaint r = RemoveSelection();
    if (par) {
      // The offset is clamped to the paragraph. For example, 50 in a paragraph of length 12
      // becomes 12.
      SelStart = {par, std::clamp(offset, 0, par->Length())};
      SelEnd = {};
      anchor_ = true;
    }
    return r;
  }
  const TWPPosition next{par, std::clamp(offset, 0, par->Length())};
  // The first extension with no anchor anchors at the caret.
  if (!SelStart.Par) {
    SelStart = Cursor;
    anchor_ = true;
  }
  // The end has not moved, so there is nothing to repaint.
  if (SelEnd == next) return {};
  // Only the stretch between the old end (or the anchor, on the first extension) and the new end
  // changes, so only that stretch is repainted.
  TWPRepaint r = SelectionBand(SelEnd.Par ? SelEnd : SelStart, next);
  SelEnd = next;
  // Start and end in different cells of a table: whole cells are selected.
  const bool cells = IsCell(SelStart.Par) && IsCell(SelEnd.Par) && SelStart.Par != SelEnd.Par &&
                     SelectCells(*this, SelStart.Par, SelEnd.Par);
  // This also runs when a cell selection was active but the ends no longer span two cells. The old
  // cell highlighting is then cleared and repainted.
  if (cells || cellSelection_) {
    if (!cells) ClearCellSelection(*this);
    cellSelection_ = cells;
    TWPPosition a = SelStart, b = SelEnd;
    if (a.Par->SeqNr > b.Par->SeqNr) std::swap(a, b);
    // An end inside a table widens the repaint to the whole table, from its first cell to its
    // last.
    const TParagraph* first = IsCell(a.Par) ? TableFirstCell(a.Par) : a.Par;
    const TParagraph* last = IsCell(b.Par) ? TableLastCell(b.Par) : b.Par;
    r.Add(ParTop(first), ParBottom(last));
  }
  return r;
}

TWPRepaint TWPRTFTextInput::SelectRange(int64_t start, int64_t length) {
  // A zero or negative length only removes the selection.
  if (length <= 0) return FinishMove(RemoveSelection(), true);
  // Both ends are clamped to 0..TotalLength-1. For example, TotalLength 100, start 90 and length
  // 20 give a=90 and b=99.
  const int64_t last = std::max<int64_t>(Active().TotalLength() - 1, 0);
  int64_t a = std::clamp<int64_t>(start, 0, last);
  int64_t b = std::clamp<int64_t>(start + length, 0, last);
  TWPRepaint r = RemoveSelection();
  int32_t oa = 0, ob = 0;
  TParagraph* pa = Active().FindPosition(a, oa);
  TParagraph* pb = Active().FindPosition(b, ob);
  if (!pa || !pb) return r;
  // The anchor is set directly and the caret is placed at the far end first, so SetSelectionPoint
  // extends from this anchor and not from the old caret.
  SelStart = {pa, oa};
  anchor_ = true;
  SetCaret(pb, ob);
  r.Merge(SetSelectionPoint(pb, ob, true));
  return FinishMove(r, true);
}

// With no selection, the caret's absolute position is returned.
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
  // Paragraphs between the ends are taken whole and joined with a line feed. The first and last
  // paragraphs are cut at the selection offsets.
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
// Selects from..to inside one paragraph and leaves the caret at to. An empty or reversed range
// only removes the previous selection.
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
  // Takes the character at the click, or the last one when the click is at the paragraph end. An
  // empty paragraph gives -1, which skips the link check.
  const int32_t i = std::min(pos.Offset, par.Length() - 1);
  if (OnHyperlink && i >= 0 && par.Attr(i).Has(afsHyperLink)) {
    // A double click on a link fires the link event instead of selecting.
    if (const auto link = HyperlinkAt(par, i)) {
      int32_t line = pos.Line;
      for (const TParagraph* p = par.Prev(); p; p = p->Prev()) line += std::max(1, p->LineCount());
      // An empty target is reported as the link text.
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
  // Selects from the caret's row down to the table's last cell. If SelectCells fails, only the old
  // selection is removed.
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
  // SelectColumn picks the cells. The selection ends are still set to the table's first and last
  // cells, taken whole.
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
  // Only an object character whose Tag resolves in ObjectRefs to an unpaired reference with an
  // object can be selected.
  if (!par || i < 0 || i >= par->Length() || !par->Attr(i).Has(afsIsObject)) return false;
  const TTextObj* ref = ObjectRefs.Ref(par->Attr(i).Tag);
  if (!ref || !ref->Obj || ref->IsPaired()) return false;
  FinishMove(SelectIn(*this, par, i, i + 1), true);
  // The reference Id is compared later, in SelectedObject, with the Tag at the selection.
  selectedObject_ = ref->Id;
  return true;
}

bool TWPRTFTextInput::SelectTextObject(int32_t refId) {
  // Cleared first, so a failed lookup leaves no object selected.
  selectedObject_ = 0;
  if (refId <= 0) return false;
  // Scans the active chain for the first object character carrying that tag.
  for (TParagraph* p = Active().First(); p; p = p->Next())
    for (int32_t i = 0; i < p->Length(); ++i)
      if (p->Attr(i).Has(afsIsObject) && p->Attr(i).Tag == refId) return SelectObjectChar(p, i);
  return false;
}

int32_t TWPRTFTextInput::ObjectAt(int32_t x, int64_t y) {
  const TWPCaretPos pos = TWPHitTester(*this).Hit(x, y);
  if (!pos.Par || pos.Par->LineCount() == 0) return 0;
  const TLine& l = pos.Par->Line(pos.Line);
  // A point above or below the hit line is no object, even though hit testing snapped to that
  // line.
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
  // The hit is repeated because ObjectAt returns only the tag, not the character index.
  const TWPCaretPos pos = TWPHitTester(*this).Hit(x, y);
  for (int32_t i = std::max(pos.Offset - 1, 0); i <= pos.Offset; ++i)
    if (i < pos.Par->Length() && pos.Par->Attr(i).Has(afsIsObject) && pos.Par->Attr(i).Tag == id)
      return SelectObjectChar(pos.Par, i);
  return false;
}

int32_t TWPRTFTextInput::SelectedObject() const {
  TWPPosition a, b;
  // The object counts as selected only while the selection is exactly its single character, with
  // no cell selection. Widening or moving the selection therefore ends it without resetting
  // selectedObject_.
  if (!selectedObject_ || cellSelection_ || !SelectionBounds(a, b) || a.Par != b.Par ||
      b.Offset != a.Offset + 1 || a.Offset >= a.Par->Length())
    return 0;
  const TAttr& t = a.Par->Attr(a.Offset);
  return t.Has(afsIsObject) && t.Tag == selectedObject_ ? selectedObject_ : 0;
}

bool TWPRTFTextInput::ObjectDeletionRefused() const {
  // Deletion is refused only when the wpObjectDeletion option is off and an object is selected.
  return !(EditOptions & wpObjectDeletion) && SelectedObject() != 0;
}

TWPRepaint TWPRTFTextInput::TrimSelection() {
  TWPPosition a, b;
  if (!SelectionBounds(a, b)) return {};
  // TrimEnd gets a lower bound: the start offset when both ends share a paragraph, otherwise 0.
  const int32_t to = TrimEnd(*b.Par, b.Par == a.Par ? a.Offset : 0, b.Offset);
  if (to == b.Offset) return {};
  // Whichever field holds the later end is moved, so trimming works for selections made in either
  // direction.
  TWPPosition& end = SelEnd == b ? SelEnd : SelStart;
  TWPRepaint r = SelectionBand(end, {b.Par, to});
  end.Offset = to;
  // A caret past the new end is pulled back to it.
  if (Cursor.Par == b.Par && Cursor.Offset > to) SetCaret(b.Par, to);
  return r;
}

}  // namespace lumaro
