// Picture format sniffing, dispatch by sniffed format, and the guarded loader for
// linked picture files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/PictureTestUtil.h"
#include "platform/WPPicture.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

using test::ByteWriter;

// Pads short prefixes to padTo bytes with 0x11, so the sniffer sees data beyond the magic bytes.
// Longer lists are kept whole.
TWPBytes Prefix(std::initializer_list<uint8_t> head, size_t padTo = 64) {
  TWPBytes b(head);
  if (b.size() < padTo) b.resize(padTo, 0x11);
  return b;
}

// Builds the same 18-byte plain WMF header as the metafile tests.
TWPBytes PlainWmfHeader() {
  return ByteWriter().U16(1).U16(9).U16(0x300).U32(100).U16(0).U32(10).U16(0).bytes;
}

// Beyond magic bytes, the BMP case carries header size 40 at offset 14, which the "BM" text lacks.
// The DIB case is accepted with one plane and expected Unknown with two. The two-byte JPEG start
// and 21 zero bytes are expected Unknown.
TEST(PictureSniff, TellsFormatsFromTheirFirstBytes) {
  const TWPBytes plainWmf = PlainWmfHeader();
  struct Case {
    const char* name;
    TWPBytes bytes;
    TWPPictureFormat format;
  } cases[] = {
      {"jpeg", Prefix({0xFF, 0xD8, 0xFF, 0xE0}), TWPPictureFormat::Jpeg},
      {"png", Prefix({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}), TWPPictureFormat::Png},
      {"gif87a", Prefix({'G', 'I', 'F', '8', '7', 'a'}), TWPPictureFormat::Gif},
      {"gif89a", Prefix({'G', 'I', 'F', '8', '9', 'a'}), TWPPictureFormat::Gif},
      {"bmp", ByteWriter().Bytes({'B', 'M'}).Zeros(12).U32(40).Zeros(40).bytes,
       TWPPictureFormat::Bmp},
      {"placeable wmf", Prefix({0xD7, 0xCD, 0xC6, 0x9A}), TWPPictureFormat::Wmf},
      {"plain wmf", plainWmf, TWPPictureFormat::Wmf},
      {"wmf behind 22 zero bytes", ByteWriter().Zeros(22).Append(plainWmf).bytes,
       TWPPictureFormat::Wmf},
      {"emf", ByteWriter().U32(1).U32(108).Zeros(32).U32(0x464D4520).Zeros(64).bytes,
       TWPPictureFormat::Emf},
      {"packed dib", ByteWriter().U32(40).U32(4).U32(4).U16(1).U16(24).U32(0).Zeros(20).bytes,
       TWPPictureFormat::Dib},
      // Near misses.
      {"empty", {}, TWPPictureFormat::Unknown},
      {"jpeg start only", {0xFF, 0xD8}, TWPPictureFormat::Unknown},
      {"gif88a", Prefix({'G', 'I', 'F', '8', '8', 'a'}), TWPPictureFormat::Unknown},
      {"text starting with BM", Prefix({'B', 'M', 'W', ' ', 'r', 'e', 'p', 'o', 'r', 't'}),
       TWPPictureFormat::Unknown},
      {"dib with two planes",
       ByteWriter().U32(40).U32(4).U32(4).U16(2).U16(24).U32(0).Zeros(20).bytes,
       TWPPictureFormat::Unknown},
      {"21 zero bytes", TWPBytes(21, 0), TWPPictureFormat::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(SniffPictureFormat(c.bytes), c.format) << c.name;
}

// Each encoder's output must sniff back to its own format. It is then sized and decoded through
// the generic entries, which pick the codec from the sniffed format.
TEST(PictureSniff, DecodesAndSizesEachRasterFormatThroughOneEntry) {
  const TWPImage image = test::Gradient(9, 5);
  struct Case {
    TWPPictureFormat format;
    TWPPictureResult<TWPBytes> bytes;
  } cases[] = {
      {TWPPictureFormat::Jpeg, EncodeJpeg(image)}, {TWPPictureFormat::Png, EncodePng(image)},
      {TWPPictureFormat::Gif, EncodeGif(image)},   {TWPPictureFormat::Bmp, EncodeBmp(image)},
      {TWPPictureFormat::Dib, EncodeDib(image)},
  };
  for (const Case& c : cases) {
    // Adds the format name to every failure in this iteration.
    SCOPED_TRACE(PictureFormatName(c.format));
    ASSERT_TRUE(c.bytes) << c.bytes.Error();
    EXPECT_EQ(SniffPictureFormat(c.bytes.Value()), c.format);
    auto info = ReadPictureInfo(c.bytes.Value());
    ASSERT_TRUE(info) << info.Error();
    EXPECT_EQ(info->format, c.format);
    EXPECT_EQ(info->width, 9);
    EXPECT_EQ(info->height, 5);
    auto decoded = DecodePicture(c.bytes.Value());
    ASSERT_TRUE(decoded) << decoded.Error();
    EXPECT_EQ(decoded->width, 9);
    EXPECT_EQ(decoded->height, 5);
  }
}

TEST(PictureSniff, MetafilesAndUnknownDataAreNotDecoded) {
  // A metafile is recognised but not decoded to pixels, and the error must name WMF.
  auto wmf = DecodePicture(PlainWmfHeader());
  ASSERT_FALSE(wmf);
  EXPECT_NE(wmf.Error().find("WMF"), std::string::npos) << wmf.Error();
  auto unknown = DecodePicture(TWPBytes{'h', 'e', 'l', 'l', 'o'});
  ASSERT_FALSE(unknown);
  EXPECT_FALSE(unknown.Error().empty());
  // The generic size reader fails for metafiles too.
  EXPECT_FALSE(ReadPictureInfo(PlainWmfHeader()));
}

TEST(PictureLoad, ReadsRegularFilesAndLinksToThem) {
  auto dir = test::ScratchDir();
  test::WriteFile(dir / "pic.bin", "0123456789");
  auto bytes = LoadPictureFile(dir / "pic.bin");
  ASSERT_TRUE(bytes) << bytes.Error();
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "0123456789");

  // create_symlink takes the target first, then the link. Loading through the link must succeed.
  std::filesystem::create_symlink(dir / "pic.bin", dir / "link.bin");
  EXPECT_TRUE(LoadPictureFile(dir / "link.bin"));
}

TEST(PictureLoad, RefusesWhatIsNotASmallRegularFile) {
  auto dir = test::ScratchDir();
  test::WriteFile(dir / "big.bin", std::string(100, 'x'));
  // Opening a FIFO for reading blocks until a writer appears, so this case would hang the test if
  // the loader opened it that way.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::filesystem::path path;
    size_t cap;
  } cases[] = {
      {"larger than the cap", dir / "big.bin", 99},
      {"folder", dir, kMaxPictureFileBytes},
      {"missing file", dir / "missing.png", kMaxPictureFileBytes},
      {"device", "/dev/zero", kMaxPictureFileBytes},
      {"named pipe (must not block)", dir / "pipe", kMaxPictureFileBytes},
      {"empty name", "", kMaxPictureFileBytes},
  };
  // Each case passes its own cap, and only the first one is below the file's size.
  for (const Case& c : cases) {
    auto result = LoadPictureFile(c.path, c.cap);
    EXPECT_FALSE(result) << c.name;
    EXPECT_FALSE(result.Error().empty()) << c.name;
  }
  // The cap is inclusive: the 100-byte file loads with cap 100 but not with cap 99.
  EXPECT_TRUE(LoadPictureFile(dir / "big.bin", 100)) << "exactly at the cap";
}

}  // namespace
}  // namespace lumaro
