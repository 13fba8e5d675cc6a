// The document header: fonts, colours, tab table, page sizes and margins.
#include <gtest/gtest.h>

#include "model/WPTextHeader.h"

namespace lumaro {
namespace {

// Font lookup compares names without regard to case. A table charset of -1 matches any requested
// charset. Once slot 0 is pinned to charset 238, a request for charset 0 no longer fits it and
// gets a new slot, while FindFontAny still finds the first slot by name alone.
TEST(TextHeaderFonts, LookupMatchesNameIgnoringCaseAndCharsetRules) {
  TTextHeader h;
  h.ClearFonts();
  int arial = h.FindFont("Arial", -1);
  EXPECT_EQ(arial, 0);
  EXPECT_EQ(h.FindFont("ARIAL", 0), arial) << "charset -1 in the table matches any";
  // FontSlot gives write access to the stored entry, so this change is what later lookups compare
  // against.
  h.FontSlot(arial).Charset = 238;
  int other = h.FindFont("arial", 0);
  EXPECT_NE(other, arial) << "a different charset makes a new slot";
  EXPECT_EQ(h.FindFont("Arial", 238), arial);
  EXPECT_EQ(h.FindFontAny("ARIAL"), arial);
}

// The symbol font names get charset 2 whatever charset was asked for. The three spellings show
// that this recognition ignores case too.
TEST(TextHeaderFonts, SymbolFontsGetSymbolCharset) {
  TTextHeader h;
  for (const char* name : {"Symbol", "WINGDINGS", "webdings"}) {
    int i = h.FindFont(name, 0);
    EXPECT_EQ(h.Font(i).Charset, 2) << name;
  }
}

// After ClearFonts, 255 distinct names fill slots 0..254 in the order they arrive. A 256th name
// gets no slot, the lookup answers 0 and the count stays at 255.
TEST(TextHeaderFonts, FullTableAnswersSlotZero) {
  TTextHeader h;
  h.ClearFonts();
  for (int i = 0; i < 255; ++i) EXPECT_EQ(h.FindFont("Font" + std::to_string(i), 0), i);
  EXPECT_EQ(h.FindFont("OneTooMany", 0), 0);
  EXPECT_EQ(h.FontCount(), 255);
}

TEST(TextHeaderColors, LookupFindsNearOrAddsNew) {
  TTextHeader h;
  int idx = -1;
  EXPECT_TRUE(h.FindColor(0, true, idx));
  EXPECT_EQ(idx, 0);
  // Worked distance: (250,0,0) against red (255,0,0) is 5*5 = 25 apart, close enough to reuse slot
  // 1. (200,0,0) is 55*55 = 3025 away, so it is added as a new entry.
  EXPECT_TRUE(h.FindColor(WPRGB(250, 0, 0), true, idx));
  EXPECT_EQ(idx, 1) << "squared distance 25 to red";
  EXPECT_TRUE(h.FindColor(WPRGB(200, 0, 0), true, idx));
  EXPECT_EQ(idx, 17) << "new entries start at 17; 16 is never assigned";
  EXPECT_EQ(h.ColorOf(17), WPRGB(200, 0, 0));
  EXPECT_TRUE(h.FindColor(WPRGB(200, 0, 0), true, idx));
  EXPECT_EQ(idx, 17);
  // Indexes outside the table, above or below, read as colour 0 instead of failing.
  EXPECT_EQ(h.ColorOf(300), 0u);
  EXPECT_EQ(h.ColorOf(-1), 0u);
}

// Every entry from 16 to 255 is filled with a colour (i,0,i), so no free entry is left for a new
// colour.
TEST(TextHeaderColors, FullTableFallsBackToNearestOrFails) {
  TTextHeader h;
  int idx;
  for (int i = 16; i < 256; ++i)
    h.ColorEntryRef(i) = {static_cast<uint8_t>(i), 0, static_cast<uint8_t>(i), true};
  // No free entry: the nearest entry is used whatever the distance.
  EXPECT_TRUE(h.FindColor(WPRGB(1, 250, 1), true, idx));
  EXPECT_EQ(idx, 8) << "lime is nearest";
  // Compact 16-colour mode only considers 0..15.
  TTextHeader compact;
  // With the flag false only the 16 base entries are searched, so even a fresh header picks base
  // entry 8.
  EXPECT_TRUE(compact.FindColor(WPRGB(1, 250, 1), false, idx));
  EXPECT_EQ(idx, 8);
}

// RoundTabPos snaps to a step that depends on UsedUnit, and only once a device resolution is
// known.
TEST(TextHeaderTabs, RoundingFollowsTheUnitStep) {
  TTextHeader h;
  h.UsedUnit = UnitIn;
  EXPECT_EQ(h.RoundTabPos(100), 100) << "no rounding without a device";
  h.SetDeviceResolution(96, 96);
  struct Case {
    int32_t in, out;
  };
  // For inches the step is 90 twips: 100 and 50 go to 90, 3 goes to 0, 1000 goes to 990 (11 steps)
  // and 720 (8 steps) stays.
  for (Case c : {Case{100, 90}, Case{50, 90}, Case{3, 0}, Case{720, 720}, Case{1000, 990}}) {
    EXPECT_EQ(h.RoundTabPos(c.in), c.out) << c.in;
  }
  // The usable width is the layout width less both margins. A tab 60 twips short of that width is
  // placed on it, not on the nearest step.
  const int32_t edge = h.LayoutWidth() - h.LeftMargin() - h.RightMargin();
  EXPECT_EQ(h.RoundTabPos(edge - 60), edge) << "near the right edge snaps onto it";
  h.UsedUnit = UnitCm;
  // In centimetres the step differs, and 200 comes out as 144.
  EXPECT_EQ(h.RoundTabPos(200), 144);
}

// AddTab refuses positions of zero or less with -1. TabOrder lists slots by position, so the tab
// added second (1000) comes first. Both new tabs join CurrentTabSet.
TEST(TextHeaderTabs, AddFindAndSortSlots) {
  TTextHeader h;
  h.ClearTabs();
  EXPECT_EQ(h.AddTab(0, 0), -1);
  EXPECT_EQ(h.AddTab(-5, 0), -1);
  int a = h.AddTab(2000, 1);
  int b = h.AddTab(1000, 0);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(h.TabOrder()[0], b);
  EXPECT_EQ(h.TabOrder()[1], a);
  EXPECT_TRUE(h.CurrentTabSet.Has(a) && h.CurrentTabSet.Has(b));
  int32_t pos = 2000;
  // Kind 4 acts as a wildcard. Asking for kind 0 at 2000 fails because that tab was added with
  // kind 1.
  EXPECT_EQ(h.FindTab(pos, 4), a) << "kind 4 matches any";
  EXPECT_EQ(h.FindTab(pos, 0), -1);
  EXPECT_EQ(h.AddTab(2000, 1), a) << "same position and kind reuse the slot";
  // NewTabSetAdd reuses slot b but starts a fresh current set holding only that tab, so a drops
  // out of it.
  EXPECT_EQ(h.NewTabSetAdd(1000, 0), b);
  EXPECT_FALSE(h.CurrentTabSet.Has(a));
}

// With inch rounding a position of 3 rounds to 0. FindTab still reports no slot for it, and AddTab
// stores the unrounded 3.
TEST(TextHeaderTabs, PositionRoundingToZeroNeverMatchesAFreeSlot) {
  TTextHeader h;
  h.ClearTabs();
  h.UsedUnit = UnitIn;
  h.SetDeviceResolution(96, 96);
  int32_t pos = 3;
  EXPECT_EQ(h.FindTab(pos, 4), -1);
  int slot = h.AddTab(3, 0);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(h.TabPos(slot), 3) << "a tab that would round to 0 keeps its position";
}

// The table holds 64 tabs. A 65th add calls OnTabTableFull exactly once; if the handler frees
// nothing, the add returns -1.
TEST(TextHeaderTabs, FullTableCallsPurgeOnceThenRefuses) {
  TTextHeader h;
  h.ClearTabs();
  for (int i = 1; i <= 64; ++i) ASSERT_GE(h.AddTab(i * 1000, 0), 0);
  int calls = 0;
  h.OnTabTableFull = [&] { ++calls; };
  EXPECT_EQ(h.AddTab(99000, 0), -1);
  EXPECT_EQ(calls, 1);
  // When the handler frees slot 5, the add retries and takes that slot.
  h.OnTabTableFull = [&] { h.FreeTab(5); };
  EXPECT_EQ(h.AddTab(99000, 0), 5);
}

// A4 is 11906 x 16838 in the header's units. Landscape swaps only the Layout dimensions, so
// PageWidth and PageHeight stay in portrait terms.
TEST(TextHeaderPage, PageSizesAndOrientation) {
  TTextHeader h;
  h.SetPageSize(wp_DinA4);
  EXPECT_EQ(h.PageWidth(), 11906);
  EXPECT_EQ(h.PageHeight(), 16838);
  h.SetLandscape(true);
  EXPECT_EQ(h.LayoutWidth(), 16838);
  EXPECT_EQ(h.PageWidth(), 11906) << "page width stays in portrait terms";
  // In landscape the page width becomes the layout height. A width that fits no known paper turns
  // DefaultPageSize to custom.
  h.SetPageWidth(12000);
  EXPECT_EQ(h.LayoutHeight(), 12000);
  EXPECT_EQ(h.DefaultPageSize(), wp_Custom);
}

TEST(TextHeaderPage, PaperRecognition) {
  int index = -1;
  // Sizes are matched with a tolerance: a height of 16781, 57 short of A4's 16838, still counts as
  // A4. The code is returned and the table index is written to the out parameter.
  EXPECT_EQ(TTextHeader::PaperForSize(11906, 16781, index), 9);
  EXPECT_EQ(index, wp_DinA4);
  EXPECT_EQ(TTextHeader::PaperForSize(12240, 15840, index), 1);
  // An unknown size returns -1 and resets the index to 0.
  EXPECT_EQ(TTextHeader::PaperForSize(5000, 5000, index), -1);
  EXPECT_EQ(index, 0);
}

// SetMarginHeader stores the value as given. RecalcDevice then raises the header distance to its
// minimum of 254.
TEST(TextHeaderPage, HeaderFooterDistancesHaveAMinimum) {
  TTextHeader h;
  h.SetMarginHeader(100);
  EXPECT_EQ(h.MarginHeader(), 100);
  h.RecalcDevice();
  EXPECT_EQ(h.MarginHeader(), 254);
}

// Each setter reports one change at once. Between BeginUpdate and EndUpdate changes are held back,
// and EndUpdate reports them all as a single notification.
TEST(TextHeaderPage, ChangeNotificationsHonourTheLock) {
  TTextHeader h;
  int changes = 0;
  h.OnChange = [&](int) { ++changes; };
  h.SetLeftMargin(1000);
  EXPECT_EQ(changes, 1);
  h.BeginUpdate();
  h.SetRightMargin(1000);
  h.SetTopMargin(1000);
  EXPECT_EQ(changes, 1);
  h.EndUpdate();
  EXPECT_EQ(changes, 2);
}

// Assign copies the font and colour tables, the margins and StoreOptions, but the target keeps its
// own UsedUnit.
TEST(TextHeaderPage, AssignCopiesTablesAndPageButNotUnit) {
  TTextHeader a, b;
  a.FindFont("Courier New", 0);
  int idx;
  a.FindColor(WPRGB(10, 20, 30), true, idx);
  a.SetLeftMargin(777);
  a.UsedUnit = UnitPt;
  a.StoreOptions |= soHardLineBreaks;
  b.Assign(a);
  // The index is looked up in a, and b must hold the same name at that index, so the table order
  // is copied as well.
  EXPECT_EQ(b.Font(a.FindFontAny("Courier New")).Name, "Courier New");
  EXPECT_EQ(b.ColorOf(idx), WPRGB(10, 20, 30));
  EXPECT_EQ(b.LeftMargin(), 777);
  EXPECT_NE(b.UsedUnit, UnitPt);
  EXPECT_TRUE(b.StoreOptions & soHardLineBreaks);
}

}  // namespace
}  // namespace lumaro
