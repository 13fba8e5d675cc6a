// QPainter implementation of the Canvas.
#include "qt/QtCanvas.h"

#include <QColor>
#include <QGlyphRun>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace lumaro {
namespace {

// Slant of synthetic italics (x shift per unit of height).
constexpr double kSyntheticSlant = 0.2;
// At this many cached fonts the whole cache is emptied before the next load, rather than dropping
// single entries.
constexpr size_t kMaxRawFonts = 64;

QColor ToQColor(TWPColor c) {
  return QColor(c.R, c.G, c.B, c.A);
}

int Round(double v) {
  return static_cast<int>(std::lround(v));
}

// Collects a FreeType outline into a painter path at a position and scale.
class PathSink : public TWPGlyphPathSink {
 public:
  PathSink(QPainterPath& path, QPointF origin, double scale)
      : path_(path), origin_(origin), scale_(scale) {}
  void MoveTo(double x, double y) override { path_.moveTo(P(x, y)); }
  void LineTo(double x, double y) override { path_.lineTo(P(x, y)); }
  void QuadTo(double cx, double cy, double x, double y) override {
    path_.quadTo(P(cx, cy), P(x, y));
  }
  void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override {
    path_.cubicTo(P(c1x, c1y), P(c2x, c2y), P(x, y));
  }
  void Close() override { path_.closeSubpath(); }

 private:
  // Font outlines have y growing upward and the device downward, hence the subtraction: origin
  // (100, 200), scale 0.01 and outline point (500, 700) give (105, 193).
  QPointF P(double x, double y) const {
    return {origin_.x() + x * scale_, origin_.y() - y * scale_};
  }
  QPainterPath& path_;
  QPointF origin_;
  double scale_;
};

}  // namespace

// base_ keeps the painter's transform at construction, and clips_[0] keeps its clip or none. The
// painter state is saved so that the destructor's restore undoes every pen, brush, transform and
// clip the canvas sets.
QtCanvas::QtCanvas(QPainter& painter, TWPFontFaces& faces)
    : painter_(painter), faces_(faces), base_(painter.worldTransform()) {
  clips_.push_back(painter.hasClipping() ? Clip(painter.clipRegion()) : Clip());
  metrics_ =
      std::make_unique<TWPFreeTypeMeasurer>(state_.UnitsPerInch, state_.UnitsPerInch, faces_);
  painter_.save();
}

QtCanvas::~QtCanvas() {
  painter_.restore();
}

QPointF QtCanvas::Map(TWPPoint p) const {
  return {state_.Transform.MapX(p.X), state_.Transform.MapY(p.Y)};
}

// Device pixels covered by a logical rectangle: edges rounded to the nearest pixel.
QRect QtCanvas::MapRect(const TWPRect& r) const {
  // Each edge is rounded on its own, so the size is the gap between the rounded edges: left 10.4
  // and right 20.6 give x 10 and width 11. The swaps keep the size positive under a negative
  // scale.
  int l = Round(state_.Transform.MapX(r.Left));
  int rr = Round(state_.Transform.MapX(r.Right));
  int t = Round(state_.Transform.MapY(r.Top));
  int b = Round(state_.Transform.MapY(r.Bottom));
  if (rr < l) std::swap(l, rr);
  if (b < t) std::swap(t, b);
  return QRect(l, t, rr - l, b - t);
}

double QtCanvas::PenWidth() const {
  const TWPTransform& t = state_.Transform;
  // The pen width is scaled by the mean of both axis scales and is at least one pixel: width 2
  // with scales 1.5 and 0.5 gives 2, and width 1 at scale 0.25 gives 1.
  double w = state_.Pen.Width * (std::abs(t.ScaleX) + std::abs(t.ScaleY)) / 2;
  return std::max(1.0, w);
}

void QtCanvas::ApplyClip() {
  // Stored clips are in base coordinates, and QPainter reads a clip region in its current
  // transform, so the transform is reset first.
  painter_.setWorldTransform(base_);
  const Clip& clip = clips_.back();
  if (clip) {
    painter_.setClipRegion(*clip);
  } else {
    painter_.setClipping(false);
  }
}

void QtCanvas::Save() {
  saved_.emplace_back(state_, clips_);
}

void QtCanvas::Restore() {
  if (saved_.empty()) return;
  state_ = std::move(saved_.back().first);
  clips_ = std::move(saved_.back().second);
  saved_.pop_back();
  // The restored state may carry another UnitsPerInch, so the measurer is brought back in line,
  // and the restored top clip is applied.
  metrics_->SetResolution(state_.UnitsPerInch, state_.UnitsPerInch);
  ApplyClip();
}

void QtCanvas::Translate(double dx, double dy) {
  state_.Transform.Translate(dx, dy);
}

void QtCanvas::Scale(double sx, double sy) {
  state_.Transform.Scale(sx, sy);
}

void QtCanvas::SetUnitsPerInch(int32_t unitsPerInch) {
  state_.UnitsPerInch = std::max(1, unitsPerInch);
  metrics_->SetResolution(state_.UnitsPerInch, state_.UnitsPerInch);
}

void QtCanvas::PushClip(const TWPRect& rect) {
  QRegion region(MapRect(rect));
  const Clip& top = clips_.back();
  // The new clip is the current one narrowed by the rectangle; when there is no clip, it is the
  // rectangle alone.
  clips_.push_back(top ? top->intersected(region) : region);
  ApplyClip();
}

void QtCanvas::ExcludeClip(const TWPRect& rect) {
  QRegion hole(MapRect(rect));
  // The hole is cut into the current top entry, not pushed, so it lasts until that entry is popped
  // or a Restore replaces the stack.
  Clip& top = clips_.back();
  if (!top) {
    // Unclipped: start from everything the device can show.
    QRect all = painter_.device()
                    ? QRect(0, 0, painter_.device()->width(), painter_.device()->height())
                    : QRect();
    top = base_.inverted().mapRect(all);
  }
  top = top->subtracted(hole);
  ApplyClip();
}

void QtCanvas::PopClip() {
  size_t floor = 1;
  // A pop never removes clips_[0] or any entry present at the last Save: with a saved stack of 3
  // entries and 3 now, nothing is popped.
  if (!saved_.empty()) floor = std::max(floor, saved_.back().second.size());
  if (clips_.size() <= floor) return;
  clips_.pop_back();
  ApplyClip();
}

void QtCanvas::SetFont(const TWPFontSpec& font) {
  state_.Font = font;
}

void QtCanvas::SetTextColor(TWPColor color) {
  state_.TextColor = color;
}

void QtCanvas::SetTextBackground(std::optional<TWPColor> color) {
  state_.TextBackground = color;
}

const QRawFont* QtCanvas::RawFont(const TWPFontFace& face, double pixelSize) {
  // QRawFont reads the first face of a file only; collections draw from outlines.
  if (face.File().FaceIndex != 0) return nullptr;
  // The size is kept in 1/64 pixels: 12.5 px gives 800, so sizes closer together than that share
  // an entry.
  auto key = std::make_tuple(face.File().Path, face.File().FaceIndex, Round(pixelSize * 64));
  auto it = raw_fonts_.find(key);
  if (it == raw_fonts_.end()) {
    if (raw_fonts_.size() >= kMaxRawFonts) raw_fonts_.clear();
    QRawFont raw(QString::fromStdString(face.File().Path), pixelSize, QFont::PreferNoHinting);
    it = raw_fonts_.emplace(std::move(key), std::move(raw)).first;
  }
  // Fonts that fail to load stay cached and answer null each time, so the caller draws outlines
  // instead. The pointer points into the cache and lasts until a later call clears it.
  return it->second.isValid() ? &it->second : nullptr;
}

void QtCanvas::DrawGlyphs(const TWPFontFace& face, const std::vector<quint32>& glyphs,
                          const std::vector<QPointF>& positions, double pixelSize, bool slant) {
  if (glyphs.empty()) return;
  const double baseline = positions.front().y();
  QTransform world = base_;
  // The shear adds 0.2 * (baseline - y) to x before the base transform: a point 10 px above the
  // baseline moves 2 px right, and the baseline itself stays put.
  if (slant) {
    // Shear around the baseline: x' = x - slant * (y - baseline).
    world = QTransform(1, 0, -kSyntheticSlant, 1, kSyntheticSlant * baseline, 0) * base_;
  }
  painter_.setWorldTransform(world);
  if (const QRawFont* raw = RawFont(face, pixelSize)) {
    QGlyphRun run;
    run.setRawFont(*raw);
    run.setGlyphIndexes(QList<quint32>(glyphs.begin(), glyphs.end()));
    run.setPositions(QList<QPointF>(positions.begin(), positions.end()));
    painter_.drawGlyphRun(QPointF(0, 0), run);
  } else {
    QPainterPath path;
    // Outline units become pixels through pixelSize over units per em: 24 px at 2048 units per em
    // is about 0.0117 px per unit.
    const double scale = pixelSize / face.Metrics().UnitsPerEm;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      PathSink sink(path, positions[i], scale);
      face.Outline(glyphs[i], sink);
    }
    painter_.fillPath(path, painter_.pen().color());
  }
  painter_.setWorldTransform(base_);
}

void QtCanvas::DrawText(std::u32string_view text, std::span<const int32_t> x, int32_t baseline) {
  const size_t n = std::min(text.size(), x.size());
  if (n == 0) return;
  const TWPTransform& t = state_.Transform;
  const TWPFontSpec& font = state_.Font;
  // The font size in twips becomes device pixels: 240 twips at 600 units per inch and a y scale of
  // 1 gives 100 px.
  const double pixelSize =
      font.SizeTwips * static_cast<double>(state_.UnitsPerInch) / 1440.0 * std::abs(t.ScaleY);

  if (state_.TextBackground) {
    // The background ends at the extra entry past the last character when x has one, else at the
    // last character's start.
    const int32_t right = x.size() > text.size() ? x[text.size()] : x[n - 1];
    TWPFontMetrics m = metrics_->Metrics(font);
    FillRect({x[0], baseline - m.Ascent, right, baseline + m.Descent}, *state_.TextBackground);
  }
  // The background is painted even when the text is transparent or has no size; only the glyphs
  // are skipped.
  if (pixelSize <= 0 || state_.TextColor.A == 0) return;

  const TWPFaceSet& faces = faces_.FaceSet(font.Family, font.Bold, font.Italic, font.PitchFamily);
  const bool slant = faces.Resolved().SyntheticItalic;
  const bool embolden = faces.Resolved().SyntheticBold;
  const double deviceBaseline = t.MapY(baseline);
  painter_.setPen(ToQColor(state_.TextColor));

  // Consecutive characters of one face make one glyph run.
  const TWPFontFace* runFace = nullptr;
  std::vector<quint32> glyphs;
  std::vector<QPointF> positions;
  auto flush = [&] {
    if (!runFace || glyphs.empty()) return;
    DrawGlyphs(*runFace, glyphs, positions, pixelSize, slant);
    if (embolden) {
      // Synthetic bold: the run again, smeared to the right by about 1/24 em.
      const double smear = pixelSize / 24;
      // The copies step through the smear in steps of at most half a pixel, one to four of them:
      // 48 px gives a smear of 2 and four copies shifted 0.5, 1, 1.5 and 2 px.
      const int copies = std::clamp(static_cast<int>(std::ceil(smear / 0.5)), 1, 4);
      for (int k = 1; k <= copies; ++k) {
        std::vector<QPointF> shifted = positions;
        for (QPointF& p : shifted) p.rx() += smear * k / copies;
        DrawGlyphs(*runFace, glyphs, shifted, pixelSize, slant);
      }
    }
    glyphs.clear();
    positions.clear();
  };
  for (size_t i = 0; i < n; ++i) {
    if (text[i] < 0x20) continue;  // control characters stand for spaces
    TWPGlyphRef ref = faces.Map(text[i]);
    // Characters that no face covers are dropped without ending the run; each glyph carries its
    // own position, so the gap stays.
    if (!ref.Face) continue;
    if (ref.Face != runFace) {
      flush();
      runFace = ref.Face;
    }
    glyphs.push_back(ref.Glyph);
    positions.emplace_back(t.MapX(x[i]), deviceBaseline);
  }
  flush();
}

void QtCanvas::SetPen(const TWPPen& pen) {
  state_.Pen = pen;
}

void QtCanvas::StrokePolyline(const std::vector<QPointF>& points) {
  const TWPPen& pen = state_.Pen;
  // A clear pen or fewer than two points draws nothing, and flat caps keep line ends at the exact
  // points.
  if (pen.Style == TWPPenStyle::Clear || points.size() < 2) return;
  QPen qpen(ToQColor(pen.Color), PenWidth(), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  std::span<const double> dashes = PenDashPattern(pen.Style);
  if (!dashes.empty()) qpen.setDashPattern(QList<qreal>(dashes.begin(), dashes.end()));
  painter_.setPen(qpen);
  painter_.setBrush(Qt::NoBrush);
  painter_.drawPolyline(points.data(), static_cast<int>(points.size()));
}

void QtCanvas::DrawLine(TWPPoint from, TWPPoint to) {
  if (state_.Pen.Style == TWPPenStyle::ZigZag) {
    DrawPolyline(ZigZagPoints(from, to, state_.Pen.ZigZagStep, state_.Pen.ZigZagHeight));
    return;
  }
  StrokePolyline({Map(from), Map(to)});
}

void QtCanvas::DrawPolyline(std::span<const TWPPoint> points) {
  std::vector<QPointF> mapped;
  mapped.reserve(points.size());
  for (TWPPoint p : points) mapped.push_back(Map(p));
  StrokePolyline(mapped);
}

void QtCanvas::FrameRect(const TWPRect& rect) {
  const TWPPen& pen = state_.Pen;
  if (pen.Style == TWPPenStyle::Clear) return;
  QRect d = MapRect(rect);
  if (d.isEmpty()) return;
  const int w = std::max(1, Round(PenWidth()));
  // Bands are clamped to the rectangle: a 100 x 50 frame at (0, 0) with width 3 fills rows 0-2 and
  // 47-49 and columns 0-2 and 97-99.
  if (pen.Style == TWPPenStyle::Solid || pen.Style == TWPPenStyle::ZigZag) {
    // Four bands inside the rectangle: exact pixels, as the frame of a table cell.
    QColor c = ToQColor(pen.Color);
    const int bw = std::min(w, d.width());
    const int bh = std::min(w, d.height());
    painter_.fillRect(QRect(d.left(), d.top(), d.width(), bh), c);
    painter_.fillRect(QRect(d.left(), d.bottom() - bh + 1, d.width(), bh), c);
    painter_.fillRect(QRect(d.left(), d.top(), bw, d.height()), c);
    painter_.fillRect(QRect(d.right() - bw + 1, d.top(), bw, d.height()), c);
    return;
  }
  const double half = w / 2.0;
  // Other styles stroke along a rectangle inset by half the pen width, so the line stays inside
  // the frame.
  QRectF inner = QRectF(d).adjusted(half, half, -half, -half);
  StrokePolyline({inner.topLeft(), inner.topRight(), inner.bottomRight(), inner.bottomLeft(),
                  inner.topLeft()});
}

void QtCanvas::FillRect(const TWPRect& rect, TWPColor color) {
  QRect d = MapRect(rect);
  // A rectangle whose rounded edges meet, such as left 10.2 and right 10.4, fills nothing.
  if (!d.isEmpty()) painter_.fillRect(d, ToQColor(color));
}

void QtCanvas::FillPolygon(std::span<const TWPPoint> points, TWPColor color) {
  if (points.size() < 3) return;
  QPolygonF polygon;
  polygon.reserve(static_cast<int>(points.size()));
  for (TWPPoint p : points) polygon << Map(p);
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(ToQColor(color));
  painter_.drawPolygon(polygon);
  painter_.setBrush(Qt::NoBrush);
}

void QtCanvas::DrawImage(const TWPRect& dest, const TWPImage& image) {
  if (image.Empty() ||
      image.pixels.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
    return;
  }
  QRect d = MapRect(dest);
  if (d.isEmpty()) return;
  // Straight ARGB in native uint32 is QImage's ARGB32 layout; no copy is made.
  QImage wrapped(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                 image.width * 4, QImage::Format_ARGB32);
  const bool smooth = painter_.testRenderHint(QPainter::SmoothPixmapTransform);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter_.drawImage(d, wrapped);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

}  // namespace lumaro
