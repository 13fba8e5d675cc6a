// The "Paragraph Format" dialog on a real editor: opening reads the caret
// paragraph, OK applies indents, spacing and alignment as one undo step (also
// by keyboard alone), Cancel changes nothing, "Update" then Cancel takes its
// change back, a table cell has one space field, and the launcher refuses a
// read-only or missing editor.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "DialogTestSupport.h"
#include "dialogs/WpParPrp.h"
#include "model/WPTables.h"

namespace lumaro {
namespace {

using Form = TWPParagraphPropForm;

// Each test gets a fresh launcher. DialogTest's SetUp resets the dialog unit to inches and puts
// the caret in the second paragraph, which P(1) answers.
class ParagraphDialogTest : public test::DialogTest {
 protected:
  TWPParagraphPropDlg dlg;
};

// Lengths are in twips, 1440 per inch, so -360 reads as "-0.25 in". With pfMultSpace set,
// SpaceBetween is a multiple of 240, so 360 shows 1.5. A negative value is an exact height (-480
// gives 0.33 in). A positive one is a minimum (720 gives 0.50 in). Zero shows single spacing as
// 1.0.
TEST_F(ParagraphDialogTest, OpeningReadsTheCaretParagraph) {
  struct Case {
    int32_t spaceBetween;
    bool multiple;
    int kind;
    QString value;
  };
  const Case cases[] = {
      {360, true, skMultiple, "1.5"},
      {-480, false, skExactly, "0.33 in"},
      {720, false, skAtLeast, "0.50 in"},
      {0, false, skMultiple, "1.0"},
  };
  for (const Case& c : cases) {
    TParagraph* p = P(1);
    p->IndentFirst = -360;
    p->IndentLeft = 720;
    p->SpaceBetween = c.spaceBetween;
    p->Alignment = paralRight;
    if (c.multiple)
      p->Flags |= pfMultSpace;
    else
      p->Flags &= ~pfMultSpace;
    // The form is built straight from the editor for each case, so it reads the values just set
    // without going through the launcher.
    Form form(*ed);
    EXPECT_EQ(form.edFirst->Value(), -360);
    EXPECT_EQ(form.edFirst->lineEdit()->text(), "-0.25 in");
    EXPECT_EQ(form.edLeft->Value(), 720);
    EXPECT_EQ(form.cmbSpacing->currentIndex(), c.kind) << c.spaceBetween;
    EXPECT_EQ(form.edValue->lineEdit()->text(), c.value);
    EXPECT_EQ(form.cmbAlign->currentText(), "Right");
    EXPECT_FALSE(form.edAfter->isHidden());
  }
}

TEST_F(ParagraphDialogTest, OkAppliesEverythingAsOneUndoStep) {
  const std::function<void(Form&)> fill = [](Form& f) {
    f.edLeft->lineEdit()->setText("1.5 in");
    f.edFirst->lineEdit()->setText("-0.25 in");
    f.edBefore->SetValue(240);
    f.cmbSpacing->setCurrentIndex(skExactly);
    f.edValue->lineEdit()->setText("0.5 in");
    f.cmbAlign->setCurrentIndex(paralCenter);
  };
  ASSERT_TRUE(Run<Form>(dlg, fill, true));
  TParagraph* p = P(1);
  // 1.5 in is 2160 twips. The exact line height of 0.5 in is stored negated as -720, with
  // pfMultSpace cleared.
  EXPECT_EQ(p->IndentLeft, 2160);
  EXPECT_EQ(p->IndentFirst, -360);
  EXPECT_EQ(p->SpaceBefore, 240);
  EXPECT_EQ(p->SpaceBetween, -720);
  EXPECT_FALSE(p->Flags & pfMultSpace);
  EXPECT_EQ(p->Alignment, paralCenter);
  // Only the caret paragraph changes; the first paragraph keeps its zero indent.
  EXPECT_EQ(P(0)->IndentLeft, 0);
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_TRUE(ed->Modified());
  ed->Undo();
  // After the single undo, the second paragraph's whole format equals the first one's again, as it
  // did before the dialog ran.
  EXPECT_EQ(P(1)->Format(), P(0)->Format());
}

// Switching to At least shows 0 in the same length unit as Space before. Switching back to
// Multiple starts at 240, one line. A typed 0.5 is then stored as 240 with pfMultSpace set.
TEST_F(ParagraphDialogTest, MultipleBelowOneIsSingleSpacingAndLeavingItStartsAtZero) {
  ASSERT_TRUE(Run<Form>(
      dlg,
      [](Form& f) {
        f.cmbSpacing->setCurrentIndex(skAtLeast);
        EXPECT_EQ(f.edValue->UnitType(), f.edBefore->UnitType());
        EXPECT_EQ(f.edValue->Value(), 0);
        f.cmbSpacing->setCurrentIndex(skMultiple);
        EXPECT_EQ(f.edValue->Value(), 240);
        f.edValue->lineEdit()->setText("0.5");
      },
      true));
  EXPECT_EQ(P(1)->SpaceBetween, 240);
  EXPECT_TRUE(P(1)->Flags & pfMultSpace);
}

// The second run shows that Update applies the form at once (2 in becomes 2880). Cancel afterwards
// still restores the original format after both updates and leaves the undo stack empty.
TEST_F(ParagraphDialogTest, CancelChangesNothingAndCancelAfterUpdateTakesItBack) {
  const TWPParFormat before = P(1)->Format();
  EXPECT_FALSE(Run<Form>(
      dlg, [](Form& f) { f.edLeft->lineEdit()->setText("2 in"); }, false));
  EXPECT_EQ(P(1)->Format(), before);
  EXPECT_EQ(UndoSteps(), 0);

  EXPECT_FALSE(Run<Form>(
      dlg,
      [this](Form& f) {
        f.edLeft->lineEdit()->setText("2 in");
        f.btnUpdate->click();
        EXPECT_EQ(P(1)->IndentLeft, 2880);
        f.edLeft->lineEdit()->setText("3 in");
        f.btnUpdate->click();
      },
      false));
  EXPECT_EQ(P(1)->Format(), before);
  EXPECT_EQ(UndoSteps(), 0);
}

// Update followed by OK still yields a single undo step. With AutoUpdate set, the Update button is
// hidden; that second run is cancelled and its result is ignored.
TEST_F(ParagraphDialogTest, OkAfterUpdateAddsNoSecondStepAndAutoUpdateHidesTheButton) {
  ASSERT_TRUE(Run<Form>(
      dlg,
      [](Form& f) {
        EXPECT_FALSE(f.btnUpdate->isHidden());
        f.edRight->lineEdit()->setText("1 in");
        f.btnUpdate->click();
      },
      true));
  EXPECT_EQ(P(1)->IndentRight, 1440);
  EXPECT_EQ(UndoSteps(), 1);
  dlg.AutoUpdate = true;
  Run<Form>(
      dlg, [](Form& f) { EXPECT_TRUE(f.btnUpdate->isHidden()); }, false);
}

// Drives the form only through key events queued on its own event loop. The focus assertion
// accepts either focus on the Left field or an inactive window.
TEST_F(ParagraphDialogTest, WorksFromTheKeyboardAlone) {
  dlg.OnShowDialog = [](TWPCustomAttrDlg&, QDialog& form) {
    QTimer::singleShot(0, &form, [&form] {
      auto& f = dynamic_cast<Form&>(form);
      // Alt+L reaches the Left field through its label; typing replaces the text.
      QTest::keyClick(&f, Qt::Key_L, Qt::AltModifier);
      ASSERT_TRUE(f.edLeft->hasFocus() || !f.isActiveWindow());
      f.edLeft->lineEdit()->selectAll();
      QTest::keyClicks(f.edLeft, "1");
      QTest::keyClick(f.edLeft, Qt::Key_Up);  // + 0.10 in
      QTest::keyClick(f.edLeft, Qt::Key_Return);
    });
  };
  dlg.SetEditBox(ed.get());
  ASSERT_TRUE(dlg.Execute());
  // Typing 1 gives 1 in, or 1440 twips, and the Up key adds 0.10 in, or 144 twips. Return closes
  // the form with OK, so Execute answers true.
  EXPECT_EQ(P(1)->IndentLeft, 1440 + 144);
}

TEST_F(ParagraphDialogTest, ATableCellHasOneSpaceField) {
  ed->Engine().SetCaret(P(2), 0);
  // The table is inserted at the start of the third paragraph inside one editor command. The caret
  // then goes into the first cell paragraph found by walking the paragraph chain.
  ASSERT_TRUE(ed->RunCommand([&] {
    ed->Engine().InsertTable(2, 1);
    return TWPRepaint{};
  }));
  TParagraph* cell = nullptr;
  for (TParagraph* p = P(0); p; p = p->Next())
    if (IsCell(p)) cell = cell ? cell : p;
  ASSERT_NE(cell, nullptr);
  ed->Engine().SetCaret(cell, 0);
  ASSERT_TRUE(Run<Form>(
      dlg,
      [](Form& f) {
        EXPECT_TRUE(f.edAfter->isHidden());
        EXPECT_EQ(f.lblBefore->text(), "&Before / After:");
        f.edBefore->SetValue(120);
      },
      true));
  // In a cell the After field is hidden and the Before label covers both. The one value 120
  // therefore lands in both SpaceBefore and SpaceAfter.
  EXPECT_EQ(cell->SpaceBefore, 120);
  EXPECT_EQ(cell->SpaceAfter, 120);
}

// Without an editor, MayOpenDialog still answers true but Execute fails. With a read-only editor,
// both refuse and OnShowDialog is never called.
TEST_F(ParagraphDialogTest, NoEditorOrAReadOnlyOneOpensNothing) {
  EXPECT_TRUE(dlg.MayOpenDialog());
  EXPECT_FALSE(dlg.Execute());
  ed->SetReadOnly(true);
  bool shown = false;
  dlg.OnShowDialog = [&](TWPCustomAttrDlg&, QDialog&) { shown = true; };
  dlg.SetEditBox(ed.get());
  EXPECT_FALSE(dlg.MayOpenDialog());
  EXPECT_FALSE(dlg.Execute());
  EXPECT_FALSE(shown);
  // The launcher lets go of an editor that is destroyed.
  ed.reset();
  EXPECT_EQ(dlg.EditBox(), nullptr);
}

// Emitting UnitChange from one field switches the global dialog unit and every other length field.
// Here 1440 twips shows as 2.54 cm, while the line spacing field keeps euMultiple.
TEST_F(ParagraphDialogTest, AUnitChangeMovesEveryLengthFieldAndTheDialogUnit) {
  Form form(*ed);
  form.edLeft->SetValue(1440);
  form.edLeft->SetUnitType(euCm);
  emit form.edLeft->UnitChange(form.edLeft);
  EXPECT_EQ(WPDialogUnit(), euCm);
  EXPECT_EQ(form.edRight->UnitType(), euCm);
  EXPECT_EQ(form.edFirst->UnitType(), euCm);
  EXPECT_EQ(form.edValue->UnitType(), euMultiple);  // line spacing stays a multiple
  EXPECT_EQ(form.edLeft->lineEdit()->text(), "2.54 cm");
  // The next dialog opens in cm.
  Form next(*ed);
  // The dialog unit is global, so a second form opens in cm. DialogTest's SetUp sets it back to
  // inches before the next test.
  EXPECT_EQ(next.edBefore->UnitType(), euCm);
}

}  // namespace
}  // namespace lumaro
