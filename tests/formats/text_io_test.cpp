// Plain text reading and writing, the choice of reader and writer, saving files.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "model/WPRtfIO.h"
#include "platform/WPCodePage.h"
#include "platform/WPExceptions.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

// Loads bytes through a span stream and checks the result code and the document invariants as a
// side effect. It returns the plain text with paragraphs joined by LF.
std::u32string Load(TWPRTFTextIo& doc, std::string_view bytes, int expect = wpioOK) {
  TWPSpanStream in(bytes);
  EXPECT_EQ(doc.LoadFromStream(in), expect) << doc.LastReadMessage;
  EXPECT_TRUE(doc.CheckInvariants());
  return doc.PlainText();
}

// Saves with the given text format and returns the bytes written. ANSI is the default here.
std::string Save(TWPRTFTextIo& doc, const std::string& format = "ANSI") {
  TWPMemoryStream out;
  doc.TextSaveFormat = format;
  EXPECT_EQ(doc.SaveToStream(out), wpioOK);
  return out.ToString();
}

// CR LF, lone LF and lone CR each end a paragraph, and a line end at the very end leaves an empty
// last paragraph. For example, "a\r\nb\r\n" gives "a\nb\n" and "\r\n" gives "\n". A TAB stays a
// character.
TEST(TextReader, LineEndsOfEveryKindEndParagraphs) {
  struct Case {
    std::string in;
    std::u32string text;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", U"a\nb\n"}, {"a\nb", U"a\nb"}, {"a\rb", U"a\nb"}, {"a\r\n\r\nb", U"a\n\nb"},
      {"a\n\nb", U"a\n\nb"},     {"\r\n", U"\n"},   {"", U""},         {"tab\there", U"tab\there"},
  };
  for (const Case& c : cases) {
    TWPRTFTextIo doc;
    doc.TextLoadFormat = "ANSI";
    EXPECT_EQ(Load(doc, c.in), c.text);
  }
}

// Each case spells the same ten characters. UTF-8 with and without a BOM, Windows-1252 (0x80 is €,
// 0x93 and 0x94 are the curly quotes), and UTF-16 in both byte orders: 2 BOM bytes plus 10 × 2 =
// 22 bytes.
TEST(TextReader, EncodingsDecodeToTheSameText) {
  const std::u32string want = U"caf\u00e9 \u20ac \u201cq\u201d";
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"utf-8", "caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x9cq\xe2\x80\x9d"},
      {"utf-8 bom",
       "\xef\xbb\xbf"
       "caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x9cq\xe2\x80\x9d"},
      {"windows-1252", "caf\xe9 \x80 \x93q\x94"},
      {"utf-16le", std::string("\xff\xfe"
                               "c\0a\0f\0\xe9\0 \0\xac\x20 \0\x1c\x20q\0\x1d\x20",
                               22)},
      {"utf-16be", std::string("\xfe\xff\0c\0a\0f\0\xe9\0 \x20\xac\0 \x20\x1c\0q\x20\x1d", 22)},
  };
  for (const Case& c : cases) {
    TWPRTFTextIo doc;
    doc.TextLoadFormat = "ANSI";
    EXPECT_EQ(Load(doc, c.bytes), want) << c.name;
  }
}

TEST(TextReader, Utf16FilesLoadWhole) {
  // Builds UTF-16LE by pairing each ASCII byte with a zero byte, with CR LF after each of three
  // lines. This case sets no load format.
  std::string bytes("\xff\xfe", 2);
  for (const char* line : {"one", "two", "three"}) {
    for (const char* p = line; *p; ++p) bytes += std::string{*p, '\0'};
    bytes += std::string("\r\0\n\0", 4);
  }
  TWPRTFTextIo doc;
  EXPECT_EQ(Load(doc, bytes), U"one\ntwo\nthree\n");
}

TEST(TextReader, NulEndsTextAndIsReportedWhenDataFollows) {
  TWPRTFTextIo doc;
  doc.TextLoadFormat = "ANSI";
  // A NUL with nothing after it simply ends the text with wpioOK. Data after the NUL is dropped,
  // the result is wpioIncomplete and LastReadMessage mentions NUL.
  EXPECT_EQ(Load(doc, std::string("ab\0", 3)), U"ab") << "a trailing NUL is a normal end";
  EXPECT_EQ(Load(doc, std::string("ab\0cd", 5), wpioIncomplete), U"ab");
  EXPECT_NE(doc.LastReadMessage.find("NUL"), std::string::npos);
}

TEST(TextReader, FormFeedsNeedTheOption) {
  TWPRTFTextIo doc;
  doc.TextLoadFormat = "ANSI";
  // Without loANSIFormfeedCode the form feed is dropped.
  EXPECT_EQ(Load(doc, "x\fy"), U"xy");
  doc.Header().LoadOptions |= loANSIFormfeedCode;
  // With the option a form feed starts a new paragraph flagged pfPageBreak. A form feed at the
  // very start flags the first paragraph instead of leaving an empty one before it.
  EXPECT_EQ(Load(doc, "x\fy"), U"x\ny");
  EXPECT_TRUE(doc.Body().At(1)->Flags & pfPageBreak);
  EXPECT_EQ(Load(doc, "\fy"), U"y");
  EXPECT_TRUE(doc.FirstPar()->Flags & pfPageBreak) << "an empty paragraph is marked, not split";
}

TEST(TextReader, EnormousLineLoads) {
  // 20 << 20 is 20,971,520 bytes with no line end. It must load as one paragraph of exactly that
  // length.
  std::string big(20 << 20, 'x');
  TWPRTFTextIo doc;
  doc.TextLoadFormat = "ANSI";
  TWPSpanStream in(big);
  ASSERT_EQ(doc.LoadFromStream(in), wpioOK);
  EXPECT_EQ(doc.Body().Count(), 1);
  EXPECT_EQ(doc.FirstPar()->Length(), 20 << 20);
}

TEST(TextWriter, ParagraphsCellsAndHardBreaks) {
  TWPRTFTextIo doc;
  Load(doc, "first\r\nsecond");
  // A stream save appends one NUL, so 13 text bytes make 14, unless soNoNULLChar is set.
  EXPECT_EQ(Save(doc), std::string("first\r\nsecond\0", 14)) << "a stream save ends in NUL";
  doc.Header().StoreOptions |= soNoNULLChar;
  EXPECT_EQ(Save(doc), "first\r\nsecond");

  // Wrapped lines: with hard line breaks every line ends in CR LF.
  TParagraph* p = doc.FirstPar();
  // Two lines of 3 and 2 characters split "first" into "fir" and "st". With hard line breaks each
  // line ends in CR LF, including the last line of the last paragraph.
  p->SetLines({TLine{0, 3}, TLine{3, 2}});
  doc.Header().StoreOptions |= soHardLineBreaks;
  EXPECT_EQ(Save(doc), "fir\r\nst\r\nsecond\r\n");
  doc.Header().StoreOptions &= ~soHardLineBreaks;

  // A row of three cells: TAB between cells, CR LF after the row.
  Load(doc, "a\r\nb\r\nc\r\nafter");
  for (int i = 0; i < 3; ++i) {
    TParagraph* cell = doc.Body().At(i);
    // Cells 0 and 1 get pfCellNext and cells 1 and 2 get pfCellPrev. The three paragraphs thus
    // form one row, and the fourth stays outside it.
    cell->Flags |= pfCell | (i < 2 ? pfCellNext : 0) | (i > 0 ? pfCellPrev : 0);
  }
  EXPECT_EQ(Save(doc), "a\tb\tc\r\nafter");
}

TEST(TextWriter, CharactersOutsideWindows1252SwitchToUtf8) {
  TWPRTFTextIo doc;
  doc.Header().StoreOptions |= soNoNULLChar;
  Load(doc, "caf\xc3\xa9 \xe2\x82\xac");
  // When every character fits Windows-1252, the text is written in that code page with no BOM.
  EXPECT_EQ(Save(doc), "caf\xe9 \x80") << "fits Windows-1252";
  Load(doc, "\xce\xb1\xce\xb2 caf\xc3\xa9");
  // One character outside it (α, β) switches the whole file to UTF-8 with a BOM. The file reads
  // back to the same text.
  EXPECT_EQ(Save(doc), "\xef\xbb\xbf\xce\xb1\xce\xb2 caf\xc3\xa9");
  TWPRTFTextIo again;
  EXPECT_EQ(Load(again, Save(doc)), U"\u03b1\u03b2 caf\u00e9");
}

TEST(TextWriter, SkipsHiddenInsertPointAndObjectMarkers) {
  TWPRTFTextIo doc;
  doc.Header().StoreOptions |= soNoNULLChar;
  Load(doc, "abc");
  TParagraph* p = doc.FirstPar();
  TAttr marker;
  marker.Style = afsIsObject;
  marker.Tag = 5;
  // Marks the object start at 1 and its end at 3, which is after "b" once the first insert has
  // shifted it.
  p->Insert(1, std::u32string(1, kObjStart), InternAttr(marker));
  p->Insert(3, std::u32string(1, kObjEnd), InternAttr(marker));
  EXPECT_EQ(Save(doc), "abc") << "markers are never written as characters";
  TAttr ip;
  ip.Style = afsIsInsertpoint;
  p->Insert(0, U"FIELD", InternAttr(ip));
  // Text flagged as an insert point is written like normal text.
  EXPECT_EQ(Save(doc), "FIELDabc");

  TWPRTFTextIo sel;
  Load(sel, "hello\r\nworld");
  TWPMemoryStream out;
  // The range runs from offset 2 of the first paragraph to offset 3 of the second, end excluded.
  // That gives "llo", CR LF and "wor", with no NUL.
  ASSERT_EQ(sel.SaveRangeToStream(out, {sel.Body().At(0), 2}, {sel.Body().At(1), 3}, "ANSI"),
            wpioOK);
  EXPECT_EQ(out.ToString(), "llo\r\nwor");
}

TEST(TextWriter, LeavesHiddenTextOut) {
  // A link's target is hidden text after the link text; it used to be written
  // glued to the link text ("the example sitehttps://example.org/").
  TWPRTFTextIo doc;
  doc.TextLoadFormat = "RTF";
  Load(doc,
       "{\\rtf1\\ansi See {\\field{\\*\\fldinst HYPERLINK \"https://example.org/\"}"
       "{\\fldrslt the example site}} or {\\v hidden \\u945?}text.\\par}");
  doc.Header().StoreOptions |= soNoNULLChar;
  EXPECT_EQ(Save(doc), "See the example site or text.\r\n")
      << "hidden text neither shows nor makes the file UTF-8";
}

TEST(FormatChoice, SniffingAndExtensions) {
  struct Case {
    std::string bytes;
    const char* reader;
  };
  // The <p> tag is placed after 2100 bytes, and the file must still sniff as text.
  std::string late(2100, 'x');
  late += "<p>";
  // Leading blanks before {\rtf are allowed. <BODY> matches regardless of case. Table tags alone
  // do not make a file HTML. A NUL before any tag makes it text.
  const Case cases[] = {
      {"  \r\n{\\rtf1 hi}", "TWPRTFReader"},
      {"<html><body>x", "TWPHTMLReader"},
      {"text <BODY> more", "TWPHTMLReader"},
      {"<?xml version=\"1.0\"?>", "TWPHTMLReader"},
      {"<table><tr><td>x</td></tr></table>", "TWPTextReader"},
      {late, "TWPTextReader"},
      {"a <b> tag", "TWPHTMLReader"},
      {"a <averyverylongtag> <p>", "TWPHTMLReader"},
      {std::string("\0<p>", 4), "TWPTextReader"},
  };
  for (const Case& c : cases) {
    TWPSpanStream in(c.bytes);
    EXPECT_EQ(TWPRTFTextIo::SniffFormat(in), c.reader) << c.bytes.substr(0, 30);
    // Sniffing must leave the stream at 0 so the chosen reader starts at the beginning.
    EXPECT_EQ(in.Position(), 0);
  }
  TWPRTFTextIo doc;
  TWPSpanStream any("{\\rtf1}");
  // The extension wins over the content: RTF bytes with .TXT are read as text.
  EXPECT_EQ(doc.ChooseReaderClass(any, ".TXT"), "TWPTextReader") << "the extension decides";
  EXPECT_EQ(doc.ChooseReaderClass(any, ".HTM"), "TWPHTMLReader");
  EXPECT_EQ(doc.ChooseWriterClass(".DOC"), "TWPRTFWriter");
  // With no extension, the writer is text unless the document has something only RTF can hold. A
  // style collection or header text each count.
  EXPECT_EQ(doc.ChooseWriterClass(""), "TWPTextWriter") << "an empty document saves as text";
  doc.HasStyleCollection = true;
  EXPECT_EQ(doc.ChooseWriterClass(""), "TWPRTFWriter");
  doc.HasStyleCollection = false;
  doc.GetHeaderFooter(wpraOnAllPages, wpIsHeader)
      ->Chain()
      .Append(doc.CreateParagraph())
      ->Append(U"h", 0);
  EXPECT_EQ(doc.ChooseWriterClass(""), "TWPRTFWriter") << "header text makes it rich";
}

TEST(FormatChoice, UnknownClassesRaise) {
  TWPRTFTextIo doc;
  // An unknown class name throws EWPIOClassError with the name in the message.
  doc.TextLoadFormat = "TNoSuchReader";
  TWPSpanStream in("x");
  try {
    doc.LoadFromStream(in);
    FAIL();
  } catch (const EWPIOClassError& e) {
    EXPECT_STREQ(e.what(), "Text-Reader class not found TNoSuchReader");
  }
  // Naming a writer class as the load format is refused with its own message.
  doc.TextLoadFormat = "twptextwriter";
  try {
    doc.LoadFromStream(in);
    FAIL();
  } catch (const EWPIOClassError& e) {
    EXPECT_STREQ(e.what(), "Incorrect IO Class :twptextwriter");
  }
  doc.TextSaveFormat = "TNoSuchWriter";
  TWPMemoryStream out;
  try {
    doc.SaveToStream(out);
    FAIL();
  } catch (const EWPIOClassError& e) {
    EXPECT_STREQ(e.what(), "Text-Writer class not found TNoSuchWriter");
  }
  doc.TextLoadFormat = "TWPTEXTREADER";
  // The upper-case class name is still found.
  EXPECT_EQ(doc.LoadFromStream(in), wpioOK) << "class names ignore case";
}

TEST(FormatChoice, ReaderExceptionsBecomeResultFive) {
  // Any exception from a reader is caught. LoadFromStream returns wpioFailed with the exception
  // text as LastReadMessage, and the document's invariants still hold.
  struct Thrower : TWPCustomTextReader {
    int ReadFromStream(TWPStream&) override { throw std::runtime_error("boom"); }
  };
  TWPRTFTextIo doc;
  doc.AttachedReader = [] { return std::make_unique<Thrower>(); };
  TWPSpanStream in("x");
  EXPECT_EQ(doc.LoadFromStream(in), wpioFailed);
  EXPECT_EQ(doc.LastReadMessage, "boom");
  EXPECT_TRUE(doc.CheckInvariants()) << "the document stays usable";
}

TEST(FormatChoice, ForeignFilesAreNeverReadAsText) {
  TWPRTFTextIo doc;
  TWPSpanStream text("kept text");
  ASSERT_EQ(doc.LoadFromStream(text, "kept.txt"), wpioOK);
  // A ZIP local file header is 30 bytes: the "PK\x03\x04" signature plus 26 more. Here it is
  // followed by the entry name a DOCX holds.
  const std::string zip =
      std::string("PK\x03\x04", 4) + std::string(26, '\0') + "word/document.xml";
  // Neither a .txt, .rtf or missing extension nor an empty name makes the reader read the ZIP as
  // text. The load fails, names the format and keeps the text loaded before.
  for (const char* name : {"report.txt", "report.rtf", "report", ""}) {
    TWPSpanStream in(zip);
    EXPECT_EQ(doc.LoadFromStream(in, name), wpioFailed) << name;
    EXPECT_EQ(doc.LastForeignFormat.Description, "a Word document (DOCX)") << name;
    EXPECT_EQ(doc.LastReadMessage, "a Word document (DOCX), which cannot be read as text");
    EXPECT_EQ(U32ToUtf8(doc.PlainText()), "kept text") << "the document stays as it was";
  }
  // A reader the caller names reads what it is given.
  doc.TextLoadFormat = "ANSI";
  TWPSpanStream in(zip);
  // With a reader chosen by name, the foreign check is not made and the bytes reach the reader. It
  // does not return OK, and LastForeignFormat stays empty.
  EXPECT_NE(doc.LoadFromStream(in, "report.txt"), wpioOK);
  EXPECT_FALSE(doc.LastForeignFormat);
}

class SaveToFileTest : public ::testing::Test {
 protected:
  // Each test gets its own scratch folder. SetUp loads "new text" as ANSI so every save has the
  // same content.
  fs::path dir = test::ScratchDir();
  fs::path file = dir / "letter.txt";
  TWPRTFTextIo doc;
  void SetUp() override {
    TWPSpanStream in("new text");
    doc.TextLoadFormat = "ANSI";
    ASSERT_EQ(doc.LoadFromStream(in), wpioOK);
  }
};

TEST_F(SaveToFileTest, WritesWithoutNulAndRemovesTheBackup) {
  test::WriteFile(file, "old text");
  // The old file is first renamed to letter.BAK. After the save succeeds the backup is deleted,
  // and the folder holds only the saved file.
  doc.SaveToFile(file);
  EXPECT_EQ(test::ReadFile(file), "new text");
  EXPECT_FALSE(fs::exists(dir / "letter.BAK"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1)
      << "no temporary file is left behind";
}

TEST_F(SaveToFileTest, KeepsBackupsWhenAsked) {
  test::WriteFile(file, "old text");
  // soDontDeleteBAKFile keeps letter.BAK after the save.
  doc.Header().StoreOptions |= soDontDeleteBAKFile;
  doc.SaveToFile(file);
  EXPECT_EQ(test::ReadFile(dir / "letter.BAK"), "old text");
  // A second save finds the backup name taken: the rename fails, nothing changes.
  test::WriteFile(file, "current");
  try {
    doc.SaveToFile(file);
    FAIL();
  } catch (const EWPFileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot rename file " + file.string() + "!");
  }
  EXPECT_EQ(test::ReadFile(file), "current");
  EXPECT_EQ(test::ReadFile(dir / "letter.BAK"), "old text");
}

TEST_F(SaveToFileTest, NumberedBackupNamesWhenBakExists) {
  // letter.BAK is already taken, so the old file goes to a numbered backup that is deleted after
  // success. The existing .BAK is left alone.
  test::WriteFile(file, "old");
  test::WriteFile(dir / "letter.BAK", "older");
  doc.SaveToFile(file);
  EXPECT_EQ(test::ReadFile(dir / "letter.BAK"), "older");
  EXPECT_FALSE(fs::exists(dir / "letter.BAK1")) << "the numbered backup is deleted after success";
}

TEST_F(SaveToFileTest, FailedSaveLeavesTheOldFile) {
  test::WriteFile(file, "precious");
  struct Failing : TWPCustomTextWriter {
    // The writer writes part of the body and then reports failure. The save must throw, keep the
    // old content and leave no other file.
    int BeginWrite(TWPStream&) override { return wpioOK; }
    int WriteBody(TWPStream& s) override {
      s.WriteString("partial");
      return wpioFailed;
    }
    int EndWrite(TWPStream&) override { return wpioOK; }
  };
  doc.AttachedWriter = [] { return std::make_unique<Failing>(); };
  EXPECT_THROW(doc.SaveToFile(file), EWPFileError);
  EXPECT_EQ(test::ReadFile(file), "precious");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
}

TEST_F(SaveToFileTest, UnwritableFolderRaisesClearly) {
  // Saving into a missing folder, loading a missing file and loading a folder each throw
  // EWPFileError.
  fs::path missing = dir / "no" / "such" / "folder" / "x.txt";
  EXPECT_THROW(doc.SaveToFile(missing), EWPFileError);
  EXPECT_THROW(doc.LoadFromFile(dir / "absent.txt"), EWPFileError);
  EXPECT_THROW(doc.LoadFromFile(dir), EWPFileError) << "a folder is not a file";
}

TEST_F(SaveToFileTest, PermissionErrorsSayWhy) {
  // Root can write into a read-only folder, so the test cannot fail a create as root.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  fs::create_directories(dir / "ro");
  // The folder gets only read and search bits for the owner, so creating a file in it fails with
  // EACCES. The message ends with strerror's text.
  fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  try {
    doc.SaveToFile(dir / "ro" / "x.txt");
    FAIL();
  } catch (const EWPFileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file " + (dir / "ro" / "x.txt").string() + ": Permission denied");
  }
}

TEST_F(SaveToFileTest, KeepsPermissionsOfTheOldFile) {
  test::WriteFile(file, "old");
  ::chmod(file.c_str(), 0640);
  doc.SaveToFile(file);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(SaveToFileTest, WriteErrorKeepsTheOldFileAndGivesTheReason) {
  test::WriteFile(file, "old text");
  // 200 KiB of text is far over the 8192-byte file size limit set below, so the write fails with
  // EFBIG.
  const std::string text(200 * 1024, 'x');
  TWPSpanStream big(text);
  doc.TextLoadFormat = "ANSI";
  ASSERT_EQ(doc.LoadFromStream(big), wpioOK);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 8192;
  // Going over RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Ignoring it turns
  // the overrun into a failed write.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &small);
  std::string message;
  try {
    doc.SaveToFile(file);
  } catch (const EWPFileError& e) {
    message = e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(message, "Error writing file " + file.string() + ": " + std::strerror(EFBIG));
  EXPECT_EQ(test::ReadFile(file), "old text");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1)
      << "no temporary file or backup is left behind";
}

TEST_F(SaveToFileTest, SavingThroughALinkWritesItsTarget) {
  test::WriteFile(dir / "real.txt", "old text");
  // The link is relative to the folder. The save must write through it into real.txt and keep
  // letter.txt a link, leaving exactly those two entries.
  fs::create_symlink("real.txt", file);
  doc.SaveToFile(file);
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(test::ReadFile(dir / "real.txt"), "new text");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 2);
}

TEST(TextRoundTrip, ReadWriteReadKeepsText) {
  // Includes Windows-1252 text that looks like UTF-8 ("Ã©") or starts like a BOM ("ï»¿").
  const std::string inputs[] = {
      "plain",        "two\r\nlines", "caf\xe9",          "\xef\xbb\xbf\xe2\x82\xac\xce\xb1",
      "trailing\r\n", "\r\n\r\n",     "\xc3\x83\xc2\xa9", "\xef\xbb\xbf\xc3\xaf\xc2\xbb\xc2\xbfx",
      "\xff\xfeq"};
  for (const std::string& in : inputs) {
    TWPRTFTextIo a, b;
    a.Header().StoreOptions |= soNoNULLChar;
    std::u32string text = Load(a, in);
    EXPECT_EQ(Load(b, Save(a)), text);
  }
}

}  // namespace
}  // namespace lumaro

#include "formats/WPRtfStrings.h"

namespace lumaro {
namespace {

TEST(RtfStrings, ListViewOfParagraphs) {
  TWPRTFTextIo doc;
  // Shows the document's paragraphs as an indexed list of strings. Insert, Put and Delete change
  // paragraphs, and an index past the end throws EWPEngineError.
  TWPRtfStrings lines(doc);
  lines.Add(U"one");
  lines.Add(U"three");
  lines.Insert(1, U"two");
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines.Get(1), U"two");
  lines.Put(2, U"THREE");
  lines.Delete(0);
  EXPECT_EQ(doc.PlainText(), U"two\nTHREE");
  EXPECT_THROW(lines.Get(7), EWPEngineError);
  EXPECT_TRUE(doc.CheckInvariants());

  doc.Header().StoreOptions |= soNoNULLChar;
  TWPMemoryStream out;
  // SaveToStream writes through the document, so soNoNULLChar applies and no NUL follows. An
  // unknown WriterClass throws EWPIOClassError.
  ASSERT_EQ(lines.SaveToStream(out), wpioOK);
  EXPECT_EQ(out.ToString(), "two\r\nTHREE");
  lines.WriterClass = "TNoWriter";
  EXPECT_THROW(lines.SaveToStream(out), EWPIOClassError);

  doc.TextLoadFormat = "ANSI";
  TWPSpanStream in("a\r\nb");
  // The list's load reads two paragraphs and sets TextLoadFormat back to what it was before.
  EXPECT_EQ(lines.LoadFromStream(in), wpioOK);
  EXPECT_EQ(lines.Count(), 2);
  EXPECT_EQ(doc.TextLoadFormat, "ANSI") << "the load format comes back";
  // Clear empties the whole document.
  lines.Clear();
  EXPECT_TRUE(doc.IsEmpty());
}

}  // namespace
}  // namespace lumaro
