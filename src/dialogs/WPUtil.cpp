// TWPValueEdit and the reading and display rules of its values.
#include "dialogs/WPUtil.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <limits>

namespace lumaro {

namespace {

// Twips (or the unit's own number) per shown unit.
double UnitScale(TWPEditUnit unit) {
  // Twips, percent and standard scale by 1, so their numbers pass through unchanged.
  switch (unit) {
    case euInch:
      return 1440.0;
    case euCm:
      return kTwipsPerCm;
    case euPt:
      return 20.0;
    case euMultiple:
      return kSingleSpacing;
    case euTwips:
    case euPercent:
    case euStandard:
      break;
  }
  return 1.0;
}

// Only these four units are lengths; WPConvertUnitValue keeps the twips unchanged between them.
bool IsLength(TWPEditUnit unit) {
  return unit == euTwips || unit == euInch || unit == euCm || unit == euPt;
}

// NaN and infinity become 0. Other values are clamped into int32 range before llround, so the cast
// cannot overflow.
int32_t RoundToInt32(double v) {
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::llround(std::clamp(v, kMin, kMax)));
}

QString Fixed(double v, int decimals, QChar separator) {
  // Decimals are limited to 0..6. QString::number always writes '.', so the separator is replaced
  // afterwards.
  QString s = QString::number(v, 'f', std::clamp(decimals, 0, 6));
  if (separator != '.') s.replace('.', separator);
  return s;
}

// gDialogUnit is set once, during static initialisation, from the system locale. It is file-local
// state shared by all dialogs.
TWPEditUnit gDialogUnit =
    QLocale::system().measurementSystem() == QLocale::MetricSystem ? euCm : euInch;

}  // namespace

// Negative values become 0 unless allowed, a multiple is raised to at least 240, and the result is
// clamped into int32. Examples: -5 with negatives not allowed gives 0; 120 as a multiple gives
// 240.
int32_t WPClampValue(int64_t value, const TWPValueFormat& format) {
  if (value < 0 && !format.AllowNegative) value = 0;
  if (format.Unit == euMultiple && value < kSingleSpacing) value = kSingleSpacing;
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Reading stops at the first character that is not a digit or separator, so a trailing " cm" is
// ignored and never changes the unit. Example: "  1,5 cm" with separator ',' in cm gives "1.5",
// then 1.5 × 566.929 = 850.39, which rounds to 850.
int32_t WPReadValue(const QString& text, const TWPValueFormat& format, bool* ok) {
  int i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  bool negative = false;
  // Only one '-' is read, and only right after the leading blanks.
  if (format.AllowNegative && i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  QString number;
  for (; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c >= '0' && c <= '9')
      number += c;
    else if (c == format.DecimalSeparator)
      number += '.';
    else
      break;
  }
  bool read = false;
  // "1.2.3" or an empty run fails to parse. The result is then WPClampValue(0), which is 240 for a
  // multiple.
  const double v = number.isEmpty() ? 0.0 : number.toDouble(&read);  // C locale: '.' only
  if (ok) *ok = read;
  if (!read) return WPClampValue(0, format);
  return WPClampValue(RoundToInt32((negative ? -v : v) * UnitScale(format.Unit)), format);
}

// Points are rounded to whole points, so 30 twips (1.5 pt) shows as "2 pt". A multiple always
// shows one decimal, so 360 shows as "1.5".
QString WPValueText(int32_t value, const TWPValueFormat& format) {
  const QChar sep = format.DecimalSeparator;
  switch (format.Unit) {
    case euTwips:
      return format.PlainInteger ? QString::number(value) : QString::number(value) + " tw";
    case euInch:
      return Fixed(value / 1440.0, format.Precision, sep) + " in";
    case euCm:
      return Fixed(value / kTwipsPerCm, format.Precision, sep) + " cm";
    case euPt:
      return QString::number(std::llround(value / 20.0)) + " pt";
    case euPercent:
      return QString::number(value) + " %";
    case euMultiple:
      return Fixed(value / double(kSingleSpacing), 1, sep);
    case euStandard:
      break;
  }
  return QString::number(value);
}

// The steps are a tenth of an inch (1440 / 10), about 0.1 cm (56 / 566.929 ≈ 0.099), one point,
// and half a line spacing (240 / 2).
int32_t WPUnitStep(TWPEditUnit unit) {
  switch (unit) {
    case euInch:
      return 144;
    case euCm:
      return 56;
    case euPt:
      return 20;
    case euMultiple:
      return 120;
    case euTwips:
    case euPercent:
    case euStandard:
      break;
  }
  return 1;
}

// Example: multiple 360 to percent gives 360 / 240 = 1.5, then llround(1.5 × 1) = 2. Percent 150
// to cm gives round(150 × 566.929) = 85039 twips.
int32_t WPConvertUnitValue(int32_t value, TWPEditUnit from, TWPEditUnit to) {
  if (from == to) return value;
  if (IsLength(from) && IsLength(to)) return value;
  // Switching from a length to percent or multiple ignores the old value.
  if (to == euPercent && IsLength(from)) return 100;
  if (to == euMultiple && IsLength(from)) return kSingleSpacing;
  // The shown number stays: 1.5 lines become 1.5 of the new unit and back.
  const double number = value / UnitScale(from);
  return RoundToInt32(number * UnitScale(to));
}

QChar WPLocaleDecimalSeparator() {
  // An empty decimal point from QLocale falls back to '.'.
  const QString s = QLocale().decimalPoint();
  return s.isEmpty() ? QChar('.') : s[0];
}

TWPEditUnit WPDialogUnit() {
  return gDialogUnit;
}

void SetWPDialogUnit(TWPEditUnit unit) {
  // Any unit other than euCm, including euPt and euTwips, is stored as inch.
  gDialogUnit = unit == euCm ? euCm : euInch;
}

// OK is the default button, so Enter in a field accepts the dialog.
void WPMakeOkCancel(QDialog& dialog, QPushButton*& ok, QPushButton*& cancel) {
  ok = new QPushButton("OK", &dialog);
  ok->setDefault(true);
  cancel = new QPushButton("Cancel", &dialog);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
}

QDialogButtonBox* WPOkCancelBox(QDialog& dialog, QPushButton*& ok, QPushButton*& cancel,
                                Qt::Orientation orientation) {
  WPMakeOkCancel(dialog, ok, cancel);
  auto* box = new QDialogButtonBox(orientation, &dialog);
  box->addButton(ok, QDialogButtonBox::AcceptRole);
  box->addButton(cancel, QDialogButtonBox::RejectRole);
  return box;
}

// ---------------------------------------------------------------------------

TWPValueEdit::TWPValueEdit(QWidget* parent) : QAbstractSpinBox(parent) {
  // The separator comes from the locale at construction, and Show() puts the initial 0 into the
  // field in the default inch format.
  format_.DecimalSeparator = WPLocaleDecimalSeparator();
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setAccelerated(true);
  // Change fires on every text change, including the setText calls made by Show().
  connect(lineEdit(), &QLineEdit::textChanged, this, [this] { emit Change(); });
  Show();
}

// Typed but not yet read text is taken in first, so it is converted rather than lost. The early
// return for the same unit comes only after that read. The clamp then applies the new unit's
// floor, such as 240 for a multiple.
void TWPValueEdit::SetUnitType(TWPEditUnit unit) {
  Interpret();
  if (unit == format_.Unit) return;
  value_ = WPConvertUnitValue(value_, format_.Unit, unit);
  format_.Unit = unit;
  value_ = WPClampValue(value_, format_);
  Show();
}

void TWPValueEdit::SetPrecision(int digits) {
  Interpret();
  format_.Precision = std::clamp(digits, 0, 6);
  Show();
}

void TWPValueEdit::SetAllowNegative(bool on) {
  Interpret();
  format_.AllowNegative = on;
  value_ = WPClampValue(value_, format_);
  Show();
}

void TWPValueEdit::SetPlainInteger(bool on) {
  Interpret();
  format_.PlainInteger = on;
  Show();
}

void TWPValueEdit::SetEditorEnabled(bool on) {
  editorEnabled_ = on;
  lineEdit()->setReadOnly(!on);
}

void TWPValueEdit::SetDecimalSeparator(QChar c) {
  Interpret();
  format_.DecimalSeparator = c;
  Show();
}

// Value() reads the field only when its text differs from what Show() last wrote.
int32_t TWPValueEdit::Value() {
  Interpret();
  return value_;
}

void TWPValueEdit::SetValue(int32_t value) {
  value_ = WPClampValue(value, format_);
  Show();
}

void TWPValueEdit::Interpret() {
  const QString text = lineEdit()->text();
  if (text == shown_) return;
  value_ = WPReadValue(text, format_);
  shown_ = text;
}

// shown_ stores the text after OnFormatValue has rewritten it, so the comparison in Interpret
// matches what the field holds.
void TWPValueEdit::Show() {
  QString text = WPValueText(value_, format_);
  if (OnFormatValue) OnFormatValue(*this, text);
  shown_ = text;
  lineEdit()->setText(text);
}

// The sum is computed in 64 bits so that large step counts cannot overflow before clamping.
// Example: 850 twips in cm stepped up twice gives 850 + 2 × 56 = 962.
void TWPValueEdit::stepBy(int steps) {
  Interpret();
  const int64_t step = WPUnitStep(format_.Unit);
  value_ = WPClampValue(int64_t{value_} + step * steps, format_);
  Show();
  lineEdit()->selectAll();
  if (steps > 0)
    emit UpClick();
  else if (steps < 0)
    emit DownClick();
}

QSize TWPValueEdit::sizeHint() const {
  QSize s = QAbstractSpinBox::sizeHint();
  s.setWidth(std::max(s.width(), fontMetrics().horizontalAdvance("-0000.00 cm") + 32));
  return s;
}

QSize TWPValueEdit::minimumSizeHint() const {
  QSize s = QAbstractSpinBox::minimumSizeHint();
  s.setWidth(std::max(s.width(), fontMetrics().horizontalAdvance("-000.00 cm") + 28));
  return s;
}

// Stepping up is always enabled. Stepping down is enabled only above the floor (240 for a
// multiple, else 0) unless negatives are allowed.
QAbstractSpinBox::StepEnabled TWPValueEdit::stepEnabled() const {
  StepEnabled e = StepUpEnabled;
  const int32_t least = format_.Unit == euMultiple ? kSingleSpacing : 0;
  if (format_.AllowNegative || value_ > least) e |= StepDownEnabled;
  return e;
}

// Only printable text without Ctrl or Alt is checked; every character must be a digit, the
// separator, or '-' when negatives are allowed. A rejected key beeps and is consumed. Arrows,
// Backspace and shortcuts pass through unchecked.
void TWPValueEdit::keyPressEvent(QKeyEvent* ev) {
  const QString text = ev->text();
  const bool typed = !text.isEmpty() && text[0].isPrint() &&
                     !(ev->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  if (typed) {
    const bool allowed = editorEnabled_ && std::all_of(text.begin(), text.end(), [this](QChar c) {
                           return (c >= '0' && c <= '9') || c == format_.DecimalSeparator ||
                                  (c == '-' && format_.AllowNegative);
                         });
    if (!allowed) {
      QApplication::beep();
      ev->accept();
      return;
    }
  }
  QAbstractSpinBox::keyPressEvent(ev);
}

// Leaving the field rewrites what was typed in display form; for example, "1,5" in cm becomes
// "1,50 cm".
void TWPValueEdit::focusOutEvent(QFocusEvent* ev) {
  Interpret();
  value_ = WPClampValue(value_, format_);
  Show();
  QAbstractSpinBox::focusOutEvent(ev);
}

// Percent, multiple and standard fields keep the default menu. Length fields offer only the units
// whose bit is set in AvailableUnits (inch, cm and pt by default), with the current one checked.
void TWPValueEdit::contextMenuEvent(QContextMenuEvent* ev) {
  if (format_.Unit == euPercent || format_.Unit == euMultiple || format_.Unit == euStandard) {
    QAbstractSpinBox::contextMenuEvent(ev);
    return;
  }
  QMenu menu(this);
  const std::pair<TWPEditUnit, const char*> kUnits[] = {
      {euInch, "Inch"}, {euCm, "cm"}, {euPt, "Pt"}, {euTwips, "Twips"}};
  for (const auto& [unit, caption] : kUnits) {
    if (!(AvailableUnits & UnitBit(unit))) continue;
    QAction* a = menu.addAction(caption);
    a->setCheckable(true);
    a->setChecked(unit == format_.Unit);
    // Picking a unit converts this field and emits UnitChange, which the dialogs use to switch
    // their other fields.
    connect(a, &QAction::triggered, this, [this, u = unit] {
      SetUnitType(u);
      emit UnitChange(this);
    });
  }
  menu.exec(ev->globalPos());
}

}  // namespace lumaro
