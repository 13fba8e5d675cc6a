// A document window: one editor on one document inside the frame's MDI area.
#pragma once

#include <QWidget>
#include <memory>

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

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TfrmMain* frame_;
  std::unique_ptr<IEditorHost> editor_;
};

}  // namespace lumaro
