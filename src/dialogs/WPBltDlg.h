// The "Bullets" dialog: the document's numbering styles as tiles on the pages
// "Bullets", "Numbers" and "Outline", new bullets and numbers, editing a style,
// and applying the chosen one (or none) to the selected paragraphs as one undo
// step; and its launcher.
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <vector>

#include "dialogs/WPCustomAttrDlg.h"
#include "editing/WPNumberingEdit.h"

class QMenu;
class QPushButton;
class QTabWidget;

namespace lumaro {

class TWPCustomRichText;
class TWPBulletForm;

// One page of tiles. Entry -1 is the "none" tile; others index the form's styles.
class TWPNumberTilePage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTileWidth = 60, kTileHeight = 80;
  TWPNumberTilePage(TWPBulletForm& form, std::vector<int> entries, QWidget* parent = nullptr);
  const std::vector<int>& Entries() const { return entries_; }
  void AddEntry(int entry);
  // The tile's rectangle: left to right from (2, 2), 62 apart, a new row (84
  // lower) when the next tile would end within 30 pixels of the right edge.
  QRect TileRect(int tile) const;
  int TileAt(QPoint p) const;
  int Focused() const { return focused_; }
  void SetFocused(int tile);
  QSize sizeHint() const override;

 signals:
  void TileClicked(int entry);
  void EditRequested(int entry);

 protected:
  void paintEvent(QPaintEvent* ev) override;
  void mousePressEvent(QMouseEvent* ev) override;
  void keyPressEvent(QKeyEvent* ev) override;
  void contextMenuEvent(QContextMenuEvent* ev) override;

 private:
  void PaintTile(QPainter& p, int tile);

  TWPBulletForm& form_;
  std::vector<int> entries_;
  int focused_ = 0;
};

class TWPBulletForm : public QDialog {
  Q_OBJECT

 public:
  explicit TWPBulletForm(TWPCustomRichText& editor, QWidget* parent = nullptr);

  // The styles the tiles show: the document's, then the ones added here.
  const std::vector<TWPNumberStyleValues>& Styles() const { return styles_; }
  // The chosen entry (-1: none).
  int Selected() const { return selected_; }
  void Select(int entry);
  // Adds a bullet of `font` with `character` as its text; answers its entry.
  int AddBullet(const QString& font, const QString& character);
  // Adds a number style (or, with `values.Number` set, changes that entry).
  int AddStyle(const TWPNumberStyleValues& values);
  void ChangeStyle(int entry, const TWPNumberStyleValues& values);
  // The menu actions: "New Bullet" opens the symbol picker, "New Number" and
  // "Edit" the number style editor.
  void NewBullet();
  void NewNumber();
  void EditStyle(int entry);
  void accept() override;

  // Replace the nested dialogs (tests): answer false for Cancel.
  std::function<bool(QString& font, QString& character)> PickSymbol;
  std::function<bool(TWPNumberStyleValues& values)> EditValues;

  QTabWidget* pages = nullptr;
  TWPNumberTilePage* pgBullets = nullptr;
  TWPNumberTilePage* pgNumbers = nullptr;
  TWPNumberTilePage* pgOutline = nullptr;  // nullptr without an outline group
  QPushButton* btnAdd = nullptr;
  QMenu* mnuAdd = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  // "Edit NumberStyle" (or EditValues) on `values`; false when cancelled.
  bool Edit(TWPNumberStyleValues& values);

  TWPCustomRichText& editor_;
  std::vector<TWPNumberStyleValues> styles_;
  std::vector<bool> changed_;
  int selected_ = -1;
};

class TWPBulletDlg : public TWPCustomAttrDlg {
  Q_OBJECT

 public:
  using TWPCustomAttrDlg::TWPCustomAttrDlg;
  bool Execute() override;
};

}  // namespace lumaro
