// The frame's find and replace dialogs: one of each for the program, acting on
// the active document window's editor.
#include "app/AppDialogs.h"
#include "app/mainform.h"
#include "control/WPRich.h"
#include "dialogs/WPFindDialogs.h"

namespace lumaro {

void TfrmMain::ShowSearchDialog(bool replace) {
  if (!ActiveEditor()) return;
  auto setUp = [this](TWPFindDialog* d) {
    d->Editor = [this]() -> TWPCustomRtfEdit* { return ActiveEditor(); };
    d->Report = [this](QWidget* owner, const QString& text) { dialogs_.Information(owner, text); };
  };
  if (replace) {
    if (findDialog_) findDialog_->close();
    if (!replaceDialog_) {
      replaceDialog_ = new TWPReplaceDialog(this);
      setUp(replaceDialog_);
    }
    replaceDialog_->Open();
  } else {
    if (replaceDialog_) replaceDialog_->close();
    if (!findDialog_) {
      findDialog_ = new TWPFindDialog(this);
      setUp(findDialog_);
    }
    findDialog_->Open();
  }
}

}  // namespace lumaro
