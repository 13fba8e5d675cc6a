// The "Insert Table" dialog and its launcher.
#include "dialogs/WPTblDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "control/WPRich.h"
#include "dialogs/WPUtil.h"
#include "model/WPTables.h"

namespace lumaro {

// Negative widths count as 0, and the percent is clamped to 1..100. Example: textWidth 9000 at 50
// % gives d = round((9000 - 4500) / 2) = 2250, so centred is (2250, 2250), right is (4500, 0) and
// left is (0, 4500).
TWPTableIndents WPTableIndents(int32_t textWidth, int32_t percent, TWPTableAlign align) {
  const double p = std::clamp(percent, 1, 100) / 100.0;
  const double w = std::max(0, textWidth);
  // At exactly 100 %, p is 1.0 and both indents are 0 without rounding.
  const int32_t d = p == 1.0 ? 0 : static_cast<int32_t>(std::llround((w - w * p) / 2));
  switch (align) {
    case tbaCenter:
      return {d, d};
    case tbaRight:
      return {2 * d, 0};
    case tbaLeft:
      break;
  }
  return {0, 2 * d};
}

TWPTableForm::TWPTableForm(TWPCustomRichText& editor, QWidget* parent)
    : QDialog(parent), editor_(editor) {
  setWindowTitle("Insert Table");
  // The dialogs' length unit follows the document's.
  SetWPDialogUnit(editor_.Engine().Header().UsedUnit == UnitCm ? euCm : euInch);

  spnColumns = new QSpinBox(this);
  spnColumns->setObjectName("spnColumns");
  spnColumns->setRange(1, kMaxTableColumns);
  spnColumns->setValue(2);
  spnRows = new QSpinBox(this);
  spnRows->setObjectName("spnRows");
  spnRows->setRange(1, 10000);
  spnRows->setValue(2);
  spnWidth = new QSpinBox(this);
  spnWidth->setObjectName("spnWidth");
  spnWidth->setRange(1, 100);
  spnWidth->setSuffix(" %");
  spnWidth->setValue(100);
  cmbAlign = new QComboBox(this);
  cmbAlign->setObjectName("cmbAlign");
  cmbAlign->addItems({"Center", "Left", "Right"});
  // The combo entries follow the TWPTableAlign values (Center 0, Left 1, Right 2), so the current
  // index can be cast to the enum.
  cmbAlign->setCurrentIndex(tbaLeft);
  cmbBorder = new QComboBox(this);
  cmbBorder->setObjectName("cmbBorder");
  cmbBorder->addItems({"Yes", "No"});

  auto* form = new QFormLayout;
  form->addRow("Number of &Columns:", spnColumns);
  form->addRow("Number of &Rows:", spnRows);
  form->addRow("&Width:", spnWidth);
  form->addRow("&Alignment:", cmbAlign);
  form->addRow("&Border:", cmbBorder);
  auto* buttons = WPOkCancelBox(*this, btnOK, btnCancel);
  auto* top = new QVBoxLayout(this);
  top->addLayout(form);
  top->addWidget(buttons);
  spnColumns->setFocus();
  spnColumns->selectAll();
}

void TWPTableForm::accept() {
  const TWPTableIndents in =
      WPTableIndents(editor_.Engine().Header().TextWidth(), spnWidth->value(),
                     static_cast<TWPTableAlign>(std::max(0, cmbAlign->currentIndex())));
  const int32_t columns = spnColumns->value(), rows = spnRows->value();
  // Index 0 is "Yes", meaning borders are drawn.
  const bool borders = cmbBorder->currentIndex() == 0;
  // The insertion runs as one command, which the header describes as one undo step.
  editor_.RunCommand([&] {
    TWPRTFTextInput& e = editor_.Engine();
    e.InsertTableAtCaret(columns, rows, borders, in.Left, in.Right);
    // The engine step reported its own repaint; everything moved.
    TWPRepaint r;
    r.Code = 3;
    // The repaint range spans from 0 to the full document height after the insertion.
    r.Add(0, e.DocumentHeight());
    return r;
  });
  QDialog::accept();
}

bool TWPTableDlg::Execute() {
  if (!CanRun()) return false;
  TWPTableForm form(*EditBox(), FormParent());
  return ShowModal(form);
}

}  // namespace lumaro
