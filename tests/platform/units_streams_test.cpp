// Unit conversions, byte streams and the message table.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/WPExceptions.h"
#include "platform/WPForeignFormat.h"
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
  // The streamed operands name the failing case, since EXPECT_EQ alone shows only the two results.
  for (const Case& c : cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Units, TwipsConversions) {
  // At 1440 twips per inch, 8.5 in is 12240.
  EXPECT_EQ(InchToTwips(8.5), 12240);
  // Centimetres go through 2.54 cm per inch and are rounded: 21 cm is 11905.5 twips and gives
  // 11906, and 29.7 cm is 16837.8 and gives 16838.
  EXPECT_EQ(CmToTwips(21.0), 11906);
  EXPECT_EQ(CmToTwips(29.7), 16838);
  // 20 twips per point.
  EXPECT_EQ(PointToTwips(12), 240);
  EXPECT_EQ(TwipsToDevice(1440, 300), 300);
  EXPECT_EQ(DeviceToTwips(96, 96), 1440);
  // A zero resolution gives 0 instead of a division by zero.
  EXPECT_EQ(DeviceToTwips(96, 0), 0);
  // 567 twips is 567/1440·2.54 ≈ 1.0001 cm, inside the tolerance.
  EXPECT_NEAR(TwipsToCm(567), 1.0, 0.001);
}

TEST(Streams, MemoryStreamReadsWritesAndSeeks) {
  TWPMemoryStream s;
  EXPECT_TRUE(s.WriteString("hello"));
  EXPECT_EQ(s.Size(), 5);
  ASSERT_TRUE(s.Seek(1));
  char buf[8] = {};
  // From offset 1 a request for 8 bytes gets the 4 that remain; the zeroed buffer terminates them
  // for EXPECT_STREQ.
  EXPECT_EQ(s.Read(buf, 8), 4u);
  EXPECT_STREQ(buf, "ello");
  // At the end a read returns 0 rather than failing.
  EXPECT_EQ(s.Read(buf, 8), 0u);
  // A negative position is refused, but a position past the end is accepted.
  EXPECT_FALSE(s.Seek(-1));
  // Seeking to 8 leaves a three-byte gap after "hello"; the one-byte write at 8 then makes the
  // size 9.
  ASSERT_TRUE(s.Seek(8));
  EXPECT_TRUE(s.WriteString("!"));
  EXPECT_EQ(s.Size(), 9) << "writing past the end fills the gap";
  // SetSize shrinks the contents; ToString returns all of them even though the position is still
  // 9.
  EXPECT_TRUE(s.SetSize(2));
  EXPECT_EQ(s.ToString(), "he");
}

TEST(Streams, FileStreamErrorsAreClear) {
  auto dir = test::ScratchDir();
  // A missing file, a directory and a file in a missing directory each make the constructor throw
  // EWPFileError.
  EXPECT_THROW(TWPFileStream(dir / "missing.txt", TWPFileStream::Mode::Read), EWPFileError);
  EXPECT_THROW(TWPFileStream(dir, TWPFileStream::Mode::Read), EWPFileError);
  EXPECT_THROW(TWPFileStream(dir / "no" / "x", TWPFileStream::Mode::Create), EWPFileError);
  {
    // The inner block destroys the stream before ReadWholeFile reads the file back.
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
    // The message must name the file, not only give a reason.
    EXPECT_NE(std::string(e.what()).find("missing.txt"), std::string::npos);
  }
}

TEST(Streams, ReadAndWriteErrorsKeepTheSystemsReason) {
  // A full disk: the write is buffered, so the failure shows when it is flushed.
  TWPFileStream full("/dev/full", TWPFileStream::Mode::Create);
  full.WriteString("text");
  EXPECT_FALSE(full.Flush(false));
  // ErrorNumber keeps the errno of the failed flush, so it can still be turned into text after
  // Close.
  EXPECT_EQ(full.ErrorNumber(), ENOSPC);
  EXPECT_FALSE(full.Close());
  // The system's text for the stored errno follows a colon; with errno 0 only the message and the
  // file name remain.
  EXPECT_EQ(WPFileErrorText("meWriteError", "/dev/full", full.ErrorNumber()),
            "Error writing file /dev/full: No space left on device");
  EXPECT_EQ(WPFileErrorText("meWriteError", "x", 0), "Error writing file x");
  try {
    ReadWholeFile("/proc/self/mem");  // opens, but reading at offset 0 fails
    FAIL();
  } catch (const EWPFileError& e) {
    EXPECT_STREQ(e.what(), "Error reading file /proc/self/mem: Input/output error");
  }
  try {
    TWPFileStream(test::ScratchDir() / "missing.txt", TWPFileStream::Mode::Read);
    FAIL();
  } catch (const EWPFileError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.txt: No such file or directory"),
              std::string::npos)
        << e.what();
  }
}

TEST(ForeignFormats, SignaturesAreRecognisedAndTextIsNot) {
  // Builds a ZIP local file header: the four signature bytes, 26 zero bytes with the entry name's
  // length in the single byte at offset 26 (so names stay under 256 characters), then the name and
  // what follows it.
  auto zip = [](const std::string& name, const std::string& rest) {
    std::string z = "PK\x03\x04" + std::string(26, '\0');
    z[26] = static_cast<char>(name.size());
    return z + name + rest;
  };
  using namespace std::string_literals;
  struct Case {
    std::string head;
    const char* ext;
    const char* description;  // empty: not foreign
    bool libreOffice;
  } cases[] = {
      {zip("mimetype", "application/vnd.oasis.opendocument.text"), "", "an OpenDocument text (ODT)",
       true},
      {zip("mimetype", "application/vnd.oasis.opendocument.spreadsheet"), "",
       "an OpenDocument spreadsheet (ODS)", false},
      {zip("[Content_Types].xml", "...word/document.xml"), "", "a Word document (DOCX)", true},
      {zip("[Content_Types].xml", "compressed"), ".DOCX", "a Word document (DOCX)", true},
      {zip("[Content_Types].xml", "...xl/workbook.xml"), "", "an Excel workbook (XLSX)", false},
      {zip("notes.txt", "hello"), ".TXT", "a ZIP archive", false},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s, ".DOC", "a Word document (DOC)", true},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s, ".XLS", "an Excel workbook (XLS)", false},
      {"%PDF-1.7", "", "a PDF document", false},
      {"\x89PNG\r\n\x1A\n", "", "a PNG picture", false},
      {"\xFF\xD8\xFF\xE0", "", "a JPEG picture", false},
      {"GIF89a", "", "a GIF picture", false},
      {"II*\0"s, "", "a TIFF picture", false},
      {"{\\rtf1 text}", ".DOC", "", false},
      {"<html><body>x", "", "", false},
      {"\xEF\xBB\xBFUTF-8 text", "", "", false},
      {"\xFF\xFEU\0T\0F\0"s, "", "", false},  // UTF-16 has NUL bytes but is text
      {"PK is how this text begins", "", "", false},
      {"", "", "", false},
  };
  for (const Case& c : cases) {
    // The extension only chooses among formats that share a signature: the same header bytes give
    // DOC or XLS by extension, a package without a recognised part name is taken as DOCX from
    // ".DOCX", and RTF named .DOC is still not foreign.
    const TWPForeignFormat f = ForeignFormatOf(c.head, c.ext);
    // Only the first 12 bytes are printed, since heads hold binary bytes and NULs.
    EXPECT_EQ(f.Description, c.description) << c.head.substr(0, 12);
    // Only the ODT, DOCX and DOC cases expect a LibreOffice package; every other result must leave
    // it empty.
    EXPECT_EQ(!f.LibreOfficePackage.empty(), c.libreOffice) << c.description;
  }
}

TEST(Messages, DefaultsCanBeReplacedAndRestored) {
  EXPECT_EQ(WPLoadStr("meReaderClassNotFound"), "Text-Reader class not found ");
  // An unknown key comes back as itself.
  EXPECT_EQ(WPLoadStr("noSuchEntry"), "noSuchEntry");
  // WPSetStr changes the shared table, so the reset below is needed for later tests that expect
  // the default texts.
  WPSetStr("meReaderClassNotFound", "Leser fehlt ");
  EXPECT_EQ(WPLoadStr("meReaderClassNotFound"), "Leser fehlt ");
  WPResetStrings();
  EXPECT_EQ(WPLoadStr("meReaderClassNotFound"), "Text-Reader class not found ");
  // WPFormat fills the loaded text with the argument.
  EXPECT_EQ(WPFormat(WPLoadStr("meCannotRenameFile"), "a.rtf"), "Cannot rename file a.rtf!");
}

}  // namespace
}  // namespace lumaro
