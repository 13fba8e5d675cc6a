// The editor operations behind the frame's Edit, Format and View commands.
#include "app/EditorCommands.h"

#include <algorithm>
#include <limits>

#include "control/WPRich.h"
#include "model/WPTables.h"

namespace lumaro {

namespace {

// Selects from the start of `first` to the end of `last`; across cells of one table the
// engine turns this into a cell selection.
TWPRepaint SelectPars(TWPRTFTextInput& e, const TParagraph* first, const TParagraph* last) {
  // The length is at least 1, so a range within one empty paragraph still selects something. For
  // example, with first == last and an empty cell, a == b and the length is 1.
  const int64_t a = e.GetAbsPos(first, 0);
  const int64_t b = e.GetAbsPos(last, last->Length());
  return e.SelectRange(a, std::max<int64_t>(b - a, 1));
}

// The page is taken from the caret's line. The range starts at that page's first line and ends at
// the next page's first line. When there is no next page, the length runs up to the int32 maximum.
// The result is an empty repaint when the caret has no paragraph or its line index is out of
// range.
TWPRepaint SelectPage(TWPRTFTextInput& e) {
  TParagraph* par = e.Cursor.Par;
  const int32_t line = e.CaretLine();
  if (!par || line < 0 || line >= par->LineCount()) return {};
  const int32_t page = par->Line(line).PageIndex;
  TParagraph* startPar = nullptr;
  int32_t startLine = 0;
  if (!e.PageQuery(page, startPar, startLine) || !startPar) return {};
  const int64_t a = e.GetAbsPos(startPar, startPar->Line(startLine).Start);
  TParagraph* endPar = nullptr;
  int32_t endLine = 0;
  const int64_t b = e.PageQuery(page + 1, endPar, endLine) && endPar
                        ? e.GetAbsPos(endPar, endPar->Line(endLine).Start)
                        : std::numeric_limits<int32_t>::max();  // to the end
  return e.SelectRange(a, b - a);
}

bool ApplyPar(TWPRichText& ed, const TWPParChange& change) {
  return ed.RunCommand([&] { return ed.Engine().ApplyParFormat(change); });
}

}  // namespace

bool SelectUnit(TWPRichText& ed, TSelectUnit unit) {
  TWPRTFTextInput& e = ed.Engine();
  ed.FlushTyping();
  TParagraph* cell = e.Cursor.Par;
  // This is decided before the switch. Table, Row and Column then short-circuit to false without
  // running any command when the caret is not in a cell.
  const bool inTable = IsCell(cell);
  switch (unit) {
    case TSelectUnit::Line:
      return ed.RunCommand([&] { return e.SelectLine(); });
    case TSelectUnit::Sentence:
      return ed.RunCommand([&] {
        // With a selection the search starts behind its first character.
        if (e.HasSelection()) e.SetCaretPosition(e.SelStartAbs() + 1);
        return e.SelectSentence();
      });
    case TSelectUnit::Paragraph:
      return ed.RunCommand([&] { return e.SelectParagraph(); });
    case TSelectUnit::Page:
      return ed.RunCommand([&] { return SelectPage(e); });
    case TSelectUnit::Table:
      return inTable && ed.RunCommand([&] {
        return SelectPars(e, TableFirstCell(cell), TableLastCell(cell));
      });
    case TSelectUnit::Row:
      return inTable &&
             ed.RunCommand([&] { return SelectPars(e, RowFirstCell(cell), RowLastCell(cell)); });
    case TSelectUnit::Column:
      return inTable && ed.RunCommand([&] { return e.SelectTableColumn(); });
  }
  // This is reached only for a value outside the enumeration.
  return false;
}

bool HasTextSelected(TWPRichText& ed) {
  if (!ed.HasSelection()) return false;
  const std::u32string text = ed.SelectedText();
  // Only characters above the space count. A selection of nothing but spaces, tabs or line ends
  // therefore answers false.
  return std::any_of(text.begin(), text.end(), [](char32_t c) { return c > U' '; });
}

bool CaretInTable(TWPRichText& ed) {
  return IsCell(ed.Engine().Cursor.Par);
}

TCaretFormat CaretFormat(TWPRichText& ed) {
  // The attribute report keeps what it last sent with its change signals.
  const TWPSetModeControl& report = ed.Engine().Attributes();
  TCaretFormat f;
  f.Style = report.Style();
  f.Alignment = report.Alignment();
  f.NumberStyle = report.NumberStyle();
  f.IndentLeft = report.IndentLeft();
  f.SpaceBetween = report.SpaceBetween();
  f.MultSpace = report.MultSpaceBetween();
  return f;
}

bool SetStyleBits(TWPRichText& ed, WrtStyle bits, bool on) {
  TAttr values;
  values.Style = bits;
  return ed.RunCommand(
      [&] { return ed.Engine().ApplyCharAttr(on ? acAddStyle : acRemoveStyle, values); });
}

bool SetAlignment(TWPRichText& ed, uint8_t alignment) {
  TWPParChange c;
  c.Mask = TWPParChange::Alignment;
  c.Values.Alignment = alignment;
  return ApplyPar(ed, c);
}

bool SetLineSpacing(TWPRichText& ed, int32_t value, bool multiple) {
  TWPParChange c;
  c.Mask = TWPParChange::SpaceBetween | TWPParChange::Flags;
  c.Values.SpaceBetween = value;
  (multiple ? c.FlagsOn : c.FlagsOff) = pfMultSpace;
  return ApplyPar(ed, c);
}

bool SetNumberStyle(TWPRichText& ed, int32_t style) {
  TWPParChange c;
  c.Mask = TWPParChange::Numbering;
  c.Values.NumberStyle = style;
  return ApplyPar(ed, c);
}

bool SetBorderSide(TWPRichText& ed, uint8_t side, bool on) {
  TWPParChange c;
  c.Mask = TWPParChange::Borders;
  (on ? c.BordersOn : c.BordersOff) = side;
  return ApplyPar(ed, c);
}

uint8_t CaretBorderSides(TWPRichText& ed) {
  const TParagraph* p = ed.Engine().Cursor.Par;
  if (!p || !p->Border.Present()) return 0;
  constexpr uint8_t kSides = brdTop | brdBottom | brdLeft | brdRight;
  // A box border reports all four sides; otherwise only the four side bits are kept.
  return (p->Border.Lines & brdBox) ? kSides : (p->Border.Lines & kSides);
}

int32_t TextWidth(TWPRichText& ed) {
  const TTextHeader& h = ed.Engine().Header();
  // The result is clamped at 0 when the margins add up to more than the page width.
  return std::max(0, h.PageWidth() - h.LeftMargin() - h.RightMargin());
}

bool ShiftIndent(TWPRichText& ed, int32_t delta) {
  TWPParChange c;
  c.Mask = TWPParChange::IndentLeft;
  // The sum is done in 64 bits so it cannot overflow before the clamp. It starts from the last
  // reported indent. For example, 720 with a delta of -1440 gives -720, which is stored as 0.
  const int64_t target = static_cast<int64_t>(CaretFormat(ed).IndentLeft) + delta;
  c.Values.IndentLeft = static_cast<int32_t>(std::clamp<int64_t>(target, 0, TextWidth(ed)));
  return ApplyPar(ed, c);
}

namespace {
constexpr TWPViewOptions kControlChars = wpShowCR | wpShowNL | wpShowSPC | wpShowTAB;
}

void ShowControlChars(TWPRichText& ed, bool on) {
  const TWPViewOptions v = ed.ViewOptions();
  ed.SetViewOptions(on ? (v | kControlChars) : (v & ~kControlChars));
}

bool ControlCharsShown(TWPRichText& ed) {
  // This is true only when all four marks are on; a partial set reads as off.
  return (ed.ViewOptions() & kControlChars) == kControlChars;
}

void ZoomTo(TWPRichText& ed, TZoomFit fit) {
  ed.SetZooming(100);  // also ends any fitting
  // Without a fit, the view stays at 100 percent.
  if (fit == TZoomFit::PageWidth) ed.SetAutoZoom(wpAutoZoomWidth);
  if (fit == TZoomFit::FullPage) ed.SetAutoZoom(wpAutoZoomFullPage);
}

}  // namespace lumaro
