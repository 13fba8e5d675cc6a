// JPEG codec over libjpeg. libjpeg reports fatal errors through error_exit, which must
// not return; ours longjmps back into the function that called libjpeg. Those
// functions hold no C++ object with a destructor between setjmp and the libjpeg calls:
// everything that owns memory lives in a state record of the caller.
#include "platform/WPPictureJpeg.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace lumaro {

namespace {

// More progressive scans than any encoder writes; stops files that make the decoder
// run for minutes on a few kilobytes.
constexpr int kMaxScans = 1000;

struct JpegError {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void FailWith(j_common_ptr cinfo, const char* text) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  std::snprintf(err->message, sizeof err->message, "%s", text);
  std::longjmp(err->jump, 1);
}

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings are not printed. Running out of data is fatal: libjpeg would otherwise
// fill the rest of the picture with grey and call it a success.
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  if (cinfo->err->msg_code == JWRN_JPEG_EOF) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
  }
  cinfo->err->num_warnings++;
}

void ProgressMonitor(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) FailWith(cinfo, "too many progressive scans");
}

void InstallErrorHandler(jpeg_error_mgr* pub) {
  jpeg_std_error(pub);
  pub->error_exit = ErrorExit;
  pub->emit_message = EmitMessage;
}

double DensityToDpi(int unit, int density) {
  if (density <= 0) return 0;
  if (unit == 1) return density;
  if (unit == 2) return density * 2.54;
  return 0;
}

struct DecodeState {
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  jpeg_progress_mgr progress{};
  const TWPPictureLimits* limits = nullptr;
  bool headerOnly = false;
  TWPPictureInfo info;
  TWPImage image;
  std::vector<uint8_t> row;
  std::string sizeError;
  bool created = false;
  ~DecodeState() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

void StorePixels(DecodeState& s, int y) {
  const jpeg_decompress_struct& c = s.cinfo;
  const uint8_t* in = s.row.data();
  uint32_t* out = s.image.pixels.data() + static_cast<size_t>(y) * c.output_width;
  for (JDIMENSION x = 0; x < c.output_width; ++x) {
    switch (c.out_color_space) {
      case JCS_GRAYSCALE:
        out[x] = MakeArgb(255, in[x], in[x], in[x]);
        break;
      case JCS_CMYK: {
        const uint8_t* p = in + 4 * static_cast<size_t>(x);
        uint32_t cc = p[0], m = p[1], yy = p[2], k = p[3];
        // Adobe's writers store CMYK inverted (0 = full ink); others store it plainly.
        if (!c.saw_Adobe_marker) cc = 255 - cc, m = 255 - m, yy = 255 - yy, k = 255 - k;
        out[x] = MakeArgb(255, static_cast<uint8_t>((cc * k + 127) / 255),
                          static_cast<uint8_t>((m * k + 127) / 255),
                          static_cast<uint8_t>((yy * k + 127) / 255));
        break;
      }
      default: {
        const uint8_t* p = in + 3 * static_cast<size_t>(x);
        out[x] = MakeArgb(255, p[0], p[1], p[2]);
        break;
      }
    }
  }
}

// Sets the error text when the declared size is beyond the limits. Kept out of
// RunDecode so that no std::string lives in the frame libjpeg may longjmp over.
bool SizeAllowed(DecodeState& s) {
  auto e = picture_detail::CheckSize("JPEG", s.cinfo.image_width, s.cinfo.image_height, *s.limits);
  if (!e) return true;
  s.sizeError = std::move(e->message);
  return false;
}

// Answers false with s.err.message (or s.sizeError) set on failure.
bool RunDecode(DecodeState& s, const uint8_t* data, size_t size) {
  jpeg_decompress_struct& c = s.cinfo;
  c.err = &s.err.pub;
  InstallErrorHandler(&s.err.pub);
  if (setjmp(s.err.jump)) return false;
  jpeg_create_decompress(&c);
  s.created = true;
  // Virtual arrays (progressive coefficients) beyond this would need a backing store,
  // which this build of libjpeg lacks, so the decoder stops with an error instead.
  c.mem->max_memory_to_use = static_cast<long>(
      std::min<uint64_t>(s.limits->maxPixels * 8 + (16u << 20), static_cast<uint64_t>(LONG_MAX)));
  s.progress.progress_monitor = ProgressMonitor;
  c.progress = &s.progress;
  jpeg_mem_src(&c, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&c, TRUE) != JPEG_HEADER_OK)
    FailWith(reinterpret_cast<j_common_ptr>(&c), "no image in the data");
  if (!SizeAllowed(s)) std::longjmp(s.err.jump, 1);
  s.info.format = TWPPictureFormat::Jpeg;
  s.info.width = static_cast<int>(c.image_width);
  s.info.height = static_cast<int>(c.image_height);
  if (c.saw_JFIF_marker) {
    s.info.dpiX = DensityToDpi(c.density_unit, c.X_density);
    s.info.dpiY = DensityToDpi(c.density_unit, c.Y_density);
  }
  if (s.headerOnly) return true;

  switch (c.jpeg_color_space) {
    case JCS_GRAYSCALE:
      c.out_color_space = JCS_GRAYSCALE;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      c.out_color_space = JCS_CMYK;
      break;
    default:
      c.out_color_space = JCS_RGB;
      break;
  }
  jpeg_start_decompress(&c);
  int expected = c.out_color_space == JCS_GRAYSCALE ? 1 : c.out_color_space == JCS_CMYK ? 4 : 3;
  if (c.output_components != expected || c.output_width != c.image_width ||
      c.output_height != c.image_height)
    FailWith(reinterpret_cast<j_common_ptr>(&c), "unexpected output layout");
  s.image.width = static_cast<int>(c.output_width);
  s.image.height = static_cast<int>(c.output_height);
  s.image.dpiX = s.info.dpiX;
  s.image.dpiY = s.info.dpiY;
  s.image.pixels.resize(static_cast<size_t>(c.output_width) * c.output_height);
  s.row.resize(static_cast<size_t>(c.output_width) * expected);
  while (c.output_scanline < c.output_height) {
    JSAMPROW rows[1] = {s.row.data()};
    JDIMENSION y = c.output_scanline;
    if (jpeg_read_scanlines(&c, rows, 1) != 1)
      FailWith(reinterpret_cast<j_common_ptr>(&c), "image data ended early");
    StorePixels(s, static_cast<int>(y));
  }
  // Every row is in; whatever follows the last scan (even a missing end marker) cannot
  // change the picture, so the rest of the input is not read.
  jpeg_abort_decompress(&c);
  return true;
}

struct EncodeState {
  jpeg_compress_struct cinfo{};
  JpegError err{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> row;
  bool created = false;
  ~EncodeState() {
    if (created) jpeg_destroy_compress(&cinfo);
    std::free(buffer);
  }
};

bool RunEncode(EncodeState& s, const TWPImage& image, int quality) {
  jpeg_compress_struct& c = s.cinfo;
  c.err = &s.err.pub;
  InstallErrorHandler(&s.err.pub);
  if (setjmp(s.err.jump)) return false;
  jpeg_create_compress(&c);
  s.created = true;
  jpeg_mem_dest(&c, &s.buffer, &s.size);
  c.image_width = static_cast<JDIMENSION>(image.width);
  c.image_height = static_cast<JDIMENSION>(image.height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (image.dpiX > 0 && image.dpiY > 0 && image.dpiX < 65535.5 && image.dpiY < 65535.5) {
    c.density_unit = 1;
    c.X_density = static_cast<UINT16>(std::lround(image.dpiX));
    c.Y_density = static_cast<UINT16>(std::lround(image.dpiY));
  }
  jpeg_start_compress(&c, TRUE);
  s.row.resize(static_cast<size_t>(image.width) * 3);
  while (c.next_scanline < c.image_height) {
    const uint32_t* in = image.pixels.data() + static_cast<size_t>(c.next_scanline) * image.width;
    for (int x = 0; x < image.width; ++x) {
      uint32_t p = picture_detail::OverWhite(in[x]);
      const size_t at = 3 * static_cast<size_t>(x);
      s.row[at] = ArgbRed(p);
      s.row[at + 1] = ArgbGreen(p);
      s.row[at + 2] = ArgbBlue(p);
    }
    JSAMPROW rows[1] = {s.row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  return true;
}

TWPPictureError DecodeFailure(const DecodeState& s) {
  if (!s.sizeError.empty()) return TWPPictureError{s.sizeError};
  return TWPPictureError{std::string("JPEG: ") + s.err.message};
}

}  // namespace

TWPPictureResult<TWPPictureInfo> ReadJpegInfo(TWPByteSpan bytes, const TWPPictureLimits& limits) {
  DecodeState s;
  s.limits = &limits;
  s.headerOnly = true;
  if (!RunDecode(s, bytes.data(), bytes.size())) return DecodeFailure(s);
  return s.info;
}

TWPPictureResult<TWPImage> DecodeJpeg(TWPByteSpan bytes, const TWPPictureLimits& limits) {
  DecodeState s;
  s.limits = &limits;
  if (!RunDecode(s, bytes.data(), bytes.size())) return DecodeFailure(s);
  return std::move(s.image);
}

TWPPictureResult<TWPBytes> EncodeJpeg(const TWPImage& image, int quality) {
  if (auto e = picture_detail::CheckImage("JPEG", image)) return *e;
  if (image.width > JPEG_MAX_DIMENSION || image.height > JPEG_MAX_DIMENSION)
    return TWPPictureError{"JPEG: the picture is too large for JPEG"};
  EncodeState s;
  if (!RunEncode(s, image, std::clamp(quality, 1, 100)))
    return TWPPictureError{std::string("JPEG: ") + s.err.message};
  return TWPBytes(s.buffer, s.buffer + s.size);
}

}  // namespace lumaro
