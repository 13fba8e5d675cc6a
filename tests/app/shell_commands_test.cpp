// Tests of the frame's Edit, View and Format commands: which action a shortcut reaches,
// undo from the keyboard, the enable rules, the down states that follow the caret, the
// exclusive button groups, the indent limits and the selection commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>

#include "ShellTestSupport.h"
#include "app/EditorCommands.h"
#include "app/RichTextEditorHost.h"
#include "control/WPRich.h"

namespace lumaro {
namespace {

using test::TShellFixture;

// A frame with one document window holding `rtf`.
struct TCommandFixture : TShellFixture {
  // Points into the control owned by the active child's editor host. It is set once in the
  // constructor and never deleted here.
  TWPRichText* Ed = nullptr;
  // FileNew always opens a window, even for the default empty `rtf`, so Ed is never null once
  // construction succeeds.
  explicit TCommandFixture(std::string_view rtf = {}) {
    Frame->FileNew();
    // dynamic_cast to a reference throws std::bad_cast when the editor is not a
    // TRichTextEditorHost, so a wrong editor type fails the test instead of leaving Ed dangling.
    Ed = &dynamic_cast<TRichTextEditorHost&>(Frame->ActiveChild()->Editor()).Control();
    // An empty string skips the load and leaves the new blank document in place.
    if (!rtf.empty()) Frame->ActiveChild()->Editor().LoadFromBytes(rtf, "doc.rtf");
  }
  // Converts the UTF-32 selection to UTF-8 through QString, so expected values can be plain string
  // literals. Cell and paragraph breaks appear as "\n" in what the tests expect.
  std::string Selected() const {
    const std::u32string s = Ed->SelectedText();
    return QString::fromStdU32String(s).toStdString();
  }
  // Caret to `pos`, then the idle update.
  void CaretTo(int64_t pos) {
    Ed->SetCaretPosition(pos);
    // Enabled and checked states are only recomputed here, so without this call the checks would
    // read the states from before the caret moved.
    Frame->UpdateActions();
  }
  // Refreshes after triggering so that checked states reflect the formatting the command has just
  // applied.
  void Trigger(QAction* a) {
    a->trigger();
    Frame->UpdateActions();
  }
};

// Some keys are listed by two actions. Only the first may own the shortcut, and the second merely
// shows it in its text, so each expected owner list holds exactly one name.
TEST(ShellCommands, EachShortcutBelongsToTheFirstActionListingIt) {
  TShellFixture f;
  struct Case {
    QKeySequence key;
    const char* owner;
  } cases[] = {
      {QKeySequence("Ctrl+N"), "acFileNew"},
      {QKeySequence("Ctrl+S"), "acFileSave"},
      {QKeySequence("Ctrl+U"), "acFormatUnderline"},
      {QKeySequence("Ctrl+Z"), "acEditUndo"},
      {QKeySequence("Shift+Ctrl+Z"), "acEditRedo"},
      {QKeySequence("Ctrl+Alt+A"), "acEditSelectAll"},
      {QKeySequence("Ctrl+Alt+C"), "acEditSelectColumn"},
      {QKeySequence("Shift+Ctrl+C"), "acViewControlChars"},
      {QKeySequence("Ctrl+3"), "acFormatAlignRight"},
  };
  // findChildren searches recursively, so actions owned by menus and toolbars under the frame are
  // collected too.
  const QList<QAction*> actions = f.Frame->findChildren<QAction*>();
  for (const Case& c : cases) {
    QStringList owners;
    for (QAction* a : actions)
      if (a->shortcuts().contains(c.key)) owners << a->objectName();
    EXPECT_EQ(owners, QStringList{c.owner}) << c.key.toString().toStdString();
  }
  // The second owners still show the shortcut in their menu entries.
  struct Shown {
    QAction* action;
    const char* key;
  } shown[] = {{f.Frame->acFormatNumbering, "Ctrl+N"},
               {f.Frame->acFormatStrikeout, "Ctrl+S"},
               {f.Frame->acFormatBullet, "Ctrl+U"}};
  // Text after a tab is shown as the accelerator label in a menu entry without registering a
  // shortcut. That is how these actions display a key they do not own.
  for (const Shown& s : shown)
    EXPECT_TRUE(s.action->text().endsWith(QString("\t") + s.key)) << s.action->text().toStdString();
}

// Shortcuts are only dispatched to an active window, so the frame is shown, activated and waited
// for before any key is sent.
TEST(ShellCommands, KeysReachTheirCommandsInADocumentWindow) {
  TCommandFixture f;
  f.Frame->show();
  QApplication::setActiveWindow(f.Frame.get());
  f.Ed->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.Frame.get()));

  QTest::keyClicks(f.Ed, "abc");
  f.Ed->FlushTyping();
  // Three typed characters give the first paragraph length 3.
  ASSERT_EQ(f.Frame->ActiveChild()->Editor().Document().Body().First()->Length(), 3);
  // One Ctrl+Z takes the length from 3 to 0, so the three typed characters must form a single undo
  // step.
  QTest::keyClick(f.Ed, Qt::Key_Z, Qt::ControlModifier);  // undo through the frame
  EXPECT_EQ(f.Frame->ActiveChild()->Editor().Document().Body().First()->Length(), 0);
  QTest::keyClick(f.Ed, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(f.Frame->ActiveChild()->Editor().Document().Body().First()->Length(), 3);

  // Ctrl+U is also listed by acFormatBullet. The caret attribute must gain underline while the
  // paragraph's NumberStyle stays 0.
  QTest::keyClick(f.Ed, Qt::Key_U, Qt::ControlModifier);  // underline, not bullets
  EXPECT_TRUE(f.Ed->Engine().CurAttr.Style & afsUnderline);
  EXPECT_EQ(f.Ed->Engine().Body().First()->Format().NumberStyle, 0);

  // The shared Ctrl+S must open exactly one save dialog, counted by the fixture's dialog stub, and
  // must not set strike-out.
  QTest::keyClick(f.Ed, Qt::Key_S, Qt::ControlModifier);  // save, not strike-out
  EXPECT_EQ(f.Dialogs.SaveDialogs, 1);
  EXPECT_FALSE(f.Ed->Engine().CurAttr.Style & afsStrikeOut);

  // The shared Ctrl+N must add a second child window rather than apply numbering.
  QTest::keyClick(f.Ed, Qt::Key_N, Qt::ControlModifier);  // a new window, no numbering
  EXPECT_EQ(f.Frame->Children().size(), 2u);
}

TEST(ShellCommands, EnableRulesFollowWindowSelectionTableAndIndent) {
  // With no document window, every listed editing action is disabled and unchecked. Preferences
  // and word wrap stay available.
  TShellFixture none;
  for (QAction* a :
       {none.Frame->acEditUndo, none.Frame->acEditPaste, none.Frame->acEditCut,
        none.Frame->acEditSelectTable, none.Frame->acFormatBold, none.Frame->acFormatAlignLeft,
        none.Frame->acFormatIncIndent, none.Frame->acViewNormal}) {
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(a->isChecked()) << a->objectName().toStdString();
  }
  EXPECT_TRUE(none.Frame->acToolsPreferences->isEnabled());
  EXPECT_TRUE(none.Frame->acViewWordWrap->isEnabled());
  none.Frame->acViewWordWrap->trigger();  // harmless without a window

  // "word   here" puts three blanks at positions 4 to 6. The paragraph mark is at 11 and the first
  // cell's "one" starts at 12, so caret 13 lies inside a cell.
  TCommandFixture f(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 word   here\\par"
      "\\trowd\\cellx2000\\cellx4000\\pard\\intbl one\\cell two\\cell\\row\\pard end\\par}");
  struct Case {
    const char* what;
    int64_t start, length;
    bool cut, table;
  } cases[] = {
      {"caret only", 0, 0, false, false},
      {"blanks only", 4, 3, false, false},
      {"a word", 0, 4, true, false},
      {"caret in a cell", 13, 0, false, true},
  };
  for (const Case& c : cases) {
    // The caret is placed first and the range applied after it, so the caret-only cases (length 0)
    // still have a defined caret.
    f.Ed->SetCaretPosition(c.start);
    f.Ed->SelectRange(c.start, c.length);
    f.Frame->UpdateActions();
    EXPECT_EQ(f.Frame->acEditCut->isEnabled(), c.cut) << c.what;
    EXPECT_EQ(f.Frame->acEditCopy->isEnabled(), c.cut) << c.what;
    EXPECT_EQ(f.Frame->acEditDelete->isEnabled(), c.cut) << c.what;
    EXPECT_EQ(f.Frame->acEditSelectRow->isEnabled(), c.table) << c.what;
    // With a window open, paste stays enabled whatever is selected.
    EXPECT_TRUE(f.Frame->acEditPaste->isEnabled()) << c.what;
  }
}

TEST(ShellCommands, IndentStaysWithinTheTextWidth) {
  TCommandFixture f("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 text\\par}");
  // IndentStep is the amount one Increase or Decrease Indent changes IndentLeft by. It is set
  // large here so that the width limit is reached in a few steps.
  f.Frame->IndentStep = 4000;
  const int32_t width = TextWidth(*f.Ed);
  // At least one full step must fit, or the first increase would already be the clamped one.
  ASSERT_GT(width, 4000);
  f.CaretTo(0);
  EXPECT_FALSE(f.Frame->acFormatDecIndent->isEnabled());
  EXPECT_TRUE(f.Frame->acFormatIncIndent->isEnabled());
  // The bound of 10 stops the loop if the action never disables. With a width of 9000, for
  // example, the steps give 4000, then 8000, then 9000 rather than 12000.
  for (int i = 0; i < 10 && f.Frame->acFormatIncIndent->isEnabled(); ++i)
    f.Trigger(f.Frame->acFormatIncIndent);
  // The last increase stops exactly at the text width, and the action then disables.
  EXPECT_EQ(f.Ed->Engine().Cursor.Par->Format().IndentLeft, width);  // exactly, not beyond
  EXPECT_FALSE(f.Frame->acFormatIncIndent->isEnabled());
  f.Trigger(f.Frame->acFormatDecIndent);
  EXPECT_EQ(f.Ed->Engine().Cursor.Par->Format().IndentLeft, width - 4000);
  // A step as large as the whole width would take width - 4000 below zero. The result is clamped
  // to 0 and Decrease Indent disables.
  f.Frame->IndentStep = width;
  f.Trigger(f.Frame->acFormatDecIndent);
  EXPECT_EQ(f.Ed->Engine().Cursor.Par->Format().IndentLeft, 0);  // not below 0
  EXPECT_FALSE(f.Frame->acFormatDecIndent->isEnabled());
  // Each change is one undo step.
  f.Trigger(f.Frame->acEditUndo);
  EXPECT_EQ(f.Ed->Engine().Cursor.Par->Format().IndentLeft, width - 4000);
}

TEST(ShellCommands, ToggleButtonsFollowTheCaret) {
  TCommandFixture f(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ab{\\b cd}{\\i\\ul ef}{\\sub gh}\\par"
      "\\qc centred\\par}");
  struct Case {
    int64_t caret;
    QAction* down;  // the one style button down, or nullptr
    QAction* align;
  } cases[] = {
      {1, nullptr, f.Frame->acFormatAlignLeft},
      {3, f.Frame->acFormatBold, f.Frame->acFormatAlignLeft},
      {7, f.Frame->acFormatSubScript, f.Frame->acFormatAlignLeft},
      {11, nullptr, f.Frame->acFormatAlignCenter},
  };
  QAction* const styles[] = {f.Frame->acFormatBold,        f.Frame->acFormatItalic,
                             f.Frame->acFormatUnderline,   f.Frame->acFormatStrikeout,
                             f.Frame->acFormatSuperScript, f.Frame->acFormatSubScript};
  for (const Case& c : cases) {
    f.CaretTo(c.caret);
    // Comparing each button with c.down requires exactly that one button down, or none at all when
    // c.down is nullptr.
    for (QAction* a : styles)
      EXPECT_EQ(a->isChecked(), a == c.down) << c.caret << " " << a->objectName().toStdString();
    EXPECT_TRUE(c.align->isChecked()) << c.caret;
  }
  f.CaretTo(5);
  EXPECT_TRUE(f.Frame->acFormatItalic->isChecked());
  EXPECT_TRUE(f.Frame->acFormatUnderline->isChecked());

  // Superscript over subscript text: subscript goes, its button comes up.
  f.Ed->SelectRange(6, 2);
  f.Frame->UpdateActions();
  ASSERT_TRUE(f.Frame->acFormatSubScript->isChecked());
  f.Trigger(f.Frame->acFormatSuperScript);
  const TParagraph& par = *f.Ed->Engine().Body().First();
  // Masking with afsSuper | afsSub checks both that superscript is set and that subscript is
  // cleared, because the two are exclusive.
  EXPECT_EQ(par.Attr(6).Style & (afsSuper | afsSub), afsSuper);
  EXPECT_EQ(par.Attr(7).Style & (afsSuper | afsSub), afsSuper);
  EXPECT_FALSE(f.Frame->acFormatSubScript->isChecked());
  EXPECT_TRUE(f.Frame->acFormatSuperScript->isChecked());

  // Bold on a selection, and off again.
  f.Ed->SelectRange(0, 2);
  f.Trigger(f.Frame->acFormatBold);
  EXPECT_TRUE(par.Attr(0).Style & afsBold);
  EXPECT_TRUE(f.Frame->acFormatBold->isChecked());
  f.Trigger(f.Frame->acFormatBold);
  EXPECT_FALSE(par.Attr(1).Style & afsBold);
  EXPECT_TRUE(par.Attr(2).Style & afsBold);  // the rest keeps its own
}

TEST(ShellCommands, ButtonGroupsAreExclusive) {
  TCommandFixture f("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 text\\par}");
  f.CaretTo(0);
  QAction* const aligns[] = {f.Frame->acFormatAlignLeft, f.Frame->acFormatAlignCenter,
                             f.Frame->acFormatAlignRight, f.Frame->acFormatAlignJustify};
  // The index doubles as the Alignment value (left 0, center 1, right 2, justify 3). The repeated
  // 3 checks that triggering the button already down keeps it down instead of releasing it.
  for (int i : {2, 1, 3, 0, 3}) {
    f.Trigger(aligns[i]);
    EXPECT_EQ(f.Ed->Engine().Cursor.Par->Format().Alignment, i);
    // Exactly one alignment button may be down after every step.
    for (int j = 0; j < 4; ++j) EXPECT_EQ(aligns[j]->isChecked(), i == j) << i << " " << j;
  }
  // Bullets and numbering: at most one down, and both may be up.
  struct Step {
    QAction* action;
    int32_t style;
    bool bullet, numbering;
  } steps[] = {
      {f.Frame->acFormatBullet, 1, true, false},
      {f.Frame->acFormatNumbering, 6, false, true},
      {f.Frame->acFormatNumbering, 0, false, false},
  };
  for (const Step& s : steps) {
    f.Trigger(s.action);
    EXPECT_EQ(f.Ed->Engine().Cursor.Par->Format().NumberStyle, s.style);
    EXPECT_EQ(f.Frame->acFormatBullet->isChecked(), s.bullet);
    EXPECT_EQ(f.Frame->acFormatNumbering->isChecked(), s.numbering);
  }
}

TEST(ShellCommands, LineSpacingSetsTheParagraphAndFollowsTheCaret) {
  TCommandFixture f("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 one\\par\\sl480\\slmult1 two\\par}");
  QAction* const buttons[] = {f.Frame->acFormatLineSpacing1, f.Frame->acFormatLineSpacing15,
                              f.Frame->acFormatLineSpacing2, f.Frame->acFormatLineSpacing25,
                              f.Frame->acFormatLineSpacing3};
  // Returns the index of the only checked button, -1 when none is checked and 99 when more than
  // one is. A single EXPECT_EQ therefore catches both kinds of error.
  auto down = [&] {
    int at = -1;
    for (int i = 0; i < 5; ++i)
      if (buttons[i]->isChecked()) at = at < 0 ? i : 99;
    return at;
  };
  f.CaretTo(1);
  // The first paragraph sets no spacing, and that state shows as the 1.00 button.
  EXPECT_EQ(down(), 0);  // single spacing shows 1.00
  f.CaretTo(5);
  // \sl480\slmult1 in the file is twice the 240 of single spacing, and it shows as button 2.
  EXPECT_EQ(down(), 2);  // read from the file: double
  struct Case {
    int button;
    int32_t value;
    bool multiple;
  } cases[] = {{1, 360, true}, {4, 720, true}, {0, 240, false}, {3, 600, true}};
  const TParagraph& first = *f.Ed->Engine().Body().First();
  f.CaretTo(1);
  for (const Case& c : cases) {
    f.Trigger(buttons[c.button]);
    EXPECT_EQ(first.Format().SpaceBetween, c.value) << c.button;
    EXPECT_EQ((first.Format().Flags & pfMultSpace) != 0, c.multiple) << c.button;
    EXPECT_EQ(down(), c.button);
  }
  // Saved and read back as it was set; undo gives back single spacing.
  const std::string rtf = f.Frame->ActiveChild()->Editor().SaveToRtf();
  // The last button pressed was 2.5, so the saved RTF must carry \sl600\slmult1.
  EXPECT_NE(rtf.find("\\sl600\\slmult1"), std::string::npos) << rtf;
  // Four undos, one for each button press, lead back to the loaded state of 0 without pfMultSpace.
  // That is not the 240 written by the single button, yet it still shows as button 0.
  for (int i = 0; i < 4; ++i) f.Trigger(f.Frame->acEditUndo);
  EXPECT_EQ(first.Format().SpaceBetween, 0);
  EXPECT_EQ(first.Format().Flags & pfMultSpace, 0u);
  EXPECT_EQ(down(), 0);
}

TEST(ShellCommands, SelectCommandsSelectTheUnitAroundTheCaret) {
  TCommandFixture f(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 One. Two three! Four\\par"
      "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a1\\cell b1\\cell\\row"
      "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a2\\cell b2\\cell\\row\\pard end\\par}");
  struct Case {
    QAction* action;
    int64_t caret, selLength;  // selection before the command
    const char* expected;
  } cases[] = {
      {f.Frame->acEditSelectSentence, 10, 0, "Two three!"},
      {f.Frame->acEditSelectSentence, 5, 3, "Two three!"},
      {f.Frame->acEditSelectSentence, 17, 0, "Four"},
      {f.Frame->acEditSelectParagraph, 2, 0, "One. Two three! Four"},
      {f.Frame->acEditSelectLine, 2, 0, "One. Two three! Four"},
      {f.Frame->acEditSelectRow, 28, 0, "a2\nb2"},
      {f.Frame->acEditSelectTable, 28, 0, "a1\nb1\na2\nb2"},
      {f.Frame->acEditSelectPage, 2, 0, "One. Two three! Four\na1\nb1\na2\nb2\nend\n"},
  };
  for (const Case& c : cases) {
    f.Ed->SelectRange(c.caret, c.selLength);
    // The caret is set only for an empty range, so the 5-3 case starts the command from the
    // selected "Two".
    if (c.selLength == 0) f.Ed->SetCaretPosition(c.caret);
    f.Frame->UpdateActions();
    f.Trigger(c.action);
    // Each unit is read back through Selected. Cells join with "\n", and the page unit ends with
    // the final paragraph's break.
    EXPECT_EQ(f.Selected(), c.expected) << c.action->objectName().toStdString() << " " << c.caret;
  }
  // Outside a table the table units are disabled and select nothing.
  f.CaretTo(2);
  EXPECT_FALSE(f.Frame->acEditSelectTable->isEnabled());
  // Selecting a table row outside any table returns false and leaves no selection behind.
  EXPECT_FALSE(SelectUnit(*f.Ed, TSelectUnit::Row));
  EXPECT_FALSE(f.Ed->HasSelection());
}

TEST(ShellCommands, ViewCommandsChangeTheEditorView) {
  TCommandFixture f("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 text\\par}");
  // A new window starts in the normal view. Page layout selects wplayFullLayout and normal selects
  // wplayPageGap.
  EXPECT_TRUE(f.Frame->acViewNormal->isChecked());
  f.Trigger(f.Frame->acViewPageLayout);
  EXPECT_EQ(f.Ed->LayoutMode(), wplayFullLayout);
  EXPECT_FALSE(f.Frame->acViewNormal->isChecked());
  f.Trigger(f.Frame->acViewNormal);
  EXPECT_EQ(f.Ed->LayoutMode(), wplayPageGap);

  f.Trigger(f.Frame->acViewControlChars);
  EXPECT_TRUE(ControlCharsShown(*f.Ed));
  f.Trigger(f.Frame->acViewControlChars);
  EXPECT_FALSE(ControlCharsShown(*f.Ed));

  // Normal zoom resets an explicit 250 to 100. After page-width auto zoom, normal zoom also
  // switches auto zoom off.
  f.Ed->SetZooming(250);
  f.Trigger(f.Frame->acViewZoomNormal);
  EXPECT_EQ(f.Ed->Zooming(), 100);
  f.Trigger(f.Frame->acViewZoomPageWidth);
  EXPECT_EQ(f.Ed->AutoZoom(), wpAutoZoomWidth);
  f.Trigger(f.Frame->acViewZoomNormal);
  EXPECT_EQ(f.Ed->AutoZoom(), wpAutoZoomOff);
  EXPECT_EQ(f.Ed->Zooming(), 100);
}

}  // namespace
}  // namespace lumaro
