// The launcher base of the formatting dialogs.
#include "dialogs/WPCustomAttrDlg.h"

#include <QDialog>

#include "control/WPRich.h"

namespace lumaro {

bool TWPCustomAttrDlg::MayOpenDialog() const {
  // No editor counts as allowed here; CanRun still requires one.
  return !editBox_ || !editBox_->ReadOnly();
}

bool TWPCustomAttrDlg::BeforeShowDialog(QDialog& form) {
  return WPDialogHook ? WPDialogHook(*this, form) : true;
}

void TWPCustomAttrDlg::DoShowDialog(QDialog& form) {
  if (OnShowDialog) OnShowDialog(*this, form);
}

QWidget* TWPCustomAttrDlg::FormParent() const {
  if (DialogParent) return DialogParent;
  // An explicit DialogParent wins; with neither it nor an editor the form has no parent and opens
  // top-level.
  return editBox_ ? editBox_->window() : nullptr;
}

bool TWPCustomAttrDlg::ShowModal(QDialog& form) {
  if (!BeforeShowDialog(form)) return false;
  form.setModal(true);
  // OnShowDialog may close the form itself (tests, scripted use).
  bool closed = false;
  // `closed` lives on this stack frame, so the connection is dropped again before returning; a
  // later finish of the form must not write to it.
  const auto watch =
      QObject::connect(&form, &QDialog::finished, &form, [&closed] { closed = true; });
  DoShowDialog(form);
  QObject::disconnect(watch);
  // If the hook already closed the form, exec is skipped and the stored result is used.
  if (closed) return form.result() == QDialog::Accepted;
  return form.exec() == QDialog::Accepted;
}

}  // namespace lumaro
