// The new-version dialog: offered once after the program's version changed.
#pragma once

#include <QDialog>

class QCheckBox;
class QRadioButton;

namespace lumaro {

class TfrmNewVersion : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmNewVersion(QWidget* parent = nullptr);
  // 0 reset the menu bar, 1 reset all toolbars, 2 no reset.
  int Option() const;
  void SetOption(int option);
  bool DontAskAgain() const;
  void SetDontAskAgain(bool v);

 private:
  QRadioButton* options_[3];
  QCheckBox* chkDontAsk_;
};

}  // namespace lumaro
