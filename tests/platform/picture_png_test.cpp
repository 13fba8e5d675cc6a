// PNG codec: round trips, every colour type and depth (written here with libpng from
// raw rows), interlacing, tRNS, and damaged data.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <vector>

#include "platform/PictureTestUtil.h"
#include "platform/WPPicture.h"

namespace lumaro {
namespace {

// Describes a fixture for WritePng. The rows must already be packed for the chosen colour type and
// depth, because they are written exactly as given.
struct PngSpec {
  int width = 3, height = 2;
  int colorType = PNG_COLOR_TYPE_RGB;
  int depth = 8;
  bool interlaced = false;
  std::vector<png_color> palette;
  std::vector<png_byte> trnsAlpha;  // palette images
  bool trnsColor = false;           // gray and RGB images
  png_color_16 trnsValue{};
  std::vector<std::vector<uint8_t>> rows;  // raw rows as PNG stores them
  bool headerOnly = false;                 // stop after IHDR (for absurd sizes)
};

// libpng write callback. The io pointer is the TWPBytes passed to png_set_write_fn.
void AppendOut(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<TWPBytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

TWPBytes WritePng(const PngSpec& s) {
  TWPBytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by a longjmp to here. The structs are destroyed and an empty result is
  // returned, which the decoders then reject.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the fixture";
    return {};
  }
  png_set_write_fn(png, &out, AppendOut, nullptr);
  png_set_benign_errors(png, 1);  // fixtures may hold deliberate faults
  png_set_IHDR(png, info, s.width, s.height, s.depth, s.colorType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // A palette, a tRNS alpha table (for palette images) and a tRNS colour (for gray and RGB) are
  // each written only when the spec asks for them.
  if (!s.palette.empty())
    png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
  if (!s.trnsAlpha.empty())
    png_set_tRNS(png, info, s.trnsAlpha.data(), static_cast<int>(s.trnsAlpha.size()), nullptr);
  if (s.trnsColor) png_set_tRNS(png, info, nullptr, 0, &s.trnsValue);
  // Writes the signature and the chunks before the image data. With headerOnly nothing follows, so
  // the file ends after these.
  png_write_info(png, info);
  if (!s.headerOnly) {
    // For Adam7, libpng returns 7 passes and expects every full row in each pass, picking the
    // pixels for that pass itself.
    int passes = s.interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass)
      for (const auto& row : s.rows) png_write_row(png, const_cast<png_bytep>(row.data()));
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  return out;
}

TEST(PicturePng, RoundTripIsExactWithAndWithoutAlpha) {
  for (bool alpha : {false, true}) {
    TWPImage image = test::Gradient(19, 11, alpha);
    image.dpiX = 300;
    image.dpiY = 96;
    auto bytes = EncodePng(image);
    ASSERT_TRUE(bytes) << bytes.Error();
    auto decoded = DecodePng(bytes.Value());
    ASSERT_TRUE(decoded) << decoded.Error();
    EXPECT_EQ(decoded->pixels, image.pixels) << "alpha " << alpha;
    EXPECT_EQ(decoded->transparent, alpha);
    // pHYs holds whole pixels per metre.
    EXPECT_NEAR(decoded->dpiX, 300, 0.02);
    EXPECT_NEAR(decoded->dpiY, 96, 0.02);
    auto info = ReadPngInfo(bytes.Value());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 19);
    EXPECT_EQ(info->height, 11);
  }
}

TEST(PicturePng, DecodesEveryColourTypeAndDepth) {
  const png_color red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
  struct Case {
    const char* name;
    PngSpec spec;
    std::vector<uint32_t> expected;  // 3 x 2 pixels
    bool transparent;
  };
  std::vector<Case> cases;
  {
    PngSpec s;
    s.colorType = PNG_COLOR_TYPE_GRAY, s.depth = 1;
    // In 1-bit gray, row 0 holds 1, 0, 1 and row 1 holds 0, 1, 0, giving white, black, white, then
    // black, white, black.
    s.rows = {{0b10100000}, {0b01000000}};
    cases.push_back({"gray 1 bit",
                     s,
                     {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000},
                     false});
  }
  {
    PngSpec s;
    s.colorType = PNG_COLOR_TYPE_GRAY, s.depth = 4;
    // The nibbles 0, 8 and F (the fourth is padding) scale by 17 to 0x00, 0x88 and 0xFF.
    s.rows = {{0x08, 0xF0}, {0x00, 0x00}};
    cases.push_back({"gray 4 bit",
                     s,
                     {0xFF000000, 0xFF888888, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000},
                     false});
  }
  {
    PngSpec s;
    s.colorType = PNG_COLOR_TYPE_GRAY, s.depth = 16;
    // The 16-bit samples 0xFFFF, 0x0000 and 0x8080 come back as 0xFF, 0x00 and 0x80.
    s.rows = {{0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80}, {0, 0, 0, 0, 0, 0}};
    cases.push_back({"gray 16 bit",
                     s,
                     {0xFFFFFFFF, 0xFF000000, 0xFF808080, 0xFF000000, 0xFF000000, 0xFF000000},
                     false});
  }
  {
    PngSpec s;
    s.colorType = PNG_COLOR_TYPE_GRAY, s.depth = 8, s.trnsColor = true;
    s.trnsValue.gray = 0x40;
    // Only the exact gray 0x40 becomes transparent, and it keeps its colour. 0x41 stays opaque.
    s.rows = {{0x40, 0x41, 0xFF}, {0, 0, 0}};
    cases.push_back({"gray with tRNS",
                     s,
                     {0x00404040, 0xFF414141, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000},
                     true});
  }
  {
    PngSpec s;
    s.colorType = PNG_COLOR_TYPE_GRAY_ALPHA, s.depth = 8;
    // These are gray-alpha pairs. The alpha-0 pixel keeps gray 0x30, so colours are not
    // premultiplied.
    s.rows = {{0x10, 0x80, 0x20, 0xFF, 0x30, 0x00}, {0, 0, 0, 0, 0, 0}};
    cases.push_back({"gray alpha",
                     s,
                     {0x80101010, 0xFF202020, 0x00303030, 0x00000000, 0x00000000, 0x00000000},
                     true});
  }
  {
    PngSpec s;
    s.colorType = PNG_COLOR_TYPE_RGB, s.depth = 16;
    // The first pixel has red 0xFFFF, green 0 and blue 0x1234, which reduce to 0xFF, 0x00 and
    // 0x12.
    s.rows = {{0xFF, 0xFF, 0, 0, 0x12, 0x34, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
              std::vector<uint8_t>(18, 0xFF)};
    cases.push_back({"rgb 16 bit",
                     s,
                     {0xFFFF0012, 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
                     false});
  }
  {
    PngSpec s;
    s.colorType = PNG_COLOR_TYPE_RGB_ALPHA, s.depth = 16;
    // Each pixel takes 8 bytes and only pixel 0 of each row is set, so the other pixels decode
    // with zero alpha and zero colour.
    std::vector<uint8_t> row(24, 0);
    row[0] = row[1] = 0xFF;  // red
    row[6] = 0x80;           // alpha 0x80xx
    s.rows = {row, row};
    cases.push_back({"rgba 16 bit",
                     s,
                     {0x80FF0000, 0x00000000, 0x00000000, 0x80FF0000, 0x00000000, 0x00000000},
                     true});
  }
  {
    PngSpec s;
    s.colorType = PNG_COLOR_TYPE_PALETTE, s.depth = 2;
    s.palette = {red, green, blue};
    s.trnsAlpha = {255, 0};  // entry 1 transparent, entry 2 opaque by default
    // The 2-bit indices are 0, 1, 2 in row 0 and 2, 0, 0 in row 1. Entry 2 lies past the tRNS
    // table, so it stays opaque.
    s.rows = {{0b00011000}, {0b10000000}};
    cases.push_back({"palette 2 bit with tRNS",
                     s,
                     {0xFFFF0000, 0x0000FF00, 0xFF0000FF, 0xFF0000FF, 0xFFFF0000, 0xFFFF0000},
                     true});
  }
  for (const Case& c : cases) {
    auto decoded = DecodePng(WritePng(c.spec));
    ASSERT_TRUE(decoded) << c.name << ": " << decoded.Error();
    EXPECT_EQ(decoded->pixels, c.expected) << c.name;
    EXPECT_EQ(decoded->transparent, c.transparent) << c.name;
  }
}

TEST(PicturePng, InterlacedDecodesLikeProgressiveRows) {
  PngSpec plain;
  plain.width = 13, plain.height = 9, plain.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  for (int y = 0; y < plain.height; ++y) {
    std::vector<uint8_t> row;
    for (int x = 0; x < plain.width; ++x)
      row.insert(row.end(), {uint8_t(x * 19), uint8_t(y * 27), uint8_t(x ^ y), uint8_t(200 + x)});
    plain.rows.push_back(row);
  }
  // Copies the rows, so both files hold the same pixels.
  PngSpec interlaced = plain;
  interlaced.interlaced = true;
  auto a = DecodePng(WritePng(plain));
  auto b = DecodePng(WritePng(interlaced));
  ASSERT_TRUE(a && b) << a.Error() << b.Error();
  EXPECT_EQ(a->pixels, b->pixels);
  // At x 12, y 8 the pixel has alpha 212, red 228, green 216 and blue 12 ^ 8 = 4.
  EXPECT_EQ(a->Pixel(12, 8), MakeArgb(212, 12 * 19, 8 * 27, 12 ^ 8));
}

TEST(PicturePng, DamagedDataFailsWithAMessage) {
  auto good = EncodePng(test::Gradient(24, 24));
  ASSERT_TRUE(good);
  TWPBytes badMagic = good.Value();
  badMagic[1] = 'Q';
  TWPBytes badCrc = good.Value();
  // Byte 20 lies in IHDR's height field (after the 8-byte signature, 4-byte length, 4-byte type
  // and 4-byte width), so the stored CRC no longer matches.
  badCrc[20] ^= 0x01;  // inside IHDR's data
  PngSpec wide;
  // headerOnly stops after the header, so the oversized fixtures need no pixel rows.
  wide.width = 70000, wide.height = 1, wide.headerOnly = true;
  PngSpec huge;
  // 400 million pixels.
  huge.width = 20000, huge.height = 20000, huge.headerOnly = true;
  PngSpec badIndex;
  badIndex.colorType = PNG_COLOR_TYPE_PALETTE;
  badIndex.palette = {{1, 2, 3}, {4, 5, 6}};
  // The depth defaults to 8, and index 5 points past the two-entry palette.
  badIndex.rows = {{0, 1, 5}, {0, 0, 0}};
  struct Case {
    const char* name;
    TWPBytes bytes;
  } cases[] = {
      {"empty", {}},
      {"wrong magic", badMagic},
      {"bad IHDR checksum", badCrc},
      {"truncated in the header", test::Truncated(good.Value(), 20)},
      {"truncated in the image data", test::Truncated(good.Value(), good->size() / 2)},
      {"side over the limit", WritePng(wide)},
      {"pixel count over the limit", WritePng(huge)},
      {"palette index outside the palette", WritePng(badIndex)},
  };
  for (const Case& c : cases) {
    auto decoded = DecodePng(c.bytes);
    EXPECT_FALSE(decoded) << c.name;
    EXPECT_EQ(decoded.Error().rfind("PNG: ", 0), 0u) << c.name << ": " << decoded.Error();
  }
  // The header reader rejects the oversized file as well.
  EXPECT_FALSE(ReadPngInfo(WritePng(huge)));
}

}  // namespace
}  // namespace lumaro
