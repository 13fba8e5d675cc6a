/*
 * Turns the painter's canvas calls into calls on the PDF engine. Each point goes through the
 * current transform. Shapes, clips, pictures, links and destinations each become one Action call,
 * and text becomes glyph runs sent through the separate Text entry point. The transform, font,
 * pen, colours and units per inch live in state_. Save pushes that state together with the current
 * clip depth, and Restore closes clip entries back down to that depth. A failed engine call is
 * reported through OnFailure and drawing goes on.
 */
#include "print/WPPDFCanvas.h"

#include <algorithm>
#include <cmath>

#include "platform/WPCodePage.h"

namespace lumaro {
namespace {

// Packs the channels as 0xAARRGGBB: alpha in the top byte, blue in the lowest.
uint32_t Argb(TWPColor c) {
  return (uint32_t{c.A} << 24) | (uint32_t{c.R} << 16) | (uint32_t{c.G} << 8) | c.B;
}

}  // namespace

// The measurer starts at the state's units per inch; SetUnitsPerInch and Restore reset it, so
// text-background heights follow the current resolution.
TWPPDFCanvas::TWPPDFCanvas(TWPPDFDrawCalls calls, TWPFontFaces& faces)
    : calls_(calls),
      faces_(faces),
      metrics_(
          std::make_unique<TWPFreeTypeMeasurer>(state_.UnitsPerInch, state_.UnitsPerInch, faces)) {}

// Closes every clip entry still open, so each clip save the engine made gets its matching restore.
TWPPDFCanvas::~TWPPDFCanvas() {
  while (!clips_.empty()) PopClipEntry();
}

WPPDF_Point TWPPDFCanvas::Map(TWPPoint p) const {
  return {state_.Transform.MapX(p.X), state_.Transform.MapY(p.Y)};
}

// Mapping through a negative scale can flip sides, so the edges are sorted to keep left <= right
// and top <= bottom; FillRect, FrameRect and DrawPicture rely on that to spot empty rectangles.
WPPDF_Rect TWPPDFCanvas::MapRect(const TWPRect& r) const {
  double l = state_.Transform.MapX(r.Left), rr = state_.Transform.MapX(r.Right);
  double t = state_.Transform.MapY(r.Top), b = state_.Transform.MapY(r.Bottom);
  if (rr < l) std::swap(l, rr);
  if (b < t) std::swap(t, b);
  return {l, t, rr, b};
}

// Action answers 0 on success; any other result goes to OnFailure, and drawing continues.
void TWPPDFCanvas::Graphic(const WPPDF_Graphic& g) {
  if (calls_.Action(calls_.Engine, WPPDF_ACTION_GRAPHIC, &g, nullptr) != 0 && OnFailure)
    OnFailure();
}

void TWPPDFCanvas::Save() {
  saved_.emplace_back(state_, clips_.size());
}

// Does nothing without a matching Save. Clip entries opened since that Save are closed before the
// state comes back, and the measurer takes the restored units per inch.
void TWPPDFCanvas::Restore() {
  if (saved_.empty()) return;
  while (clips_.size() > saved_.back().second) PopClipEntry();
  state_ = saved_.back().first;
  saved_.pop_back();
  metrics_->SetResolution(state_.UnitsPerInch, state_.UnitsPerInch);
}

void TWPPDFCanvas::SetUnitsPerInch(int32_t unitsPerInch) {
  // Clamped to at least 1 before it reaches the state and the measurer.
  state_.UnitsPerInch = std::max(1, unitsPerInch);
  metrics_->SetResolution(state_.UnitsPerInch, state_.UnitsPerInch);
}

void TWPPDFCanvas::PushClip(const TWPRect& rect) {
  WPPDF_Graphic g{};
  g.kind = WPPDF_G_CLIP;
  g.rect = MapRect(rect);
  Graphic(g);
  // false marks an ordinary clip, which PopClip treats as the entry that ends one pop.
  clips_.push_back(false);
}

void TWPPDFCanvas::ExcludeClip(const TWPRect& rect) {
  WPPDF_Graphic g{};
  g.kind = WPPDF_G_EXCLUDE_CLIP;
  g.rect = MapRect(rect);
  Graphic(g);
  clips_.push_back(true);
}

void TWPPDFCanvas::PopClipEntry() {
  WPPDF_Graphic g{};
  g.kind = WPPDF_G_RESTORE_CLIP;
  Graphic(g);
  clips_.pop_back();
}

// Undoes the last PushClip and every exclusion made since, never below the clip
// of the last Save.
void TWPPDFCanvas::PopClip() {
  // Example: with clips_ [false, true, true] and no Save, the loop closes both exclusions and the
  // next line closes the clip; entries below the last Save's count are never touched.
  const size_t floor = saved_.empty() ? 0 : saved_.back().second;
  while (clips_.size() > floor && clips_.back()) PopClipEntry();
  if (clips_.size() > floor) PopClipEntry();
}

void TWPPDFCanvas::DrawText(std::u32string_view text, std::span<const int32_t> x,
                            int32_t baseline) {
  const size_t n = std::min(text.size(), x.size());
  if (n == 0) return;
  const TWPTransform& t = state_.Transform;
  const TWPFontSpec& font = state_.Font;
  // Font size in twips is turned into canvas units and then into page twips by the vertical scale.
  // Example: 240 twips (12 pt) at 96 units per inch gives 16 units; with ScaleY 15 the em is 240.
  const double emSize =
      font.SizeTwips * static_cast<double>(state_.UnitsPerInch) / 1440.0 * std::abs(t.ScaleY);
  if (state_.TextBackground) {
    // When x holds one more position than there are characters, that extra position is the text's
    // right end; otherwise the background stops at the last character's start.
    const int32_t right = x.size() > text.size() ? x[text.size()] : x[n - 1];
    const TWPFontMetrics m = metrics_->Metrics(font);
    FillRect({x[0], baseline - m.Ascent, right, baseline + m.Descent}, *state_.TextBackground);
  }
  // The background is filled first, so it is painted even when the text is transparent or has no
  // size.
  if (emSize <= 0 || state_.TextColor.A == 0) return;

  const TWPFaceSet& faces = faces_.FaceSet(font.Family, font.Bold, font.Italic, font.PitchFamily);
  WPPDF_GlyphRun run{};
  run.em_size = emSize;
  run.color = Argb(state_.TextColor);
  run.synthetic_bold = faces.Resolved().SyntheticBold;
  run.synthetic_italic = faces.Resolved().SyntheticItalic;
  run.baseline = t.MapY(baseline);

  // Consecutive characters of one face make one run; every glyph is one cluster
  // with the character it draws.
  const TWPFontFace* runFace = nullptr;
  std::vector<uint32_t> glyphs;
  std::vector<double> xs;
  std::vector<int> clusters;
  std::string utf8;
  // The run points into these buffers, so they must stay unchanged until Text returns; they are
  // cleared afterwards for the next face.
  auto flush = [&] {
    if (!runFace || glyphs.empty()) return;
    run.font_file = runFace->File().Path.c_str();
    run.face_index = runFace->File().FaceIndex;
    run.glyph_count = static_cast<int>(glyphs.size());
    run.glyphs = glyphs.data();
    run.x = xs.data();
    run.utf8 = utf8.data();
    run.utf8_length = static_cast<int>(utf8.size());
    run.clusters = clusters.data();
    // clusters holds pairs of (UTF-8 byte count, glyph count), hence half its size.
    run.cluster_count = static_cast<int>(clusters.size() / 2);
    // Unlike Action, the Text entry point reports success with a nonzero result.
    if (!calls_.Text(calls_.Engine, &run) && OnFailure) OnFailure();
    glyphs.clear();
    xs.clear();
    clusters.clear();
    utf8.clear();
  };
  for (size_t i = 0; i < n; ++i) {
    if (text[i] < 0x20) continue;  // control characters stand for spaces
    const TWPGlyphRef ref = faces.Map(text[i]);
    // Characters no face covers, or whose face has no font file, are dropped without ending the
    // current run.
    if (!ref.Face || ref.Face->File().Path.empty()) continue;
    if (ref.Face != runFace) {
      flush();
      runFace = ref.Face;
    }
    const size_t before = utf8.size();
    // The face map may substitute the character; the run's text then holds the substitute.
    AppendUtf8(ref.Char ? ref.Char : text[i], utf8);
    glyphs.push_back(ref.Glyph);
    xs.push_back(t.MapX(x[i]));
    // Each character is its own cluster: the bytes its UTF-8 form took, with one glyph. Example: é
    // adds 2, then 1.
    clusters.push_back(static_cast<int>(utf8.size() - before));
    clusters.push_back(1);
  }
  flush();
}

void TWPPDFCanvas::Stroke(const std::vector<WPPDF_Point>& points) {
  const TWPPen& pen = state_.Pen;
  // A clear pen or fewer than two points draws nothing.
  if (pen.Style == TWPPenStyle::Clear || points.size() < 2) return;
  const TWPTransform& t = state_.Transform;
  std::span<const double> dashes = PenDashPattern(pen.Style);
  WPPDF_Graphic g{};
  g.kind = WPPDF_G_STROKE_POLYLINE;
  g.color = Argb(pen.Color);
  g.points = points.data();
  g.point_count = static_cast<int>(points.size());
  // Pen width scales by the mean of both scale factors: width 1 with scales 15 and 15 gives 15
  // twips.
  g.line_width = pen.Width * (std::abs(t.ScaleX) + std::abs(t.ScaleY)) / 2;
  g.dashes = dashes.data();
  g.dash_count = static_cast<int>(dashes.size());
  Graphic(g);
}

void TWPPDFCanvas::DrawLine(TWPPoint from, TWPPoint to) {
  // A zig-zag line is drawn as the polyline ZigZagPoints builds, which DrawPolyline maps and
  // strokes.
  if (state_.Pen.Style == TWPPenStyle::ZigZag) {
    DrawPolyline(ZigZagPoints(from, to, state_.Pen.ZigZagStep, state_.Pen.ZigZagHeight));
    return;
  }
  Stroke({Map(from), Map(to)});
}

void TWPPDFCanvas::DrawPolyline(std::span<const TWPPoint> points) {
  std::vector<WPPDF_Point> mapped;
  mapped.reserve(points.size());
  for (TWPPoint p : points) mapped.push_back(Map(p));
  Stroke(mapped);
}

void TWPPDFCanvas::FrameRect(const TWPRect& rect) {
  const TWPPen& pen = state_.Pen;
  if (pen.Style == TWPPenStyle::Clear) return;
  const WPPDF_Rect d = MapRect(rect);
  if (d.right <= d.left || d.bottom <= d.top) return;
  // The frame lies inside the rectangle: its centre line is half a width in.
  const TWPTransform& t = state_.Transform;
  // Width has a floor of 10 page twips. h is half of it but never more than half the rectangle's
  // width or height, so the path can't cross itself: w 20 on a 100 by 6 rectangle gives h 3.
  const double w = std::max(10.0, pen.Width * (std::abs(t.ScaleX) + std::abs(t.ScaleY)) / 2);
  const double h = std::min({w / 2, (d.right - d.left) / 2, (d.bottom - d.top) / 2});
  const std::vector<WPPDF_Point> points = {{d.left + h, d.top + h},
                                           {d.right - h, d.top + h},
                                           {d.right - h, d.bottom - h},
                                           {d.left + h, d.bottom - h},
                                           {d.left + h, d.top + h}};
  Stroke(points);
}

void TWPPDFCanvas::FillRect(const TWPRect& rect, TWPColor color) {
  const WPPDF_Rect d = MapRect(rect);
  // A rectangle with no area after mapping draws nothing.
  if (d.right <= d.left || d.bottom <= d.top) return;
  const WPPDF_Point points[] = {
      {d.left, d.top}, {d.right, d.top}, {d.right, d.bottom}, {d.left, d.bottom}};
  WPPDF_Graphic g{};
  g.kind = WPPDF_G_FILL_POLYGON;
  g.color = Argb(color);
  g.points = points;
  g.point_count = 4;
  Graphic(g);
}

void TWPPDFCanvas::FillPolygon(std::span<const TWPPoint> points, TWPColor color) {
  // Fewer than three points enclose no area and are skipped.
  if (points.size() < 3) return;
  std::vector<WPPDF_Point> mapped;
  mapped.reserve(points.size());
  for (TWPPoint p : points) mapped.push_back(Map(p));
  WPPDF_Graphic g{};
  g.kind = WPPDF_G_FILL_POLYGON;
  g.color = Argb(color);
  g.points = mapped.data();
  g.point_count = static_cast<int>(mapped.size());
  Graphic(g);
}

void TWPPDFCanvas::DrawImage(const TWPRect& dest, const TWPImage& image) {
  DrawPicture(dest, image, TWPPictureFormat::Unknown, {});
}

void TWPPDFCanvas::DrawPicture(const TWPRect& dest, const TWPImage& image, TWPPictureFormat format,
                               TWPByteSpan bytes) {
  // Empty pictures are skipped, and so are pictures whose pixel buffer is shorter than width ×
  // height.
  if (image.Empty() ||
      image.pixels.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
    return;
  WPPDF_Graphic g{};
  g.kind = WPPDF_G_IMAGE;
  g.rect = MapRect(dest);
  if (g.rect.right <= g.rect.left || g.rect.bottom <= g.rect.top) return;
  g.image.width = image.width;
  g.image.height = image.height;
  g.image.pixels = image.pixels.data();
  g.image.transparent = image.transparent;
  // The raw bytes go along only for JPEG pictures, next to the decoded pixels; other formats pass
  // the pixels alone.
  if (format == TWPPictureFormat::Jpeg) {
    g.image.jpeg = bytes.data();
    g.image.jpeg_size = bytes.size();
  }
  Graphic(g);
}

void TWPPDFCanvas::AddLink(const TWPRect& rect, std::u32string_view target) {
  const WPPDF_Rect r = MapRect(rect);
  const std::string uri = U32ToUtf8(target);
  if (calls_.Action(calls_.Engine, WPPDF_ACTION_LINK, &r, uri.c_str()) != 0 && OnFailure)
    OnFailure();
}

void TWPPDFCanvas::AddDestination(std::string_view name, TWPPoint at) {
  const WPPDF_Point p = Map(at);
  // Copied so the engine receives a terminated string, which a string_view need not have.
  const std::string n(name);
  if (calls_.Action(calls_.Engine, WPPDF_ACTION_DEST, &p, n.c_str()) != 0 && OnFailure) OnFailure();
}

}  // namespace lumaro
