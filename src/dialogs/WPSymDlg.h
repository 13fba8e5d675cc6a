// The "Symbol" dialog: the characters of a font by Unicode block (symbol fonts
// by their 8-bit codes, shown through the symbol-font table), a zoomed preview
// with the code, and insertion at the caret as one undo step; and its launcher.
#pragma once

#include <QDialog>
#include <QFont>
#include <QString>
#include <cstdint>
#include <vector>

#include "dialogs/WPCustomAttrDlg.h"
#include "platform/WPSymbolFonts.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace lumaro {

class TWPCustomRichText;

struct TWPUnicodeBlock {
  const char* Name;
  char32_t First, Last;
};
// The Unicode blocks the chooser offers, in code order.
const std::vector<TWPUnicodeBlock>& WPUnicodeBlocks();
// The blocks of which the font `family` has a character. A symbol font
// (Symbol, Wingdings, Webdings) has one: its codes 32 to 255.
std::vector<TWPUnicodeBlock> WPFontBlocks(const QString& family);
// The codes of `block` the font has (a symbol font: every code of 32..255 its
// table gives a picture).
std::vector<char32_t> WPBlockCharacters(const QString& family, const TWPUnicodeBlock& block);
// The character that shows code `code` of `family` in the dialogs (a symbol
// font's picture through its table, or a look-alike the dialogs' font has).
char32_t WPShownCharacter(const QString& family, char32_t code);

// Inserts `code` at the caret of `editor` in the font `family` as one undo step
// (typing over a selection); the insertion attributes stay as they were.
bool WPInsertSymbol(TWPCustomRichText& editor, const QString& family, char32_t code);

// The character grid: 32 columns, scrolled when a block has more rows.
class TWPSymbolGrid : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kColumns = 32;
  explicit TWPSymbolGrid(QWidget* parent = nullptr);
  void SetCharacters(const QString& family, std::vector<char32_t> codes);
  const std::vector<char32_t>& Codes() const { return codes_; }
  int Current() const { return current_; }
  void SetCurrent(int index);
  char32_t CurrentCode() const;
  QSize sizeHint() const override;
  int CellSize() const { return cell_; }
  // The cell's top-left corner (tests click there).
  QPoint CellOrigin(int index) const;

 signals:
  void Hovered(int index);  // the mouse or the current cell moved onto a character
  void Chosen(int index);   // click, Enter or space

 protected:
  void paintEvent(QPaintEvent* ev) override;
  void mouseMoveEvent(QMouseEvent* ev) override;
  void mousePressEvent(QMouseEvent* ev) override;
  void keyPressEvent(QKeyEvent* ev) override;

 private:
  int IndexAt(QPoint p) const;

  QString family_;
  QFont font_;
  std::vector<char32_t> codes_;
  int current_ = -1;
  int cell_ = 24;
};

class TWPSymbolForm : public QDialog {
  Q_OBJECT

 public:
  // `editor` may be nullptr (detached: the choice is only reported).
  TWPSymbolForm(TWPCustomRichText* editor, const QString& fontName, char32_t character,
                bool useOKButton, QWidget* parent = nullptr);

  QString FontName() const;
  char32_t Character() const { return chosen_; }
  void SelectFont(const QString& family);
  // Takes the grid's character `index`: with the OK button it becomes the
  // selection, else it is inserted (when attached) and the dialog closes.
  void Choose(int index);
  void accept() override;

  QComboBox* cmbFont = nullptr;
  QComboBox* cmbBlock = nullptr;
  TWPSymbolGrid* grid = nullptr;
  QLabel* lblPreview = nullptr;
  QLabel* lblCode = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void resizeEvent(QResizeEvent* ev) override;

 private:
  void FontChosen();
  void BlockChosen();
  void ShowPreview(int index);

  TWPCustomRichText* editor_;
  bool useOK_;
  char32_t chosen_ = 0;
  char32_t wanted_ = 0;  // the character to select when its block shows
  std::vector<TWPUnicodeBlock> blocks_;
  bool inserted_ = false;
};

class TWPSymbolDlg : public TWPCustomAttrDlg {
  Q_OBJECT

 public:
  using TWPCustomAttrDlg::TWPCustomAttrDlg;
  // Shows an OK button; a click only selects.
  bool UseOKButton = false;
  // Inserts nothing: the choice is left in FontName and Character.
  bool NotAttachedToEditBox = false;
  QString FontName;
  QString Character;
  bool Execute() override;
};

}  // namespace lumaro
