// A small window around TWPRichText for trying the editor by hand:
//   lumaro_editor_demo [FILE]
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

#include "control/WPRich.h"

using namespace lumaro;

// Builds a main window with the editor as central widget and menus for files, editing and view
// settings, then loads an optional file from the command line.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  auto* editor = new TWPRichText(&window);  // owned by the window
  editor->ApplyDocumentWindowDefaults();
  window.setCentralWidget(editor);
  window.resize(900, 700);

  // Every error the editor reports appears as a modal warning box.
  QObject::connect(editor, &TWPCustomRtfEdit::ErrorReported, &window, [&](const QString& message) {
    QMessageBox::warning(&window, "Lumaro", message);
  });
  // The status bar shows zoom, caret position and a modified mark; it is refreshed on selection,
  // content and zoom changes.
  auto status = [&] {
    window.statusBar()->showMessage(QString("Zoom %1 %  Position %2%3")
                                        .arg(editor->Zooming())
                                        .arg(editor->CaretPosition())
                                        .arg(editor->Modified() ? "  modified" : ""));
  };
  QObject::connect(editor, &TWPCustomRtfEdit::ChangeSelection, &window, status);
  QObject::connect(editor, &TWPCustomRtfEdit::Change, &window, status);
  QObject::connect(editor, &TWPCustomRtfEdit::ChangeZooming, &window, status);

  QMenu* file = window.menuBar()->addMenu("&File");
  // An empty name means the dialog was cancelled; a failed load shows up through the warning box
  // above.
  file->addAction("&Open...", QKeySequence::Open, [&] {
    const QString name = QFileDialog::getOpenFileName(
        &window, "Open", {}, "Documents (*.rtf *.htm *.html *.txt);;All files (*)");
    if (!name.isEmpty()) editor->LoadFromFile(name.toStdString());
  });
  file->addAction("Save &as...", QKeySequence::SaveAs, [&] {
    const QString name = QFileDialog::getSaveFileName(
        &window, "Save as", {}, "RTF (*.rtf);;HTML (*.htm *.html);;Text (*.txt)");
    // The result of SaveToFile is not checked here; a failure appears only if the editor reports
    // it.
    if (!name.isEmpty()) editor->SaveToFile(name.toStdString());
  });
  file->addAction("&Quit", QKeySequence::Quit, &window, &QWidget::close);
  QMenu* edit = window.menuBar()->addMenu("&Edit");
  // Window shortcuts: the editor claims Ctrl+C/V/X/A itself while it has focus.
  edit->addAction("&Undo", QKeySequence::Undo, [&] { editor->Undo(); });
  edit->addAction("&Redo", QKeySequence::Redo, [&] { editor->Redo(); });
  edit->addAction("Cu&t", [&] { editor->CutToClipboard(); });
  edit->addAction("&Copy", [&] { editor->CopyToClipboard(); });
  edit->addAction("&Paste", [&] { editor->PasteFromClipboard(); });
  edit->addAction("Select &all", [&] { editor->SelectAll(); });
  QAction* ro = edit->addAction("&Read-only");
  ro->setCheckable(true);
  // Toggling the check calls SetReadOnly with the new state.
  QObject::connect(ro, &QAction::toggled, editor, [&](bool on) { editor->SetReadOnly(on); });
  QMenu* view = window.menuBar()->addMenu("&View");
  // Each pair gives a menu label and the layout mode its action selects.
  const std::pair<const char*, TWPLayoutMode> modes[] = {
      {"&Normal", wplayNormal},
      {"Page &gap", wplayPageGap},
      {"&Layout", wplayLayout},
      {"&Full layout", wplayFullLayout},
      {"&Manual page breaks", wplayShowManualPageBreaks}};
  for (const auto& [label, mode] : modes)
    view->addAction(label, [editor, m = mode] { editor->SetLayoutMode(m); });
  view->addSeparator();
  // Zoom changes in steps of 10 from the current value.
  view->addAction("Zoom &in", QKeySequence::ZoomIn,
                  [&] { editor->SetZooming(editor->Zooming() + 10); });
  view->addAction("Zoom &out", QKeySequence::ZoomOut,
                  [&] { editor->SetZooming(editor->Zooming() - 10); });
  view->addAction("Page &width", [&] { editor->SetAutoZoom(wpAutoZoomWidth); });
  view->addAction("Full &page", [&] { editor->SetAutoZoom(wpAutoZoomFullPage); });
  QAction* wrap = view->addAction("&Wrap at window");
  wrap->setCheckable(true);
  QObject::connect(wrap, &QAction::toggled, editor, [&](bool on) { editor->SetWordWrap(on); });
  QAction* marks = view->addAction("Show &marks");
  marks->setCheckable(true);
  QObject::connect(marks, &QAction::toggled, editor, [&](bool on) {
    // Only the return, tab and space marks are switched; other view options are left as they are.
    const TWPViewOptions m = wpShowCR | wpShowTAB | wpShowSPC;
    editor->SetViewOptions(on ? editor->ViewOptions() | m : editor->ViewOptions() & ~m);
  });

  // The first command-line argument, if any, is loaded before the window is shown.
  if (argc > 1) editor->LoadFromFile(argv[1]);
  window.show();
  editor->setFocus();
  // The status bar is filled once, before any editor signal has fired.
  status();
  return app.exec();
}
