// The "Symbol" dialog, its character grid and its launcher.
#include "dialogs/WPSymDlg.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "control/WPRich.h"
#include "dialogs/WPUtil.h"

namespace lumaro {

namespace {

// The codes a symbol font keeps its pictures at.
constexpr TWPUnicodeBlock kSymbolCodes{"Symbol characters", 0x20, 0xFF};

// The dialog's size in this run (kept when larger than 50 pixels).
QSize gLastSize;

// Builds a one-character QString from a code point; codes above 0xFFFF, such as 0x1F600 from the
// Emoticons block, become a UTF-16 surrogate pair of two units.
QString FromCode(char32_t c) {
  return QString::fromUcs4(&c, 1);
}

// A family counts as a symbol font when SymbolSetOf gives it any set other than None; the grid,
// preview and block list then work on 8-bit codes instead of Unicode blocks.
bool IsSymbolFont(const QString& family) {
  return SymbolSetOf(family.toStdString()) != TWPSymbolSet::None;
}

}  // namespace

// The table is built once on first call and shared afterwards; WPFontBlocks walks it in this
// order, so the Subset combo lists blocks by rising code.
const std::vector<TWPUnicodeBlock>& WPUnicodeBlocks() {
  static const std::vector<TWPUnicodeBlock> kBlocks = {
      {"Basic Latin", 0x20, 0x7E},
      {"Latin-1 Supplement", 0xA0, 0xFF},
      {"Latin Extended-A", 0x100, 0x17F},
      {"Latin Extended-B", 0x180, 0x24F},
      {"IPA Extensions", 0x250, 0x2AF},
      {"Spacing Modifier Letters", 0x2B0, 0x2FF},
      {"Combining Diacritical Marks", 0x300, 0x36F},
      {"Greek and Coptic", 0x370, 0x3FF},
      {"Cyrillic", 0x400, 0x4FF},
      {"Cyrillic Supplement", 0x500, 0x52F},
      {"Armenian", 0x530, 0x58F},
      {"Hebrew", 0x590, 0x5FF},
      {"Arabic", 0x600, 0x6FF},
      {"Syriac", 0x700, 0x74F},
      {"Thaana", 0x780, 0x7BF},
      {"Devanagari", 0x900, 0x97F},
      {"Bengali", 0x980, 0x9FF},
      {"Gurmukhi", 0xA00, 0xA7F},
      {"Gujarati", 0xA80, 0xAFF},
      {"Tamil", 0xB80, 0xBFF},
      {"Thai", 0xE00, 0xE7F},
      {"Lao", 0xE80, 0xEFF},
      {"Tibetan", 0xF00, 0xFFF},
      {"Georgian", 0x10A0, 0x10FF},
      {"Hangul Jamo", 0x1100, 0x11FF},
      {"Ethiopic", 0x1200, 0x137F},
      {"Cherokee", 0x13A0, 0x13FF},
      {"Khmer", 0x1780, 0x17FF},
      {"Phonetic Extensions", 0x1D00, 0x1D7F},
      {"Latin Extended Additional", 0x1E00, 0x1EFF},
      {"Greek Extended", 0x1F00, 0x1FFF},
      {"General Punctuation", 0x2000, 0x206F},
      {"Superscripts and Subscripts", 0x2070, 0x209F},
      {"Currency Symbols", 0x20A0, 0x20CF},
      {"Letterlike Symbols", 0x2100, 0x214F},
      {"Number Forms", 0x2150, 0x218F},
      {"Arrows", 0x2190, 0x21FF},
      {"Mathematical Operators", 0x2200, 0x22FF},
      {"Miscellaneous Technical", 0x2300, 0x23FF},
      {"Control Pictures", 0x2400, 0x243F},
      {"Enclosed Alphanumerics", 0x2460, 0x24FF},
      {"Box Drawing", 0x2500, 0x257F},
      {"Block Elements", 0x2580, 0x259F},
      {"Geometric Shapes", 0x25A0, 0x25FF},
      {"Miscellaneous Symbols", 0x2600, 0x26FF},
      {"Dingbats", 0x2700, 0x27BF},
      {"Miscellaneous Mathematical Symbols-A", 0x27C0, 0x27EF},
      {"Supplemental Arrows-A", 0x27F0, 0x27FF},
      {"Braille Patterns", 0x2800, 0x28FF},
      {"Supplemental Arrows-B", 0x2900, 0x297F},
      {"Miscellaneous Mathematical Symbols-B", 0x2980, 0x29FF},
      {"Supplemental Mathematical Operators", 0x2A00, 0x2AFF},
      {"Miscellaneous Symbols and Arrows", 0x2B00, 0x2BFF},
      {"Latin Extended-C", 0x2C60, 0x2C7F},
      {"Supplemental Punctuation", 0x2E00, 0x2E7F},
      {"CJK Symbols and Punctuation", 0x3000, 0x303F},
      {"Hiragana", 0x3040, 0x309F},
      {"Katakana", 0x30A0, 0x30FF},
      {"Hangul Compatibility Jamo", 0x3130, 0x318F},
      {"Enclosed CJK Letters and Months", 0x3200, 0x32FF},
      {"CJK Unified Ideographs", 0x4E00, 0x9FFF},
      {"Hangul Syllables", 0xAC00, 0xD7AF},
      {"Alphabetic Presentation Forms", 0xFB00, 0xFB4F},
      {"Arabic Presentation Forms-A", 0xFB50, 0xFDFF},
      {"Combining Half Marks", 0xFE20, 0xFE2F},
      {"Arabic Presentation Forms-B", 0xFE70, 0xFEFF},
      {"Halfwidth and Fullwidth Forms", 0xFF00, 0xFFEF},
      {"Specials", 0xFFF0, 0xFFFD},
      {"Musical Symbols", 0x1D100, 0x1D1FF},
      {"Mathematical Alphanumeric Symbols", 0x1D400, 0x1D7FF},
      {"Mahjong and Domino Tiles", 0x1F000, 0x1F09F},
      {"Playing Cards", 0x1F0A0, 0x1F0FF},
      {"Miscellaneous Symbols and Pictographs", 0x1F300, 0x1F5FF},
      {"Emoticons", 0x1F600, 0x1F64F},
      {"Transport and Map Symbols", 0x1F680, 0x1F6FF},
      {"Supplemental Symbols and Pictographs", 0x1F900, 0x1F9FF},
  };
  return kBlocks;
}

// A plain font shows its code unchanged; a symbol font's code is first mapped through its set's
// table to the Unicode picture, which WPBlockCharacters drops when it comes out as U+FFFD.
char32_t WPShownCharacter(const QString& family, char32_t code) {
  const TWPSymbolSet set = SymbolSetOf(family.toStdString());
  const char32_t u = MapSymbolChar(set, code);
  if (set == TWPSymbolSet::None) return u;
  // Symbol pictures show in the dialogs' own font; one it lacks may have a
  // look-alike it has, as in the document.
  static const QRawFont ui = QRawFont::fromFont(QFont());
  // The look-alike is tried only when the dialogs' font lacks the mapped character, and only used
  // when SymbolLookAlike answers non-zero; otherwise the mapped code is shown as is.
  if (!ui.supportsCharacter(static_cast<uint>(u)))
    if (const char32_t alike = SymbolLookAlike(u)) return alike;
  return u;
}

// A block is offered as soon as one of its codes is in the font, so scanning stops at the first
// hit; a large block the font barely covers, like CJK Unified Ideographs, still appears. A font
// with none of the codes gives an empty list.
std::vector<TWPUnicodeBlock> WPFontBlocks(const QString& family) {
  if (IsSymbolFont(family)) return {kSymbolCodes};
  const QRawFont raw = QRawFont::fromFont(QFont(family));
  std::vector<TWPUnicodeBlock> blocks;
  for (const TWPUnicodeBlock& b : WPUnicodeBlocks()) {
    for (char32_t c = b.First; c <= b.Last; ++c) {
      if (raw.supportsCharacter(static_cast<uint>(c))) {
        blocks.push_back(b);
        break;
      }
    }
  }
  return blocks;
}

std::vector<char32_t> WPBlockCharacters(const QString& family, const TWPUnicodeBlock& block) {
  std::vector<char32_t> codes;
  // For a symbol font the block argument is ignored and all codes 0x20 to 0xFF are tried, keeping
  // those whose shown character is not the replacement character U+FFFD.
  if (IsSymbolFont(family)) {
    for (char32_t c = 0x20; c <= 0xFF; ++c)
      if (WPShownCharacter(family, c) != 0xFFFD) codes.push_back(c);
    return codes;
  }
  const QRawFont raw = QRawFont::fromFont(QFont(family));
  for (char32_t c = block.First; c <= block.Last; ++c)
    if (raw.supportsCharacter(static_cast<uint>(c))) codes.push_back(c);
  return codes;
}

bool WPInsertSymbol(TWPCustomRichText& editor, const QString& family, char32_t code) {
  // Codes below 0x20 are control characters and are refused, as is a read-only editor; the false
  // result tells the form nothing was inserted.
  if (editor.ReadOnly() || code < 0x20) return false;
  return editor.RunCommand([&] {
    TWPRTFTextInput& e = editor.Engine();
    // The font the symbol adds to the font table is part of its undo step.
    TWPRTFTextInput::TablesScope scope(e, false);
    // The writing attributes are saved so that only the inserted symbol takes the chosen font;
    // they are put back on both the normal and the exception path, and the exception is rethrown.
    const TAttr saved = e.WritingAttr();
    e.WritingAttr().Font = static_cast<uint8_t>(e.Header().FindFont(family.toStdString(), -1));
    // The zero after the code terminates the string InputString reads.
    const char32_t text[] = {code, 0};
    TWPRepaint r;
    try {
      r = e.InputString(text);
    } catch (...) {
      e.WritingAttr() = saved;
      throw;
    }
    e.WritingAttr() = saved;
    return r;
  });
}

// ---------------------------------------------------------------------------

TWPSymbolGrid::TWPSymbolGrid(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setObjectName("grid");
}

// Symbol fonts are drawn in the default font because each cell shows the mapped Unicode picture
// rather than the raw code; with the 24-pixel cell the glyphs are 16 pixels high. The grid resizes
// itself since the scroll area does not resize it.
void TWPSymbolGrid::SetCharacters(const QString& family, std::vector<char32_t> codes) {
  family_ = family;
  codes_ = std::move(codes);
  font_ = QFont(IsSymbolFont(family) ? QString() : family);
  font_.setPixelSize(cell_ - 8);
  // The first character becomes current, or none (-1) when the list is empty.
  current_ = codes_.empty() ? -1 : 0;
  resize(sizeHint());
  updateGeometry();
  update();
}

// Out-of-range indices are clamped rather than refused, so arrow and page keys stop at the ends;
// Hovered is emitted so the preview follows the keyboard too.
void TWPSymbolGrid::SetCurrent(int index) {
  if (codes_.empty()) return;
  current_ = std::clamp(index, 0, static_cast<int>(codes_.size()) - 1);
  update();
  emit Hovered(current_);
}

// Answers 0 when no cell is current, which accept reads as no choice.
char32_t TWPSymbolGrid::CurrentCode() const {
  return current_ >= 0 && current_ < static_cast<int>(codes_.size())
             ? codes_[static_cast<size_t>(current_)]
             : 0;
}

// Rows are rounded up and at least one; 95 codes (Basic Latin) give 3 rows and a hint of 769 by 73
// pixels, the extra pixel leaving room for the last cell's border.
QSize TWPSymbolGrid::sizeHint() const {
  const int rows = std::max<int>(1, (static_cast<int>(codes_.size()) + kColumns - 1) / kColumns);
  return {kColumns * cell_ + 1, rows * cell_ + 1};
}

QPoint TWPSymbolGrid::CellOrigin(int index) const {
  return {(index % kColumns) * cell_, (index / kColumns) * cell_};
}

// A point at (50, 30) falls in column 2, row 1, index 34; points right of the 32nd column or past
// the last code give -1.
int TWPSymbolGrid::IndexAt(QPoint p) const {
  if (p.x() < 0 || p.y() < 0) return -1;
  const int col = p.x() / cell_, row = p.y() / cell_;
  const int index = row * kColumns + col;
  return col < kColumns && index < static_cast<int>(codes_.size()) ? index : -1;
}

void TWPSymbolGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  p.setFont(font_);
  for (int i = 0; i < static_cast<int>(codes_.size()); ++i) {
    const QRect r(CellOrigin(i), QSize(cell_, cell_));
    if (i == current_) p.fillRect(r, palette().highlight());
    p.setPen(palette().mid().color());
    p.drawRect(r);
    p.setPen(i == current_ ? palette().highlightedText().color() : palette().text().color());
    p.drawText(r, Qt::AlignCenter,
               FromCode(WPShownCharacter(family_, codes_[static_cast<size_t>(i)])));
  }
  // The dotted focus rectangle is drawn inside the highlighted cell only while the grid has
  // keyboard focus.
  if (hasFocus() && current_ >= 0) {
    p.setPen(QPen(palette().text().color(), 1, Qt::DotLine));
    p.drawRect(QRect(CellOrigin(current_), QSize(cell_, cell_)).adjusted(2, 2, -2, -2));
  }
}

void TWPSymbolGrid::mouseMoveEvent(QMouseEvent* ev) {
  const int i = IndexAt(ev->position().toPoint());
  if (i >= 0) emit Hovered(i);
}

// Focus is taken before the cell becomes current so the focus rectangle is painted on it; clicks
// off any cell or with other buttons are ignored.
void TWPSymbolGrid::mousePressEvent(QMouseEvent* ev) {
  const int i = IndexAt(ev->position().toPoint());
  if (i < 0 || ev->button() != Qt::LeftButton) return;
  setFocus();
  SetCurrent(i);
  emit Chosen(i);
}

void TWPSymbolGrid::keyPressEvent(QKeyEvent* ev) {
  // With no characters every key is passed on, so dialog keys such as Escape keep working.
  if (codes_.empty()) {
    QWidget::keyPressEvent(ev);
    return;
  }
  // A page is as many rows as the scroll area's viewport shows; a 240-pixel viewport gives 10
  // rows, so Page Down moves 320 cells, clamped by SetCurrent.
  const int pageRows = std::max(1, (parentWidget() ? parentWidget()->height() : height()) / cell_);
  switch (ev->key()) {
    case Qt::Key_Left:
      SetCurrent(current_ - 1);
      break;
    case Qt::Key_Right:
      SetCurrent(current_ + 1);
      break;
    case Qt::Key_Up:
      SetCurrent(current_ - kColumns);
      break;
    case Qt::Key_Down:
      SetCurrent(current_ + kColumns);
      break;
    case Qt::Key_PageUp:
      SetCurrent(current_ - kColumns * pageRows);
      break;
    case Qt::Key_PageDown:
      SetCurrent(current_ + kColumns * pageRows);
      break;
    case Qt::Key_Home:
      SetCurrent(0);
      break;
    case Qt::Key_End:
      SetCurrent(static_cast<int>(codes_.size()) - 1);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (current_ >= 0) emit Chosen(current_);
      break;
    // Unhandled keys go to QWidget so the dialog still gets them; only handled keys are accepted
    // below.
    default:
      QWidget::keyPressEvent(ev);
      return;
  }
  ev->accept();
}

// ---------------------------------------------------------------------------

TWPSymbolForm::TWPSymbolForm(TWPCustomRichText* editor, const QString& fontName, char32_t character,
                             bool useOKButton, QWidget* parent)
    : QDialog(parent), editor_(editor), useOK_(useOKButton), wanted_(character) {
  setWindowTitle("Symbol");
  cmbFont = new QComboBox(this);
  cmbFont->setObjectName("cmbFont");
  // The three symbol families are added even when not installed, so their symbol sets are always
  // offered; the list is sorted afterwards so they fall into order.
  QStringList families = QFontDatabase::families();
  for (const char* symbol : {"Symbol", "Wingdings", "Webdings"})
    if (!families.contains(symbol, Qt::CaseInsensitive)) families << symbol;
  families.sort(Qt::CaseInsensitive);
  cmbFont->addItems(families);
  cmbBlock = new QComboBox(this);
  cmbBlock->setObjectName("cmbBlock");
  grid = new TWPSymbolGrid(this);
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(grid);
  scroll->setWidgetResizable(false);
  // Focus given to the scroll area goes straight to the grid, which handles the keys.
  scroll->setFocusProxy(grid);
  lblPreview = new QLabel(this);
  lblPreview->setObjectName("lblPreview");
  lblPreview->setAlignment(Qt::AlignCenter);
  lblPreview->setMinimumSize(96, 96);
  lblPreview->setFrameShape(QFrame::Box);
  lblCode = new QLabel(this);
  lblCode->setObjectName("lblCode");
  lblCode->setAlignment(Qt::AlignCenter);
  WPMakeOkCancel(*this, btnOK, btnCancel);
  // Without the OK button a click inserts and closes, so the button is hidden and not default.
  btnOK->setVisible(useOK_);
  btnOK->setDefault(useOK_);
  btnCancel->setAutoDefault(false);

  auto* fontLabel = new QLabel("&Font:", this);
  fontLabel->setBuddy(cmbFont);
  auto* blockLabel = new QLabel("&Subset:", this);
  blockLabel->setBuddy(cmbBlock);
  auto* chooser = new QHBoxLayout;
  chooser->addWidget(fontLabel);
  chooser->addWidget(cmbFont, 1);
  chooser->addWidget(blockLabel);
  chooser->addWidget(cmbBlock, 1);
  auto* side = new QVBoxLayout;
  side->addWidget(lblPreview);
  side->addWidget(lblCode);
  side->addStretch();
  side->addWidget(btnOK);
  side->addWidget(btnCancel);
  auto* body = new QHBoxLayout;
  body->addWidget(scroll, 1);
  body->addLayout(side);
  auto* top = new QVBoxLayout(this);
  top->addLayout(chooser);
  top->addLayout(body, 1);
  // A size saved by an earlier dialog in this run is reused; otherwise 980 by 360.
  resize(gLastSize.width() > 50 && gLastSize.height() > 50 ? gLastSize : QSize(980, 360));

  connect(cmbFont, &QComboBox::currentIndexChanged, this, &TWPSymbolForm::FontChosen);
  connect(cmbBlock, &QComboBox::currentIndexChanged, this, &TWPSymbolForm::BlockChosen);
  connect(grid, &TWPSymbolGrid::Hovered, this, &TWPSymbolForm::ShowPreview);
  connect(grid, &TWPSymbolGrid::Chosen, this, &TWPSymbolForm::Choose);
  // Connections are made first so selecting the font fills the block list and grid through
  // FontChosen.
  SelectFont(fontName);
  grid->setFocus();
}

QString TWPSymbolForm::FontName() const {
  return cmbFont->currentText();
}

void TWPSymbolForm::SelectFont(const QString& family) {
  // The match ignores case; an unknown non-empty family is appended so the caller's font still
  // shows, and an empty one falls back to the first entry.
  int i = cmbFont->findText(family, Qt::MatchFixedString);
  if (i < 0 && !family.isEmpty()) {
    cmbFont->addItem(family);
    i = cmbFont->count() - 1;
  }
  if (i < 0) i = 0;
  // Setting the index it already has emits no change signal, so FontChosen is called directly in
  // that case.
  if (cmbFont->currentIndex() == i)
    FontChosen();
  else
    cmbFont->setCurrentIndex(i);
}

void TWPSymbolForm::FontChosen() {
  blocks_ = WPFontBlocks(FontName());
  // Signals are blocked while the combo is refilled so BlockChosen runs once, explicitly, after
  // the wanted block is selected.
  const QSignalBlocker block(cmbBlock);
  cmbBlock->clear();
  int select = 0;
  for (size_t i = 0; i < blocks_.size(); ++i) {
    cmbBlock->addItem(blocks_[i].Name);
    // The block holding the wanted character is selected, or the first block when none does.
    if (wanted_ >= blocks_[i].First && wanted_ <= blocks_[i].Last) select = static_cast<int>(i);
  }
  cmbBlock->setCurrentIndex(blocks_.empty() ? -1 : select);
  BlockChosen();
}

void TWPSymbolForm::BlockChosen() {
  const int b = cmbBlock->currentIndex();
  // An empty block list empties the grid and clears the preview.
  if (b < 0 || b >= static_cast<int>(blocks_.size())) {
    grid->SetCharacters(FontName(), {});
    ShowPreview(-1);
    return;
  }
  grid->SetCharacters(FontName(), WPBlockCharacters(FontName(), blocks_[static_cast<size_t>(b)]));
  const auto& codes = grid->Codes();
  const auto it = std::find(codes.begin(), codes.end(), wanted_);
  // The wanted character becomes current if the block has it, else the first cell.
  grid->SetCurrent(it != codes.end() ? static_cast<int>(it - codes.begin()) : 0);
}

void TWPSymbolForm::ShowPreview(int index) {
  const auto& codes = grid->Codes();
  if (index < 0 || index >= static_cast<int>(codes.size())) {
    lblPreview->clear();
    lblCode->clear();
    return;
  }
  const char32_t code = codes[static_cast<size_t>(index)];
  const char32_t shown = WPShownCharacter(FontName(), code);
  QFont big(IsSymbolFont(FontName()) ? QString() : FontName());
  big.setPixelSize(64);
  lblPreview->setFont(big);
  lblPreview->setText(FromCode(shown));
  // Code 0xE9 shows as "233 (U+00E9)": decimal, then hex padded to four digits, with toUpper
  // making the hex digits capitals.
  lblCode->setText(QString("%1 (U+%2)")
                       .arg(static_cast<uint>(code))
                       .arg(static_cast<uint>(code), 4, 16, QChar('0'))
                       .toUpper());
}

void TWPSymbolForm::Choose(int index) {
  const auto& codes = grid->Codes();
  if (index < 0 || index >= static_cast<int>(codes.size())) return;
  chosen_ = codes[static_cast<size_t>(index)];
  // Remembering the choice as wanted_ makes a later font or block change reselect it.
  wanted_ = chosen_;
  if (!useOK_) accept();
}

void TWPSymbolForm::accept() {
  // With the OK button no click may have chosen anything, so the grid's current character is
  // taken; with none the dialog stays open.
  if (!chosen_) chosen_ = grid->CurrentCode();
  if (!chosen_) return;
  // inserted_ keeps a second accept from inserting the symbol again; the dialog closes whether or
  // not the insertion succeeded.
  if (editor_ && !inserted_) inserted_ = WPInsertSymbol(*editor_, FontName(), chosen_);
  QDialog::accept();
}

void TWPSymbolForm::resizeEvent(QResizeEvent* ev) {
  QDialog::resizeEvent(ev);
  // Only sizes of a shown dialog are kept, so the constructor's own resize does not overwrite the
  // saved size.
  if (isVisible()) gLastSize = size();
}

bool TWPSymbolDlg::Execute() {
  // Detached, no editor is passed and CanRun is not consulted; attached, a false CanRun stops
  // before the form opens.
  TWPCustomRichText* ed = NotAttachedToEditBox ? nullptr : EditBox();
  if (!NotAttachedToEditBox && !CanRun()) return false;
  // Attached, the picker opens on the font at the insertion point.
  const QString font = ed ? QString::fromStdString(ed->Engine().Attributes().FontName()) : FontName;
  // Only the first code point of Character is used; an empty string means no wanted character.
  const char32_t character = Character.isEmpty() ? 0 : Character.toUcs4().value(0);
  TWPSymbolForm form(ed, font, character, UseOKButton, FormParent());
  if (!ShowModal(form)) return false;
  FontName = form.FontName();
  const char32_t c = form.Character();
  // Character and FontName are written back only when the form was accepted.
  Character = QString::fromUcs4(&c, 1);
  return true;
}

}  // namespace lumaro
