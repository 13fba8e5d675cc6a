// The frame window: creation, actions, menus, toolbars, status bar and start-up.
// Document windows are in mainform_Windows.cpp, file commands in mainform_Files.cpp.
#include "app/mainform.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

#include "app/AppDialogs.h"
#include "app/FileAssociation.h"
#include "app/SpellingSupport.h"
#include "app/TextConverters.h"
#include "app/ToolbarLayout.h"
#include "app/child.h"
#include "app/mainform_Internal.h"
#include "app/preferences.h"
#include "control/WPRich.h"

namespace lumaro {

namespace fs = std::filesystem;
using mainform::FileNamePart;
using mainform::ToPath;

namespace {

// The program's version as its version resource would give it: major, minor, release, build.
constexpr int kVersion[4] = {0, 1, 0, 1};

}  // namespace

// The creation steps run in a fixed order: actions first, because the menus, toolbars and icons
// refer to the action pointers. The status bar installs an application-wide event filter, which
// the destructor removes.
TfrmMain::TfrmMain(TLumaroSettings& settings, IAppDialogs& dialogs, ITextConverters& converters,
                   fs::path configDir, QWidget* parent)
    : QMainWindow(parent),
      settings_(settings),
      dialogs_(dialogs),
      converters_(converters),
      configDir_(std::move(configDir)),
      openFilter_(kBaseOpenFilter) {
  setWindowTitle("Lumaro");
  setObjectName("frmMain");
  MdiArea = new QMdiArea(this);
  MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(MdiArea);
  // Activation passes a null window when focus leaves the MDI area. A window already approved to
  // close is ignored, so a closing window never becomes active_ again.
  connect(MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sw) {
    auto* child = sw ? qobject_cast<TfrmChild*>(sw->widget()) : nullptr;
    if (!child || child->CloseApproved) return;
    active_ = child;
    ApplyActivation(child);
  });
  CreateActions();
  CreateCommandActions();
  CreateTextCommandActions();
  CreateSpellingActions();
  CreateFormatDialogActions();
  SetCommandIcons();
  CreateMenus();
  CreateToolbars();
  CreateStatusBar();

  // Placement (maximised unless a stored placement says otherwise).
  resize(1000, 700);
  // QRect::right() is left + width - 1. For a 1920-pixel-wide desktop at x 0 it gives 1919, so the
  // +1 hands FitInto the exclusive edge 1920.
  if (auto state = settings_.FormState()) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect desk = screen->availableGeometry();
      state->FitInto(desk.right() + 1, desk.bottom() + 1);
    }
    // Each size is clamped to a minimum. A stored Left 100 and Right 250 give a width of 150,
    // which is raised to 200.
    setGeometry(state->Left, state->Top, std::max(200, state->Right - state->Left),
                std::max(150, state->Bottom - state->Top));
    // Only a stored ShowCmd of 3 adds the maximised state; any other value keeps the stored
    // geometry.
    if (state->ShowCmd == 3) setWindowState(windowState() | Qt::WindowMaximized);
  } else {
    setWindowState(windowState() | Qt::WindowMaximized);
  }
  // The limit is set before the stored list is assigned, so it is already in force when the stored
  // entries are taken in.
  ListMRU.SetMaxCount(settings_.MaxMRU());
  ListMRU.Assign(settings_.RecentFiles());
  RebuildRecentMenu();
  // This needs the three toolbars, which CreateToolbars has already made.
  LoadToolbarLayout(*this, {StandardBar, FormatBar, OpenDocumentsBar}, ToolbarFile());
  SetMenuStyle(settings_.MenuStyle());
  IndentStep = settings_.Editor().IndentTwips();
  UpdateActions();
}

TfrmMain::~TfrmMain() {
  qApp->removeEventFilter(this);
}

// An empty path when no configuration folder was given.
fs::path TfrmMain::ToolbarFile() const {
  return configDir_.empty() ? fs::path() : configDir_ / "toolbars.ini";
}

// ---------------------------------------------------------------------------- actions

void TfrmMain::CreateActions() {
  // Each action belongs to the frame. The tooltip is the caption without its mnemonic marker, so
  // "&Open..." becomes "Open...". SP_CustomBase marks "no icon" because it is not a real standard
  // icon.
  auto make = [this](QAction*& a, const char* name, const QString& caption, QKeySequence key,
                     auto handler, QStyle::StandardPixmap icon = QStyle::SP_CustomBase) {
    a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(QString(caption).remove('&'));
    if (!key.isEmpty()) a->setShortcut(key);
    if (icon != QStyle::SP_CustomBase) a->setIcon(style()->standardIcon(icon));
    connect(a, &QAction::triggered, this, handler);
  };
  make(
      acFileNew, "acFileNew", "&New", QKeySequence(Qt::CTRL | Qt::Key_N), [this] { FileNew(); },
      QStyle::SP_FileIcon);
  make(
      acFileOpen, "acFileOpen", "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O),
      [this] { FileOpen(); }, QStyle::SP_DialogOpenButton);
  acFileOpen->setToolTip("Open");
  make(acFileClose, "acFileClose", "&Close", {}, [this] { FileClose(); });
  make(
      acFileSave, "acFileSave", "&Save", QKeySequence(Qt::CTRL | Qt::Key_S),
      [this] { SaveDocument(false); }, QStyle::SP_DialogSaveButton);
  make(acFileSaveAs, "acFileSaveAs", "Save &as...", QKeySequence(Qt::Key_F12),
       [this] { SaveDocument(true); });
  make(acFileExit, "acFileExit", "E&xit", {}, [this] { close(); });
  make(acFilePrint, "acFilePrint", "&Print...", QKeySequence(Qt::CTRL | Qt::Key_P),
       [this] { FilePrint(); });
  acFilePrint->setToolTip("Print");
  make(acFileSaveAsPDF, "acFileSaveAsPDF", "Save as P&DF...", {}, [this] { FileSaveAsPdf(); });
  make(acInsertFile, "acInsertFile", "&File...", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F),
       [this] { InsertFile(); });
  acInsertFile->setToolTip("Insert file...");
  // When triggered fires, Qt has already flipped the checked state, so isChecked() gives the new
  // setting.
  make(acViewWordWrap, "acViewWordWrap", "&Word wrap",
       QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_W), [this] {
         if (TfrmChild* c = ActiveChild()) c->Editor().SetWordWrap(acViewWordWrap->isChecked());
       });
  acViewWordWrap->setCheckable(true);
  make(acToolsPreferences, "acToolsPreferences", "&Preferences...", {},
       [this] { ShowPreferences(); });
  make(acHelpAbout, "acHelpAbout", "&About...", {}, [this] { ShowAbout(); });
  make(acWindowsCascade, "acWindowsCascade", "&Cascade", {},
       [this] { MdiArea->cascadeSubWindows(); });
  make(acWindowsTileHoriz, "acWindowsTileHoriz", "Tile &horizontal", {},
       [this] { TileWindows(true); });
  make(acWindowsTileVertical, "acWindowsTileVertical", "Tile &vertical", {},
       [this] { TileWindows(false); });
  make(acWindowsNext, "acWindowsNext", "&Next", {}, [this] { MdiArea->activateNextSubWindow(); });
  make(acWindowsPrevious, "acWindowsPrevious", "&Previous", {},
       [this] { MdiArea->activatePreviousSubWindow(); });
  make(acWindowsMaximize, "acWindowsMaximize", "&Maximize", {}, [this] {
    if (auto* sw = SubWindowOf(ActiveChild())) sw->showMaximized();
  });
  make(acWindowsMinimize, "acWindowsMinimize", "Mi&nimize", {}, [this] {
    if (auto* sw = SubWindowOf(ActiveChild())) sw->showMinimized();
  });
  // Minimised windows are laid side by side from x 0, bottom-aligned to the viewport. For example,
  // two 160-pixel-wide icons land at x 0 and x 160.
  make(acWindowsArrangeIcons, "acWindowsArrangeIcons", "&Arrange icons", {}, [this] {
    // Minimised windows in a row along the bottom edge.
    int x = 0;
    for (QMdiSubWindow* sw : MdiArea->subWindowList(QMdiArea::CreationOrder)) {
      if (!sw->isMinimized()) continue;
      sw->move(x, MdiArea->viewport()->height() - sw->height());
      x += sw->width();
    }
  });
  make(acWindowsClose, "acWindowsClose", "&Close", {}, [this] { FileClose(); });
}

void TfrmMain::CreateMenus() {
  fileMenu_ = menuBar()->addMenu("&File");
  fileMenu_->addActions({acFileNew, acFileOpen, acFileClose});
  fileMenu_->addSeparator();
  fileMenu_->addActions({acFileSave, acFileSaveAs, acFileSaveAsPDF});
  fileMenu_->addSeparator();
  fileMenu_->addAction(acFilePrint);
  // This separator is kept in recentSeparator_ for RebuildRecentMenu, and the second separator
  // below it sets Exit apart.
  recentSeparator_ = fileMenu_->addSeparator();
  fileMenu_->addSeparator();
  fileMenu_->addAction(acFileExit);
  // Edit, View, Insert, Format, Text and Table.
  CreateCommandMenus();
  QMenu* tools = menuBar()->addMenu("T&ools");
  tools->addActions({acToolsSpellCheck, acToolsThesaurus, acToolsSpellingOptions});
  tools->addSeparator();
  tools->addAction(acToolsPreferences);

  windowsMenu_ = menuBar()->addMenu("&Windows");
  // The menu is rebuilt each time it opens, so it lists the windows open at that moment. It is
  // also built once now, so it is not empty before its first showing.
  connect(windowsMenu_, &QMenu::aboutToShow, this, [this] { RebuildWindowMenu(); });
  RebuildWindowMenu();
  QMenu* help = menuBar()->addMenu("&Help");
  help->addAction(acHelpAbout);
}

void TfrmMain::CreateToolbars() {
  StandardBar = new QToolBar("Standard", this);
  StandardBar->setObjectName("Standard");
  FillStandardBar();
  addToolBar(Qt::TopToolBarArea, StandardBar);
  CreateTableInsertBars();
  CreateFormatBar();

  OpenDocumentsBar = new QToolBar("Open documents", this);
  OpenDocumentsBar->setObjectName("OpenDocuments");
  OpenDocumentsBar->setMovable(false);
  OpenDocumentsBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  addToolBar(Qt::BottomToolBarArea, OpenDocumentsBar);
  // In an exclusive group only one open-document button can be checked at a time.
  barGroup_ = new QActionGroup(this);
  barGroup_->setExclusive(true);

  // toolbarsMenu_ is not made here. It must already exist, which is why the constructor calls
  // CreateMenus before CreateToolbars.
  toolbarsMenu_->addAction(StandardBar->toggleViewAction());
  toolbarsMenu_->addAction(TableBar->toggleViewAction());
  toolbarsMenu_->addAction(InsertBar->toggleViewAction());
  toolbarsMenu_->addAction(FormatBar->toggleViewAction());
  toolbarsMenu_->addAction(OpenDocumentsBar->toggleViewAction());
}

void TfrmMain::CreateStatusBar() {
  // Widths in pixels; the position and page panels cut overlong text with an ellipsis.
  const int widths[5] = {80, 88, 64, 48, 108};
  for (int i = 0; i < 5; ++i) {
    // The second argument is true only for panels 0 and 1, the position and page panels, which cut
    // overlong text.
    StatusPanels[i] = new TStatusPanel(widths[i], i < 2, Qt::AlignLeft, this);
    StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
    statusBar()->addWidget(StatusPanels[i]);
  }
  const int lockWidths[3] = {30, 36, 48};
  for (int i = 0; i < 3; ++i) {
    LockPanels[i] = new TStatusPanel(lockWidths[i], false, Qt::AlignHCenter, this);
    // The names continue the numbering of the first five panels, so the lock panels are
    // StatusPanel5 to StatusPanel7 and the clock is StatusPanel8.
    LockPanels[i]->setObjectName(QString("StatusPanel%1").arg(5 + i));
    statusBar()->addWidget(LockPanels[i]);
  }
  // The date and time take the width they need.
  ClockPanel = new QLabel(this);
  ClockPanel->setObjectName("StatusPanel8");
  ClockPanel->setAlignment(Qt::AlignCenter);
  // A permanent widget sits at the right end of the bar and is not covered by temporary status
  // messages.
  statusBar()->addPermanentWidget(ClockPanel);
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, [this] { UpdateSelfUpdatingPanels(); });
  timer->start(1000);
  // A lock key shows at once, not only at the next tick.
  qApp->installEventFilter(this);
  UpdateSelfUpdatingPanels();
}

void TfrmMain::UpdateSelfUpdatingPanels() {
  const QDateTime now = QDateTime::currentDateTime();
  // The date shows the day number, the English month name and the four-digit year, followed by a
  // 24-hour time with seconds.
  ClockPanel->setText(QLocale(QLocale::English).toString(now.date(), "d. MMMM yyyy") + "  " +
                      now.time().toString("hh:mm:ss"));
  // With no reader, or when the reader yields nothing, all three lock panels are blank.
  const std::optional<TLockKeys> keys = LockKeyReader ? LockKeyReader() : std::nullopt;
  const bool on[3] = {keys && keys->Num, keys && keys->Caps, keys && keys->Scroll};
  for (int i = 0; i < 3; ++i) LockPanels[i]->setText(on[i] ? kLockPanelTexts[i] : "");
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  // Alt pressed and released alone moves to the menu bar, as F10 does.
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Every key press resets the flag, and only a lone Alt sets it. So Alt followed by another key
    // never opens the menu bar.
    altAlone_ = key->key() == Qt::Key_Alt && key->modifiers() == Qt::AltModifier;
  } else if (event->type() == QEvent::MouseButtonPress) {
    altAlone_ = false;
  } else if (event->type() == QEvent::KeyRelease && altAlone_) {
    altAlone_ = false;
    // The menu bar opens only on the Alt release itself, while the frame is active and no popup is
    // open.
    if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt && isActiveWindow() &&
        !QApplication::activePopupWidget())
      OpenMenuBar();
  }
  if (event->type() == QEvent::ShortcutOverride) {
    // Before a shortcut is matched: what was typed goes into the document and the
    // actions take their state (Undo becomes enabled by the typing just done).
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only Ctrl or Alt combinations are handled, and only when their target is the active editor.
    // Pending typing is flushed first, so the shortcut acts on up-to-date text and action states.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
      if (TWPRichText* ed = ActiveEditor(); ed && watched == ed) {
        ed->FlushTyping();
        if (updatePending_) UpdateActions();
      }
  }
  // Application activation also refreshes the lock panels, because the lock keys may have changed
  // while another program had focus.
  if (event->type() == QEvent::KeyRelease || event->type() == QEvent::ApplicationActivate) {
    const auto* key =
        event->type() == QEvent::KeyRelease ? static_cast<QKeyEvent*>(event) : nullptr;
    if (!key || key->key() == Qt::Key_NumLock || key->key() == Qt::Key_CapsLock ||
        key->key() == Qt::Key_ScrollLock)
      UpdateSelfUpdatingPanels();
  }
  // The base filter decides the return value, so no event is swallowed here.
  return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::UpdateActions() {
  // The pending flag is cleared first, so a later change can schedule a fresh update.
  updatePending_ = false;
  UpdateCommandActions(ActiveChild());
  TfrmChild* child = ActiveChild();
  dialogs_.SetActiveDocument(
      child ? QString::fromStdU32String(child->Editor().FileName().u32string()) : QString());
  const bool doc = ActiveChild() != nullptr;
  // These commands need a document, so they are disabled while no window is open.
  for (QAction* a : {acFileClose, acFileSave, acFileSaveAs, acFileSaveAsPDF, acFilePrint,
                     acInsertFile, acWindowsCascade, acWindowsTileHoriz, acWindowsTileVertical,
                     acWindowsNext, acWindowsPrevious, acWindowsMaximize, acWindowsMinimize,
                     acWindowsArrangeIcons, acWindowsClose})
    a->setEnabled(doc);
}

// ---------------------------------------------------------------------------- start-up

QString TfrmMain::GetVersionString(const QString& path) {
  // A blank path, or one that resolves to the running executable, yields this program's version,
  // "0.1.0 (Build 1)". A non-existent file has an empty canonical path, so it gets the fixed text.
  if (!path.trimmed().isEmpty() &&
      QFileInfo(path).canonicalFilePath() !=
          QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath())
    return "No version specification";  // executables here carry no version resource
  return QString("%1.%2.%3 (Build %4)")
      .arg(kVersion[0])
      .arg(kVersion[1])
      .arg(kVersion[2])
      .arg(kVersion[3]);
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The shown_ guard makes the show step run only on the first show. The zero-delay timer defers
  // it until the event loop has handled the show, so the frame appears before any dialog.
  if (shown_) return;
  shown_ = true;
  QTimer::singleShot(0, this, [this] { RunShowStep(); });
}

void TfrmMain::RunShowStep() {
  const std::string stored = settings_.Version();
  // The current version is stored whether or not it changed. The question appears only when the
  // version differs, the user has not turned the question off, and the ini file already exists, so
  // a first start is never asked.
  const std::string current = GetVersionString({}).toStdString();
  settings_.SetVersion(current);
  std::error_code ec;
  if (stored != current && !settings_.NewVersionDontAsk() &&
      fs::exists(settings_.Ini().FileName(), ec)) {
    int option = settings_.NewVersionOption();
    bool dontAsk = settings_.NewVersionDontAsk();
    if (dialogs_.NewVersion(this, option, dontAsk)) {
      settings_.SetNewVersionOption(option);
      settings_.SetNewVersionDontAsk(dontAsk);
    } else {
      // A cancelled dialog falls back to the stored option, so a previously chosen reset still
      // applies.
      option = settings_.NewVersionOption();
    }
    // The menu bar has no user layout to reset; option 1 restores the toolbars.
    if (option == 1) ResetToolbars();
  }
  if (settings_.StartWithNewDoc()) {
    FileNew();
    if (QMdiSubWindow* sw = SubWindowOf(ActiveChild())) sw->showMaximized();
  }
  // The command line must start with "open" (matched case-insensitively) followed by at least one
  // more argument.
  if (commandLine_.size() >= 2 && commandLine_[0].compare("open", Qt::CaseInsensitive) == 0) {
    // A name relative to the folder the program was started in is remembered (and listed
    // as a recent file) with its full path, so it is found again from anywhere.
    const QString path = QFileInfo(commandLine_[1]).absoluteFilePath();
    // CreateChild makes the new window active, which is why ActiveChild returns it on the next
    // line.
    CreateChild(FileNamePart(path));
    TfrmChild* child = ActiveChild();
    try {
      EnsureStandardFormats();
      child->Editor().LoadFromFile(ToPath(path));
    } catch (const std::exception& e) {
      // A failed load is reported, but the window stays open and the load result, caret and status
      // are still updated.
      ReportError(QString::fromStdString(e.what()));
    }
    ShowLoadResult(child);
    child->Editor().CaretToStart();
    UpdateStatus();
  }
  ApplyEditorSettings();
}

// The Standard bar is emptied and refilled, then returned to the top area. The Open documents bar
// is returned to the bottom.
void TfrmMain::ResetToolbars() {
  StandardBar->clear();
  FillStandardBar();
  addToolBar(Qt::TopToolBarArea, StandardBar);
  StandardBar->show();
  CreateTableInsertBars();
  CreateFormatBar();
  addToolBar(Qt::BottomToolBarArea, OpenDocumentsBar);
  OpenDocumentsBar->show();
}

void TfrmMain::ApplyEditorSettings() {
  const TEditorSettings ed = settings_.Editor();
  IndentStep = ed.IndentTwips();
  // Only the active window's editor receives the gray-lines and end-of-document flags.
  if (TfrmChild* child = ActiveChild()) child->Editor().SetViewFlags(ed.GrayLines, ed.EODLine);
}

void TfrmMain::ShowPreferences() {
  TfrmPrefs dlg(settings_, static_cast<int>(menuStyle_), this);
  dlg.OnAssociate = [this] {
    std::string error;
    if (!AssociateRtf(ToPath(QCoreApplication::applicationFilePath()), UserAssociationPaths(),
                      error))
      ReportError(QString::fromStdString(error));
  };
  // Cancelling leaves the settings and the frame untouched. After OK, the stored values are
  // applied again to the menu style, the recent-files limit, the recent menu and the editor.
  if (dlg.exec() != QDialog::Accepted) return;
  dlg.Store();
  SetMenuStyle(settings_.MenuStyle());
  ListMRU.SetMaxCount(settings_.MaxMRU());
  RebuildRecentMenu();
  ApplyEditorSettings();
}

void TfrmMain::SetMenuStyle(int value) {
  menuStyle_ = MenuStyleFromSetting(value);
  // The stored integer is converted by MenuStyleFromSetting, and the result is kept so MenuStyle()
  // reports it.
  ApplyMenuStyle(*this, menuStyle_);
}

void TfrmMain::ShowAbout() {
  QMessageBox box(QMessageBox::NoIcon, "About...", "Lumaro\n\nVersion " + GetVersionString({}),
                  QMessageBox::Ok, this);
  box.exec();
}

void TfrmMain::ReportError(const QString& text, const QString& caption) {
  dialogs_.Error(this, text, caption);
}

void TfrmMain::OpenMenuBar() {
  const QList<QAction*> menus = menuBar()->actions();
  // This does nothing when the menu bar has no menus.
  if (!menus.isEmpty()) menuBar()->setActiveAction(menus.first());
}

}  // namespace lumaro
