// Tests of the settings file: typed reads and their fallbacks, rewriting that keeps foreign
// lines, failures that leave the file alone, and the choice of the settings folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/WPIniFile.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

// Names of files in `dir` other than `keep` (temporary files left behind show up here).
std::vector<std::string> OtherFiles(const fs::path& dir, const std::string& keep) {
  std::vector<std::string> names;
  // Each entry's file name is compared with `keep`, so subfolders count as well;
  // directory_iterator throws if `dir` cannot be listed, which fails the calling test.
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename() != keep) names.push_back(e.path().filename().string());
  return names;
}

// One key per parse path of the typed readers. Cases that expect the fallback would still pass if
// their key were renamed here, so keep the names in step with the tables below. "Text" has spaces
// around both name and value, and "Gray lines" has a space inside its name.
const char kTypedFile[] =
    "[Editor]\n"
    "Size = 12\n"
    "Hex=$1f\n"
    "NegHex=-$10\n"
    "AllOnes=$FFFFFFFF\n"
    "TooBig=2147483648\n"
    "MinInt=-2147483648\n"
    "Plus=+7\n"
    "Garbage=12abc\n"
    "Empty=\n"
    "Seven=7\n"
    "Word=true\n"
    "Half=1.5\n"
    "Comma=1,5\n"
    "Exp=2.5e1\n"
    "NaN=nan\n"
    "Dollar=$\n"
    "RedHex=$000000FF\n"
    "RedName=CLRED\n"
    "Face=clBtnFace\n"
    "Decimal=255\n"
    "Reddish=reddish\n"
    "Text =  some text = with equals  \n"
    "Gray lines=0\n";

// Writes kTypedFile before each test, so every TEST_F starts from the same text whatever an
// earlier test did.
class IniTypedReads : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = ScratchDir() / "lumaro.ini";
    WriteFile(path_, kTypedFile);
  }
  fs::path path_;
};

TEST_F(IniTypedReads, Integers) {
  TWPIniFile ini(path_);
  struct Case {
    const char* key;
    int expected;
  } cases[] = {
      {"Size", 12},   {"Hex", 31},           {"NegHex", -16}, {"AllOnes", -1},
      {"TooBig", 99}, {"MinInt", INT32_MIN}, {"Plus", 7},     {"Garbage", 99},
      {"Empty", 99},  {"Half", 99},          {"Dollar", 99},  {"Missing", 99},
  };
  // Traced expectations: "$1f" is 31 and "-$10" is -16. "$FFFFFFFF" wraps to -1, while decimal
  // 2147483648 is out of range and gives the fallback 99. "-2147483648" fits exactly. Trailing
  // junk ("12abc"), an empty value, "1.5" and a bare "$" all give the fallback, so the whole value
  // must parse.
  for (const auto& c : cases) EXPECT_EQ(ini.ReadInteger("Editor", c.key, 99), c.expected) << c.key;
}

TEST_F(IniTypedReads, Booleans) {
  TWPIniFile ini(path_);
  struct Case {
    const char* key;
    bool def;
    bool expected;
  } cases[] = {
      {"Seven", false, true}, {"Gray lines", true, false}, {"Word", false, false},
      {"Word", true, true},   {"Empty", true, true},       {"Missing", true, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadBool("Editor", c.key, c.def), c.expected) << c.key << " default " << c.def;
}

TEST_F(IniTypedReads, FloatsUsePointWhateverTheLocale) {
  // A locale with a decimal comma must not change what is read (where that locale exists).
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied at once because the string setlocale returns may be overwritten by the next setlocale
  // call.
  std::string saved = old ? old : "C";
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  TWPIniFile ini(path_);
  struct Case {
    const char* key;
    double expected;
  } cases[] = {
      {"Half", 1.5}, {"Size", 12}, {"Exp", 25}, {"Comma", 1.0}, {"NaN", 1.0}, {"Garbage", 1.0},
  };
  // EXPECT rather than ASSERT, so a failing case cannot return early and skip restoring the locale
  // below.
  for (const auto& c : cases) EXPECT_EQ(ini.ReadFloat("Editor", c.key, 1.0), c.expected) << c.key;
  std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(IniTypedReads, ColoursByNameOrNumber) {
  TWPIniFile ini(path_);
  struct Case {
    const char* key;
    uint32_t expected;
  } cases[] = {
      {"RedHex", 0x0000FF}, {"RedName", 0x0000FF}, {"Face", 0xFF00000F},
      {"Decimal", 255},     {"Reddish", 0xABCDEF}, {"Missing", 0xABCDEF},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadColor("Editor", c.key, 0xABCDEF), c.expected) << c.key;
}

TEST_F(IniTypedReads, StringsAreTrimmedAndNamesIgnoreCase) {
  TWPIniFile ini(path_);
  // Section and key names match ignoring case and surrounding spaces. The value is split at the
  // first '=' and trimmed, so later '=' signs stay in it.
  EXPECT_EQ(ini.ReadString("editor", "TEXT", "x"), "some text = with equals");
  EXPECT_EQ(ini.ReadString(" Editor ", "gray LINES", "x"), "0");
  // An empty value is returned as "" here, unlike the typed reads, which treat it as absent.
  EXPECT_EQ(ini.ReadString("Editor", "Empty", "x"), "");
  EXPECT_EQ(ini.ReadString("Editor", "Missing", "x"), "x");
  EXPECT_EQ(ini.ReadString("Other", "Size", "x"), "x");
  EXPECT_TRUE(ini.LastError().empty());
}

TEST(IniFile, WritesTypedValuesInTheirTextForms) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  std::string saved = old ? old : "C";
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  auto path = ScratchDir() / "lumaro.ini";
  TWPIniFile ini(path);
  // Written under a decimal-comma locale, yet the expected file below has points: 1.0 becomes "1",
  // and 0.1 becomes "0.1" and reads back as exactly the same double.
  EXPECT_TRUE(ini.WriteFloat("Editor", "One", 1.0));
  EXPECT_TRUE(ini.WriteFloat("Editor", "Half", 1.5));
  EXPECT_TRUE(ini.WriteFloat("Editor", "Tenth", 0.1));
  EXPECT_TRUE(ini.WriteBool("Editor", "Yes", true));
  EXPECT_TRUE(ini.WriteBool("Editor", "No", false));
  EXPECT_TRUE(ini.WriteInteger("Editor", "Neg", -42));
  // 0x0000FF is written as the name clRed, and a colour without a name as "$" with eight hex
  // digits.
  EXPECT_TRUE(ini.WriteColor("Editor", "Red", 0x0000FF));
  EXPECT_TRUE(ini.WriteColor("Editor", "Odd", 0x123456));
  EXPECT_TRUE(ini.WriteColor("Editor", "Face", 0xFF00000F));
  // An infinite value is refused and leaves no line behind, as the exact file text below shows.
  EXPECT_FALSE(ini.WriteFloat("Editor", "Inf", HUGE_VAL));
  std::setlocale(LC_ALL, saved.c_str());
  // The file did not exist before the first write: it is created with an [Editor] header, keys in
  // write order and LF line ends.
  EXPECT_EQ(ReadFile(path),
            "[Editor]\nOne=1\nHalf=1.5\nTenth=0.1\nYes=1\nNo=0\nNeg=-42\nRed=clRed\n"
            "Odd=$00123456\nFace=clBtnFace\n");
  EXPECT_EQ(ini.ReadFloat("Editor", "Tenth", 0), 0.1);
  EXPECT_EQ(ini.ReadColor("Editor", "Odd", 0), 0x123456u);
  EXPECT_EQ(ini.ReadColor("Editor", "Face", 0), 0xFF00000Fu);
}

TEST(IniFile, RewriteKeepsForeignLinesInPlace) {
  auto path = ScratchDir() / "lumaro.ini";
  // BOM, CR LF, a line before any section, comments, odd lines, unknown keys, a header
  // with a trailing comment and a last line without its end.
  WriteFile(path,
            "\xEF\xBB\xBF; settings\r\n"
            "orphan=1\r\n"
            "\r\n"
            "[Common] ; main\r\n"
            "# hash comment\r\n"
            "Version = 1.0\r\n"
            "this line is odd\r\n"
            "Unknown=keep me\r\n"
            "\r\n"
            "; about the editor\r\n"
            "[Editor]\r\n"
            "Gutter=0");
  TWPIniFile ini(path);
  // Written as "COMMON"/"version", but the stored spelling "[Common]"/"Version" is kept. Only the
  // rewritten line loses the spaces around '='.
  ASSERT_TRUE(ini.WriteString("COMMON", "version", "2.0"));
  ASSERT_TRUE(ini.WriteInteger("Common", "MaxMRU", 9));
  ASSERT_TRUE(ini.WriteBool("Dialogs", "NewVersion", true));
  // The BOM and CR LF survive, and new lines also get CR LF. MaxMRU is placed after the section's
  // last non-blank line, so the blank line and comment before [Editor] stay with it. The
  // unterminated last line gets its ending, and a new section follows a blank line.
  EXPECT_EQ(ReadFile(path),
            "\xEF\xBB\xBF; settings\r\n"
            "orphan=1\r\n"
            "\r\n"
            "[Common] ; main\r\n"
            "# hash comment\r\n"
            "Version=2.0\r\n"
            "this line is odd\r\n"
            "Unknown=keep me\r\n"
            "MaxMRU=9\r\n"
            "\r\n"
            "; about the editor\r\n"
            "[Editor]\r\n"
            "Gutter=0\r\n"
            "\r\n"
            "[Dialogs]\r\n"
            "NewVersion=1\r\n");
  // Lines outside any section are not keys.
  EXPECT_EQ(ini.ReadString("", "orphan", "none"), "none");
}

TEST(IniFile, EraseListAndDuplicateSections) {
  auto path = ScratchDir() / "lumaro.ini";
  WriteFile(path, "[A]\nx=1\nX=shadowed\n; note\n[B]\ny=2\n[a]\nz=3\nx=4\n[C]\n");
  TWPIniFile ini(path);
  // [a] is the same section as [A]: it is listed once, at its first position and with its first
  // spelling.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "B", "C"}));
  // Keys from both [A] blocks are merged. Duplicates differing only in case are dropped, and the
  // first spelling "x" is kept.
  EXPECT_EQ(ini.ReadSectionKeys("a"), (std::vector<std::string>{"x", "z"}));
  // The first value in file order wins over "X=shadowed" and the later x=4.
  EXPECT_EQ(ini.ReadString("A", "x", ""), "1");
  EXPECT_EQ(ini.ReadString("A", "z", ""), "3");
  EXPECT_TRUE(ini.SectionExists("c"));
  EXPECT_FALSE(ini.ValueExists("C", "x"));

  // Removes every line of that key in both blocks of the section, whatever its case, and keeps the
  // comment.
  ASSERT_TRUE(ini.DeleteKey("A", "X"));
  EXPECT_FALSE(ini.ValueExists("A", "x"));
  EXPECT_EQ(ReadFile(path), "[A]\n; note\n[B]\ny=2\n[a]\nz=3\n[C]\n");

  ASSERT_TRUE(ini.EraseSection("a"));
  EXPECT_FALSE(ini.SectionExists("A"));
  // Both blocks go, headers included, but "; note" stays because it sits just before [B].
  EXPECT_EQ(ReadFile(path), "; note\n[B]\ny=2\n[C]\n");
  // Nothing to do leaves the file as it is and succeeds.
  EXPECT_TRUE(ini.EraseSection("Nope"));
  // Deleting a key that is not there still reports success.
  EXPECT_TRUE(ini.DeleteKey("B", "nope"));
}

TEST(IniFile, StringListsKeepTheirPlaceAndLimit) {
  auto path = ScratchDir() / "lumaro.ini";
  WriteFile(path, "[Recent files]\n; most recent first\n0=old\n1=older\n[PDF]\nAuthor=me\n");
  TWPIniFile ini(path);
  std::vector<std::string> many;
  for (int i = 0; i < 20; ++i) many.push_back("/docs/file" + std::to_string(i) + ".rtf");
  // An entry with a line break is placed second, to check that it is dropped rather than written.
  many.insert(many.begin() + 1, "/docs/with\nbreak.rtf");
  ASSERT_TRUE(ini.WriteStringList("Recent Files", many));
  auto back = ini.ReadStringList("recent files");
  // 21 entries go in and 16 come back. back[1] is file1, not the entry with the break, so that
  // entry is skipped and later entries are renumbered without a gap.
  ASSERT_EQ(back.size(), 16u);
  EXPECT_EQ(back[0], "/docs/file0.rtf");
  EXPECT_EQ(back[1], "/docs/file1.rtf");
  EXPECT_EQ(back[15], "/docs/file15.rtf");
  EXPECT_EQ(ini.ReadString("PDF", "Author", ""), "me");

  ASSERT_TRUE(ini.WriteStringList("Recent files", {"a", "b"}));
  // The existing "[Recent files]" header and comment keep their place, the old 0/1 entries are
  // replaced, and [PDF] is untouched.
  EXPECT_EQ(ReadFile(path), "[Recent files]\n; most recent first\n0=a\n1=b\n[PDF]\nAuthor=me\n");

  // Reading stops at the first absent or empty entry.
  WriteFile(path, "[L]\n0=a\n1=\n2=c\n[M]\n0=a\n2=c\n");
  // The same object sees the file written after it was built, so each read goes back to the file
  // on disk.
  EXPECT_EQ(ini.ReadStringList("L"), (std::vector<std::string>{"a"}));
  EXPECT_EQ(ini.ReadStringList("M"), (std::vector<std::string>{"a"}));
}

TEST(IniFile, MissingFileReadsEmptyAndFirstWriteCreatesIt) {
  auto dir = ScratchDir();
  TWPIniFile ini(dir / "lumaro.ini");
  EXPECT_EQ(ini.ReadInteger("Common", "MaxMRU", 5), 5);
  EXPECT_TRUE(ini.ReadSections().empty());
  EXPECT_TRUE(ini.LastError().empty());
  // Deleting from a missing file succeeds without creating it.
  EXPECT_TRUE(ini.DeleteKey("Common", "MaxMRU"));
  EXPECT_FALSE(fs::exists(dir / "lumaro.ini"));
  ASSERT_TRUE(ini.WriteString("Common", "Version", "0.1.0"));
  EXPECT_EQ(ReadFile(dir / "lumaro.ini"), "[Common]\nVersion=0.1.0\n");

  TWPIniFile nowhere(dir / "no such folder" / "lumaro.ini");
  // The folder is not created. The failure message includes the path, so it names the missing
  // folder.
  EXPECT_FALSE(nowhere.WriteString("Common", "Version", "1"));
  EXPECT_NE(nowhere.LastError().find("no such folder"), std::string::npos);
}

TEST(IniFile, RefusesNamesAndValuesThatWouldAddLines) {
  auto path = ScratchDir() / "lumaro.ini";
  WriteFile(path, "[Common]\nVersion=1\n");
  TWPIniFile ini(path);
  // A value with line breaks could inject a second [Common] section, so the write is refused with
  // an error message.
  EXPECT_FALSE(ini.WriteString("Common", "Version", "2\n[Common]\nMaxMRU=99"));
  EXPECT_FALSE(ini.LastError().empty());
  EXPECT_FALSE(ini.WriteString("Common", "Max=MRU", "1"));
  EXPECT_FALSE(ini.WriteString("Com]mon", "MaxMRU", "1"));
  EXPECT_FALSE(ini.WriteString("Common", "[MaxMRU", "1"));
  EXPECT_FALSE(ini.WriteString("Common", "", "1"));
  // None of the refused writes changed a byte of the file.
  EXPECT_EQ(ReadFile(path), "[Common]\nVersion=1\n");
}

TEST(IniFile, HugeLinesAndLoneCarriageReturns) {
  auto path = ScratchDir() / "lumaro.ini";
  // 4 << 20 is 4194304 bytes on a single line. It must come back whole, so line length has no cap
  // at that size.
  std::string huge(4 << 20, 'x');
  WriteFile(path, "[A]\rbig=" + huge + "\rafter=1\r");
  TWPIniFile ini(path);
  EXPECT_EQ(ini.ReadString("A", "big", "").size(), huge.size());
  EXPECT_EQ(ini.ReadInteger("A", "after", 0), 1);
  ASSERT_TRUE(ini.WriteInteger("A", "after", 2));
  // Lone CR line ends are read as line breaks, and the rewrite turns them into LF.
  EXPECT_EQ(ReadFile(path), "[A]\nbig=" + huge + "\nafter=2\n");
}

TEST(IniFile, UnreadableFileGivesDefaultsAndIsNeverOverwritten) {
  auto dir = ScratchDir();
  // A folder where the file should be.
  fs::create_directory(dir / "folder.ini");
  TWPIniFile folder(dir / "folder.ini");
  EXPECT_EQ(folder.ReadInteger("Common", "MaxMRU", 5), 5);
  // The read falls back to the default, but the failure to open is reported with the path.
  EXPECT_NE(folder.LastError().find("folder.ini"), std::string::npos);
  EXPECT_FALSE(folder.WriteInteger("Common", "MaxMRU", 7));
  EXPECT_TRUE(fs::is_directory(dir / "folder.ini"));

  // UTF-16 text cannot be rewritten without damage, so it is refused.
  const std::string utf16("\xFF\xFE[\0A\0]\0", 8);
  WriteFile(dir / "utf16.ini", utf16);
  TWPIniFile wide(dir / "utf16.ini");
  EXPECT_FALSE(wide.WriteString("A", "k", "v"));
  EXPECT_NE(wide.LastError().find("UTF-16"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "utf16.ini"), utf16);

  WriteFile(dir / "locked.ini", "[A]\nk=1\n");
  ::chmod((dir / "locked.ini").c_str(), 0);
  // Some users, such as root, can read regardless of mode. The mode is restored before skipping,
  // because GTEST_SKIP returns from the test.
  if (::access((dir / "locked.ini").c_str(), R_OK) == 0) {
    ::chmod((dir / "locked.ini").c_str(), 0644);
    GTEST_SKIP() << "permissions do not stop this user from reading";
  }
  TWPIniFile locked(dir / "locked.ini");
  EXPECT_EQ(locked.ReadInteger("A", "k", 5), 5);
  // Refused, so the file cannot be replaced by one holding only the new key; the content check
  // below confirms this.
  EXPECT_FALSE(locked.WriteInteger("A", "j", 2));
  ::chmod((dir / "locked.ini").c_str(), 0644);
  EXPECT_EQ(ReadFile(dir / "locked.ini"), "[A]\nk=1\n");
}

TEST(IniFile, UnwritableFolderKeepsTheOldFile) {
  auto dir = ScratchDir();
  WriteFile(dir / "lumaro.ini", "[Common]\nMaxMRU=5\n");
  ::chmod(dir.c_str(), 0555);
  if (::access(dir.c_str(), W_OK) == 0) {
    ::chmod(dir.c_str(), 0755);
    GTEST_SKIP() << "permissions do not stop this user from writing";
  }
  TWPIniFile ini(dir / "lumaro.ini");
  EXPECT_FALSE(ini.WriteInteger("Common", "MaxMRU", 9));
  EXPECT_FALSE(ini.LastError().empty());
  ::chmod(dir.c_str(), 0755);
  EXPECT_EQ(ReadFile(dir / "lumaro.ini"), "[Common]\nMaxMRU=5\n");
  // A failed write must leave no stray file in the folder as well as the old file unchanged.
  EXPECT_TRUE(OtherFiles(dir, "lumaro.ini").empty());
}

TEST(ConfigDir, ChoiceFollowsOverrideThenExecutableThenXdg) {
  struct Case {
    const char* override;
    bool exeWritable;
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/cfg", true, "/xdg", "/home/u", "/cfg"},
      {"", true, "/xdg", "/home/u", "/opt/lumaro"},
      {"", false, "/xdg", "/home/u", "/xdg/lumaro"},
      {"", false, "relative", "/home/u", "/home/u/.config/lumaro"},
      {"", false, "", "/home/u", "/home/u/.config/lumaro"},
      {"", false, "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WPChooseConfigDir(c.override, "/opt/lumaro", c.exeWritable, c.xdg, c.home),
              fs::path(c.expected))
        << c.override << "|" << c.exeWritable << "|" << c.xdg << "|" << c.home;
  }
}

TEST(ConfigDir, OverrideIsCreatedOnDemand) {
  auto dir = ScratchDir() / "nested" / "config";
  const char* old = std::getenv("LUMARO_CONFIG_DIR");
  // Copied before setenv, which may invalidate the string getenv returned.
  std::string saved = old ? old : "";
  ::setenv("LUMARO_CONFIG_DIR", dir.c_str(), 1);
  EXPECT_EQ(WPConfigDir(), dir);
  // Both missing levels, "nested" and "config", were created.
  EXPECT_TRUE(fs::is_directory(dir));
  if (old)
    ::setenv("LUMARO_CONFIG_DIR", saved.c_str(), 1);
  else
    ::unsetenv("LUMARO_CONFIG_DIR");
}

}  // namespace
}  // namespace lumaro
