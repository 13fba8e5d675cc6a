// RTF files written by other word processors (the shared corpus): every file
// loads with all of its text, in every script, and tables come out as cells.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "formats/RtfTestDocs.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

class RtfCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::CorpusDir();
    if (dir_.empty()) GTEST_SKIP() << "the shared corpus is not beside the checkout";
    dir_ /= "rtf";
  }
  std::unique_ptr<TWPRTFTextIo> Load(const std::string& name, int expect = wpioOK) {
    auto doc = std::make_unique<TWPRTFTextIo>();
    EXPECT_EQ(doc->LoadFromFile(dir_ / name), expect) << name << ": " << doc->LastReadMessage;
    EXPECT_TRUE(doc->CheckInvariants()) << name;
    return doc;
  }
  int Cells(const TWPRTFText& doc) {
    int n = 0;
    for (int32_t i = 0; i < doc.Body().Count(); ++i) n += doc.Body().At(i)->IsCell();
    return n;
  }
  fs::path dir_;
};

TEST_F(RtfCorpus, EveryFileLoads) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    if (entry.path().extension() != ".rtf") continue;
    const std::string name = entry.path().filename().string();
    auto doc = Load(name);
    EXPECT_FALSE(doc->LastLoad.Lossy()) << name << ": " << doc->LastLoad.Summary();
    EXPECT_FALSE(rtftest::TextOf(*doc).find_first_not_of("\n") == std::string::npos) << name;
    ++files;
  }
  EXPECT_GE(files, 30);
}

TEST_F(RtfCorpus, MismatchedBracesKeepAllTheirText) {
  // A stray brace after the end is debris; an extra one in the middle is mended.
  auto one = Load("brace_mismatch_1.rtf");
  EXPECT_EQ(one->LastLoad.Outcome, TWPLoadOutcome::Clean) << one->LastLoad.Summary();
  EXPECT_NE(rtftest::TextOf(*one).find("This file contains mismatched braces."), std::string::npos);
  auto two = Load("brace_mismatch_2.rtf");
  EXPECT_EQ(two->LastLoad.Outcome, TWPLoadOutcome::Repaired);
  EXPECT_NE(two->LastLoad.Warning.find("extra closing brace"), std::string::npos);
  const std::string text = rtftest::TextOf(*two);
  EXPECT_NE(text.find("This file contains an extra brace in the middle."), std::string::npos);
  EXPECT_NE(text.find("Test line."), std::string::npos) << "the text after the extra brace";
}

TEST_F(RtfCorpus, TextComesOutRightInEveryScript) {
  const std::map<std::string, std::vector<std::string>> expected = {
      // Western, with the quotes RTF's symbol words stand for.
      {"shakespeare.rtf", {"We are such stuff as dreams are made on", "Romeo and Juliet"}},
      {"mac.rtf", {"This file has been created by \xe2\x80\x9cOffice for Mac\xe2\x80\x9d."}},
      // Central European and other Western texts in fonts of their own character sets.
      {"europe.rtf",
       {"\xc2\xa1Hola", "Liga espa\xc3\xb1ola", "Les Mis\xc3\xa9rables", "M\xc3\xbcnchen",
        "\xc3\x96sterreich"}},
      // Japanese in code page 932, as \'hh pairs.
      {"cp932.rtf",
       {"\xe3\x81\x93\xe3\x82\x8c\xe3\x81\xaf\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88\xe3\x81\xa7\xe3"
        "\x81\x99"}},
      {"amenimo.rtf", {"\xe9\x9b\xa8\xe3\x83\x8b\xe3\x83\xa2\xe3\x83\x9e\xe3\x82\xb1\xe3\x82\xba"}},
      // Chinese in code page 936, Korean and Chinese beside Japanese.
      {"chinese-sas.rtf",
       {"\xe9\x98\xbf\xe5\xb0\x94\xe5\xbc\x97\xe9\x9b\xb7\xe5\xbe\xb7", "112.5"}},
      {"eastasia.rtf",
       {"\xe4\xbd\xa0\xe5\xa5\xbd",
        "\xec\x95\x88\xeb\x85\x95\xed\x95\x98\xec\x84\xb8\xec\x9a\x94"}},
      {"special-chars.rtf",
       {"\xe2\x80\xa2", "\xe2\x80\x94", "\xe2\x80\x93", "\xe2\x80\x9c", "\xe2\x80\x9d"}},
  };
  for (const auto& [file, pieces] : expected) {
    auto doc = Load(file);
    const std::string text = rtftest::TextOf(*doc);
    for (const std::string& piece : pieces)
      EXPECT_NE(text.find(piece), std::string::npos) << file << " lacks \"" << piece << "\"";
    EXPECT_EQ(text.find("\xef\xbf\xbd"), std::string::npos) << file << " has undecodable bytes";
  }
}

TEST_F(RtfCorpus, TablesComeOutAsCellParagraphs) {
  struct Case {
    const char* file;
    int cells;
    const char* first;
  };
  const Case cases[] = {
      {"table-word.rtf", 18, "A"},
      {"table-gdoc.rtf", 18, "A"},
      {"table-libre.rtf", 19, "A"},
      {"table-multi.rtf", 18, "1"},
      {"table.rtf", 6, "A"},
      {"table-cell-outside.rtf", 3, "AAA "},
      {"table-libre-japanese.rtf", 9, "\xe5\xa7\x93"},
  };
  for (const Case& c : cases) {
    auto doc = Load(c.file);
    EXPECT_EQ(Cells(*doc), c.cells) << c.file;
    const TParagraph* first = nullptr;
    for (int32_t i = 0; i < doc->Body().Count() && !first; ++i)
      if (doc->Body().At(i)->IsCell()) first = doc->Body().At(i);
    ASSERT_TRUE(first) << c.file;
    EXPECT_EQ(U32ToUtf8(first->Text()), c.first) << c.file;
    // Every row ends: its last cell has no successor in the row.
    for (int32_t i = 0; i < doc->Body().Count(); ++i) {
      const TParagraph* p = doc->Body().At(i);
      if (p->IsCell() && (p->Flags & pfCellNext))
        EXPECT_TRUE(p->Next() && p->Next()->IsCell()) << c.file;
    }
  }
  // Line breaks inside cells stay inside their cell.
  auto doc = Load("table-word-lb.rtf");
  bool broken = false;
  for (int32_t i = 0; i < doc->Body().Count(); ++i)
    if (doc->Body().At(i)->IsCell() &&
        doc->Body().At(i)->Text().find(U'\n') != std::u32string::npos)
      broken = true;
  EXPECT_TRUE(broken);
}

}  // namespace
}  // namespace lumaro
