// GIF codec: round trips (exact palettes, transparency, reduction of many colours),
// files made here with giflib (interlaced, frame inside a larger screen) or by hand
// (pixel index beyond the colour table), and damaged data.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/PictureTestUtil.h"
#include "platform/WPPicture.h"

namespace lumaro {
namespace {

using test::ByteWriter;

// Output callback for giflib. UserData is the TWPBytes handed to EGifOpen, and returning the full
// length reports every byte as written.
int Append(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<TWPBytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// One frame of `indices` (frame width x height) on a screen, with a 4-entry palette.
TWPBytes WriteGif(int screenW, int screenH, int left, int top, int width, int height,
                  bool interlace, const std::vector<uint8_t>& indices) {
  TWPBytes out;
  int error = 0;
  // Index 0 is black, 1 red, 2 green and 3 blue. The tests below read these colours back by index.
  GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  GifFileType* gif = EGifOpen(&out, Append, &error);
  // Sets colour resolution 2 and background 0. The screen may be larger than the frame, which
  // leaves part of it uncovered.
  EGifPutScreenDesc(gif, screenW, screenH, 2, 0, map);
  // There is no local colour map, so the frame uses the global four-entry table.
  EGifPutImageDesc(gif, left, top, width, height, interlace, nullptr);
  std::vector<int> order;
  // Interlaced frames are written in GIF's four-pass row order: rows from 0 step 8, from 4 step 8,
  // from 2 step 4, then from 1 step 2. For height 10 that gives 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
  if (interlace) {
    for (int start : {0, 4, 2, 1})
      for (int y = start; y < height; y += start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2)
        order.push_back(y);
  } else {
    for (int y = 0; y < height; ++y) order.push_back(y);
  }
  for (int y : order) {
    // indices holds the frame in natural row order, so row y is the slice [y * width, (y + 1) *
    // width). It must hold width * height entries.
    std::vector<GifPixelType> row(indices.begin() + y * width, indices.begin() + (y + 1) * width);
    EGifPutLine(gif, row.data(), width);
  }
  // Closing writes the trailer through Append, so out is only complete after this call.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// A 2 x 1 GIF with a two-entry colour table whose pixels both use `index`
// (LZW codes clear, index, index, end at 3 bits each).
TWPBytes HandMadeGif(uint8_t index) {
  // With minimum code size 2, clear is 4 and end is 5, and each 3-bit code is packed from the low
  // bit. Clear sits in bits 0-2, the two indices in 3-5 and 6-8, and end in 9-11. For index 1 this
  // is 4 + 8 + 64 + 2560 = 0x0A4C, written as 0x4C then 0x0A.
  uint32_t bits = 4 | (index << 3) | (index << 6) | (5u << 9);
  // Packed byte 0x80 sets the global table flag with size field 0, giving two entries, black then
  // white. Then comes a 2 x 1 image descriptor at 0,0 with no local table, code size 2, one
  // two-byte data sub-block, the zero terminator and the trailer.
  return ByteWriter()
      .Bytes({'G', 'I', 'F', '8', '9', 'a'})
      .U16(2)
      .U16(1)
      .Bytes({0x80, 0, 0})
      .Bytes({0, 0, 0, 255, 255, 255})
      .Bytes({0x2C})
      .U16(0)
      .U16(0)
      .U16(2)
      .U16(1)
      .U8(0)
      .Bytes({2, 2})
      .U8(bits & 0xFF)
      .U8(bits >> 8)
      .U8(0)
      .U8(0x3B)
      .bytes;
}

// Each of the 256 pixels gets a distinct red value, so the image uses exactly 256 colours and
// every one must survive in the palette.
TEST(PictureGif, RoundTripIsExactUpTo256Colours) {
  TWPImage image = TWPImage::Filled(16, 16, 0);
  for (int i = 0; i < 256; ++i)
    image.pixels[i] = MakeArgb(255, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                               static_cast<uint8_t>(i * 7));
  auto bytes = EncodeGif(image);
  ASSERT_TRUE(bytes) << bytes.Error();
  auto decoded = DecodeGif(bytes.Value());
  ASSERT_TRUE(decoded) << decoded.Error();
  EXPECT_EQ(decoded->pixels, image.pixels);
  EXPECT_FALSE(decoded->transparent);
  auto info = ReadGifInfo(bytes.Value());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, 16);
  EXPECT_EQ(info->height, 16);
}

TEST(PictureGif, RoundTripKeepsTransparency) {
  TWPImage image = TWPImage::Filled(5, 4, MakeArgb(255, 10, 20, 30));
  image.pixels[0] = MakeArgb(0, 99, 99, 99);
  image.pixels[7] = MakeArgb(100, 1, 2, 3);     // below half: transparent
  image.pixels[9] = MakeArgb(200, 40, 50, 60);  // above half: opaque
  auto bytes = EncodeGif(image);
  ASSERT_TRUE(bytes) << bytes.Error();
  auto decoded = DecodeGif(bytes.Value());
  ASSERT_TRUE(decoded) << decoded.Error();
  EXPECT_TRUE(decoded->transparent);
  EXPECT_EQ(ArgbAlpha(decoded->pixels[0]), 0);
  EXPECT_EQ(ArgbAlpha(decoded->pixels[7]), 0);
  // GIF has no partial alpha, so the opaque pixel comes back with alpha 255 and its colour
  // unchanged.
  EXPECT_EQ(decoded->pixels[9], MakeArgb(255, 40, 50, 60));
  EXPECT_EQ(decoded->pixels[1], MakeArgb(255, 10, 20, 30));
}

// The encoder must map the gradient onto a palette, so the test bounds the average and the worst
// error instead of asking for exact pixels.
TEST(PictureGif, ManyColoursAreReducedCloselyToAPalette) {
  const TWPImage image = test::Gradient(96, 80);
  auto bytes = EncodeGif(image);
  ASSERT_TRUE(bytes) << bytes.Error();
  auto decoded = DecodeGif(bytes.Value());
  ASSERT_TRUE(decoded) << decoded.Error();
  ASSERT_EQ(decoded->pixels.size(), image.pixels.size());
  double total = 0;
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    uint32_t a = image.pixels[i], b = decoded->pixels[i];
    EXPECT_EQ(ArgbAlpha(b), 255);
    total += std::abs(ArgbRed(a) - ArgbRed(b)) + std::abs(ArgbGreen(a) - ArgbGreen(b)) +
             std::abs(ArgbBlue(a) - ArgbBlue(b));
  }
  // Divides the summed differences by three channels per pixel, which gives the mean error of one
  // channel on the 0-255 scale.
  EXPECT_LT(total / (3.0 * image.pixels.size()), 6.0) << "mean error per channel";
  EXPECT_LE(test::MaxChannelDiff(image, decoded.Value()), 40);
}

TEST(PictureGif, DecodesInterlacedFramesOnALargerScreen) {
  // Frame indices cycle (x + y) % 4 over a 3 x 10 frame, so all four palette entries are used.
  std::vector<uint8_t> indices(3 * 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 3; ++x) indices[y * 3 + x] = static_cast<uint8_t>((x + y) % 4);
  auto plain = DecodeGif(WriteGif(3, 10, 0, 0, 3, 10, false, indices));
  // Height 10 puts rows into all four interlace passes, so the decoder must put each pass back in
  // place to match the plain frame.
  auto interlaced = DecodeGif(WriteGif(3, 10, 0, 0, 3, 10, true, indices));
  ASSERT_TRUE(plain && interlaced) << plain.Error() << interlaced.Error();
  EXPECT_EQ(plain->pixels, interlaced->pixels);
  // (1 + 2) % 4 is 3.
  EXPECT_EQ(plain->Pixel(1, 2), 0xFF0000FFu);  // index 3: blue

  // A 2 x 2 frame sits at left 1, top 2 on a 4 x 4 screen, and indices 1, 2, 3, 0 fill it row by
  // row.
  auto framed = DecodeGif(WriteGif(4, 4, 1, 2, 2, 2, false, {1, 2, 3, 0}));
  ASSERT_TRUE(framed) << framed.Error();
  EXPECT_EQ(framed->width, 4);
  EXPECT_EQ(framed->height, 4);
  EXPECT_TRUE(framed->transparent) << "the screen outside the frame is transparent";
  EXPECT_EQ(ArgbAlpha(framed->Pixel(0, 0)), 0);
  // Screen (1, 2) is the frame's top-left pixel, index 1, which is red.
  EXPECT_EQ(framed->Pixel(1, 2), 0xFFFF0000u);
  // Screen (2, 3) is the frame's bottom-right pixel, index 0, which decodes as opaque black rather
  // than as transparent.
  EXPECT_EQ(framed->Pixel(2, 3), 0xFF000000u);
}

TEST(PictureGif, DamagedDataFailsWithAMessage) {
  // This is the valid form of the hand-made stream. Decoding it shows the bytes are well formed,
  // so the index-3 case below fails only because of its index.
  auto control = DecodeGif(HandMadeGif(1));
  ASSERT_TRUE(control) << control.Error();
  EXPECT_EQ(control->Pixel(1, 0), 0xFFFFFFFFu);

  auto good = EncodeGif(test::Gradient(40, 30));
  ASSERT_TRUE(good);
  TWPBytes badMagic = good.Value();
  badMagic[0] = 'X';
  TWPBytes hugeScreen = good.Value();
  // Bytes 6 to 9 hold the screen width and height, and both are set to 65535.
  hugeScreen[6] = hugeScreen[7] = hugeScreen[8] = hugeScreen[9] = 0xFF;
  // A header and screen descriptor with no global table are followed directly by the trailer, so
  // no image descriptor appears.
  TWPBytes noImage =
      ByteWriter().Bytes({'G', 'I', 'F', '8', '9', 'a'}).U16(1).U16(1).Zeros(3).U8(0x3B).bytes;
  struct Case {
    const char* name;
    TWPBytes bytes;
  } cases[] = {
      {"empty", {}},
      {"wrong magic", badMagic},
      {"truncated screen", test::Truncated(good.Value(), 8)},
      {"truncated image data", test::Truncated(good.Value(), good->size() / 2)},
      {"absurd screen size", hugeScreen},
      {"no image", noImage},
      {"pixel index outside the colour table", HandMadeGif(3)},
  };
  for (const Case& c : cases) {
    auto decoded = DecodeGif(c.bytes);
    EXPECT_FALSE(decoded) << c.name;
    // rfind with start 0 can only match at the beginning, so this checks that each message starts
    // with "GIF: ".
    EXPECT_EQ(decoded.Error().rfind("GIF: ", 0), 0u) << c.name << ": " << decoded.Error();
  }
}

}  // namespace
}  // namespace lumaro
