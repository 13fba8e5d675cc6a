// The "Edit NumberStyle" dialog.
#include "dialogs/WPBltStyleDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/WPUtil.h"

namespace lumaro {

// Fills every field from `values` and keeps a copy, so that Values() can carry over the members
// this dialog does not show.
TWPBulletStyleForm::TWPBulletStyleForm(const TWPNumberStyleValues& values, QWidget* parent)
    : QDialog(parent), values_(values) {
  setWindowTitle("Edit NumberStyle");
  cmbType = new QComboBox(this);
  cmbType->setObjectName("cmbType");
  // The item index is the style value in both directions (Values() casts currentIndex back), so
  // these seven entries must follow the order of the style enumeration.
  cmbType->addItems({"", "*", "A B C", "a b c", "I II III", "i ii iii", "1 2 3"});
  // The clamp keeps a stored style outside wp_none..wp_1 from selecting a missing item.
  cmbType->setCurrentIndex(std::clamp<int>(values.Style, wp_none, wp_1));
  edTextBefore = new QLineEdit(QString::fromStdString(values.TextB), this);
  edTextBefore->setObjectName("edTextBefore");
  edTextAfter = new QLineEdit(QString::fromStdString(values.TextA), this);
  edTextAfter->setObjectName("edTextAfter");
  cmbFont = new QComboBox(this);
  cmbFont->setObjectName("cmbFont");
  cmbFont->addItem(QString());
  cmbFont->addItems(QFontDatabase::families());
  const QString font = QString::fromStdString(values.Font);
  // Matching ignores case. A font that is not installed is appended and selected so it survives
  // the round trip: "Foo" not found gives i = -1, so it is added and i = count - 1. When nothing
  // matches, max(0, i) falls back to the empty first entry.
  int i = cmbFont->findText(font, Qt::MatchFixedString);
  if (i < 0 && !font.isEmpty()) {
    cmbFont->addItem(font);
    i = cmbFont->count() - 1;
  }
  cmbFont->setCurrentIndex(std::max(0, i));
  edIndent = new TWPValueEdit(this);
  edIndent->setObjectName("edIndent");
  edIndent->SetUnitType(WPDialogUnit());
  // The sign is dropped for display; Values() puts it back from the stored indent.
  edIndent->SetValue(std::abs(values.Indent));
  chkLegal = new QCheckBox("&Legal mode: 1)   1.1)    1.1.1)", this);
  chkLegal->setChecked(values.UsePrev);
  // Only a group above 0 may use legal mode; Values() also clears UsePrev for group 0, even when
  // the box was checked from `values`.
  chkLegal->setEnabled(values.Group > 0);

  auto* form = new QFormLayout;
  form->addRow("&Type:", cmbType);
  form->addRow("Text &Before:", edTextBefore);
  form->addRow("Text &After:", edTextAfter);
  form->addRow("&Font:", cmbFont);
  form->addRow("&Indent:", edIndent);
  form->addRow(chkLegal);
  auto* buttons = WPOkCancelBox(*this, btnOK, btnCancel);
  auto* top = new QVBoxLayout(this);
  top->addLayout(form);
  top->addWidget(buttons);
  cmbType->setFocus();
}

TWPNumberStyleValues TWPBulletStyleForm::Values() {
  TWPNumberStyleValues v = values_;
  // A current index of -1 (no item) is stored as style 0.
  v.Style = static_cast<TWPNumberStyle>(std::max(0, cmbType->currentIndex()));
  v.TextB = edTextBefore->text().toStdString();
  v.TextA = edTextAfter->text().toStdString();
  v.Font = cmbFont->currentText().toStdString();
  // The field shows the distance; a style that keeps it negative stays so.
  v.Indent = values_.Indent < 0 ? -edIndent->Value() : edIndent->Value();
  v.UsePrev = v.Group > 0 && chkLegal->isChecked();
  return v;
}

}  // namespace lumaro
