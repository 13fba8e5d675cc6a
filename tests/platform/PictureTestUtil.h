// Helpers for the picture codec tests: synthetic images, a little-endian byte writer
// and pixel comparisons.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "platform/WPPicture.h"

namespace lumaro::test {

// A smooth colour gradient, optionally with an alpha ramp.
inline TWPImage Gradient(int width, int height, bool alpha = false) {
  TWPImage image = TWPImage::Filled(width, height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The std::max(1, width - 1) keeps a one-pixel-wide image from dividing by zero; with width
      // 5, x = 4 gives 4*255/4 = 255 and x = 2 gives 127.
      auto r = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
      auto g = static_cast<uint8_t>(y * 255 / std::max(1, height - 1));
      // Blue runs along the diagonal; for a 1x1 image the divisor width + height - 2 is 0, so
      // std::max turns it into 1 and b is 0.
      auto b = static_cast<uint8_t>((x + y) * 255 / std::max(1, width + height - 2));
      // The alpha ramp wraps modulo 256, so pixel (1,1) gets 7 + 13 = 20; without alpha every
      // pixel is opaque 255.
      auto a = alpha ? static_cast<uint8_t>((x * 7 + y * 13) % 256) : uint8_t{255};
      // Pixels are stored row by row, and y is widened to size_t before the multiply so the index
      // is not computed in int.
      image.pixels[static_cast<size_t>(y) * width + x] = MakeArgb(a, r, g, b);
    }
  return image;
}

// Largest difference of any channel of any pixel; -1 when the sizes differ.
inline int MaxChannelDiff(const TWPImage& a, const TWPImage& b) {
  // A size mismatch returns -1 rather than a difference, so callers can tell it apart from
  // identical images (0).
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return -1;
  int worst = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    for (int shift = 0; shift < 32; shift += 8) {
      int d = std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xFF) -
                       static_cast<int>((b.pixels[i] >> shift) & 0xFF));
      worst = std::max(worst, d);
    }
  return worst;
}

// Builds byte streams little-endian first; every method returns *this so calls chain.
struct ByteWriter {
  TWPBytes bytes;
  ByteWriter& U8(uint32_t v) {
    // The cast keeps only the low 8 bits: U8(0x1234) appends 0x34.
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  // Low byte first: U16(0x1234) appends 34 12.
  ByteWriter& U16(uint32_t v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
  // U32(0x11223344) appends 44 33 22 11.
  ByteWriter& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  ByteWriter& Bytes(std::initializer_list<uint8_t> list) {
    bytes.insert(bytes.end(), list.begin(), list.end());
    return *this;
  }
  ByteWriter& Append(const TWPBytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  ByteWriter& Zeros(size_t n) {
    bytes.resize(bytes.size() + n, 0);
    return *this;
  }
};

inline TWPBytes Truncated(const TWPBytes& bytes, size_t keep) {
  // keep is clamped to the size, so asking for more than exists copies everything and keep 0 gives
  // an empty buffer.
  return TWPBytes(bytes.begin(), bytes.begin() + std::min(keep, bytes.size()));
}

}  // namespace lumaro::test
