// The layout's break, stretch and keep rules (see WPLayoutRules.h).
#include "layout/WPLayoutRules.h"

#include <algorithm>
#include <climits>

namespace lumaro {

int32_t LineEnd(const TWPLineScan& scan) {
  // The paragraph's end or a line feed ends the line where the scan stopped.
  if (scan.Stop >= scan.Length || scan.HardEnd) return scan.Stop;
  int32_t end = scan.Stop;
  if (scan.AlignedTabPending) {
    // The text of a right or decimal tab is cut where it overflowed.
  } else if (scan.LastBreak >= 0 && scan.LastBreak - scan.Start >= 2) {
    end = scan.LastBreak + 1;
  } else if (scan.LastBreak == scan.Start + 1 && scan.LastBreakIsTab) {
    end = std::min(scan.Length, scan.LastBreak + 2);
  }
  return std::max(end, scan.Start + 1);
}

TWPSpaceStretch StretchSpaces(int64_t available, int64_t lineWidth, int64_t spaceWidths,
                              int32_t spaces) {
  TWPSpaceStretch s;
  const int64_t slack = available - lineWidth;
  if (spaces <= 0 || slack <= 0) return s;
  const int64_t k = slack + spaceWidths;
  s.Stretches = true;
  s.SpaceWidth = static_cast<int32_t>(std::clamp<int64_t>(k / spaces, INT32_MIN, INT32_MAX));
  s.Remainder = static_cast<int32_t>(k % spaces);
  return s;
}

bool KeepChainMoves(const TWPPageBreakCase& c) {
  return c.ChainStart >= 0 && c.ChainStart < c.Overflow.Par && c.ChainTop > c.PageTop &&
         !c.ChainStartsPage;
}

bool KeptParagraphMoves(const TWPPageBreakCase& c) {
  if (!(c.KeepTogether || c.KeepWithNext) || c.Overflow.Line == 0) return false;
  return c.ParTop > c.PageTop && !c.ParStartsPage;
}

TWPLinePos PageBreakSite(const TWPPageBreakCase& c) {
  if (KeepChainMoves(c)) return {c.ChainStart, 0};
  if (KeptParagraphMoves(c)) return {c.Overflow.Par, 0};
  return c.Overflow;
}

}  // namespace lumaro
