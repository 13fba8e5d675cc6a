// The "Paragraph Format" dialog and its launcher.
#include "dialogs/WpParPrp.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "control/WPRich.h"
#include "dialogs/WPUtil.h"
#include "model/WPDocumentUndo.h"
#include "model/WPTables.h"

namespace lumaro {

namespace {

// Each length field starts in the shared dialog unit.
TWPValueEdit* LengthField(QWidget* parent, const char* name) {
  auto* ed = new TWPValueEdit(parent);
  ed->setObjectName(name);
  ed->SetUnitType(WPDialogUnit());
  return ed;
}

QLabel* Label(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setBuddy(buddy);
  return l;
}

}  // namespace

TWPParagraphPropForm::TWPParagraphPropForm(TWPCustomRichText& editor, QWidget* parent)
    : QDialog(parent), editor_(editor) {
  setWindowTitle("Paragraph Format");

  edFirst = LengthField(this, "edFirst");
  // Only the first-line indent may be negative.
  edFirst->SetAllowNegative(true);
  edLeft = LengthField(this, "edLeft");
  edRight = LengthField(this, "edRight");
  edBefore = LengthField(this, "edBefore");
  edAfter = LengthField(this, "edAfter");
  cmbSpacing = new QComboBox(this);
  cmbSpacing->setObjectName("cmbSpacing");
  cmbSpacing->addItems({"multiple", "at least", "exactly"});
  edValue = new TWPValueEdit(this);
  edValue->setObjectName("edValue");
  cmbAlign = new QComboBox(this);
  cmbAlign->setObjectName("cmbAlign");
  cmbAlign->addItems({"Left", "Center", "Right", "Justified"});

  auto* indents = new QGroupBox("Indentation", this);
  auto* ig = new QGridLayout(indents);
  ig->addWidget(Label("&First Line:", edFirst, indents), 0, 0);
  ig->addWidget(edFirst, 0, 1);
  ig->addWidget(Label("&Left:", edLeft, indents), 1, 0);
  ig->addWidget(edLeft, 1, 1);
  ig->addWidget(Label("&Right:", edRight, indents), 2, 0);
  ig->addWidget(edRight, 2, 1);

  auto* spacing = new QGroupBox("Spacing", this);
  auto* sg = new QGridLayout(spacing);
  lblBefore = Label("&Before:", edBefore, spacing);
  lblAfter = Label("Af&ter:", edAfter, spacing);
  sg->addWidget(lblBefore, 0, 0);
  sg->addWidget(edBefore, 0, 1);
  sg->addWidget(lblAfter, 1, 0);
  sg->addWidget(edAfter, 1, 1);
  sg->addWidget(Label("Line &spacing:", cmbSpacing, spacing), 2, 0);
  sg->addWidget(cmbSpacing, 2, 1);
  sg->addWidget(Label("&Value:", edValue, spacing), 3, 0);
  sg->addWidget(edValue, 3, 1);

  auto* alignRow = new QHBoxLayout;
  alignRow->addWidget(Label("&Alignment:", cmbAlign, this));
  alignRow->addWidget(cmbAlign, 1);

  preview = new TWPRichText(this);
  preview->setObjectName("preview");
  preview->setFocusPolicy(Qt::NoFocus);
  preview->setAttribute(Qt::WA_TransparentForMouseEvents);
  preview->setMinimumSize(240, 150);
  // Undo is off in the preview, so its repeated reformatting collects no undo history.
  preview->Engine().UndoLink().ActivateUndo = false;
  // The sample has three paragraphs separated by '\r'; UpdatePreview formats only the second.
  preview->InputString(
      U"Previous paragraph, previous paragraph, previous paragraph.\r"
      U"Sample text of the paragraph you format. Sample text of the paragraph you format. "
      U"Sample text of the paragraph you format. Sample text of the paragraph you format.\r"
      U"Next paragraph, next paragraph, next paragraph.");
  preview->SetAutoZoom(wpAutoZoomWidth);

  auto* buttons = WPOkCancelBox(*this, btnOK, btnCancel, Qt::Vertical);
  btnUpdate = new QPushButton("&Update", this);
  buttons->addButton(btnUpdate, QDialogButtonBox::ApplyRole);
  connect(btnUpdate, &QPushButton::clicked, this, &TWPParagraphPropForm::Update);

  auto* fields = new QHBoxLayout;
  fields->addWidget(indents);
  fields->addWidget(spacing);
  auto* left = new QVBoxLayout;
  left->addLayout(fields);
  left->addLayout(alignRow);
  left->addWidget(preview, 1);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left, 1);
  top->addWidget(buttons);

  // Load runs before the signals are connected, so setting the fields and combos neither rebuilds
  // the preview nor runs SpacingKindChanged. lastKind_ is set inside Load.
  Load();

  for (TWPValueEdit* ed : {edFirst, edLeft, edRight, edBefore, edAfter, edValue}) {
    connect(ed, &TWPValueEdit::Change, this, &TWPParagraphPropForm::UpdatePreview);
    connect(ed, &TWPValueEdit::UnitChange, this, &TWPParagraphPropForm::UnitChanged);
  }
  connect(cmbSpacing, &QComboBox::currentIndexChanged, this,
          &TWPParagraphPropForm::SpacingKindChanged);
  connect(cmbAlign, &QComboBox::currentIndexChanged, this, &TWPParagraphPropForm::UpdatePreview);
  UpdatePreview();
  edFirst->setFocus();
}

// Without a caret paragraph, the fields show a default-constructed TWPParFormat.
void TWPParagraphPropForm::Load() {
  TWPRTFTextInput& e = editor_.Engine();
  const TParagraph* p = e.Cursor.Par;
  const TWPParFormat f = p ? p->Format() : TWPParFormat{};
  inCell_ = IsCell(p);
  edFirst->SetValue(f.IndentFirst);
  edLeft->SetValue(f.IndentLeft);
  edRight->SetValue(f.IndentRight);
  edBefore->SetValue(f.SpaceBefore);
  edAfter->SetValue(f.SpaceAfter);
  int kind = skMultiple;
  // This is the inverse of the encoding in Change(). The pfMultSpace flag means multiple. A
  // negative value means exactly, shown as its absolute value, so -360 shows as exactly 360. A
  // positive value means at least. Zero shows as multiple at single spacing.
  if (f.Flags & pfMultSpace) {
    edValue->SetUnitType(euMultiple);
    edValue->SetValue(f.SpaceBetween);
  } else if (f.SpaceBetween < 0) {
    kind = skExactly;
    edValue->SetUnitType(edBefore->UnitType());
    edValue->SetValue(std::abs(f.SpaceBetween));
  } else if (f.SpaceBetween > 0) {
    kind = skAtLeast;
    edValue->SetUnitType(edBefore->UnitType());
    edValue->SetValue(f.SpaceBetween);
  } else {
    edValue->SetUnitType(euMultiple);
    edValue->SetValue(kSingleSpacing);
  }
  lastKind_ = kind;
  cmbSpacing->setCurrentIndex(kind);
  // Alignment values above paralBlock are shown as Left.
  cmbAlign->setCurrentIndex(f.Alignment <= paralBlock ? f.Alignment : paralLeft);
  // In a cell, Change() copies Before into After.
  if (inCell_) {
    // In a table cell the one field sets the space above and below.
    edAfter->hide();
    lblAfter->hide();
    lblBefore->setText("&Before / After:");
  }
}

void TWPParagraphPropForm::SetAutoUpdate(bool on) {
  btnUpdate->setVisible(!on);
}

// Only a switch between multiple and a length kind resets the value, to 240 or to 0. Switching
// between at least and exactly keeps the number; only its sign in Change() differs.
void TWPParagraphPropForm::SpacingKindChanged() {
  const int kind = cmbSpacing->currentIndex();
  if (kind == skMultiple && lastKind_ != skMultiple) {
    edValue->SetUnitType(euMultiple);
    edValue->SetValue(kSingleSpacing);
  } else if (kind != skMultiple && lastKind_ == skMultiple) {
    edValue->SetUnitType(edBefore->UnitType());
    edValue->SetValue(0);
  }
  lastKind_ = kind;
  UpdatePreview();
}

void TWPParagraphPropForm::UnitChanged(TWPValueEdit* sender) {
  // A multiple field is no unit source; its context menu offers no units.
  if (!sender || sender->UnitType() == euMultiple) return;
  const TWPEditUnit unit = sender->UnitType();
  SetWPDialogUnit(unit);
  for (TWPValueEdit* ed : {edFirst, edLeft, edRight, edBefore, edAfter}) ed->SetUnitType(unit);
  // edValue follows the new unit only while it holds a length.
  if (edValue->UnitType() != euMultiple) edValue->SetUnitType(unit);
}

// Every property is in the mask, so applying writes all of them at once, not just the fields that
// were edited.
TWPParChange TWPParagraphPropForm::Change() {
  TWPParChange c;
  c.Mask = TWPParChange::IndentFirst | TWPParChange::IndentLeft | TWPParChange::IndentRight |
           TWPParChange::Alignment | TWPParChange::SpaceBefore | TWPParChange::SpaceAfter |
           TWPParChange::SpaceBetween | TWPParChange::Flags;
  c.Values.IndentFirst = edFirst->Value();
  c.Values.IndentLeft = edLeft->Value();
  c.Values.IndentRight = edRight->Value();
  c.Values.Alignment = static_cast<uint8_t>(std::max(0, cmbAlign->currentIndex()));
  c.Values.SpaceBefore = edBefore->Value();
  c.Values.SpaceAfter = inCell_ ? c.Values.SpaceBefore : edAfter->Value();
  const int32_t value = edValue->Value();
  switch (cmbSpacing->currentIndex()) {
    case skAtLeast:
      c.Values.SpaceBetween = value;
      c.FlagsOff = pfMultSpace;
      break;
    case skExactly:
      c.Values.SpaceBetween = -value;
      c.FlagsOff = pfMultSpace;
      break;
    default:
      c.Values.SpaceBetween = value;
      c.FlagsOn = pfMultSpace;
      break;
  }
  return c;
}

// The RunCommand result tells Update whether a step was added that reject() must undo.
bool TWPParagraphPropForm::Apply() {
  const TWPParChange c = Change();
  return editor_.RunCommand([&] { return editor_.Engine().ApplyParFormat(c); });
}

// updatedSame_ is cleared on any field change, marking the editor as out of date with the fields.
// The selection is removed and the caret set to the second paragraph so that only that paragraph
// is reformatted.
void TWPParagraphPropForm::UpdatePreview() {
  updatedSame_ = false;
  TWPRTFTextInput& e = preview->Engine();
  TParagraph* sample = e.Active().First() ? e.Active().First()->Next() : nullptr;
  if (!sample) return;
  const TWPParChange c = Change();
  preview->RunCommand([&] {
    e.RemoveSelection();
    e.SetCaret(sample, 0);
    return e.ApplyParFormat(c);
  });
}

// Each Update that applies is counted, so Cancel can undo exactly that many steps.
void TWPParagraphPropForm::Update() {
  if (Apply()) ++updates_;
  updatedSame_ = true;
}

// If Update succeeded and no field changed since, the editor already holds these values, and
// applying again is skipped.
void TWPParagraphPropForm::accept() {
  if (!updatedSame_ || updates_ == 0) Apply();
  QDialog::accept();
}

void TWPParagraphPropForm::reject() {
  // reject() undoes one editor step for each counted Update, which relies on every Apply adding
  // exactly one undo step.
  for (; updates_ > 0; --updates_) editor_.Undo();
  QDialog::reject();
}

bool TWPParagraphPropDlg::Execute() {
  if (!CanRun()) return false;
  TWPParagraphPropForm form(*EditBox(), FormParent());
  // With AutoUpdate set, only the Update button is hidden.
  form.SetAutoUpdate(AutoUpdate);
  return ShowModal(form);
}

}  // namespace lumaro
