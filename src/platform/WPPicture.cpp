// Format sniffing, dispatch to the codecs, shared limit checks and the guarded loader
// for linked picture files.
#include "platform/WPPicture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lumaro {

using picture_detail::Le16;
using picture_detail::Le32;

// Every one of the width x height pixels gets the same ARGB value; the count is multiplied in
// size_t, so 4000 x 3000 gives 12,000,000 pixels.
TWPImage TWPImage::Filled(int width, int height, uint32_t argb) {
  TWPImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), argb);
  return image;
}

namespace picture_detail {

// Checks run in order: a side of zero or less fails first, then a side above maxSide, then the
// area. The area is computed only when both sides already fit (the || stops early), so the
// unsigned product stays small. With a maxPixels of 10,000,000, a 4000 x 3000 picture is refused
// even though each side fits.
std::optional<TWPPictureError> CheckSize(const char* format, int64_t width, int64_t height,
                                         const TWPPictureLimits& limits) {
  if (width <= 0 || height <= 0)
    return TWPPictureError{std::string(format) + ": the picture has no pixels (" +
                           std::to_string(width) + " x " + std::to_string(height) + ")"};
  if (width > limits.maxSide || height > limits.maxSide ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > limits.maxPixels)
    return TWPPictureError{std::string(format) + ": the picture is too large (" +
                           std::to_string(width) + " x " + std::to_string(height) + " pixels)"};
  return std::nullopt;
}

// Used before encoding. It refuses an empty image, and a pixel vector whose length differs from
// width x height, so an encoder can index rows without running past the end.
std::optional<TWPPictureError> CheckImage(const char* format, const TWPImage& image) {
  if (image.Empty())
    return TWPPictureError{std::string(format) + ": cannot encode an empty picture"};
  if (image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
    return TWPPictureError{std::string(format) +
                           ": the picture's pixel count does not match its size"};
  return std::nullopt;
}

// Blends a pixel onto white and returns it fully opaque. The +127 rounds to nearest: with alpha
// 128 and a black channel, (0 + 255 x 127 + 127) / 255 = 127. Alpha 0 gives 255 in every channel.
uint32_t OverWhite(uint32_t argb) {
  uint32_t a = ArgbAlpha(argb);
  if (a == 255) return argb;
  auto blend = [a](uint32_t c) {
    return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255);
  };
  return MakeArgb(255, blend(ArgbRed(argb)), blend(ArgbGreen(argb)), blend(ArgbBlue(argb)));
}

}  // namespace picture_detail

namespace {

// False when the span is shorter than the magic, so the compare never reads past the data.
bool StartsWith(TWPByteSpan bytes, const char* magic, size_t n) {
  return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

// Header lengths of the bitmap info header variants, among them 12 for the core header, 40 for the
// info header, and 108 and 124 for the V4 and V5 headers.
bool IsDibHeaderSize(uint32_t size) {
  switch (size) {
    case 12:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
      return true;
    default:
      return false;
  }
}

// Bits per pixel a bitmap header may declare.
bool IsBitCount(uint32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// A packed DIB has no magic; accept it only when the header looks like one.
bool LooksLikeDib(TWPByteSpan b) {
  // Sixteen bytes cover every offset read for a core header. A core header has 16-bit fields, with
  // planes at offset 8 and bit count at 10. Longer headers have planes at 12, bit count at 14, a
  // positive width at 4 and a compression code at 16 of at most 6; that last read is guarded by
  // the size check just before it.
  if (b.size() < 16) return false;
  uint32_t size = Le32(b.data());
  if (!IsDibHeaderSize(size)) return false;
  if (size == 12) return Le16(b.data() + 8) == 1 && IsBitCount(Le16(b.data() + 10));
  return Le16(b.data() + 12) == 1 && IsBitCount(Le16(b.data() + 14)) &&
         static_cast<int32_t>(Le32(b.data() + 4)) > 0 && b.size() >= 20 && Le32(b.data() + 16) <= 6;
}

// The header is 18 bytes, nine 16-bit words, which is why headerWords must be 9. Type 1 or 2 and
// version 0x100 or 0x300 are the accepted values.
bool IsPlainWmfHeader(const uint8_t* p, size_t n) {
  if (n < 18) return false;
  uint16_t type = Le16(p), headerWords = Le16(p + 2), version = Le16(p + 4);
  return (type == 1 || type == 2) && headerWords == 9 && (version == 0x100 || version == 0x300);
}

}  // namespace

// Formats with a fixed magic are tested first. DIB has no magic and comes last, so bytes that
// start with any magic are never taken for a DIB.
TWPPictureFormat SniffPictureFormat(TWPByteSpan b) {
  if (StartsWith(b, "\xFF\xD8\xFF", 3)) return TWPPictureFormat::Jpeg;
  if (StartsWith(b, "\x89PNG\r\n\x1A\n", 8)) return TWPPictureFormat::Png;
  if (StartsWith(b, "GIF87a", 6) || StartsWith(b, "GIF89a", 6)) return TWPPictureFormat::Gif;
  // The file header is 14 bytes, so the DIB header's length field follows at offset 14.
  if (StartsWith(b, "BM", 2) && b.size() >= 18 && IsDibHeaderSize(Le32(b.data() + 14)))
    return TWPPictureFormat::Bmp;
  if (StartsWith(b, "\xD7\xCD\xC6\x9A", 4)) return TWPPictureFormat::Wmf;
  if (IsPlainWmfHeader(b.data(), b.size())) return TWPPictureFormat::Wmf;
  // A plain metafile header after 22 zero bytes is also taken as WMF.
  if (b.size() >= 22 + 18 &&
      std::all_of(b.begin(), b.begin() + 22, [](uint8_t c) { return c == 0; }) &&
      IsPlainWmfHeader(b.data() + 22, b.size() - 22))
    return TWPPictureFormat::Wmf;
  // EMF: a first record of type 1 with the header signature at offset 40.
  if (b.size() >= 44 && Le32(b.data()) == 1 && Le32(b.data() + 40) == 0x464D4520)
    return TWPPictureFormat::Emf;
  if (LooksLikeDib(b)) return TWPPictureFormat::Dib;
  return TWPPictureFormat::Unknown;
}

// The Unknown case falls out of the switch to the "unknown" text.
const char* PictureFormatName(TWPPictureFormat format) {
  switch (format) {
    case TWPPictureFormat::Jpeg:
      return "JPEG";
    case TWPPictureFormat::Png:
      return "PNG";
    case TWPPictureFormat::Gif:
      return "GIF";
    case TWPPictureFormat::Bmp:
      return "BMP";
    case TWPPictureFormat::Dib:
      return "DIB";
    case TWPPictureFormat::Wmf:
      return "WMF";
    case TWPPictureFormat::Emf:
      return "EMF";
    case TWPPictureFormat::Unknown:
      break;
  }
  return "unknown";
}

// Metafiles have no pixel size, so they get an error naming the format rather than the generic
// one.
TWPPictureResult<TWPPictureInfo> ReadPictureInfo(TWPByteSpan bytes,
                                                 const TWPPictureLimits& limits) {
  switch (TWPPictureFormat format = SniffPictureFormat(bytes)) {
    case TWPPictureFormat::Jpeg:
      return ReadJpegInfo(bytes, limits);
    case TWPPictureFormat::Png:
      return ReadPngInfo(bytes, limits);
    case TWPPictureFormat::Gif:
      return ReadGifInfo(bytes, limits);
    case TWPPictureFormat::Bmp:
      return ReadBmpInfo(bytes, limits);
    case TWPPictureFormat::Dib:
      return ReadDibInfo(bytes, limits);
    case TWPPictureFormat::Wmf:
    case TWPPictureFormat::Emf:
      return TWPPictureError{std::string(PictureFormatName(format)) +
                             ": a metafile has no pixel size"};
    case TWPPictureFormat::Unknown:
      break;
  }
  return TWPPictureError{"not a picture format that can be read"};
}

// Same dispatch as ReadPictureInfo. WMF and EMF stay as raw bytes and are refused here.
TWPPictureResult<TWPImage> DecodePicture(TWPByteSpan bytes, const TWPPictureLimits& limits) {
  switch (TWPPictureFormat format = SniffPictureFormat(bytes)) {
    case TWPPictureFormat::Jpeg:
      return DecodeJpeg(bytes, limits);
    case TWPPictureFormat::Png:
      return DecodePng(bytes, limits);
    case TWPPictureFormat::Gif:
      return DecodeGif(bytes, limits);
    case TWPPictureFormat::Bmp:
      return DecodeBmp(bytes, limits);
    case TWPPictureFormat::Dib:
      return DecodeDib(bytes, limits);
    case TWPPictureFormat::Wmf:
    case TWPPictureFormat::Emf:
      return TWPPictureError{std::string(PictureFormatName(format)) +
                             ": metafiles are kept as data and not decoded"};
    case TWPPictureFormat::Unknown:
      break;
  }
  return TWPPictureError{"not a picture format that can be decoded"};
}

// The size limit is checked on fstat and again while reading, so a file that grows in between
// still cannot exceed maxBytes.
TWPPictureResult<TWPBytes> LoadPictureFile(const std::filesystem::path& path, size_t maxBytes) {
  const std::string name = path.string();
  if (name.empty()) return TWPPictureError{"no picture file name given"};
  // O_NONBLOCK keeps a named pipe from blocking the open; the type is checked on the
  // opened descriptor, so the file cannot be swapped between check and read.
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return TWPPictureError{"cannot open picture file \"" + name + "\": " + std::strerror(errno)};
  // Closes the descriptor on every return path below, error or success.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    return TWPPictureError{"\"" + name + "\" is not a regular file"};
  // A negative st_size is refused too, since it cannot be cast to a capacity.
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes)
    return TWPPictureError{"picture file \"" + name + "\" is larger than " +
                           std::to_string(maxBytes) + " bytes"};
  TWPBytes bytes;
  // Reserving from fstat avoids regrowth in the common case; the loop still copes with a different
  // actual length.
  bytes.reserve(static_cast<size_t>(st.st_size));
  uint8_t buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A read interrupted by a signal is retried rather than reported.
      if (errno == EINTR) continue;
      return TWPPictureError{"cannot read picture file \"" + name + "\": " + std::strerror(errno)};
    }
    // A read of 0 bytes means end of file.
    if (n == 0) break;
    // The file may have grown since fstat.
    if (bytes.size() + static_cast<size_t>(n) > maxBytes)
      return TWPPictureError{"picture file \"" + name + "\" is larger than " +
                             std::to_string(maxBytes) + " bytes"};
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

}  // namespace lumaro
