// The find and replace dialogs on a real editor control: finding with wrap
// around, the replace button only replacing a selected match, Replace All over
// the document or the selection as one undo step, and read-only editors.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "control/WPRich.h"
#include "dialogs/WPFindDialogs.h"
#include "model/WPDocumentUndo.h"
#include "qt/QtTestApp.h"

namespace lumaro {
namespace {

// Fixture with a real editor holding "one two one" and "three one" as two paragraphs. The
// paragraph break counts as one character at 11, so "one" sits at absolute offsets 0, 8 and 18. A
// find dialog and a replace dialog both work on it.
class FindDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::QtTestApp();
    ed = std::make_unique<TWPRichText>();
    ed->ApplyDocumentWindowDefaults();
    ed->resize(600, 400);
    ed->InputString(U"one two one\rthree one");
    ed->SetModified(false);
    // The undo stack is emptied and the modified flag cleared, so each test sees exactly what a
    // dialog action added.
    ed->Engine().UndoLink().ClearUndo();
    ed->SetCaretPosition(0);
    findDialog = std::make_unique<TWPFindDialog>();
    replaceDialog = std::make_unique<TWPReplaceDialog>();
    // The replace dialog is converted to its TWPFindDialog base so that one loop wires both
    // dialogs to the same editor and the same report sink.
    for (TWPFindDialog* d : {findDialog.get(), static_cast<TWPFindDialog*>(replaceDialog.get())}) {
      d->Editor = [this]() -> TWPCustomRtfEdit* { return ed.get(); };
      // Each reported message is appended to reports, so tests can check whether a message was
      // reported and what it said.
      d->Report = [this](QWidget*, const QString& text) { reports << text; };
    }
  }
  std::u32string Text() { return ed->Engine().PlainText(); }
  // Answers the absolute selection start and the selection length, which the tests compare with
  // the match offsets above.
  std::pair<int64_t, int64_t> Selection() {
    return {ed->Engine().SelStartAbs(), ed->Engine().SelLength()};
  }

  std::unique_ptr<TWPRichText> ed;
  std::unique_ptr<TWPFindDialog> findDialog;
  std::unique_ptr<TWPReplaceDialog> replaceDialog;
  TWPFindDialog& find() { return *findDialog; }
  TWPReplaceDialog& replace() { return *replaceDialog; }
  QStringList reports;
};

// Matching ignores case here, so "ONE" finds "one". After the last match at 18, the next press
// wraps to 0 and only sets the status label; nothing is added to reports.
TEST_F(FindDialogTest, FindNextWalksDownThenWrapsOnceWithANote) {
  find().edFindText->setText("ONE");
  find().btnFindNext->click();
  EXPECT_EQ(Selection(), (std::pair<int64_t, int64_t>{0, 3}));
  find().btnFindNext->click();
  EXPECT_EQ(Selection(), (std::pair<int64_t, int64_t>{8, 3}));
  find().btnFindNext->click();
  EXPECT_EQ(Selection(), (std::pair<int64_t, int64_t>{18, 3}));
  EXPECT_TRUE(find().lblStatus->text().isEmpty());
  find().btnFindNext->click();
  EXPECT_EQ(Selection(), (std::pair<int64_t, int64_t>{0, 3}));
  EXPECT_EQ(find().lblStatus->text(), kSearchWrappedDown);
  EXPECT_TRUE(reports.isEmpty());
  // Up from the first match wraps to the last one.
  find().rbUp->setChecked(true);
  find().btnFindNext->click();
  EXPECT_EQ(Selection(), (std::pair<int64_t, int64_t>{18, 3}));
  find().btnFindNext->click();
  EXPECT_EQ(Selection(), (std::pair<int64_t, int64_t>{8, 3}));
}

// With match case on, "ONE" has no hit and is reported once. With whole word on, "on" only occurs
// inside "one", so a second report follows.
TEST_F(FindDialogTest, NothingFoundIsReportedAndCaseAndWholeWordCount) {
  find().edFindText->setText("ONE");
  find().chkMatchCase->setChecked(true);
  find().btnFindNext->click();
  EXPECT_EQ(reports, QStringList{kTextNotFound});
  find().chkMatchCase->setChecked(false);
  find().chkWholeWord->setChecked(true);
  find().edFindText->setText("on");
  find().btnFindNext->click();
  EXPECT_EQ(reports.size(), 2);
  find().edFindText->clear();
  EXPECT_FALSE(find().btnFindNext->isEnabled());  // an empty pattern finds nothing
}

TEST_F(FindDialogTest, ReplaceOnlyReplacesASelectedMatch) {
  replace().edFindText->setText("one");
  replace().edReplaceText->setText("1");
  ed->SelectRange(4, 3);  // "two": not a match, so the press only finds
  replace().btnReplace->click();
  EXPECT_EQ(Text(), U"one two one\nthree one");
  EXPECT_EQ(Selection(), (std::pair<int64_t, int64_t>{8, 3}));
  replace().btnReplace->click();  // now the selection is a match
  // The second press replaces the selected "one" at 8 with "1". The text shrinks by two
  // characters, so the following match moves from 18 to 16.
  EXPECT_EQ(Text(), U"one two 1\nthree one");
  EXPECT_EQ(Selection(), (std::pair<int64_t, int64_t>{16, 3}));  // the next one
  EXPECT_TRUE(ed->Modified());
  ed->Undo();
  EXPECT_EQ(Text(), U"one two one\nthree one");
}

TEST_F(FindDialogTest, ReplaceAllCoversTheDocumentOrTheSelection) {
  replace().edFindText->setText("one");
  replace().edReplaceText->setText("eins");
  // The caret at 12 lies after two of the matches, yet Replace All still changes all three.
  ed->SetCaretPosition(12);  // behind the caret too
  replace().btnReplaceAll->click();
  EXPECT_EQ(Text(), U"eins two eins\nthree eins");
  EXPECT_EQ(reports, QStringList{"3 replacements made."});
  EXPECT_TRUE(ed->Modified());
  // One Undo restores every replacement, and CanUndo turning false shows that all three were
  // recorded as a single step.
  ed->Undo();
  EXPECT_EQ(Text(), U"one two one\nthree one");
  EXPECT_FALSE(ed->CanUndo());

  ed->SelectRange(4, 10);  // "two one\nth"
  replace().btnReplaceAll->click();
  // Only the "one" at 8 lies inside the selection 4..13, so the matches at 0 and 18 stay
  // unchanged.
  EXPECT_EQ(Text(), U"one two eins\nthree one");
}

// A read-only editor still allows Find Next but disables both replace buttons. Calling ReplaceAll
// or Replace directly, even over a selected match, leaves the text unchanged.
TEST_F(FindDialogTest, ReadOnlyEditorsOfferNoReplacement) {
  ed->SetReadOnly(true);
  replace().edFindText->setText("one");
  replace().edReplaceText->setText("x");
  replace().Open();
  EXPECT_TRUE(replace().btnFindNext->isEnabled());
  EXPECT_FALSE(replace().btnReplace->isEnabled());
  EXPECT_FALSE(replace().btnReplaceAll->isEnabled());
  replace().ReplaceAll();
  ed->SelectRange(0, 3);
  replace().Replace();
  EXPECT_EQ(Text(), U"one two one\nthree one");
  replace().close();
}

// Open copies the selection into the find field when it lies within one paragraph. The selection
// from 0 to 14 crosses the break, so the typed "kept" stays.
TEST_F(FindDialogTest, OpenTakesAShortSelectionAsTheFindText) {
  ed->SelectRange(4, 3);
  find().Open();
  EXPECT_EQ(find().edFindText->text(), "two");
  ed->SelectRange(0, 15);  // crosses a paragraph end
  find().edFindText->setText("kept");
  find().Open();
  EXPECT_EQ(find().edFindText->text(), "kept");
  find().close();
}

}  // namespace
}  // namespace lumaro
