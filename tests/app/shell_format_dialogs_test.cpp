// The frame's formatting dialog commands: enabled only with a document that may
// be edited, in their menus and toolbars with their shortcuts, each opening its
// own dialog on the active window's editor.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

#include "ShellTestSupport.h"
#include "app/RichTextEditorHost.h"
#include "control/WPRich.h"
#include "dialogs/WPUtil.h"
#include "dialogs/WpParPrp.h"

namespace lumaro {
namespace {

using test::TShellFixture;

// The order of these five actions is the order of the dialog titles expected in
// EachCommandOpensItsDialogOnTheActiveEditor.
std::vector<QAction*> DialogActions(TfrmMain& f) {
  return {f.acFormatParagraph, f.acFormatTab, f.acFormatBulletAndNumbering, f.acInsertSymbol,
          f.acTableInsert};
}

// The reference dynamic_cast throws std::bad_cast if the active editor is not a
// TRichTextEditorHost.
TWPRichText& ActiveControl(TShellFixture& f) {
  return dynamic_cast<TRichTextEditorHost&>(f.Frame->ActiveChild()->Editor()).Control();
}

// The title of every dialog the hook saw, closed at once (not shown).
struct HookRecorder {
  std::vector<QString> Forms;
  std::vector<TWPCustomRichText*> Editors;
  // Installs a process-wide hook that captures this. The recorder must outlive every trigger, and
  // the destructor clears the hook so no later test calls into a destroyed recorder.
  HookRecorder() {
    WPDialogHook = [this](TWPCustomAttrDlg& launcher, QDialog& form) {
      Forms.push_back(form.windowTitle());
      Editors.push_back(launcher.EditBox());
      // Returning false keeps the form from running, unlike
      // OkInTheParagraphDialogFormatsTheDocument, whose hook returns true.
      return false;
    };
  }
  ~HookRecorder() { WPDialogHook = nullptr; }
};

TEST(ShellFormatDialogs, EnabledWithAnEditableDocumentAndPlacedInMenusAndBars) {
  TShellFixture f;
  f.Frame->UpdateActions();
  // Without a document every dialog command is disabled, and triggering them reaches no dialog
  // hook.
  for (QAction* a : DialogActions(*f.Frame))
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  HookRecorder hook;
  for (QAction* a : DialogActions(*f.Frame)) a->trigger();
  EXPECT_TRUE(hook.Forms.empty());  // nothing opens without a document

  f.Frame->FileNew();
  f.Frame->UpdateActions();
  for (QAction* a : DialogActions(*f.Frame))
    EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
  // A read-only editor disables the dialog commands again, although a window is still open.
  ActiveControl(f).SetReadOnly(true);
  f.Frame->UpdateActions();
  for (QAction* a : DialogActions(*f.Frame))
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();

  EXPECT_EQ(f.Frame->acFormatParagraph->text(), "&Paragraph...");
  EXPECT_EQ(f.Frame->acFormatTab->text(), "&Tabulators...");
  EXPECT_EQ(f.Frame->acFormatBulletAndNumbering->text(), "&Bullets and numbering...");
  EXPECT_EQ(f.Frame->acInsertSymbol->shortcut(), QKeySequence("Shift+Ctrl+S"));
  EXPECT_EQ(f.Frame->acTableInsert->shortcut(), QKeySequence("Ctrl+T"));
  // Finds a top-level menu by its exact text, mnemonic ampersand included, and returns nullptr
  // when there is none.
  auto menuHolding = [&](const QString& title) -> QMenu* {
    for (QAction* m : f.Frame->menuBar()->actions())
      if (m->text() == title) return m->menu();
    return nullptr;
  };
  ASSERT_NE(menuHolding("F&ormat"), nullptr);
  EXPECT_TRUE(menuHolding("F&ormat")->actions().contains(f.Frame->acFormatParagraph));
  EXPECT_TRUE(menuHolding("F&ormat")->actions().contains(f.Frame->acFormatTab));
  EXPECT_TRUE(menuHolding("F&ormat")->actions().contains(f.Frame->acFormatBulletAndNumbering));
  ASSERT_NE(menuHolding("&Insert"), nullptr);
  EXPECT_TRUE(menuHolding("&Insert")->actions().contains(f.Frame->acInsertSymbol));
  ASSERT_NE(menuHolding("T&able"), nullptr);
  EXPECT_TRUE(menuHolding("T&able")->actions().contains(f.Frame->acTableInsert));
  EXPECT_TRUE(f.Frame->TableBar->actions().contains(f.Frame->acTableInsert));
  EXPECT_TRUE(f.Frame->InsertBar->actions().contains(f.Frame->acInsertSymbol));
}

TEST(ShellFormatDialogs, EachCommandOpensItsDialogOnTheActiveEditor) {
  TShellFixture f;
  // Two windows are opened, so the active editor is the second one. Each dialog must then be
  // launched on that editor and not on the first.
  f.Frame->FileNew();
  f.Frame->FileNew();
  TWPRichText& ed = ActiveControl(f);
  HookRecorder hook;
  for (QAction* a : DialogActions(*f.Frame)) a->trigger();
  EXPECT_EQ(hook.Forms, (std::vector<QString>{"Paragraph Format", "Tabs", "Bullets", "Symbol",
                                              "Insert Table"}));
  for (TWPCustomRichText* e : hook.Editors) EXPECT_EQ(e, &ed);
}

TEST(ShellFormatDialogs, OkInTheParagraphDialogFormatsTheDocument) {
  TShellFixture f;
  f.Frame->FileNew();
  TWPRichText& ed = ActiveControl(f);
  ed.InputString(U"text");
  // The hook returns true, so the form runs. The zero-delay timer fires only once the form's event
  // loop is processing events, and then sets a left indent of 1440 and accepts.
  WPDialogHook = [](TWPCustomAttrDlg&, QDialog& form) {
    // Using &form as the timer's context drops the callback if the form is destroyed before it
    // fires.
    QTimer::singleShot(0, &form, [&form] {
      auto& p = dynamic_cast<TWPParagraphPropForm&>(form);
      p.edLeft->SetValue(1440);
      p.accept();
    });
    return true;
  };
  f.Frame->acFormatParagraph->trigger();
  // The global hook is cleared right after use, so no later dialog reaches this lambda.
  WPDialogHook = nullptr;
  EXPECT_EQ(ed.Engine().Cursor.Par->IndentLeft, 1440);
  EXPECT_TRUE(ed.Modified());
  f.Frame->acEditUndo->trigger();
  // One undo restores an indent of 0, so the accepted dialog produced a single undo step.
  EXPECT_EQ(ed.Engine().Cursor.Par->IndentLeft, 0);
}

TEST(ShellFormatDialogs, BorderButtonsSwitchOneSideAndFollowTheCaret) {
  TShellFixture f;
  f.Frame->UpdateActions();
  EXPECT_FALSE(f.Frame->acFormatBorderTop->isEnabled());
  f.Frame->FileNew();
  TWPRichText& ed = ActiveControl(f);
  // "\r" splits the input into two paragraphs and leaves the caret in "two".
  ed.InputString(U"one\rtwo");
  f.Frame->UpdateActions();
  EXPECT_TRUE(f.Frame->acFormatBorderTop->isEnabled());
  EXPECT_TRUE(f.Frame->TableBar->actions().contains(f.Frame->acFormatBorderLeft));
  f.Frame->acFormatBorderTop->trigger();  // down
  f.Frame->acFormatBorderLeft->trigger();
  TParagraph* two = ed.Engine().Cursor.Par;
  // brdPresent is set together with any side. The first paragraph's borders stay 0, so only the
  // caret's paragraph was changed.
  EXPECT_EQ(int{two->Border.Lines}, brdPresent | brdTop | brdLeft);
  EXPECT_EQ(two->Prev()->Border.Lines, 0);
  // A second trigger clears only the top side and keeps left and brdPresent.
  f.Frame->acFormatBorderTop->trigger();  // up again
  EXPECT_EQ(int{two->Border.Lines}, brdPresent | brdLeft);
  f.Frame->UpdateActions();
  EXPECT_TRUE(f.Frame->acFormatBorderLeft->isChecked());
  EXPECT_FALSE(f.Frame->acFormatBorderTop->isChecked());
  // Moving the caret into "one", which has no border, releases the left button.
  ed.SetCaretPosition(0);
  f.Frame->UpdateActions();
  EXPECT_FALSE(f.Frame->acFormatBorderLeft->isChecked());
}

}  // namespace
}  // namespace lumaro
