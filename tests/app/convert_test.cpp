// The headless converter's command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "ConvertTestSupport.h"
#include "app/Convert.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

using ConvertResult = test::TConvertRun;

ConvertResult Convert(std::vector<std::string> args) { return test::RunConvert(args); }

TEST(Converter, ConvertsTextFilesInEveryEncoding) {
  auto dir = test::ScratchDir();
  test::WriteFile(dir / "latin.txt", "caf\xe9\r\nline");
  test::WriteFile(dir / "utf8.txt", "caf\xc3\xa9\nline");
  test::WriteFile(dir / "greek.txt", "\xce\xb1\xce\xb2\n");
  auto out = dir / "out";
  ConvertResult r = Convert({"--convert-to", "txt", "--outdir", out.string(), (dir / "latin.txt").string(),
                   (dir / "utf8.txt").string(), (dir / "greek.txt").string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(test::ReadFile(out / "latin.txt"), "caf\xe9\r\nline");
  EXPECT_EQ(test::ReadFile(out / "utf8.txt"), "caf\xe9\r\nline");
  EXPECT_EQ(test::ReadFile(out / "greek.txt"), "\xef\xbb\xbf\xce\xb1\xce\xb2\r\n");
}

TEST(Converter, FailuresAreReportedPerFileAndNothingIsOverwritten) {
  auto dir = test::ScratchDir();
  test::WriteFile(dir / "good.txt", "fine");
  test::WriteFile(dir / "binary.txt", std::string("ab\0\x01\x02zz", 7));
  ConvertResult r = Convert({"--convert-to=txt", "--outdir", (dir / "o").string(), (dir / "missing.txt").string(),
                   (dir / "good.txt").string(), (dir / "binary.txt").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("missing.txt: no such file"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("binary.txt: "), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(dir / "o" / "good.txt"));
  EXPECT_FALSE(fs::exists(dir / "o" / "binary.txt")) << "a partial read writes nothing";

  // Output into the input's own folder would overwrite it.
  r = Convert({"--convert-to", "txt", "--outdir", dir.string(), (dir / "good.txt").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("would overwrite an input"), std::string::npos);
  EXPECT_EQ(test::ReadFile(dir / "good.txt"), "fine");
}

TEST(Converter, UsageErrors) {
  EXPECT_EQ(Convert({"--convert-to", "doc", "x"}).code, 2);
  EXPECT_EQ(Convert({"--convert-to", "txt"}).code, 2);
  EXPECT_EQ(Convert({"--convert-to", "txt", "--bogus", "x"}).code, 2);
  EXPECT_EQ(Convert({"--convert-to"}).code, 2);
  EXPECT_TRUE(WantsConverter({"--convert-to=txt"}));
  EXPECT_FALSE(WantsConverter({"open", "x.rtf"}));
}

}  // namespace
}  // namespace lumaro
