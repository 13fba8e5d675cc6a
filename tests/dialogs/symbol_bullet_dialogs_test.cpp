// The "Symbol" and "Bullets" dialogs on a real editor: Unicode blocks of a
// font beyond code 255, symbol fonts through their table, a click inserting one
// character in the grid's font as one undo step, Cancel inserting nothing, the
// detached picker only reporting; bullets and numbers added, edited and
// applied in one undo step.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "DialogTestSupport.h"
#include "dialogs/WPBltDlg.h"
#include "dialogs/WPSymDlg.h"
#include "model/WPNumbering.h"

namespace lumaro {
namespace {

// A face of the project's font packages, which the tests' font set-up holds.
const QString kFont = "DejaVu Sans";

// WPFontBlocks lists only the Unicode blocks the font covers: DejaVu Sans has Greek and Arrows but
// no CJK ideographs.
TEST(SymbolBlocks, AFontOffersItsBlocksBeyondLatin1) {
  test::QtTestApp();
  const std::vector<TWPUnicodeBlock> blocks = WPFontBlocks(kFont);
  auto has = [&](const char* name) {
    return std::any_of(blocks.begin(), blocks.end(),
                       [&](const TWPUnicodeBlock& b) { return QString(b.Name) == name; });
  };
  EXPECT_TRUE(has("Basic Latin"));
  EXPECT_TRUE(has("Greek and Coptic"));
  EXPECT_TRUE(has("Arrows"));
  EXPECT_FALSE(has("CJK Unified Ideographs"));
  const TWPUnicodeBlock greek{"Greek and Coptic", 0x370, 0x3FF};
  // WPBlockCharacters keeps only the code points in the block's bounds that the font has, so the
  // unassigned 0x378 is left out while Omega is present.
  const std::vector<char32_t> chars = WPBlockCharacters(kFont, greek);
  EXPECT_NE(std::find(chars.begin(), chars.end(), U'\u03A9'), chars.end());
  EXPECT_EQ(std::find(chars.begin(), chars.end(), char32_t{0x378}), chars.end());  // unassigned
}

// A symbol font reports a single block, 0x20 to 0xFF, and its grid shows each code through
// MapSymbolChar; a Unicode font shows the code itself.
TEST(SymbolBlocks, SymbolFontsShowTheirCodesThroughTheTable) {
  test::QtTestApp();
  const std::vector<TWPUnicodeBlock> blocks = WPFontBlocks("Wingdings");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].First, 0x20u);
  EXPECT_EQ(blocks[0].Last, 0xFFu);
  // The font name is spelled "Wingdings" and "WingDings" in this test, and both spellings give the
  // symbol font's results.
  const std::vector<char32_t> codes = WPBlockCharacters("WingDings", blocks[0]);
  EXPECT_NE(std::find(codes.begin(), codes.end(), U'l'), codes.end());
  EXPECT_EQ(WPShownCharacter("WingDings", U'l'), MapSymbolChar(TWPSymbolSet::Wingdings, U'l'));
  EXPECT_NE(WPShownCharacter("WingDings", U'l'), U'l');
  EXPECT_EQ(WPShownCharacter(kFont, U'l'), U'l');
}

// The fixture's editor, Run, P and UndoSteps come from test::DialogTest; P(1) holds "two" with the
// caret at its start, as the asserts below show.
class SymbolDialogTest : public test::DialogTest {
 protected:
  TWPSymbolDlg dlg;
};

TEST_F(SymbolDialogTest, AClickInsertsTheCharacterInTheGridsFontAsOneStep) {
  const TAttr before = ed->Engine().WritingAttr();
  // Run gets false because the click inside the grid closes the dialog itself.
  ASSERT_TRUE(Run<TWPSymbolForm>(
      dlg,
      [](TWPSymbolForm& f) {
        // When the dialog is attached to an editor, the OK button is hidden and a click inserts
        // directly.
        EXPECT_TRUE(f.btnOK->isHidden());
        f.SelectFont(kFont);
        f.cmbBlock->setCurrentIndex(f.cmbBlock->findText("Greek and Coptic"));
        const auto& codes = f.grid->Codes();
        const auto it = std::find(codes.begin(), codes.end(), U'\u03A9');
        ASSERT_NE(it, codes.end());
        // The character's index in the grid's code list gives its cell; CellOrigin plus (3,3)
        // lands inside that cell.
        const int index = static_cast<int>(it - codes.begin());
        QTest::mouseMove(f.grid, f.grid->CellOrigin(index) + QPoint(3, 3));
        QTest::mouseClick(f.grid, Qt::LeftButton, {}, f.grid->CellOrigin(index) + QPoint(3, 3));
      },
      false));  // the click closed it already
  EXPECT_EQ(std::u32string(P(1)->Text()), U"\u03A9two");
  const TAttr& a = P(1)->Attr(0);
  EXPECT_EQ(ed->Engine().Header().Font(a.Font).Name, "DejaVu Sans");
  EXPECT_EQ(ed->Engine().WritingAttr().Font, before.Font);  // the insertion attributes stay
  // The insertion is a single undo step, so one Undo restores "two".
  EXPECT_EQ(UndoSteps(), 1);
  ed->Undo();
  EXPECT_EQ(std::u32string(P(1)->Text()), U"two");
}

TEST_F(SymbolDialogTest, KeyboardAloneAndCancel) {
  // A key press only moves the grid's selection, so the run ends unapplied and nothing is
  // inserted.
  EXPECT_FALSE(Run<TWPSymbolForm>(
      dlg, [](TWPSymbolForm& f) { QTest::keyClick(f.grid, Qt::Key_Right); }, false));
  EXPECT_EQ(std::u32string(P(1)->Text()), U"two");
  EXPECT_EQ(UndoSteps(), 0);

  // OnShowDialog runs as the form opens; singleShot(0) defers the keys until the form's event loop
  // runs.
  dlg.OnShowDialog = [](TWPCustomAttrDlg&, QDialog& form) {
    QTimer::singleShot(0, &form, [&form] {
      auto& f = dynamic_cast<TWPSymbolForm&>(form);
      f.SelectFont(kFont);
      // Basic Latin starts at the space, so Home selects 32 and Right selects 33, "!".
      f.cmbBlock->setCurrentIndex(0);  // Basic Latin, from the space on
      QTest::keyClick(f.grid, Qt::Key_Home);
      QTest::keyClick(f.grid, Qt::Key_Right);  // "!"
      EXPECT_EQ(f.lblCode->text(), "33 (U+0021)");
      // Return inserts the selected character and closes the dialog, so Execute returns true.
      QTest::keyClick(f.grid, Qt::Key_Return);
    });
  };
  dlg.SetEditBox(ed.get());
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(std::u32string(P(1)->Text()), U"!two");
}

TEST_F(SymbolDialogTest, DetachedPickerOnlyReportsTheChoice) {
  // A detached picker reads its start font and character from these fields and writes the choice
  // back, without touching the editor.
  TWPSymbolDlg picker;
  picker.NotAttachedToEditBox = true;
  picker.UseOKButton = true;
  picker.FontName = "WingDings";
  picker.Character = "l";
  picker.OnShowDialog = [](TWPCustomAttrDlg&, QDialog& form) {
    QTimer::singleShot(0, &form, [&form] {
      auto& f = dynamic_cast<TWPSymbolForm&>(form);
      EXPECT_FALSE(f.btnOK->isHidden());
      EXPECT_EQ(f.grid->CurrentCode(), U'l');  // the given character is chosen
      QTest::keyClick(f.grid, Qt::Key_Right);
      // Space selects without closing, so the form is still visible until OK is clicked.
      QTest::keyClick(f.grid, Qt::Key_Space);  // selects only
      EXPECT_TRUE(f.isVisible());
      f.btnOK->click();
    });
  };
  ASSERT_TRUE(picker.Execute());
  // The font name may come back in another case, so it is compared in lower case.
  EXPECT_EQ(picker.FontName.toLower(), "wingdings");
  // Right from "l" selects the next code, "m".
  EXPECT_EQ(picker.Character, "m");
  EXPECT_EQ(std::u32string(P(1)->Text()), U"two");
}

class BulletDialogTest : public test::DialogTest {
 protected:
  TWPBulletDlg dlg;
  TWPRTFNumberingStyleCollection& Styles() { return ed->Engine().NumberStyles; }
};

TEST_F(BulletDialogTest, PagesHoldTheDocumentsStylesAndNoneComesFirst) {
  // The form is built directly on the editor without being shown, to inspect its pages.
  TWPBulletForm form(*ed);
  ASSERT_NE(form.pgBullets, nullptr);
  // Entries are indices into Styles(); the leading -1 is the "none" tile.
  EXPECT_EQ(form.pgBullets->Entries().front(), -1);
  EXPECT_EQ(form.pgNumbers->Entries().front(), -1);
  for (int e : form.pgBullets->Entries())
    if (e >= 0) EXPECT_EQ(form.Styles()[static_cast<size_t>(e)].Style, wp_bullet);
  for (int e : form.pgNumbers->Entries())
    if (e >= 0) EXPECT_NE(form.Styles()[static_cast<size_t>(e)].Style, wp_bullet);
  // Tiles run left to right, 62 apart, and wrap before the right edge.
  form.pgBullets->resize(402, 200);
  // Tiles are 60 by 80 at steps of 62, from a margin of 2. Tile 5 starts at 2 + 5*62 = 312 and
  // ends at 372; a seventh tile would end at 434, past 402, so tile 6 wraps to y 86.
  EXPECT_EQ(form.pgBullets->TileRect(0), QRect(2, 2, 60, 80));
  EXPECT_EQ(form.pgBullets->TileRect(1), QRect(64, 2, 60, 80));
  EXPECT_EQ(form.pgBullets->TileRect(5), QRect(312, 2, 60, 80));  // ends 30 from the edge
  EXPECT_EQ(form.pgBullets->TileRect(6), QRect(2, 86, 60, 80));
}

TEST_F(BulletDialogTest, ANewBulletIsAddedAndAppliedAsOneStep) {
  const int32_t stylesBefore = Styles().Count();
  ASSERT_TRUE(Run<TWPBulletForm>(
      dlg,
      [](TWPBulletForm& f) {
        // PickSymbol replaces the symbol picker: it is offered WingDings and answers "n".
        f.PickSymbol = [](QString& font, QString& character) {
          EXPECT_EQ(font, "WingDings");
          character = "n";
          return true;
        };
        f.NewBullet();
      },
      true));
  // The new style is appended, so it sits at the old count as its index.
  ASSERT_EQ(Styles().Count(), stylesBefore + 1);
  const TWPRTFNumberingStyle* s = Styles().Item(stylesBefore);
  EXPECT_EQ(s->Style, wp_bullet);
  EXPECT_EQ(s->TextB, "n");
  EXPECT_EQ(s->Font, "WingDings");
  EXPECT_EQ(s->Indent, 360);
  // Only the caret's paragraph is numbered; paragraph 0 keeps style 0.
  EXPECT_EQ(P(1)->NumberStyle, s->Number);
  EXPECT_EQ(P(0)->NumberStyle, 0);
  // Adding the style and applying it form one undo step, so one Undo removes both.
  EXPECT_EQ(UndoSteps(), 1);
  ed->Undo();
  EXPECT_EQ(Styles().Count(), stylesBefore);
  EXPECT_EQ(P(1)->NumberStyle, 0);
}

TEST_F(BulletDialogTest, EditingAStyleAndChoosingNoneAreUndoneTogether) {
  // Number the paragraph with the first number style.
  const TWPRTFNumberingStyle* number = nullptr;
  // The first group-0 style with wp_1 is picked from the document's own styles.
  for (int32_t i = 0; i < Styles().Count() && !number; ++i)
    if (Styles().Item(i)->Group == 0 && Styles().Item(i)->Style == wp_1) number = Styles().Item(i);
  ASSERT_NE(number, nullptr);
  const int32_t nr = number->Number;
  const std::string textA = number->TextA;
  ed->RunCommand([&] { return ed->Engine().ApplyNumbering({}, nr, true); });
  // Undo is cleared so that UndoSteps counts only the dialog's change.
  ed->Engine().UndoLink().ClearUndo();

  ASSERT_TRUE(Run<TWPBulletForm>(
      dlg,
      [&](TWPBulletForm& f) {
        ASSERT_GE(f.Selected(), 0);
        EXPECT_EQ(f.Styles()[static_cast<size_t>(f.Selected())].Number, nr);
        // EditValues replaces the style editor; returning true accepts the edited values.
        f.EditValues = [](TWPNumberStyleValues& v) {
          v.TextA = ")";
          v.Style = wp_lg_i;
          return true;
        };
        f.EditStyle(f.Selected());
        // The edit stays in force although "none" is then chosen for the paragraph.
        f.Select(-1);  // then none
      },
      true));
  EXPECT_EQ(Styles().Find(nr)->TextA, ")");
  EXPECT_EQ(Styles().Find(nr)->Style, wp_lg_i);
  EXPECT_EQ(P(1)->NumberStyle, 0);
  // The style edit and the numbering removal share one step, so one Undo restores both.
  EXPECT_EQ(UndoSteps(), 1);
  ed->Undo();
  EXPECT_EQ(Styles().Find(nr)->TextA, textA);
  EXPECT_EQ(Styles().Find(nr)->Style, wp_1);
  EXPECT_EQ(P(1)->NumberStyle, nr);
}

TEST_F(BulletDialogTest, CancelChangesNothing) {
  const int32_t stylesBefore = Styles().Count();
  EXPECT_FALSE(Run<TWPBulletForm>(
      dlg,
      [](TWPBulletForm& f) {
        f.EditValues = [](TWPNumberStyleValues&) { return true; };
        f.NewNumber();
        // NewNumber's defaults are ".)" with wp_1; they exist only in the form until OK.
        EXPECT_EQ(f.Styles().back().TextA, ".)");
        EXPECT_EQ(f.Styles().back().Style, wp_1);
      },
      false));
  // After Cancel, the form's new number style never reaches the document.
  EXPECT_EQ(Styles().Count(), stylesBefore);
  EXPECT_EQ(P(1)->NumberStyle, 0);
  EXPECT_EQ(UndoSteps(), 0);
}

}  // namespace
}  // namespace lumaro
