// The recording canvas: every call kept as a value.
#include "platform/WPRecordingCanvas.h"

namespace lumaro {

// Appends an op stamped with the current clip depth and a copy of the state. Every caller changes
// state_ first, so State holds the state after the call. The returned reference is only good until
// the next Record, because emplace_back may reallocate ops_; callers fill it in at once.
TWPCanvasOp& TWPRecordingCanvas::Record(TWPCanvasOpKind kind) {
  TWPCanvasOp& op = ops_.emplace_back();
  op.Kind = kind;
  op.ClipDepth = clip_depth_;
  op.State = state_;
  return op;
}

// The pair goes on saved_ before recording, so the Save op's State matches what a later Restore
// brings back.
void TWPRecordingCanvas::Save() {
  saved_.emplace_back(state_, clip_depth_);
  Record(TWPCanvasOpKind::Save);
}

// A Restore without a matching Save leaves state and depth as they are but is still recorded.
// Tests can see it in the log even though nothing changed.
void TWPRecordingCanvas::Restore() {
  if (!saved_.empty()) {
    state_ = saved_.back().first;
    clip_depth_ = saved_.back().second;
    saved_.pop_back();
  }
  Record(TWPCanvasOpKind::Restore);
}

void TWPRecordingCanvas::Translate(double dx, double dy) {
  state_.Transform.Translate(dx, dy);
  TWPCanvasOp& op = Record(TWPCanvasOpKind::Translate);
  op.A = dx;
  op.B = dy;
}

void TWPRecordingCanvas::Scale(double sx, double sy) {
  state_.Transform.Scale(sx, sy);
  TWPCanvasOp& op = Record(TWPCanvasOpKind::Scale);
  op.A = sx;
  op.B = sy;
}

void TWPRecordingCanvas::SetUnitsPerInch(int32_t unitsPerInch) {
  state_.UnitsPerInch = unitsPerInch;
  Record(TWPCanvasOpKind::SetUnitsPerInch).A = unitsPerInch;
}

// The depth rises before Record, so the PushClip op carries the new depth: the first push at depth
// 0 records 1.
void TWPRecordingCanvas::PushClip(const TWPRect& rect) {
  ++clip_depth_;
  Record(TWPCanvasOpKind::PushClip).Rect = rect;
}

// An excluded rectangle does not count toward ClipDepth; only PushClip raises it.
void TWPRecordingCanvas::ExcludeClip(const TWPRect& rect) {
  Record(TWPCanvasOpKind::ExcludeClip).Rect = rect;
}

// Pops never go below the depth in force at the latest Save. With Save at depth 2, a PopClip
// leaves 2, so clips pushed outside that Save survive unbalanced pops inside it. The op is
// recorded either way.
void TWPRecordingCanvas::PopClip() {
  int floor = saved_.empty() ? 0 : saved_.back().second;
  if (clip_depth_ > floor) --clip_depth_;
  Record(TWPCanvasOpKind::PopClip);
}

void TWPRecordingCanvas::SetFont(const TWPFontSpec& font) {
  state_.Font = font;
  Record(TWPCanvasOpKind::SetFont);
}

void TWPRecordingCanvas::SetTextColor(TWPColor color) {
  state_.TextColor = color;
  Record(TWPCanvasOpKind::SetTextColor).Color = color;
}

void TWPRecordingCanvas::SetTextBackground(std::optional<TWPColor> color) {
  state_.TextBackground = color;
  // No background is recorded as the all-zero colour. The op's State still holds the empty
  // optional, which tells it apart from a real transparent colour.
  Record(TWPCanvasOpKind::SetTextBackground).Color = color.value_or(TWPColor{0, 0, 0, 0});
}

void TWPRecordingCanvas::DrawText(std::u32string_view text, std::span<const int32_t> x,
                                  int32_t baseline) {
  TWPCanvasOp& op = Record(TWPCanvasOpKind::DrawText);
  op.Text.assign(text);
  op.X.assign(x.begin(), x.end());
  op.Baseline = baseline;
  // The text colour is copied onto the op so a test can check it without looking into State.
  op.Color = state_.TextColor;
}

void TWPRecordingCanvas::SetPen(const TWPPen& pen) {
  state_.Pen = pen;
  // Only the pen's colour goes onto the op; the whole pen is in State.Pen.
  Record(TWPCanvasOpKind::SetPen).Color = pen.Color;
}

void TWPRecordingCanvas::DrawLine(TWPPoint from, TWPPoint to) {
  TWPCanvasOp& op = Record(TWPCanvasOpKind::DrawLine);
  op.Points = {from, to};
  op.Color = state_.Pen.Color;
}

void TWPRecordingCanvas::DrawPolyline(std::span<const TWPPoint> points) {
  TWPCanvasOp& op = Record(TWPCanvasOpKind::DrawPolyline);
  op.Points.assign(points.begin(), points.end());
  op.Color = state_.Pen.Color;
}

void TWPRecordingCanvas::FrameRect(const TWPRect& rect) {
  TWPCanvasOp& op = Record(TWPCanvasOpKind::FrameRect);
  op.Rect = rect;
  op.Color = state_.Pen.Color;
}

void TWPRecordingCanvas::FillRect(const TWPRect& rect, TWPColor color) {
  TWPCanvasOp& op = Record(TWPCanvasOpKind::FillRect);
  op.Rect = rect;
  op.Color = color;
}

void TWPRecordingCanvas::FillPolygon(std::span<const TWPPoint> points, TWPColor color) {
  TWPCanvasOp& op = Record(TWPCanvasOpKind::FillPolygon);
  op.Points.assign(points.begin(), points.end());
  op.Color = color;
}

// Only the destination and the image's size are kept, not its pixels.
void TWPRecordingCanvas::DrawImage(const TWPRect& dest, const TWPImage& image) {
  TWPCanvasOp& op = Record(TWPCanvasOpKind::DrawImage);
  op.Rect = dest;
  op.ImageWidth = image.width;
  op.ImageHeight = image.height;
}

// Filters by kind into a new vector of copies. State-only calls such as Save, clips, fonts and
// pens are left out.
std::vector<TWPCanvasOp> TWPRecordingCanvas::DrawOps() const {
  std::vector<TWPCanvasOp> out;
  for (const TWPCanvasOp& op : ops_) {
    switch (op.Kind) {
      case TWPCanvasOpKind::DrawText:
      case TWPCanvasOpKind::DrawLine:
      case TWPCanvasOpKind::DrawPolyline:
      case TWPCanvasOpKind::FrameRect:
      case TWPCanvasOpKind::FillRect:
      case TWPCanvasOpKind::FillPolygon:
      case TWPCanvasOpKind::DrawImage:
        out.push_back(op);
        break;
      default:
        break;
    }
  }
  return out;
}

std::vector<TWPCanvasOp> TWPRecordingCanvas::OpsOf(TWPCanvasOpKind kind) const {
  std::vector<TWPCanvasOp> out;
  for (const TWPCanvasOp& op : ops_) {
    if (op.Kind == kind) out.push_back(op);
  }
  return out;
}

}  // namespace lumaro
