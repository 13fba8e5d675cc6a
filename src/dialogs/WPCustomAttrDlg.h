// TWPCustomAttrDlg: the base of the small launcher objects that open one
// formatting dialog on an editor. The frame keeps one launcher of each kind and
// points it at the active editor before each use; each Execute makes the form
// anew, shows it modally and frees it.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QDialog;
class QWidget;

namespace lumaro {

class TWPCustomRichText;
class TWPCustomAttrDlg;

// Asked before any formatting dialog is shown (when set); false keeps it closed.
inline std::function<bool(TWPCustomAttrDlg& launcher, QDialog& form)> WPDialogHook;

class TWPCustomAttrDlg : public QObject {
  Q_OBJECT

 public:
  explicit TWPCustomAttrDlg(QObject* parent = nullptr) : QObject(parent) {}

  // The target editor; cleared by itself when that editor is destroyed.
  TWPCustomRichText* EditBox() const { return editBox_; }
  void SetEditBox(TWPCustomRichText* editor) { editBox_ = editor; }
  // The window the forms belong to (nullptr: the editor's window).
  QWidget* DialogParent = nullptr;
  // Called with the form just before it is shown (tests fill and close it here).
  std::function<void(TWPCustomAttrDlg& launcher, QDialog& form)> OnShowDialog;

  // True without an editor, else while the editor allows editing.
  virtual bool MayOpenDialog() const;
  // The application's hook, when one is installed; else true.
  virtual bool BeforeShowDialog(QDialog& form);
  // Fires OnShowDialog.
  virtual void DoShowDialog(QDialog& form);
  // Shows the dialog; true when the user confirmed it. False at once without an
  // editor or when the editor forbids editing.
  virtual bool Execute() = 0;

 protected:
  // Whether a dialog on the editor may open now (an editor is attached and may be edited).
  bool CanRun() const { return editBox_ && MayOpenDialog(); }
  QWidget* FormParent() const;
  // Runs the hooks, then `form` modally; true when it was accepted.
  bool ShowModal(QDialog& form);

 private:
  QPointer<TWPCustomRichText> editBox_;
};

}  // namespace lumaro
