// The frame's Find and Replace commands: enable rule, shortcuts, toolbar
// buttons, one dialog of each kind (opening one closes the other) acting on the
// active document window.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>

#include "ShellTestSupport.h"
#include "app/RichTextEditorHost.h"
#include "control/WPRich.h"
#include "dialogs/WPFindDialogs.h"

namespace lumaro {
namespace {

using test::TShellFixture;

// With no document window both commands are disabled, and triggering Find still creates no dialog;
// after FileNew and UpdateActions they enable, so the rule is tied to having an active document.
TEST(ShellSearch, CommandsFollowTheDocumentRuleAndOwnTheirShortcuts) {
  TShellFixture f;
  f.Frame->UpdateActions();
  EXPECT_FALSE(f.Frame->acEditFind->isEnabled());
  EXPECT_FALSE(f.Frame->acEditReplace->isEnabled());
  f.Frame->acEditFind->trigger();  // nothing to search: no dialog
  EXPECT_EQ(f.Frame->FindDialog(), nullptr);
  f.Frame->FileNew();
  f.Frame->UpdateActions();
  EXPECT_TRUE(f.Frame->acEditFind->isEnabled());
  EXPECT_TRUE(f.Frame->acEditReplace->isEnabled());
  EXPECT_EQ(f.Frame->acEditFind->shortcut(), QKeySequence("Ctrl+F"));
  EXPECT_EQ(f.Frame->acEditReplace->shortcut(), QKeySequence("Ctrl+R"));
  EXPECT_EQ(f.Frame->acEditFind->text(), "&Find...");
  EXPECT_EQ(f.Frame->acEditReplace->text(), "&Replace...");
  // The toolbar check compares QAction pointers, so each button is the very same object as its
  // menu command and shares its shortcut, text and enabled state.
  const QList<QAction*> bar = f.Frame->StandardBar->actions();
  EXPECT_TRUE(bar.contains(f.Frame->acEditFind));
  EXPECT_TRUE(bar.contains(f.Frame->acEditReplace));
}

// The Find and Replace dialogs are tested on one window holding "alpha beta": "gamma" is not in
// it, and "beta" occurs once.
TEST(ShellSearch, OneDialogOfEachKindOnTheActiveEditor) {
  TShellFixture f;
  f.Frame->FileNew();
  auto& ed = dynamic_cast<TRichTextEditorHost&>(f.Frame->ActiveChild()->Editor()).Control();
  ed.InputString(U"alpha beta");
  f.Frame->acEditFind->trigger();
  TWPFindDialog* find = f.Frame->FindDialog();
  ASSERT_NE(find, nullptr);
  EXPECT_TRUE(find->isVisible());
  find->edFindText->setText("gamma");
  find->btnFindNext->click();
  // Messages recorded by the dialog double carry their kind as a prefix ("info: "), so the last
  // entry is what this click reported.
  ASSERT_FALSE(f.Dialogs.Shown.empty());
  EXPECT_EQ(f.Dialogs.Shown.back(), "info: Text not found");

  f.Frame->acEditReplace->trigger();
  TWPReplaceDialog* replace = f.Frame->ReplaceDialog();
  ASSERT_NE(replace, nullptr);
  // The Replace dialog hides the Find dialog without destroying it: the old pointer stays valid
  // and is compared again below.
  EXPECT_FALSE(find->isVisible());
  EXPECT_TRUE(replace->isVisible());
  replace->edFindText->setText("beta");
  replace->edReplaceText->setText("gamma");
  replace->btnReplaceAll->click();
  EXPECT_EQ(ed.Engine().PlainText(), U"alpha gamma");
  EXPECT_EQ(f.Dialogs.Shown.back(), "info: 1 replacement made.");

  f.Frame->acEditFind->trigger();
  // Find hands back the dialog it made before rather than a new one, and it hides Replace in turn.
  EXPECT_EQ(f.Frame->FindDialog(), find);  // the same instance again
  EXPECT_FALSE(replace->isVisible());
  find->close();
}

}  // namespace
}  // namespace lumaro
