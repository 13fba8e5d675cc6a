// The headless converter's PDF output: `--convert-to pdf` with and without
// `--pdf-password-file`, checked with poppler and qpdf when they are installed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "ConvertTestSupport.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

// Standard output of a shell command line made of quoted paths only.
std::string Capture(const std::string& command, int* code = nullptr) {
  // Collects the command's whole standard output. If popen fails, the result is empty and *code
  // keeps the value the caller gave it.
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose returns the wait status. A normal exit yields the exit code, and death by a signal is
    // reported as -1.
    const int status = ::pclose(p);
    if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return out;
}

// Single quotes keep the shell from splitting a path at blanks, so a scratch path with spaces
// still reaches the tool as one argument.
std::string Quoted(const fs::path& p) {
  return "'" + p.string() + "'";
}

// A POSIX shell exits with 127 when it cannot find a command, so only that value counts as
// missing. Any other status, even a failed -v or --version probe, counts as present, and so does a
// popen failure, since a and b start at 0.
bool HaveTools() {
  int a = 0, b = 0;
  Capture("pdfinfo -v 2>/dev/null", &a);
  Capture("qpdf --version 2>/dev/null", &b);
  return a != 127 && b != 127;
}

// Each input gives a PDF named after its stem in --outdir, here a.pdf and b.pdf. pdftotext with
// "-" prints the extracted text to standard output so it can be searched.
TEST(ConvertPdf, WritesOnePdfPerFileAndEncryptsWithThePasswordFile) {
  if (!HaveTools()) GTEST_SKIP() << "poppler-utils or qpdf is not installed";
  const fs::path dir = test::ScratchDir();
  test::WriteFile(dir / "a.rtf", "{\\rtf1\\ansi First document\\par}");
  test::WriteFile(dir / "b.txt", "Second document\n\fThird page?\n");
  const fs::path out = dir / "out";
  test::TConvertRun r = test::RunConvert({"--convert-to", "pdf", "--outdir", out.string(),
                                          (dir / "a.rtf").string(), (dir / "b.txt").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(Capture("pdftotext " + Quoted(out / "a.pdf") + " -").find("First document"),
            std::string::npos);
  EXPECT_NE(Capture("pdftotext " + Quoted(out / "b.pdf") + " -").find("Second document"),
            std::string::npos);

  // First line: the password that opens the file; second line: the owner's.
  test::WriteFile(dir / "pw.txt", "reader\nowner\n");
  r = test::RunConvert({"--convert-to", "pdf", "--outdir", out.string(), "--pdf-password-file",
                        (dir / "pw.txt").string(), (dir / "a.rtf").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string shown =
      Capture("qpdf --show-encryption --password=reader " + Quoted(out / "a.pdf"));
  // qpdf prints the security handler revision, and 6 is the AES-256 scheme. The next check shows
  // that the file's first line was taken as the user password.
  EXPECT_NE(shown.find("R = 6"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Supplied password is user password"), std::string::npos) << shown;
  EXPECT_NE(Capture("qpdf --show-encryption --password=owner " + Quoted(out / "a.pdf"))
                .find("Supplied password is owner password"),
            std::string::npos);
  int code = 0;
  Capture("pdfinfo " + Quoted(out / "a.pdf") + " 2>/dev/null", &code);
  // pdfinfo is given no password, so a zero exit would mean the file opens without one, that is,
  // it was written unprotected.
  EXPECT_NE(code, 0) << "opened without its password";
}

// A password file holding only a line end is refused with exit 3. Any password file is also
// refused when the output is not PDF, and neither run writes a.pdf.
TEST(ConvertPdf, APasswordFileIsRefusedWhenItCannotApply) {
  const fs::path dir = test::ScratchDir();
  test::WriteFile(dir / "a.rtf", "{\\rtf1\\ansi x\\par}");
  test::WriteFile(dir / "empty.txt", "\n");
  test::TConvertRun r = test::RunConvert({"--convert-to", "pdf", "--outdir", dir.string() + "/o",
                                          "--pdf-password-file", (dir / "empty.txt").string(),
                                          (dir / "a.rtf").string()});
  EXPECT_EQ(r.code, 3);
  EXPECT_NE(r.err.find("holds no password"), std::string::npos) << r.err;
  r = test::RunConvert({"--convert-to", "txt", "--outdir", dir.string() + "/o",
                        "--pdf-password-file", (dir / "empty.txt").string(),
                        (dir / "a.rtf").string()});
  EXPECT_EQ(r.code, 3);
  EXPECT_FALSE(fs::exists(dir / "o" / "a.pdf"));
}

}  // namespace
}  // namespace lumaro
