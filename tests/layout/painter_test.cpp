// Painting on the recording canvas: what is drawn, where and in which order,
// with the fake measurer's exact widths (100 units a 10 pt character).
#include <gtest/gtest.h>

#include <algorithm>

#include "LayoutTestDoc.h"
#include "model/WPTables.h"
#include "platform/WPRecordingCanvas.h"

namespace lumaro {
namespace {

using test::LayoutDoc;
using Kind = TWPCanvasOpKind;

// Returns only the text draws, in the order they were painted, so index 0 is the first run on the
// page.
std::vector<TWPCanvasOp> Texts(const TWPRecordingCanvas& c) {
  return c.OpsOf(Kind::DrawText);
}

// Scans in painting order and returns the first text draw whose text is exactly the given string,
// or null. A run split differently, such as "abcdef" against "cd", is not found.
const TWPCanvasOp* FindText(const TWPRecordingCanvas& c, std::u32string_view text) {
  for (const TWPCanvasOp& op : c.Ops())
    if (op.Kind == Kind::DrawText && op.Text == text) return &op;
  return nullptr;
}

// Gets the op's position by pointer difference, so the op must point into this same canvas's
// Ops(), as one returned by FindText does.
size_t IndexOf(const TWPRecordingCanvas& c, const TWPCanvasOp* op) {
  return static_cast<size_t>(op - c.Ops().data());
}

// Page 3000 wide (margins 1000), 2000 high, no top margin.
TEST(Painting, PageDrawsPaperThenRunsAtTheLayoutPositions) {
  LayoutDoc d(1000);
  TParagraph* p = d.Add(U"ab cd");
  // Offsets 3 and 4 ("cd") become bold, which splits the line into the runs "ab " and "cd".
  p->SetAttr(3, d.Attr(10, afsBold));
  p->SetAttr(4, d.Attr(10, afsBold));
  d.Add(U"second");
  d.Layout();
  TWPRecordingCanvas c;
  // Printing, so no screen-only marks or highlights are mixed into the ops.
  d.doc->PaintPage(c, 0, {.Printing = true});
  const auto draws = c.DrawOps();
  ASSERT_FALSE(draws.empty());
  // The first draw is the paper, filled over the whole page before any text.
  EXPECT_EQ(draws[0].Kind, Kind::FillRect);
  EXPECT_EQ(draws[0].Rect, (TWPRect{0, 0, 3000, 2000}));
  const auto texts = Texts(c);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].Text, U"ab ");
  // X holds each character's start plus the run's end, so three characters give four values: 100
  // units each from the left margin 1000, with a at 1000, b at 1100, the space at 1200 and the end
  // at 1300.
  EXPECT_EQ(texts[0].X, (std::vector<int32_t>{1000, 1100, 1200, 1300}));
  EXPECT_EQ(texts[0].Baseline, 160);
  EXPECT_EQ(texts[1].Text, U"cd");
  EXPECT_TRUE(texts[1].State.Font.Bold);
  // The bold run starts where "ab " ended.
  EXPECT_EQ(texts[1].X.front(), 1300);
  EXPECT_EQ(texts[2].Text, U"second");
  // The second paragraph's line lies one 200-high line lower: 160 + 200 = 360.
  EXPECT_EQ(texts[2].Baseline, 360);
}

TEST(Painting, SelectionIsHighlightedOnScreenOnly) {
  LayoutDoc d(5000);
  TParagraph* p = d.Add(U"abcdef");
  d.Layout();
  // Offsets 2 up to 4 select "cd", so on screen the paragraph paints as three runs: "ab", "cd" and
  // "ef".
  d.doc->SelStart = {p, 2};
  d.doc->SelEnd = {p, 4};
  TWPRecordingCanvas c;
  // Default options paint for the screen, with Printing unset.
  TWPPaintOptions screen;
  d.doc->PaintPage(c, 0, screen);
  const TWPCanvasOp* sel = FindText(c, U"cd");
  ASSERT_TRUE(sel);
  EXPECT_EQ(sel->Color, screen.HighlightText);
  // The highlight fill comes before the text and covers exactly the run.
  auto fills = c.OpsOf(Kind::FillRect);
  auto hl = std::find_if(fills.begin(), fills.end(),
                         [&](const TWPCanvasOp& op) { return op.Color == screen.Highlight; });
  ASSERT_NE(hl, fills.end());
  // Characters 2 to 4 at 100 units each from the margin 1000 give x 1200..1400, over the full line
  // height 0..200.
  EXPECT_EQ(hl->Rect, (TWPRect{1200, 0, 1400, 200}));
  EXPECT_EQ(FindText(c, U"ab")->Color, kWPBlack);
  EXPECT_EQ(FindText(c, U"ef")->Color, kWPBlack);
  TWPRecordingCanvas printed;
  d.doc->PaintPage(printed, 0, {.Printing = true});
  // When printing the selection is ignored and the paragraph stays one unsplit run.
  EXPECT_TRUE(FindText(printed, U"abcdef"));
}

TEST(Painting, HiddenTextIsNotDrawnOnAnyOutputUnlessShown) {
  LayoutDoc d(5000);
  TParagraph* p = d.Add(U"ab");
  // Inserts the hidden word between a and b, at offset 1.
  p->Insert(1, U"SECRET", InternAttr(d.Attr(10, afsHidden)));
  d.Layout();
  for (bool printing : {false, true}) {
    TWPRecordingCanvas c;
    d.doc->PaintPage(c, 0, {.Printing = printing});
    for (const TWPCanvasOp& op : Texts(c))
      for (char32_t ch : op.Text) EXPECT_TRUE(ch < U'A' || ch > U'Z') << printing;
    ASSERT_TRUE(FindText(c, U"a"));
    // Hidden text takes no width: b starts right after a, at 1000 + 100.
    EXPECT_EQ(FindText(c, U"b")->X.front(), 1100);
  }
  // The flag is set and then announced through SettingsChanged before painting; after that even
  // the printed page shows the hidden word.
  d.doc->Settings().ViewOptions |= wpShowInvisibleText;
  d.doc->SettingsChanged();
  TWPRecordingCanvas shown;
  d.doc->PaintPage(shown, 0, {.Printing = true});
  EXPECT_TRUE(FindText(shown, U"SECRET"));
}

TEST(Painting, UnderlinesFollowTheirRunAndHyperlinksAreDotted) {
  LayoutDoc d(5000);
  TParagraph* p = d.Add(U"plain link");
  // Offsets 6 to 9, the word "link", get the hyperlink style.
  for (int i = 6; i < 10; ++i) p->SetAttr(i, d.Attr(10, afsHyperLink));
  d.Layout();
  TWPRecordingCanvas c;
  d.doc->PaintPage(c, 0, {.Printing = true});
  const TWPCanvasOp* link = FindText(c, U"link");
  ASSERT_TRUE(link);
  const auto& ops = c.Ops();
  // Searches only after the link's text draw, so the underline must be painted after its own run.
  auto line = std::find_if(ops.begin() + static_cast<long>(IndexOf(c, link)), ops.end(),
                           [](const TWPCanvasOp& op) { return op.Kind == Kind::DrawLine; });
  ASSERT_NE(line, ops.end());
  // "link" starts at 1000 + 6 × 100 = 1600 and ends at 2000.
  EXPECT_EQ(line->Points[0].X, 1600);
  EXPECT_EQ(line->Points[1].X, 2000);
  EXPECT_GT(line->Points[0].Y, 160);  // below the baseline
  EXPECT_LE(line->Points[0].Y, 200);  // never below the line
  EXPECT_EQ(line->State.Pen.Style, TWPPenStyle::Dot);
  EXPECT_EQ(line->State.Pen.Color, TWPColor::Rgb(0, 0, 255));
}

TEST(Painting, SuperscriptIsRaisedByAThirdOfItsBase) {
  LayoutDoc d(5000);
  // A 20 pt base, so each character is 200 units wide and the line is taller than with 10 pt.
  TAttr big = d.Attr(20);
  TParagraph* p = d.Add(U"Ax", &big);
  // Only the "x" at offset 1 is superscript.
  p->SetAttr(1, d.Attr(20, afsSuper));
  d.Layout();
  TWPRecordingCanvas c;
  d.doc->PaintPage(c, 0, {.Printing = true});
  // Line base 320; the raised 2/3-size font has base 213.
  EXPECT_EQ(FindText(c, U"A")->Baseline, 320);
  // Integer division: 213 / 3 = 71, so the raised baseline is 249.
  EXPECT_EQ(FindText(c, U"x")->Baseline, 320 - 213 / 3);
  // Two thirds of 20 pt (400 twips) is 266.67, stored as 266.
  EXPECT_EQ(FindText(c, U"x")->State.Font.SizeTwips, 266);
}

TEST(Painting, AdjacentBorderedParagraphsShareOneBox) {
  LayoutDoc d(1000);
  TWPBorder b;
  b.Lines = brdPresent | brdBox;
  for (int i = 0; i < 3; ++i) d.Add(U"x")->Border = b;
  d.Layout();
  TWPRecordingCanvas c;
  d.doc->PaintPage(c, 0, {.Printing = true});
  int horizontal = 0, vertical = 0;
  for (const TWPCanvasOp& op : c.OpsOf(Kind::DrawLine)) {
    if (op.Points[0].Y == op.Points[1].Y) {
      ++horizontal;
      // Only the group's outer top (0) and bottom (600) get horizontal lines; no lines are drawn
      // between the paragraphs.
      EXPECT_TRUE(op.Points[0].Y == 0 || op.Points[0].Y == 600) << op.Points[0].Y;
    } else {
      ++vertical;
    }
  }
  EXPECT_EQ(horizontal, 2);  // top of the first, bottom of the last
  EXPECT_EQ(vertical, 6);    // left and right on every line
}

TEST(Painting, ShadingMixesTheColourWithWhite) {
  LayoutDoc d(1000);
  TParagraph* p = d.Add(U"x");
  // The colour index is 1 and the shading is 20 percent, so the fill is the colour mixed with
  // white: 255 × 80 / 100 = 204 for each channel the colour lacks.
  p->ParColor = 1;  // red
  p->ParShading = 20;
  d.Layout();
  TWPRecordingCanvas c;
  d.doc->PaintPage(c, 0, {.Printing = true});
  auto fills = c.OpsOf(Kind::FillRect);
  // fills[0] is the paper, so the paragraph's shading is the second fill.
  ASSERT_GE(fills.size(), 2u);
  EXPECT_EQ(fills[1].Color, TWPColor::Rgb(255, 204, 204));
  // It covers the text area between the margins, x 1000..2000, over the first line, y 0..200.
  EXPECT_EQ(fills[1].Rect, (TWPRect{1000, 0, 2000, 200}));
}

TEST(Painting, MarksForEmptyParagraphsAndTabsOnScreen) {
  LayoutDoc d(1000);
  TParagraph* empty = d.Add(U"");
  // An empty centred paragraph, whose paragraph mark must then sit at the centre of the text area.
  empty->Alignment = paralCenter;
  d.Add(U"a\tb");
  d.Layout();
  // View flags are set after Layout; only the painting reads them here.
  d.doc->Settings().ViewOptions |= wpShowCR | wpShowTAB;
  TWPRecordingCanvas c;
  d.doc->PaintPage(c, 0, {});
  const TWPCanvasOp* pilcrow = FindText(c, U"\u00B6");
  ASSERT_TRUE(pilcrow);
  // The text area spans 1000..2000, so its centre is 1500.
  EXPECT_EQ(pilcrow->X.front(), 1500);  // centred empty line
  // The tab arrow: a horizontal line inside the tab's cell (x 1100..1720).
  bool arrow = false;
  // "a" covers 1000..1100, and the next default stop is 720 past the margin, at 1720. The arrow
  // must lie in that cell, below y 200, that is, on the second paragraph's line.
  for (const TWPCanvasOp& op : c.OpsOf(Kind::DrawLine))
    if (op.Points[0].Y == op.Points[1].Y && op.Points[0].X >= 1100 && op.Points[1].X <= 1720 &&
        op.Points[0].Y > 200)
      arrow = true;
  EXPECT_TRUE(arrow);
  TWPRecordingCanvas printed;
  d.doc->PaintPage(printed, 0, {.Printing = true});
  // Printing draws no paragraph marks.
  EXPECT_FALSE(FindText(printed, U"\u00B6"));
}

TEST(Painting, GapShowsTheNextPageNumberAndTheKindOfBreak) {
  LayoutDoc d(1000);
  // Thirty-five 200-high lines fill more than three 2000-high pages, so the gap after page 3
  // exists.
  for (int i = 0; i < 35; ++i) d.Add(U"line");
  d.doc->Settings().LayoutMode = wplayPageGap;
  // Assignment replaces any other view flags, so only the page number shows in the gap.
  d.doc->Settings().ViewOptions = wpShowPageNRinGap;
  d.doc->Settings().YOffset = 200;
  d.Layout();
  TWPRecordingCanvas c;
  // The gap after page 3 (pages are 2000 high plus a 400 gap).
  d.doc->PaintRect(c, {0, 3 * 2400 - 400, 3000, 3 * 2400});
  const TWPCanvasOp* number = FindText(c, U" 4");
  ASSERT_TRUE(number);
  // X.back() is the run's end, so the number's right edge sits at the margin 1000.
  EXPECT_EQ(number->X.back(), 1000);  // right-aligned at the text's end
  auto lines = c.OpsOf(Kind::DrawLine);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().State.Pen.Style, TWPPenStyle::Dot);
  // The last line drawn is the dotted break line, and it stops where the number starts.
  EXPECT_EQ(lines.back().Points[1].X, number->X.front());
}

TEST(Painting, TableCellsDrawBordersAndGridLinesOnScreen) {
  LayoutDoc d(3000);
  TParProps cells[2];
  cells[0].Text = U"one";
  cells[1].Text = U"two";
  // Only the first cell gets a box border; the second has none.
  cells[0].Border.Lines = brdPresent | brdBox;
  // Inserts a two-cell row at the body's first paragraph.
  InsertRow(*d.doc, d.doc->Body().First(), cells);
  d.doc->Settings().ViewOptions = wpShowGridlines;
  d.Layout();
  TWPRecordingCanvas screen;
  d.doc->PaintPage(screen, 0, {});
  TWPPaintOptions def;
  int black = 0, grid = 0;
  for (const TWPCanvasOp& op : screen.OpsOf(Kind::DrawLine)) {
    if (op.State.Pen.Color == kWPBlack) ++black;
    if (op.State.Pen.Color == def.Gridline) ++grid;
  }
  // The four black lines are the first cell's box. The four grid-coloured lines are screen-only,
  // since printing leaves just four lines.
  EXPECT_EQ(black, 4);
  EXPECT_EQ(grid, 4);
  TWPRecordingCanvas printed;
  d.doc->PaintPage(printed, 0, {.Printing = true});
  EXPECT_EQ(printed.OpsOf(Kind::DrawLine).size(), 4u);
  // Both cells' text stands on one baseline.
  EXPECT_EQ(FindText(printed, U"one")->Baseline, FindText(printed, U"two")->Baseline);
}

TEST(Painting, HeaderAndFooterStandInTheirMargins) {
  // The second argument gives a page 3000 high, which the footer's expected position relies on.
  LayoutDoc d(1000, 3000);
  // Body margins are 600 top and bottom. Header and footer stand 300 from the page's edges.
  d.doc->Header().SetTopMargin(600);
  d.doc->Header().SetBottomMargin(600);
  d.doc->Header().SetMarginHeader(300);
  d.doc->Header().SetMarginFooter(300);
  d.Add(U"body");
  for (auto kind : {wpIsHeader, wpIsFooter}) {
    auto* item = d.doc->AddHeaderFooter(wpraOnAllPages, kind);
    auto par = d.doc->CreateParagraph();
    // Each paragraph gets its text and end attribute, and its lines are reset before it joins the
    // header or footer chain.
    par->Insert(0, kind == wpIsHeader ? U"head" : U"foot", InternAttr(d.Attr()));
    par->SetEndAttr(d.Attr());
    par->ResetLines();
    item->Chain().Append(std::move(par));
  }
  d.Layout();
  TWPRecordingCanvas c;
  d.doc->PaintPage(c, 0, {.Printing = true});
  // The header line's top is at 300, and its baseline lies 160 below.
  EXPECT_EQ(FindText(c, U"head")->Baseline, 300 + 160);
  // The footer's 200-high line ends 300 above the page bottom: top 2500, baseline 2660.
  EXPECT_EQ(FindText(c, U"foot")->Baseline, 3000 - 300 - 200 + 160);
  EXPECT_EQ(FindText(c, U"body")->Baseline, 600 + 160);
}

}  // namespace
}  // namespace lumaro
