// Bitmap codec: BMP files, packed DIBs (as RTF's \dibitmap carries them) and device
// bitmaps (RTF's \wbitmap), built here byte by byte; encoder round trips; damaged data.
#include <gtest/gtest.h>

// The fixtures name only the fields that matter to each case.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <vector>

#include "platform/PictureTestUtil.h"
#include "platform/WPPicture.h"

namespace lumaro {
namespace {

using test::ByteWriter;

// Decoded pixels are 0xAARRGGBB. The fixtures' palettes are 0xRRGGBB, so a palette entry 0xFF0000
// decodes to kRed.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kBlack = 0xFF000000,
                   kWhite = 0xFFFFFFFF, kClear = 0x00000000;

// Describes one bitmap header to build. headerSize 12 selects the core layout with 16-bit sizes,
// 40 the info header, and anything larger puts the masks inside the header. The defaults give a
// 1x1 uncompressed 24-bit image.
struct Dib {
  uint32_t headerSize = 40;
  int32_t width = 1, height = 1;
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;
  int32_t pelsPerMeter = 0;
  std::vector<uint32_t> masks;    // after a 40-byte header, inside larger ones
  std::vector<uint32_t> palette;  // 0xRRGGBB
  // Appended as given, so each test supplies its own row padding.
  TWPBytes bits;
};

TWPBytes MakeDib(const Dib& d) {
  ByteWriter w;
  if (d.headerSize == 12) {
    // Width and height are narrowed to 16 bits, and each palette entry takes 3 bytes: blue, green,
    // red.
    w.U32(12).U16(d.width).U16(d.height).U16(1).U16(d.bitCount);
    for (uint32_t c : d.palette) w.U8(c).U8(c >> 8).U8(c >> 16);
    return w.Append(d.bits).bytes;
  }
  // The image-size field is set from the length of bits, and the same pels-per-metre value goes in
  // both axes.
  w.U32(d.headerSize).U32(d.width).U32(d.height).U16(1).U16(d.bitCount).U32(d.compression);
  w.U32(static_cast<uint32_t>(d.bits.size())).U32(d.pelsPerMeter).U32(d.pelsPerMeter);
  w.U32(d.colorsUsed).U32(0);
  if (d.headerSize > 40) {
    // Four mask slots fill bytes 40 to 55, and zeros pad up to headerSize; 124 therefore gets 68
    // zero bytes.
    for (size_t i = 0; i < 4; ++i) w.U32(i < d.masks.size() ? d.masks[i] : 0);
    w.Zeros(d.headerSize - 56);
  } else {
    for (uint32_t m : d.masks) w.U32(m);
  }
  // Info-header palette entries take 4 bytes: blue, green, red and a zero.
  for (uint32_t c : d.palette) w.U8(c).U8(c >> 8).U8(c >> 16).U8(0);
  return w.Append(d.bits).bytes;
}

// Wraps a packed DIB into a BMP file whose bits start where the DIB's do.
TWPBytes MakeBmp(const Dib& d) {
  TWPBytes dib = MakeDib(d);
  // The offset is the 14-byte file header plus everything before the bits. A default 1x1 image
  // with 4 bytes of bits gives a 44-byte DIB and 14 + 44 - 4 = 54.
  uint32_t offset = static_cast<uint32_t>(14 + dib.size() - d.bits.size());
  // The size field is the whole file, and the reserved field is zero.
  return ByteWriter().Bytes({'B', 'M'}).U32(14 + dib.size()).U32(0).U32(offset).Append(dib).bytes;
}

TEST(PictureBmp, EncoderRoundTrips) {
  TWPImage opaque = test::Gradient(7, 5);  // odd width: rows need padding
  opaque.dpiX = opaque.dpiY = 150;
  auto bmp = EncodeBmp(opaque);
  ASSERT_TRUE(bmp) << bmp.Error();
  auto decoded = DecodeBmp(bmp.Value());
  ASSERT_TRUE(decoded) << decoded.Error();
  EXPECT_EQ(decoded->pixels, opaque.pixels);
  // The dpi passes through a whole number of pixels per metre. 150 dpi is 5905.5 per metre; stored
  // as 5905 or 5906 it reads back as about 149.99 or 150.01, hence the 0.05 tolerance.
  EXPECT_NEAR(decoded->dpiX, 150, 0.05);

  auto dib = EncodeDib(opaque);
  ASSERT_TRUE(dib);
  EXPECT_EQ(dib.Value(), TWPBytes(bmp->begin() + 14, bmp->end()))
      << "a DIB is the BMP file without its file header";
  auto fromDib = DecodeDib(dib.Value());
  ASSERT_TRUE(fromDib) << fromDib.Error();
  EXPECT_EQ(fromDib->pixels, opaque.pixels);

  TWPImage translucent = test::Gradient(6, 3, true);
  // With keepAlpha, translucent pixels survive exactly and the image is marked transparent.
  auto withAlpha = DecodeBmp(EncodeBmp(translucent, {.keepAlpha = true}).Value());
  ASSERT_TRUE(withAlpha) << withAlpha.Error();
  EXPECT_EQ(withAlpha->pixels, translucent.pixels);
  EXPECT_TRUE(withAlpha->transparent);

  // Alpha 0 without keepAlpha blends fully to white, so the stored colour is lost.
  auto blended = DecodeDib(EncodeDib(TWPImage::Filled(2, 2, 0x00123456)).Value());
  ASSERT_TRUE(blended);
  EXPECT_EQ(blended->Pixel(1, 1), kWhite) << "24-bit output blends over white";

  auto info = ReadBmpInfo(bmp.Value());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, 7);
  EXPECT_EQ(info->height, 5);
}

TEST(PictureBmp, DecodesEveryLayout) {
  struct Case {
    const char* name;
    Dib dib;
    // Expected pixels list the top row first, while bottom-up bits store the bottom row first.
    std::vector<uint32_t> expected;  // top row first
    bool transparent = false;
  };
  std::vector<Case> cases;
  {
    Dib d{.width = 3, .height = 2, .bitCount = 1, .palette = {0x000000, 0xFF0000}};
    // Three pixels need three bits, but each row still takes a full 4 bytes.
    d.bits = {0x40, 0, 0, 0, 0xA0, 0, 0, 0};  // bottom row 010, top row 101
    cases.push_back({"1 bit", d, {kRed, kBlack, kRed, kBlack, kRed, kBlack}});
  }
  {
    // colorsUsed 3 shortens the table to three entries. The high nibble comes first, so 0x21 gives
    // green then red, and the next byte's high nibble gives black.
    Dib d{.width = 3, .height = 1, .bitCount = 4, .colorsUsed = 3};
    d.palette = {0x000000, 0xFF0000, 0x00FF00};
    d.bits = {0x21, 0x00, 0, 0};
    cases.push_back({"4 bit, short colour table", d, {kGreen, kRed, kBlack}});
  }
  {
    // A negative height means rows are stored top row first, so the first stored row decodes as
    // white, blue.
    Dib d{
        .width = 2, .height = -2, .bitCount = 8, .colorsUsed = 2, .palette = {0x0000FF, 0xFFFFFF}};
    d.bits = {1, 0, 0, 0, 0, 1, 0, 0};
    cases.push_back({"8 bit top-down", d, {kWhite, kBlue, kBlue, kWhite}});
  }
  {
    // Uncompressed 16-bit data is read as 5-5-5. Little-endian 0x7C00 is full red and 0x03E0 full
    // green, with 31 scaled to 255.
    Dib d{.width = 2, .height = 1, .bitCount = 16, .bits = {0x00, 0x7C, 0xE0, 0x03}};
    cases.push_back({"16 bit 5-5-5", d, {kRed, kGreen}});
  }
  {
    Dib d{.width = 2, .height = 1, .bitCount = 16, .compression = 3};
    d.masks = {0xF800, 0x07E0, 0x001F};
    d.bits = {0x00, 0xF8, 0x1F, 0x00};
    cases.push_back({"16 bit 5-6-5 bit fields", d, {kRed, kBlue}});
  }
  {
    // A zero green mask gives green 0. The second pixel, 0xFFFF, decodes as full red and blue,
    // which is 0xFFFF00FF.
    Dib d{.width = 2, .height = 1, .bitCount = 16, .compression = 3};
    d.masks = {0xF800, 0, 0x001F};
    d.bits = {0x00, 0xF8, 0xFF, 0xFF};
    cases.push_back({"16 bit without a green mask", d, {kRed, 0xFFFF00FF}});
  }
  {
    Dib d{.width = 2, .height = 2, .bitCount = 24};
    // Each row holds 6 bytes of blue-green-red plus 2 padding. The bottom row is red, green and
    // the top row black, white.
    d.bits = {0, 0, 255, 0, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0};  // rows of 8 bytes
    cases.push_back({"24 bit bottom-up", d, {kBlack, kWhite, kRed, kGreen}});
  }
  {
    Dib d{.width = 1, .height = 1, .bitCount = 32, .bits = {0x30, 0x20, 0x10, 0x10}};
    // Bytes are blue 0x30, green 0x20, red 0x10. Alpha is forced to 0xFF.
    cases.push_back({"32 bit ignores the fourth byte", d, {0xFF102030}});
  }
  {
    Dib d{.headerSize = 124, .width = 2, .height = 1, .bitCount = 32, .compression = 3};
    d.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    // With an alpha mask the fourth byte counts: 0x80 gives 0x80FF0000, and the all-zero pixel
    // stays fully clear.
    d.bits = {0, 0, 255, 0x80, 0, 0, 0, 0};
    cases.push_back({"32 bit alpha mask", d, {0x80FF0000, kClear}, true});
  }
  {
    Dib d{.headerSize = 124, .width = 1, .height = 1, .bitCount = 32, .compression = 3};
    d.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    // Alpha is masked, yet every pixel has alpha 0, so it is ignored and the image is not marked
    // transparent.
    d.bits = {0x30, 0x20, 0x10, 0};
    cases.push_back({"32 bit alpha all zero means opaque", d, {0xFF102030}});
  }
  {
    Dib d{.headerSize = 12, .width = 2, .height = 1, .bitCount = 1};
    d.palette = {0xFFFFFF, 0x000000};
    // The core header's 3-byte palette makes index 0 white. 0x40 reads as 0 then 1, giving white,
    // black.
    d.bits = {0x40, 0, 0, 0};
    cases.push_back({"core header", d, {kWhite, kBlack}});
  }
  {
    Dib d{.width = 4, .height = 3, .bitCount = 8, .compression = 1, .colorsUsed = 4};
    d.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // The delta skips two pixels of the top row without writing them. They stay kClear, which is
    // why the image is marked transparent.
    d.bits = {4, 1, 0, 0,                    // bottom row: run of red, end of line
              0, 3, 2, 3, 2, 0, 1, 1, 0, 0,  // absolute green blue green (padded), red
              0, 2, 2, 0, 2, 3, 0, 1};       // delta right 2, run of blue, end of bitmap
    cases.push_back(
        {"RLE8 with delta",
         d,
         {kClear, kClear, kBlue, kBlue, kGreen, kBlue, kGreen, kRed, kRed, kRed, kRed, kRed},
         true});
  }
  {
    Dib d{.width = 6, .height = 1, .bitCount = 4, .compression = 2, .colorsUsed = 4};
    d.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // "3, 0x12" alternates nibbles 1, 2, 1. Absolute "0, 3" takes 0x32, 0x10 as 3, 2, 1, and its
    // two data bytes already keep word alignment. All six pixels are written, so the image is not
    // transparent.
    d.bits = {3, 0x12, 0, 3, 0x32, 0x10, 0, 1};
    cases.push_back({"RLE4", d, {kRed, kGreen, kRed, kBlue, kGreen, kRed}});
  }
  for (const Case& c : cases) {
    for (bool file : {false, true}) {
      // Each layout is checked both as a packed DIB and wrapped in a file header.
      auto decoded = file ? DecodeBmp(MakeBmp(c.dib)) : DecodeDib(MakeDib(c.dib));
      ASSERT_TRUE(decoded) << c.name << (file ? " (file)" : " (DIB)") << ": " << decoded.Error();
      EXPECT_EQ(decoded->pixels, c.expected) << c.name;
      EXPECT_EQ(decoded->transparent, c.transparent) << c.name;
    }
  }
}

TEST(PictureBmp, DamagedDataFailsWithAMessage) {
  const std::vector<uint32_t> four = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  auto rle8 = [&](int width, int height, TWPBytes bits) {
    return MakeDib(Dib{.width = width,
                       .height = height,
                       .bitCount = 8,
                       .compression = 1,
                       .colorsUsed = 4,
                       .palette = four,
                       .bits = std::move(bits)});
  };
  TWPBytes offsetBeyond = MakeBmp(Dib{.width = 1, .height = 1, .bits = {0, 0, 0, 0}});
  // Byte 10 is the low byte of the pixel-data offset. 0xFF points past the 58-byte file.
  offsetBeyond[10] = 0xFF;
  TWPBytes headerSize41 = MakeDib(Dib{.bits = {0, 0, 0, 0}});
  // The low byte of the header size, set to a size between the known layouts.
  headerSize41[0] = 41;
  TWPBytes wrongMagic = MakeBmp(Dib{.width = 1, .height = 1, .bits = {0, 0, 0, 0}});
  wrongMagic[1] = 'X';
  struct Case {
    const char* name;
    TWPBytes bytes;
    bool file = false;
  } cases[] = {
      {"empty", {}},
      {"wrong magic", wrongMagic, true},
      {"file header only", {'B', 'M', 0, 0, 0, 0}, true},
      {"pixel offset beyond the file", offsetBeyond, true},
      {"header size 41", headerSize41},
      {"truncated header", test::Truncated(MakeDib(Dib{}), 30)},
      {"truncated bits", MakeDib(Dib{.width = 4, .height = 4, .bits = TWPBytes(40, 0)})},
      {"width 0", MakeDib(Dib{.width = 0, .bits = {0, 0, 0, 0}})},
      {"absurd width", MakeDib(Dib{.width = 100000, .bits = {0, 0, 0, 0}})},
      {"absurd pixel count", MakeDib(Dib{.width = 60000, .height = 60000, .bits = {0}})},
      {"height INT32_MIN", MakeDib(Dib{.height = INT32_MIN, .bits = {0, 0, 0, 0}})},
      {"bit count 7", MakeDib(Dib{.bitCount = 7, .bits = {0, 0, 0, 0}})},
      {"truncated colour table", test::Truncated(MakeDib(Dib{.bitCount = 8, .palette = four}), 50)},
      {"palette index outside the table", MakeDib(Dib{.width = 2,
                                                      .bitCount = 4,
                                                      .colorsUsed = 2,
                                                      .palette = {0, 0xFFFFFF},
                                                      .bits = {0x13, 0, 0, 0}})},
      {"mask not contiguous", MakeDib(Dib{.bitCount = 16,
                                          .compression = 3,
                                          .masks = {0xF00F, 0x00F0, 0x0F00},
                                          .bits = {0, 0, 0, 0}})},
      {"masks overlap", MakeDib(Dib{.bitCount = 16,
                                    .compression = 3,
                                    .masks = {0xFF00, 0x0FF0, 0x000F},
                                    .bits = {0, 0, 0, 0}})},
      {"RLE run past the row end", rle8(4, 1, {5, 1, 0, 1})},
      {"RLE absolute run past the row end", rle8(4, 1, {0, 5, 1, 1, 1, 1, 1, 0, 0, 1})},
      {"RLE delta outside the bitmap", rle8(4, 2, {0, 2, 5, 0, 0, 1})},
      {"RLE run past the last row", rle8(4, 1, {4, 1, 0, 0, 4, 1, 0, 1})},
      {"RLE palette index outside the table", rle8(4, 1, {4, 9, 0, 1})},
      {"RLE data ends early", rle8(4, 2, {4, 1})},
      {"RLE absolute run cut off", rle8(4, 1, {0, 4, 1, 1})},
      {"RLE top-down", rle8(4, -1, {4, 1, 0, 1})},
  };
  for (const Case& c : cases) {
    auto decoded = c.file ? DecodeBmp(c.bytes) : DecodeDib(c.bytes);
    EXPECT_FALSE(decoded) << c.name;
    EXPECT_FALSE(decoded.Error().empty()) << c.name;
  }
}

TEST(PictureBmp, DecodesDeviceBitmapsFromRtfNumbers) {
  // Row 0 is 0xFF 0xC0: ten set bits fill all ten pixels, and a set bit decodes as white. Row 1 is
  // all zeros, so it decodes as black.
  auto mono = DecodeDeviceBitmap({.width = 10, .height = 2, .widthBytes = 2, .bitsPerPixel = 1},
                                 TWPBytes{0xFF, 0xC0, 0x00, 0x00});
  ASSERT_TRUE(mono) << mono.Error();
  EXPECT_EQ(mono->Pixel(9, 0), kWhite) << "rows run top to bottom";
  EXPECT_EQ(mono->Pixel(9, 1), kBlack);

  // Rows padded to 16 bits when no width in bytes is given: 2 x 3 bytes = 6 per row.
  auto rgb = DecodeDeviceBitmap({.width = 2, .height = 2, .bitsPerPixel = 24},
                                TWPBytes{0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0});
  ASSERT_TRUE(rgb) << rgb.Error();
  EXPECT_EQ(rgb->pixels, (std::vector<uint32_t>{kRed, kGreen, kBlue, kBlack}));

  // Nibbles 9 and 0xC index a built-in table that the test expects to give red and blue.
  auto vga = DecodeDeviceBitmap({.width = 2, .height = 1, .bitsPerPixel = 4}, TWPBytes{0x9C, 0});
  ASSERT_TRUE(vga) << vga.Error();
  EXPECT_EQ(vga->pixels, (std::vector<uint32_t>{kRed, kBlue}));

  struct Case {
    const char* name;
    TWPDeviceBitmapParams params;
    TWPBytes bits;
  } cases[] = {
      {"too few bytes per row", {.width = 10, .height = 1, .widthBytes = 1}, {0, 0}},
      {"truncated", {.width = 16, .height = 4, .bitsPerPixel = 8}, TWPBytes(60, 0)},
      {"four planes", {.width = 1, .height = 1, .bitsPerPixel = 1, .planes = 4}, {0, 0}},
      {"bit count 3", {.width = 1, .height = 1, .bitsPerPixel = 3}, {0, 0}},
      {"no width", {.width = 0, .height = 1}, {0, 0}},
      {"absurd size", {.width = 65535, .height = 65535}, {0, 0}},
      {"negative bytes per row", {.width = 1, .height = 1, .widthBytes = -2}, {0, 0}},
  };
  for (const Case& c : cases) {
    auto decoded = DecodeDeviceBitmap(c.params, c.bits);
    EXPECT_FALSE(decoded) << c.name;
    EXPECT_FALSE(decoded.Error().empty()) << c.name;
  }
}

}  // namespace
}  // namespace lumaro
