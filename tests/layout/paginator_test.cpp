// Pagination with the fake measurer: page breaks, keep rules, hard breaks, table
// rows, header and footer room, and the room of the page views and gaps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <tuple>

#include "LayoutTestDoc.h"
#include "model/WPTables.h"

namespace lumaro {
namespace {

using test::LayoutDoc;

// Page body 2000 high, one-line paragraphs 200 high: ten lines a page.
void AddLines(LayoutDoc& d, int n, const char32_t* text = U"line") {
  // On a fresh LayoutDoc the first call fills the document's initial paragraph, so n calls leave
  // exactly n paragraphs, numbered 0 to n-1 as the page tests expect.
  for (int i = 0; i < n; ++i) d.Add(text);
}

// Gives each page's first paragraph in page order, so one vector comparison checks both the number
// of pages and where each page starts.
std::vector<int32_t> FirstPars(TWPRTFTextPaint& doc) {
  std::vector<int32_t> v;
  for (const TWPPageInfo& p : doc.Paginator().Pages()) v.push_back(p.FirstPar);
  return v;
}

TWPSpecialTextProperty* AddHeaderText(TWPRTFTextPaint& doc, TWPPagePropertyRange range,
                                      TWPPagePropertyKind kind, int lines) {
  TWPSpecialTextProperty* item = doc.AddHeaderFooter(range, kind);
  for (int i = 0; i < lines; ++i) {
    // par is filled completely before it is moved into the item's chain and is not used after the
    // move.
    auto par = doc.CreateParagraph();
    TAttr a;
    a.Size = 10;
    par->Insert(0, U"head", InternAttr(a));
    par->SetEndAttr(a);
    par->ResetLines();
    item->Chain().Append(std::move(par));
  }
  return item;
}

// An empty document still has one page. Ten 200-high lines fill the 2000-high body exactly and
// still fit on it, and after a full layout the cached count agrees.
TEST(Pagination, EmptyAndShortDocumentsHaveOnePage) {
  LayoutDoc d;
  d.Layout();
  EXPECT_EQ(d.doc->PageCount(), 1);
  AddLines(d, 10);
  d.Layout();
  EXPECT_EQ(d.doc->PageCount(), 1);
  EXPECT_EQ(d.doc->CachedPageCount, 1);
}

// Page indices are zero-based: PageQuery(2) gives the third page's first paragraph and line, and
// index 3, past the last page, returns false. Only a break found by filling the body sets
// lfPageBreak on the first line of the new page.
TEST(Pagination, BreaksWhenTheBodyIsFullAndAnswersPageQueries) {
  LayoutDoc d;
  AddLines(d, 25);
  d.Layout();
  EXPECT_EQ(d.doc->PageCount(), 3);
  EXPECT_EQ(FirstPars(*d.doc), (std::vector<int32_t>{0, 10, 20}));
  TParagraph* par = nullptr;
  int32_t line = -1;
  ASSERT_TRUE(d.doc->PageQuery(2, par, line));
  EXPECT_EQ(par->SeqNr, 20);
  EXPECT_EQ(line, 0);
  EXPECT_FALSE(d.doc->PageQuery(3, par, line));
  EXPECT_TRUE(d.doc->Body().At(10)->Line(0).LineFlags & lfPageBreak);
  EXPECT_EQ(d.doc->Body().At(24)->Line(0).PageIndex, 2);
  // The model's own page count agrees (line flags and hard breaks).
  EXPECT_EQ(static_cast<const TWPRTFText&>(*d.doc).TWPRTFText::PageCount(), 3);
}

// The hard break on paragraph 0 adds no empty page in front. The break on paragraph 2 starts page
// 2 with HardBreak set, but its line gets no lfPageBreak, which marks only breaks found by filling
// the body.
TEST(Pagination, HardPageBreaks) {
  LayoutDoc d;
  AddLines(d, 4);
  d.doc->Body().At(0)->Flags |= pfPageBreak;  // no empty first page
  d.doc->Body().At(2)->Flags |= pfPageBreak;
  d.Layout();
  EXPECT_EQ(FirstPars(*d.doc), (std::vector<int32_t>{0, 2}));
  EXPECT_TRUE(d.doc->Paginator().Pages()[1].HardBreak);
  EXPECT_FALSE(d.doc->Body().At(2)->Line(0).LineFlags & lfPageBreak);
}

TEST(Pagination, KeepTogetherMovesAParagraphThatDoesNotFit) {
  LayoutDoc d(1000);
  AddLines(d, 9);
  TParagraph* p = d.Add(U"aaaa bbbb cccc dddd");  // two lines
  p->Flags |= pfKeep;
  d.Layout();
  ASSERT_EQ(p->LineCount(), 2);
  EXPECT_EQ(FirstPars(*d.doc), (std::vector<int32_t>{0, 9}));
  // Without the keep rule the paragraph splits after its first line.
  p->Flags &= ~pfKeep;
  d.Layout();
  EXPECT_EQ(d.doc->Paginator().Pages()[1].FirstPar, 9);
  EXPECT_EQ(d.doc->Paginator().Pages()[1].FirstLine, 1);
}

TEST(Pagination, KeepTogetherTallerThanAPageIsBrokenLineByLine) {
  LayoutDoc d(1000, 600);  // three lines a page
  AddLines(d, 1);
  TParagraph* p = d.Add(U"aaaa bbbb cccc dddd eeee ffff gggg");
  p->Flags |= pfKeep;
  d.Layout();
  ASSERT_EQ(p->LineCount(), 4);
  const auto& pages = d.doc->Paginator().Pages();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[1].FirstPar, 1);
  EXPECT_EQ(pages[1].FirstLine, 0);
  EXPECT_EQ(pages[2].FirstLine, 3);
}

// Paragraphs 7, 8 and 9 fill the page to 2000. Because each keeps with the next, the whole chain
// moves with paragraph 10 and page 2 starts at 7.
TEST(Pagination, KeepWithNextChainMovesTogether) {
  LayoutDoc d;
  AddLines(d, 7);
  for (int i = 0; i < 3; ++i) d.Add(U"keep")->Flags |= pfKeepNext;
  d.Add(U"next");  // paragraph 10: would start page 2
  d.Layout();
  EXPECT_EQ(FirstPars(*d.doc), (std::vector<int32_t>{0, 7}));
}

// Below eight lines (1600) only 400 is left. The row needs at least two cell lines plus 60, so it
// cannot fit there. InsertRow returns the row's first cell paragraph, and Next() is the second
// cell.
TEST(Pagination, TableRowsAreNeverSplitAndCellsShareTheirTop) {
  LayoutDoc d(3000);
  AddLines(d, 8);
  TParProps cells[2];
  cells[0].Text = U"one";
  cells[1].Text = std::u32string(40, U'x');  // several lines in a half-width cell
  TParagraph* first = InsertRow(*d.doc, d.doc->Body().Last(), cells);
  ASSERT_TRUE(first);
  d.Layout();
  TParagraph* second = first->Next();
  ASSERT_GT(second->LineCount(), 1);
  EXPECT_EQ(first->Line(0).Top, second->Line(0).Top);
  const TWPRowInfo* row = d.doc->Paginator().RowOf(first->SeqNr);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->Height, 200 * second->LineCount() + 60);  // 30 above and below the text
  // The row does not fit below eight lines: it starts page 2 as a whole.
  EXPECT_EQ(FirstPars(*d.doc), (std::vector<int32_t>{0, first->SeqNr}));
  EXPECT_EQ(second->Line(0).PageIndex, 1);
}

// The body is 3000 - 500 - 500 = 2000. A header counts from the header distance: one line ends at
// 254 + 200 = 454, inside the 500 margin. Three lines end at 854, so the body starts at 854 and
// loses 354.
TEST(Pagination, HeaderAndFooterRoom) {
  // Page 3000 high, margins 500 above and below, header distance 254.
  LayoutDoc d(1000, 3000);
  d.doc->Header().SetTopMargin(500);
  d.doc->Header().SetBottomMargin(500);
  d.doc->Header().SetMarginHeader(254);
  AddLines(d, 30);
  d.Layout();
  EXPECT_EQ(d.doc->Paginator().Pages()[0].BodyHeight, 2000);
  // A one-line header (254 + 200) fits in the top margin: no change.
  AddHeaderText(*d.doc, wpraOnAllPages, wpIsHeader, 1);
  d.Layout();
  EXPECT_EQ(d.doc->Paginator().Pages()[0].BodyHeight, 2000);
  // Three lines (254 + 600) exceed it by 354.
  d.doc->HeaderFooters().Clear();
  AddHeaderText(*d.doc, wpraOnAllPages, wpIsHeader, 3);
  d.Layout();
  EXPECT_EQ(d.doc->Paginator().Pages()[0].BodyHeight, 2000 - 354);
  EXPECT_EQ(d.doc->Paginator().Pages()[0].BodyOffset, 854);
  // Not on the first page: page 1 is taller.
  d.doc->Settings().PrintHeaderFooter = wprNotOnFirstPage;
  d.Layout();
  EXPECT_EQ(d.doc->Paginator().Pages()[0].BodyHeight, 2000);
  EXPECT_EQ(d.doc->Paginator().Pages()[1].BodyHeight, 2000 - 354);
  // Outside the margins the whole header is taken from the body.
  d.doc->Settings().PrintHeaderFooter = wprOnAllPages;
  d.doc->Header().PrintHeaderFooterInPageMargins = false;
  d.Layout();
  EXPECT_EQ(d.doc->Paginator().Pages()[0].BodyHeight, 2000 - 854);
}

// 35 lines make four pages. Page index 0 takes the first-page text. Index 1, the second page, is
// even, so it takes the even text. Index 2, the third page, is odd, so it falls back to the
// all-pages text.
TEST(Pagination, FirstPageAndOddEvenTextsFollowTheDocumentChoice) {
  LayoutDoc d;
  AddLines(d, 35);
  auto* all = AddHeaderText(*d.doc, wpraOnAllPages, wpIsHeader, 1);
  auto* firstPage = AddHeaderText(*d.doc, wpraOnFirstPage, wpIsHeader, 1);
  auto* even = AddHeaderText(*d.doc, wpraOnEvenPages, wpIsHeader, 1);
  d.Layout();
  const auto& pages = d.doc->Paginator().Pages();
  ASSERT_GE(pages.size(), 3u);
  EXPECT_EQ(pages[0].Header, firstPage);
  EXPECT_EQ(pages[1].Header, even);
  EXPECT_EQ(pages[2].Header, all);
  d.doc->Settings().PrintHeaderFooter = wprNever;
  d.Layout();
  EXPECT_EQ(d.doc->Paginator().Pages()[0].Header, nullptr);
}

// With YOffset 100 the gap between pages is 200, twice the offset. It is stored as SpaceBelow on
// the last line of page 1 (paragraph 9), which pushes paragraph 10 down by that amount.
TEST(Pagination, PageGapAddsTheGapBetweenPages) {
  LayoutDoc d;
  AddLines(d, 15);
  d.Layout();
  const int32_t plain = d.doc->Body().At(10)->Line(0).Top - d.doc->Body().At(9)->Line(0).Top;
  d.doc->Settings().LayoutMode = wplayPageGap;
  d.doc->Settings().YOffset = 100;
  d.Layout();
  const int32_t gapped = d.doc->Body().At(10)->Line(0).Top - d.doc->Body().At(9)->Line(0).Top;
  EXPECT_EQ(gapped - plain, 200);
  EXPECT_EQ(d.doc->Body().At(9)->Line(0).SpaceBelow, 200);
}

// The body is 3000 - 400 - 600 = 2000, ten lines, so 23 lines make three pages. Each page takes
// 3000 + 2 x 100 = 3200 and the first starts at the offset 100. Paragraph 10 opens page 2 at 3300
// + 400.
TEST(Pagination, PageViewsGiveEveryPageItsPaperHeightPlusTheGap) {
  LayoutDoc d(1000, 3000);
  d.doc->Header().SetTopMargin(400);
  d.doc->Header().SetBottomMargin(600);
  AddLines(d, 23);
  d.doc->Settings().LayoutMode = wplayLayout;
  d.doc->Settings().YOffset = 100;
  d.Layout();
  const auto& pages = d.doc->Paginator().Pages();
  ASSERT_EQ(pages.size(), 3u);
  for (size_t k = 0; k < pages.size(); ++k) {
    EXPECT_EQ(pages[k].PageTop, 100 + static_cast<int64_t>(k) * 3200) << k;
    EXPECT_EQ(pages[k].BodyTop, pages[k].PageTop + 400);
  }
  EXPECT_EQ(d.doc->DocumentHeight(), 3 * 3200);
  EXPECT_EQ(d.doc->Body().At(10)->Line(0).Top, 3200 + 100 + 400);
}

// No page is broken for height here, so paragraph 9 gets no gap and paragraphs 0 to 21 share page
// 0. Only the hard break before paragraph 22 adds the gap of 2 x 50 below paragraph 21.
TEST(Pagination, ManualBreakModeCountsOnlyHardBreaks) {
  LayoutDoc d;
  AddLines(d, 25);
  d.doc->Body().At(22)->Flags |= pfPageBreak;
  d.doc->Settings().LayoutMode = wplayShowManualPageBreaks;
  d.doc->Settings().YOffset = 50;
  d.Layout();
  EXPECT_EQ(d.doc->Body().At(21)->Line(0).PageIndex, 0);
  EXPECT_EQ(d.doc->Body().At(22)->Line(0).PageIndex, 1);
  EXPECT_EQ(d.doc->Body().At(9)->Line(0).SpaceBelow, 0);
  EXPECT_EQ(d.doc->Body().At(21)->Line(0).SpaceBelow, 100);
}

// After ReformatAll only a few windows of paragraphs are formatted and the rest stay pending, so
// CachedPageCount is only an estimate. PageQuery(7) formats up to paragraph 70 and leaves the rest
// pending. PageCount() formats everything and gives 500 / 10 = 50 pages.
TEST(LazyFormatting, FormatsFourWindowsFirstAndTheRestOnDemand) {
  LayoutDoc d;
  AddLines(d, 500);
  d.doc->Settings().WindowHeight = 1000;  // five lines
  d.doc->ReformatAll();
  EXPECT_LE(d.doc->FormattedParagraphs(), 25);
  EXPECT_TRUE(d.doc->HasPending());
  EXPECT_GT(d.doc->CachedPageCount, 1);  // an estimate
  // Painting or querying page 7 lays out what it needs, not more.
  TParagraph* par = nullptr;
  int32_t line = 0;
  ASSERT_TRUE(d.doc->PageQuery(7, par, line));
  EXPECT_EQ(par->SeqNr, 70);
  EXPECT_TRUE(d.doc->HasPending());
  EXPECT_EQ(d.doc->PageCount(), 50);
  EXPECT_FALSE(d.doc->HasPending());
}

// "xaaa bbb" (800) still fits in 1000, so only characters change. "cccc xaaa bbb" (1300) wraps to
// two lines, which pushes paragraph 16 down one line and makes 31 lines, four pages.
TEST(LazyFormatting, TypingReformatsOneParagraphAndPaginatesOnlyWhenHeightsChange) {
  LayoutDoc d(1000);
  AddLines(d, 30, U"aaa bbb");
  d.Layout();
  TParagraph* p = d.doc->Body().At(15);
  const int32_t top16 = d.doc->Body().At(16)->Line(0).Top;
  p->Insert(0, U"x", p->AttrIndex(0));
  EXPECT_EQ(d.doc->ReformatAfterEdit(p), wpchCharacters);
  p->Insert(0, U"cccc ", p->AttrIndex(0));
  EXPECT_EQ(d.doc->ReformatAfterEdit(p), wpchLineCount);
  EXPECT_EQ(d.doc->Body().At(16)->Line(0).Top, top16 + 200);
  EXPECT_EQ(d.doc->PageCount(), 4);
}

}  // namespace
}  // namespace lumaro

namespace lumaro {
namespace {

// Each page holds ten 200-high lines, so y = 450 falls in paragraph 2, and a y above the first
// line still finds paragraph 0. The 200 gap after page 1 belongs to paragraph 9. In the row, x
// chooses the cell: 2500 hits the right cell and 100 the left.
TEST(HitTesting, LineAtFindsLinesAndCellsByViewPosition) {
  test::LayoutDoc d(3000);
  for (int i = 0; i < 14; ++i) d.Add(U"line");
  TParProps cells[2];
  cells[0].Text = U"left";
  cells[1].Text = U"right";
  TParagraph* first = InsertRow(*d.doc, d.doc->Body().Last(), cells);
  d.doc->Settings().LayoutMode = wplayPageGap;
  d.doc->Settings().YOffset = 100;
  d.Layout();
  TParagraph* par = nullptr;
  int32_t line = -1;
  ASSERT_TRUE(d.doc->LineAt(0, 450, par, line));
  EXPECT_EQ(par->SeqNr, 2);
  ASSERT_TRUE(d.doc->LineAt(0, -50, par, line));
  EXPECT_EQ(par->SeqNr, 0);
  // In the gap after page 1 (lines 0..9 end at 2000): still the page's last line.
  ASSERT_TRUE(d.doc->LineAt(0, 2100, par, line));
  EXPECT_EQ(par->SeqNr, 9);
  ASSERT_TRUE(d.doc->LineAt(0, 2200, par, line));
  EXPECT_EQ(par->SeqNr, 10);
  const int64_t rowY = first->Line(0).Top + 10;
  ASSERT_TRUE(d.doc->LineAt(2500, rowY, par, line));
  EXPECT_EQ(par, first->Next());
  ASSERT_TRUE(d.doc->LineAt(100, rowY, par, line));
  EXPECT_EQ(par, first);
}

}  // namespace
}  // namespace lumaro

namespace lumaro {
namespace {

// Records where each line and page ended up. Only the lfPageBreak bit of LineFlags is kept, so
// other line flags, such as lfTextChanged, are left out of the comparison.
struct Snapshot {
  std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, uint16_t>> lines;
  std::vector<std::tuple<int32_t, int32_t, bool, int64_t, int64_t>> pages;
  int64_t height = 0;
  bool operator==(const Snapshot&) const = default;
};

// Walks paragraphs in body order and pages in order, so two snapshots are equal only when every
// line and page matches one for one.
Snapshot Take(TWPRTFTextPaint& doc) {
  Snapshot s;
  for (int32_t p = 0; p < doc.Body().Count(); ++p)
    for (const TLine& l : doc.Body().At(p)->Lines())
      s.lines.emplace_back(l.Top, l.Height, l.PageIndex, l.SpaceAbove, l.SpaceBelow,
                           static_cast<uint16_t>(l.LineFlags & lfPageBreak));
  for (const TWPPageInfo& pg : doc.Paginator().Pages())
    s.pages.emplace_back(pg.FirstPar, pg.FirstLine, pg.HardBreak, pg.BodyTop, pg.PageTop);
  s.height = doc.DocumentHeight();
  return s;
}

// The fixed seed makes every run build the same documents and edits. If the variable holds no
// number, atoi gives 0 and no round runs. Rounds cycle through the first five layout modes. The
// 1200-high pages hold six lines.
TEST(Pagination, AfterAnEditTheShortPassEqualsAFullPass) {
  std::mt19937 rng(11);
  // LUMARO_LAYOUT_ROUNDS runs more rounds locally.
  const char* env = std::getenv("LUMARO_LAYOUT_ROUNDS");
  const int rounds = env ? std::atoi(env) : 12;
  for (int round = 0; round < rounds; ++round) {
    test::LayoutDoc d(1000, 1200);
    d.doc->Settings().LayoutMode = static_cast<TWPLayoutMode>(round % 5);
    d.doc->Settings().YOffset = 70;
    for (int i = 0; i < 80; ++i) {
      // Paragraphs get 1 to 30 characters, up to four lines at width 1000. Flags and table rows
      // are added at random.
      TParagraph* p = d.Add(std::u32string(1 + rng() % 30, U'a'));
      if (rng() % 9 == 0) p->Flags |= pfKeepNext;
      if (rng() % 11 == 0) p->Flags |= pfKeep;
      if (rng() % 17 == 0) p->Flags |= pfPageBreak;
      if (rng() % 13 == 0) {
        TParProps cells[2];
        cells[0].Text = U"cell";
        cells[1].Text = std::u32string(rng() % 40, U'b');
        InsertRow(*d.doc, d.doc->Body().Last(), cells);
      }
    }
    d.Layout();
    for (int edit = 0; edit < 25; ++edit) {
      // The modulo keeps the index inside the body. The paragraph may be a table cell.
      TParagraph* p = d.doc->Body().At(static_cast<int32_t>(rng() % d.doc->Body().Count()));
      switch (rng() % 3) {
        case 0:
          // An empty paragraph has no character at 0 to take an attribute from, so it uses its end
          // attribute.
          p->Insert(0, std::u32string(1 + rng() % 25, U'x'),
                    p->Empty() ? p->EndAttrIndex() : p->AttrIndex(0));
          break;
        case 1:
          if (p->Length() > 5) p->Erase(0, p->Length() / 2);
          break;
        default:
          p->SpaceBefore = static_cast<int32_t>(rng() % 3) * 150;
          break;
      }
      // After each edit, the state left by the short pass is compared with a full Paginate. ASSERT
      // stops at the first difference and reports the round and edit that caused it.
      d.doc->ReformatAfterEdit(p);
      const Snapshot incremental = Take(*d.doc);
      d.doc->Paginate();
      const Snapshot full = Take(*d.doc);
      ASSERT_TRUE(incremental == full) << "round " << round << " edit " << edit;
    }
  }
}

}  // namespace
}  // namespace lumaro
