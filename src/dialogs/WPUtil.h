// TWPValueEdit, the unit-aware number field of the formatting dialogs, with the
// pure reading and display rules it follows and the process-wide dialog unit.
#pragma once

#include <QAbstractSpinBox>
#include <QString>
#include <cstdint>
#include <functional>

class QDialog;
class QDialogButtonBox;
class QPushButton;

namespace lumaro {

enum TWPEditUnit : uint8_t {
  euTwips = 0,
  euInch = 1,
  euCm = 2,
  euPt = 3,
  euPercent = 4,
  euMultiple = 5,  // line spacing in 240ths of a line (240 = single)
  euStandard = 6,  // a plain number
};
using TWPEditUnits = uint8_t;  // a set: bit (1 << unit)
inline constexpr TWPEditUnits UnitBit(TWPEditUnit u) {
  return static_cast<TWPEditUnits>(1u << u);
}
inline constexpr TWPEditUnits kDefaultEditUnits = UnitBit(euInch) | UnitBit(euCm) | UnitBit(euPt);

inline constexpr double kTwipsPerCm = 566.929;
inline constexpr int32_t kSingleSpacing = 240;

// How a value is read and shown.
struct TWPValueFormat {
  TWPEditUnit Unit = euInch;
  int Precision = 2;           // decimals of inch and cm
  bool AllowNegative = false;  // a leading "-" is read
  bool PlainInteger = false;   // twips without " tw"
  QChar DecimalSeparator = '.';
};

// The value of `text` in twips (percent, multiple and standard: their own
// numbers): the leading run of digits and decimal separators (after blanks and,
// when negatives are allowed, one "-") as a decimal number, scaled by the unit
// and rounded to the nearest integer, then clamped (WPClampValue). `ok` is
// false when no number could be read (the value is then 0).
int32_t WPReadValue(const QString& text, const TWPValueFormat& format, bool* ok = nullptr);
// The display text of `value`: "1440 tw", "1.00 in", "2.54 cm", "12 pt" (whole
// points, rounded), "100 %", "1.5" (multiple), "7" (standard).
QString WPValueText(int32_t value, const TWPValueFormat& format);
// Negative values become 0 unless allowed; a multiple is at least single spacing.
int32_t WPClampValue(int64_t value, const TWPValueFormat& format);
// The spin step of a unit: twips, percent, standard 1; inch 144; cm 56; pt 20;
// multiple 120.
int32_t WPUnitStep(TWPEditUnit unit);
// The value after switching the unit from `from` to `to`: into or out of
// percent and multiple the shown number stays (percent starts at 100, multiple
// at single spacing); between lengths the length stays.
int32_t WPConvertUnitValue(int32_t value, TWPEditUnit from, TWPEditUnit to);
// The locale's decimal separator.
QChar WPLocaleDecimalSeparator();

// The unit the paragraph and tab dialogs show lengths in (euCm or euInch). It
// starts as cm where the locale measures in metric units, else inch.
TWPEditUnit WPDialogUnit();
// Stores cm for euCm and inch for anything else.
void SetWPDialogUnit(TWPEditUnit unit);

// Makes the OK (the default button) and Cancel buttons of `dialog`, wired to
// accept and reject; the caller places them.
void WPMakeOkCancel(QDialog& dialog, QPushButton*& ok, QPushButton*& cancel);
// The same buttons in a button box.
QDialogButtonBox* WPOkCancelBox(QDialog& dialog, QPushButton*& ok, QPushButton*& cancel,
                                Qt::Orientation orientation = Qt::Horizontal);

class TWPValueEdit : public QAbstractSpinBox {
  Q_OBJECT

 public:
  explicit TWPValueEdit(QWidget* parent = nullptr);
  // The text field (dialogs and tests type into it).
  using QAbstractSpinBox::lineEdit;

  // ---- properties
  TWPEditUnit UnitType() const { return format_.Unit; }
  // Switches the unit, converting the value as WPConvertUnitValue does.
  void SetUnitType(TWPEditUnit unit);
  TWPEditUnits AvailableUnits = kDefaultEditUnits;
  int Precision() const { return format_.Precision; }
  void SetPrecision(int digits);
  bool AllowNegative() const { return format_.AllowNegative; }
  void SetAllowNegative(bool on);
  bool PlainInteger() const { return format_.PlainInteger; }
  void SetPlainInteger(bool on);
  // Whether typing is allowed (the spin buttons work either way).
  bool EditorEnabled() const { return editorEnabled_; }
  void SetEditorEnabled(bool on);
  // The separator read and shown; the locale's unless set (tests set it).
  QChar DecimalSeparator() const { return format_.DecimalSeparator; }
  void SetDecimalSeparator(QChar c);
  const TWPValueFormat& Format() const { return format_; }

  // ---- the value: twips, or the number of percent, multiple and standard.
  // Reading the shown text unchanged gives back the value last set, though the
  // text shows it rounded.
  int32_t Value();
  void SetValue(int32_t value);

  // May rewrite the display text of a value.
  std::function<void(TWPValueEdit&, QString& text)> OnFormatValue;

  void stepBy(int steps) override;
  // Wide enough for "-0000.00 cm" beside the spin buttons.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void UnitChange(lumaro::TWPValueEdit* sender);
  void UpClick();
  void DownClick();
  // The shown text changed (typed, stepped or set).
  void Change();

 protected:
  StepEnabled stepEnabled() const override;
  void keyPressEvent(QKeyEvent* ev) override;
  void focusOutEvent(QFocusEvent* ev) override;
  void contextMenuEvent(QContextMenuEvent* ev) override;

 private:
  // Reads the typed text when it changed since it was shown.
  void Interpret();
  void Show();

  TWPValueFormat format_;
  int32_t value_ = 0;
  QString shown_;
  bool editorEnabled_ = true;
};

}  // namespace lumaro
