// The "Bullets" dialog, its tile pages and its launcher.
#include "dialogs/WPBltDlg.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "control/WPRich.h"
#include "dialogs/WPBltStyleDlg.h"
#include "dialogs/WPSymDlg.h"
#include "dialogs/WPUtil.h"

namespace lumaro {

namespace {

// Tiles start kStepX apart across and kStepY apart down; kRightGap pixels at the right edge are
// kept free when rows wrap.
constexpr int kStepX = 62, kStepY = 84, kRightGap = 30;

// The number text of level `n` of a style held as values.
QString NumberText(const TWPNumberStyleValues& v, int32_t n) {
  // The values are copied into an engine numbering style to get its level text; each code point is
  // then passed through WPShownCharacter for the style's font.
  TWPRTFNumberingStyle s;
  v.AssignTo(s);
  const QString text = QString::fromStdString(s.NumberText(n));
  QString shown;
  for (char32_t c : text.toUcs4()) {
    const char32_t u = WPShownCharacter(QString::fromStdString(v.Font), c);
    shown += QString::fromUcs4(&u, 1);
  }
  return shown;
}

}  // namespace

TWPNumberTilePage::TWPNumberTilePage(TWPBulletForm& form, std::vector<int> entries, QWidget* parent)
    : QWidget(parent), form_(form), entries_(std::move(entries)) {
  // Entry -1 is put first as the "none" tile, so a page always has at least one tile and tile i
  // shows entries_[i].
  entries_.insert(entries_.begin(), -1);
  setFocusPolicy(Qt::StrongFocus);
  // The minimum size fits six tile columns and two rows.
  setMinimumSize(6 * kStepX + kRightGap, 2 * kStepY);
}

void TWPNumberTilePage::AddEntry(int entry) {
  entries_.push_back(entry);
  update();
}

QRect TWPNumberTilePage::TileRect(int tile) const {
  // Tiles are laid out left to right and wrap when the next would cross width() − kRightGap, so
  // the layout follows the current width; each call walks from tile 0.
  int x = 2, y = 2;
  for (int i = 0; i < tile; ++i) {
    x += kStepX;
    if (x + kTileWidth > width() - kRightGap) {
      x = 2;
      y += kStepY;
    }
  }
  return {x, y, kTileWidth, kTileHeight};
}

int TWPNumberTilePage::TileAt(QPoint p) const {
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i)
    if (TileRect(i).contains(p)) return i;
  // -1 means no tile lies under the point.
  return -1;
}

void TWPNumberTilePage::SetFocused(int tile) {
  // The clamp keeps keyboard moves on the first or last tile; the "none" entry keeps the range
  // non-empty.
  focused_ = std::clamp(tile, 0, static_cast<int>(entries_.size()) - 1);
  update();
}

QSize TWPNumberTilePage::sizeHint() const {
  return {8 * kStepX + kRightGap, 2 * kStepY + 4};
}

void TWPNumberTilePage::PaintTile(QPainter& p, int tile) {
  const QRect r = TileRect(tile);
  const int entry = entries_[static_cast<size_t>(tile)];
  p.fillRect(r, Qt::white);
  p.setPen(Qt::gray);
  p.drawRect(r.adjusted(0, 0, -1, -1));
  if (entry < 0) {
    // "none": a crossed box.
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
  } else {
    const TWPNumberStyleValues& v = form_.Styles()[static_cast<size_t>(entry)];
    // The default font is used when the style names none or SymbolSetOf reports a symbol set for
    // it.
    QFont font(v.Font.empty() || SymbolSetOf(v.Font) != TWPSymbolSet::None
                   ? QString()
                   : QString::fromStdString(v.Font));
    font.setPointSize(11);
    p.setFont(font);
    const QFontMetrics fm(font);
    // Three levels are previewed, each 24 pixels lower and 6 further right, with a gray line after
    // the text when room is left.
    for (int level = 1; level <= 3; ++level) {
      const int y = r.top() + 6 + (level - 1) * 24;
      const int x = r.left() + 4 + (level - 1) * 6;
      const QString text = NumberText(v, level);
      p.setPen(Qt::black);
      p.drawText(QRect(x, y, r.right() - x, fm.height()), Qt::AlignLeft | Qt::AlignTop, text);
      const int lineX = x + std::max(8, fm.horizontalAdvance(text) + 3);
      p.setPen(QPen(Qt::lightGray, 2));
      if (lineX < r.right() - 4)
        p.drawLine(lineX, y + fm.ascent() / 2 + 2, r.right() - 4, y + fm.ascent() / 2 + 2);
    }
  }
  // When the form's selection is -1, the "none" tile carries the selection frame.
  if (entry == form_.Selected()) {
    p.setPen(QPen(QColor(0, 0, 128), 3));
    p.drawRect(r.adjusted(1, 1, -2, -2));
  }
  if (hasFocus() && tile == focused_) {
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawRect(r.adjusted(5, 5, -6, -6));
  }
}

void TWPNumberTilePage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) PaintTile(p, i);
}

void TWPNumberTilePage::mousePressEvent(QMouseEvent* ev) {
  const int tile = TileAt(ev->position().toPoint());
  // Only a left press on a tile focuses it and picks its entry.
  if (tile < 0 || ev->button() != Qt::LeftButton) return;
  SetFocused(tile);
  emit TileClicked(entries_[static_cast<size_t>(tile)]);
}

void TWPNumberTilePage::keyPressEvent(QKeyEvent* ev) {
  // The row length counts tiles sharing the first tile's top, so Up and Down move by a whole row.
  const int perRow = [this] {
    int n = 1;
    while (n < static_cast<int>(entries_.size()) && TileRect(n).top() == TileRect(0).top()) ++n;
    return n;
  }();
  switch (ev->key()) {
    case Qt::Key_Left:
      SetFocused(focused_ - 1);
      break;
    case Qt::Key_Right:
      SetFocused(focused_ + 1);
      break;
    case Qt::Key_Up:
      SetFocused(focused_ - perRow);
      break;
    case Qt::Key_Down:
      SetFocused(focused_ + perRow);
      break;
    case Qt::Key_Space:
      // Space picks the focused tile's entry, as a click does.
      emit TileClicked(entries_[static_cast<size_t>(focused_)]);
      break;
    default:
      QWidget::keyPressEvent(ev);
      return;
  }
  ev->accept();
}

void TWPNumberTilePage::contextMenuEvent(QContextMenuEvent* ev) {
  // From the keyboard the focused tile is used and the menu opens at its center; the "none" tile
  // has no menu.
  const int tile = ev->reason() == QContextMenuEvent::Keyboard ? focused_ : TileAt(ev->pos());
  if (tile < 0 || entries_[static_cast<size_t>(tile)] < 0) return;
  SetFocused(tile);
  QMenu menu(this);
  const int entry = entries_[static_cast<size_t>(tile)];
  connect(menu.addAction("&Edit"), &QAction::triggered, this,
          [this, entry] { emit EditRequested(entry); });
  menu.exec(ev->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(TileRect(tile).center())
                                                        : ev->globalPos());
}

// ---------------------------------------------------------------------------

TWPBulletForm::TWPBulletForm(TWPCustomRichText& editor, QWidget* parent)
    : QDialog(parent), editor_(editor) {
  setWindowTitle("Bullets");
  const TWPRTFTextInput& e = editor_.Engine();
  std::vector<int> bullets, numbers, outline;
  int32_t outlineGroup = 0;
  // Each engine numbering style becomes an entry, whose value is its index in styles_. Ungrouped
  // styles go to the bullet or number page by their Style. Of grouped styles only the first group
  // met is shown, with one style per level from 1 to kMaxNumberLevel, the first of each level
  // winning.
  for (int32_t i = 0; i < e.NumberStyles.Count(); ++i) {
    const TWPRTFNumberingStyle& s = *e.NumberStyles.Item(i);
    styles_.push_back(TWPNumberStyleValues::Of(s));
    const int entry = static_cast<int>(styles_.size()) - 1;
    if (s.Group == 0) {
      (s.Style == wp_bullet ? bullets : numbers).push_back(entry);
    } else if (outlineGroup == 0 || s.Group == outlineGroup) {
      outlineGroup = s.Group;
      const bool levelShown = std::any_of(outline.begin(), outline.end(), [&](int o) {
        return styles_[static_cast<size_t>(o)].LevelInGroup == s.LevelInGroup;
      });
      if (s.LevelInGroup >= 1 && s.LevelInGroup <= kMaxNumberLevel && !levelShown)
        outline.push_back(entry);
    }
  }
  // Outline tiles are ordered by level, whatever their order in the engine.
  std::sort(outline.begin(), outline.end(), [this](int a, int b) {
    return styles_[static_cast<size_t>(a)].LevelInGroup <
           styles_[static_cast<size_t>(b)].LevelInGroup;
  });
  // changed_ runs parallel to styles_ and marks entries edited in this dialog.
  changed_.assign(styles_.size(), false);

  pages = new QTabWidget(this);
  pgBullets = new TWPNumberTilePage(*this, bullets, pages);
  pgNumbers = new TWPNumberTilePage(*this, numbers, pages);
  pages->addTab(pgBullets, "Bullets");
  pages->addTab(pgNumbers, "Numbers");
  // The outline page exists only when a grouped style was found; the loops below skip a null page.
  if (outlineGroup > 0) {
    pgOutline = new TWPNumberTilePage(*this, outline, pages);
    pages->addTab(pgOutline, "Outline");
  }
  for (TWPNumberTilePage* page : {pgBullets, pgNumbers, pgOutline}) {
    if (!page) continue;
    connect(page, &TWPNumberTilePage::TileClicked, this, &TWPBulletForm::Select);
    connect(page, &TWPNumberTilePage::EditRequested, this, &TWPBulletForm::EditStyle);
  }

  btnAdd = new QPushButton("&Add", this);
  mnuAdd = new QMenu(btnAdd);
  connect(mnuAdd->addAction("New &Bullet"), &QAction::triggered, this, &TWPBulletForm::NewBullet);
  connect(mnuAdd->addAction("New &Number"), &QAction::triggered, this, &TWPBulletForm::NewNumber);
  // Outline styles cannot be added from here.
  mnuAdd->addAction("New &Outline")->setEnabled(false);
  btnAdd->setMenu(mnuAdd);
  btnAdd->setAutoDefault(false);
  WPMakeOkCancel(*this, btnOK, btnCancel);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnAdd);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* top = new QVBoxLayout(this);
  top->addWidget(pages, 1);
  top->addLayout(buttons);

  // The caret paragraph's style is chosen at the start, on its page.
  if (const TParagraph* p = e.Cursor.Par; p && p->NumberStyle != 0) {
    const TWPRTFNumberingStyle* s = e.NumberStyles.StyleForParagraph(*p);
    for (size_t i = 0; s && i < styles_.size(); ++i)
      if (styles_[i].Number == s->Number) selected_ = static_cast<int>(i);
  }
  for (TWPNumberTilePage* page : {pgBullets, pgNumbers, pgOutline}) {
    if (!page) continue;
    const auto& en = page->Entries();
    const auto it = std::find(en.begin(), en.end(), selected_);
    // The page holding the selected entry becomes current, with focus on that tile.
    if (selected_ >= 0 && it != en.end()) {
      pages->setCurrentWidget(page);
      page->SetFocused(static_cast<int>(it - en.begin()));
    }
  }
  pages->currentWidget()->setFocus();
  resize(560, 300);
}

void TWPBulletForm::Select(int entry) {
  selected_ = entry;
  // Every page is repainted because the selection frame may move from one page to another.
  for (TWPNumberTilePage* page : {pgBullets, pgNumbers, pgOutline})
    if (page) page->update();
}

int TWPBulletForm::AddStyle(const TWPNumberStyleValues& values) {
  styles_.push_back(values);
  // Number 0 marks a style not yet in the engine; accept() sends each such style as new.
  styles_.back().Number = 0;
  changed_.push_back(false);
  const int entry = static_cast<int>(styles_.size()) - 1;
  // A bullet style goes to the bullet page and every other style to the number page, which then
  // becomes current with the new tile focused and selected.
  TWPNumberTilePage* page = values.Style == wp_bullet ? pgBullets : pgNumbers;
  page->AddEntry(entry);
  pages->setCurrentWidget(page);
  page->SetFocused(static_cast<int>(page->Entries().size()) - 1);
  Select(entry);
  return entry;
}

void TWPBulletForm::ChangeStyle(int entry, const TWPNumberStyleValues& values) {
  if (entry < 0 || entry >= static_cast<int>(styles_.size())) return;
  TWPNumberStyleValues v = values;
  // The entry keeps its Number so the edit stays tied to the same engine style; an unchanged
  // result records nothing.
  v.Number = styles_[static_cast<size_t>(entry)].Number;
  if (v == styles_[static_cast<size_t>(entry)]) return;
  styles_[static_cast<size_t>(entry)] = v;
  changed_[static_cast<size_t>(entry)] = true;
  Select(entry);
}

int TWPBulletForm::AddBullet(const QString& font, const QString& character) {
  TWPNumberStyleValues v;
  v.Style = wp_bullet;
  v.Indent = 360;
  v.Font = font.toStdString();
  v.TextB = character.toStdString();
  return AddStyle(v);
}

void TWPBulletForm::NewBullet() {
  QString font = QString::fromStdString(DefaultBulletFont);
  QString character = QString::fromStdString(DefaultBulletChar);
  bool ok = false;
  // A PickSymbol hook, when set, replaces the symbol dialog; a cancel or an empty character adds
  // nothing.
  if (PickSymbol) {
    ok = PickSymbol(font, character);
  } else {
    TWPSymbolDlg picker;
    picker.NotAttachedToEditBox = true;
    picker.UseOKButton = true;
    picker.DialogParent = this;
    picker.FontName = font;
    picker.Character = character;
    ok = picker.Execute();
    font = picker.FontName;
    character = picker.Character;
  }
  if (ok && !character.isEmpty()) AddBullet(font, character);
}

void TWPBulletForm::NewNumber() {
  TWPNumberStyleValues v;
  v.Style = wp_1;
  v.TextA = ".)";
  v.Indent = 360;
  if (Edit(v)) AddStyle(v);
}

void TWPBulletForm::EditStyle(int entry) {
  if (entry < 0 || entry >= static_cast<int>(styles_.size())) return;
  TWPNumberStyleValues v = styles_[static_cast<size_t>(entry)];
  if (Edit(v)) ChangeStyle(entry, v);
}

bool TWPBulletForm::Edit(TWPNumberStyleValues& values) {
  // An EditValues hook, when set, replaces the style dialog.
  if (EditValues) return EditValues(values);
  TWPBulletStyleForm form(values, this);
  if (form.exec() != QDialog::Accepted) return false;
  values = form.Values();
  return true;
}

void TWPBulletForm::accept() {
  std::vector<TWPNumberStyleValues> send;
  int32_t apply = 0;
  // Only new or changed styles are sent. apply is the selected style's Number, 0 when nothing is
  // selected, or minus the selected new style's rank among new styles sent: with entries 3 and 4
  // new and entry 4 selected, two new styles precede or equal it, so apply is −2.
  for (size_t i = 0; i < styles_.size(); ++i) {
    const TWPNumberStyleValues& v = styles_[i];
    const bool isNew = v.Number == 0;
    if (!isNew && !changed_[i]) {
      if (static_cast<int>(i) == selected_) apply = v.Number;
      continue;
    }
    send.push_back(v);
    if (static_cast<int>(i) == selected_) {
      const auto added = std::count_if(send.begin(), send.end(),
                                       [](const TWPNumberStyleValues& s) { return s.Number == 0; });
      apply = isNew ? -static_cast<int32_t>(added) : v.Number;
    }
  }
  // The numbering is applied through RunCommand, so it runs under Guard and the change notes
  // follow.
  editor_.RunCommand([&] { return editor_.Engine().ApplyNumbering(send, apply, true); });
  QDialog::accept();
}

bool TWPBulletDlg::Execute() {
  // Returns false without a dialog when CanRun() fails; otherwise the form runs modally on the
  // edit box's editor.
  if (!CanRun()) return false;
  TWPBulletForm form(*EditBox(), FormParent());
  return ShowModal(form);
}

}  // namespace lumaro
