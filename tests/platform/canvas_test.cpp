// The recording canvas and the geometry helpers every canvas shares.
#include <gtest/gtest.h>

#include "platform/WPCanvas.h"
#include "platform/WPRecordingCanvas.h"

namespace lumaro {
namespace {

// Seven calls are recorded, but only four of them draw. Ops() keeps everything. DrawOps() leaves
// out the SetFont, SetTextColor and SetPen entries, so its indices run fill, text, line, image.
TEST(RecordingCanvasTest, RecordsCallsInOrderWithTheirState) {
  TWPRecordingCanvas c;
  TWPFontSpec arial = TWPFontSpec::FromPoints("Arial", 12, true);
  const TWPColor red = TWPColor::Rgb(255, 0, 0);
  c.FillRect({0, 0, 100, 50}, kWPWhite);
  c.SetFont(arial);
  c.SetTextColor(red);
  // Positions are the running edges from the start x: 10, then 10+5=15, then 15+6=21. That is one
  // more entry than there are advances, which the text op's X check expects.
  std::vector<int32_t> x = AdvancesToPositions(10, std::vector<int32_t>{5, 6});
  c.DrawText(U"ab", x, 40);
  // The line op keeps the pen that was current when DrawLine was called, so its style and width
  // can be checked later through State.Pen.
  c.SetPen({red, 2, TWPPenStyle::ZigZag});
  c.DrawLine({10, 42}, {21, 42});
  c.DrawImage({0, 0, 8, 8}, TWPImage::Filled(2, 3, 0xFF00FF00));

  const auto& ops = c.Ops();
  ASSERT_EQ(ops.size(), 7u);
  EXPECT_EQ(ops[0].Kind, TWPCanvasOpKind::FillRect);
  EXPECT_EQ(ops[0].Rect, (TWPRect{0, 0, 100, 50}));
  EXPECT_EQ(ops[0].Color, kWPWhite);

  std::vector<TWPCanvasOp> draws = c.DrawOps();
  ASSERT_EQ(draws.size(), 4u);
  const TWPCanvasOp& text = draws[1];
  EXPECT_EQ(text.Kind, TWPCanvasOpKind::DrawText);
  EXPECT_EQ(text.Text, U"ab");
  EXPECT_EQ(text.X, (std::vector<int32_t>{10, 15, 21}));
  EXPECT_EQ(text.Baseline, 40);
  EXPECT_EQ(text.Color, red);
  EXPECT_EQ(text.State.Font, arial);
  const TWPCanvasOp& line = draws[2];
  EXPECT_EQ(line.Kind, TWPCanvasOpKind::DrawLine);
  EXPECT_EQ(line.State.Pen.Style, TWPPenStyle::ZigZag);
  EXPECT_EQ(line.State.Pen.Width, 2);
  EXPECT_EQ(line.Points, (std::vector<TWPPoint>{{10, 42}, {21, 42}}));
  EXPECT_EQ(draws[3].ImageWidth, 2);
  EXPECT_EQ(draws[3].ImageHeight, 3);
}

// Save snapshots the transform, the font and the clip depth. Restore brings all three back,
// however many clips were pushed in between.
TEST(RecordingCanvasTest, SaveRestoreAndClipsNest) {
  TWPRecordingCanvas c;
  c.Save();
  c.Scale(2, 3);
  c.Translate(10, 20);
  c.SetFont(TWPFontSpec::FromPoints("Arial", 10));
  c.PushClip({0, 0, 50, 50});
  c.PushClip({10, 10, 20, 20});
  c.FillRect({0, 0, 1, 1}, kWPBlack);
  // ClipDepth counts the clips on the stack at the time of the call, not their intersection.
  EXPECT_EQ(c.Ops().back().ClipDepth, 2);
  // The translation is applied inside the earlier scale, so the expected offsets are 10·2 = 20 and
  // 20·3 = 60.
  EXPECT_EQ(c.State().Transform, (TWPTransform{2, 3, 20, 60}));
  c.PopClip();
  c.FillRect({0, 0, 1, 1}, kWPBlack);
  EXPECT_EQ(c.Ops().back().ClipDepth, 1);
  c.Restore();  // drops the remaining clip, the transform and the font
  c.FillRect({0, 0, 1, 1}, kWPBlack);
  EXPECT_EQ(c.Ops().back().ClipDepth, 0);
  EXPECT_EQ(c.State().Transform, TWPTransform{});
  EXPECT_TRUE(c.State().Font.Family.empty());
  // Unbalanced calls do nothing harmful.
  c.Restore();
  c.PopClip();
  EXPECT_EQ(c.OpsOf(TWPCanvasOpKind::FillRect).size(), 3u);
  c.Clear();
  EXPECT_TRUE(c.Ops().empty());
}

TEST(CanvasHelpersTest, ZigZagRisesAndFallsAlongTheLine) {
  // With step 3 and height 2, points fall at x = 0, 3, 6, 9 and alternate between the line and 2
  // below it (larger y). The end point at x = 10 is 1 of 3 units into the fall from 12 back to 10,
  // so its y is 12 − 2/3, rounded to 11.
  std::vector<TWPPoint> p = ZigZagPoints({0, 10}, {10, 10}, 3, 2);
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[0], (TWPPoint{0, 10}));
  EXPECT_EQ(p[1], (TWPPoint{3, 12}));
  EXPECT_EQ(p[2], (TWPPoint{6, 10}));
  EXPECT_EQ(p[3], (TWPPoint{9, 12}));
  // The end lies on the line's end, a third of the way back up.
  EXPECT_EQ(p[4].X, 10);
  EXPECT_EQ(p[4].Y, 11);
  for (const TWPPoint& q : p) {
    EXPECT_GE(q.Y, 10);
    EXPECT_LE(q.Y, 12);
  }
  // A vertical line zig-zags sideways; a zero-length one is a single point.
  std::vector<TWPPoint> v = ZigZagPoints({5, 0}, {5, 9}, 3, 2);
  // For a line running down, the offset turns a quarter turn and goes sideways to smaller x: 5 − 2
  // = 3, one step (3) along.
  EXPECT_EQ(v[1], (TWPPoint{3, 3}));
  EXPECT_EQ(ZigZagPoints({1, 1}, {1, 1}, 3, 2).size(), 1u);
  EXPECT_GE(ZigZagPoints({0, 0}, {4, 0}, 0, 2).size(), 2u);  // a step below 1 acts as 1
}

TEST(CanvasHelpersTest, DashPatterns) {
  EXPECT_TRUE(PenDashPattern(TWPPenStyle::Solid).empty());
  EXPECT_TRUE(PenDashPattern(TWPPenStyle::ZigZag).empty());
  EXPECT_EQ(PenDashPattern(TWPPenStyle::Dot).size(), 2u);
  EXPECT_EQ(PenDashPattern(TWPPenStyle::DashDot).size(), 4u);
  // Each pattern alternates on and off lengths: Dot has one pair and DashDot has two. Solid and
  // ZigZag have no pattern at all.
  EXPECT_GT(PenDashPattern(TWPPenStyle::Dash)[0], PenDashPattern(TWPPenStyle::Dot)[0]);
}

}  // namespace
}  // namespace lumaro
