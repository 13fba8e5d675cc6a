// The find and replace dialogs: non-modal, one instance each for the program,
// acting on whatever editor the frame names active when a button is pressed.
#pragma once

#include <QDialog>
#include <functional>

#include "dialogs/WPSearchCommands.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace lumaro {

class TWPCustomRtfEdit;

class TWPFindDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TWPFindDialog(QWidget* parent = nullptr);

  // The editor the buttons act on (nullptr: none, the buttons do nothing).
  std::function<TWPCustomRtfEdit*()> Editor;
  // Shows a report ("Text not found", counts) owned by the dialog; a message
  // box unless replaced (tests).
  std::function<void(QWidget* owner, const QString& text)> Report;

  // Fills the find text from the editor's selection when that is one short line,
  // then shows and raises the dialog.
  void Open();
  TWPSearchRequest Request() const;

  QLineEdit* edFindText = nullptr;
  QCheckBox* chkWholeWord = nullptr;
  QCheckBox* chkMatchCase = nullptr;
  QRadioButton* rbUp = nullptr;
  QRadioButton* rbDown = nullptr;
  QPushButton* btnFindNext = nullptr;
  QPushButton* btnCancel = nullptr;
  // The wrap-around note under the options.
  QLabel* lblStatus = nullptr;
  // Only in the replace dialog.
  QLineEdit* edReplaceText = nullptr;
  QPushButton* btnReplace = nullptr;
  QPushButton* btnReplaceAll = nullptr;

  // The button handlers.
  void FindNext();

 protected:
  // Builds the common fields; `withReplace` adds the replacement line and buttons.
  TWPFindDialog(QWidget* parent, bool withReplace);
  void ShowReport(const QString& text);
  // Buttons need a find text; replacing needs an editable editor.
  void UpdateButtons();
  void showEvent(QShowEvent* ev) override;
};

class TWPReplaceDialog : public TWPFindDialog {
  Q_OBJECT
 public:
  explicit TWPReplaceDialog(QWidget* parent = nullptr);

  void Replace();
  void ReplaceAll();
};

}  // namespace lumaro
