// Tab stops and border sides as paragraph formatting: added and removed on the
// selected paragraphs in one undo step, a stop replacing another at its
// position, a box split into sides, the default tab distance undone with them.
#include <gtest/gtest.h>

#include "EditTestDoc.h"
#include "editing/WPParTabsBorders.h"

namespace lumaro {
namespace {

using test::EditDoc;

// Stops are read through the document header because a paragraph's TabSet holds entries that the
// header's AddTab hands out, as the full-table test below builds them.
std::vector<TWPTabStop> Tabs(EditDoc& d, int32_t par) {
  return ParagraphTabs(d.doc->Header(), *d.P(par));
}

// Mask is only Tabs, so ApplyParFormat looks at the three tab fields and leaves every other
// paragraph setting alone; with clear set, TabsClear asks for all stops to go.
TWPParChange TabChange(std::vector<TWPTabStop> add, std::vector<TWPTabStop> remove = {},
                       bool clear = false) {
  TWPParChange c;
  c.Mask = TWPParChange::Tabs;
  c.TabsAdd = std::move(add);
  c.TabsRemove = std::move(remove);
  c.TabsClear = clear;
  return c;
}

TEST(ParagraphTabs, AddAndRemoveOnSelectedParagraphsAreOneUndoStepEach) {
  EditDoc d({U"one", U"two", U"three"});
  d.doc->SelectRange(0, 6);  // paragraphs 0 and 1
  // The stops are given out of order (2000 before 1000), yet both selected paragraphs read back
  // sorted by position, as `both` shows; the third paragraph lies outside the range and keeps
  // none.
  d.doc->ApplyParFormat(TabChange({{2000, tkRight}, {1000, tkLeft}}));
  const std::vector<TWPTabStop> both{{1000, tkLeft}, {2000, tkRight}};
  EXPECT_EQ(Tabs(d, 0), both);
  EXPECT_EQ(Tabs(d, 1), both);
  EXPECT_TRUE(Tabs(d, 2).empty());

  // A stop of another kind at a position replaces the one there; removing by kind.
  d.doc->ApplyParFormat(TabChange({{1000, tkDecimal}}, {{2000, tkRight}}));
  // The decimal stop takes the place of the left stop at 1000, and the right stop at 2000 is
  // removed, so each paragraph ends with this single stop.
  const std::vector<TWPTabStop> decimal{{1000, tkDecimal}};
  EXPECT_EQ(Tabs(d, 0), decimal);
  EXPECT_EQ(Tabs(d, 1), decimal);

  // Each ApplyParFormat is one undo step covering both paragraphs: the first Undo brings back
  // `both`, the second leaves no stops, and after that nothing is left to undo.
  d.doc->Undo();
  EXPECT_EQ(Tabs(d, 0), both);
  EXPECT_EQ(Tabs(d, 1), both);
  d.doc->Undo();
  EXPECT_TRUE(Tabs(d, 0).empty());
  EXPECT_TRUE(Tabs(d, 1).empty());
  EXPECT_FALSE(d.doc->CanUndo());
  d.doc->Redo();
  EXPECT_EQ(Tabs(d, 1), both);
}

TEST(ParagraphTabs, ClearAllRemovesEveryStopAndPositionsAreNotRounded) {
  EditDoc d({U"one"});
  d.doc->Header().RoundTabs = true;
  // Stops at 0 and -5 are dropped, and 1001 survives unrounded even though RoundTabs is set.
  d.doc->ApplyParFormat(TabChange({{1001, tkCenter}, {0, tkLeft}, {-5, tkLeft}}));
  EXPECT_EQ(Tabs(d, 0), (std::vector<TWPTabStop>{{1001, tkCenter}}));
  EXPECT_FALSE(d.doc->Header().NoTabRounding);  // restored after the call
  d.doc->ApplyParFormat(TabChange({}, {}, true));
  EXPECT_TRUE(Tabs(d, 0).empty());
}

TEST(ParagraphTabs, AFullTabTableFailsTheWholeStep) {
  EditDoc d({U"one", U"two"});
  TTextHeader& h = d.doc->Header();
  // Every slot used by the second paragraph, so a purge frees none.
  for (int i = 0; i < kMaxTabs; ++i) d.P(1)->TabSet.Add(h.AddTab(100 + i * 10, tkLeft));
  ASSERT_EQ(Tabs(d, 1).size(), size_t{kMaxTabs});
  d.doc->SelectRange(0, 3);
  // Paragraph 0 needs two new header slots, but paragraph 1 holds all kMaxTabs of them.
  d.doc->ApplyParFormat(TabChange({{50, tkLeft}, {9000, tkRight}}));
  // The failure shows in LastError, paragraph 0 gets neither stop and no undo step is recorded, so
  // the step as a whole is dropped.
  EXPECT_FALSE(d.doc->LastError.empty());
  EXPECT_TRUE(Tabs(d, 0).empty());
  EXPECT_FALSE(d.doc->CanUndo());
}

TEST(ParagraphTabs, DefaultTabDistanceIsPartOfTheStep) {
  EditDoc d({U"one"});
  const int32_t before = d.doc->Header().DefaultTabstop();
  TWPParChange c = TabChange({{700, tkLeft}});
  // Adding the DefaultTab bit makes the header's default distance part of the same step, so one
  // Undo restores both the distance and the missing stop.
  c.Mask |= TWPParChange::DefaultTab;
  c.DefaultTabstop = before + 100;
  d.doc->ApplyParFormat(c);
  EXPECT_EQ(d.doc->Header().DefaultTabstop(), before + 100);
  d.doc->Undo();
  EXPECT_EQ(d.doc->Header().DefaultTabstop(), before);
  EXPECT_TRUE(Tabs(d, 0).empty());
  d.doc->Redo();
  EXPECT_EQ(d.doc->Header().DefaultTabstop(), before + 100);
  EXPECT_EQ(Tabs(d, 0).size(), 1u);
}

TEST(ParagraphBorders, SidesSwitchOnAndOffAndABoxSplits) {
  // Each case gives the starting Lines bits, the sides to switch on and off, and the result.
  // Removing a side from a box leaves the other three; a box with nothing switched still splits
  // into four sides and keeps brdDouble; removing the last side clears brdPresent as well.
  struct Case {
    uint8_t lines, on, off, expect;
  };
  const Case cases[] = {
      {0, brdTop, 0, brdPresent | brdTop},
      {brdPresent | brdTop, brdBottom, 0, brdPresent | brdTop | brdBottom},
      {brdPresent | brdTop, 0, brdTop, 0},
      {brdPresent | brdBox, 0, brdLeft, brdPresent | brdTop | brdBottom | brdRight},
      {brdPresent | brdBox | brdDouble, 0, 0,
       brdPresent | brdDouble | brdTop | brdBottom | brdLeft | brdRight},
      {0, brdBox, 0, 0},  // only the four sides are switched
  };
  for (const Case& c : cases) {
    TParagraph p;
    p.Border.Lines = c.lines;
    SetBorderSides(p, c.on, c.off);
    EXPECT_EQ(int{p.Border.Lines}, int{c.expect})
        << int{c.lines} << " +" << int{c.on} << " -" << int{c.off};
  }
}

TEST(ParagraphBorders, BorderChangeIsUndoneAndLeavesOtherSides) {
  EditDoc d({U"one", U"two"});
  d.P(0)->Border.Lines = brdPresent | brdLeft;
  TWPParChange c;
  c.Mask = TWPParChange::Borders;
  c.BordersOn = brdTop;
  d.doc->ApplyParFormat(c);
  // Top is added beside the existing left side, and paragraph 1 is not touched.
  EXPECT_EQ(int{d.P(0)->Border.Lines}, brdPresent | brdLeft | brdTop);
  EXPECT_EQ(d.P(1)->Border.Lines, 0);
  d.doc->Undo();
  EXPECT_EQ(int{d.P(0)->Border.Lines}, brdPresent | brdLeft);
}

}  // namespace
}  // namespace lumaro
