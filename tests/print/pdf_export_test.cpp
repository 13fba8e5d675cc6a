// PDF export checked from outside, with the tools other people read PDFs with
// (poppler's pdfinfo, pdffonts, pdftotext, pdfimages and qpdf): page count and size
// as laid out, embedded subset fonts with their text, links, bookmarks, JPEG
// pass-through, encryption, and that a failed export leaves the old file alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "layout/WPRtfPA.h"
#include "model/WPRtfIO.h"
#include "platform/WPCodePage.h"
#include "platform/WPPictureJpeg.h"
#include "platform/WPStream.h"
#include "print/WPPDFR1.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

// Result of RunTool: code stays −1 when no pipe could be made or the child did not exit normally,
// and is 127 when the program could not be started; out holds all the child wrote to standard
// output.
struct TToolRun {
  int code = -1;
  std::string out;
};

// Runs a program with arguments (no shell) and collects its standard output; what it
// says on its error stream is dropped.
TToolRun RunTool(const std::vector<std::string>& args) {
  int pipefd[2];
  // Without a pipe no child is started and the default result is returned.
  if (::pipe(pipefd) != 0) return {};
  const pid_t pid = ::fork();
  // In the child, standard output goes to the pipe and standard error to /dev/null; both pipe ends
  // are then closed so only descriptor 1 refers to the pipe. _exit(127) after a failed exec leaves
  // without running exit handlers or flushing stdio buffers copied from the parent.
  if (pid == 0) {
    ::dup2(pipefd[1], 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    // execvp needs a null-terminated array of mutable char pointers; the strings stay owned by
    // args.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipefd[1]);
  // The parent closed its write end just above; otherwise read would never see end of file while
  // that writer stayed open.
  TToolRun r;
  char buf[4096];
  // The loop ends at end of file (0) or on an error (−1), appending each chunk read.
  ssize_t n;
  while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
  ::close(pipefd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A program killed by a signal counts as −1.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

bool HaveTools() {
  // 127 means execvp failed, so the program is not on PATH; any other code, even an error for the
  // option, shows it exists.
  return RunTool({"pdfinfo", "-v"}).code != 127 && RunTool({"qpdf", "--version"}).code != 127;
}

// The if has neither braces nor else, so the macro must stand as its own statement in a test body;
// GTEST_SKIP returns from that body.
#define REQUIRE_TOOLS()                                          \
  if (!HaveTools())                                              \
  GTEST_SKIP() << "poppler-utils or qpdf is not installed; run " \
                  "scripts/setup.sh to check PDFs from outside"

// "Key: value" of pdfinfo's report.
std::string InfoField(const std::string& report, const std::string& key) {
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    // rfind at position 0 tests for a prefix; the added colon stops a shorter key from matching a
    // longer one.
    if (line.rfind(key + ":", 0) != 0) continue;
    // The value starts at the first non-space after the colon: "Pages:     3" gives "3". A line
    // with nothing after the colon gives "", as does a missing key.
    const size_t v = line.find_first_not_of(' ', key.size() + 1);
    return v == std::string::npos ? std::string() : line.substr(v);
  }
  return {};
}

std::unique_ptr<TWPRTFTextPaint> Load(const fs::path& file) {
  EnsureStandardFormats();
  auto doc = std::make_unique<TWPRTFTextPaint>();
  doc->LoadFromFile(file);
  return doc;
}

std::unique_ptr<TWPRTFTextPaint> LoadRtf(const std::string& rtf, const fs::path& dir) {
  // Each call rewrites the same doc.rtf in dir.
  test::WriteFile(dir / "doc.rtf", rtf);
  return Load(dir / "doc.rtf");
}

fs::path Export(TWPRTFTextPaint& doc, const fs::path& dir, TWPPDFOptions options = {}) {
  TWPPDFExport pdf;
  pdf.Options = std::move(options);
  // The name is fixed, so exports into one directory overwrite out.pdf.
  const fs::path file = dir / "out.pdf";
  pdf.Export(&doc, file);
  return file;
}

// The document's visible body text as the plain text writer gives it.
std::u32string PlainText(TWPRTFTextPaint& doc) {
  TWPMemoryStream stream;
  doc.TextSaveFormat = "ANSI";
  doc.SaveToStream(stream);
  std::string bytes = stream.ToString();
  // A leading UTF-8 byte order mark means the writer produced UTF-8; it is dropped and the rest
  // decoded, while bytes without it are read as code page 1252.
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return Utf8ToU32(bytes.substr(3));
  return Cp1252ToU32(bytes);
}

// How often each printable character occurs (spaces of every width and private-use
// symbol codes left out).
std::map<char32_t, int> CharCounts(std::u32string_view text) {
  std::map<char32_t, int> counts;
  for (char32_t c : text) {
    // Counted as space: controls and space, no-break space, soft hyphen, U+2000..U+200B and the
    // ideographic space; U+E000..U+F8FF is the private-use area.
    const bool space =
        c <= U' ' || c == 0xA0 || c == 0xAD || c == 0x3000 || (c >= 0x2000 && c <= 0x200B);
    if (!space && !(c >= 0xE000 && c <= 0xF8FF)) ++counts[c];
  }
  return counts;
}

// Every document of the shared corpus: the PDF has the layout's pages and page size,
// every font is an embedded subset with a ToUnicode map, and the text of the body
// comes back out of it.
TEST(PdfExport, CorpusDocumentsKeepPagesFontsAndText) {
  REQUIRE_TOOLS();
  const fs::path corpus = test::CorpusDir();
  // An empty path means the corpus was not found.
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is not beside the checkout";
  const fs::path dir = test::ScratchDir();
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(corpus / "rtf")) {
    // Entries other than .rtf files are passed over.
    if (entry.path().extension() != ".rtf") continue;
    SCOPED_TRACE(entry.path().filename().string());
    auto doc = Load(entry.path());
    const fs::path pdf = Export(*doc, dir);
    const TToolRun info = RunTool({"pdfinfo", pdf.string()});
    ASSERT_EQ(info.code, 0);
    EXPECT_EQ(InfoField(info.out, "Pages"), std::to_string(doc->PageCount()));
    // Sizes in points: LayoutWidth is in twips, so /20; PageHeight is in the measurer's units, so
    // ·1440/UnitsPerInchY gives twips first. At 96 units per inch a 1056-unit page is 15840 twips,
    // 792 pt.
    const double w = doc->Header().LayoutWidth() / 20.0;
    const double h = doc->PageInfo(0)->PageHeight * 1440.0 / doc->Measurer().UnitsPerInchY() / 20.0;
    double pw = 0, ph = 0;
    // The field reads e.g. "612 x 792 pts (letter)"; sscanf takes the two numbers and leaves pw
    // and ph at 0 if the line is missing, so the checks below then fail.
    std::sscanf(InfoField(info.out, "Page size").c_str(), "%lf x %lf", &pw, &ph);
    EXPECT_NEAR(pw, w, 0.5);
    EXPECT_NEAR(ph, h, 0.5);

    const TToolRun fonts = RunTool({"pdffonts", pdf.string()});
    std::istringstream rows(fonts.out);
    std::string line;
    std::getline(rows, line);
    std::getline(rows, line);  // the heading and its rule
    while (std::getline(rows, line)) {
      std::istringstream cols(line);
      std::vector<std::string> c;
      // Columns are split on whitespace and counted from the end, because a font name or type may
      // contain spaces; the last two tokens are the object number and generation, and before them
      // come the uni, sub and emb columns.
      for (std::string t; cols >> t;) c.push_back(t);
      // At least six tokens keep c[n − 5] in range.
      ASSERT_GE(c.size(), 6u) << line;
      const size_t n = c.size();
      EXPECT_EQ(c[n - 5], "yes") << "not embedded: " << line;
      EXPECT_EQ(c[n - 4], "yes") << "not a subset: " << line;
      EXPECT_EQ(c[n - 3], "yes") << "no ToUnicode map: " << line;
    }

    // "-" sends the text to standard output, where RunTool collects it.
    const TToolRun text = RunTool({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"});
    ASSERT_EQ(text.code, 0);
    // Counts ignore order and spacing, so text that comes out of the PDF in another order or with
    // other breaks still matches.
    const std::map<char32_t, int> want = CharCounts(PlainText(*doc));
    const std::map<char32_t, int> got = CharCounts(Utf8ToU32(text.out));
    // Each character must occur at least as often as in the body; more is allowed, since the PDF
    // may hold text outside the body.
    for (const auto& [c, n] : want) {
      auto it = got.find(c);
      EXPECT_GE(it == got.end() ? 0 : it->second, n)
          << "character U+" << std::hex << static_cast<uint32_t>(c) << " is missing";
    }
    ++checked;
  }
  // Guards against an empty corpus folder passing with nothing checked.
  EXPECT_GT(checked, 0);
}

// 15840 × 12240 twips is 11 × 8.5 in, that is 792 × 612 pt; the text has a header, a footer, a
// hyperlink field and a bookmark named "closing".
const char* kLetter =
    R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}}\landscape\paperw15840\paperh12240
{\header\pard Letterhead of Lumaro\par}{\footer\pard Footer line\par}
\pard Visit {\field{\*\fldinst HYPERLINK "https://example.org/page?a=1"}{\fldrslt our site}} today.\par
\pard {\*\bkmkstart closing}Kind regards{\*\bkmkend closing}\par
})";

TEST(PdfExport, LandscapeLetterKeepsHeaderFooterLinksAndBookmarks) {
  REQUIRE_TOOLS();
  const fs::path dir = test::ScratchDir();
  auto doc = LoadRtf(kLetter, dir);
  TWPPDFOptions options;
  options.Info.Title = "A letter";
  options.Info.Author = "Jane Doe";
  options.PageMode = wpUseThumbs;
  const fs::path pdf = Export(*doc, dir, options);

  const TToolRun info = RunTool({"pdfinfo", pdf.string()});
  // Width comes first, so the landscape orientation is kept.
  EXPECT_EQ(InfoField(info.out, "Page size"), "792 x 612 pts (letter)");
  EXPECT_EQ(InfoField(info.out, "Title"), "A letter");
  EXPECT_EQ(InfoField(info.out, "Author"), "Jane Doe");
  EXPECT_EQ(InfoField(info.out, "Producer"), "Lumaro");

  const std::string text = RunTool({"pdftotext", "-layout", pdf.string(), "-"}).out;
  EXPECT_NE(text.find("Letterhead of Lumaro"), std::string::npos) << text;
  EXPECT_NE(text.find("Visit our site today."), std::string::npos) << text;
  EXPECT_NE(text.find("Footer line"), std::string::npos) << text;

  // The link is a /URI annotation; the bookmark a named destination; the page mode set.
  const std::string plain =
      RunTool({"qpdf", "--qdf", "--object-streams=disable", pdf.string(), "-"}).out;
  // QDF output with object streams off leaves the objects as readable text, so plain string
  // searches find the dictionary entries.
  EXPECT_NE(plain.find("/URI (https://example.org/page?a=1)"), std::string::npos);
  EXPECT_NE(plain.find("/Subtype /Link"), std::string::npos);
  // The bookmark's name appears as a PDF string.
  EXPECT_NE(plain.find("(closing)"), std::string::npos);
  EXPECT_NE(plain.find("/PageMode /UseThumbs"), std::string::npos);
}

TEST(PdfExport, JpegPicturesAreEmbeddedAsTheyAre) {
  REQUIRE_TOOLS();
  const fs::path dir = test::ScratchDir();
  TWPImage image = TWPImage::Filled(40, 30, MakeArgb(255, 200, 30, 30));
  // A 40 × 30 solid colour picture encoded at quality 80.
  const TWPBytes jpeg = *EncodeJpeg(image, 80);
  // RTF picture data is hex text: each byte becomes its high then low nibble as a lowercase digit,
  // e.g. 0x3C gives "3c".
  std::string hex;
  static const char kHex[] = "0123456789abcdef";
  for (uint8_t b : jpeg) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  // \picwgoal600 and \pichgoal450 are twips: 30 × 22.5 pt on the page.
  auto doc = LoadRtf(
      "{\\rtf1\\ansi Picture: {\\pict\\jpegblip\\picw40\\pich30\\picwgoal600"
      "\\pichgoal450 " +
          hex + "}\\par}",
      dir);
  const fs::path pdf = Export(*doc, dir);
  // The list gives each image's encoding; "jpeg" there means the stream carries the JPEG data
  // rather than decoded pixels.
  const std::string list = RunTool({"pdfimages", "-list", pdf.string()}).out;
  EXPECT_NE(list.find("jpeg"), std::string::npos) << list;
}

TEST(PdfExport, EncryptionIsAes256WithARandomOwnerPassword) {
  REQUIRE_TOOLS();
  const fs::path dir = test::ScratchDir();
  auto doc = LoadRtf("{\\rtf1\\ansi Secret text\\par}", dir);
  TWPPDFOptions options;
  // The flags combine: the file is encrypted and printing is allowed; extraction is not, as
  // checked below.
  options.Encryption = wpEncryptFile | wpEnablePrinting;
  options.UserPassword = "open sesame";
  const fs::path pdf = Export(*doc, dir, options);

  const TToolRun shown =
      RunTool({"qpdf", "--show-encryption", "--password=open sesame", pdf.string()});
  EXPECT_NE(shown.out.find("R = 6"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("AESv3"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("print high resolution: allowed"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("extract for any purpose: not allowed"), std::string::npos);
  // The password the user gave opens the file but is not the owner's: an owner
  // password nobody knows was made, so the restrictions hold.
  EXPECT_NE(shown.out.find("Supplied password is user password"), std::string::npos) << shown.out;
  // Without a password pdfinfo cannot open the file and exits non-zero.
  EXPECT_NE(RunTool({"pdfinfo", pdf.string()}).code, 0);
  EXPECT_NE(
      RunTool({"pdftotext", "-upw", "open sesame", pdf.string(), "-"}).out.find("Secret text"),
      std::string::npos);

  // The options are reset so the second export carries only the given user and owner passwords.
  options = {};
  options.Encryption = wpEncryptFile;
  options.UserPassword = "u";
  options.OwnerPassword = "boss";
  TWPPDFExport with;
  with.Options = options;
  // The second export overwrites the same out.pdf.
  with.Export(doc.get(), pdf);
  // Export clears both passwords in Options, so a later export with the same object needs them set
  // again.
  EXPECT_TRUE(with.Options.OwnerPassword.empty() && with.Options.UserPassword.empty())
      << "passwords are not kept after the export";
  // A supplied owner password is used as the owner's.
  EXPECT_NE(RunTool({"qpdf", "--show-encryption", "--password=boss", pdf.string()})
                .out.find("Supplied password is owner password"),
            std::string::npos);
}

TEST(PdfExport, AFailedExportLeavesTheOldFileAndSaysWhy) {
  // No REQUIRE_TOOLS: only engine loading and file handling are checked here.
  const fs::path dir = test::ScratchDir();
  auto doc = LoadRtf("{\\rtf1\\ansi Text\\par}", dir);
  const fs::path target = dir / "keep.pdf";
  test::WriteFile(target, "old content");
  struct Case {
    std::string engine;
    std::string message;
  } cases[] = {
      {"/nonexistent/libpdfexport.so",
       "DLL \"/nonexistent/libpdfexport.so\" was not found. PDF Export is not possible."},
      {"libpdfexport.so",
       "DLL \"libpdfexport.so\" was not found. PDF Export is not possible."},  // not absolute
  };
  // The fixed cases are copied into a vector so a library case can be appended.
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // A real shared library that is not the export engine must give the "not compatible" message;
  // the first of these paths that exists is used, and without one that case is left out.
  for (const char* libm : {"/lib/x86_64-linux-gnu/libm.so.6", "/usr/lib/x86_64-linux-gnu/libm.so.6",
                           "/lib64/libm.so.6"}) {
    if (fs::exists(libm)) {
      all.push_back({libm, std::string("DLL \"") + libm +
                               "\" is not compatible. PDF Export is not possible."});
      break;
    }
  }
  for (const Case& c : all) {
    TWPPDFExport pdf;
    pdf.EngineFile = c.engine;
    try {
      pdf.Export(doc.get(), target);
      ADD_FAILURE() << "exported with " << c.engine;
    } catch (const EWPPDFError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // After each failure the target still holds its old bytes.
    EXPECT_EQ(test::ReadFile(target), "old content");
  }
  // The directory holds doc.rtf and keep.pdf, so a count of two at the end means the exports left
  // no other file behind.
  TWPPDFExport pdf;
  // A null document and an empty target path are refused with EWPPDFError too.
  EXPECT_THROW(pdf.Export(nullptr, target), EWPPDFError);
  EXPECT_THROW(pdf.Export(doc.get(), ""), EWPPDFError);
  // No temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace lumaro
