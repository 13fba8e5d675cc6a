// PNG codec over libpng. libpng's error callback must not return; ours longjmps back
// into the function that called libpng, which holds no C++ object with a destructor:
// everything that owns memory lives in a state record of the caller.
#include "platform/WPPicturePng.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstring>

namespace lumaro {

namespace {

// Owns the libpng structs and every buffer, so the frames of RunDecode and RunEncode hold nothing
// with a destructor. One record serves reading or writing, and writing tells the destructor which
// destroy call matches.
struct PngState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  bool writing = false;
  // Reading
  const uint8_t* data = nullptr;
  size_t size = 0;
  // Offset of the next unread byte in data; ReadData keeps it at or below size.
  size_t pos = 0;
  const TWPPictureLimits* limits = nullptr;
  bool headerOnly = false;
  TWPPictureInfo pictureInfo;
  TWPImage image;
  std::vector<png_bytep> rows;
  std::vector<uint8_t> indices;  // palette images
  // Set only on the RGBA path; DecodePng converts the pixels to ARGB words only when it is set.
  bool rgbaBytes = false;        // pixels still hold RGBA bytes
  // Writing
  TWPBytes output;
  std::vector<uint8_t> row;
  // Holds the first message only: OnError does not overwrite it, so a size error from SizeAllowed
  // or the first libpng error is the one reported.
  std::string error;

  ~PngState() {
    if (!png) return;
    if (writing)
      png_destroy_write_struct(&png, &info);
    else
      png_destroy_read_struct(&png, &info, nullptr);
  }
};

// Control returns to the setjmp in RunDecode or RunEncode, which then answers false.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* s = static_cast<PngState*>(png_get_error_ptr(png));
  if (s->error.empty()) s->error = message ? message : "unknown error";
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// The length is compared with the bytes left rather than adding it to pos, so a huge length cannot
// wrap. A short read raises a libpng error, which ends in OnError.
void ReadData(png_structp png, png_bytep out, size_t length) {
  auto* s = static_cast<PngState*>(png_get_io_ptr(png));
  if (length > s->size - s->pos) png_error(png, "the data ends early");
  if (length == 0) return;
  std::memcpy(out, s->data + s->pos, length);
  s->pos += length;
}

// The whole file is built in memory, so FlushData has nothing to do.
void WriteData(png_structp png, png_bytep in, size_t length) {
  auto* s = static_cast<PngState*>(png_get_io_ptr(png));
  s->output.insert(s->output.end(), in, in + length);
}

void FlushData(png_structp) {}

// Kept out of RunDecode so that no std::string lives in a frame libpng may longjmp over.
bool SizeAllowed(PngState& s, png_uint_32 width, png_uint_32 height) {
  auto e = picture_detail::CheckSize("PNG", width, height, *s.limits);
  if (!e) return true;
  s.error = std::move(e->message);
  return false;
}

// There are 0.0254 metres to an inch: 3780 pixels per metre give 96.012 dpi.
double PixelsPerMeterToDpi(png_uint_32 ppm) {
  return ppm * 0.0254;
}

// Answers false with s.error empty when libpng cannot create its structs; Failure reports that as
// out of memory. In header-only mode it stops after the size and resolution are read.
bool RunDecode(PngState& s) {
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, OnError, OnWarning);
  if (!s.png) return false;
  s.info = png_create_info_struct(s.png);
  if (!s.info) return false;
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_set_read_fn(s.png, &s, ReadData);
  // libpng rejects a side beyond maxSide itself; SizeAllowed then applies the remaining limits.
  png_set_user_limits(s.png, s.limits->maxSide, s.limits->maxSide);
  // Text, profiles and suggested palettes are never used; skipping them spares
  // decompressing what a hostile file may have packed into them.
  static const png_byte kIgnored[] = "iCCP\0iTXt\0sPLT\0tEXt\0zTXt\0eXIf";
  // The count of 6 must match the number of names in kIgnored.
  png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, kIgnored, 6);
  png_read_info(s.png, s.info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(s.png, s.info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
  // png_longjmp reaches the setjmp above, and RunDecode answers false with the size error already
  // stored.
  if (!SizeAllowed(s, width, height)) png_longjmp(s.png, 1);
  s.pictureInfo.format = TWPPictureFormat::Png;
  s.pictureInfo.width = static_cast<int>(width);
  s.pictureInfo.height = static_cast<int>(height);
  png_uint_32 ppmX = 0, ppmY = 0;
  int unit = 0;
  // Only a metre unit gives dpi; a pHYs chunk with an unknown unit leaves the resolution unset.
  if (png_get_pHYs(s.png, s.info, &ppmX, &ppmY, &unit) && unit == PNG_RESOLUTION_METER) {
    s.pictureInfo.dpiX = PixelsPerMeterToDpi(ppmX);
    s.pictureInfo.dpiY = PixelsPerMeterToDpi(ppmY);
  }
  if (s.headerOnly) return true;

  // The picture counts as transparent when it has a tRNS chunk or an alpha channel, even if every
  // alpha value is 255.
  bool hasTrns = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
  s.image.transparent = hasTrns || (colorType & PNG_COLOR_MASK_ALPHA) != 0;
  s.image.width = static_cast<int>(width);
  s.image.height = static_cast<int>(height);
  s.image.dpiX = s.pictureInfo.dpiX;
  s.image.dpiY = s.pictureInfo.dpiY;
  s.image.pixels.resize(static_cast<size_t>(width) * height);
  s.rows.resize(height);
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    // Indices are read one byte each and looked up here, so that an index beyond the
    // palette is caught rather than painted black.
    png_set_packing(s.png);
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    // After packing, each pixel is one byte, so a row must be exactly width bytes for the indices
    // buffer to fit.
    if (png_get_rowbytes(s.png, s.info) != width) png_error(s.png, "unexpected row layout");
    s.indices.resize(static_cast<size_t>(width) * height);
    for (png_uint_32 y = 0; y < height; ++y)
      s.rows[y] = s.indices.data() + static_cast<size_t>(y) * width;
    png_read_image(s.png, s.rows.data());
    png_colorp palette = nullptr;
    int count = 0;
    png_get_PLTE(s.png, s.info, &palette, &count);
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    // Alpha entries exist only with tRNS; indices past alphaCount are opaque.
    if (hasTrns) png_get_tRNS(s.png, s.info, &alpha, &alphaCount, nullptr);
    for (size_t i = 0; i < s.indices.size(); ++i) {
      int index = s.indices[i];
      // count stays 0 when no palette is returned, so then every pixel fails here.
      if (index >= count) png_error(s.png, "a pixel uses an index outside the palette");
      uint8_t a = alpha && index < alphaCount ? alpha[index] : 255;
      s.image.pixels[i] =
          MakeArgb(a, palette[index].red, palette[index].green, palette[index].blue);
    }
    return true;
  }
  // Everything else becomes 8-bit RGBA: low depths expand, tRNS becomes alpha.
  png_set_expand(s.png);
  if (depth == 16) png_set_scale_16(s.png);
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(s.png);
  // Adds an opaque alpha byte only when no alpha would come from the file, so every layout ends at
  // 4 bytes per pixel.
  if (!hasTrns && (colorType & PNG_COLOR_MASK_ALPHA) == 0)
    png_set_filler(s.png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(s.png);
  png_read_update_info(s.png, s.info);
  // Guards the rows below: each must fill exactly one row of 32-bit pixels.
  if (png_get_rowbytes(s.png, s.info) != static_cast<size_t>(width) * 4)
    png_error(s.png, "unexpected row layout");
  // libpng writes RGBA bytes straight into the pixel buffer; they become ARGB words
  // in place afterwards.
  for (png_uint_32 y = 0; y < height; ++y)
    s.rows[y] = reinterpret_cast<png_bytep>(s.image.pixels.data() + static_cast<size_t>(y) * width);
  // With interlace handling on, png_read_image runs every pass over these full-size rows.
  png_read_image(s.png, s.rows.data());
  s.rgbaBytes = true;
  return true;
}

// Writes 8-bit RGB, or RGBA when alpha is set, without interlacing.
bool RunEncode(PngState& s, const TWPImage& image, bool alpha) {
  s.writing = true;
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, OnError, OnWarning);
  if (!s.png) return false;
  s.info = png_create_info_struct(s.png);
  if (!s.info) return false;
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_set_write_fn(s.png, &s, WriteData, FlushData);
  png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The dpi is stored per metre: 96 dpi gives lround(3779.5) = 3780.
  if (image.dpiX > 0 && image.dpiY > 0)
    png_set_pHYs(s.png, s.info, static_cast<png_uint_32>(std::lround(image.dpiX / 0.0254)),
                 static_cast<png_uint_32>(std::lround(image.dpiY / 0.0254)), PNG_RESOLUTION_METER);
  png_write_info(s.png, s.info);
  const int channels = alpha ? 4 : 3;
  s.row.resize(static_cast<size_t>(image.width) * channels);
  for (int y = 0; y < image.height; ++y) {
    const uint32_t* in = image.pixels.data() + static_cast<size_t>(y) * image.width;
    uint8_t* out = s.row.data();
    for (int x = 0; x < image.width; ++x, out += channels) {
      uint32_t p = in[x];
      out[0] = ArgbRed(p);
      out[1] = ArgbGreen(p);
      out[2] = ArgbBlue(p);
      if (alpha) out[3] = ArgbAlpha(p);
    }
    png_write_row(s.png, s.row.data());
  }
  // Finishes the file with its end chunk; only after this is output complete.
  png_write_end(s.png, nullptr);
  return true;
}

// An empty error means no libpng callback ran, only a failed create; a message that already
// carries the prefix is not prefixed twice.
TWPPictureError Failure(const PngState& s) {
  if (s.error.rfind("PNG: ", 0) == 0) return TWPPictureError{s.error};
  return TWPPictureError{"PNG: " + (s.error.empty() ? std::string("out of memory") : s.error)};
}

}  // namespace

TWPPictureResult<TWPPictureInfo> ReadPngInfo(TWPByteSpan bytes, const TWPPictureLimits& limits) {
  PngState s;
  s.data = bytes.data();
  s.size = bytes.size();
  s.limits = &limits;
  s.headerOnly = true;
  if (!RunDecode(s)) return Failure(s);
  return s.pictureInfo;
}

TWPPictureResult<TWPImage> DecodePng(TWPByteSpan bytes, const TWPPictureLimits& limits) {
  PngState s;
  s.data = bytes.data();
  s.size = bytes.size();
  s.limits = &limits;
  if (!RunDecode(s)) return Failure(s);
  // The bytes are read in memory order R, G, B, A whatever the machine's byte order, then repacked
  // as ARGB.
  if (s.rgbaBytes)
    for (uint32_t& p : s.image.pixels) {
      uint8_t b[4];
      std::memcpy(b, &p, 4);
      p = MakeArgb(b[3], b[0], b[1], b[2]);
    }
  return std::move(s.image);
}

TWPPictureResult<TWPBytes> EncodePng(const TWPImage& image) {
  if (auto e = picture_detail::CheckImage("PNG", image)) return *e;
  if (image.width > static_cast<int>(PNG_USER_WIDTH_MAX) ||
      image.height > static_cast<int>(PNG_USER_HEIGHT_MAX))
    return TWPPictureError{"PNG: the picture is too large for PNG"};
  // The scan stops at the first pixel that is not fully opaque; a fully opaque image is written as
  // RGB without an alpha channel.
  bool alpha = false;
  for (uint32_t p : image.pixels)
    if (ArgbAlpha(p) != 255) {
      alpha = true;
      break;
    }
  PngState s;
  if (!RunEncode(s, image, alpha)) return Failure(s);
  return std::move(s.output);
}

}  // namespace lumaro
