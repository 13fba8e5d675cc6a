// The key-phrase dialog.
#include "app/keyphrase.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace lumaro {

// Builds the label, the edit box, the checkbox and the OK/Cancel buttons in one column. Every
// widget has the dialog as its parent, so Qt deletes them along with it. The checkbox starts
// ticked to match the edit box's initial Password echo mode.
TfrmKeyphrase::TfrmKeyphrase(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Enter keyphrase");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Keyphrase:", this));
  edKeyPhrase = new QLineEdit(this);
  edKeyPhrase->setEchoMode(QLineEdit::Password);
  layout->addWidget(edKeyPhrase);
  chkHide = new QCheckBox("Hide keyphrase", this);
  chkHide->setChecked(true);
  layout->addWidget(chkHide);
  // A ticked box shows the phrase masked; an unticked box shows it as typed.
  connect(chkHide, &QCheckBox::toggled, this, [this](bool hide) {
    edKeyPhrase->setEchoMode(hide ? QLineEdit::Password : QLineEdit::Normal);
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

TfrmKeyphrase::~TfrmKeyphrase() {
  // Leave as little of the phrase behind as the edit box allows.
  edKeyPhrase->setText(QString(edKeyPhrase->text().size(), QChar('\0')));
  edKeyPhrase->clear();
}

// Returns the text as entered, whatever the echo mode. It must be read before the dialog is
// destroyed, because the destructor blanks the edit box.
QString TfrmKeyphrase::KeyPhrase() const {
  return edKeyPhrase->text();
}

}  // namespace lumaro
