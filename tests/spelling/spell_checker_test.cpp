// The spell checker over a small dictionary of the tests' own (results must not
// depend on the machine), the user's files surviving a restart, the thesaurus,
// and the real en_US dictionaries when the system has them.
#include <gtest/gtest.h>

#include <filesystem>

#include "spelling/WPSpellChecker.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

// A tiny MyThes thesaurus ("happy", "glad") written into `dir` as th_tiny_v2.
void WriteTinyThesaurus(const fs::path& dir) {
  // The .idx lists the entry count and then each word with the byte offset of its entry in the
  // .dat. "glad" follows the 6-byte header at 6, and "happy" follows glad's 19 bytes at 25. Each
  // .dat entry is "word|meanings" followed by that many lines.
  const std::string head = "UTF-8\n";
  const std::string happy = "happy|2\n(adj)|glad|content\n(adj)|felicitous\n";
  const std::string glad = "glad|1\n(adj)|happy\n";
  test::WriteFile(dir / "th_tiny_v2.dat", head + glad + happy);
  test::WriteFile(dir / "th_tiny_v2.idx", "UTF-8\n2\nglad|" + std::to_string(head.size()) +
                                              "\nhappy|" +
                                              std::to_string(head.size() + glad.size()) + "\n");
}

// Every TinyChecker works in its own fresh scratch folder holding copies of the tiny fixtures and
// the thesaurus. Open can be called again on a new TWPSpellChecker over the same folder to act as
// a restart, reading the user files back from the config subfolder.
struct TinyChecker {
  fs::path Dir = test::ScratchDir();
  TWPSpellChecker Checker;
  TinyChecker() {
    fs::copy_file(test::DataDir() / "tiny.aff", Dir / "tiny.aff");
    fs::copy_file(test::DataDir() / "tiny.dic", Dir / "tiny.dic");
    WriteTinyThesaurus(Dir);
    Open(Checker);
  }
  void Open(TWPSpellChecker& c) const {
    c.SetDictionaries(FindDictionaries({Dir}));
    c.UserWordsFile = Dir / "config" / "spelling-words.txt";
    c.AutoCorrectFile = Dir / "config" / "autocorrect.txt";
    EXPECT_TRUE(c.SetLanguage("tiny"));
    EXPECT_TRUE(c.LoadUserFiles());
  }
};

// With the default options, capitalised and all-capital forms, a typographic apostrophe, words
// with digits and the empty word are all accepted. Clearing IgnoreWithNumbers rejects "abc123",
// and "WRLD" is rejected until IgnoreUpperCase is set.
TEST(SpellChecker, ChecksWordsWithTheDictionaryAndTheOptions) {
  TinyChecker t;
  TWPSpellChecker& c = t.Checker;
  struct Case {
    std::u32string word;
    bool ok;
  } cases[] = {
      {U"hello", true},  {U"Hello", true},      {U"helo", false}, {U"café", true},
      {U"don't", true},  {U"don\u2019t", true}, {U"HELLO", true}, {U"wrld", false},
      {U"abc123", true}, {U"123", true},        {U"", true},
  };
  for (const Case& k : cases)
    EXPECT_EQ(c.Check(k.word), k.ok) << std::string(k.word.begin(), k.word.end());
  c.IgnoreWithNumbers = false;
  EXPECT_FALSE(c.Check(U"abc123"));
  EXPECT_FALSE(c.Check(U"WRLD"));
  c.IgnoreUpperCase = true;
  EXPECT_TRUE(c.Check(U"WRLD"));
  const auto s = c.Suggest(U"helo");
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s.front(), U"hello");
}

// AddUserWord writes the word list file, one word per line, but IgnoreAll only affects the running
// checker. After the restart "qwerty" is unknown again. SetUserWords replaces the whole list,
// which drops "Lumaro".
TEST(SpellChecker, AddedWordsStayKnownAfterARestartIgnoredOnesDoNot) {
  TinyChecker t;
  EXPECT_FALSE(t.Checker.Check(U"Lumaro"));
  ASSERT_TRUE(t.Checker.AddUserWord(U"Lumaro"));
  t.Checker.IgnoreAll(U"qwerty");
  EXPECT_TRUE(t.Checker.Check(U"Lumaro"));
  EXPECT_TRUE(t.Checker.Check(U"qwerty"));
  EXPECT_EQ(test::ReadFile(t.Dir / "config" / "spelling-words.txt"), "Lumaro\n");

  TWPSpellChecker again;
  t.Open(again);
  EXPECT_TRUE(again.Check(U"Lumaro"));
  EXPECT_FALSE(again.Check(U"qwerty"));
  ASSERT_TRUE(again.SetUserWords({U"zork", U" "}));
  EXPECT_FALSE(again.Check(U"Lumaro"));
  EXPECT_TRUE(again.Check(U"zork"));
}

// An entry whose replacement equals the word is refused. A capitalised misspelling gets a
// capitalised correction. Reloading replaces the table, so "teh" disappears, and the CRLF line
// still loads.
TEST(SpellChecker, AutoCorrectTableKeepsCapitalsAndSurvivesARestart) {
  TinyChecker t;
  ASSERT_TRUE(t.Checker.AddAutoCorrect(U"teh", U"the"));
  EXPECT_FALSE(t.Checker.AddAutoCorrect(U"same", U"same"));
  EXPECT_EQ(t.Checker.AutoCorrection(U"teh"), U"the");
  EXPECT_EQ(t.Checker.AutoCorrection(U"Teh"), U"The");
  EXPECT_EQ(t.Checker.AutoCorrection(U"the"), std::nullopt);
  TWPSpellChecker again;
  t.Open(again);
  EXPECT_EQ(again.AutoCorrection(U"teh"), U"the");
  // Lines without a tab and damaged lines are skipped, not fatal.
  test::WriteFile(t.Dir / "config" / "autocorrect.txt", "broken line\n\t\nrecieve\treceive\r\n");
  EXPECT_TRUE(again.LoadUserFiles());
  EXPECT_EQ(again.AutoCorrection(U"recieve"), U"receive");
  EXPECT_EQ(again.AutoCorrection(U"teh"), std::nullopt);
}

// "tiny" appears in both folders and the first folder wins, while "lonely" has no .dic and the
// missing folder is ignored. A thesaurus index is attached only where a matching
// th_<language>_v2.idx sits beside the dictionary.
TEST(SpellChecker, FindsDictionariesFirstFolderFirstWithTheirThesaurus) {
  TinyChecker t;
  const fs::path second = t.Dir / "second";
  fs::create_directories(second);
  test::WriteFile(second / "tiny.aff", "SET UTF-8\n");
  test::WriteFile(second / "tiny.dic", "1\nother\n");
  test::WriteFile(second / "xx_YY.aff", "SET UTF-8\n");
  test::WriteFile(second / "xx_YY.dic", "1\nother\n");
  test::WriteFile(second / "lonely.aff", "SET UTF-8\n");  // no .dic: not offered
  const auto dicts = FindDictionaries({t.Dir, second, "/nonexistent"});
  ASSERT_EQ(dicts.size(), 2u);
  EXPECT_EQ(dicts[0].Language, "tiny");
  EXPECT_EQ(dicts[0].Dic, t.Dir / "tiny.dic");
  EXPECT_EQ(dicts[0].ThesIdx, t.Dir / "th_tiny_v2.idx");
  EXPECT_EQ(dicts[1].Language, "xx_YY");
  EXPECT_TRUE(dicts[1].ThesIdx.empty());
  TWPSpellChecker c;
  c.SetDictionaries(dicts);
  EXPECT_FALSE(c.SetLanguage("de_DE"));
  EXPECT_FALSE(c.HasDictionary());
  EXPECT_TRUE(c.Check(U"anything"));  // without a dictionary nothing is marked
}

// Lookup ignores case ("Happy") and returns one entry per meaning line. A word the thesaurus lacks
// gives an empty list.
TEST(SpellChecker, ThesaurusMeaningsAndSynonyms) {
  TinyChecker t;
  ASSERT_TRUE(t.Checker.HasThesaurus());
  const auto m = t.Checker.Lookup(U"Happy");
  ASSERT_EQ(m.size(), 2u);
  // The definition is the part of speech and the meaning's first synonym.
  EXPECT_EQ(m[0].Definition, U"(adj) glad");
  EXPECT_EQ(m[0].Synonyms, (std::vector<std::u32string>{U"glad", U"content"}));
  EXPECT_EQ(m[1].Definition, U"(adj) felicitous");
  EXPECT_TRUE(t.Checker.Lookup(U"sad").empty());
}

// Uses the machine's own dictionaries, so the test is skipped when en_US or its thesaurus is not
// installed.
TEST(SpellChecker, RealEnglishDictionaries) {
  const auto dicts = FindDictionaries(DefaultDictionaryFolders({}));
  const bool have = std::any_of(dicts.begin(), dicts.end(),
                                [](const TWPDictionaryInfo& d) { return d.Language == "en_US"; });
  if (!have) GTEST_SKIP() << "hunspell-en-us is not installed";
  TWPSpellChecker c;
  c.SetDictionaries(dicts);
  ASSERT_TRUE(c.SetLanguage("en_US"));
  EXPECT_TRUE(c.Check(U"receive"));
  EXPECT_TRUE(c.Check(U"doesn't"));
  EXPECT_FALSE(c.Check(U"recieve"));
  const auto s = c.Suggest(U"recieve");
  EXPECT_NE(std::find(s.begin(), s.end(), U"receive"), s.end());
  if (!c.HasThesaurus()) GTEST_SKIP() << "mythes-en-us is not installed";
  bool glad = false;
  for (const TWPMeaning& m : c.Lookup(U"happy"))
    glad = glad || std::find(m.Synonyms.begin(), m.Synonyms.end(), U"glad") != m.Synonyms.end();
  EXPECT_TRUE(glad);
}

}  // namespace
}  // namespace lumaro
