// Types shared by the picture codecs: the decoded image value, the decoding limits,
// the result type every codec answers with, the format tags and header-only sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace lumaro {

using TWPBytes = std::vector<uint8_t>;
using TWPByteSpan = std::span<const uint8_t>;

// A decoded raster picture. Pixels are straight (not premultiplied) ARGB held as
// 0xAARRGGBB in a uint32_t each, rows from top to bottom without padding; the same
// layout as an ARGB32 image of the GUI toolkit, so painting needs no conversion.
struct TWPImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  // Resolution the file declares, dots per inch; 0 when it says nothing.
  double dpiX = 0;
  double dpiY = 0;
  // The file asks for transparency (alpha channel, PNG tRNS, GIF transparent index,
  // BMP alpha mask, RLE gaps). Pixels may still all be opaque.
  bool transparent = false;

  bool Empty() const { return width <= 0 || height <= 0; }
  uint32_t Pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // Makes a width x height image filled with one colour (no limit checks).
  static TWPImage Filled(int width, int height, uint32_t argb);
};

inline constexpr uint32_t MakeArgb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  return (uint32_t{a} << 24) | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}
inline constexpr uint8_t ArgbAlpha(uint32_t c) {
  return static_cast<uint8_t>(c >> 24);
}
inline constexpr uint8_t ArgbRed(uint32_t c) {
  return static_cast<uint8_t>(c >> 16);
}
inline constexpr uint8_t ArgbGreen(uint32_t c) {
  return static_cast<uint8_t>(c >> 8);
}
inline constexpr uint8_t ArgbBlue(uint32_t c) {
  return static_cast<uint8_t>(c);
}

// Caps that keep a tiny hostile file from allocating gigabytes. Decoders check the
// declared size against them before allocating anything for pixels.
struct TWPPictureLimits {
  uint32_t maxSide = 65535;          // width and height each
  uint64_t maxPixels = 100'000'000;  // width * height
};
inline constexpr size_t kMaxPictureFileBytes = size_t{64} * 1024 * 1024;

// A codec's answer: a value, or the reason it could not produce one.
struct TWPPictureError {
  std::string message;
};

template <typename T>
class TWPPictureResult {
 public:
  TWPPictureResult(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  TWPPictureResult(TWPPictureError error)                  // NOLINT(google-explicit-constructor)
      : error_(std::move(error.message)) {}

  bool Ok() const { return value_.has_value(); }
  explicit operator bool() const { return Ok(); }
  // Only valid when Ok().
  const T& Value() const& { return *value_; }
  T& Value() & { return *value_; }
  T&& Value() && { return std::move(*value_); }
  const T& operator*() const& { return *value_; }
  T& operator*() & { return *value_; }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }
  // Empty when Ok().
  const std::string& Error() const { return error_; }

 private:
  std::optional<T> value_;
  std::string error_;
};

enum class TWPPictureFormat {
  Unknown,
  Jpeg,
  Png,
  Gif,
  Bmp,  // a bitmap file starting with "BM"
  Dib,  // a packed device-independent bitmap: info header, palette, bits (RTF \dibitmap)
  Wmf,  // a Windows metafile, placeable or plain (also behind 22 zero bytes)
  Emf,  // an enhanced metafile
};

// Size of a raster picture read from its header alone (no pixel decoding).
struct TWPPictureInfo {
  TWPPictureFormat format = TWPPictureFormat::Unknown;
  int width = 0;
  int height = 0;
  double dpiX = 0;  // 0 when the file does not say
  double dpiY = 0;
};

namespace picture_detail {
// Checks a declared size against the limits; answers an error message or nothing.
std::optional<TWPPictureError> CheckSize(const char* format, int64_t width, int64_t height,
                                         const TWPPictureLimits& limits);
// Checks that an image handed to an encoder is consistent.
std::optional<TWPPictureError> CheckImage(const char* format, const TWPImage& image);
// Little-endian reads; the caller has checked that the bytes exist.
inline uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
// Blends a straight ARGB pixel over white; answers 0xFFRRGGBB.
uint32_t OverWhite(uint32_t argb);
}  // namespace picture_detail

}  // namespace lumaro
