// A canvas that draws nothing and records every call as a value, so tests can
// check what was painted, where, with which font, colour and pen, and in which order.
#pragma once

#include <string>
#include <vector>

#include "platform/WPCanvas.h"

namespace lumaro {

enum class TWPCanvasOpKind : uint8_t {
  Save,
  Restore,
  Translate,
  Scale,
  SetUnitsPerInch,
  PushClip,
  ExcludeClip,
  PopClip,
  SetFont,
  SetTextColor,
  SetTextBackground,
  DrawText,
  SetPen,
  DrawLine,
  DrawPolyline,
  FrameRect,
  FillRect,
  FillPolygon,
  DrawImage,
};

// One recorded call. Drawing calls also carry the state they were drawn with.
struct TWPCanvasOp {
  TWPCanvasOpKind Kind = TWPCanvasOpKind::Save;
  TWPRect Rect;                         // clip, frame, fill and image rectangles
  std::vector<TWPPoint> Points;         // line ends, polyline and polygon points
  std::u32string Text;                  // DrawText
  std::vector<int32_t> X;               // DrawText positions (text.size() + 1)
  int32_t Baseline = 0;                 // DrawText
  TWPColor Color;                       // fill colour; text colour for DrawText; SetTextColor
  double A = 0, B = 0;                  // Translate and Scale arguments; SetUnitsPerInch in A
  int ImageWidth = 0, ImageHeight = 0;  // DrawImage
  int ClipDepth = 0;                    // PushClips in force when drawn
  TWPCanvasState State;                 // state after the call
};

class TWPRecordingCanvas : public Canvas {
 public:
  const TWPCanvasState& State() const override { return state_; }
  void Save() override;
  void Restore() override;
  void Translate(double dx, double dy) override;
  void Scale(double sx, double sy) override;
  void SetUnitsPerInch(int32_t unitsPerInch) override;
  void PushClip(const TWPRect& rect) override;
  void ExcludeClip(const TWPRect& rect) override;
  void PopClip() override;
  void SetFont(const TWPFontSpec& font) override;
  void SetTextColor(TWPColor color) override;
  void SetTextBackground(std::optional<TWPColor> color) override;
  void DrawText(std::u32string_view text, std::span<const int32_t> x, int32_t baseline) override;
  void SetPen(const TWPPen& pen) override;
  void DrawLine(TWPPoint from, TWPPoint to) override;
  void DrawPolyline(std::span<const TWPPoint> points) override;
  void FrameRect(const TWPRect& rect) override;
  void FillRect(const TWPRect& rect, TWPColor color) override;
  void FillPolygon(std::span<const TWPPoint> points, TWPColor color) override;
  void DrawImage(const TWPRect& dest, const TWPImage& image) override;

  const std::vector<TWPCanvasOp>& Ops() const { return ops_; }
  // Only the calls that put something on the device, in order.
  std::vector<TWPCanvasOp> DrawOps() const;
  // The calls of one kind, in order.
  std::vector<TWPCanvasOp> OpsOf(TWPCanvasOpKind kind) const;
  void Clear() { ops_.clear(); }

 private:
  TWPCanvasOp& Record(TWPCanvasOpKind kind);

  TWPCanvasState state_;
  int clip_depth_ = 0;
  std::vector<std::pair<TWPCanvasState, int>> saved_;
  std::vector<TWPCanvasOp> ops_;
};

}  // namespace lumaro
