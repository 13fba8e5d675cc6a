// The frame window.
#include "app/mainform.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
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
#include "app/EncryptedDocument.h"
#include "app/FileAssociation.h"
#include "app/SpellingSupport.h"
#include "app/TextConverters.h"
#include "app/ToolbarLayout.h"
#include "app/child.h"
#include "app/preferences.h"
#include "control/WPRich.h"
#include "model/WPRtfIO.h"

namespace lumaro {

namespace fs = std::filesystem;

namespace {

QString FileNamePart(const QString& path) {
  return QFileInfo(path).fileName();
}
QString FileNamePart(const fs::path& path) {
  return QString::fromStdString(path.filename().string());
}
fs::path ToPath(const QString& s) {
  return fs::path(s.toStdString());
}

bool IsNativeExtension(const std::string& upperExt) {
  return upperExt == ".RTF" || upperExt == ".TXT" || upperExt == ".HTM" || upperExt == ".HTML";
}

// The program's version as its version resource would give it: major, minor, release, build.
constexpr int kVersion[4] = {0, 1, 0, 1};

}  // namespace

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
  connect(MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sw) {
    auto* child = sw ? qobject_cast<TfrmChild*>(sw->widget()) : nullptr;
    if (!child || child->CloseApproved) return;
    active_ = child;
    ApplyActivation(child);
  });
  CreateActions();
  CreateCommandActions();
  CreateSpellingActions();
  SetCommandIcons();
  CreateMenus();
  CreateToolbars();
  CreateStatusBar();

  // Placement (maximised unless a stored placement says otherwise).
  resize(1000, 700);
  if (auto state = settings_.FormState()) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect desk = screen->availableGeometry();
      state->FitInto(desk.right() + 1, desk.bottom() + 1);
    }
    setGeometry(state->Left, state->Top, std::max(200, state->Right - state->Left),
                std::max(150, state->Bottom - state->Top));
    if (state->ShowCmd == 3) setWindowState(windowState() | Qt::WindowMaximized);
  } else {
    setWindowState(windowState() | Qt::WindowMaximized);
  }
  ListMRU.SetMaxCount(settings_.MaxMRU());
  ListMRU.Assign(settings_.RecentFiles());
  RebuildRecentMenu();
  LoadToolbarLayout(*this, {StandardBar, FormatBar, OpenDocumentsBar}, ToolbarFile());
  SetMenuStyle(settings_.MenuStyle());
  IndentStep = settings_.Editor().IndentTwips();
  UpdateActions();
}

TfrmMain::~TfrmMain() {
  qApp->removeEventFilter(this);
}

fs::path TfrmMain::ToolbarFile() const {
  return configDir_.empty() ? fs::path() : configDir_ / "toolbars.ini";
}

// ---------------------------------------------------------------------------- actions

void TfrmMain::CreateActions() {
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
  make(acInsertFile, "acInsertFile", "&File...", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F),
       [this] { InsertFile(); });
  acInsertFile->setToolTip("Insert file...");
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
  fileMenu_->addActions({acFileSave, acFileSaveAs});
  recentSeparator_ = fileMenu_->addSeparator();
  fileMenu_->addSeparator();
  fileMenu_->addAction(acFileExit);
  // Edit, View, Insert, Format and Text.
  CreateCommandMenus();
  QMenu* tools = menuBar()->addMenu("T&ools");
  tools->addActions({acToolsSpellCheck, acToolsThesaurus, acToolsSpellingOptions});
  tools->addSeparator();
  tools->addAction(acToolsPreferences);

  windowsMenu_ = menuBar()->addMenu("&Windows");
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
  CreateFormatBar();

  OpenDocumentsBar = new QToolBar("Open documents", this);
  OpenDocumentsBar->setObjectName("OpenDocuments");
  OpenDocumentsBar->setMovable(false);
  OpenDocumentsBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  addToolBar(Qt::BottomToolBarArea, OpenDocumentsBar);
  barGroup_ = new QActionGroup(this);
  barGroup_->setExclusive(true);

  toolbarsMenu_->addAction(StandardBar->toggleViewAction());
  toolbarsMenu_->addAction(FormatBar->toggleViewAction());
  toolbarsMenu_->addAction(OpenDocumentsBar->toggleViewAction());
}

void TfrmMain::CreateStatusBar() {
  // Widths in pixels; the position and page panels cut overlong text with an ellipsis.
  const int widths[5] = {80, 88, 64, 48, 108};
  for (int i = 0; i < 5; ++i) {
    StatusPanels[i] = new TStatusPanel(widths[i], i < 2, Qt::AlignLeft, this);
    StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
    statusBar()->addWidget(StatusPanels[i]);
  }
  const int lockWidths[3] = {30, 36, 48};
  for (int i = 0; i < 3; ++i) {
    LockPanels[i] = new TStatusPanel(lockWidths[i], false, Qt::AlignHCenter, this);
    LockPanels[i]->setObjectName(QString("StatusPanel%1").arg(5 + i));
    statusBar()->addWidget(LockPanels[i]);
  }
  // The date and time take the width they need.
  ClockPanel = new QLabel(this);
  ClockPanel->setObjectName("StatusPanel8");
  ClockPanel->setAlignment(Qt::AlignCenter);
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
  ClockPanel->setText(QLocale(QLocale::English).toString(now.date(), "d. MMMM yyyy") + "  " +
                      now.time().toString("hh:mm:ss"));
  const std::optional<TLockKeys> keys = LockKeyReader ? LockKeyReader() : std::nullopt;
  const bool on[3] = {keys && keys->Num, keys && keys->Caps, keys && keys->Scroll};
  for (int i = 0; i < 3; ++i) LockPanels[i]->setText(on[i] ? kLockPanelTexts[i] : "");
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyRelease || event->type() == QEvent::ApplicationActivate) {
    const auto* key =
        event->type() == QEvent::KeyRelease ? static_cast<QKeyEvent*>(event) : nullptr;
    if (!key || key->key() == Qt::Key_NumLock || key->key() == Qt::Key_CapsLock ||
        key->key() == Qt::Key_ScrollLock)
      UpdateSelfUpdatingPanels();
  }
  return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::UpdateActions() {
  updatePending_ = false;
  UpdateCommandActions(ActiveChild());
  const bool doc = ActiveChild() != nullptr;
  for (QAction* a : {acFileClose, acFileSave, acFileSaveAs, acInsertFile, acWindowsCascade,
                     acWindowsTileHoriz, acWindowsTileVertical, acWindowsNext, acWindowsPrevious,
                     acWindowsMaximize, acWindowsMinimize, acWindowsArrangeIcons, acWindowsClose})
    a->setEnabled(doc);
}

void TfrmMain::RebuildRecentMenu() {
  for (QAction* a : recentActions_) {
    fileMenu_->removeAction(a);
    a->deleteLater();
  }
  recentActions_.clear();
  QAction* before = fileMenu_->actions().at(fileMenu_->actions().indexOf(recentSeparator_) + 1);
  int n = 0;
  for (const std::string& item : ListMRU.Items()) {
    const QString path = QString::fromStdString(item);
    auto* a = new QAction(QString("&%1 %2").arg(++n).arg(path), this);
    a->setData(path);
    connect(a, &QAction::triggered, this, [this, path] { OpenRecent(path); });
    fileMenu_->insertAction(before, a);
    recentActions_.push_back(a);
  }
}

void TfrmMain::RebuildWindowMenu() {
  windowsMenu_->clear();
  windowsMenu_->addActions({acWindowsCascade, acWindowsTileHoriz, acWindowsTileVertical});
  windowsMenu_->addSeparator();
  windowsMenu_->addActions({acWindowsNext, acWindowsPrevious});
  windowsMenu_->addSeparator();
  windowsMenu_->addActions({acWindowsMaximize, acWindowsMinimize, acWindowsArrangeIcons});
  windowsMenu_->addSeparator();
  windowsMenu_->addAction(acWindowsClose);
  if (ListWindows.empty()) return;
  windowsMenu_->addSeparator();
  TfrmChild* active = ActiveChild();
  for (const auto& [caption, child] : ListWindows) {
    QAction* a = windowsMenu_->addAction(caption);
    a->setCheckable(true);
    a->setChecked(child == active);
    QPointer<TfrmChild> target = child;
    connect(a, &QAction::triggered, this, [this, target] {
      if (target) ActivateChild(target);
    });
  }
}

// ---------------------------------------------------------------------------- windows

TfrmChild* TfrmMain::ActiveChild() const {
  if (active_ && !active_->CloseApproved) return active_.data();
  return nullptr;
}

std::vector<TfrmChild*> TfrmMain::Children() const {
  std::vector<TfrmChild*> out;
  for (const auto& entry : ListWindows) out.push_back(entry.second);
  return out;
}

QMdiSubWindow* TfrmMain::SubWindowOf(TfrmChild* child) const {
  return child ? qobject_cast<QMdiSubWindow*>(child->parentWidget()) : nullptr;
}

QAction* TfrmMain::BarButtonOf(TfrmChild* child) const {
  return child ? findChild<QAction*>(QString("MDI%1").arg(child->Tag)) : nullptr;
}

void TfrmMain::ActivateChild(TfrmChild* child) {
  QMdiSubWindow* sw = SubWindowOf(child);
  if (!sw) return;
  if (sw->isMinimized()) sw->showNormal();
  MdiArea->setActiveSubWindow(sw);
  active_ = child;
  if (QAction* b = BarButtonOf(child)) b->setChecked(true);
  ApplyActivation(child);
}

void TfrmMain::CreateChild(const QString& name) {
  ++LastWindowId;
  auto* child = new TfrmChild(this, settings_.Editor());
  child->Tag = LastWindowId;
  child->setWindowTitle(name);
  QMdiSubWindow* sw = MdiArea->addSubWindow(child);
  sw->setAttribute(Qt::WA_DeleteOnClose);
  sw->setWindowTitle(name);
  // The frame's title is the active document's, whatever the window's state; a
  // maximised window that goes puts back the title the frame had when it grew.
  const auto titleLater = [this] { QTimer::singleShot(0, this, [this] { UpdateFrameTitle(); }); };
  connect(sw, &QMdiSubWindow::windowStateChanged, this, titleLater);
  connect(sw, &QObject::destroyed, this, titleLater);
  ListWindows.emplace_back(name, child);
  HookEditor(child);

  auto* button = new QAction(style()->standardIcon(QStyle::SP_FileIcon), name, this);
  button->setObjectName(QString("MDI%1").arg(LastWindowId));
  button->setToolTip(name);
  button->setCheckable(true);
  button->setData(LastWindowId);
  barGroup_->addAction(button);
  const int tag = LastWindowId;
  connect(button, &QAction::triggered, this, [this, tag] {
    for (const auto& entry : ListWindows)
      if (entry.second->Tag == tag) ActivateChild(entry.second);
  });
  OpenDocumentsBar->addAction(button);

  sw->resize(std::max(400, MdiArea->width() * 3 / 4), std::max(300, MdiArea->height() * 3 / 4));
  const int step = ((LastWindowId - 1) % 8) * 24;  // cascaded like the platform's MDI default
  sw->move(step, step);
  sw->show();
  ActivateChild(child);
  button->setChecked(true);

  IEditorHost& ed = child->Editor();
  ed.Document().StyleLink.Attach(&styles_);
  ed.Document().HasStyleCollection = true;
  ed.NewDocument();
  ed.CaretToStart();
  ed.SetModified(false);
  UpdateActions();
  UpdateStatus();
}

void TfrmMain::SetChildName(TfrmChild* child, const QString& name) {
  child->setWindowTitle(name);
  for (auto& entry : ListWindows)
    if (entry.second == child) entry.first = name;
  if (QAction* b = BarButtonOf(child)) {
    b->setText(name);
    b->setToolTip(name);
  }
  UpdateFrameTitle();
}

void TfrmMain::ApplyActivation(TfrmChild* child) {
  const TEditorSettings ed = settings_.Editor();
  child->Editor().SetViewFlags(ed.GrayLines, ed.EODLine);
  acViewWordWrap->setChecked(child->Editor().WordWrap());
  ApplyViewState(child);
  Spelling().SetLiveControl(ActiveEditor());
  if (QAction* b = BarButtonOf(child)) b->setChecked(true);
  UpdateActions();
  UpdateStatus();
}

void TfrmMain::ChildChanged(TfrmChild* child) {
  if (child != ActiveChild()) return;
  UpdateStatus();
  ScheduleActionUpdate();
}

void TfrmMain::UpdateFrameTitle() {
  // A maximised document window would add " - [name]" to the frame's title (Qt's MDI
  // rule, for document windows without a title bar of their own); without a title of
  // its own while maximised it leaves the frame's title alone.
  for (QMdiSubWindow* sw : MdiArea->subWindowList()) {
    auto* doc = qobject_cast<TfrmChild*>(sw->widget());
    const QString own = doc && !sw->isMaximized() ? doc->Caption() : QString();
    if (sw->windowTitle() != own) sw->setWindowTitle(own);
  }
  TfrmChild* child = ActiveChild();
  if (!child) {
    setWindowTitle("Lumaro");
    setWindowModified(false);
    return;
  }
  // "[*]" is where Qt shows the modified mark; a name holding those three characters
  // itself doubles them so that they show as they are.
  QString name = child->Caption();
  name.replace("[*]", "[*][*]");
  setWindowTitle(name + "[*] - Lumaro");
  setWindowModified(child->Editor().Modified());
}

void TfrmMain::UpdateStatus() {
  UpdateFrameTitle();
  TfrmChild* child = ActiveChild();
  if (!child) return;
  try {
    const TEditorStatus s = child->Editor().Status();
    StatusPanels[0]->setText(QString("Ln %1, Col %2").arg(s.Line).arg(s.Column));
    StatusPanels[1]->setText(QString("Page %1 of %2").arg(s.Page).arg(std::max(1, s.Pages)));
    StatusPanels[2]->setText(QString("Zoom %1%").arg(s.Zoom));
    StatusPanels[3]->setText(s.Modified ? "Modified" : "");
    StatusPanels[4]->setText(QString("Wordcount %1").arg(s.Words));
  } catch (...) {
    // The status bar keeps what it had.
  }
}

void TfrmMain::ClearStatus() {
  for (QLabel* p : StatusPanels) p->clear();
}

void TfrmMain::TileWindows(bool horizontal) {
  std::vector<QMdiSubWindow*> windows;
  for (QMdiSubWindow* sw : MdiArea->subWindowList(QMdiArea::CreationOrder))
    if (!sw->isMinimized()) windows.push_back(sw);
  if (windows.empty()) return;
  const QRect area = MdiArea->viewport()->rect();
  const int n = static_cast<int>(windows.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* sw = windows[static_cast<size_t>(i)];
    if (sw->isMaximized()) sw->showNormal();
    // Horizontal: one above the other, each the full width; vertical: side by side.
    if (horizontal)
      sw->setGeometry(0, area.height() * i / n, area.width(),
                      area.height() * (i + 1) / n - area.height() * i / n);
    else
      sw->setGeometry(area.width() * i / n, 0, area.width() * (i + 1) / n - area.width() * i / n,
                      area.height());
  }
}

bool TfrmMain::QueryCloseChild(TfrmChild* child) {
  IEditorHost& ed = child->Editor();
  if (!ed.Modified()) return true;
  switch (dialogs_.Confirm(this, kSaveQuestion)) {
    case TMsgAnswer::Yes:
      ActivateChild(child);
      return SaveDocument(false);
    case TMsgAnswer::No:
      return true;
    default:
      return false;
  }
}

void TfrmMain::ChildClosed(TfrmChild* child) {
  const fs::path name = child->Editor().FileName();
  const std::string text = name.string();
  if (text.find_first_not_of(" \t") != std::string::npos) {
    ListMRU.Add(text);
    RebuildRecentMenu();
  }
  ListWindows.erase(std::remove_if(ListWindows.begin(), ListWindows.end(),
                                   [child](const auto& e) { return e.second == child; }),
                    ListWindows.end());
  if (QAction* b = BarButtonOf(child)) {
    OpenDocumentsBar->removeAction(b);
    barGroup_->removeAction(b);
    b->deleteLater();
    b->setObjectName(QString());  // a window closing now is not found through it any more
  }
  ClearStatus();
  if (active_ == child) {
    active_ = nullptr;
    if (!ListWindows.empty() && !closing_) ActivateChild(ListWindows.back().second);
  }
  UpdateFrameTitle();
  UpdateActions();
}

void TfrmMain::FileClose() {
  if (TfrmChild* child = ActiveChild())
    if (QMdiSubWindow* sw = SubWindowOf(child)) sw->close();
}

bool TfrmMain::AskAllToClose() {
  const std::vector<TfrmChild*> children = Children();
  for (TfrmChild* child : children)
    if (!QueryCloseChild(child)) return false;
  // Only now, with every window agreed, may they close without asking again.
  for (TfrmChild* child : children) child->CloseApproved = true;
  return true;
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  if (!AskAllToClose()) {
    event->ignore();
    return;
  }
  closing_ = true;
  // The placement first, while the frame still has its final geometry.
  TFormState state;
  const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
  state.ShowCmd = isMaximized() ? 3 : 1;
  state.Left = g.left();
  state.Top = g.top();
  state.Right = g.right() + 1;
  state.Bottom = g.bottom() + 1;
  settings_.SetFormState(state);
  for (TfrmChild* child : Children())
    if (QMdiSubWindow* sw = SubWindowOf(child)) sw->close();
  settings_.SetRecentFiles(ListMRU.Items());
  SaveToolbarLayout(*this, {StandardBar, FormatBar, OpenDocumentsBar}, ToolbarFile());
  event->accept();
}

void TfrmMain::WriteBackState() {
  settings_.SetRecentFiles(ListMRU.Items());
  SaveToolbarLayout(*this, {StandardBar, FormatBar, OpenDocumentsBar}, ToolbarFile());
}

// ---------------------------------------------------------------------------- start-up

QString TfrmMain::GetVersionString(const QString& path) {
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
  if (shown_) return;
  shown_ = true;
  QTimer::singleShot(0, this, [this] { RunShowStep(); });
}

void TfrmMain::RunShowStep() {
  const std::string stored = settings_.Version();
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
      option = settings_.NewVersionOption();
    }
    // The menu bar has no user layout to reset; option 1 restores the toolbars.
    if (option == 1) ResetToolbars();
  }
  if (settings_.StartWithNewDoc()) {
    FileNew();
    if (QMdiSubWindow* sw = SubWindowOf(ActiveChild())) sw->showMaximized();
  }
  if (commandLine_.size() >= 2 && commandLine_[0].compare("open", Qt::CaseInsensitive) == 0) {
    // A name relative to the folder the program was started in is remembered (and listed
    // as a recent file) with its full path, so it is found again from anywhere.
    const QString path = QFileInfo(commandLine_[1]).absoluteFilePath();
    CreateChild(FileNamePart(path));
    TfrmChild* child = ActiveChild();
    try {
      EnsureStandardFormats();
      child->Editor().LoadFromFile(ToPath(path));
    } catch (const std::exception& e) {
      ReportError(QString::fromStdString(e.what()));
    }
    ShowLoadResult(child);
    child->Editor().CaretToStart();
    UpdateStatus();
  }
  ApplyEditorSettings();
}

void TfrmMain::ResetToolbars() {
  StandardBar->clear();
  FillStandardBar();
  addToolBar(Qt::TopToolBarArea, StandardBar);
  StandardBar->show();
  CreateFormatBar();
  addToolBar(Qt::BottomToolBarArea, OpenDocumentsBar);
  OpenDocumentsBar->show();
}

void TfrmMain::ApplyEditorSettings() {
  const TEditorSettings ed = settings_.Editor();
  IndentStep = ed.IndentTwips();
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
  if (dlg.exec() != QDialog::Accepted) return;
  dlg.Store();
  SetMenuStyle(settings_.MenuStyle());
  ListMRU.SetMaxCount(settings_.MaxMRU());
  RebuildRecentMenu();
  ApplyEditorSettings();
}

void TfrmMain::SetMenuStyle(int value) {
  menuStyle_ = MenuStyleFromSetting(value);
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

// ---------------------------------------------------------------------------- files

void TfrmMain::FileNew() {
  ++NonameCount;
  CreateChild(QString("Noname%1").arg(NonameCount));
}

QString TfrmMain::BuildOpenFilter() {
  QString filter = kBaseOpenFilter;
  QStringList entries;
  for (const TTextConverter& c : converters_.ImportConverters()) entries << c.FilterEntry();
  if (!entries.isEmpty()) filter += "|" + entries.join('|');
  filter += "|Encrypted richtext (*.ert)|*.ert|All files (*.*)|*.*";
  return filter;
}

void TfrmMain::LoadIntoWindow(TfrmChild* child, const fs::path& path, bool insert) {
  IEditorHost& ed = child->Editor();
  const std::string ext = UpperExtension(path);
  EnsureStandardFormats();
  if (IsNativeExtension(ext)) {
    ed.LoadFromFile(path);
    return;
  }
  const QString dotted = QString::fromStdString(ext);
  for (const TTextConverter& c : converters_.ImportConverters()) {
    if (!c.Handles(dotted)) continue;
    std::string rtf;
    QString message;  // collected, not shown
    if (!converters_.ForeignToRtf(c, path, rtf, message)) continue;
    if (!insert) ed.NewDocument();
    ed.LoadFromBytes(rtf, "converted.rtf");
    ed.SetFileName(path);
    return;
  }
}

void TfrmMain::ShowLoadResult(TfrmChild* child) {
  // A repaired or partly recovered document differs from its file: it stays modified,
  // so the user decides whether it goes over the file.
  const TWPLoadReport& report = child->Editor().LastLoad();
  child->Editor().SetModified(report.Outcome == TWPLoadOutcome::Repaired ||
                              report.Outcome == TWPLoadOutcome::Recovered);
  child->ShowLoadNote(report);
}

void TfrmMain::FileOpen() {
  openFilter_ = BuildOpenFilter();
  const QString chosen = dialogs_.OpenFileName(this, openFilter_);
  if (chosen.isEmpty()) return;
  const fs::path path = ToPath(chosen);
  QPointer<TfrmChild> created;
  try {
    CreateChild(FileNamePart(path));
    created = ActiveChild();
    if (UpperExtension(path) != ".ERT") {
      LoadIntoWindow(created, path, false);
      SetChildName(created, FileNamePart(path));
      ShowLoadResult(created);
      created->Editor().CaretToStart();
      created->Editor().SetFileName(path);
    } else if (!OpenEncrypted(created, path)) {
      created->CloseApproved = true;
      if (QMdiSubWindow* sw = SubWindowOf(created)) sw->close();
    }
    UpdateStatus();
  } catch (const std::exception&) {
    ReportError(kWrongConverter);
    if (created) {
      created->CloseApproved = true;
      created->Editor().SetFileName({});  // nothing was loaded: not a recent file
      if (QMdiSubWindow* sw = SubWindowOf(created)) sw->close();
    }
  }
}

bool TfrmMain::OpenEncrypted(TfrmChild* child, const fs::path& path) {
  std::optional<QString> phrase = dialogs_.KeyPhrase(this);
  if (!phrase) return false;
  try {
    std::string rtf;
    {
      std::u32string text = phrase->toStdU32String();
      phrase->fill(QChar('\0'));
      TErtKeyPhrase key(text);
      std::fill(text.begin(), text.end(), U'\0');
      rtf = LoadEncryptedDocument(path, key.Bytes());
    }
    child->Editor().LoadFromBytes(rtf, "decrypted.rtf");
    std::fill(rtf.begin(), rtf.end(), '\0');
    dialogs_.Information(this, kDecrypted);
  } catch (const std::exception&) {
    // The window stays open and empty.
    ReportError(QString::fromUtf8(kErtDecryptionFailed.data(),
                                  static_cast<int>(kErtDecryptionFailed.size())));
  }
  return true;
}

bool TfrmMain::SaveEncrypted(TfrmChild* child, const fs::path& path) {
  std::optional<QString> phrase = dialogs_.KeyPhrase(this);
  if (!phrase) return false;
  try {
    std::u32string text = phrase->toStdU32String();
    phrase->fill(QChar('\0'));
    TErtKeyPhrase key(text);
    std::fill(text.begin(), text.end(), U'\0');
    std::string rtf = child->Editor().SaveToRtf();
    SaveEncryptedDocument(path, rtf, key.Bytes());
    std::fill(rtf.begin(), rtf.end(), '\0');
  } catch (const std::exception&) {
    ReportError(QString::fromUtf8(kErtEncryptionFailed.data(),
                                  static_cast<int>(kErtEncryptionFailed.size())));
    return false;
  }
  dialogs_.Information(this, kEncrypted);
  return true;
}

bool TfrmMain::SaveDocument(bool askForName) {
  TfrmChild* child = ActiveChild();
  if (!child) return false;
  IEditorHost& ed = child->Editor();
  const fs::path remembered = ed.FileName();
  const std::string rememberedText = remembered.string();
  const bool blank = rememberedText.find_first_not_of(" \t") == std::string::npos;
  try {
    EnsureStandardFormats();
    if (!askForName && !blank && IsNativeExtension(UpperExtension(remembered))) {
      ed.SaveToFile(remembered);
      ed.SetModified(false);
      UpdateStatus();
      return true;
    }
    const QString chosen = dialogs_.SaveFileName(this, kSaveFilter);
    if (chosen.isEmpty()) return false;
    const fs::path path = ToPath(chosen);
    if (UpperExtension(path) == ".ERT") return SaveEncrypted(child, path);
    ed.SaveToFile(path);  // sets the remembered name only when the file was written
    SetChildName(child, FileNamePart(path));
    ed.SetModified(false);
    UpdateStatus();
    return true;
  } catch (const std::exception& e) {
    ReportError(QString::fromStdString(e.what()));
    return false;
  }
}

void TfrmMain::InsertFile() {
  TfrmChild* child = ActiveChild();
  if (!child) return;
  const QString chosen = dialogs_.OpenFileName(this, openFilter_);
  if (chosen.isEmpty()) return;
  try {
    LoadIntoWindow(child, ToPath(chosen), true);
    UpdateStatus();
  } catch (const std::exception& e) {
    ReportError(QString::fromStdString(e.what()));
  }
}

void TfrmMain::OpenRecent(const QString& path) {
  const fs::path p = ToPath(path);
  std::error_code ec;
  if (!fs::exists(p, ec)) {
    ReportError(path + "\n\r" + kFileNotFound, "Open");
    return;
  }
  QPointer<TfrmChild> created;
  try {
    CreateChild(FileNamePart(p));
    created = ActiveChild();
    LoadIntoWindow(created, p, false);
    ShowLoadResult(created);
    created->Editor().CaretToStart();
    created->Editor().SetFileName(p);
    UpdateStatus();
  } catch (const std::exception&) {
    ReportError(kErrorOpening);
    if (created) {
      created->CloseApproved = true;
      created->Editor().SetFileName({});
      if (QMdiSubWindow* sw = SubWindowOf(created)) sw->close();
    }
  }
}

}  // namespace lumaro
