// The spelling check run and dialogs on a real editor control with the tests'
// own small dictionary: walking the rejected words, Change, Change all, Ignore,
// Add, the selection mode's end, the thesaurus dialog and replacing a word.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "control/WPRich.h"
#include "dialogs/WPSpellDialogs.h"
#include "model/WPDocumentUndo.h"
#include "qt/QtTestApp.h"
#include "spelling/WPLiveSpell.h"
#include "spelling/WPSpellChecker.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

// Each test gets a fresh checker that reads the "tiny" dictionary from the source tree and writes
// its user words to a scratch file, plus an editor sized 600 by 400 so that it can lay out text.
class SpellRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Qt application has to exist before any widget is made, so the editor is created only
    // after this call.
    test::QtTestApp();
    checker.SetDictionaries(
        FindDictionaries({std::filesystem::path(LUMARO_SOURCE_DIR) / "tests/spelling/data"}));
    ASSERT_TRUE(checker.SetLanguage("tiny"));
    // Add writes to this file, and IgnoreAllAndAdd... reads it back expecting exactly "zork\n", so
    // each run must start from a scratch location.
    checker.UserWordsFile = test::ScratchDir() / "words.txt";
    ed = std::make_unique<TWPRichText>();
    ed->ApplyDocumentWindowDefaults();
    ed->resize(600, 400);
  }
  // Undo is cleared after the input, so the Undo loops in the tests revert only the spelling
  // changes; the caret goes to 0 so that a run starts at the text's beginning.
  void SetText(const std::u32string& text) {
    ed->InputString(text);
    ed->Engine().UndoLink().ClearUndo();
    ed->SetCaretPosition(0);
  }
  std::u32string Text() { return ed->Engine().PlainText(); }

  TWPSpellChecker checker;
  std::unique_ptr<TWPRichText> ed;
};

TEST_F(SpellRunTest, WalksTheRejectedWordsWithChangeAndChangeAll) {
  SetText(U"hello wrld the helo\rwrld helo happy");
  // Passing nullptr means there is no live spelling whose marks the run must update;
  // IgnoreAllAndAdd passes one.
  TWPSpellCheckRun run(*ed, checker, nullptr, 2);
  ASSERT_TRUE(run.Next());
  EXPECT_EQ(run.Word(), U"wrld");
  EXPECT_EQ(ed->SelectedText(), U"wrld");
  // ChangeAll also rewrites later copies: the second-paragraph "wrld" becomes "world" without
  // being visited, so the next stop is "helo".
  ASSERT_TRUE(run.ChangeAll(U"world"));
  ASSERT_TRUE(run.Next());
  EXPECT_EQ(run.Word(), U"helo");
  EXPECT_EQ(run.Suggestions().front(), U"hello");
  // Ignore skips only this occurrence; the "helo" in the second paragraph is still reported.
  run.Ignore();
  ASSERT_TRUE(run.Next());  // the second "wrld" was changed on the way
  EXPECT_EQ(run.Word(), U"helo");
  // The offset is within the paragraph: "world helo happy" puts "helo" at 6.
  EXPECT_EQ(run.WordOffset(), 6);
  ASSERT_TRUE(run.Change(U"hello"));
  EXPECT_FALSE(run.Next());
  EXPECT_EQ(Text(), U"hello world the helo\nworld hello happy");
  // Two replacements come from ChangeAll and one from Change.
  EXPECT_EQ(run.Changed(), 3);
  while (ed->CanUndo()) ed->Undo();
  // Paragraph breaks input as "\r" read back as "\n" in the plain text.
  EXPECT_EQ(Text(), U"hello wrld the helo\nwrld helo happy");
}

TEST_F(SpellRunTest, SelectionModeStopsAtItsEndAfterLongerReplacements) {
  SetText(U"wrld wrld wrld");
  // The range 0..9 covers "wrld wrld" and leaves the third word outside.
  ed->SelectRange(0, 9);  // the first two
  TWPSpellCheckRun run(*ed, checker, nullptr, 0);
  int words = 0;
  // Each "world" is one character longer than "wrld", so the selection's end moves from 9 to 11;
  // the run must track it and stop after two words, not reach the third.
  while (run.Next()) {
    ++words;
    run.Change(U"world");
  }
  EXPECT_EQ(words, 2);
  EXPECT_EQ(Text(), U"world world wrld");
}

TEST_F(SpellRunTest, IgnoreAllAndAddUpdateTheMarksOfTheLiveSpelling) {
  SetText(U"zork helo zork");
  // The live speller marks rejected words with afsMisSpelled, asking this checker for each word.
  TWPLiveSpelling live(ed->Engine(), [this](std::u32string_view w) { return checker.Check(w); });
  live.Start(true);
  // CheckIdle is called until it reports no more work, so all marks are set before the asserts.
  while (live.CheckIdle(1000)) {
  }
  const TParagraph& p = *ed->Engine().Body().First();
  ASSERT_TRUE(p.Attr(0).Has(afsMisSpelled));
  // Offsets 0 and 11 are the two copies of "zork".
  ASSERT_TRUE(p.Attr(11).Has(afsMisSpelled));
  TWPSpellCheckRun run(*ed, checker, &live, 2);
  ASSERT_TRUE(run.Next());
  EXPECT_EQ(run.Word(), U"zork");
  // Add writes the word to the user file and clears the live marks of every copy, not only the
  // current one.
  ASSERT_TRUE(run.Add());
  EXPECT_FALSE(p.Attr(0).Has(afsMisSpelled));
  EXPECT_FALSE(p.Attr(11).Has(afsMisSpelled));
  EXPECT_EQ(test::ReadFile(checker.UserWordsFile), "zork\n");
  ASSERT_TRUE(run.Next());
  EXPECT_EQ(run.Word(), U"helo");
  // IgnoreAll clears the mark of "helo" at 5 and makes the checker accept it afterwards.
  run.IgnoreAll();
  EXPECT_FALSE(p.Attr(5).Has(afsMisSpelled));
  EXPECT_FALSE(run.Next());
  EXPECT_TRUE(checker.Check(U"helo"));  // for the rest of the session
}

TEST_F(SpellRunTest, TheDialogShowsContextSuggestionsAndCloses) {
  SetText(U"hello helo the wrld");
  TWPSpellCheckRun run(*ed, checker, nullptr, 2);
  TWPSpellDialog dialog(run);
  ASSERT_TRUE(dialog.ShowNext());
  // The context label is rich text with the rejected word in red.
  EXPECT_TRUE(dialog.lblContext->text().contains("<font color=\"red\">helo</font>"));
  ASSERT_GT(dialog.lstSuggestions->count(), 0);
  EXPECT_EQ(dialog.lstSuggestions->item(0)->text(), "hello");
  // The change-to field is prefilled with the first suggestion.
  EXPECT_EQ(dialog.edChangeTo->text(), "hello");
  dialog.btnChange->click();
  EXPECT_EQ(run.Word(), U"wrld");
  dialog.edChangeTo->setText("world");
  // This changes the last word; with nothing left, the dialog closes as accepted.
  dialog.btnChange->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(Text(), U"hello hello the world");
}

TEST_F(SpellRunTest, ThesaurusDialogAndReplacingTheWordAtTheCaret) {
  SetText(U"a happy day");
  ed->SetCaretPosition(4);
  const TWPWordAt word = WordAtCaret(*ed);
  EXPECT_EQ(word.Pos, 2);
  EXPECT_EQ(word.Text, U"happy");
  auto lookup = [](const std::u32string& w) {
    std::vector<TWPMeaning> out;
    if (w == U"happy") out.push_back({U"(adj) glad", {U"glad", U"content"}});
    return out;
  };
  TWPThesaurusDialog dialog(word.Text, lookup);
  ASSERT_EQ(dialog.lstMeanings->count(), 1);
  EXPECT_EQ(dialog.lstSynonyms->count(), 2);
  EXPECT_EQ(dialog.Replacement(), "glad");
  dialog.lstSynonyms->setCurrentRow(1);
  EXPECT_EQ(dialog.Replacement(), "content");
  dialog.LookUp("sad");
  EXPECT_FALSE(dialog.btnReplace->isEnabled());
  EXPECT_FALSE(dialog.lblNothing->text().isEmpty());
  ASSERT_TRUE(ReplaceTextAt(*ed, word.Pos, 5, U"content"));
  EXPECT_EQ(Text(), U"a content day");
  ed->SetReadOnly(true);
  EXPECT_FALSE(ReplaceTextAt(*ed, 2, 7, U"glad"));
}

}  // namespace
}  // namespace lumaro
