// The frame's Edit, View and Format commands: their actions, menus, the formatting
// toolbar, the editor's pop-up menu and the enable and down states set when idle.
#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <array>
#include <optional>
#include <utility>

#include "app/EditorCommands.h"
#include "app/RichTextEditorHost.h"
#include "app/SpellingSupport.h"
#include "app/TextCommands.h"
#include "app/child.h"
#include "app/mainform.h"
#include "control/WPRich.h"

namespace lumaro {

// Answers nullptr when there is no active child, or when its editor is not a TRichTextEditorHost.
// Every command routed through OnEditor then does nothing.
TWPRichText* TfrmMain::ActiveEditor() const {
  TfrmChild* child = ActiveChild();
  auto* host = child ? dynamic_cast<TRichTextEditorHost*>(&child->Editor()) : nullptr;
  return host ? &host->Control() : nullptr;
}

void TfrmMain::OnEditor(const std::function<bool(TWPRichText&)>& command, bool quiet) {
  TWPRichText* ed = ActiveEditor();
  // With no rich text editor the command is dropped without a message and without UpdateActions.
  if (!ed) return;
  // What the control reports while the command runs is the command's failure.
  QString error;
  // The lambda holds `error` by reference; it is disconnected below, before `error` goes out of
  // scope. Only the last message the control reports is kept.
  const QMetaObject::Connection watch = connect(ed, &TWPCustomRtfEdit::ErrorReported, this,
                                                [&error](const QString& m) { error = m; });
  try {
    // The command's bool answer is not read. Failure counts only through ErrorReported or a thrown
    // std::exception, which replaces any message reported before it.
    command(*ed);
  } catch (const std::exception& e) {
    error = QString::fromStdString(e.what());
  }
  disconnect(watch);
  // `quiet` only keeps the message box from showing; the actions are refreshed either way.
  if (!error.isEmpty() && !quiet) ReportError(error);
  UpdateActions();
}

// CreateCommandActions must run before SetCommandIcons, CreateCommandMenus, FillStandardBar and
// CreateFormatBar, since those use the action pointers it sets.
void TfrmMain::CreateCommandActions() {
  // `shown` is a shortcut the menu shows without owning it: another action listed
  // earlier has it, and the first one keeps it.
  auto make = [this](QAction*& a, const char* name, const QString& caption, QKeySequence key,
                     auto handler, QKeySequence shown = {}) {
    // `a` is a reference to the member pointer, so the new action lands in the member itself, such
    // as acEditUndo.
    a = new QAction(caption, this);
    a->setObjectName(name);
    // The tooltip and icon text drop the '&' mnemonic marks, so "Stri&keout" becomes "Strikeout".
    a->setToolTip(QString(caption).remove('&'));
    a->setIconText(QString(caption).remove('&'));
    if (!key.isEmpty()) a->setShortcut(key);
    // The shortcut text follows a tab in the caption without being bound. For example, Bullets
    // shows Ctrl+U, but Ctrl+U still triggers Underline, which was made earlier with that key.
    if (!shown.isEmpty()) a->setText(caption + '\t' + shown.toString(QKeySequence::NativeText));
    connect(a, &QAction::triggered, this, handler);
  };
  // The parameter is a plain function pointer, so only lambdas that capture nothing can be passed
  // to `edit`.
  auto edit = [this](bool (*op)(TWPRichText&)) { return [this, op] { OnEditor(op); }; };
  auto toggle = [](QAction* a) { a->setCheckable(true); };
  const auto ctrl = [](int key) { return QKeySequence(Qt::CTRL | key); };
  const auto ctrlAlt = [](int key) { return QKeySequence(Qt::CTRL | Qt::ALT | key); };

  // ---- Edit
  make(acEditUndo, "acEditUndo", "&Undo", ctrl(Qt::Key_Z),
       edit([](TWPRichText& e) { return e.Undo() || true; }));
  make(acEditRedo, "acEditRedo", "&Redo", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z),
       edit([](TWPRichText& e) { return e.Redo() || true; }));
  make(acEditCut, "acEditCut", "&Cut", ctrl(Qt::Key_X), edit([](TWPRichText& e) {
         e.CutToClipboard();
         return true;
       }));
  make(acEditCopy, "acEditCopy", "&Copy", ctrl(Qt::Key_C), edit([](TWPRichText& e) {
         e.CopyToClipboard();
         return true;
       }));
  make(acEditPaste, "acEditPaste", "&Paste", ctrl(Qt::Key_V), edit([](TWPRichText& e) {
         e.PasteFromClipboard();
         return true;
       }));
  make(acEditDelete, "acEditDelete", "&Delete", QKeySequence(Qt::Key_Delete),
       edit([](TWPRichText& e) {
         // The selection is deleted first; ReformatAll then lays the text out again after the
         // removal.
         e.DeleteSelection();
         e.ReformatAll();
         return true;
       }));
  make(acEditSelectAll, "acEditSelectAll", "Select &all", ctrlAlt(Qt::Key_A),
       edit([](TWPRichText& e) {
         e.SelectAll();
         return true;
       }));
  // `action` refers to the member pointer, so `make` fills the member even though the array lives
  // only in this function.
  struct SelectEntry {
    QAction*& action;
    const char* name;
    const char* caption;
    int key;
    TSelectUnit unit;
    const char* hint;  // nullptr: the caption; "": none
  };
  const SelectEntry selects[] = {
      {acEditSelectLine, "acEditSelectLine", "&Line", Qt::Key_L, TSelectUnit::Line, "Select line"},
      {acEditSelectSentence, "acEditSelectSentence", "&Sentence", Qt::Key_S, TSelectUnit::Sentence,
       nullptr},
      {acEditSelectParagraph, "acEditSelectParagraph", "&Paragraph", Qt::Key_P,
       TSelectUnit::Paragraph, "Select paragraph"},
      {acEditSelectPage, "acEditSelectPage", "Current pa&ge", Qt::Key_G, TSelectUnit::Page, ""},
      {acEditSelectTable, "acEditSelectTable", "&Table", Qt::Key_T, TSelectUnit::Table, ""},
      {acEditSelectRow, "acEditSelectRow", "&Row", Qt::Key_R, TSelectUnit::Row, ""},
      {acEditSelectColumn, "acEditSelectColumn", "&Column", Qt::Key_C, TSelectUnit::Column, ""},
  };
  for (const SelectEntry& s : selects) {
    const TSelectUnit unit = s.unit;
    // `unit` is copied into the handler, because `s` and the array are gone by the time the action
    // fires.
    make(s.action, s.name, s.caption, ctrlAlt(s.key), [this, unit] {
      // Nothing to select (a table unit outside a table) is no error.
      OnEditor([unit](TWPRichText& e) { return SelectUnit(e, unit) || true; });
    });
    // A null hint keeps the tooltip `make` set (for example "Sentence"); any other hint replaces
    // it, the empty one included.
    if (s.hint) s.action->setToolTip(s.hint);
  }
  make(acEditFind, "acEditFind", "&Find...", ctrl(Qt::Key_F), [this] { ShowSearchDialog(false); });
  make(acEditReplace, "acEditReplace", "&Replace...", ctrl(Qt::Key_R),
       [this] { ShowSearchDialog(true); });

  // ---- View
  make(acViewControlChars, "acViewControlChars", "&Control characters",
       QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_C), [this] {
         // Qt toggles a checkable action before it emits triggered, so `on` is the state just
         // chosen.
         const bool on = acViewControlChars->isChecked();
         OnEditor([on](TWPRichText& e) {
           ShowControlChars(e, on);
           return true;
         });
       });
  toggle(acViewControlChars);
  make(acViewNormal, "acViewNormal", "&Normal view", {}, edit([](TWPRichText& e) {
         e.SetLayoutMode(wplayPageGap);
         return true;
       }));
  make(acViewPageLayout, "acViewPageLayout", "&Page layout", {}, edit([](TWPRichText& e) {
         e.SetLayoutMode(wplayFullLayout);
         return true;
       }));
  // The exclusive group keeps at most one of Normal view and Page layout checked; ApplyViewState
  // later sets it from each child's editor.
  auto* layoutGroup = new QActionGroup(this);  // group 20
  for (QAction* a : {acViewNormal, acViewPageLayout}) {
    toggle(a);
    layoutGroup->addAction(a);
  }
  acViewNormal->setChecked(true);
  make(acViewZoomNormal, "acViewZoomNormal", "&Zoom 100%", {}, edit([](TWPRichText& e) {
         ZoomTo(e, TZoomFit::Normal);
         return true;
       }));
  make(acViewZoomPageWidth, "acViewZoomPageWidth", "Zoom &page width", {}, edit([](TWPRichText& e) {
         ZoomTo(e, TZoomFit::PageWidth);
         return true;
       }));
  make(acViewZoomFullPage, "acViewZoomFullPage", "Zoom &full page", {}, edit([](TWPRichText& e) {
         ZoomTo(e, TZoomFit::FullPage);
         return true;
       }));

  // ---- Format: character styles
  struct StyleEntry {
    QAction*& action;
    const char* name;
    const char* caption;
    QKeySequence key, shown;
    WrtStyle bit;
  };
  const StyleEntry styles[] = {
      {acFormatBold, "acFormatBold", "&Bold", ctrl(Qt::Key_B), {}, afsBold},
      {acFormatItalic, "acFormatItalic", "&Italic", ctrl(Qt::Key_I), {}, afsItalic},
      {acFormatUnderline, "acFormatUnderline", "&Underline", ctrl(Qt::Key_U), {}, afsUnderline},
      {acFormatStrikeout, "acFormatStrikeout", "Stri&keout", {}, ctrl(Qt::Key_S), afsStrikeOut},
      {acFormatSuperScript, "acFormatSuperScript", "Su&perscript", {}, {}, afsSuper},
      {acFormatSubScript, "acFormatSubScript", "Subs&cript", {}, {}, afsSub},
  };
  for (const StyleEntry& s : styles) {
    const WrtStyle bit = s.bit;
    make(
        s.action, s.name, s.caption, s.key,
        [this, bit, &action = s.action] {
          const bool on = action->isChecked();
          // Superscript and subscript exclude each other: setting one clears the other.
          QAction* other = bit == afsSuper ? acFormatSubScript
                           : bit == afsSub ? acFormatSuperScript
                                           : nullptr;
          // Computed for every style but read only when `other` is set, that is, for superscript
          // and subscript.
          const WrtStyle otherBit = bit == afsSuper ? afsSub : afsSuper;
          // The captures by reference are safe, because OnEditor runs the command before this
          // handler returns.
          OnEditor([&](TWPRichText& e) {
            // For example, with the caret in superscript text, choosing Subscript unchecks
            // Superscript and clears afsSuper, then sets afsSub. If the clearing fails, afsSub is
            // not set.
            if (other && (CaretFormat(e).Style & otherBit)) {
              other->setChecked(false);
              if (!SetStyleBits(e, otherBit, false)) return false;
            }
            return SetStyleBits(e, bit, on);
          });
        },
        s.shown);
    toggle(s.action);
  }

  // ---- Format: paragraph
  struct AlignEntry {
    QAction*& action;
    const char* name;
    const char* caption;
    int key;
    // 0 to 3, in the order left, center, right, justify; UpdateCommandActions uses the same value
    // as an index into its aligns array.
    uint8_t alignment;
  };
  const AlignEntry aligns[] = {
      {acFormatAlignLeft, "acFormatAlignLeft", "Align &left", Qt::Key_1, 0},
      {acFormatAlignCenter, "acFormatAlignCenter", "Align &center", Qt::Key_2, 1},
      {acFormatAlignRight, "acFormatAlignRight", "Align &right", Qt::Key_3, 2},
      {acFormatAlignJustify, "acFormatAlignJustify", "Align &justify", Qt::Key_4, 3},
  };
  auto* alignGroup = new QActionGroup(this);  // group 100
  for (const AlignEntry& s : aligns) {
    const uint8_t alignment = s.alignment;
    make(s.action, s.name, s.caption, ctrl(s.key), [this, alignment] {
      OnEditor([alignment](TWPRichText& e) { return SetAlignment(e, alignment); });
    });
    toggle(s.action);
    alignGroup->addAction(s.action);
  }
  acFormatAlignLeft->setChecked(true);

  // Bullets and numbering (group 200, all may be up); their errors are not shown.
  auto numbering = [this](QAction*& a, int32_t style) {
    return [this, &a, style] {
      const int32_t value = a->isChecked() ? style : 0;
      OnEditor([value](TWPRichText& e) { return SetNumberStyle(e, value); }, true);
    };
  };
  make(acFormatBullet, "acFormatBullet", "&Bullets", {}, numbering(acFormatBullet, 1),
       ctrl(Qt::Key_U));
  make(acFormatNumbering, "acFormatNumbering", "&Numbering", {}, numbering(acFormatNumbering, 6),
       ctrl(Qt::Key_N));
  auto* numberGroup = new QActionGroup(this);
  // ExclusiveOptional allows at most one checked action and also none. With Bullets checked,
  // clicking Numbering unchecks Bullets and applies 6; clicking Numbering again unchecks it and
  // applies 0.
  numberGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  for (QAction* a : {acFormatBullet, acFormatNumbering}) {
    toggle(a);
    numberGroup->addAction(a);
  }

  // Line spacing (group 3500): 1.00 is at least 240 twips, the others multiples of a line.
  struct SpacingEntry {
    QAction*& action;
    const char* name;
    const char* caption;
    // In twips: 240 is one line, so 1.50 is 360 with `multiple` set.
    int32_t value;
    bool multiple;
  };
  const SpacingEntry spacings[] = {
      {acFormatLineSpacing1, "acFormatLineSpacing1", "1.00", 240, false},
      {acFormatLineSpacing15, "acFormatLineSpacing15", "1.50", 360, true},
      {acFormatLineSpacing2, "acFormatLineSpacing2", "2.00", 480, true},
      {acFormatLineSpacing25, "acFormatLineSpacing25", "2.50", 600, true},
      {acFormatLineSpacing3, "acFormatLineSpacing3", "3.00", 720, true},
  };
  auto* spacingGroup = new QActionGroup(this);
  for (const SpacingEntry& s : spacings) {
    const int32_t value = s.value;
    const bool multiple = s.multiple;
    make(s.action, s.name, s.caption, {}, [this, value, multiple] {
      OnEditor([=](TWPRichText& e) { return SetLineSpacing(e, value, multiple); });
    });
    // For example, "Line spacing 1.50"; the tooltip repeats it.
    s.action->setStatusTip(QString("Line spacing ") + s.caption);
    s.action->setToolTip(s.action->statusTip());
    toggle(s.action);
    spacingGroup->addAction(s.action);
  }
  acFormatLineSpacing1->setChecked(true);

  make(acFormatIncIndent, "acFormatIncIndent", "&Increase indent", {},
       [this] { OnEditor([this](TWPRichText& e) { return ShiftIndent(e, IndentStep); }); });
  // A failed decrease is not reported, because `quiet` is true; a failed increase is.
  make(acFormatDecIndent, "acFormatDecIndent", "&Decrease indent", {},
       [this] { OnEditor([this](TWPRichText& e) { return ShiftIndent(e, -IndentStep); }, true); });
}

namespace {

// The icon theme scripts/packages.txt installs (oxygen-icon-theme, in PNG, with the
// standard action names and the formatting ones). Qt looks there for every image the
// desktop's own theme lacks, and uses it alone where the desktop names no theme, so
// every command has its image on any desktop, a minimal one too.
constexpr const char* kFallbackIconTheme = "oxygen";

void UseFallbackIconTheme() {
  // The fallback is always set. The theme is replaced only when the desktop names none or only
  // "hicolor", which lacks most action images.
  QIcon::setFallbackThemeName(kFallbackIconTheme);
  const QString desktop = QIcon::themeName();
  if (desktop.isEmpty() || desktop == "hicolor") QIcon::setThemeName(kFallbackIconTheme);
}

// The first of `names` (up to a nullptr) that a theme has; nothing when none has any
// (the action then keeps its caption, or the image it had).
std::optional<QIcon> ThemeIcon(const std::array<const char*, 2>& names) {
  // Entries given one name leave the second one null, and the null check skips it.
  for (const char* name : names)
    if (name && QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
  return std::nullopt;
}

}  // namespace

void TfrmMain::SetCommandIcons() {
  UseFallbackIconTheme();
  // Standard names of the freedesktop icon naming rules first, then the common
  // extensions (Oxygen, Breeze) for what those rules do not name.
  const std::pair<QAction*, std::array<const char*, 2>> icons[] = {
      {acFileNew, {"document-new"}},
      {acFileOpen, {"document-open"}},
      {acFileClose, {"document-close", "window-close"}},
      {acFileSave, {"document-save"}},
      {acFileSaveAs, {"document-save-as"}},
      {acFilePrint, {"document-print"}},
      {acFileSaveAsPDF, {"document-export", "application-pdf"}},
      {acFileExit, {"application-exit"}},
      {acEditUndo, {"edit-undo"}},
      {acEditRedo, {"edit-redo"}},
      {acEditCut, {"edit-cut"}},
      {acEditCopy, {"edit-copy"}},
      {acEditPaste, {"edit-paste"}},
      {acEditDelete, {"edit-delete"}},
      {acEditSelectAll, {"edit-select-all"}},
      {acEditFind, {"edit-find"}},
      {acEditReplace, {"edit-find-replace"}},
      {acViewZoomNormal, {"zoom-original"}},
      {acViewZoomPageWidth, {"zoom-fit-width"}},
      {acViewZoomFullPage, {"zoom-fit-page", "zoom-fit-best"}},
      {acInsertFile, {"insert-text"}},
      {acFormatBold, {"format-text-bold"}},
      {acFormatItalic, {"format-text-italic"}},
      {acFormatUnderline, {"format-text-underline"}},
      {acFormatStrikeout, {"format-text-strikethrough"}},
      {acFormatSuperScript, {"format-text-superscript"}},
      {acFormatSubScript, {"format-text-subscript"}},
      {acFormatAlignLeft, {"format-justify-left"}},
      {acFormatAlignCenter, {"format-justify-center"}},
      {acFormatAlignRight, {"format-justify-right"}},
      {acFormatAlignJustify, {"format-justify-fill"}},
      {acFormatIncIndent, {"format-indent-more"}},
      {acFormatDecIndent, {"format-indent-less"}},
      {acFormatBullet, {"format-list-unordered"}},
      {acFormatNumbering, {"format-list-ordered"}},
      {acToolsPreferences, {"preferences-system", "configure"}},
      {acHelpAbout, {"help-about"}},
      {acWindowsCascade, {"window-duplicate", "window-new"}},
      {acWindowsTileHoriz, {"view-split-top-bottom"}},
      {acWindowsTileVertical, {"view-split-left-right"}},
      {acWindowsNext, {"window-next", "go-next"}},
      {acWindowsPrevious, {"window-previous", "go-previous"}},
      {acWindowsMaximize, {"window-maximize", "view-fullscreen"}},
      {acWindowsMinimize, {"window-minimize"}},
      {acWindowsArrangeIcons, {"view-list-icons"}},
      {acWindowsClose, {"window-close"}},
  };
  // An action whose names no theme has keeps whatever icon it had.
  for (const auto& [action, names] : icons)
    if (auto icon = ThemeIcon(names)) action->setIcon(*icon);
}

void TfrmMain::CreateCommandMenus() {
  QMenu* edit = menuBar()->addMenu("&Edit");
  edit->addActions({acEditUndo, acEditRedo});
  edit->addSeparator();
  edit->addActions({acEditCut, acEditCopy, acEditPaste, acEditDelete});
  edit->addSeparator();
  QMenu* select = edit->addMenu("&Select");
  select->addActions({acEditSelectAll, acEditSelectLine, acEditSelectSentence,
                      acEditSelectParagraph, acEditSelectPage});
  select->addSeparator();
  select->addActions({acEditSelectTable, acEditSelectRow, acEditSelectColumn});
  edit->addSeparator();
  edit->addActions({acEditFind, acEditReplace});

  QMenu* view = menuBar()->addMenu("&View");
  // The Toolbars submenu is created empty here; the pointer is kept in toolbarsMenu_.
  toolbarsMenu_ = view->addMenu("&Toolbars");
  view->addSeparator();
  view->addActions({acViewNormal, acViewPageLayout});
  QMenu* zooming = view->addMenu("&Zooming");
  zooming->addActions({acViewZoomNormal, acViewZoomPageWidth, acViewZoomFullPage});
  view->addSeparator();
  // acViewWordWrap, like the File, Insert, Table, Tools and Windows actions used below, is not
  // made by CreateCommandActions and must exist before this runs.
  view->addActions({acViewControlChars, acViewWordWrap});

  QMenu* insert = menuBar()->addMenu("&Insert");
  insert->addActions({acInsertFile, acInsertSymbol});

  QMenu* format = menuBar()->addMenu("F&ormat");
  format->addActions({acFormatParagraph, acFormatTab});
  format->addSeparator();
  format->addActions({acFormatBullet, acFormatNumbering, acFormatBulletAndNumbering});
  format->addSeparator();
  QMenu* spacing = format->addMenu("&Line spacing");
  spacing->addActions({acFormatLineSpacing1, acFormatLineSpacing15, acFormatLineSpacing2,
                       acFormatLineSpacing25, acFormatLineSpacing3});
  QMenu* alignment = format->addMenu("&Alignment");
  alignment->addActions(
      {acFormatAlignLeft, acFormatAlignCenter, acFormatAlignRight, acFormatAlignJustify});
  alignment->addSeparator();
  alignment->addActions({acFormatIncIndent, acFormatDecIndent});
  QMenu* borders = format->addMenu("&Borders");
  borders->addActions(
      {acFormatBorderTop, acFormatBorderBottom, acFormatBorderLeft, acFormatBorderRight});

  QMenu* text = menuBar()->addMenu("&Text");
  text->addActions({acFormatBold, acFormatItalic, acFormatUnderline, acFormatStrikeout});
  text->addSeparator();
  text->addActions({acFormatSuperScript, acFormatSubScript});

  QMenu* table = menuBar()->addMenu("T&able");
  table->addAction(acTableInsert);
  // Runs after the items added here, so its entries follow them in the Insert, Format and Table
  // menus.
  CreateTextCommandMenus(insert, format, table);

  // The editor's pop-up menu offers the clipboard commands and the text select units, but not page
  // or table selection.
  EditorPopup = new QMenu(this);
  EditorPopup->addActions({acEditCut, acEditCopy, acEditPaste, acEditDelete});
  EditorPopup->addSeparator();
  QMenu* popupSelect = EditorPopup->addMenu("&Select");
  popupSelect->addActions(
      {acEditSelectAll, acEditSelectLine, acEditSelectSentence, acEditSelectParagraph});
}

void TfrmMain::FillStandardBar() {
  StandardBar->addActions({acFileNew, acFileOpen, acFileSave});
  StandardBar->addSeparator();
  StandardBar->addAction(acFilePrint);
  StandardBar->addSeparator();
  StandardBar->addActions({acEditCut, acEditCopy, acEditPaste});
  StandardBar->addSeparator();
  StandardBar->addActions({acEditUndo, acEditRedo});
  StandardBar->addSeparator();
  StandardBar->addActions({acEditFind, acEditReplace});
  StandardBar->addSeparator();
  StandardBar->addActions({acToolsSpellCheck, acToolsThesaurus});
  StandardBar->addSeparator();
  StandardBar->addActions({acWindowsCascade, acWindowsTileHoriz, acWindowsTileVertical});
}

// Safe to call again: the bar and the line spacing button are made only once, while the bar's
// contents are cleared and rebuilt each time.
void TfrmMain::CreateFormatBar() {
  if (!FormatBar) {
    FormatBar = new QToolBar("Format", this);
    FormatBar->setObjectName("Format");
  }
  FormatBar->clear();
  AddFormatBarBoxes();
  FormatBar->addActions({acFormatBold, acFormatItalic, acFormatUnderline, acFormatStrikeout,
                         acFormatSuperScript, acFormatSubScript});
  FormatBar->addSeparator();
  FormatBar->addActions(
      {acFormatAlignLeft, acFormatAlignCenter, acFormatAlignRight, acFormatAlignJustify});
  FormatBar->addSeparator();
  if (!lineSpacingButton_) {
    lineSpacingButton_ = new QToolButton(this);
    lineSpacingButton_->setText("Line spacing");
    // Without a themed image the button shows its text, "Line spacing".
    if (auto icon = ThemeIcon({"format-line-spacing-normal"})) lineSpacingButton_->setIcon(*icon);
    lineSpacingButton_->setToolTip("Line spacing");
    lineSpacingButton_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(lineSpacingButton_);
    menu->addActions({acFormatLineSpacing1, acFormatLineSpacing15, acFormatLineSpacing2,
                      acFormatLineSpacing25, acFormatLineSpacing3});
    lineSpacingButton_->setMenu(menu);
  }
  FormatBar->addWidget(lineSpacingButton_);
  FormatBar->addSeparator();
  FormatBar->addActions({acFormatIncIndent, acFormatDecIndent});
  FormatBar->addSeparator();
  FormatBar->addActions({acFormatBullet, acFormatNumbering});
  // A row of its own at the top.
  addToolBar(Qt::TopToolBarArea, FormatBar);
  // The break is added only when missing, so repeated calls do not pile up breaks.
  if (!toolBarBreak(FormatBar)) insertToolBarBreak(FormatBar);
  FormatBar->show();
}

void TfrmMain::HookEditor(TfrmChild* child) {
  // Only rich text editors are hooked; any other editor gets no pop-up menu or state updates from
  // here.
  auto* host = dynamic_cast<TRichTextEditorHost*>(&child->Editor());
  if (!host) return;
  TWPRichText* ed = &host->Control();
  connect(ed, &TWPCustomRtfEdit::ContextMenuRequested, this, [this, ed](const QPoint& pos) {
    // A misspelled word gets the spelling menu instead.
    if (Spelling().ContextMenu(*ed, pos)) return;
    // The actions are refreshed first, so Cut, Copy and Delete in the pop-up match the current
    // selection.
    UpdateActions();
    EditorPopup->popup(ed->viewport()->mapToGlobal(pos));
  });
  // Attribute and undo changes arrive often, so they only schedule an update instead of running
  // one at once.
  connect(ed, &TWPCustomRtfEdit::ParagraphAttrChange, this, [this] { ScheduleActionUpdate(); });
  connect(ed, &TWPCustomRtfEdit::CharacterAttrChange, this, [this] { ScheduleActionUpdate(); });
  connect(ed, &TWPCustomRtfEdit::UndoChange, this, [this] { ScheduleActionUpdate(); });
}

void TfrmMain::ScheduleActionUpdate() {
  // Further calls while an update is pending schedule nothing more. If updatePending_ is reset
  // before the zero timer fires, the timer does nothing.
  if (updatePending_) return;
  updatePending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (updatePending_) UpdateActions();
  });
}

void TfrmMain::ApplyViewState(TfrmChild* child) {
  auto* host = child ? dynamic_cast<TRichTextEditorHost*>(&child->Editor()) : nullptr;
  if (!host) return;
  TWPRichText& ed = host->Control();
  // setChecked does not emit triggered, so the buttons follow the child's editor without running
  // their commands.
  acViewControlChars->setChecked(ControlCharsShown(ed));
  (ed.LayoutMode() == wplayFullLayout ? acViewPageLayout : acViewNormal)->setChecked(true);
}

void TfrmMain::UpdateCommandActions(TfrmChild* child) {
  // The editor comes from ActiveEditor, not from `child`; `child` only decides whether there is
  // one.
  TWPRichText* ed = child ? ActiveEditor() : nullptr;
  const bool doc = child != nullptr;
  const bool selection = ed && HasTextSelected(*ed);
  const bool table = ed && CaretInTable(*ed);
  const TCaretFormat format = ed ? CaretFormat(*ed) : TCaretFormat{};

  QAction* const documentRule[] = {
      acEditPaste,           acEditSelectAll,       acEditFind,           acEditReplace,
      acToolsSpellCheck,     acToolsThesaurus,      acEditSelectLine,     acEditSelectSentence,
      acEditSelectParagraph, acEditSelectPage,      acViewControlChars,   acViewNormal,
      acViewPageLayout,      acViewZoomNormal,      acViewZoomPageWidth,  acViewZoomFullPage,
      acFormatBold,          acFormatItalic,        acFormatUnderline,    acFormatStrikeout,
      acFormatSuperScript,   acFormatSubScript,     acFormatAlignLeft,    acFormatAlignCenter,
      acFormatAlignRight,    acFormatAlignJustify,  acFormatBullet,       acFormatNumbering,
      acFormatLineSpacing1,  acFormatLineSpacing15, acFormatLineSpacing2, acFormatLineSpacing25,
      acFormatLineSpacing3};
  // These need only an open document, even one whose editor is not rich text, where OnEditor then
  // ignores them. With no document they are also unchecked.
  for (QAction* a : documentRule) {
    a->setEnabled(doc);
    if (!doc) a->setChecked(false);
  }
  for (QAction* a : {acEditCut, acEditCopy, acEditDelete}) a->setEnabled(selection);
  for (QAction* a : {acEditSelectTable, acEditSelectRow, acEditSelectColumn}) a->setEnabled(table);
  // Increase stays possible while the left indent is below the text width; decrease while it is
  // above 0.
  acFormatIncIndent->setEnabled(ed && format.IndentLeft < TextWidth(*ed));
  acFormatDecIndent->setEnabled(ed && format.IndentLeft > 0);
  UpdateFormatDialogActions(ed);
  UpdateTextCommandActions(ed, selection, table);
  // Undo and Redo: enabled with a step to take, the hint naming it.
  for (auto [action, redo] : {std::pair{acEditUndo, false}, std::pair{acEditRedo, true}}) {
    const std::string step = ed ? UndoCaption(*ed, redo) : std::string();
    const QString name = redo ? "Redo" : "Undo";
    action->setEnabled(ed && (redo ? ed->CanRedo() : ed->CanUndo()));
    // The tooltip is "Undo" or "Redo" alone when there is no step name, otherwise the name
    // followed by ": " and the step.
    action->setToolTip(step.empty() ? name : name + ": " + QString::fromStdString(step));
  }
  // Without an editor the down states are left as they are; with no document they were cleared
  // above.
  if (!ed) return;

  // The down states follow the caret.
  const std::pair<QAction*, WrtStyle> styles[] = {
      {acFormatBold, afsBold},           {acFormatItalic, afsItalic},
      {acFormatUnderline, afsUnderline}, {acFormatStrikeout, afsStrikeOut},
      {acFormatSuperScript, afsSuper},   {acFormatSubScript, afsSub}};
  for (const auto& [a, bit] : styles) a->setChecked((format.Style & bit) != 0);
  QAction* aligns[] = {acFormatAlignLeft, acFormatAlignCenter, acFormatAlignRight,
                       acFormatAlignJustify};
  // An alignment outside 0 to 3 checks Align left.
  aligns[format.Alignment < 4 ? format.Alignment : 0]->setChecked(true);
  // Only styles 1 and 6, the ones the buttons apply, check a button; any other number style checks
  // neither.
  acFormatBullet->setChecked(format.NumberStyle == 1);
  acFormatNumbering->setChecked(format.NumberStyle == 6);
  // A paragraph of single spacing shows 1.00; one of another spacing shows no button.
  const std::pair<QAction*, std::pair<int32_t, bool>> spacings[] = {
      {acFormatLineSpacing1, {240, false}},
      {acFormatLineSpacing15, {360, true}},
      {acFormatLineSpacing2, {480, true}},
      {acFormatLineSpacing25, {600, true}},
      {acFormatLineSpacing3, {720, true}}};
  // The spacing values must match the table in CreateCommandActions. SpaceBetween 0, 240 as a
  // multiple, or 240 as an exact value all check 1.00. 360 as a multiple checks 1.50. 300 checks
  // no entry, since every entry's test is false.
  const bool single = format.SpaceBetween == 0 || (format.MultSpace && format.SpaceBetween == 240);
  for (const auto& [a, v] : spacings)
    a->setChecked(v.first == 240 ? single || (format.SpaceBetween == 240 && !format.MultSpace)
                                 : format.SpaceBetween == v.first && format.MultSpace == v.second);
}

}  // namespace lumaro
