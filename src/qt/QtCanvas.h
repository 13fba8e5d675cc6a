// The Canvas on a QPainter: screen, printer, preview and pictures. Glyphs come from
// a QRawFont made from the very font file the measurer used, drawn as glyph runs at
// the positions the layout computed.
#pragma once

#include <QPainter>
#include <QRawFont>
#include <QRegion>
#include <QTransform>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/WPCanvas.h"
#include "platform/WPFontFace.h"
#include "platform/WPFreeTypeMeasurer.h"

namespace lumaro {

// The painter must outlive the canvas and stay active while it is used. The
// painter's own transform and clip at construction are the base: the canvas
// transform maps logical units into the painter's coordinates, and every canvas
// clip lies inside the painter's clip.
class QtCanvas : public Canvas {
 public:
  explicit QtCanvas(QPainter& painter, TWPFontFaces& faces = TWPFontFaces::Shared());
  ~QtCanvas() override;
  QtCanvas(const QtCanvas&) = delete;
  QtCanvas& operator=(const QtCanvas&) = delete;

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

 private:
  // A canvas clip: a region in the painter's base coordinates, or none (unclipped).
  using Clip = std::optional<QRegion>;

  QPointF Map(TWPPoint p) const;
  QRect MapRect(const TWPRect& r) const;
  double PenWidth() const;
  void ApplyClip();
  void StrokePolyline(const std::vector<QPointF>& points);
  // Glyphs of one face at device positions on one baseline.
  void DrawGlyphs(const TWPFontFace& face, const std::vector<quint32>& glyphs,
                  const std::vector<QPointF>& positions, double pixelSize, bool slant);
  const QRawFont* RawFont(const TWPFontFace& face, double pixelSize);

  QPainter& painter_;
  TWPFontFaces& faces_;
  QTransform base_;
  TWPCanvasState state_;
  std::vector<Clip> clips_;  // clips_[0] is the painter's own clip
  std::vector<std::pair<TWPCanvasState, std::vector<Clip>>> saved_;
  std::unique_ptr<TWPFreeTypeMeasurer> metrics_;  // cell metrics for text backgrounds
  // Loaded fonts per file and pixel size (1/64 px); a small cache, cleared when full.
  std::map<std::tuple<std::string, int, int>, QRawFont> raw_fonts_;
};

}  // namespace lumaro
