// The frame's document windows: creation, activation, the window list and menu,
// names and the frame's title, the status bar, tiling, closing and exit.
#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

#include "app/AppDialogs.h"
#include "app/SpellingSupport.h"
#include "app/ToolbarLayout.h"
#include "app/child.h"
#include "app/mainform.h"
#include "control/WPRich.h"

namespace lumaro {

namespace fs = std::filesystem;

// The menu is rebuilt from scratch: first the fixed window commands, then, only when documents
// exist, one checkable entry per document in ListWindows order with the active one checked. Each
// entry holds a QPointer, so picking an entry whose window has gone does nothing.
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

// A child whose close was approved no longer counts as active, so commands and the status bar
// ignore a window on its way out.
TfrmChild* TfrmMain::ActiveChild() const {
  if (active_ && !active_->CloseApproved) return active_.data();
  return nullptr;
}

// Returns a copy, so callers can close windows, which changes ListWindows, while looping over it.
std::vector<TfrmChild*> TfrmMain::Children() const {
  std::vector<TfrmChild*> out;
  for (const auto& entry : ListWindows) out.push_back(entry.second);
  return out;
}

// addSubWindow wraps the child in a QMdiSubWindow that becomes its parent; a null child or any
// other parent gives null.
QMdiSubWindow* TfrmMain::SubWindowOf(TfrmChild* child) const {
  return child ? qobject_cast<QMdiSubWindow*>(child->parentWidget()) : nullptr;
}

// Document buttons are found by the object name MDI followed by the child's Tag, and CreateChild
// gives both the same number.
QAction* TfrmMain::BarButtonOf(TfrmChild* child) const {
  return child ? findChild<QAction*>(QString("MDI%1").arg(child->Tag)) : nullptr;
}

void TfrmMain::ActivateChild(TfrmChild* child) {
  QMdiSubWindow* sw = SubWindowOf(child);
  if (!sw) return;
  // A minimised window is restored before it is made active.
  if (sw->isMinimized()) sw->showNormal();
  MdiArea->setActiveSubWindow(sw);
  active_ = child;
  if (QAction* b = BarButtonOf(child)) b->setChecked(true);
  ApplyActivation(child);
}

void TfrmMain::CreateChild(const QString& name) {
  // LastWindowId only grows, so every window gets a distinct Tag and button name.
  ++LastWindowId;
  auto* child = new TfrmChild(this, settings_.Editor());
  child->Tag = LastWindowId;
  child->setWindowTitle(name);
  QMdiSubWindow* sw = MdiArea->addSubWindow(child);
  // With WA_DeleteOnClose, closing deletes the sub-window and with it the child, which the
  // destroyed connection below relies on.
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
  // The button looks its window up by tag on each click, so it holds no pointer to the child.
  connect(button, &QAction::triggered, this, [this, tag] {
    for (const auto& entry : ListWindows)
      if (entry.second->Tag == tag) ActivateChild(entry.second);
  });
  OpenDocumentsBar->addAction(button);

  // Three quarters of the area, but at least 400 by 300.
  sw->resize(std::max(400, MdiArea->width() * 3 / 4), std::max(300, MdiArea->height() * 3 / 4));
  // Example: windows 1, 2 and 9 are placed at 0, 24 and again 0 pixels, because the offset wraps
  // every eight windows.
  const int step = ((LastWindowId - 1) % 8) * 24;  // cascaded like the platform's MDI default
  sw->move(step, step);
  sw->show();
  ActivateChild(child);
  button->setChecked(true);

  IEditorHost& ed = child->Editor();
  // The new document shares the frame's style collection and starts empty, with the caret at the
  // start and the modified flag cleared.
  ed.Document().StyleLink.Attach(&styles_);
  ed.Document().HasStyleCollection = true;
  ed.NewDocument();
  ed.CaretToStart();
  ed.SetModified(false);
  UpdateActions();
  UpdateStatus();
}

// The caption in ListWindows feeds the Window menu, and the button text and tooltip feed the
// documents bar; all three change together.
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
  // The view flags are read from the current settings on each activation, so a window picks up
  // settings changed while it was inactive.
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
  // A change in any window other than the active one leaves the status and actions alone.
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
    // Example: a normal window shows its caption, and a maximised one gets an empty title.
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
  // The single trailing [*] is the placeholder that setWindowModified shows or hides.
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
    // The total is at least one, so a page count of 0 reads as Page x of 1.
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
  // Minimised windows are skipped, and the rest split the viewport in creation order. Each edge is
  // size*i/n, so the remainder goes to the last windows and no gaps open: a height of 601 over
  // four windows gives tops 0, 150, 300, 450 and heights 150, 150, 150, 151.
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
      // SaveDocument works on the active window, so this one is activated first; a cancelled save
      // dialog keeps the window open.
      ActivateChild(child);
      return SaveDocument(false);
    case TMsgAnswer::No:
      return true;
    // Cancel, or any other answer, refuses the close.
    default:
      return false;
  }
}

void TfrmMain::ChildClosed(TfrmChild* child) {
  const fs::path name = child->Editor().FileName();
  const std::string text = name.string();
  // Only windows with a real file name enter the recent list; a failed load clears the name, so
  // such windows stay out.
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
    // While the frame is closing, no other window is activated. Otherwise the last one in
    // ListWindows, the most recently created, takes over.
    if (!ListWindows.empty() && !closing_) ActivateChild(ListWindows.back().second);
  }
  UpdateFrameTitle();
  UpdateActions();
}

// Asks about every window before closing any, so a Cancel on the third window leaves all of them
// open.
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
  // closing_ keeps ChildClosed from activating windows one after another while they close below.
  closing_ = true;
  // The placement first, while the frame still has its final geometry.
  TFormState state;
  const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
  // ShowCmd is 3 when maximised and 1 otherwise. The stored rectangle is the normal geometry when
  // valid, so a maximised frame keeps its restored size.
  state.ShowCmd = isMaximized() ? 3 : 1;
  state.Left = g.left();
  state.Top = g.top();
  // Right and Bottom are stored as exclusive edges: a frame at left 100, 800 wide, has right() 899
  // and stores 900.
  state.Right = g.right() + 1;
  state.Bottom = g.bottom() + 1;
  settings_.SetFormState(state);
  for (TfrmChild* child : Children())
    if (QMdiSubWindow* sw = SubWindowOf(child)) sw->close();
  settings_.SetRecentFiles(ListMRU.Items());
  SaveToolbarLayout(*this, {StandardBar, FormatBar, OpenDocumentsBar}, ToolbarFile());
  event->accept();
}

// Writes the recent files and toolbar layout as closeEvent does, without the placement and without
// closing windows.
void TfrmMain::WriteBackState() {
  settings_.SetRecentFiles(ListMRU.Items());
  SaveToolbarLayout(*this, {StandardBar, FormatBar, OpenDocumentsBar}, ToolbarFile());
}

}  // namespace lumaro
