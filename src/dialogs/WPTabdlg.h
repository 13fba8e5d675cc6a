// The "Tabs" dialog: the tab stops of the caret paragraph, edited in the dialog
// and applied to the selected paragraphs on OK as one undo step; and its launcher.
#pragma once

#include <QDialog>
#include <vector>

#include "dialogs/WPCustomAttrDlg.h"
#include "dialogs/WPUtil.h"
#include "editing/WpRtfInp.h"

class QListWidget;
class QPushButton;
class QRadioButton;

namespace lumaro {

class TWPCustomRichText;
class TWPValueEdit;

// A list entry: the kind's glyph and the position, "%8.2f cm" or "%8.2f in".
QString WPTabEntryText(const TWPTabStop& stop, TWPEditUnit unit, QChar decimalSeparator);

class TWPTabForm : public QDialog {
  Q_OBJECT

 public:
  explicit TWPTabForm(TWPCustomRichText& editor, QWidget* parent = nullptr);

  // The stops the list shows, by position.
  const std::vector<TWPTabStop>& Stops() const { return stops_; }
  // What OK applies: the stops removed and added since opening (all of them
  // after "Delete All"), and the default distance when it changed.
  TWPParChange Change();

  void Insert();
  void Delete();
  void DeleteAll();
  void accept() override;

  QListWidget* lstTabs = nullptr;
  TWPValueEdit* edPosition = nullptr;
  QRadioButton* rbLeft = nullptr;
  QRadioButton* rbRight = nullptr;
  QRadioButton* rbCenter = nullptr;
  QRadioButton* rbDecimal = nullptr;
  TWPValueEdit* edDefault = nullptr;
  QPushButton* btnInsert = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnDeleteAll = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  uint8_t Kind() const;
  void FillList(int selectPos = -1);
  void EntryChosen();
  void UnitChanged(TWPValueEdit* sender);
  void UpdateButtons();

  TWPCustomRichText& editor_;
  std::vector<TWPTabStop> initial_, stops_;
  bool cleared_ = false;
  int32_t initialDefault_ = 0;
};

class TWPTabDlg : public TWPCustomAttrDlg {
  Q_OBJECT

 public:
  using TWPCustomAttrDlg::TWPCustomAttrDlg;
  bool Execute() override;
};

}  // namespace lumaro
