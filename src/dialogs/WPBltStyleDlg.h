// The "Edit NumberStyle" dialog: kind, texts before and after, font, indent and
// the legal (outline) mode of one numbering style.
#pragma once

#include <QDialog>

#include "editing/WPNumberingEdit.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace lumaro {

class TWPValueEdit;

class TWPBulletStyleForm : public QDialog {
  Q_OBJECT

 public:
  // `values` start the fields; the legal mode is offered only for outline levels.
  explicit TWPBulletStyleForm(const TWPNumberStyleValues& values, QWidget* parent = nullptr);

  // The values with the fields applied.
  TWPNumberStyleValues Values();

  QComboBox* cmbType = nullptr;  // kinds 0 .. 6
  QLineEdit* edTextBefore = nullptr;
  QLineEdit* edTextAfter = nullptr;
  QComboBox* cmbFont = nullptr;  // an empty first entry: the paragraph's font
  TWPValueEdit* edIndent = nullptr;
  QCheckBox* chkLegal = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  TWPNumberStyleValues values_;
};

}  // namespace lumaro
