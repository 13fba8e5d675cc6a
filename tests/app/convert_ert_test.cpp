// The converter's ert format: written and read with the key phrase from a file, the same
// RTF as a plain conversion, wrong phrases failing, and no phrase on the command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "ConvertTestSupport.h"
#include "app/Convert.h"
#include "app/EncryptedDocument.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

std::pair<int, std::string> RunErt(std::vector<std::string> args) {
  test::TConvertRun r = test::RunConvert(args);
  return {r.code, r.err};
}

TEST(ConvertErt, RoundTripWithAKeyPhraseFile) {
  const fs::path dir = ScratchDir();
  WriteFile(dir / "doc.txt", "Secret text\nsecond line\n");
  WriteFile(dir / "key", "open sesame\n");  // the line end is not part of the phrase
  WriteFile(dir / "wrong", "open sesame!\n");
  fs::create_directories(dir / "enc");
  fs::create_directories(dir / "plain");
  fs::create_directories(dir / "back");

  auto r = RunErt({"--convert-to", "ert", "--key-phrase-file", (dir / "key").string(), "--outdir",
                   (dir / "enc").string(), (dir / "doc.txt").string()});
  ASSERT_EQ(r.first, 0) << r.second;
  r = RunErt(
      {"--convert-to", "rtf", "--outdir", (dir / "plain").string(), (dir / "doc.txt").string()});
  ASSERT_EQ(r.first, 0) << r.second;
  const std::string ert = ReadFile(dir / "enc" / "doc.ert");
  const std::string rtf = ReadFile(dir / "plain" / "doc.rtf");
  EXPECT_EQ(ert.size(), rtf.size());
  TErtKeyPhrase key(U"open sesame");
  EXPECT_EQ(DecryptDocument(ert, key.Bytes()), rtf);

  // Read back from ert into rtf: the same text.
  r = RunErt({"--convert-to", "rtf", "--key-phrase-file=" + (dir / "key").string(), "--outdir",
              (dir / "back").string(), (dir / "enc" / "doc.ert").string()});
  ASSERT_EQ(r.first, 0) << r.second;
  EXPECT_EQ(ReadFile(dir / "back" / "doc.rtf"), rtf);

  // A wrong phrase fails that file with the shell's text and writes nothing.
  fs::remove(dir / "back" / "doc.rtf");
  r = RunErt({"--convert-to", "rtf", "--key-phrase-file", (dir / "wrong").string(), "--outdir",
              (dir / "back").string(), (dir / "enc" / "doc.ert").string()});
  EXPECT_EQ(r.first, 1);
  EXPECT_NE(r.second.find("File I/O error! Decryption failed"), std::string::npos) << r.second;
  EXPECT_FALSE(fs::exists(dir / "back" / "doc.rtf"));
}

TEST(ConvertErt, KeyPhraseErrors) {
  const fs::path dir = ScratchDir();
  WriteFile(dir / "doc.txt", "x");
  // Never on the command line.
  auto r = RunErt({"--convert-to", "ert", "--key-phrase", "visible", (dir / "doc.txt").string()});
  EXPECT_EQ(r.first, kConvertUsage);
  EXPECT_NE(r.second.find("never given on the command line"), std::string::npos);
  // A missing key file is a usage error before any file is written.
  r = RunErt({"--convert-to", "ert", "--key-phrase-file", (dir / "none").string(), "--outdir",
              dir.string(), (dir / "doc.txt").string()});
  EXPECT_EQ(r.first, kConvertUsage);
  EXPECT_FALSE(fs::exists(dir / "doc.ert"));
  // Not UTF-8.
  WriteFile(dir / "bad", std::string("\xff\xfe", 2));
  r = RunErt({"--convert-to", "ert", "--key-phrase-file", (dir / "bad").string(), "--outdir",
              dir.string(), (dir / "doc.txt").string()});
  EXPECT_EQ(r.first, kConvertUsage);
}

}  // namespace
}  // namespace lumaro
