// Hit testing over the laid-out paragraphs (binary search by paragraph top).
#include "editing/WPHitTest.h"

#include <algorithm>

#include "editing/WPCaret.h"
#include "editing/WpRtfInp.h"

namespace lumaro {

TParagraph* TWPHitTester::ParagraphAt(int32_t x, int64_t y) {
  TWPParagraphChain& chain = e_.Active();
  if (chain.Empty()) return nullptr;
  // Asked before the search, which reads ParTop of the paragraphs up to y.
  e_.EnsureFormatted(y + 1);
  // Binary search for the last paragraph whose top is at or above y. For example, with tops 0, 100
  // and 250 and y = 120, the answer is index 1. Since found starts at 0, a y above the first
  // paragraph gives the first one.
  int32_t lo = 0, hi = chain.Count() - 1, found = 0;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (e_.ParTop(chain.At(mid)) <= y) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  TParagraph* par = chain.At(found);
  // Hidden paragraphs take no room: use the visible one before them.
  while (par && e_.IsHiddenPar(par) && par->Prev()) par = par->Prev();
  // This applies only in the body chain. The search lands on one cell of a row, so each cell of
  // that row is checked by the horizontal area of its first line box. An x outside every cell
  // keeps the paragraph the search found.
  if (par && par->IsCell() && &chain == &e_.Body()) {
    if (const TWPRowInfo* row = e_.Paginator().RowOf(par->SeqNr)) {
      for (int32_t s = row->FirstPar; s <= row->LastPar; ++s) {
        TParagraph* cell = chain.At(s);
        if (!cell || cell->LineCount() == 0) continue;
        const TWPLineBox box = e_.Formatter().LineBox(*cell, 0);
        if (x >= box.AreaLeft && x < box.AreaRight) return cell;
      }
    }
  }
  return par;
}

TWPCaretPos TWPHitTester::Hit(int32_t x, int64_t y) {
  TParagraph* par = ParagraphAt(x, y);
  if (!par) return {};
  // The line list is read next, so a paragraph marked for reformatting is laid out first.
  if (par->Flags & pfReformat) e_.FormatParagraph(par);
  const int32_t lines = par->LineCount();
  if (lines == 0) return {par, 0, 0};
  int32_t line = 0;
  if (y >= e_.ParTop(par)) {
    line = lines - 1;
    for (int32_t i = 0; i < lines; ++i) {
      const TLine& l = par->Line(i);
      if (y < static_cast<int64_t>(l.Top) + l.Height + l.SpaceBelow) {
        line = i;
        break;
      }
    }
  }
  TWPCaretMover mover(e_);
  const TLine& l = par->Line(line);
  int32_t off = l.Start + e_.XToChar(par, line, x);
  // Clamping keeps the caret inside the line, so an x past the text gives the line's last caret
  // offset.
  off = std::clamp(off, l.Start, TWPCaretMover::LineLastOffset(par, line));
  return {par, line, off};
}

}  // namespace lumaro
