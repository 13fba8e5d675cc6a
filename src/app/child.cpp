// The document window.
#include "app/child.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "app/mainform.h"

namespace lumaro {

TfrmChild::TfrmChild(TfrmMain* frame, const TEditorSettings& settings)
    : frame_(frame), editor_(CreateEditorHost(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(editor_->Widget());
  editor_->ApplyStartSettings(settings);
  setFocusProxy(editor_->Widget());
  editor_->OnChange = [this] {
    if (frame_) frame_->ChildChanged(this);
  };
}

TfrmChild::~TfrmChild() {
  editor_->OnChange = nullptr;
}

void TfrmChild::closeEvent(QCloseEvent* event) {
  if (!CloseApproved && frame_ && !frame_->QueryCloseChild(this)) {
    event->ignore();
    return;
  }
  CloseApproved = true;
  event->accept();
  if (frame_) frame_->ChildClosed(this);
}

}  // namespace lumaro
