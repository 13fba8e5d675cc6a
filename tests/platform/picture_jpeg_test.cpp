// JPEG codec: round trips, the header-only size reader, colour spaces the encoder does
// not write (grayscale, Adobe CMYK, progressive; made here with libjpeg) and damaged data.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "platform/PictureTestUtil.h"
#include "platform/WPPicture.h"

namespace lumaro {
namespace {

// Writes a JPEG from raw samples with libjpeg (components per pixel as given).
TWPBytes WriteJpeg(int width, int height, int components, J_COLOR_SPACE space,
                   const std::vector<uint8_t>& samples, bool progressive = false) {
  // Both structs are zero-initialised. jpeg_std_error installs libjpeg's default handler, which
  // ends the process on a fatal error instead of returning.
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows this buffer itself. The caller must free it, which happens below
  // after the bytes are copied.
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = components;
  c.in_color_space = space;
  // jpeg_set_defaults reads in_color_space to choose the stored colour space, so the input fields
  // must be set before it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  // This must come after jpeg_set_defaults, because that call would reset the scan script.
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  // samples is row-major with width * components bytes per row and must hold height rows.
  while (c.next_scanline < c.image_height) {
    // JSAMPROW is non-const, but libjpeg only reads input rows.
    JSAMPROW row = const_cast<uint8_t*>(samples.data()) +
                   static_cast<size_t>(c.next_scanline) * width * components;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  TWPBytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// Position of the SOFn segment's height field.
size_t SofDimensionsOffset(const TWPBytes& b) {
  // A SOFn segment holds the marker (2 bytes), length (2) and precision (1), then height (2) and
  // width (2). So height starts at i + 5, and the bound keeps the width bytes inside the data.
  // Only SOF0 and SOF2 are matched. Zero means not found, because offset 0 holds the FF D8 start
  // marker.
  for (size_t i = 0; i + 9 < b.size(); ++i)
    if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) return i + 5;
  return 0;
}

TEST(PictureJpeg, RoundTripKeepsSizeColoursAndResolution) {
  TWPImage image = test::Gradient(37, 23);
  image.dpiX = 300;
  image.dpiY = 150;
  auto bytes = EncodeJpeg(image, 95);
  ASSERT_TRUE(bytes) << bytes.Error();
  auto decoded = DecodeJpeg(bytes.Value());
  ASSERT_TRUE(decoded) << decoded.Error();
  // JPEG is lossy even at quality 95, so pixels only need to be within 16 per channel.
  EXPECT_LE(test::MaxChannelDiff(image, decoded.Value()), 16);
  EXPECT_DOUBLE_EQ(decoded->dpiX, 300);
  EXPECT_DOUBLE_EQ(decoded->dpiY, 150);
  EXPECT_FALSE(decoded->transparent);

  auto small = EncodeJpeg(image, 10);
  ASSERT_TRUE(small);
  EXPECT_LT(small->size(), bytes->size()) << "quality must reach the encoder";
}

TEST(PictureJpeg, TranslucentPixelsAreBlendedOverWhite) {
  // Every pixel is fully transparent black. If alpha were simply dropped the result would be
  // black, so a near-white result shows the colours were blended over white.
  TWPImage image = TWPImage::Filled(16, 16, MakeArgb(0, 0, 0, 0));
  auto bytes = EncodeJpeg(image);
  ASSERT_TRUE(bytes);
  auto decoded = DecodeJpeg(bytes.Value());
  ASSERT_TRUE(decoded);
  EXPECT_GE(ArgbRed(decoded->Pixel(8, 8)), 250);
  EXPECT_GE(ArgbBlue(decoded->Pixel(8, 8)), 250);
}

TEST(PictureJpeg, HeaderReaderNeedsNoScanData) {
  TWPImage image = test::Gradient(64, 48);
  image.dpiX = image.dpiY = 72;
  auto bytes = EncodeJpeg(image);
  ASSERT_TRUE(bytes);
  // Cut shortly after the start of scan: the header is intact, the pixels are not.
  size_t sos = 0;
  // Finds the first FF DA start-of-scan marker, and !sos stops the loop there. Zero is left to
  // mean not found, since the file starts with FF D8.
  for (size_t i = 0; i + 1 < bytes->size() && !sos; ++i)
    if ((*bytes)[i] == 0xFF && (*bytes)[i + 1] == 0xDA) sos = i;
  ASSERT_NE(sos, 0u);
  // Keeps 20 bytes past the marker, so the cut falls in the scan header or the first scan data.
  TWPBytes cut = test::Truncated(bytes.Value(), sos + 20);
  auto info = ReadJpegInfo(cut);
  ASSERT_TRUE(info) << info.Error();
  EXPECT_EQ(info->format, TWPPictureFormat::Jpeg);
  EXPECT_EQ(info->width, 64);
  EXPECT_EQ(info->height, 48);
  EXPECT_DOUBLE_EQ(info->dpiX, 72);
  EXPECT_FALSE(DecodeJpeg(cut)) << "a truncated scan must not decode as a success";
}

TEST(PictureJpeg, DecodesGrayscaleProgressiveAndAdobeCmyk) {
  const int w = 16, h = 8;
  std::vector<uint8_t> gray(w * h);
  // i % w * 16 is (i % w) * 16, so column x has gray x * 16 and column 8 is 128 on every row.
  for (int i = 0; i < w * h; ++i) gray[i] = static_cast<uint8_t>(i % w * 16);
  auto grayJpeg = DecodeJpeg(WriteJpeg(w, h, 1, JCS_GRAYSCALE, gray));
  ASSERT_TRUE(grayJpeg) << grayJpeg.Error();
  uint32_t p = grayJpeg->Pixel(8, 4);
  EXPECT_EQ(ArgbRed(p), ArgbGreen(p));
  EXPECT_EQ(ArgbRed(p), ArgbBlue(p));
  EXPECT_NEAR(ArgbRed(p), 128, 6);

  std::vector<uint8_t> rgb(w * h * 3);
  // Every pixel has the same colour, so any sampled pixel should be close to it.
  for (int i = 0; i < w * h; ++i) rgb[3 * i] = 200, rgb[3 * i + 1] = 40, rgb[3 * i + 2] = 90;
  auto progressive = DecodeJpeg(WriteJpeg(w, h, 3, JCS_RGB, rgb, true));
  ASSERT_TRUE(progressive) << progressive.Error();
  EXPECT_NEAR(ArgbRed(progressive->Pixel(3, 3)), 200, 4);
  EXPECT_NEAR(ArgbGreen(progressive->Pixel(3, 3)), 40, 4);
  EXPECT_NEAR(ArgbBlue(progressive->Pixel(3, 3)), 90, 4);

  // libjpeg marks CMYK with an Adobe segment; such files hold inverted ink values, so
  // pure red (no cyan, full magenta and yellow, no black) is stored as 255, 0, 0, 255.
  std::vector<uint8_t> cmyk(w * h * 4);
  for (int i = 0; i < w * h; ++i)
    cmyk[4 * i] = 255, cmyk[4 * i + 1] = 0, cmyk[4 * i + 2] = 0, cmyk[4 * i + 3] = 255;
  auto red = DecodeJpeg(WriteJpeg(w, h, 4, JCS_CMYK, cmyk));
  ASSERT_TRUE(red) << red.Error();
  EXPECT_GE(ArgbRed(red->Pixel(5, 5)), 245);
  EXPECT_LE(ArgbGreen(red->Pixel(5, 5)), 10);
  EXPECT_LE(ArgbBlue(red->Pixel(5, 5)), 10);
}

TEST(PictureJpeg, DamagedDataFailsWithAMessage) {
  auto good = EncodeJpeg(test::Gradient(32, 32));
  ASSERT_TRUE(good);
  TWPBytes wrongMagic = good.Value();
  // Breaks the FF D8 start marker.
  wrongMagic[1] = 0x00;
  TWPBytes huge = good.Value();
  size_t dims = SofDimensionsOffset(huge);
  ASSERT_NE(dims, 0u);
  huge[dims] = huge[dims + 1] = huge[dims + 2] = huge[dims + 3] = 0xEA;  // 60138 x 60138
  struct Case {
    const char* name;
    TWPBytes bytes;
  } cases[] = {
      {"empty", {}},
      {"only the start marker", {0xFF, 0xD8}},
      {"wrong magic", wrongMagic},
      {"truncated header", test::Truncated(good.Value(), 40)},
      {"truncated scan", test::Truncated(good.Value(), good->size() - 40)},
      {"absurd dimensions", huge},
  };
  for (const Case& c : cases) {
    auto decoded = DecodeJpeg(c.bytes);
    EXPECT_FALSE(decoded) << c.name;
    EXPECT_EQ(decoded.Error().rfind("JPEG: ", 0), 0u) << c.name << ": " << decoded.Error();
  }
  EXPECT_FALSE(ReadJpegInfo(huge)) << "the header reader applies the limits too";
  TWPPictureLimits tight;
  // 992 pixels is 32 fewer than the 1024 of the 32 x 32 image, so the pixel count alone passes the
  // limit.
  tight.maxPixels = 32 * 31;
  EXPECT_FALSE(DecodeJpeg(good.Value(), tight));
}

TEST(PictureJpeg, EncoderRejectsInconsistentImages) {
  TWPImage broken = TWPImage::Filled(4, 4, 0xFF000000);
  // Leaves 15 pixels for a 4 x 4 image.
  broken.pixels.pop_back();
  EXPECT_FALSE(EncodeJpeg(broken));
  EXPECT_FALSE(EncodeJpeg(TWPImage{}));
}

}  // namespace
}  // namespace lumaro
