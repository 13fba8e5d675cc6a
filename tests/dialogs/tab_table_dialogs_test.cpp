// The "Tabs" and "Insert Table" dialogs on a real editor: list texts per unit
// and separator, stops inserted, deleted and cleared in the dialog and applied
// to the selected paragraphs on OK as one undo step, Cancel changing nothing;
// the table indents per width and alignment, the width clamped, one undo step.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "DialogTestSupport.h"
#include "dialogs/WPTabdlg.h"
#include "dialogs/WPTblDlg.h"
#include "model/WPTables.h"

namespace lumaro {
namespace {

// The text is a glyph for the kind, a tab, then the position in the unit with two decimals and the
// given separator. 1134 twips is 2.00 cm, 20000 is 13.89 in, and a decimal stop adds the separator
// after its glyph.
TEST(TabEntryText, PositionsPerUnitAndSeparator) {
  EXPECT_EQ(WPTabEntryText({1440, tkLeft}, euInch, '.'), QString("\u2514\t    1.00 in"));
  EXPECT_EQ(WPTabEntryText({1134, tkRight}, euCm, ','), QString("\u2518\t    2,00 cm"));
  EXPECT_EQ(WPTabEntryText({20000, tkDecimal}, euInch, '.'), QString("\u2534.\t   13.89 in"));
}

class TabDialogTest : public test::DialogTest {
 protected:
  // The stops come from the paragraph through the header.
  std::vector<TWPTabStop> Tabs(int32_t par) {
    return ParagraphTabs(ed->Engine().Header(), *P(par));
  }
  TWPTabDlg dlg;
};

TEST_F(TabDialogTest, AParagraphWithoutStopsOpensWithAnEmptyList) {
  TWPTabForm form(*ed);
  EXPECT_EQ(form.lstTabs->count(), 0);
  // Insert stays disabled until a position is typed.
  EXPECT_FALSE(form.btnInsert->isEnabled());  // the position field is empty
  EXPECT_FALSE(form.btnDelete->isEnabled());
  // The default field shows the header's default tab stop.
  EXPECT_EQ(form.edDefault->Value(), ed->Engine().Header().DefaultTabstop());
}

TEST_F(TabDialogTest, OkAppliesTheEditedStopsToTheSelectedParagraphsAsOneStep) {
  // 0..6 reaches into paragraph 1, so both "one" and "two" get the stops.
  ed->SelectRange(0, 6);  // "one" and "two"
  ASSERT_TRUE(Run<TWPTabForm>(
      dlg,
      [](TWPTabForm& f) {
        f.edPosition->lineEdit()->setText("1 in");
        f.rbRight->setChecked(true);
        f.btnInsert->click();
        f.edPosition->lineEdit()->setText("0.5 in");
        f.rbLeft->setChecked(true);
        f.btnInsert->click();
        // A stop at 0 is not added, so the list keeps two entries.
        f.edPosition->lineEdit()->setText("0 in");  // ignored
        f.btnInsert->click();
        EXPECT_EQ(f.lstTabs->count(), 2);
        // The list is sorted by position: 0.5 in goes before 1 in and becomes the current row.
        EXPECT_EQ(f.lstTabs->currentRow(), 0);  // the one just inserted
        f.edDefault->lineEdit()->setText("1 in");
      },
      true));
  // 0.5 in is 720 twips and 1 in is 1440, in ascending order.
  const std::vector<TWPTabStop> expect{{720, tkLeft}, {1440, tkRight}};
  EXPECT_EQ(Tabs(0), expect);
  EXPECT_EQ(Tabs(1), expect);
  EXPECT_TRUE(Tabs(2).empty());
  EXPECT_EQ(ed->Engine().Header().DefaultTabstop(), 1440);
  EXPECT_EQ(UndoSteps(), 1);
  ed->Undo();
  EXPECT_TRUE(Tabs(0).empty());
  // The default tab stop was part of the same undo step, so it returns to 720.
  EXPECT_EQ(ed->Engine().Header().DefaultTabstop(), 720);
}

TEST_F(TabDialogTest, DeleteAndDeleteAllAndCancel) {
  TWPParChange c;
  c.Mask = TWPParChange::Tabs;
  c.TabsAdd = {{720, tkLeft}, {1440, tkCenter}, {2160, tkDecimal}};
  // Paragraph 1, the caret's, gets three stops; undo is then cleared so that only dialog steps
  // count.
  ed->RunCommand([&] { return ed->Engine().ApplyParFormat(c); });
  ed->Engine().UndoLink().ClearUndo();

  // Cancel leaves the stops and the undo alone.
  EXPECT_FALSE(Run<TWPTabForm>(
      dlg, [](TWPTabForm& f) { f.btnDeleteAll->click(); }, false));
  // Cancel discards the Delete all done in the form.
  EXPECT_EQ(Tabs(1).size(), 3u);
  EXPECT_EQ(UndoSteps(), 0);

  ASSERT_TRUE(Run<TWPTabForm>(
      dlg,
      [](TWPTabForm& f) {
        ASSERT_EQ(f.lstTabs->count(), 3);
        f.lstTabs->setCurrentRow(1);
        // Choosing a row fills the position field and the kind buttons from that stop.
        EXPECT_EQ(f.edPosition->Value(), 1440);  // the chosen entry fills the fields
        EXPECT_TRUE(f.rbCenter->isChecked());
        f.btnDelete->click();
      },
      true));
  EXPECT_EQ(Tabs(1), (std::vector<TWPTabStop>{{720, tkLeft}, {2160, tkDecimal}}));

  ASSERT_TRUE(Run<TWPTabForm>(
      dlg, [](TWPTabForm& f) { f.btnDeleteAll->click(); }, true));
  EXPECT_TRUE(Tabs(1).empty());
  // Each OK gives its own undo step.
  EXPECT_EQ(UndoSteps(), 2);
}

// The table takes percent of the width, clamped to 1..100; the rest becomes indents split by
// alignment. For 9001 at 33 %, (9001 - 2970.33) / 2 = 3015.3, giving 3015 on each side. At 1 %, 90
// remains as the table and 8910 goes to the far side.
TEST(TableIndents, WidthAndAlignment) {
  struct Case {
    int32_t width, percent;
    TWPTableAlign align;
    TWPTableIndents expect;
  };
  const Case cases[] = {
      {9000, 100, tbaCenter, {0, 0}},      {9000, 100, tbaLeft, {0, 0}},
      {9000, 100, tbaRight, {0, 0}},       {9000, 50, tbaCenter, {2250, 2250}},
      {9000, 50, tbaLeft, {0, 4500}},      {9000, 50, tbaRight, {4500, 0}},
      {9001, 33, tbaCenter, {3015, 3015}},  // (9001 - 2970.33) / 2 = 3015.3
      {9000, 150, tbaCenter, {0, 0}},       // at most 100 %
      {9000, 0, tbaLeft, {0, 8910}},        // at least 1 %
      {9000, -20, tbaRight, {8910, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WPTableIndents(c.width, c.percent, c.align), c.expect)
        << c.width << " " << c.percent << " " << int{c.align};
}

class TableDialogTest : public test::DialogTest {
 protected:
  TWPTableDlg dlg;
};

TEST_F(TableDialogTest, PresetsAndAClampedWidth) {
  ed->Engine().Header().UsedUnit = UnitCm;
  TWPTableForm form(*ed);
  EXPECT_EQ(form.windowTitle(), "Insert Table");
  EXPECT_EQ(form.spnColumns->value(), 2);
  EXPECT_EQ(form.spnRows->value(), 2);
  EXPECT_EQ(form.spnWidth->value(), 100);
  EXPECT_EQ(form.cmbAlign->currentText(), "Left");
  EXPECT_EQ(form.cmbBorder->currentText(), "Yes");
  EXPECT_EQ(WPDialogUnit(), euCm);
  // The spin boxes clamp: a width of 250 becomes 100 and 0 columns becomes 1.
  form.spnWidth->setValue(250);
  EXPECT_EQ(form.spnWidth->value(), 100);
  form.spnColumns->setValue(0);
  EXPECT_EQ(form.spnColumns->value(), 1);
}

TEST_F(TableDialogTest, OkSplitsTheParagraphAndInsertsACentredTableAsOneStep) {
  // "one" plus its break takes offsets 0 to 3, so offset 5 lies after the "t" of "two".
  ed->SetCaretPosition(5);  // "t|wo"
  const std::u32string before = ed->Engine().PlainText();
  ASSERT_TRUE(Run<TWPTableForm>(
      dlg,
      [](TWPTableForm& f) {
        f.spnColumns->setValue(3);
        f.spnRows->setValue(2);
        f.spnWidth->setValue(50);
        f.cmbAlign->setCurrentIndex(tbaCenter);
        f.cmbBorder->setCurrentIndex(1);
      },
      true));
  TWPRTFTextInput& e = ed->Engine();
  std::vector<TParagraph*> cells;
  for (TParagraph* p = P(0); p; p = p->Next())
    if (IsCell(p)) cells.push_back(p);
  // Three columns by two rows give 6 cells; the paragraph is split into "t" before the table and
  // "wo" after it.
  ASSERT_EQ(cells.size(), 6u);
  EXPECT_EQ(std::u32string(cells.front()->Prev()->Text()), U"t");
  EXPECT_EQ(std::u32string(cells.back()->Next()->Text()), U"wo");
  EXPECT_FALSE(cells.front()->Border.Present());
  const auto* table = dynamic_cast<const TWPTable*>(e.Tables.Current());
  ASSERT_NE(table, nullptr);
  // The expected indents come from the same function applied to the header's text width.
  const int32_t d = WPTableIndents(e.Header().TextWidth(), 50, tbaCenter).Left;
  EXPECT_GT(d, 0);
  EXPECT_EQ(table->LeftIndent, d);
  EXPECT_EQ(table->RightIndent, d);
  EXPECT_EQ(UndoSteps(), 1);
  ed->Undo();
  // One Undo removes the table and rejoins the split paragraph.
  EXPECT_EQ(e.PlainText(), before);
  for (TParagraph* p = P(0); p; p = p->Next()) EXPECT_FALSE(IsCell(p));
}

TEST_F(TableDialogTest, CancelInsertsNothing) {
  const std::u32string before = ed->Engine().PlainText();
  // With no action and false, the dialog is cancelled.
  EXPECT_FALSE(Run<TWPTableForm>(dlg, nullptr, false));
  EXPECT_EQ(ed->Engine().PlainText(), before);
  EXPECT_EQ(UndoSteps(), 0);
}

}  // namespace
}  // namespace lumaro
