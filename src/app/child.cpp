// The document window.
#include "app/child.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/mainform.h"

namespace lumaro {

// The editor host is created in the initialiser list, so its widget exists when the layout adds it
// below the note bar.
TfrmChild::TfrmChild(TfrmMain* frame, const TEditorSettings& settings)
    : frame_(frame), editor_(CreateEditorHost(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The note about a damaged file: a bar above the text, hidden until a load needs it.
  noteBar_ = new QFrame(this);
  noteBar_->setObjectName("loadNote");
  noteBar_->setFrameShape(QFrame::StyledPanel);
  noteBar_->setAutoFillBackground(true);
  QPalette palette = noteBar_->palette();
  // The palette sets a fixed pale background and dark text, so the note stands apart from the
  // document whatever the application palette is.
  palette.setColor(QPalette::Window, QColor(255, 244, 206));
  palette.setColor(QPalette::WindowText, QColor(60, 45, 0));
  noteBar_->setPalette(palette);
  auto* bar = new QHBoxLayout(noteBar_);
  bar->setContentsMargins(8, 4, 4, 4);
  noteText_ = new QLabel(noteBar_);
  noteText_->setWordWrap(true);
  noteText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  bar->addWidget(noteText_, 1);
  auto* close = new QToolButton(noteBar_);
  close->setText(QString::fromUtf8("\xc3\x97"));  // multiplication sign as a close mark
  close->setToolTip("Close this note");
  close->setAutoRaise(true);
  // The close button only hides the bar; the text stays until the next ShowLoadNote, and LoadNote
  // reports nothing while the bar is hidden.
  connect(close, &QToolButton::clicked, noteBar_, &QWidget::hide);
  bar->addWidget(close, 0, Qt::AlignTop);
  noteBar_->hide();
  layout->addWidget(noteBar_);
  layout->addWidget(editor_->Widget());
  editor_->ApplyStartSettings(settings);
  // Focus given to the window passes on to the editor widget.
  setFocusProxy(editor_->Widget());
  // Each editor change is reported to the frame along with this window, unless the window was made
  // without a frame.
  editor_->OnChange = [this] {
    if (frame_) frame_->ChildChanged(this);
  };
}

TfrmChild::~TfrmChild() {
  // Cleared first so the editor, which is destroyed with editor_ after this body, cannot call back
  // into a window that is being destroyed.
  editor_->OnChange = nullptr;
}

void TfrmChild::ShowLoadNote(const TWPLoadReport& report) {
  auto text = [](const std::string& s) { return QString::fromStdString(s); };
  QString note;
  // Clean and Failed hide the bar and clear its text; Repaired and Recovered build a note on what
  // was mended or lost and then add the same advice about saving.
  switch (report.Outcome) {
    case TWPLoadOutcome::Clean:
    case TWPLoadOutcome::Failed:  // a failed load shows no document to note on
      noteBar_->hide();
      noteText_->clear();
      return;
    case TWPLoadOutcome::Repaired:
      note = "The file was damaged and has been repaired; no text was lost (" +
             text(report.Warning) + ").";
      break;
    case TWPLoadOutcome::Recovered:
      note = "The file was damaged: what could be read is shown, but text may be missing (" +
             text(report.Loss) + ").";
      // A recovered load may also carry repairs; they are added only when there is a warning.
      if (!report.Warning.empty()) note += " Also repaired: " + text(report.Warning) + ".";
      break;
  }
  note +=
      " Save writes the repaired document over the file; close without saving to keep "
      "the file as it is.";
  noteText_->setText(note);
  noteBar_->show();
}

QString TfrmChild::LoadNote() const {
  // The text is kept while the bar is hidden, so visibility decides the result.
  return noteBar_->isHidden() ? QString() : noteText_->text();
}

void TfrmChild::closeEvent(QCloseEvent* event) {
  // The frame is asked only when the close is not yet approved; a refusal ignores the event and
  // the window stays open, while no frame or an earlier approval lets the close go through.
  if (!CloseApproved && frame_ && !frame_->QueryCloseChild(this)) {
    event->ignore();
    return;
  }
  // Set before the frame is told, so any later close event for this window skips the question.
  CloseApproved = true;
  event->accept();
  if (frame_) frame_->ChildClosed(this);
}

}  // namespace lumaro
