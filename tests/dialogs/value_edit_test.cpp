// TWPValueEdit: reading and showing values per unit with an explicit decimal
// separator, negatives, rounding, clamping, round trips, unit switches and the
// field's own keys.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "dialogs/WPUtil.h"
#include "qt/QtTestApp.h"

namespace lumaro {
namespace {

// Builds a format from a unit, a decimal separator and whether negatives may be read.
TWPValueFormat Fmt(TWPEditUnit unit, QChar sep = '.', bool negative = false) {
  TWPValueFormat f;
  f.Unit = unit;
  f.DecimalSeparator = sep;
  f.AllowNegative = negative;
  return f;
}

TEST(ValueRead, TableOfUnitsSeparatorsNegativesAndRounding) {
  struct Case {
    const char* text;
    TWPEditUnit unit;
    QChar sep;
    bool negative;
    int32_t expect;
    bool ok;
  };
  // An inch is 1440 twips, a cm about 566.929 and a point 20. Multiples use 240 per single line,
  // so 1.5 gives 360 and 0.5 is raised to 240. A value too large for int32 gives INT32_MAX. A
  // foreign separator ends the number, so "1,5" with "." reads as 1 in.
  const Case cases[] = {
      {"1.5 in", euInch, '.', false, 2160, true},
      {"1,5 in", euInch, ',', false, 2160, true},
      {"1,5 in", euInch, '.', false, 1440, true},  // the run stops at a foreign separator
      {"2.54 cm", euCm, '.', false, 1440, true},   // 2.54 x 566.929 = 1439.99
      {"1 cm", euCm, '.', false, 567, true},       // rounded, not truncated
      {"12 pt", euPt, '.', false, 240, true},
      {"12.5 pt", euPt, '.', false, 250, true},
      {"0.03 pt", euPt, '.', false, 1, true},  // 0.6 twips round to 1
      {"100 tw", euTwips, '.', false, 100, true},
      {"1.5", euMultiple, '.', false, 360, true},
      {"0.5", euMultiple, '.', false, 240, true},  // never below single spacing
      {"75 %", euPercent, '.', false, 75, true},
      {"  7", euStandard, '.', false, 7, true},
      {"-0.5 in", euInch, '.', true, -720, true},
      {"-0.5 in", euInch, '.', false, 0, false},  // "-" is not read where negatives are not allowed
      {"-3", euTwips, '.', true, -3, true},
      {"abc", euInch, '.', false, 0, false},
      {"", euCm, '.', false, 0, false},
      {"1.2.3 in", euInch, '.', false, 0, false},
      {"99999999999 in", euInch, '.', false, 2147483647, true},
  };
  for (const Case& c : cases) {
    bool ok = false;
    // ok reports whether any number was read; 0 comes with ok false.
    EXPECT_EQ(WPReadValue(c.text, Fmt(c.unit, c.sep, c.negative), &ok), c.expect)
        << c.text << " unit " << int{c.unit};
    EXPECT_EQ(ok, c.ok) << c.text;
  }
}

TEST(ValueText, TableOfDisplays) {
  struct Case {
    int32_t value;
    TWPEditUnit unit;
    QChar sep;
    const char* expect;
  };
  // Inch and cm show two decimals, and points are rounded to whole numbers: 250 twips is 12.5 pt,
  // shown as 13, and 249 is 12.45, shown as 12. -250 shows -13, so negatives round away from zero,
  // and multiples show no unit.
  const Case cases[] = {
      {1440, euTwips, '.', "1440 tw"}, {2160, euInch, '.', "1.50 in"},
      {2160, euInch, ',', "1,50 in"},  {1440, euCm, '.', "2.54 cm"},
      {250, euPt, '.', "13 pt"},       {249, euPt, '.', "12 pt"},  // rounded
      {-250, euPt, '.', "-13 pt"},     {75, euPercent, '.', "75 %"},
      {360, euMultiple, ',', "1,5"},   {7, euStandard, '.', "7"},
      {-720, euInch, '.', "-0.50 in"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WPValueText(c.value, Fmt(c.unit, c.sep)), QString(c.expect)) << c.expect;
  TWPValueFormat plain = Fmt(euTwips);
  // PlainInteger drops the unit suffix.
  plain.PlainInteger = true;
  EXPECT_EQ(WPValueText(1440, plain), "1440");
}

TEST(ValueText, ReadingTheDisplayGivesTheValueBackOnItsGridAndIsStableOffIt) {
  for (TWPEditUnit unit : {euTwips, euInch, euCm, euPt, euPercent, euMultiple, euStandard}) {
    for (QChar sep : {QChar('.'), QChar(',')}) {
      const TWPValueFormat f = Fmt(unit, sep, true);
      for (int32_t v : {0, 1, 144, 250, 567, 1000, 1440, 2835, 12345}) {
        // The value is clamped first so that it is one the format can hold.
        const int32_t value = WPClampValue(v, f);
        const QString shown = WPValueText(value, f);
        const int32_t back = WPReadValue(shown, f);
        // Shown again, the value read back shows the same text.
        EXPECT_EQ(WPValueText(back, f), shown) << int{unit} << " " << v;
      }
    }
  }
  // Values on the display's grid come back exactly.
  EXPECT_EQ(WPReadValue(WPValueText(2880, Fmt(euInch)), Fmt(euInch)), 2880);
  EXPECT_EQ(WPReadValue(WPValueText(1440, Fmt(euCm, ',')), Fmt(euCm, ',')), 1440);
  EXPECT_EQ(WPReadValue(WPValueText(240, Fmt(euPt)), Fmt(euPt)), 240);
  EXPECT_EQ(WPReadValue(WPValueText(480, Fmt(euMultiple)), Fmt(euMultiple)), 480);
}

TEST(ValueUnits, StepsAndSwitches) {
  // One step is 0.1 in for inch (144), about 0.1 cm for cm (56), 1 pt for points and half a line
  // for multiples (120).
  EXPECT_EQ(WPUnitStep(euTwips), 1);
  EXPECT_EQ(WPUnitStep(euInch), 144);
  EXPECT_EQ(WPUnitStep(euCm), 56);
  EXPECT_EQ(WPUnitStep(euPt), 20);
  EXPECT_EQ(WPUnitStep(euPercent), 1);
  EXPECT_EQ(WPUnitStep(euMultiple), 120);
  EXPECT_EQ(WPUnitStep(euStandard), 1);
  // Between length units the twips stay; 50 % becomes 1000 twips, which is 50 pt.
  EXPECT_EQ(WPConvertUnitValue(1440, euInch, euCm), 1440);  // a length stays
  EXPECT_EQ(WPConvertUnitValue(1440, euInch, euPercent), 100);
  EXPECT_EQ(WPConvertUnitValue(1440, euCm, euMultiple), 240);
  EXPECT_EQ(WPConvertUnitValue(360, euMultiple, euInch), 2160);  // 1.5 stays 1.5
  EXPECT_EQ(WPConvertUnitValue(50, euPercent, euPt), 1000);
  SetWPDialogUnit(euPt);
  // Points are not kept as the dialog unit; after this setting the unit reads as inch.
  EXPECT_EQ(WPDialogUnit(), euInch);
  SetWPDialogUnit(euCm);
  EXPECT_EQ(WPDialogUnit(), euCm);
}

class ValueEditTest : public ::testing::Test {
 protected:
  // Each test gets a shown, focused field with "," and cm, so the key events reach it.
  void SetUp() override {
    test::QtTestApp();
    ed = std::make_unique<TWPValueEdit>();
    ed->SetDecimalSeparator(',');
    ed->SetUnitType(euCm);
    ed->show();
    ed->setFocus();
  }
  std::unique_ptr<TWPValueEdit> ed;  // made once the application exists
};

TEST_F(ValueEditTest, AnUntouchedTextGivesBackTheExactValue) {
  // 1000 / 566.929 = 1.7639, shown as "1,76 cm"; reading "1,76 cm" alone would give 998, so the
  // field keeps the exact value while the text matches what it showed.
  ed->SetValue(1000);  // 1,76 cm
  EXPECT_EQ(ed->lineEdit()->text(), "1,76 cm");
  EXPECT_EQ(ed->Value(), 1000);
  ed->lineEdit()->setText("1,76 cm");  // typed as shown: still the same text
  EXPECT_EQ(ed->Value(), 1000);
  ed->lineEdit()->setText("1,5 cm");
  // 1.5 x 566.929 = 850.39, which rounds to 850.
  EXPECT_EQ(ed->Value(), 850);
}

TEST_F(ValueEditTest, KeysStepTheUnitAndTypingTakesOnlyNumbers) {
  ed->SetUnitType(euPt);
  ed->SetValue(240);
  QSignalSpy up(ed.get(), &TWPValueEdit::UpClick);
  // Up adds one point step, 20 twips, and emits UpClick.
  QTest::keyClick(ed.get(), Qt::Key_Up);
  EXPECT_EQ(ed->Value(), 260);
  EXPECT_EQ(up.count(), 1);
  QTest::keyClick(ed.get(), Qt::Key_Down);
  QTest::keyClick(ed.get(), Qt::Key_Down);
  EXPECT_EQ(ed->Value(), 220);
  ed->lineEdit()->clear();
  // Typing keeps only digits and the separator; "-" is dropped while negatives are off, leaving
  // 12.5 pt, which is 250.
  QTest::keyClicks(ed.get(), "1x2,5-");
  EXPECT_EQ(ed->lineEdit()->text(), "12,5");
  EXPECT_EQ(ed->Value(), 250);
  ed->SetAllowNegative(true);
  ed->lineEdit()->clear();
  QTest::keyClicks(ed.get(), "-3");
  // With negatives allowed, "-3" pt reads as -60.
  EXPECT_EQ(ed->Value(), -60);
}

TEST_F(ValueEditTest, NegativesAreClampedAndUnitSwitchesKeepTheLength) {
  ed->SetValue(-500);
  // With negatives off, SetValue clamps -500 to 0.
  EXPECT_EQ(ed->Value(), 0);
  ed->SetValue(1440);
  QSignalSpy changed(ed.get(), &TWPValueEdit::Change);
  // Switching from cm to inch keeps the 1440 twips and rewrites the text, emitting Change.
  ed->SetUnitType(euInch);
  EXPECT_EQ(ed->Value(), 1440);
  EXPECT_EQ(ed->lineEdit()->text(), "1,00 in");
  EXPECT_GE(changed.count(), 1);
  // Only letters read as 0 when the field is left.
  ed->lineEdit()->setText("abc");
  EXPECT_EQ(ed->Value(), 0);
}

}  // namespace
}  // namespace lumaro
