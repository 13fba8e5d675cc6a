// Declared sizes of WMF (placeable, plain, behind 22 zero bytes) and EMF metafiles.
#include <gtest/gtest.h>

#include "platform/PictureTestUtil.h"
#include "platform/WPPicture.h"

namespace lumaro {
namespace {

using test::ByteWriter;

// Builds the 18-byte plain WMF header: type 1, header size 9 words, version 0x300, file size,
// object count 0, largest record, and a zero parameter count.
TWPBytes MetaHeader() {
  return ByteWriter().U16(1).U16(9).U16(0x300).U32(100).U16(0).U32(10).U16(0).bytes;
}

// Writes a 22-byte placeable header (key, handle, box, units per inch, reserved, checksum 0)
// followed by the plain header. The box values are cast so that negative coordinates keep their
// bit pattern.
TWPBytes Placeable(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t inch) {
  return ByteWriter()
      .U32(0x9AC6CDD7)
      .U16(0)
      .U16(static_cast<uint16_t>(left))
      .U16(static_cast<uint16_t>(top))
      .U16(static_cast<uint16_t>(right))
      .U16(static_cast<uint16_t>(bottom))
      .U16(inch)
      .U32(0)
      .U16(0)
      .Append(MetaHeader())
      .bytes;
}

// Builds a 108-byte EMF header. It holds type 1, size 108, device bounds, a frame in hundredths of
// a millimetre and the signature value the sniff test also uses. Then come the version, file size,
// one record and one handle, with zeros after the first 60 bytes.
TWPBytes Emf(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return ByteWriter()
      .U32(1)
      .U32(108)
      .U32(0)
      .U32(0)
      .U32(100)
      .U32(50)  // rclBounds, device units
      .U32(left)
      .U32(top)
      .U32(right)
      .U32(bottom)  // rclFrame, 0.01 mm
      .U32(0x464D4520)
      .U32(0x10000)
      .U32(108)
      .U32(1)
      .U16(1)
      .U16(0)
      .Zeros(108 - 60)
      .bytes;
}

TEST(PictureMetafile, ReadsDeclaredSizes) {
  // At 1440 units per inch, the box is 2880 x 1440 twips, or 2 x 1 inches, which is 5080 x 2540
  // hundredths of a millimetre.
  auto placeable = ReadMetafileSize(Placeable(0, 0, 2880, 1440, 1440));
  ASSERT_TRUE(placeable) << placeable.Error();
  EXPECT_EQ(placeable->format, TWPPictureFormat::Wmf);
  EXPECT_TRUE(placeable->placeable);
  EXPECT_TRUE(placeable->hasSize);
  EXPECT_EQ(placeable->unitsPerInch, 1440);
  EXPECT_EQ(placeable->widthTwips, 2880);
  EXPECT_EQ(placeable->heightTwips, 1440);
  EXPECT_EQ(placeable->widthHmm, 5080);
  EXPECT_EQ(placeable->heightHmm, 2540);

  // A box given right to left and bottom to top still has a positive size.
  auto flipped = ReadMetafileSize(Placeable(1000, 500, -1000, -500, 1000));
  ASSERT_TRUE(flipped);
  EXPECT_EQ(flipped->widthTwips, 2880);
  EXPECT_EQ(flipped->heightTwips, 1440);

  // 2540 x 1270 hundredths of a millimetre make 1 x 0.5 inches, which is 1440 x 720 twips.
  auto emf = ReadMetafileSize(Emf(0, 0, 2540, 1270));
  ASSERT_TRUE(emf) << emf.Error();
  EXPECT_EQ(emf->format, TWPPictureFormat::Emf);
  EXPECT_EQ(emf->widthHmm, 2540);
  EXPECT_EQ(emf->heightHmm, 1270);
  EXPECT_EQ(emf->widthTwips, 1440);
  EXPECT_EQ(emf->heightTwips, 720);

  auto plain = ReadMetafileSize(MetaHeader());
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->format, TWPPictureFormat::Wmf);
  EXPECT_FALSE(plain->hasSize);
  EXPECT_FALSE(plain->placeable);

  auto zeroPrefixed = ReadMetafileSize(ByteWriter().Zeros(22).Append(MetaHeader()).bytes);
  ASSERT_TRUE(zeroPrefixed);
  EXPECT_TRUE(zeroPrefixed->zeroPrefixed);
  EXPECT_FALSE(zeroPrefixed->hasSize);

  auto noUnits = ReadMetafileSize(Placeable(0, 0, 100, 100, 0));
  ASSERT_TRUE(noUnits);
  EXPECT_FALSE(noUnits->hasSize) << "zero units per inch give no size, not a division by zero";
}

TEST(PictureMetafile, DamagedOrForeignDataFails) {
  // Keeps only the 22-byte placeable header.
  TWPBytes placeableOnly = test::Truncated(Placeable(0, 0, 10, 10, 1440), 22);
  TWPBytes badInner = Placeable(0, 0, 10, 10, 1440);
  // Byte 22 is the first field of the inner header, its type, which MetaHeader sets to 1.
  badInner[22] = 7;  // metafile type 7
  auto png = EncodePng(test::Gradient(2, 2));
  ASSERT_TRUE(png);
  struct Case {
    const char* name;
    TWPBytes bytes;
  } cases[] = {
      {"empty", {}},
      {"placeable header without a metafile", placeableOnly},
      {"placeable header before a bad metafile header", badInner},
      {"truncated EMF header", test::Truncated(Emf(0, 0, 10, 10), 60)},
      {"a PNG", png.Value()},
  };
  for (const Case& c : cases) {
    auto size = ReadMetafileSize(c.bytes);
    EXPECT_FALSE(size) << c.name;
    EXPECT_FALSE(size.Error().empty()) << c.name;
  }
}

}  // namespace
}  // namespace lumaro
