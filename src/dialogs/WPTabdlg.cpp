// The "Tabs" dialog and its launcher.
#include "dialogs/WPTabdlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "control/WPRich.h"

namespace lumaro {

// The glyph array is indexed by the stop's kind, so its order must follow the kind values; any
// kind above tkDecimal gets the decimal glyph. Any unit other than euCm is shown as inches.
QString WPTabEntryText(const TWPTabStop& stop, TWPEditUnit unit, QChar decimalSeparator) {
  // The kinds' glyphs: the ruler's marks.
  static const QString kGlyph[] = {QStringLiteral("\u2514"), QStringLiteral("\u2518"),
                                   QStringLiteral("\u2534"), QStringLiteral("\u2534.")};
  const bool cm = unit == euCm;
  // The position is in twips, right-aligned in 8 characters with 2 decimals. For example, Pos 850
  // in cm is 850 / 566.929 ≈ 1.4993, shown as "    1.50"; in inches, 1440 is shown as "    1.00".
  QString number = QString("%1").arg(stop.Pos / (cm ? kTwipsPerCm : 1440.0), 8, 'f', 2);
  // The plain "%1" formatting always writes '.', so the locale's separator is swapped in
  // afterwards.
  if (decimalSeparator != '.') number.replace('.', decimalSeparator);
  return QString("%1\t%2 %3")
      .arg(kGlyph[std::min<int>(stop.Kind, tkDecimal)], number, cm ? "cm" : "in");
}

// initial_ holds the caret paragraph's stops (empty when there is no caret paragraph). Edits
// change only stops_, and Change() compares the two.
TWPTabForm::TWPTabForm(TWPCustomRichText& editor, QWidget* parent)
    : QDialog(parent), editor_(editor) {
  setWindowTitle("Tabs");
  TWPRTFTextInput& e = editor_.Engine();
  if (const TParagraph* p = e.Cursor.Par) initial_ = ParagraphTabs(e.Header(), *p);
  stops_ = initial_;
  initialDefault_ = e.Header().DefaultTabstop();

  edPosition = new TWPValueEdit(this);
  edPosition->setObjectName("edPosition");
  edPosition->SetUnitType(WPDialogUnit());
  // The field starts empty, not "0.00", so Insert stays disabled until a position is typed.
  edPosition->lineEdit()->clear();
  lstTabs = new QListWidget(this);
  lstTabs->setObjectName("lstTabs");
  auto* kinds = new QGroupBox("Alignment", this);
  rbLeft = new QRadioButton("&Left", kinds);
  rbRight = new QRadioButton("&Right", kinds);
  rbCenter = new QRadioButton("&Center", kinds);
  rbDecimal = new QRadioButton("&Decimal", kinds);
  rbLeft->setChecked(true);
  auto* kindLayout = new QVBoxLayout(kinds);
  for (QRadioButton* rb : {rbLeft, rbRight, rbCenter, rbDecimal}) kindLayout->addWidget(rb);
  edDefault = new TWPValueEdit(this);
  edDefault->setObjectName("edDefault");
  edDefault->SetUnitType(WPDialogUnit());
  // initialDefault_ is kept so that Change() reports the default distance only when it differs.
  edDefault->SetValue(initialDefault_);

  btnInsert = new QPushButton("&Insert", this);
  btnDelete = new QPushButton("D&elete", this);
  btnDeleteAll = new QPushButton("Delete &All", this);
  WPMakeOkCancel(*this, btnOK, btnCancel);
  // The auto-default flag is turned off on the editing buttons. Otherwise focusing one of them
  // would make Enter press it instead of OK.
  btnInsert->setAutoDefault(false);
  btnDelete->setAutoDefault(false);
  btnDeleteAll->setAutoDefault(false);
  connect(btnInsert, &QPushButton::clicked, this, &TWPTabForm::Insert);
  connect(btnDelete, &QPushButton::clicked, this, &TWPTabForm::Delete);
  connect(btnDeleteAll, &QPushButton::clicked, this, &TWPTabForm::DeleteAll);

  auto* position = new QLabel("Tab stop &position:", this);
  position->setBuddy(edPosition);
  auto* list = new QLabel("&Tab stops:", this);
  list->setBuddy(lstTabs);
  auto* def = new QLabel("De&fault tabstop:", this);
  def->setBuddy(edDefault);

  auto* left = new QGridLayout;
  left->addWidget(position, 0, 0);
  left->addWidget(edPosition, 1, 0);
  left->addWidget(list, 2, 0);
  left->addWidget(lstTabs, 3, 0, 2, 1);
  left->addWidget(kinds, 1, 1, 3, 1);
  left->addWidget(def, 5, 0);
  left->addWidget(edDefault, 6, 0);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {btnOK, btnCancel, btnInsert, btnDelete, btnDeleteAll})
    buttons->addWidget(b);
  buttons->addStretch();
  auto* top = new QHBoxLayout(this);
  top->addLayout(left, 1);
  top->addLayout(buttons);

  // Signals are connected after the widgets are built. FillList blocks the list's own signals
  // while it rebuilds.
  connect(lstTabs, &QListWidget::currentRowChanged, this, &TWPTabForm::EntryChosen);
  connect(edPosition, &TWPValueEdit::Change, this, &TWPTabForm::UpdateButtons);
  for (TWPValueEdit* ed : {edPosition, edDefault})
    connect(ed, &TWPValueEdit::UnitChange, this, &TWPTabForm::UnitChanged);
  // FillList with no argument selects no row, so the position field stays empty.
  FillList();
  edPosition->setFocus();
}

// When no radio button is checked, the kind is tkLeft.
uint8_t TWPTabForm::Kind() const {
  if (rbRight->isChecked()) return tkRight;
  if (rbCenter->isChecked()) return tkCenter;
  if (rbDecimal->isChecked()) return tkDecimal;
  return tkLeft;
}

// List rows match stops_ indices one to one, which Delete, EntryChosen and UnitChanged rely on.
// Signals are blocked so that clearing and reselecting does not run EntryChosen and overwrite the
// position field. The row whose stop has position selectPos is selected; the default of -1 selects
// none.
void TWPTabForm::FillList(int selectPos) {
  const QSignalBlocker block(lstTabs);
  lstTabs->clear();
  int row = -1;
  for (size_t i = 0; i < stops_.size(); ++i) {
    lstTabs->addItem(
        WPTabEntryText(stops_[i], edPosition->UnitType(), edPosition->DecimalSeparator()));
    if (stops_[i].Pos == selectPos) row = static_cast<int>(i);
  }
  lstTabs->setCurrentRow(row);
  // The buttons are refreshed here because the blocked list sent no currentRowChanged.
  UpdateButtons();
}

void TWPTabForm::UpdateButtons() {
  // Insert needs only non-empty text here; Insert itself still rejects positions that read as 0 or
  // less.
  btnInsert->setEnabled(!edPosition->lineEdit()->text().trimmed().isEmpty());
  btnDelete->setEnabled(lstTabs->currentRow() >= 0);
  btnDeleteAll->setEnabled(!stops_.empty());
}

// EntryChosen copies the chosen stop into the position field and radio buttons. The kind indexes
// the buttons in the same order as the glyphs in WPTabEntryText.
void TWPTabForm::EntryChosen() {
  const int row = lstTabs->currentRow();
  if (row >= 0 && row < static_cast<int>(stops_.size())) {
    const TWPTabStop& s = stops_[static_cast<size_t>(row)];
    edPosition->SetValue(s.Pos);
    QRadioButton* kinds[] = {rbLeft, rbRight, rbCenter, rbDecimal};
    kinds[std::min<int>(s.Kind, tkDecimal)]->setChecked(true);
  }
  UpdateButtons();
}

// Insert first removes any stop at the same position, so inserting at an existing position
// replaces its kind. lower_bound then keeps stops_ ordered by position, provided it was ordered
// before. Example: with stops at 720 and 2160, inserting 1440 lands between them; inserting 720 as
// Right replaces the stop at 720.
void TWPTabForm::Insert() {
  if (edPosition->lineEdit()->text().trimmed().isEmpty()) return;
  const int32_t pos = edPosition->Value();
  // Value() reads the typed text; unreadable text gives 0 and is ignored here.
  if (pos <= 0) return;
  std::erase_if(stops_, [pos](const TWPTabStop& s) { return s.Pos == pos; });
  const TWPTabStop stop{pos, Kind()};
  stops_.insert(
      std::lower_bound(stops_.begin(), stops_.end(), stop,
                       [](const TWPTabStop& a, const TWPTabStop& b) { return a.Pos < b.Pos; }),
      stop);
  // The list is rebuilt with the new or replaced stop selected.
  FillList(pos);
}

// The current row is used directly as the index into stops_.
void TWPTabForm::Delete() {
  const int row = lstTabs->currentRow();
  if (row < 0 || row >= static_cast<int>(stops_.size())) return;
  stops_.erase(stops_.begin() + row);
  FillList();
}

// cleared_ stays set for the rest of the dialog, even if stops are inserted afterwards. Change()
// then clears the paragraph's stops and adds all of stops_.
void TWPTabForm::DeleteAll() {
  stops_.clear();
  cleared_ = true;
  FillList();
}

// The sender has already switched its own unit, so SetUnitType returns early for it. The choice is
// stored as the dialogs' unit, and the list is rebuilt in the new unit with the same stop still
// selected.
void TWPTabForm::UnitChanged(TWPValueEdit* sender) {
  if (!sender) return;
  SetWPDialogUnit(sender->UnitType());
  edPosition->SetUnitType(sender->UnitType());
  edDefault->SetUnitType(sender->UnitType());
  FillList(lstTabs->currentRow() >= 0 ? stops_[static_cast<size_t>(lstTabs->currentRow())].Pos
                                      : -1);
}

// When nothing was cleared, the result is a set difference by TWPTabStop equality. Example:
// initial {720 Left} and current {720 Right} give TabsRemove {720 Left} and TabsAdd {720 Right}.
// The Tabs bit is set only when something is cleared, removed or added.
TWPParChange TWPTabForm::Change() {
  TWPParChange c;
  auto contains = [](const std::vector<TWPTabStop>& list, const TWPTabStop& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
  };
  if (cleared_) {
    c.TabsClear = true;
    c.TabsAdd = stops_;
  } else {
    for (const TWPTabStop& s : initial_)
      if (!contains(stops_, s)) c.TabsRemove.push_back(s);
    for (const TWPTabStop& s : stops_)
      if (!contains(initial_, s)) c.TabsAdd.push_back(s);
  }
  if (c.TabsClear || !c.TabsRemove.empty() || !c.TabsAdd.empty()) c.Mask |= TWPParChange::Tabs;
  // A default distance of 0 or less, or one equal to the opening value, is left out of the mask.
  const int32_t def = edDefault->Value();
  if (def > 0 && def != initialDefault_) {
    c.Mask |= TWPParChange::DefaultTab;
    c.DefaultTabstop = def;
  }
  return c;
}

// When the mask is empty, no command runs, so pressing OK without changes adds no undo step.
void TWPTabForm::accept() {
  const TWPParChange c = Change();
  if (c.Mask != 0) editor_.RunCommand([&] { return editor_.Engine().ApplyParFormat(c); });
  QDialog::accept();
}

// If CanRun() fails, the dialog is never built and Execute returns false.
bool TWPTabDlg::Execute() {
  if (!CanRun()) return false;
  TWPTabForm form(*EditBox(), FormParent());
  return ShowModal(form);
}

}  // namespace lumaro
