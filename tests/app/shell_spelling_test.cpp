// The frame's spelling: the Tools commands and buttons, live spelling marks on
// the active window only, the right-click menu on a marked word, live
// correction, the F7 run, and the user's words surviving a restart — all with
// the tests' own small dictionary.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>

#include "ShellTestSupport.h"
#include "app/RichTextEditorHost.h"
#include "app/SpellingSupport.h"
#include "control/WPRich.h"
#include "dialogs/WPSpellDialogs.h"
#include "spelling/WPLiveSpell.h"

namespace lumaro {
namespace {

using test::TShellFixture;

// The frame is pointed at the dictionaries under tests/spelling/data, and "tiny" is chosen as the
// spelling language, so every test checks against the same small word list.
struct TSpellFixture : TShellFixture {
  TSpellFixture() {
    Frame->DictionaryFolders = {std::filesystem::path(LUMARO_SOURCE_DIR) / "tests/spelling/data"};
    Settings.Ini().WriteString(kSecSpelling, "Language", "tiny");
  }
  TWPRichText& NewWindow(const std::u32string& text) {
    Frame->FileNew();
    auto& ed = dynamic_cast<TRichTextEditorHost&>(Frame->ActiveChild()->Editor()).Control();
    ed.InputString(text);
    // Spelling checks run on idle; FinishIdleChecks runs the pending ones now so the marks can be
    // tested straight after typing.
    Frame->Spelling().FinishIdleChecks();
    return ed;
  }
  // Only the body's first paragraph is read, which is enough for the one-line texts these tests
  // type.
  static bool Marked(TWPRichText& ed, int32_t offset) {
    return ed.Engine().Body().First()->Attr(offset).Has(afsMisSpelled);
  }
};

TEST(ShellSpelling, ToolsCommandsMenusAndButtons) {
  TSpellFixture f;
  f.Frame->UpdateActions();
  EXPECT_FALSE(f.Frame->acToolsSpellCheck->isEnabled());
  EXPECT_FALSE(f.Frame->acToolsThesaurus->isEnabled());
  EXPECT_TRUE(f.Frame->acToolsSpellingOptions->isEnabled());
  EXPECT_EQ(f.Frame->acToolsSpellCheck->shortcut(), QKeySequence("F7"));
  EXPECT_EQ(f.Frame->acToolsThesaurus->shortcut(), QKeySequence("Ctrl+F7"));
  EXPECT_EQ(f.Frame->acToolsSpellCheck->toolTip(), "Spellcheck document");
  f.Frame->FileNew();
  f.Frame->UpdateActions();
  EXPECT_TRUE(f.Frame->acToolsSpellCheck->isEnabled());
  const QList<QAction*> bar = f.Frame->StandardBar->actions();
  EXPECT_TRUE(bar.contains(f.Frame->acToolsSpellCheck));
  EXPECT_TRUE(bar.contains(f.Frame->acToolsThesaurus));
}

TEST(ShellSpelling, LiveMarksFollowTheActiveWindow) {
  TSpellFixture f;
  TWPRichText& first = f.NewWindow(U"hello wrld ");
  // Offset 6 is the "w" of "wrld" in "hello wrld ", offset 0 the "h" of "hello".
  EXPECT_TRUE(TSpellFixture::Marked(first, 6));
  EXPECT_FALSE(TSpellFixture::Marked(first, 0));
  TWPRichText& second = f.NewWindow(U"helo ");
  EXPECT_TRUE(TSpellFixture::Marked(second, 0));
  // Opening the second window moves live spelling to it and clears the marks left in the first.
  EXPECT_FALSE(TSpellFixture::Marked(first, 6));  // live spelling moved on
  EXPECT_EQ(f.Frame->Spelling().LiveControl(), &second);
}

TEST(ShellSpelling, RightClickMenuAnswers) {
  TSpellFixture f;
  TWPRichText& ed = f.NewWindow(U"zork helo zork ");
  TSpellingSupport& s = f.Frame->Spelling();
  QString pick;
  QStringList shown;
  // The menu double records every item's text, then returns the item whose text equals pick, or
  // nullptr as if the menu were dismissed.
  s.RunMenu = [&](QMenu& menu, const QPoint&) -> QAction* {
    shown.clear();
    for (QAction* a : menu.actions()) shown << a->text();
    for (QAction* a : menu.actions())
      if (a->text() == pick) return a;
    return nullptr;
  };
  // Off a marked word the usual menu shows.
  ed.SetCaretPosition(15);
  // Offset 15 is the end of "zork helo zork ", past the last space, so no marked word is under the
  // caret and the usual menu is left to show.
  EXPECT_FALSE(s.ContextMenu(ed, {}));
  // Offset 7 lies inside "helo"; picking the suggestion "hello" replaces the word in the text.
  ed.SetCaretPosition(7);
  pick = "hello";
  ASSERT_TRUE(s.ContextMenu(ed, {}));
  EXPECT_TRUE(shown.contains("&Add to dictionary"));
  EXPECT_EQ(ed.Engine().PlainText(), U"zork hello zork ");
  // Offset 1 lies in the first "zork"; adding it to the dictionary clears, after the idle checks,
  // both its marks: offset 0 and offset 12, inside the second "zork" of "zork hello zork ".
  ed.SetCaretPosition(1);
  pick = "&Add to dictionary";
  ASSERT_TRUE(s.ContextMenu(ed, {}));
  s.FinishIdleChecks();
  EXPECT_FALSE(TSpellFixture::Marked(ed, 0));
  EXPECT_FALSE(TSpellFixture::Marked(ed, 12));

  // Known after a restart: a new spell checker reads the word list again.
  TSpellingSupport restarted(f.Settings, f.Dialogs, f.ConfigDir, f.Frame->DictionaryFolders,
                             nullptr);
  // A second TSpellingSupport built on the same settings and config folder knows "zork" but not
  // "helo", which was corrected and never added.
  EXPECT_TRUE(restarted.Checker().Check(U"zork"));
  EXPECT_FALSE(restarted.Checker().Check(U"helo"));
}

TEST(ShellSpelling, LiveCorrectionAndTheSpellingCommand) {
  TSpellFixture f;
  TWPRichText& ed = f.NewWindow(U"");
  TSpellingSupport& s = f.Frame->Spelling();
  // ASSERT stops the test at once if the teh/the pair cannot be added.
  ASSERT_TRUE(s.Checker().AddAutoCorrect(U"teh", U"the"));
  ed.setFocus();
  // As the control types: a delimiter completes the word before it goes in.
  for (char32_t c : std::u32string(U"Teh wrld ")) {
    if (c == U' ' && ed.AfterCompleteWord) ed.AfterCompleteWord(c);
    ed.InputString(std::u32string(1, c));
  }
  EXPECT_EQ(ed.Engine().PlainText(), U"The wrld ");
  // The dialog double types "world" into the change field and clicks Change; any dialog other than
  // the spelling dialog is rejected.
  s.RunDialog = [](QDialog& d) {
    auto* dialog = dynamic_cast<TWPSpellDialog*>(&d);
    if (!dialog) return int(QDialog::Rejected);
    dialog->edChangeTo->setText("world");
    dialog->btnChange->click();
    return dialog->result();
  };
  // F7 corrects "wrld" through the double, and the run ends with kSpellingComplete as an info
  // message.
  f.Frame->acToolsSpellCheck->trigger();
  EXPECT_EQ(ed.Engine().PlainText(), U"The world ");
  ASSERT_FALSE(f.Dialogs.Shown.empty());
  EXPECT_EQ(f.Dialogs.Shown.back(), QString("info: ") + kSpellingComplete);
}

}  // namespace
}  // namespace lumaro
