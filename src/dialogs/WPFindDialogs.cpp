// The find and replace dialogs' widgets and button handlers.
#include "dialogs/WPFindDialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "control/WpWinCtr.h"

namespace lumaro {

// Delegates with withReplace false, so the replace fields and buttons stay nullptr.
TWPFindDialog::TWPFindDialog(QWidget* parent) : TWPFindDialog(parent, false) {}

TWPFindDialog::TWPFindDialog(QWidget* parent, bool withReplace) : QDialog(parent) {
  setWindowTitle(withReplace ? "Replace" : "Find");
  // Non-modal, so the user can go on editing while the dialog stays open.
  setModal(false);
  auto* grid = new QGridLayout;
  edFindText = new QLineEdit(this);
  edFindText->setObjectName("edFindText");
  auto* findLabel = new QLabel("Fi&nd what:", this);
  findLabel->setBuddy(edFindText);
  grid->addWidget(findLabel, 0, 0);
  grid->addWidget(edFindText, 0, 1);
  if (withReplace) {
    edReplaceText = new QLineEdit(this);
    edReplaceText->setObjectName("edReplaceText");
    auto* replaceLabel = new QLabel("Re&place with:", this);
    replaceLabel->setBuddy(edReplaceText);
    grid->addWidget(replaceLabel, 1, 0);
    grid->addWidget(edReplaceText, 1, 1);
  }
  chkWholeWord = new QCheckBox("Match &whole word only", this);
  chkMatchCase = new QCheckBox("Match &case", this);
  auto* direction = new QGroupBox("Direction", this);
  rbUp = new QRadioButton("&Up", direction);
  rbDown = new QRadioButton("&Down", direction);
  // Down is the default direction, so Request().Down starts true.
  rbDown->setChecked(true);
  auto* dirLayout = new QHBoxLayout(direction);
  dirLayout->addWidget(rbUp);
  dirLayout->addWidget(rbDown);
  auto* options = new QHBoxLayout;
  auto* checks = new QVBoxLayout;
  checks->addWidget(chkWholeWord);
  checks->addWidget(chkMatchCase);
  options->addLayout(checks);
  options->addWidget(direction);
  lblStatus = new QLabel(this);
  lblStatus->setWordWrap(true);

  auto* left = new QVBoxLayout;
  left->addLayout(grid);
  left->addLayout(options);
  left->addWidget(lblStatus);
  left->addStretch();

  auto* buttons = new QVBoxLayout;
  btnFindNext = new QPushButton("&Find Next", this);
  // Enter triggers Find Next.
  btnFindNext->setDefault(true);
  buttons->addWidget(btnFindNext);
  connect(btnFindNext, &QPushButton::clicked, this, &TWPFindDialog::FindNext);
  if (withReplace) {
    btnReplace = new QPushButton("&Replace", this);
    btnReplaceAll = new QPushButton("Replace &All", this);
    buttons->addWidget(btnReplace);
    buttons->addWidget(btnReplaceAll);
  }
  btnCancel = new QPushButton("Cancel", this);
  // close() only hides the dialog, since no delete-on-close attribute is set here; Open() can show
  // the same instance again.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);
  buttons->addWidget(btnCancel);
  buttons->addStretch();

  auto* top = new QHBoxLayout(this);
  top->addLayout(left, 1);
  top->addLayout(buttons);
  // A new find text makes the old wrap note stale and may enable or disable the buttons.
  connect(edFindText, &QLineEdit::textChanged, this, [this] {
    lblStatus->clear();
    UpdateButtons();
  });
  // Starts with Find Next disabled, because the find text is empty.
  UpdateButtons();
}

void TWPFindDialog::showEvent(QShowEvent* ev) {
  // The active editor or its read-only state may have changed while the dialog was hidden.
  UpdateButtons();
  QDialog::showEvent(ev);
}

void TWPFindDialog::UpdateButtons() {
  const bool text = !edFindText->text().isEmpty();
  // Find Next depends only on the text; without an editor both replace buttons are disabled.
  TWPCustomRtfEdit* ed = Editor ? Editor() : nullptr;
  btnFindNext->setEnabled(text);
  const bool editable = ed && !ed->ReadOnly();
  if (btnReplace) btnReplace->setEnabled(text && editable);
  if (btnReplaceAll) btnReplaceAll->setEnabled(text && editable);
}

void TWPFindDialog::Open() {
  if (TWPCustomRtfEdit* ed = Editor ? Editor() : nullptr) {
    const QString sel = QString::fromStdU32String(ed->SelectedText());
    // The selection is used only when it has 1 to 255 characters and no '\n' or paragraph
    // separator (U+2029); a selection across two paragraphs leaves the previous find text in
    // place.
    if (!sel.isEmpty() && sel.size() <= 255 && !sel.contains('\n') && !sel.contains(QChar(0x2029)))
      edFindText->setText(sel);
  }
  lblStatus->clear();
  UpdateButtons();
  show();
  raise();
  activateWindow();
  edFindText->setFocus();
  // Selecting the whole text lets typing overwrite it at once.
  edFindText->selectAll();
}

TWPSearchRequest TWPFindDialog::Request() const {
  TWPSearchRequest rq;
  rq.FindText = edFindText->text().toStdU32String();
  // The find dialog has no replace line, so ReplaceText stays empty there.
  if (edReplaceText) rq.ReplaceText = edReplaceText->text().toStdU32String();
  rq.WholeWord = chkWholeWord->isChecked();
  rq.MatchCase = chkMatchCase->isChecked();
  rq.Down = rbDown->isChecked();
  return rq;
}

void TWPFindDialog::ShowReport(const QString& text) {
  // A Report hook, when set, takes the place of the message box.
  if (Report)
    Report(this, text);
  else
    QMessageBox::information(this, QString(), text);
}

void TWPFindDialog::FindNext() {
  TWPCustomRtfEdit* ed = Editor ? Editor() : nullptr;
  lblStatus->clear();
  // The note is cleared before the early return so no stale note stays after a press that does
  // nothing.
  if (!ed || edFindText->text().isEmpty()) return;
  const TWPSearchRequest rq = Request();
  // Not found gives a message; a match after the wrap only sets the note, without a box; a plain
  // match needs no feedback beyond the selection.
  switch (FindNextIn(*ed, rq)) {
    case TWPSearchResult::NotFound:
      ShowReport(kTextNotFound);
      break;
    case TWPSearchResult::FoundAfterWrap:
      lblStatus->setText(rq.Down ? kSearchWrappedDown : kSearchWrappedUp);
      break;
    case TWPSearchResult::Found:
      break;
  }
}

TWPReplaceDialog::TWPReplaceDialog(QWidget* parent) : TWPFindDialog(parent, true) {
  // These buttons exist because the base constructor ran with withReplace true.
  connect(btnReplace, &QPushButton::clicked, this, &TWPReplaceDialog::Replace);
  connect(btnReplaceAll, &QPushButton::clicked, this, &TWPReplaceDialog::ReplaceAll);
}

void TWPReplaceDialog::Replace() {
  TWPCustomRtfEdit* ed = Editor ? Editor() : nullptr;
  if (!ed || edFindText->text().isEmpty() || ed->ReadOnly()) return;
  // The first press selects the next match; a press on a selected match
  // replaces it and goes on to the next one.
  ReplaceSelectionIn(*ed, Request());
  // When the selection was not a match, this search is the whole effect of the press.
  FindNext();
}

void TWPReplaceDialog::ReplaceAll() {
  TWPCustomRtfEdit* ed = Editor ? Editor() : nullptr;
  lblStatus->clear();
  if (!ed || edFindText->text().isEmpty() || ed->ReadOnly()) return;
  // ReplaceAllIn keeps to the selection when there is one.
  const int32_t count = ReplaceAllIn(*ed, Request());
  // A count of 0 reports "Text not found", 1 the singular, and 3 gives "3 replacements made.".
  if (count == 0)
    ShowReport(kTextNotFound);
  else
    ShowReport(count == 1 ? QString("1 replacement made.")
                          : QString("%1 replacements made.").arg(count));
}

}  // namespace lumaro
