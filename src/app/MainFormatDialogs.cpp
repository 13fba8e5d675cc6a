// The frame's commands that open the formatting dialogs on the active editor
// (Format Paragraph, Tabulators and Bullets and numbering, Insert Symbol, Table
// Insert table), the paragraph border buttons, and the Table and Insert toolbars.
#include <QAction>
#include <QIcon>
#include <QToolBar>

#include "app/EditorCommands.h"
#include "app/mainform.h"
#include "control/WPRich.h"
#include "dialogs/WPBltDlg.h"
#include "dialogs/WPSymDlg.h"
#include "dialogs/WPTabdlg.h"
#include "dialogs/WPTblDlg.h"
#include "dialogs/WpParPrp.h"

namespace lumaro {

// Creates the five dialogs once, owned by the frame, then one action per dialog whose trigger runs
// RunFormatDialog on that dialog, followed by four checkable border buttons.
// UpdateFormatDialogActions and CreateTableInsertBars use these action pointers without a null
// check, so this must run before them.
void TfrmMain::CreateFormatDialogActions() {
  paragraphDlg_ = new TWPParagraphPropDlg(this);
  tabDlg_ = new TWPTabDlg(this);
  tableDlg_ = new TWPTableDlg(this);
  bulletDlg_ = new TWPBulletDlg(this);
  symbolDlg_ = new TWPSymbolDlg(this);
  struct Command {
    // A reference to the frame's member pointer, so assigning c.action in the loop stores the new
    // QAction in the member itself.
    QAction*& action;
    const char* name;
    const char* caption;
    const char* hint;
    QKeySequence key;
    const char* icon;
    // The dialog this action opens; all five share the TWPCustomAttrDlg base that RunFormatDialog
    // drives.
    TWPCustomAttrDlg* launcher;
  };
  const Command commands[] = {
      {acFormatParagraph,
       "acFormatParagraph",
       "&Paragraph...",
       "Paragraph...",
       {},
       "format-indent-more",
       paragraphDlg_},
      {acFormatTab, "acFormatTab", "&Tabulators...", "Tabulators...", {}, "", tabDlg_},
      {acFormatBulletAndNumbering,
       "acFormatBulletAndNumbering",
       "&Bullets and numbering...",
       "B&ullets and numbering...",
       {},
       "format-list-unordered",
       bulletDlg_},
      {acInsertSymbol, "acInsertSymbol", "&Symbol...", "Insert symbol...",
       QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S), "insert-text", symbolDlg_},
      {acTableInsert, "acTableInsert", "&Insert table...", "Insert table...",
       QKeySequence(Qt::CTRL | Qt::Key_T), "insert-table", tableDlg_},
  };
  for (const Command& c : commands) {
    c.action = new QAction(c.caption, this);
    c.action->setObjectName(c.name);
    // The '&' mnemonic markers are stripped for display, e.g. "B&ullets and numbering..." becomes
    // "Bullets and numbering...".
    c.action->setToolTip(QString(c.hint).remove('&'));
    c.action->setIconText(QString(c.caption).remove('&'));
    if (!c.key.isEmpty()) c.action->setShortcut(c.key);
    // An empty icon name (Tabulators) skips the theme lookup; a name the current theme lacks
    // leaves the action without an icon.
    if (*c.icon && QIcon::hasThemeIcon(c.icon)) c.action->setIcon(QIcon::fromTheme(c.icon));
    // Copied out of the table so the lambda captures the dialog pointer by value; the commands
    // array ends with this function.
    TWPCustomAttrDlg* launcher = c.launcher;
    connect(c.action, &QAction::triggered, this, [this, launcher] { RunFormatDialog(*launcher); });
  }

  struct Border {
    QAction*& action;
    const char* name;
    const char* caption;
    // One bit of a border mask; UpdateFormatDialogActions tests it against CaretBorderSides.
    uint8_t side;
  };
  const Border borders[] = {
      {acFormatBorderTop, "acFormatBorderTop", "&Top border", brdTop},
      {acFormatBorderBottom, "acFormatBorderBottom", "&Bottom border", brdBottom},
      {acFormatBorderLeft, "acFormatBorderLeft", "&Left border", brdLeft},
      {acFormatBorderRight, "acFormatBorderRight", "&Right border", brdRight},
  };
  for (const Border& b : borders) {
    // Chained assignment: fills the member and keeps a local for the lambda to capture.
    QAction* a = b.action = new QAction(b.caption, this);
    a->setObjectName(b.name);
    a->setToolTip(QString(b.caption).remove('&'));
    // Checkable so the check mark shows whether the caret paragraph has this border and also
    // carries the new state into SetBorderSide.
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, a, s = b.side] {
      // isChecked is read when the action fires; Qt has already toggled a checkable action by
      // then, so a click on a checked button turns the side off.
      OnEditor([&](TWPRichText& ed) { return SetBorderSide(ed, s, a->isChecked()); });
    });
  }
}

// Binds the dialog to the active editor and runs it through OnEditor; without an editor, or with a
// read-only one, nothing opens.
void TfrmMain::RunFormatDialog(TWPCustomAttrDlg& launcher) {
  TWPRichText* ed = ActiveEditor();
  if (!ed || ed->ReadOnly()) return;
  // Rebound on every run because the active editor can change between runs while the dialog object
  // is reused.
  launcher.SetEditBox(ed);
  launcher.DialogParent = this;
  // The editor argument is ignored, since the dialog already holds it from SetEditBox; Execute's
  // result is what OnEditor receives.
  OnEditor([&launcher](TWPRichText&) { return launcher.Execute(); });
}

// Dialog actions need a writable editor, while the border buttons only need an editor and show the
// caret's borders.
void TfrmMain::UpdateFormatDialogActions(TWPRichText* editor) {
  const bool editable = editor && !editor->ReadOnly();
  for (QAction* a :
       {acFormatParagraph, acFormatTab, acFormatBulletAndNumbering, acInsertSymbol, acTableInsert})
    a->setEnabled(editable);
  // Without an editor the mask is 0, so every border button ends up unchecked.
  const uint8_t sides = editor ? CaretBorderSides(*editor) : 0;
  const std::pair<QAction*, uint8_t> borders[] = {{acFormatBorderTop, brdTop},
                                                  {acFormatBorderBottom, brdBottom},
                                                  {acFormatBorderLeft, brdLeft},
                                                  {acFormatBorderRight, brdRight}};
  for (const auto& [a, side] : borders) {
    a->setEnabled(editor != nullptr);
    // E.g. a mask holding the brdTop and brdLeft bits checks Top and Left and unchecks Bottom and
    // Right.
    a->setChecked((sides & side) != 0);
  }
}

// Builds the Table and Insert bars, or refills them if they already exist, so a second call
// neither duplicates bars nor their buttons.
void TfrmMain::CreateTableInsertBars() {
  auto bar = [this](QToolBar*& b, const char* title) {
    if (!b) {
      b = new QToolBar(title, this);
      // The title doubles as the object name, which QMainWindow::saveState needs to tell bars
      // apart.
      b->setObjectName(title);
    }
    // Cleared on each call so reused bars do not collect the same actions twice.
    b->clear();
  };
  bar(TableBar, "Table");
  TableBar->addAction(acTableInsert);
  TableBar->addSeparator();
  TableBar->addActions(
      {acFormatBorderTop, acFormatBorderBottom, acFormatBorderLeft, acFormatBorderRight});
  bar(InsertBar, "Insert");
  InsertBar->addActions({acInsertFile, acInsertSymbol});
  // Row 2, below the Standard bar.
  addToolBar(Qt::TopToolBarArea, TableBar);
  // toolBarBreak reports whether a break already precedes TableBar, so repeated calls do not stack
  // breaks.
  if (!toolBarBreak(TableBar)) insertToolBarBreak(TableBar);
  // Added after the break with no break of its own, so InsertBar sits on the same row as TableBar.
  addToolBar(Qt::TopToolBarArea, InsertBar);
  TableBar->show();
  InsertBar->show();
}

}  // namespace lumaro
