// Unit conversions, byte streams and the message table.
#include <gtest/gtest.h>

#include "platform/WPExceptions.h"
#include "platform/WPStream.h"
#include "platform/WPStrings.h"
#include "platform/WPUnits.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

TEST(Units, MulDivRoundsToNearestWith64BitIntermediate) {
  struct Case {
    int32_t a, b, c, want;
  };
  const Case cases[] = {
      {1440, 96, 1440, 96},           {100, 96, 1440, 7}, {105, 96, 1440, 7},
      {-105, 96, 1440, -7},           {1, 1, 2, 1},       {-1, 1, 2, -1},
      {2000000000, 3, 4, 1500000000}, {7, 1, 0, -1},      {0x7FFFFFFF, 2, 1, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Units, TwipsConversions) {
  EXPECT_EQ(InchToTwips(8.5), 12240);
  EXPECT_EQ(CmToTwips(21.0), 11906);
  EXPECT_EQ(CmToTwips(29.7), 16838);
  EXPECT_EQ(PointToTwips(12), 240);
  EXPECT_EQ(TwipsToDevice(1440, 300), 300);
  EXPECT_EQ(DeviceToTwips(96, 96), 1440);
  EXPECT_EQ(DeviceToTwips(96, 0), 0);
  EXPECT_NEAR(TwipsToCm(567), 1.0, 0.001);
}

TEST(Streams, MemoryStreamReadsWritesAndSeeks) {
  TWPMemoryStream s;
  EXPECT_TRUE(s.WriteString("hello"));
  EXPECT_EQ(s.Size(), 5);
  ASSERT_TRUE(s.Seek(1));
  char buf[8] = {};
  EXPECT_EQ(s.Read(buf, 8), 4u);
  EXPECT_STREQ(buf, "ello");
  EXPECT_EQ(s.Read(buf, 8), 0u);
  EXPECT_FALSE(s.Seek(-1));
  ASSERT_TRUE(s.Seek(8));
  EXPECT_TRUE(s.WriteString("!"));
  EXPECT_EQ(s.Size(), 9) << "writing past the end fills the gap";
  EXPECT_TRUE(s.SetSize(2));
  EXPECT_EQ(s.ToString(), "he");
}

TEST(Streams, FileStreamErrorsAreClear) {
  auto dir = test::ScratchDir();
  EXPECT_THROW(TWPFileStream(dir / "missing.txt", TWPFileStream::Mode::Read), EWPFileError);
  EXPECT_THROW(TWPFileStream(dir, TWPFileStream::Mode::Read), EWPFileError);
  EXPECT_THROW(TWPFileStream(dir / "no" / "x", TWPFileStream::Mode::Create), EWPFileError);
  {
    TWPFileStream out(dir / "f.bin", TWPFileStream::Mode::Create);
    EXPECT_TRUE(out.WriteString("abc"));
    EXPECT_TRUE(out.Flush(true));
    EXPECT_TRUE(out.Close());
  }
  EXPECT_EQ(ReadWholeFile(dir / "f.bin"), "abc");
  try {
    ReadWholeFile(dir / "missing.txt");
    FAIL();
  } catch (const EWPFileError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.txt"), std::string::npos);
  }
}

TEST(Messages, DefaultsCanBeReplacedAndRestored) {
  EXPECT_EQ(WPLoadStr("meReaderClassNotFound"), "Text-Reader class not found ");
  EXPECT_EQ(WPLoadStr("noSuchEntry"), "noSuchEntry");
  WPSetStr("meReaderClassNotFound", "Leser fehlt ");
  EXPECT_EQ(WPLoadStr("meReaderClassNotFound"), "Leser fehlt ");
  WPResetStrings();
  EXPECT_EQ(WPLoadStr("meReaderClassNotFound"), "Text-Reader class not found ");
  EXPECT_EQ(WPFormat(WPLoadStr("meCannotRenameFile"), "a.rtf"), "Cannot rename file a.rtf!");
}

}  // namespace
}  // namespace lumaro
