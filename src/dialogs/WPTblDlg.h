// The "Insert Table" dialog (columns, rows, width in percent of the text width,
// alignment, borders) and its launcher.
#pragma once

#include <QDialog>
#include <cstdint>

#include "dialogs/WPCustomAttrDlg.h"

class QComboBox;
class QPushButton;
class QSpinBox;

namespace lumaro {

class TWPCustomRichText;

// The entries of the alignment list.
enum TWPTableAlign : uint8_t { tbaCenter = 0, tbaLeft = 1, tbaRight = 2 };

struct TWPTableIndents {
  int32_t Left = 0, Right = 0;  // twips from the text edges
  bool operator==(const TWPTableIndents&) const = default;
};

// The indents that make a table `percent` (clamped to 1..100) of `textWidth`
// wide: with d = round((W - W * p) / 2), (d, d) centred, (0, 2d) left, (2d, 0)
// right; 100 % leaves both at 0.
TWPTableIndents WPTableIndents(int32_t textWidth, int32_t percent, TWPTableAlign align);

class TWPTableForm : public QDialog {
  Q_OBJECT

 public:
  explicit TWPTableForm(TWPCustomRichText& editor, QWidget* parent = nullptr);

  // Inserts the table (one undo step) and closes.
  void accept() override;

  QSpinBox* spnColumns = nullptr;
  QSpinBox* spnRows = nullptr;
  QSpinBox* spnWidth = nullptr;    // percent, 1..100
  QComboBox* cmbAlign = nullptr;   // "Center", "Left", "Right"
  QComboBox* cmbBorder = nullptr;  // "Yes", "No"
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  TWPCustomRichText& editor_;
};

class TWPTableDlg : public TWPCustomAttrDlg {
  Q_OBJECT

 public:
  using TWPCustomAttrDlg::TWPCustomAttrDlg;
  bool Execute() override;
};

}  // namespace lumaro
