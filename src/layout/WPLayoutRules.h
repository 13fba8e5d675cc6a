// The layout's decisions as small pure functions of plain values: where a line
// breaks, how a justified line stretches, where a default tab stop lies, when a
// page breaks and where the keep rules move that break. The line formatter and
// the paginator call them; tests check each rule on its own table of cases.
// Lengths are layout units.
#pragma once

#include <cstdint>

#include "model/WPDefs.h"

namespace lumaro {

// ---- Line breaking --------------------------------------------------------

// Spaces and tabs are the places a line may be cut after. A no-break space is not.
constexpr bool IsBreakOpportunity(char32_t c) {
  return c == U' ' || c == U'\t';
}

// A line feed ends its line whatever room is left; it stays in the line.
constexpr bool IsHardLineEnd(char32_t c) {
  return c == U'\n';
}

// In centred and right-aligned paragraphs a tab is a space of its own width,
// since there is no left edge for stops to be measured from.
constexpr bool TabActsAsSpace(uint8_t align /* TParAlign */) {
  return align == paralCenter || align == paralRight;
}

// A character of width `w` at `x` does not fit in `available`. While a right or
// decimal tab waits for its text, only half the character counts: that text
// grows to the left of the stop as well.
constexpr bool CharOverflows(int64_t x, int64_t w, int64_t available, bool alignedTabPending) {
  return (alignedTabPending ? x + w / 2 : x + w) >= available;
}

// An overflowing character ends the line before itself, unless it is a space or
// tab (they hang into the margin) or the first character of the line (a line
// always keeps at least one).
constexpr bool OverflowEndsLine(char32_t c, bool overflows, bool firstInLine) {
  return overflows && !IsBreakOpportunity(c) && !firstInLine;
}

// What the break loop found on one line, paragraph offsets.
struct TWPLineScan {
  int32_t Start = 0;     // the line's first character
  int32_t Stop = 0;      // where the scan stopped (the overflowing character, or after a line feed)
  int32_t Length = 0;    // the paragraph's length
  bool HardEnd = false;  // the scan stopped after a line feed
  bool AlignedTabPending = false;  // a right or decimal tab waits in the line
  int32_t LastBreak = -1;          // the last space or tab seen, -1 for none
  bool LastBreakIsTab = false;
};

// The offset the line ends at (exclusive). A line that overflowed is cut after
// its last space or tab when that stands at offset 2 or later in the line; after
// the character following a tab at offset 1; else before the overflowing
// character. A pending right or decimal tab cuts at the overflow. A line keeps at
// least one character.
int32_t LineEnd(const TWPLineScan& scan);

// A line feed as the paragraph's last character opens an empty last line, so
// the caret has somewhere to stand after it.
constexpr bool OpensEmptyLastLine(bool hardEnd, int32_t lineEnd, int32_t length) {
  return hardEnd && lineEnd == length && length > 0;
}

// ---- Justification and tabs -----------------------------------------------

// Only full lines of a justified paragraph stretch; its last line, a no-wrap
// line and an empty one do not.
constexpr bool LineStretches(uint8_t align /* TParAlign */, bool lastLine, bool noWrap,
                             int32_t length) {
  return align == paralBlock && !lastLine && !noWrap && length != 0;
}

// The width every stretchable space takes and how many of them (the first ones)
// take one unit more. Stretches is false when there is nothing to stretch.
struct TWPSpaceStretch {
  bool Stretches = false;
  int32_t SpaceWidth = 0;
  int32_t Remainder = 0;
};
// `lineWidth` is the line's width without trailing spaces; `spaceWidths` the
// width of its `spaces` stretchable spaces.
TWPSpaceStretch StretchSpaces(int64_t available, int64_t lineWidth, int64_t spaceWidths,
                              int32_t spaces);

// The first multiple of the default tab width `d` (> 0) strictly right of `x`:
// a tab exactly on a stop goes on to the next one.
constexpr int64_t NextDefaultTabStop(int64_t x, int64_t d) {
  return x + d - (((x + d) % d) + d) % d;
}

// ---- Page breaking and keep rules -----------------------------------------

// A line (or a table row, with the row's height) from `top` to `top + height`
// passes the end of a body `bodyHeight` high that starts at `pageTop`.
constexpr bool PassesBodyEnd(int64_t top, int64_t height, int64_t pageTop, int64_t bodyHeight) {
  return top + height - pageTop > bodyHeight;
}

// Such a line or row needs a page break before it, unless it is at the page's
// top already (one taller than a page is not pushed on forever).
constexpr bool NeedsPageBreak(int64_t top, int64_t height, int64_t pageTop, int64_t bodyHeight,
                              bool startsPage) {
  return PassesBodyEnd(top, height, pageTop, bodyHeight) && top > pageTop && !startsPage;
}

// The extra room line spacing adds to a line may pass the body's end; the first
// line of a paragraph does not get this allowance.
constexpr bool LineSpacingMayPassBodyEnd(int32_t spaceBetween, int32_t lineIndex) {
  return spaceBetween != 0 && lineIndex > 0;
}

// A hard page break starts a page, except on the document's first paragraph
// (no empty first page).
constexpr bool StartsPageByHardBreak(TParFlags flags, int32_t par) {
  return (flags & pfPageBreak) && par > 0;
}

// The first paragraph of the open keep-with-next chain once paragraph (or row)
// `par` is placed: a keep-with-next paragraph opens or continues the chain, any
// other closes it (-1).
constexpr int32_t KeepChainAfter(int32_t chainStart, int32_t par, bool keepWithNext) {
  return keepWithNext ? (chainStart < 0 ? par : chainStart) : -1;
}

// A paragraph that is moved to the next page with the one before it: a table
// cell after the first of its row, or any paragraph after a keep-with-next one.
constexpr bool BoundToPrevious(TParFlags flags, TParFlags prevFlags) {
  return (flags & pfCellPrev) || (prevFlags & pfKeepNext);
}

// A line on the page.
struct TWPLinePos {
  int32_t Par = 0;   // the paragraph's number in the chain
  int32_t Line = 0;  // the line's index in the paragraph
  friend bool operator==(const TWPLinePos&, const TWPLinePos&) = default;
};

// What the keep rules look at when line `Overflow` does not fit on the page.
struct TWPPageBreakCase {
  TWPLinePos Overflow;
  bool KeepTogether = false;  // the overflowing paragraph's keep flags
  bool KeepWithNext = false;
  int64_t ParTop = 0;          // top of the paragraph's first line
  bool ParStartsPage = false;  // its first line starts the current page
  int32_t ChainStart = -1;     // first paragraph of the open keep-with-next chain, -1 for none
  int64_t ChainTop = 0;        // top of that paragraph's first line
  bool ChainStartsPage = false;
  int64_t PageTop = 0;  // top of the current page
};

// An open keep-with-next chain goes to the next page with the paragraph that
// follows it, unless the chain already starts this page (it is taller than a page).
bool KeepChainMoves(const TWPPageBreakCase& c);
// A keep-together or keep-with-next paragraph that overflows after its first
// line goes to the next page whole, unless it already starts this page.
bool KeptParagraphMoves(const TWPPageBreakCase& c);
// The line the new page starts at: the open chain's first paragraph, the kept
// paragraph's first line, or the overflowing line itself.
TWPLinePos PageBreakSite(const TWPPageBreakCase& c);

// How far a cell's text moves down in its row: half or all of the room the
// row's tallest cell leaves it, by its vertical alignment.
constexpr int64_t CellTextOffset(TParFlags flags, int64_t rowHeight, int64_t cellHeight) {
  if (flags & pfCellVCenter) return (rowHeight - cellHeight) / 2;
  if (flags & pfCellVBottom) return rowHeight - cellHeight;
  return 0;
}

}  // namespace lumaro
