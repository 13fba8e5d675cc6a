// The drawing interface every output paints through (screen, printer, preview,
// PDF, tests): text runs at explicit positions, lines with pens, rectangles,
// polygons, pictures, clipping and a scale-and-offset transform. Coordinates are
// logical (layout) units; the transform maps them to the device.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/WPFontSpec.h"
#include "platform/WPGeometry.h"
#include "platform/WPPictureTypes.h"

namespace lumaro {

enum class TWPPenStyle : uint8_t {
  Solid,
  Dot,
  Dash,
  DashDot,
  DashDotDot,
  ZigZag,  // a line that rises and falls along its way (spelling marks)
  Clear,   // draws nothing
};

struct TWPPen {
  TWPColor Color = kWPBlack;
  // Logical units; 0 is the thinnest line the device draws. Canvases never draw a
  // line thinner than one device pixel.
  int32_t Width = 0;
  TWPPenStyle Style = TWPPenStyle::Solid;
  // ZigZag geometry in logical units: every ZigZagStep along the line it moves
  // ZigZagHeight away from it and back (to the right of the direction of travel,
  // i.e. downwards for a left-to-right line).
  int32_t ZigZagStep = 3;
  int32_t ZigZagHeight = 2;
  friend bool operator==(const TWPPen&, const TWPPen&) = default;
};

// device = logical x Scale + Offset, separately for x and y.
struct TWPTransform {
  double ScaleX = 1.0;
  double ScaleY = 1.0;
  double DX = 0.0;
  double DY = 0.0;

  double MapX(double x) const { return x * ScaleX + DX; }
  double MapY(double y) const { return y * ScaleY + DY; }
  // Moves the logical origin by (dx, dy) logical units.
  void Translate(double dx, double dy) {
    DX += ScaleX * dx;
    DY += ScaleY * dy;
  }
  // Multiplies logical units by (sx, sy) around the current logical origin.
  void Scale(double sx, double sy) {
    ScaleX *= sx;
    ScaleY *= sy;
  }
  friend bool operator==(const TWPTransform&, const TWPTransform&) = default;
};

// Everything Save and Restore keep, apart from the clip.
struct TWPCanvasState {
  TWPTransform Transform;
  // Logical units per inch: a font of s points is s x UnitsPerInch / 72 logical
  // units high. Layout units per inch (y) of the layout that positioned the text.
  int32_t UnitsPerInch = 1440;
  TWPFontSpec Font;
  TWPColor TextColor = kWPBlack;
  std::optional<TWPColor> TextBackground;  // none: text leaves the background alone
  TWPPen Pen;
};

class Canvas {
 public:
  virtual ~Canvas() = default;

  // The current state.
  virtual const TWPCanvasState& State() const = 0;
  // Save keeps the state and the clip; Restore brings back the last saved ones.
  // A Restore without a Save does nothing.
  virtual void Save() = 0;
  virtual void Restore() = 0;

  virtual void Translate(double dx, double dy) = 0;
  virtual void Scale(double sx, double sy) = 0;
  virtual void SetUnitsPerInch(int32_t unitsPerInch) = 0;

  // Clipping: PushClip narrows the clip to its intersection with `rect`; PopClip
  // undoes the last PushClip (and every ExcludeClip made since). ExcludeClip takes
  // `rect` out of the current clip (floating objects the text must not paint over).
  virtual void PushClip(const TWPRect& rect) = 0;
  virtual void ExcludeClip(const TWPRect& rect) = 0;
  virtual void PopClip() = 0;

  // Text. The font's glyphs come from the face the font resolver gives for the
  // spec (the one measuring used); SizeTwips and UnitsPerInch give the em height.
  virtual void SetFont(const TWPFontSpec& font) = 0;
  virtual void SetTextColor(TWPColor color) = 0;
  virtual void SetTextBackground(std::optional<TWPColor> color) = 0;
  // Draws text[i] with its left edge at x[i] on the baseline. x holds
  // text.size() + 1 values: x[text.size()] is the right edge of the run. With a
  // text background the cell from x[0] to the right edge, from ascent above to
  // descent below the baseline, is filled first. Characters below U+0020 draw
  // nothing (they stand for spaces).
  virtual void DrawText(std::u32string_view text, std::span<const int32_t> x, int32_t baseline) = 0;

  // Lines with the current pen.
  virtual void SetPen(const TWPPen& pen) = 0;
  virtual void DrawLine(TWPPoint from, TWPPoint to) = 0;
  virtual void DrawPolyline(std::span<const TWPPoint> points) = 0;
  // The frame lies inside the rectangle.
  virtual void FrameRect(const TWPRect& rect) = 0;

  // Fills, independent of the pen.
  virtual void FillRect(const TWPRect& rect, TWPColor color) = 0;
  virtual void FillPolygon(std::span<const TWPPoint> points, TWPColor color) = 0;
  // Draws a picture stretched to `dest`, blending by its alpha.
  virtual void DrawImage(const TWPRect& dest, const TWPImage& image) = 0;
  // The same for a picture that came as a file: outputs that can embed the file as it
  // is (a JPEG in a PDF) do so; the others draw the raster.
  virtual void DrawPicture(const TWPRect& dest, const TWPImage& image, TWPPictureFormat format,
                           TWPByteSpan bytes) {
    DrawImage(dest, image);
  }

  // Marks that documents keep and pictures do not (PDF); the others ignore them.
  // A hyperlink over `rect` to `target`.
  virtual void AddLink(const TWPRect& rect, std::u32string_view target) {}
  // A named destination (a bookmark) at `at`.
  virtual void AddDestination(std::string_view name, TWPPoint at) {}
};

// The left edges of characters with the given advances starting at x0, plus the
// right edge of the run: advances.size() + 1 values, as DrawText takes them.
std::vector<int32_t> AdvancesToPositions(int32_t x0, std::span<const int32_t> advances);

// The points of a zig-zag line from `from` to `to`: a point every `step` along the
// line, every other one `height` to the right of the direction of travel; the
// last point lies on the line's end. Every canvas draws ZigZag pens through this.
std::vector<TWPPoint> ZigZagPoints(TWPPoint from, TWPPoint to, int32_t step, int32_t height);

// On-off lengths of a dashed pen style in pen widths, starting with a dash;
// empty for Solid, ZigZag and Clear.
std::span<const double> PenDashPattern(TWPPenStyle style);

}  // namespace lumaro
