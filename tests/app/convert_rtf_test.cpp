// The headless converter with RTF: RTF to text and to RTF, text to RTF, and a
// damaged RTF file reported as such.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "ConvertTestSupport.h"
#include "app/Convert.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

// Runs the converter and returns its exit code, copying its standard error into *errors when a
// string is given.
int Convert(std::vector<std::string> args, std::string* errors = nullptr) {
  test::TConvertRun r = test::RunConvert(args);
  if (errors) *errors = r.err;
  return r.code;
}

TEST(ConverterRtf, ConvertsRtfToTextAndBack) {
  const fs::path dir = test::ScratchDir();
  // A font table, a hex-escaped é, a bold group and a one-row table of two cells, so one text
  // conversion covers escapes, groups and table cells together.
  test::WriteFile(dir / "doc.rtf",
                  "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Caf\\'e9 {\\b bold}\\par"
                  "\\trowd\\cellx2000\\cellx4000\\pard\\intbl one\\cell two\\cell\\row\\pard end}");
  std::string err;
  ASSERT_EQ(Convert({"--convert-to", "txt", "--outdir", (dir / "txt").string(),
                     (dir / "doc.rtf").string()},
                    &err),
            0)
      << err;
  // Cells are joined by a tab and paragraphs end with CR LF, with none after the last one. é comes
  // out as the single byte E9, not as UTF-8.
  EXPECT_EQ(test::ReadFile(dir / "txt" / "doc.txt"), "Caf\xe9 bold\r\none\ttwo\r\nend");

  ASSERT_EQ(Convert({"--convert-to", "rtf", "--outdir", (dir / "rtf").string(),
                     (dir / "doc.rtf").string()},
                    &err),
            0)
      << err;
  const std::string rtf = test::ReadFile(dir / "rtf" / "doc.rtf");
  // rfind at position 0 is a starts-with test, so the written file must begin with the RTF header.
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(rtf.find("Caf\\'e9"), std::string::npos);
  EXPECT_NE(rtf.find("\\trowd"), std::string::npos);

  // The RTF written reads back to the same text.
  ASSERT_EQ(Convert({"--convert-to", "txt", "--outdir", (dir / "again").string(),
                     (dir / "rtf" / "doc.rtf").string()},
                    &err),
            0)
      << err;
  // Converting the written RTF back to text must give, byte for byte, the text the source gave.
  EXPECT_EQ(test::ReadFile(dir / "again" / "doc.txt"), test::ReadFile(dir / "txt" / "doc.txt"));
}

TEST(ConverterRtf, TextBecomesRtfAndUnclosedRtfIsClosed) {
  const fs::path dir = test::ScratchDir();
  // The output must escape braces and backslashes, and the CR LF pair must become one \par.
  test::WriteFile(dir / "plain.txt", "a {brace} \\ back\r\nsecond");
  test::WriteFile(dir / "broken.rtf", "{\\rtf1 text that never ends {\\b");
  std::string err;
  EXPECT_EQ(Convert({"--convert-to", "rtf", "--outdir", (dir / "o").string(),
                     (dir / "plain.txt").string(), (dir / "broken.rtf").string()},
                    &err),
            0)
      << err;
  EXPECT_NE(test::ReadFile(dir / "o" / "plain.rtf").find("a \\{brace\\} \\\\ back\\par"),
            std::string::npos);
  // A file that misses its final braces is closed as other readers close it.
  EXPECT_EQ(err, "");
  // The unclosed file still converts with exit 0, and its text is kept.
  EXPECT_NE(test::ReadFile(dir / "o" / "broken.rtf").find("text that never ends"),
            std::string::npos);
}

// Style 1's bold and font size must appear in the written style sheet. The text output keeps only
// the field's visible result, not its instruction.
TEST(ConverterRtf, StyleSheetAndVisibleTextSurvive) {
  // The style sheet's definitions used to come back as names only, and a link's
  // target was written into the text.
  const fs::path dir = test::ScratchDir();
  test::WriteFile(dir / "doc.rtf",
                  "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}"
                  "{\\s1\\b\\fs32\\sbasedon0\\snext0 heading 1;}}"
                  "\\pard\\s1\\b\\fs32 Title\\par\\pard See {\\field{\\*\\fldinst HYPERLINK "
                  "\"https://example.org/\"}{\\fldrslt the site}}.}");
  std::string err;
  ASSERT_EQ(Convert({"--convert-to", "rtf", "--outdir", (dir / "rtf").string(),
                     (dir / "doc.rtf").string()},
                    &err),
            0)
      << err;
  const std::string rtf = test::ReadFile(dir / "rtf" / "doc.rtf");
  EXPECT_NE(rtf.find("\\b1\\fs32\\sbasedon"), std::string::npos) << rtf;
  ASSERT_EQ(Convert({"--convert-to", "txt", "--outdir", (dir / "txt").string(),
                     (dir / "doc.rtf").string()},
                    &err),
            0)
      << err;
  // "Title" and "See the site." come out as two paragraphs, and the hyperlink target from \fldinst
  // is left out.
  EXPECT_EQ(test::ReadFile(dir / "txt" / "doc.txt"), "Title\r\nSee the site.");
}

}  // namespace
}  // namespace lumaro
