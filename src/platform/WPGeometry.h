// Value types for drawing: points and rectangles in integer layout units, and
// colours as 8-bit RGBA.
#pragma once

#include <algorithm>
#include <cstdint>

namespace lumaro {

struct TWPPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TWPPoint&, const TWPPoint&) = default;
};

// Left and Top are inside, Right and Bottom just outside (as Windows rectangles).
struct TWPRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;

  static constexpr TWPRect FromSize(int32_t x, int32_t y, int32_t w, int32_t h) {
    return {x, y, x + w, y + h};
  }
  constexpr int32_t Width() const { return Right - Left; }
  constexpr int32_t Height() const { return Bottom - Top; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  constexpr bool Contains(TWPPoint p) const {
    return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom;
  }
  constexpr TWPRect Intersected(const TWPRect& o) const {
    TWPRect r{std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right),
              std::min(Bottom, o.Bottom)};
    return r.IsEmpty() ? TWPRect{} : r;
  }
  friend bool operator==(const TWPRect&, const TWPRect&) = default;
};

// A colour with straight (not premultiplied) alpha; A = 255 is opaque.
struct TWPColor {
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;
  uint8_t A = 255;

  static constexpr TWPColor Rgb(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b, 255}; }
  // 0xAARRGGBB.
  constexpr uint32_t Argb() const {
    return (uint32_t{A} << 24) | (uint32_t{R} << 16) | (uint32_t{G} << 8) | B;
  }
  static constexpr TWPColor FromArgb(uint32_t v) {
    return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
            static_cast<uint8_t>(v >> 24)};
  }
  friend bool operator==(const TWPColor&, const TWPColor&) = default;
};

inline constexpr TWPColor kWPBlack = TWPColor::Rgb(0, 0, 0);
inline constexpr TWPColor kWPWhite = TWPColor::Rgb(255, 255, 255);

}  // namespace lumaro
