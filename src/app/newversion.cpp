// The new-version dialog.
#include "app/newversion.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lumaro {

// The three radio buttons share the group box as parent, so Qt keeps them exclusive. No reset
// starts checked, so accepting unchanged resets nothing.
TfrmNewVersion::TfrmNewVersion(QWidget* parent) : QDialog(parent) {
  setWindowTitle("New version detected");
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel("New version detected", this);
  QFont f = heading->font();
  f.setBold(true);
  f.setPointSize(f.pointSize() + 2);
  heading->setFont(f);
  layout->addWidget(heading);
  layout->addWidget(new QLabel("Lumaro detects, you have a new version installed!", this));
  auto* note = new QLabel(
      "Note: Even if not resetted, you can check all new commands in the toolbar customizing "
      "dialog!",
      this);
  note->setWordWrap(true);
  layout->addWidget(note);
  auto* group = new QGroupBox("What would you like to do?", this);
  auto* gl = new QVBoxLayout(group);
  const char* texts[3] = {"Reset only menubar to show new created functions",
                          "Reset all toolbars to default ", "No reset of toolbars"};
  for (int i = 0; i < 3; ++i) {
    options_[i] = new QRadioButton(texts[i], group);
    gl->addWidget(options_[i]);
  }
  options_[2]->setChecked(true);
  layout->addWidget(group);
  chkDontAsk_ = new QCheckBox("Don't ask again", this);
  layout->addWidget(chkDontAsk_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

// Returns the index of the checked button, and 2 if none is checked.
int TfrmNewVersion::Option() const {
  for (int i = 0; i < 3; ++i)
    if (options_[i]->isChecked()) return i;
  return 2;
}

void TfrmNewVersion::SetOption(int option) {
  // Out-of-range values fall back to 2: SetOption(5) or SetOption(-1) checks No reset.
  options_[(option >= 0 && option < 3) ? option : 2]->setChecked(true);
}

bool TfrmNewVersion::DontAskAgain() const {
  return chkDontAsk_->isChecked();
}
void TfrmNewVersion::SetDontAskAgain(bool v) {
  chkDontAsk_->setChecked(v);
}

}  // namespace lumaro
