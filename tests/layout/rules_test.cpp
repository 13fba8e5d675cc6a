// The layout's break, stretch and keep rules, called directly with plain values,
// one table of cases per rule.
#include <gtest/gtest.h>

#include "layout/WPLayoutRules.h"

namespace lumaro {
namespace {

TEST(LineBreakRules, BreakOpportunitiesAndHardEnds) {
  // Only space and tab allow a break. Only the line feed forces a line end. The no-break space,
  // hyphen and ideographic space do neither.
  struct Case {
    char32_t c;
    bool breakOpportunity, hardEnd;
  } cases[] = {
      {U' ', true, false},       {U'\t', true, false}, {U'\n', false, true},
      {U'\u00A0', false, false},  // no-break space
      {U'a', false, false},      {U'-', false, false}, {U'\u3000', false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsBreakOpportunity(c.c), c.breakOpportunity) << uint32_t(c.c);
    EXPECT_EQ(IsHardLineEnd(c.c), c.hardEnd) << uint32_t(c.c);
  }
}

TEST(LineBreakRules, TabsActAsSpacesOnlyInCentredAndRightParagraphs) {
  EXPECT_FALSE(TabActsAsSpace(paralLeft));
  EXPECT_TRUE(TabActsAsSpace(paralCenter));
  EXPECT_TRUE(TabActsAsSpace(paralRight));
  EXPECT_FALSE(TabActsAsSpace(paralBlock));
}

TEST(LineBreakRules, CharOverflows) {
  // A character overflows when x + w reaches available: 899 + 100 = 999 fits, but 900 + 100 = 1000
  // overflows. While an aligned tab waits, only w / 2 counts, so 949 + 50 = 999 fits.
  struct Case {
    int64_t x, w, available;
    bool pending, overflows;
  } cases[] = {
      {0, 100, 1000, false, false},  {899, 100, 1000, false, false},
      {900, 100, 1000, false, true},  // reaching the edge exactly overflows
      {950, 100, 1000, false, true}, {950, 100, 1000, true, true},  // 950 + 50 reaches it
      {949, 100, 1000, true, false},  // half the width while an aligned tab waits
      {949, 101, 1000, true, false},  // 101 / 2 rounds down
      {0, 0, 0, false, true},         // no room at all
  };
  for (const Case& c : cases)
    EXPECT_EQ(CharOverflows(c.x, c.w, c.available, c.pending), c.overflows)
        << c.x << "+" << c.w << " in " << c.available << (c.pending ? " pending" : "");
}

TEST(LineBreakRules, OverflowEndsTheLineBeforeTheCharacter) {
  // When a character overflows, only a visible character ends the line. Spaces and tabs stay on
  // it, and the line's first character is always kept.
  struct Case {
    char32_t c;
    bool overflows, first, ends;
  } cases[] = {
      {U'a', false, false, false},  // fits
      {U'a', true, false, true},   {U'\u00A0', true, false, true},
      {U' ', true, false, false},   // spaces hang into the margin
      {U'\t', true, false, false},  // so do tabs
      {U'a', true, true, false},    // a line keeps at least one character
  };
  for (const Case& c : cases)
    EXPECT_EQ(OverflowEndsLine(c.c, c.overflows, c.first), c.ends)
        << uint32_t(c.c) << (c.overflows ? " overflows" : "") << (c.first ? " first" : "");
}

TEST(LineBreakRules, LineEnd) {
  // A cut after a break counts only at least 2 past Start: a space at 12 with Start 10 cuts at 13,
  // while a space at 11 or 10 leaves the end at Stop. A tab at offset 1 cuts after the character
  // behind it. With no break or a pending tab, the line ends at Stop, and at least at Start + 1.
  struct Case {
    const char* what;
    TWPLineScan scan;
    int32_t end;
  } cases[] = {
      // Start, Stop, Length, HardEnd, AlignedTabPending, LastBreak, LastBreakIsTab
      {"paragraph end", {0, 12, 12, false, false, 5, false}, 12},
      {"line feed", {0, 7, 20, true, false, 3, false}, 7},
      {"after the last space", {0, 12, 20, false, false, 8, false}, 9},
      {"after a space at offset 2", {10, 16, 30, false, false, 12, false}, 13},
      {"a space at offset 1 is no cut", {10, 16, 30, false, false, 11, false}, 16},
      {"a space at offset 0 is no cut", {10, 16, 30, false, false, 10, false}, 16},
      {"after the character behind a tab at offset 1", {10, 16, 30, false, false, 11, true}, 13},
      {"a tab at offset 0 is no cut", {10, 16, 30, false, false, 10, true}, 16},
      {"no break: before the overflow", {0, 9, 20, false, false, -1, false}, 9},
      {"aligned tab pending: at the overflow", {0, 12, 20, false, true, 8, false}, 12},
      {"at least one character", {4, 4, 20, false, false, -1, false}, 5},
      {"pending tab keeps one character", {4, 4, 20, false, true, -1, false}, 5},
      {"a tab at offset 1 near the end", {0, 2, 3, false, false, 1, true}, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(LineEnd(c.scan), c.end) << c.what;
}

TEST(LineBreakRules, OnlyAFinalLineFeedOpensAnEmptyLastLine) {
  // The arguments are the hard end, its position and the paragraph length. An empty last line
  // follows only a line feed that ends a non-empty paragraph.
  EXPECT_TRUE(OpensEmptyLastLine(true, 5, 5));
  EXPECT_FALSE(OpensEmptyLastLine(true, 3, 5));   // the line feed is not the last character
  EXPECT_FALSE(OpensEmptyLastLine(false, 5, 5));  // the paragraph just ends
  EXPECT_FALSE(OpensEmptyLastLine(true, 0, 0));
}

TEST(JustificationRules, WhichLinesStretch) {
  // Only block-aligned lines stretch, and only when the line is not the last, wraps and is not
  // empty.
  struct Case {
    uint8_t align;
    bool last, noWrap;
    int32_t len;
    bool stretches;
  } cases[] = {
      {paralBlock, false, false, 10, true},  {paralBlock, true, false, 10, false},
      {paralBlock, false, true, 10, false},  {paralBlock, false, false, 0, false},
      {paralLeft, false, false, 10, false},  {paralCenter, false, false, 10, false},
      {paralRight, false, false, 10, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LineStretches(c.align, c.last, c.noWrap, c.len), c.stretches)
        << int(c.align) << " last " << c.last << " noWrap " << c.noWrap << " len " << c.len;
}

TEST(JustificationRules, StretchSpaces) {
  // The slack (available − lineWidth) is added to the spaces' total and divided by their count.
  // For example, 10 + 300 = 310 over 3 is 103 with remainder 1. With no slack, an overfull line or
  // no spaces, nothing stretches and the result stays zero.
  struct Case {
    int64_t available, lineWidth, spaceWidths;
    int32_t spaces;
    TWPSpaceStretch expected;
  } cases[] = {
      {1010, 1000, 300, 3, {true, 103, 1}},  // 310 over 3: 104, 103, 103
      {1000, 800, 200, 2, {true, 200, 0}},
      {1000, 1000, 200, 2, {}},  // no slack
      {1000, 1100, 200, 2, {}},  // overfull
      {1000, 500, 0, 0, {}},     // no space to stretch
      {1000, 999, 100, 1, {true, 101, 0}},
  };
  for (const Case& c : cases) {
    const TWPSpaceStretch s = StretchSpaces(c.available, c.lineWidth, c.spaceWidths, c.spaces);
    EXPECT_EQ(s.Stretches, c.expected.Stretches) << c.available << "/" << c.lineWidth;
    EXPECT_EQ(s.SpaceWidth, c.expected.SpaceWidth) << c.available << "/" << c.lineWidth;
    EXPECT_EQ(s.Remainder, c.expected.Remainder) << c.available << "/" << c.lineWidth;
  }
}

TEST(TabRules, NextDefaultTabStopIsStrictlyBeyondX) {
  // The stop is the next multiple of d strictly greater than x, rounded toward plus infinity, so
  // -1 gives 0 and -721 gives -720.
  struct Case {
    int64_t x, d, stop;
  } cases[] = {
      {0, 720, 720}, {1, 720, 720},  {719, 720, 720},   {720, 720, 1440},
      {-1, 720, 0},  {-720, 720, 0}, {-721, 720, -720}, {5, 1, 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextDefaultTabStop(c.x, c.d), c.stop) << c.x << " by " << c.d;
}

TEST(PageBreakRules, PassesBodyEndAndNeedsPageBreak) {
  // A line passes the body end when top + height > pageTop + body: 1800 + 200 = 2000 does not. A
  // break is needed only for a line that passes, is not already at the page's top and does not
  // start the page.
  struct Case {
    int64_t top, height, pageTop, body;
    bool startsPage, passes, needs;
  } cases[] = {
      {1800, 200, 0, 2000, false, false, false},  // ends exactly at the body's end
      {1801, 200, 0, 2000, false, true, true},
      {3801, 200, 2000, 2000, false, true, true},
      {3800, 200, 2000, 2000, false, false, false},
      {0, 5000, 0, 2000, false, true, false},    // taller than a page, at the page's top
      {1000, 1500, 0, 2000, true, true, false},  // already starts the page
      {2000, 200, 2000, 100, false, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PassesBodyEnd(c.top, c.height, c.pageTop, c.body), c.passes)
        << c.top << "+" << c.height << " page " << c.pageTop << "/" << c.body;
    EXPECT_EQ(NeedsPageBreak(c.top, c.height, c.pageTop, c.body, c.startsPage), c.needs)
        << c.top << "+" << c.height << " page " << c.pageTop << "/" << c.body;
  }
}

TEST(PageBreakRules, LineSpacingAllowanceAndHardBreaks) {
  // Line spacing may pass the body end only when the spacing is nonzero and the line is not the
  // paragraph's first.
  EXPECT_TRUE(LineSpacingMayPassBodyEnd(360, 1));
  EXPECT_TRUE(LineSpacingMayPassBodyEnd(-240, 3));  // exact spacing
  EXPECT_FALSE(LineSpacingMayPassBodyEnd(360, 0));  // a paragraph's first line
  EXPECT_FALSE(LineSpacingMayPassBodyEnd(0, 2));

  // A hard break starts a page only for a paragraph after the first, so the document never opens
  // with an empty page.
  EXPECT_TRUE(StartsPageByHardBreak(pfPageBreak, 1));
  EXPECT_TRUE(StartsPageByHardBreak(pfPageBreak | pfKeep, 7));
  EXPECT_FALSE(StartsPageByHardBreak(pfPageBreak, 0));  // no empty first page
  EXPECT_FALSE(StartsPageByHardBreak(pfKeep, 3));
}

TEST(KeepRules, KeepWithNextChains) {
  // Returns the chain's start index after this paragraph: a keep-with-next paragraph opens or
  // continues a chain, and any other closes it (-1).
  struct Case {
    int32_t chainStart, par;
    bool keepNext;
    int32_t after;
  } cases[] = {
      {-1, 4, true, 4},   // opens
      {2, 4, true, 2},    // continues
      {2, 4, false, -1},  // closes
      {-1, 4, false, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeepChainAfter(c.chainStart, c.par, c.keepNext), c.after)
        << c.chainStart << "," << c.par;

  // A paragraph is bound to the one before when it is a cell's follower (pfCellPrev) or when the
  // previous paragraph keeps with next.
  struct Bound {
    TParFlags flags, prev;
    bool bound;
  } bounds[] = {
      {0, 0, false},          {pfCellPrev, 0, true},   {0, pfKeepNext, true},
      {pfKeepNext, 0, false}, {pfKeep, pfKeep, false}, {pfCell, pfCellNext, false},
  };
  for (const Bound& b : bounds)
    EXPECT_EQ(BoundToPrevious(b.flags, b.prev), b.bound) << b.flags << "/" << b.prev;
}

TEST(KeepRules, PageBreakSite) {
  // The current page starts at 2000; the break is needed at paragraph 5.
  auto at = [](int32_t line, bool keep, bool keepNext) {
    TWPPageBreakCase c;
    c.Overflow = {5, line};
    c.KeepTogether = keep;
    c.KeepWithNext = keepNext;
    c.ParTop = 3000;
    c.PageTop = 2000;
    return c;
  };
  struct Case {
    const char* what;
    TWPPageBreakCase c;
    TWPLinePos site;
  } cases[] = {
      {"plain paragraph: before the line", at(3, false, false), {5, 3}},
      {"keep together: before the paragraph", at(3, true, false), {5, 0}},
      {"keep with next: before the paragraph", at(3, false, true), {5, 0}},
      {"kept, first line: before it", at(0, true, false), {5, 0}},
      {"kept, taller than a page: before the line",
       [&] {
         // A kept paragraph that already starts at the page's top cannot move usefully, so it
         // breaks at the line.
         auto c = at(3, true, false);
         c.ParTop = 2000;
         return c;
       }(),
       {5, 3}},
      {"kept, starting the page: before the line",
       [&] {
         auto c = at(3, true, false);
         c.ParStartsPage = true;
         return c;
       }(),
       {5, 3}},
      {"open chain moves whole",
       [&] {
         // An open chain that started below the page top moves whole to its first paragraph.
         auto c = at(0, false, false);
         c.ChainStart = 2;
         c.ChainTop = 2600;
         return c;
       }(),
       {2, 0}},
      {"open chain wins over keep together",
       [&] {
         auto c = at(3, true, false);
         c.ChainStart = 2;
         c.ChainTop = 2600;
         return c;
       }(),
       {2, 0}},
      {"chain at the page's top stays",
       [&] {
         auto c = at(3, false, false);
         c.ChainStart = 2;
         c.ChainTop = 2000;
         return c;
       }(),
       {5, 3}},
      {"chain starting the page stays",
       [&] {
         auto c = at(3, false, false);
         c.ChainStart = 2;
         c.ChainTop = 2600;
         c.ChainStartsPage = true;
         return c;
       }(),
       {5, 3}},
      {"chain opened by the paragraph itself is no chain",
       [&] {
         // A chain that starts at the overflowing paragraph itself is treated like no chain.
         auto c = at(3, false, false);
         c.ChainStart = 5;
         c.ChainTop = 3000;
         return c;
       }(),
       {5, 3}},
  };
  for (const Case& c : cases) {
    const TWPLinePos site = PageBreakSite(c.c);
    EXPECT_EQ(site, c.site) << c.what << ": got " << site.Par << "/" << site.Line;
  }
}

TEST(TableRules, CellTextOffsetFollowsVerticalAlignment) {
  // Vertical centring offsets by (row − cell) / 2, so 600 and 601 both give 200. Bottom alignment
  // uses the full difference, and top alignment gives 0.
  struct Case {
    TParFlags flags;
    int64_t row, cell, offset;
  } cases[] = {
      {pfCell, 600, 200, 0},          {pfCell | pfCellVCenter, 600, 200, 200},
      {pfCellVCenter, 601, 200, 200},  // halves round down
      {pfCellVBottom, 600, 200, 400}, {pfCellVBottom, 200, 200, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CellTextOffset(c.flags, c.row, c.cell), c.offset) << c.flags << " " << c.row;
}

}  // namespace
}  // namespace lumaro
