// Tests of the frame's font, colour, case, number, Insert, Table and Zoom commands in
// the real frame: their enable rules, what each does to the document through its menu
// entry or shortcut, one undo step each, the Undo hint, and the keyboard access to the
// menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include "ShellTestSupport.h"
#include "app/RichTextEditorHost.h"
#include "app/TextCommands.h"
#include "control/WPRich.h"

namespace lumaro {
namespace {

using test::TShellFixture;

// The document most tests start from: one Arial paragraph "word 1994 here" at \fs22, which RTF
// counts in half points and so gives the size 11 the tests expect back, then a one-row table with
// the cells "one" and "two", then a paragraph "end". Offsets 0 to 13 are the first paragraph's
// text, so offset 4 is the blank between "word" and "1994" and offsets 5 to 8 are "1994".
constexpr const char* kTableRtf =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 word 1994 here\\par"
    "\\trowd\\cellx2000\\cellx4000\\pard\\intbl one\\cell two\\cell\\row\\pard end\\par}";

// Opens a new child window in the real frame and reaches the rich text control behind its editor;
// each test that uses it works on that one child.
struct TTextFixture : TShellFixture {
  TWPRichText* Ed = nullptr;
  explicit TTextFixture(std::string_view rtf = kTableRtf) {
    Frame->FileNew();
    // A dynamic_cast to a reference throws std::bad_cast, so a child whose editor is another kind
    // of host fails the fixture at once instead of yielding a bad pointer.
    Ed = &dynamic_cast<TRichTextEditorHost&>(Frame->ActiveChild()->Editor()).Control();
    // An empty rtf keeps the blank document FileNew made, which the keyboard test needs so that
    // the first paragraph's length starts at 0.
    if (!rtf.empty()) Frame->ActiveChild()->Editor().LoadFromBytes(rtf, "doc.rtf");
    // Enable states are refreshed by hand after loading, so the first isEnabled check already sees
    // the loaded document.
    Frame->UpdateActions();
  }
  TParagraph* First() { return Ed->Engine().Body().First(); }
  // Converts the first paragraph's UTF-32 text through QString into UTF-8, so results compare with
  // narrow literals such as "a©€b".
  std::string FirstText() {
    const auto t = First()->Text();
    return QString::fromStdU32String(std::u32string(t)).toStdString();
  }
  // Places the caret at start before selecting, then refreshes the actions so enable rules and the
  // font boxes follow the new selection; a length of 0 leaves a bare caret.
  void Select(int64_t start, int64_t length) {
    Ed->SetCaretPosition(start);
    Ed->SelectRange(start, length);
    Frame->UpdateActions();
  }
  // Fails with the action's object name if it is disabled, so a test never triggers a silent
  // no-op; being an ASSERT in a void helper it only leaves Trigger and the test goes on. Actions
  // are refreshed afterwards so Undo's state and tool tip describe the step just made.
  void Trigger(QAction* a) {
    ASSERT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    a->trigger();
    Frame->UpdateActions();
  }
  // The menu bar's entry (by its caption without "&") holding `action`, or nullptr.
  QMenu* MenuHolding(QAction* action) {
    // Only menus hanging from the menu bar's own entries are searched, in bar order, and the first
    // one holding the action is returned.
    for (QAction* top : Frame->menuBar()->actions())
      if (QMenu* m = top->menu(); m && Holds(m, action)) return m;
    return nullptr;
  }
  // Depth-first search through submenus, so an action two levels down still counts for its top
  // menu.
  static bool Holds(QMenu* m, QAction* action) {
    for (QAction* a : m->actions())
      if (a == action || (a->menu() && Holds(a->menu(), action))) return true;
    return false;
  }
};

// Checks the enable rules twice: on a frame with no document, where every listed action and both
// font boxes are off, and on the table document across four caret and selection cases.
TEST(ShellTextCommands, EnableRulesFollowDocumentSelectionAndTable) {
  TShellFixture none;
  TfrmMain& n = *none.Frame;
  for (QAction* a :
       {n.acFormatFont, n.acFormatFontColor, n.acFormatUppercase, n.acFormatNumberToText,
        n.acInsertPageBreak, n.acInsertChars[0], n.acInsertTextFields[0], n.acInsertGraphic,
        n.acTableAddRow, n.acTableCombineCells, n.acViewZoom, n.acEditUndo, n.acEditRedo})
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  EXPECT_FALSE(n.FontNameBox->isEnabled());
  EXPECT_FALSE(n.FontSizeBox->isEnabled());

  TTextFixture f;
  TfrmMain& m = *f.Frame;
  // selection says whether the case and number commands should be on, table whether the table
  // commands should be; offset 16 lies past the 14 characters of the first paragraph, inside the
  // cell "one".
  struct Case {
    const char* what;
    int64_t start, length;
    bool selection, table;
  } cases[] = {
      {"caret in text", 0, 0, false, false},
      {"a word selected", 0, 4, true, false},
      {"blanks selected", 4, 1, false, false},
      {"caret in a cell", 16, 0, false, true},
  };
  for (const Case& c : cases) {
    f.Select(c.start, c.length);
    // Formatting, insertion and zoom stay on whenever a document is open, whatever the selection.
    for (QAction* a :
         {m.acFormatFont, m.acFormatFontColor, m.acFormatHighLightColor, m.acInsertPageBreak,
          m.acInsertChars[8], m.acInsertTextFields[5], m.acInsertDateAndTime, m.acViewZoom})
      EXPECT_TRUE(a->isEnabled()) << c.what << " " << a->objectName().toStdString();
    // The case and number commands need a selection holding more than blanks: the "blanks
    // selected" case covers only the space at offset 4 and expects them off.
    for (QAction* a : {m.acFormatUppercase, m.acFormatLowercase, m.acFormatNumberToText,
                       m.acFormatNumberToRomanNumerals})
      EXPECT_EQ(a->isEnabled(), c.selection) << c.what << " " << a->objectName().toStdString();
    // Table commands follow only whether the caret is in a cell, with or without a selection.
    for (QAction* a : {m.acTableAddRow, m.acTableAddColumn, m.acTableDeleteRow,
                       m.acTableDeleteColumn, m.acTableSplitCells, m.acTableCombineCells})
      EXPECT_EQ(a->isEnabled(), c.table) << c.what << " " << a->objectName().toStdString();
  }
  // A fresh document has no step to undo.
  EXPECT_FALSE(m.acEditUndo->isEnabled());
  // With no step the tool tip is the bare word; after a step it gains an "Undo: " prefix, as the
  // font test checks.
  EXPECT_EQ(m.acEditUndo->toolTip(), "Undo");
}

TEST(ShellTextCommands, FontDialogChangesTheSelectionInOneStep) {
  TTextFixture f;
  f.Select(0, 4);
  // The choice pushed onto Dialogs.Fonts is what the font dialog answers when acFormatFont runs;
  // Italic stays unset so the test can see that unchosen styles are not added.
  TFontChoice font;
  font.Name = "Courier New";
  font.Size = 20;
  font.Color = WPRGB(255, 0, 0);
  font.Bold = font.Underline = true;
  f.Dialogs.Fonts.push_back(font);
  f.Trigger(f.Frame->acFormatFont);
  TWPRTFTextInput& e = f.Ed->Engine();
  // Attr(0) is the first character of the selected "word"; its Font and Color are resolved through
  // the header before comparing, not compared as raw values.
  const TAttr a = f.First()->Attr(0);
  EXPECT_EQ(e.Header().Font(a.Font).Name, "Courier New");
  EXPECT_EQ(a.Size, 20);
  EXPECT_EQ(e.Header().ColorOf(a.Color), WPRGB(255, 0, 0));
  EXPECT_TRUE(a.Has(afsBold) && a.Has(afsUnderline));
  EXPECT_FALSE(a.Has(afsItalic));
  EXPECT_EQ(f.First()->Attr(4).Size, 11);  // behind the selection: unchanged
  // The boxes follow the selection's format; Undo names the step.
  EXPECT_EQ(f.Frame->FontNameBox->currentText(), "Courier New");
  EXPECT_EQ(f.Frame->FontSizeBox->currentText(), "20");
  EXPECT_TRUE(f.Frame->acEditUndo->isEnabled());
  EXPECT_TRUE(f.Frame->acEditUndo->toolTip().startsWith("Undo: "))
      << f.Frame->acEditUndo->toolTip().toStdString();
  // A single Undo must restore size 11, both styles and the Arial name together.
  f.Trigger(f.Frame->acEditUndo);  // one step takes everything back
  const TAttr back = f.First()->Attr(0);
  EXPECT_EQ(back.Size, 11);
  EXPECT_FALSE(back.Has(afsBold) || back.Has(afsUnderline));
  EXPECT_EQ(e.Header().Font(back.Font).Name, "Arial");

  // Sizes the document cannot hold are refused with a message; nothing changes.
  for (int size : {0, 1638, 256}) {
    // Shown is cleared before each attempt, so the count of exactly one message belongs to that
    // size; after the Undo above the first character is back at 11, which each refusal must leave.
    font.Size = size;
    f.Dialogs.Fonts.push_back(font);
    f.Dialogs.Shown.clear();
    f.Trigger(f.Frame->acFormatFont);
    ASSERT_EQ(f.Dialogs.Shown.size(), 1u) << size;
    EXPECT_TRUE(f.Dialogs.Shown[0].startsWith("warning: ")) << size;
    EXPECT_EQ(f.First()->Attr(0).Size, 11) << size;
  }
}

// setEditText followed by an emitted textActivated acts as the user typing a size and confirming
// it; the box applies it to the selected "word".
TEST(ShellTextCommands, SizeBoxAndColourMenusApplyToTheSelection) {
  TTextFixture f;
  f.Select(0, 4);
  QComboBox* size = f.Frame->FontSizeBox;
  size->setEditText("14");
  emit size->textActivated("14");
  EXPECT_EQ(f.First()->Attr(0).Size, 14);
  f.Dialogs.Shown.clear();
  size->setEditText("0");  // would make the text vanish
  emit size->textActivated("0");
  // The refused 0 leaves the earlier 14 in place and shows exactly one message.
  EXPECT_EQ(f.First()->Attr(0).Size, 14);
  EXPECT_EQ(f.Dialogs.Shown.size(), 1u);
  // Letters cannot be typed into the box.
  QTest::keyClicks(size->lineEdit(), "ab");
  EXPECT_FALSE(size->currentText().contains('a'));

  // The colour menu's entries: sixteen colours, the current one checked; choosing Red
  // colours the selection.
  QMenu* menu = f.Frame->FontColorButton->menu();
  // Entry 9 is checked by its caption before it is used, so a reordered list fails here rather
  // than at the colour check.
  ASSERT_EQ(menu->actions().size(), 16);
  EXPECT_EQ(menu->actions()[9]->text(), "Red");
  menu->actions()[9]->trigger();
  const TTextHeader& h = f.Ed->Engine().Header();
  EXPECT_EQ(h.ColorOf(f.First()->Attr(0).Color), WPRGB(255, 0, 0));
  // The frame keeps the last applied colour in FontColor and ticks the matching entry, read back
  // through a fresh menu() call.
  EXPECT_EQ(f.Frame->FontColor, QColor(255, 0, 0));
  EXPECT_TRUE(f.Frame->FontColorButton->menu()->actions()[9]->isChecked());
  // The highlight button is on no bar at start, and hidden: shown as a bare child of the
  // frame it covered the File and Edit menus.
  EXPECT_FALSE(f.Frame->HighlightButton->isVisibleTo(f.Frame.get()));
  // Highlight through its dialog.
  f.Dialogs.Colors.push_back(QColor(255, 255, 0));
  // The colour queued in Dialogs.Colors answers the highlight dialog; the result lands in BGColor,
  // resolved through the header like the text colour.
  f.Trigger(f.Frame->acFormatHighLightColor);
  EXPECT_EQ(h.ColorOf(f.First()->Attr(0).BGColor), WPRGB(255, 255, 0));
}

TEST(ShellTextCommands, CaseAndNumberCommandsReplaceTheSelection) {
  TTextFixture f;
  f.Select(0, 4);
  // Uppercase makes one step that the next Undo takes back whole.
  f.Trigger(f.Frame->acFormatUppercase);
  EXPECT_EQ(f.FirstText(), "WORD 1994 here");
  f.Trigger(f.Frame->acEditUndo);
  EXPECT_EQ(f.FirstText(), "word 1994 here");
  // Offsets 5 to 8 are "1994", which becomes MCMXCIV in place; the paragraph grows by three
  // characters and " here" moves along.
  f.Select(5, 4);
  f.Trigger(f.Frame->acFormatNumberToRomanNumerals);
  EXPECT_EQ(f.FirstText(), "word MCMXCIV here");
  f.Select(0, 4);
  f.Trigger(f.Frame->acFormatLowercase);  // nothing to lower: no step, no change
  EXPECT_EQ(f.FirstText(), "word MCMXCIV here");

  // A second fixture with its own document: offsets 2 and 3 are "21", spelled out as "twenty one".
  TTextFixture g("{\\rtf1\\ansi x 21 y\\par}");
  g.Select(2, 2);
  g.Trigger(g.Frame->acFormatNumberToText);
  EXPECT_EQ(g.FirstText(), "x twenty one y");
}

TEST(ShellTextCommands, InsertCommandsPutTheirTextAtTheCaret) {
  TTextFixture f("{\\rtf1\\ansi ab\\par}");
  f.Select(1, 0);
  f.Trigger(f.Frame->acInsertChars[0]);  // Copyright
  f.Trigger(f.Frame->acInsertChars[4]);  // Euro
  EXPECT_EQ(f.FirstText(), "a©€b");
  f.Dialogs.Picks.push_back(1);  // dd.mm.yyyy
  f.Trigger(f.Frame->acInsertDateAndTime);
  // The dialog offers 20 formats; the expected text takes entry 1 from that same list, so the test
  // does not depend on today's date.
  ASSERT_EQ(f.Dialogs.PickLists.size(), 1u);
  EXPECT_EQ(f.Dialogs.PickLists[0].size(), 20);
  EXPECT_EQ(f.FirstText(), "a©€" + f.Dialogs.PickLists[0][1].toStdString() + "b");
  f.Trigger(f.Frame->acInsertDateAndTime);  // cancelled: nothing
  EXPECT_EQ(f.FirstText(), "a©€" + f.Dialogs.PickLists[0][1].toStdString() + "b");

  TTextFixture g("{\\rtf1\\ansi ab\\par}");
  g.Select(1, 0);
  g.Trigger(g.Frame->acInsertTextFields[0]);  // PAGE
  // A field is one object character: the paragraph grows from 2 to 3, the field sits at offset 1,
  // and its name appears in the saved RTF.
  ASSERT_EQ(g.First()->Length(), 3);
  EXPECT_TRUE(g.First()->Attr(1).Has(afsIsObject));
  EXPECT_NE(g.Frame->ActiveChild()->Editor().SaveToRtf().find("PAGE"), std::string::npos);
  // The page break adds exactly one paragraph, the second one, flagged pfPageBreak, and one Undo
  // removes it.
  const int32_t pars = g.Ed->Engine().Body().Count();
  g.Trigger(g.Frame->acInsertPageBreak);  // a new paragraph on a new page
  ASSERT_EQ(g.Ed->Engine().Body().Count(), pars + 1);
  EXPECT_TRUE(g.First()->Next()->Flags & pfPageBreak);
  g.Trigger(g.Frame->acEditUndo);
  EXPECT_EQ(g.Ed->Engine().Body().Count(), pars);
}

TEST(ShellTextCommands, TableCommandsChangeTheCaretTable) {
  TTextFixture f;
  f.Select(16, 0);  // in "one"
  const int before = f.Ed->Engine().Body().Count();
  // The new row brings one paragraph per cell of the two-cell row, hence before + 2; after Undo a
  // new column adds one cell to the only row, hence before + 1.
  f.Trigger(f.Frame->acTableAddRow);
  EXPECT_EQ(f.Ed->Engine().Body().Count(), before + 2);
  f.Trigger(f.Frame->acEditUndo);
  EXPECT_EQ(f.Ed->Engine().Body().Count(), before);
  f.Trigger(f.Frame->acTableAddColumn);
  EXPECT_EQ(f.Ed->Engine().Body().Count(), before + 1);
}

TEST(ShellTextCommands, SentenceSelectionStaysWithinTheText) {
  // "First one." spans offsets 0 to 9, "Second one!" 11 to 21 and "Last without end" 23 to 38;
  // caret 39 is the end of the text, and the last sentence, which has no end mark, must still be
  // found without running past it.
  TTextFixture f("{\\rtf1\\ansi First one. Second one! Last without end\\par}");
  struct Case {
    int64_t caret;
    const char* sentence;
  } cases[] = {{0, "First one."},
               {3, "First one."},
               {13, "Second one!"},
               {30, "Last without end"},
               {39, "Last without end"}};
  for (const Case& c : cases) {
    f.Select(c.caret, 0);
    f.Trigger(f.Frame->acEditSelectSentence);
    // SelectedText is UTF-32 and is turned into UTF-8 for the comparison; the caret is streamed as
    // context on failure.
    EXPECT_EQ(QString::fromStdU32String(f.Ed->SelectedText()).toStdString(), c.sentence) << c.caret;
  }
}

// FileDialogFolder is expected to prefer the folder of its first argument, fall back to the second
// (a file's folder, or a folder itself), and end at the home folder when neither names an existing
// place, as with "Untitled" and a path under the absent "gone" folder.
TEST(ShellTextCommands, FileDialogsOpenInTheDocumentsFolder) {
  const std::filesystem::path dir = test::ScratchDir();
  const QString folder = QString::fromStdString(dir.string());
  const QString doc = QString::fromStdString((dir / "letter.rtf").string());
  const QString gone = QString::fromStdString((dir / "gone" / "x.rtf").string());
  EXPECT_EQ(FileDialogFolder(doc, "/tmp/other.rtf"), QFileInfo(doc).absolutePath());
  EXPECT_EQ(FileDialogFolder("", doc), QFileInfo(doc).absolutePath());
  EXPECT_EQ(FileDialogFolder("", folder), QFileInfo(folder).absoluteFilePath());
  EXPECT_EQ(FileDialogFolder("Untitled", gone), QDir::homePath());
  EXPECT_EQ(FileDialogFolder("", ""), QDir::homePath());
}

// Inputs queue the zoom dialog's answers: "150" sets 150 percent, "abc" leaves it and shows a
// message starting "error: ".
TEST(ShellTextCommands, ZoomTakesAnIntegerOrShowsTheError) {
  TTextFixture f;
  f.Dialogs.Inputs.push_back("150");
  f.Trigger(f.Frame->acViewZoom);
  EXPECT_EQ(f.Ed->Zooming(), 150);
  f.Dialogs.Inputs.push_back("abc");
  f.Trigger(f.Frame->acViewZoom);
  EXPECT_EQ(f.Ed->Zooming(), 150);
  ASSERT_FALSE(f.Dialogs.Shown.empty());
  EXPECT_TRUE(f.Dialogs.Shown.back().startsWith("error: "));
}

TEST(ShellTextCommands, MenusHoldTheCommandsWhereThePartsSay) {
  TTextFixture f;
  TfrmMain& m = *f.Frame;
  // Captions keep the "&" of their access key, because title() returns them as set on the menu.
  const std::pair<QAction*, const char*> places[] = {
      {m.acFormatFont, "F&ormat"},      {m.acFormatUppercase, "F&ormat"},
      {m.acInsertPageBreak, "&Insert"}, {m.acInsertTextFields[3], "&Insert"},
      {m.acInsertChars[2], "&Insert"},  {m.acTableSplitCells, "T&able"},
  };
  for (const auto& [action, menu] : places) {
    QMenu* holder = f.MenuHolding(action);
    ASSERT_NE(holder, nullptr) << action->objectName().toStdString();
    EXPECT_EQ(holder->title(), menu) << action->objectName().toStdString();
  }
}

// The frame is shown, made the active window and waited for, so the key events below reach
// shortcuts and menus as in real use.
TEST(ShellTextCommands, KeyboardReachesTheMenusAndUndoAfterTyping) {
  TTextFixture f("");
  f.Frame->show();
  QApplication::setActiveWindow(f.Frame.get());
  f.Ed->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.Frame.get()));

  // Typing, then Ctrl+Z at once: the typed text is one step Undo takes.
  QTest::keyClicks(f.Ed, "abc");
  // Ctrl+Z follows the typing with no event loop turn in between; the empty paragraph shows the
  // still-held "abc" was taken back as a whole.
  QTest::keyClick(f.Ed, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(f.First()->Length(), 0);

  // Alt with a menu's access key opens that menu; nothing is typed.
  QTest::keyClick(f.Ed, Qt::Key_O, Qt::AltModifier);  // F&ormat
  // An opened menu is the application's active popup widget; it is closed before the next key so
  // keys go to the editor again.
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(qobject_cast<QMenu*>(popup)->title(), "F&ormat");
  popup->close();
  // Length 0 shows the Alt+O press was not typed as text.
  EXPECT_EQ(f.First()->Length(), 0);
  // F10 moves to the menu bar (its first menu opens).
  f.Ed->setFocus();
  // F10 is sent to the editor after focus is put back on it; the first menu, "&File", must open.
  QTest::keyClick(f.Ed, Qt::Key_F10);
  popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(qobject_cast<QMenu*>(popup)->title(), "&File");
  popup->close();
}

}  // namespace
}  // namespace lumaro
