// The preferences dialog.
#include "app/preferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace lumaro {

namespace {

// The sixteen named colours offered for the default font (00BBGGRR values).
struct NamedColor {
  // The label shown for the entry in each colour box.
  const char* Name;
  uint32_t Value;
};
// Values are stored as 00BBGGRR, so red sits in the low byte: Red is 0x0000FF and Blue is
// 0xFF0000. Each entry's value is also the item data that Store reads back.
constexpr NamedColor kColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080},  {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080},  {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},     {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
};

// Builds a colour list with one swatch per named colour and selects the entry whose data equals
// the stored value. A stored value that is not among the sixteen gets its own extra entry,
// labelled with its ini text, so Store writes it back unchanged.
QComboBox* ColorBox(QWidget* parent, uint32_t value) {
  auto* box = new QComboBox(parent);
  for (const auto& c : kColors) {
    QPixmap swatch(14, 14);
    // Unpacks 00BBGGRR into red, green and blue. For example, Olive 0x008080 gives red 0x80, green
    // 0x80 and blue 0, and Teal 0x808000 gives red 0, green 0x80 and blue 0x80.
    swatch.fill(QColor(c.Value & 0xFF, (c.Value >> 8) & 0xFF, (c.Value >> 16) & 0xFF));
    box->addItem(QIcon(swatch), c.Name, QVariant::fromValue<uint>(c.Value));
  }
  // The sixteen values are distinct, so at most one named entry matches.
  int index = box->findData(QVariant::fromValue<uint>(value));
  if (index < 0) {
    box->addItem(QString::fromStdString(WPColorToIniText(value)), QVariant::fromValue<uint>(value));
    index = box->count() - 1;
  }
  box->setCurrentIndex(index);
  return box;
}

// A stored index outside the list falls back to the first item. For example, a stored value of 7
// against the four scrollbar choices shows "Both", and Store then writes 0.
QComboBox* ChoiceBox(QWidget* parent, const QStringList& items, int index) {
  auto* box = new QComboBox(parent);
  box->addItems(items);
  box->setCurrentIndex(index >= 0 && index < items.size() ? index : 0);
  return box;
}

}  // namespace

// Reads the settings once, when the dialog is built. The controls hold the edits until Store
// copies them back, so Cancel only needs to skip Store.
TfrmPrefs::TfrmPrefs(TLumaroSettings& settings, int currentMenuStyle, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setWindowTitle("Preferences");
  const TEditorSettings ed = settings.Editor();
  auto* outer = new QVBoxLayout(this);
  auto* heading = new QLabel("Preferences", this);
  QFont hf = heading->font();
  hf.setBold(true);
  hf.setPointSize(hf.pointSize() + 3);
  heading->setFont(hf);
  outer->addWidget(heading);

  auto* middle = new QHBoxLayout;
  auto* bar = new QListWidget(this);
  // The row order must match the order in which the pages are added below, because the row number
  // is passed straight to setCurrentIndex.
  bar->addItems({"General", "Editor"});
  bar->setMaximumWidth(110);
  pages = new QStackedWidget(this);
  middle->addWidget(bar);
  middle->addWidget(pages, 1);
  outer->addLayout(middle, 1);

  // General
  auto* general = new QWidget(pages);
  auto* gl = new QVBoxLayout(general);
  auto* gg = new QGroupBox("General", general);
  auto* gf = new QFormLayout(gg);
  chkStartWithNewDoc = new QCheckBox("Start with new document", gg);
  chkStartWithNewDoc->setChecked(settings.StartWithNewDoc());
  gf->addRow(chkStartWithNewDoc);
  edMaxMRU = new QSpinBox(gg);
  // The spin box clamps the loaded value into 1..32. A stored 50 shows as 32 and is written back
  // as 32 on OK.
  edMaxMRU->setRange(1, 32);
  edMaxMRU->setValue(settings.MaxMRU());
  gf->addRow("Remember documents", edMaxMRU);
  // The selection comes from the caller's current style, not from the settings. Store saves the
  // list index, so the item order is the stored value.
  cmbMenuStyle = ChoiceBox(gg, {"Enhanced", "Flat", "Standard"}, currentMenuStyle);
  gf->addRow("Menustyle", cmbMenuStyle);
  auto* associate = new QPushButton("Associate", gg);
  // Runs the callback at once. Cancelling the dialog afterwards does not undo it.
  connect(associate, &QPushButton::clicked, this, [this] {
    if (OnAssociate) OnAssociate();
  });
  gf->addRow("Associate richtext documents with Lumaro", associate);
  chkShowGauge = new QCheckBox("Show gauge while PDF is created", gg);
  chkShowGauge->setChecked(settings.ShowGaugeAtPDF(true));
  gf->addRow(chkShowGauge);
  gl->addWidget(gg);
  gl->addStretch();
  pages->addWidget(general);

  // Editor
  auto* editor = new QWidget(pages);
  auto* el = new QVBoxLayout(editor);
  auto* fontGroup = new QGroupBox("Default font", editor);
  auto* ff = new QFormLayout(fontGroup);
  cmbFontName = new QFontComboBox(fontGroup);
  // Setting the edit text after the font keeps the stored name visible even when the font box
  // picks another font for it. Store reads the text, so the name survives a round trip.
  cmbFontName->setCurrentFont(QFont(QString::fromStdString(ed.DefaultFontName)));
  cmbFontName->setEditText(QString::fromStdString(ed.DefaultFontName));
  ff->addRow("Fontname", cmbFontName);
  cmbFontSize = new QComboBox(fontGroup);
  cmbFontSize->setEditable(true);
  // The list only offers suggestions. The box is editable, and Store checks whatever is typed.
  for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
    cmbFontSize->addItem(QString::number(s));
  // Setting the text rather than an index also shows sizes that are not in the list, such as 13.
  cmbFontSize->setEditText(QString::number(ed.DefaultFontSize));
  ff->addRow("Fontsize", cmbFontSize);
  cmbColor = ColorBox(fontGroup, ed.DefaultFontColor);
  ff->addRow("Color", cmbColor);
  cmbBGColor = ColorBox(fontGroup, ed.DefaultFontBGColor);
  ff->addRow("Background", cmbBGColor);
  chkBold = new QCheckBox("Bold", fontGroup);
  chkItalic = new QCheckBox("Italic", fontGroup);
  chkUnderline = new QCheckBox("Underline", fontGroup);
  chkStrikeout = new QCheckBox("Strikeout", fontGroup);
  chkBold->setChecked(ed.DefaultFontBold);
  chkItalic->setChecked(ed.DefaultFontItalic);
  chkUnderline->setChecked(ed.DefaultFontUnderline);
  chkStrikeout->setChecked(ed.DefaultStrikeout);
  auto* styles = new QHBoxLayout;
  for (auto* c : {chkBold, chkItalic, chkUnderline, chkStrikeout}) styles->addWidget(c);
  ff->addRow(styles);
  el->addWidget(fontGroup);

  auto* viewGroup = new QGroupBox("View", editor);
  auto* vf = new QFormLayout(viewGroup);
  chkGrayLines = new QCheckBox("Gray lines around tables", viewGroup);
  chkGrayLines->setChecked(ed.GrayLines);
  vf->addRow(chkGrayLines);
  chkEODLine = new QCheckBox("Line at end of document", viewGroup);
  chkEODLine->setChecked(ed.EODLine);
  vf->addRow(chkEODLine);
  edIndent = new QDoubleSpinBox(viewGroup);
  edIndent->setDecimals(3);
  edIndent->setRange(0.0, 50.0);
  edIndent->setSingleStep(0.1);
  edIndent->setAlignment(Qt::AlignRight);
  edIndent->setValue(ed.Indent);
  vf->addRow("Indent width (in cm)", edIndent);
  chkGutter = new QCheckBox("Show gutter", viewGroup);
  chkGutter->setChecked(ed.Gutter);
  vf->addRow(chkGutter);
  // Both boxes share this order, and Store saves the index: 0 Both, 1 Horizontal, 2 None, 3
  // Vertical.
  const QStringList sides = {"Both", "Horizontal", "None", "Vertical"};
  cmbScrollbars = ChoiceBox(viewGroup, sides, ed.Scrollbars);
  vf->addRow("Scrollbars", cmbScrollbars);
  cmbRulers = ChoiceBox(viewGroup, sides, ed.Rulers);
  vf->addRow("Rulers", cmbRulers);
  chkWordWrap = new QCheckBox("Word wrap", viewGroup);
  chkWordWrap->setChecked(ed.Wordwrap);
  vf->addRow(chkWordWrap);
  el->addWidget(viewGroup);
  el->addStretch();
  pages->addWidget(editor);

  // Connected before the row is set, so selecting row 0 also shows page 0.
  connect(bar, &QListWidget::currentRowChanged, pages, &QStackedWidget::setCurrentIndex);
  bar->setCurrentRow(0);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  outer->addWidget(buttons);
}

// The editor settings are read, changed and written back as a whole, so any fields this dialog has
// no control for keep their values.
void TfrmPrefs::Store() {
  settings_.SetStartWithNewDoc(chkStartWithNewDoc->isChecked());
  settings_.SetMenuStyle(cmbMenuStyle->currentIndex());
  settings_.SetShowGaugeAtPDF(chkShowGauge->isChecked());
  settings_.SetMaxMRU(edMaxMRU->value());
  TEditorSettings ed = settings_.Editor();
  ed.DefaultFontName = cmbFontName->currentText().trimmed().toStdString();
  // An empty or blank font name is replaced by a fixed default name.
  if (ed.DefaultFontName.empty()) ed.DefaultFontName = "Arial";
  bool ok = false;
  // Only a whole number from 1 to 255 is taken. Text such as "abc", "0" or "300" keeps the
  // previous size without a message.
  const int size = cmbFontSize->currentText().trimmed().toInt(&ok);
  if (ok && size >= 1 && size <= 255) ed.DefaultFontSize = size;
  // The item data is the raw 00BBGGRR value, including the extra entry added for a colour that is
  // not in the list.
  ed.DefaultFontColor = cmbColor->currentData().toUInt();
  ed.DefaultFontBGColor = cmbBGColor->currentData().toUInt();
  ed.DefaultFontBold = chkBold->isChecked();
  ed.DefaultFontItalic = chkItalic->isChecked();
  ed.DefaultFontUnderline = chkUnderline->isChecked();
  ed.DefaultStrikeout = chkStrikeout->isChecked();
  ed.Indent = edIndent->value();
  ed.GrayLines = chkGrayLines->isChecked();
  ed.EODLine = chkEODLine->isChecked();
  // The index is stored in list order (0 Both … 3 Vertical).
  ed.Scrollbars = cmbScrollbars->currentIndex();
  ed.Gutter = chkGutter->isChecked();
  ed.Rulers = cmbRulers->currentIndex();
  ed.Wordwrap = chkWordWrap->isChecked();
  settings_.SetEditor(ed);
}

}  // namespace lumaro
