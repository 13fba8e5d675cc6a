// A document window: one editor on one document inside the frame's MDI area.
#pragma once

#include <QWidget>
#include <memory>

class QFrame;
class QLabel;

#include "app/EditorHost.h"

namespace lumaro {

class TfrmMain;

class TfrmChild : public QWidget {
  Q_OBJECT
 public:
  // Runs the window's creation step: the editor with its start settings from `settings`.
  TfrmChild(TfrmMain* frame, const TEditorSettings& settings);
  ~TfrmChild() override;

  IEditorHost& Editor() { return *editor_; }
  // The window identity (the frame's LastWindowId when it was created).
  int Tag = 0;
  // The window's name as the caption, window list and bar button show it.
  QString Caption() const { return windowTitle(); }

  // Set by the frame when the window may close without asking (exit, failed open).
  bool CloseApproved = false;

  // Shows, in a bar above the editor, that the loaded file was damaged and what was
  // mended or lost; a clean load hides the bar. The bar never blocks: the user reads
  // on, edits, saves, or closes it.
  void ShowLoadNote(const TWPLoadReport& report);
  // The text of the bar while it shows; empty when hidden.
  QString LoadNote() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TfrmMain* frame_;
  std::unique_ptr<IEditorHost> editor_;
  QFrame* noteBar_ = nullptr;
  QLabel* noteText_ = nullptr;
};

}  // namespace lumaro
