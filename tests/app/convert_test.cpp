// The headless converter's command line.
#include "app/Convert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "ConvertTestSupport.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

using ConvertResult = test::TConvertRun;

// Wraps the converter so each test passes a bare argument list and gets back the exit code and
// standard error.
ConvertResult Convert(std::vector<std::string> args) {
  return test::RunConvert(args);
}

// latin.txt is not valid UTF-8, and its E9 byte passes through unchanged. In utf8.txt the two-byte
// é becomes that same single byte, and its lone LF becomes CR LF. The Greek letters stay UTF-8
// behind the byte-order mark EF BB BF.
TEST(Converter, ConvertsTextFilesInEveryEncoding) {
  auto dir = test::ScratchDir();
  test::WriteFile(dir / "latin.txt", "caf\xe9\r\nline");
  test::WriteFile(dir / "utf8.txt", "caf\xc3\xa9\nline");
  test::WriteFile(dir / "greek.txt", "\xce\xb1\xce\xb2\n");
  auto out = dir / "out";
  ConvertResult r =
      Convert({"--convert-to", "txt", "--outdir", out.string(), (dir / "latin.txt").string(),
               (dir / "utf8.txt").string(), (dir / "greek.txt").string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(test::ReadFile(out / "latin.txt"), "caf\xe9\r\nline");
  EXPECT_EQ(test::ReadFile(out / "utf8.txt"), "caf\xe9\r\nline");
  EXPECT_EQ(test::ReadFile(out / "greek.txt"), "\xef\xbb\xbf\xce\xb1\xce\xb2\r\n");
}

TEST(Converter, FailuresAreReportedPerFileAndNothingIsOverwritten) {
  auto dir = test::ScratchDir();
  test::WriteFile(dir / "good.txt", "fine");
  // One input is missing, one is fine, and one has a NUL after "ab". The missing one alone makes
  // the exit 1, yet the other two are still written.
  test::WriteFile(dir / "binary.txt", std::string("ab\0\x01\x02zz", 7));
  ConvertResult r =
      Convert({"--convert-to=txt", "--outdir", (dir / "o").string(), (dir / "missing.txt").string(),
               (dir / "good.txt").string(), (dir / "binary.txt").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("missing.txt: no such file"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(dir / "o" / "good.txt"));
  // A damaged file is written with what could be read, and says what may be missing.
  EXPECT_NE(r.err.find("binary.txt: warning: text may be missing: "), std::string::npos) << r.err;
  // Reading stops at the NUL, so only "ab" is written.
  EXPECT_EQ(test::ReadFile(dir / "o" / "binary.txt"), "ab");

  // Output into the input's own folder would overwrite it.
  r = Convert({"--convert-to", "txt", "--outdir", dir.string(), (dir / "good.txt").string()});
  // Writing into the input's own folder is refused, and good.txt keeps its text.
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("would overwrite an input"), std::string::npos);
  EXPECT_EQ(test::ReadFile(dir / "good.txt"), "fine");
}

TEST(Converter, ExitStatusTellsCleanRepairedDamagedAndFailedFilesApart) {
  struct Case {
    const char* name;
    std::string rtf;
    int code;
    const char* warning;  // what stderr must hold; nullptr: nothing at all
    const char* text;     // the written text; nullptr: nothing written
  };
  // badhex: the invalid escape "\'zb" is kept as the text "zb", which gives "azb". bin: \bin99
  // announces 99 raw bytes but the file ends first, so only "pic" survives.
  const Case cases[] = {
      {"clean.rtf", "{\\rtf1 fine}", kConvertOK, nullptr, "fine"},
      // A missing final brace is closed silently; stray braces after the end are debris.
      {"open.rtf", "{\\rtf1 {\\b open", kConvertOK, nullptr, "open"},
      {"stray.rtf", "{\\rtf1 stray}\n}}", kConvertOK, nullptr, "stray"},
      // Mended without loss: written, exit 0, a warning.
      {"badhex.rtf", "{\\rtf1 a\\'zb}", kConvertOK, "badhex.rtf: warning: repaired: ", "azb"},
      {"early.rtf", "{\\rtf1 a}}b}", kConvertOK, "early.rtf: warning: repaired: ", "ab"},
      // Text may be missing: written, exit 2, says what.
      {"nul.rtf", std::string("{\\rtf1 a\0b}", 11), kConvertTextMayBeMissing,
       "nul.rtf: warning: text may be missing: ", "ab"},
      {"bin.rtf", "{\\rtf1 pic{\\pict\\bin99 ab", kConvertTextMayBeMissing,
       "bin.rtf: warning: text may be missing: ", "pic"},
  };
  for (const Case& c : cases) {
    // Each case gets its own scratch folder, so an output left by one case cannot satisfy another.
    auto dir = test::ScratchDir();
    test::WriteFile(dir / c.name, c.rtf);
    ConvertResult r =
        Convert({"--convert-to", "txt", "--outdir", (dir / "o").string(), (dir / c.name).string()});
    EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err;
    if (c.warning)
      EXPECT_NE(r.err.find(c.warning), std::string::npos) << c.name << ": " << r.err;
    else
      EXPECT_EQ(r.err, "") << c.name;
    // The output keeps the input's stem with a .txt extension, so nul.rtf gives o/nul.txt.
    const fs::path out = dir / "o" / fs::path(c.name).replace_extension(".txt");
    if (c.text) EXPECT_EQ(test::ReadFile(out), c.text) << c.name;
  }
  // A failed file outweighs a damaged one.
  auto dir = test::ScratchDir();
  // With one damaged input and one missing input, the exit code must be kConvertFailed rather than
  // kConvertTextMayBeMissing.
  test::WriteFile(dir / "nul.rtf", std::string("{\\rtf1 a\0b}", 11));
  EXPECT_EQ(Convert({"--convert-to", "txt", "--outdir", (dir / "o").string(),
                     (dir / "nul.rtf").string(), (dir / "missing.rtf").string()})
                .code,
            kConvertFailed);
}

// Each of these is a usage error: an unknown target format, no input file, an unknown option, and
// --convert-to with no value. WantsConverter accepts the --convert-to=txt form and returns false
// for a command line without the option.
TEST(Converter, UsageErrors) {
  EXPECT_EQ(Convert({"--convert-to", "doc", "x"}).code, kConvertUsage);
  EXPECT_EQ(Convert({"--convert-to", "txt"}).code, kConvertUsage);
  EXPECT_EQ(Convert({"--convert-to", "txt", "--bogus", "x"}).code, kConvertUsage);
  EXPECT_EQ(Convert({"--convert-to"}).code, kConvertUsage);
  EXPECT_TRUE(WantsConverter({"--convert-to=txt"}));
  EXPECT_FALSE(WantsConverter({"open", "x.rtf"}));
}

}  // namespace
}  // namespace lumaro
