// The converter on many files: --jobs, the progress line, outputs that two inputs would
// share, foreign formats with and without LibreOffice, and the system's reason in every
// read and write error.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "ConvertTestSupport.h"
#include "app/Convert.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunConvert;
using test::WriteFile;

// A small RTF document that differs from file to file.
std::string SampleRtf(int n) {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ";
  for (int p = 0; p <= n % 7; ++p)
    rtf += "Paragraph " + std::to_string(p) + " of file " + std::to_string(n) +
           " {\\b bold} caf\\'e9 \\u8364?\\par ";
  return rtf + "}";
}

// Every file of a folder, by name.
std::map<std::string, std::string> Contents(const fs::path& dir) {
  // Keyed by file name alone, so two output folders compare equal when they hold the same names
  // and bytes.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename()] = ReadFile(e.path());
  return files;
}

// Runs `f` with the PATH set to `path` (no LibreOffice unless a stand-in lies there).
template <class F>
auto WithPath(const std::string& path, F&& f) {
  // PATH is restored after f returns. A PATH that was unset comes back as an empty string.
  const char* old = std::getenv("PATH");
  const std::string saved = old ? old : "";
  setenv("PATH", path.c_str(), 1);
  auto result = f();
  setenv("PATH", saved.c_str(), 1);
  return result;
}

// Forty inputs: every third one (doc0, doc3, …) is a .txt with "\r\n", the rest are RTF. A missing
// file at the end gives exit code 1 in both runs, and the serial and four-job output folders must
// match byte for byte in each format.
TEST(ConverterBatch, ParallelOutputIsTheSameAsOneByOne) {
  const fs::path dir = test::ScratchDir();
  std::vector<std::string> files;
  for (int i = 0; i < 40; ++i) {
    const fs::path f = dir / ("doc" + std::to_string(i) + (i % 3 ? ".rtf" : ".txt"));
    WriteFile(f, i % 3 ? SampleRtf(i) : "plain text " + std::to_string(i) + "\r\nline");
    files.push_back(f.string());
  }
  files.push_back((dir / "missing.rtf").string());
  for (const char* format : {"txt", "rtf", "html"}) {
    std::vector<std::string> serial = {
        "--convert-to", format,
        "--jobs",       "1",
        "--outdir",     (dir / (std::string("one-") + format)).string()};
    std::vector<std::string> parallel = {"--convert-to", format, "-j4", "--outdir",
                                         (dir / (std::string("four-") + format)).string()};
    serial.insert(serial.end(), files.begin(), files.end());
    parallel.insert(parallel.end(), files.begin(), files.end());
    const test::TConvertRun a = RunConvert(serial);
    const test::TConvertRun b = RunConvert(parallel);
    EXPECT_EQ(a.code, 1) << format;
    EXPECT_EQ(b.code, 1) << format;
    // The only output is the missing file's line. RunConvert's error stream is a temporary file,
    // not a terminal, so no progress is written.
    EXPECT_EQ(a.err, "lumaro: " + (dir / "missing.rtf").string() + ": no such file\n");
    EXPECT_EQ(b.err, a.err) << "one line per failure and no progress line off a terminal";
    const auto one = Contents(dir / (std::string("one-") + format));
    EXPECT_EQ(one.size(), 40u) << format;
    EXPECT_EQ(Contents(dir / (std::string("four-") + format)), one) << format;
  }
  // --jobs 0 is a command-line error, exit code 3.
  const test::TConvertRun bad = RunConvert({"--convert-to", "txt", "--jobs", "0", files[0]});
  EXPECT_EQ(bad.code, 3);  // a wrong command line
  EXPECT_NE(bad.err.find("--jobs needs a number"), std::string::npos) << bad.err;
}

TEST(ConverterBatch, ProgressIsOneLineRewrittenOnATerminal) {
  const fs::path dir = test::ScratchDir();
  std::vector<std::string> args = {"--convert-to",        "txt", "-j", "2", "--outdir",
                                   (dir / "out").string()};
  for (int i = 0; i < 12; ++i) {
    WriteFile(dir / ("f" + std::to_string(i) + ".rtf"), SampleRtf(i));
    args.push_back((dir / ("f" + std::to_string(i) + ".rtf")).string());
  }
  args.push_back((dir / "gone.rtf").string());
  // The error stream is the slave side of a pseudo-terminal, so the converter sees a terminal.
  // Twelve RTF files plus one missing file make 13.
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::FILE* err = ::fdopen(slave, "w");
  ASSERT_NE(err, nullptr);
  const int code = RunConverter(args, err);
  // The slave is closed before reading. Once the buffered output has been drained, read on the
  // master stops returning data and the loop ends.
  std::fclose(err);
  std::string shown;
  char buf[4096];
  for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;)
    shown.append(buf, static_cast<size_t>(n));
  ::close(master);
  EXPECT_EQ(code, 1);
  // The terminal turns "\n" into "\r\n".
  EXPECT_NE(shown.find("lumaro: " + (dir / "gone.rtf").string() + ": no such file\r\n"),
            std::string::npos)
      << shown;
  // The finished progress line goes back to column 0 and erases the line ("\r\033[K") before the
  // totals.
  EXPECT_NE(shown.find("\r\033[Klumaro: 13 of 13 files done, 1 failed\r\n"), std::string::npos)
      << shown;
  // Progress updates are rewritten in place, so only the error line and the final line may add a
  // "\n".
  size_t lines = 0;
  for (size_t at = 0; (at = shown.find('\n', at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, 2u) << "the error line and the finished progress line: " << shown;
}

// report.rtf in a and report.txt in b both map to report.txt in the output folder. With one job
// and with two, the first input keeps the name and the second fails with exit code 1.
TEST(ConverterBatch, InputsWithTheSameNameDoNotShareAnOutput) {
  const fs::path dir = test::ScratchDir();
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  WriteFile(dir / "a" / "report.rtf", "{\\rtf1 from a}");
  WriteFile(dir / "b" / "report.txt", "from b");
  for (const char* jobs : {"1", "2"}) {
    const fs::path out = dir / (std::string("out") + jobs);
    const test::TConvertRun r =
        RunConvert({"--convert-to", "txt", "--jobs", jobs, "--outdir", out.string(),
                    (dir / "a" / "report.rtf").string(), (dir / "b" / "report.txt").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(ReadFile(out / "report.txt"), "from a") << "the first input named keeps the name";
    EXPECT_EQ(r.err, "lumaro: " + (dir / "b" / "report.txt").string() + ": the output " +
                         (out / "report.txt").string() + " is also the output of " +
                         (dir / "a" / "report.rtf").string() +
                         "; convert these files into different --outdir folders\n");
  }
}

// The first bytes of files that are no text, as other programs write them.
std::string ZipWithFirstEntry(const std::string& name, const std::string& content) {
  // Builds a ZIP local header: the four-byte signature, 26 more header bytes, then the name and
  // the content directly after it. Byte 26 is the low byte of the name length, so names must stay
  // under 256 bytes. Zero padding follows.
  std::string zip = "PK\x03\x04";
  zip += std::string(26, '\0');  // the rest of the local header; the name starts at 30
  zip[26] = static_cast<char>(name.size());
  zip += name + content;
  return zip + std::string(64, '\0');
}

// With PATH on an empty folder, each file must be named by its content, whatever its extension: an
// OpenDocument archive called .txt, PDF bytes called .rtf. None of them may produce output.
TEST(ConverterBatch, ForeignFormatsAreNamedAndNeverReadAsText) {
  const fs::path dir = test::ScratchDir();
  const fs::path empty = dir / "empty-path";
  fs::create_directories(empty);
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"report.docx", ZipWithFirstEntry("[Content_Types].xml", "..word/document.xml"),
       "a Word document (DOCX); install LibreOffice (Debian package libreoffice-writer) to "
       "convert it"},
      {"renamed.txt", ZipWithFirstEntry("mimetype", "application/vnd.oasis.opendocument.text"),
       "an OpenDocument text (ODT); install LibreOffice (Debian package libreoffice-writer) to "
       "convert it"},
      {"old.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(500, '\0'),
       "a Word document (DOC); install LibreOffice (Debian package libreoffice-writer) to "
       "convert it"},
      {"paper.rtf", "%PDF-1.7\n%\xE2\xE3\n1 0 obj", "a PDF document, which Lumaro cannot convert"},
      {"photo.txt", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
       "a PNG picture, which Lumaro cannot convert"},
  };
  std::vector<std::string> args = {"--convert-to",        "txt", "--jobs", "1", "--outdir",
                                   (dir / "out").string()};
  for (const Case& c : cases) {
    WriteFile(dir / c.name, c.bytes);
    args.push_back((dir / c.name).string());
  }
  // A .doc that holds RTF, as many do, is read as RTF.
  WriteFile(dir / "letter.doc", "{\\rtf1 an RTF file named .doc}");
  args.push_back((dir / "letter.doc").string());
  const test::TConvertRun r = WithPath(empty.string(), [&] { return RunConvert(args); });
  EXPECT_EQ(r.code, 1);
  for (const Case& c : cases)
    EXPECT_NE(r.err.find("lumaro: " + (dir / c.name).string() + ": " + c.reason + "\n"),
              std::string::npos)
        << c.name << "\n"
        << r.err;
  // Only the RTF file named .doc produces output.
  EXPECT_EQ(Contents(dir / "out"),
            (std::map<std::string, std::string>{{"letter.txt", "an RTF file named .doc"}}));
}

TEST(ConverterBatch, ForeignFormatsGoThroughLibreOfficeWhenInstalled) {
  const fs::path dir = test::ScratchDir();
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  // A stand-in that converts whatever it is given the way the real one writes its output.
  WriteFile(bin / "soffice", R"(#!/bin/sh
out=""; prev=""
for a in "$@"; do [ "$prev" = "--outdir" ] && out="$a"; prev="$a"; done
eval last=\${$#}
base=$(basename -- "$last"); base=${base%.*}
printf '{\\rtf1\\ansi converted %s\\par}' "$base" > "$out/$base.rtf"
)");
  // owner_all sets the execute bit, which the converter's PATH search needs in order to run the
  // script.
  fs::permissions(bin / "soffice", fs::perms::owner_all);
  WriteFile(dir / "report.docx", ZipWithFirstEntry("[Content_Types].xml", "word/"));
  WriteFile(dir / "binary.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "....");
  WriteFile(dir / "scan.pdf", "%PDF-1.4\n");
  const char* path = std::getenv("PATH");
  const test::TConvertRun r = WithPath(bin.string() + ":" + (path ? path : ""), [&] {
    return RunConvert({"--convert-to", "txt", "--outdir", (dir / "out").string(),
                       (dir / "report.docx").string(), (dir / "binary.doc").string(),
                       (dir / "scan.pdf").string()});
  });
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(ReadFile(dir / "out" / "report.txt"), "converted report\r\n");
  EXPECT_EQ(ReadFile(dir / "out" / "binary.txt"), "converted binary\r\n");
  EXPECT_EQ(r.err, "lumaro: " + (dir / "scan.pdf").string() +
                       ": a PDF document, which Lumaro cannot convert\n");
}

// Runs `f` with files limited to `bytes`, so a write fails part-way, for root as well.
template <class F>
auto WithFileSizeLimit(rlim_t bytes, F&& f) {
  // Only the soft limit is lowered, so the old limits can be set back afterwards. With SIGXFSZ
  // ignored, going past the limit makes the write fail with "File too large" instead of ending the
  // test process. Both settings are restored after f.
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of the program
  rlimit limited = old;
  limited.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limited);
  auto result = f();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  return result;
}

// 2000 lines of 28 bytes make 56,000 bytes, far past the 4096-byte limit, so the RTF write fails
// part-way. The message must carry the system's reason, and the output folder must stay empty.
TEST(ConverterBatch, ErrorsNameTheSystemsReason) {
  const fs::path dir = test::ScratchDir();
  std::string big;
  for (int i = 0; i < 2000; ++i) big += "A line of a long document.\r\n";
  WriteFile(dir / "big.txt", big);
  const test::TConvertRun full = WithFileSizeLimit(4096, [&] {
    return RunConvert(
        {"--convert-to", "rtf", "--outdir", (dir / "out").string(), (dir / "big.txt").string()});
  });
  EXPECT_EQ(full.code, 1);
  EXPECT_EQ(full.err, "lumaro: " + (dir / "big.txt").string() + ": Error writing file " +
                          (dir / "out" / "big.rtf").string() + ": File too large\n");
  EXPECT_TRUE(fs::is_empty(dir / "out")) << "no half-written file";

  // Root reads and writes regardless of permissions, so only the file-size half of this test runs
  // for root.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads and writes where permissions forbid it";
  WriteFile(dir / "locked.txt", "secret");
  // perms::none makes the input unreadable. The readonly folder lacks the write bit, so creating
  // big.txt in it fails. Both errors must appear in one run.
  fs::permissions(dir / "locked.txt", fs::perms::none);
  fs::create_directories(dir / "readonly");
  fs::permissions(dir / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
  const test::TConvertRun denied =
      RunConvert({"--convert-to", "txt", "--outdir", (dir / "readonly").string(),
                  (dir / "locked.txt").string(), (dir / "big.txt").string()});
  EXPECT_NE(denied.err.find("locked.txt: Cannot open file " + (dir / "locked.txt").string() +
                            ": Permission denied\n"),
            std::string::npos)
      << denied.err;
  EXPECT_NE(denied.err.find("big.txt: Cannot create file " +
                            (dir / "readonly" / "big.txt").string() + ": Permission denied\n"),
            std::string::npos)
      << denied.err;
}

}  // namespace
}  // namespace lumaro
