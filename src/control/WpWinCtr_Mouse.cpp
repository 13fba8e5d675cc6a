// The editor window's mouse: clicks, dragged selections, the wheel, drag and drop.
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "control/WpWinCtr.h"
#include "control/WpWinCtr_Internal.h"
#include "qt/QtClipboard.h"

namespace lumaro {
namespace {

// Measured as a Manhattan distance; it also bounds how far a third click may land from the double
// click.
constexpr int kDragStartDistance = 6;  // pixels, x plus y

}  // namespace

using wpwinctr::kLinePixels;

// ---------------------------------------------------------------------------
// mouse

bool TWPCustomRtfEdit::viewportEvent(QEvent* ev) {
  // The pointer shape set while hovering is reset to an I-beam when the mouse leaves.
  if (ev->type() == QEvent::Leave) viewport()->setCursor(Qt::IBeamCursor);
  return QAbstractScrollArea::viewportEvent(ev);
}

void TWPCustomRtfEdit::mousePressEvent(QMouseEvent* ev) {
  FlushTyping();
  // Pending typing is flushed before the click moves the caret, and the click also takes keyboard
  // focus.
  setFocus(Qt::MouseFocusReason);
  const QPointF pos = ev->position();
  const int32_t x = ViewX(pos.x());
  const int64_t y = ViewY(pos.y());
  const bool shift = ev->modifiers() & Qt::ShiftModifier;
  if (ev->button() == Qt::RightButton) {
    // A right-click inside the selection keeps it for the context menu; anywhere else it moves the
    // caret. The menu itself is requested on release.
    if (!edit_->InSelection(x, y)) Guard([&] { edit_->PlaceCaretAt(x, y, false); });
    SelectionChanged();
    return;
  }
  if (ev->button() != Qt::LeftButton) return;
  std::u32string link, target;
  int32_t line = 0;
  // Shift+click on a link still selects; with one-click links off, a link answers only a double
  // click.
  if (OneClickHyperlink && !shift && edit_->HyperlinkAt(x, y, &link, &target, &line)) {
    emit HyperLinkEvent(QString::fromStdU32String(link), QString::fromStdU32String(target), line);
    return;
  }
  // A third click soon after a double click selects the paragraph.
  if (lastDoubleClick_.isValid() &&
      lastDoubleClick_.elapsed() < QApplication::doubleClickInterval() &&
      (pos.toPoint() - pressPos_).manhattanLength() < kDragStartDistance) {
    // The record is invalidated so that a fourth click starts afresh instead of selecting the
    // paragraph again.
    lastDoubleClick_.invalidate();
    edit_->SelectParagraph();
    SelectionChanged();
    return;
  }
  // Kept as the origin for the drag threshold and for the triple-click test.
  pressPos_ = pos.toPoint();
  // A click on a picture or other object selects it (a click on the selected
  // one may start dragging it).
  if (!shift && (editOptions_ & wpObjectSelecting)) {
    const int32_t object = edit_->ObjectAt(x, y);
    // ObjectAt gives 0 where there is no object. A click on the already selected object falls
    // through, so it can arm a drag.
    if (object && object != engine_->SelectedObject()) {
      Guard([&] { edit_->SelectObjectAt(x, y); });
      SelectionChanged();
      return;
    }
  }
  if (!shift && DragAndDropSupport && !readOnly_ && edit_->InSelection(x, y)) {
    // A click inside the selection does not move the caret yet: release places it, and moving past
    // the threshold starts a drag instead.
    dragArmed_ = true;
    return;
  }
  Guard([&] { edit_->PlaceCaretAt(x, y, shift); });
  selecting_ = true;
  SelectionChanged();
}

void TWPCustomRtfEdit::mouseMoveEvent(QMouseEvent* ev) {
  const QPointF pos = ev->position();
  const int32_t x = ViewX(pos.x());
  const int64_t y = ViewY(pos.y());
  if (dragArmed_ && (ev->buttons() & Qt::LeftButton)) {
    // Movement within 6 pixels (x plus y) of the press does not start a drag yet.
    if ((pos.toPoint() - pressPos_).manhattanLength() <= kDragStartDistance) return;
    dragArmed_ = false;
    std::map<std::string, std::string> blocks;
    Guard([&] { blocks = SelectionToClipboardBlocks(*engine_); });
    auto* drag = new QDrag(this);  // Qt owns the drag object
    drag->setMimeData(BlocksToMime(blocks).release());
    // exec returns only once the drag has ended; a drop on this editor is handled in dropEvent.
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // Moved into another window: the text leaves this one.
    if (action == Qt::MoveAction && drag->target() && drag->target() != viewport() &&
        drag->target() != this && Editable())
      DeleteSelection();
    return;
  }
  if (selecting_ && (ev->buttons() & Qt::LeftButton)) {
    // The caret follows the mouse with the selection anchor kept where the press was.
    Guard([&] { edit_->PlaceCaretAt(x, y, true); });
    SelectionChanged();
    return;
  }
  // The cursor tells what a click would do.
  Qt::CursorShape shape = Qt::IBeamCursor;
  // Over the left margin, left of the text, the arrow is shown.
  if (x < edit_->TextLeft())
    shape = Qt::ArrowCursor;
  else if (DragAndDropSupport && !readOnly_ && edit_->InSelection(x, y))
    shape = Qt::ArrowCursor;
  else if (edit_->HyperlinkAt(x, y, nullptr, nullptr, nullptr))
    shape = Qt::PointingHandCursor;
  // The cursor is set only when its shape changes, since this runs on every mouse move.
  if (viewport()->cursor().shape() != shape) viewport()->setCursor(shape);
}

void TWPCustomRtfEdit::mouseReleaseEvent(QMouseEvent* ev) {
  if (dragArmed_) {
    // A click on the selection without a drag places the caret.
    dragArmed_ = false;
    const QPointF pos = ev->position();
    Guard([&] { edit_->PlaceCaretAt(ViewX(pos.x()), ViewY(pos.y()), false); });
    SelectionChanged();
  }
  selecting_ = false;
  // The context menu comes on release, at the release position.
  if (ev->button() == Qt::RightButton) emit ContextMenuRequested(ev->position().toPoint());
}

void TWPCustomRtfEdit::mouseDoubleClickEvent(QMouseEvent* ev) {
  if (ev->button() != Qt::LeftButton) return;
  FlushTyping();
  const QPointF pos = ev->position();
  const int32_t x = ViewX(pos.x());
  const int64_t y = ViewY(pos.y());
  // Starts the window in which a following click counts as a triple click.
  lastDoubleClick_.start();
  pressPos_ = pos.toPoint();
  // A hyperlink answers a double click with the hyperlink event.
  std::u32string link, target;
  int32_t line = 0;
  if (edit_->HyperlinkAt(x, y, &link, &target, &line)) {
    emit HyperLinkEvent(QString::fromStdU32String(link), QString::fromStdU32String(target), line);
    return;
  }
  if (NoBlockMarking) return;
  edit_->SelectWordAt(x, y);
  // selecting_ is cleared so that a later move does not stretch the word selection.
  selecting_ = false;
  SelectionChanged();
}

void TWPCustomRtfEdit::wheelEvent(QWheelEvent* ev) {
  // One wheel notch is 120. For example, a delta of 240 with 3 wheel lines scrolls up 2 × 16 × 3 =
  // 96 pixels; partial deltas below 120 are dropped.
  const int steps = ev->angleDelta().y() / 120;
  if (steps == 0) return;
  ScrollBy(-int64_t{steps} * kLinePixels * std::max(1, QApplication::wheelScrollLines()));
  ev->accept();
}

// ---------------------------------------------------------------------------
// drag and drop

void TWPCustomRtfEdit::dragEnterEvent(QDragEnterEvent* ev) {
  const QMimeData* mime = ev->mimeData();
  auto* source = qobject_cast<TWPCustomRtfEdit*>(ev->source());
  const bool fromOtherEditor = source && source != this;
  bool ok = !readOnly_ && DragAndDropSupport;
  // A file drag needs AcceptFiles. Other data must be pasteable, and if it comes from another
  // editor, wpMDIDragAndDrop must also be set.
  if (ok && mime->hasUrls())
    ok = AcceptFiles;
  else if (ok)
    ok = QtMimeReader(mime).CanPaste() && (!fromOtherEditor || (editOptions_ & wpMDIDragAndDrop));
  if (ok)
    ev->acceptProposedAction();
  else
    ev->ignore();
}

void TWPCustomRtfEdit::dragMoveEvent(QDragMoveEvent* ev) {
  const QPointF pos = ev->position();
  const int32_t x = ViewX(pos.x());
  const int64_t y = ViewY(pos.y());
  const bool self = ev->source() == this;
  // Dropping this editor's own selection onto itself is refused.
  if (readOnly_ || (self && edit_->InSelection(x, y))) {
    ev->ignore();
    return;
  }
  // The drop caret follows the mouse, snapped to a character position.
  const TWPCaretBox box = edit_->CaretBoxAt(x, y);
  const double s = Scale();
  // The box is converted from layout units to viewport pixels. For example, X 1440 at Scale 0.1
  // with the horizontal scroll at 20 gives 124; the caret is 2 pixels wide and at least 4 high.
  const QRect c(static_cast<int>(std::floor(box.X * s)) - horizontalScrollBar()->value(),
                static_cast<int>(std::floor(box.Top * s)) - verticalScrollBar()->value(), 2,
                std::max(4, static_cast<int>(std::lround(box.Height * s))));
  const QRect old(dropCaret_, QSize(2, c.height()));
  dropCaret_ = c.topLeft();
  dropCaretHeight_ = c.height();
  // The old and new drop-caret areas are repainted together, so the old caret is erased as the new
  // one is drawn.
  viewport()->update(old.united(c));
  ev->acceptProposedAction();
}

void TWPCustomRtfEdit::dragLeaveEvent(QDragLeaveEvent*) {
  dropCaret_ = QPoint(-1, -1);
  viewport()->update();
}

void TWPCustomRtfEdit::dropEvent(QDropEvent* ev) {
  dropCaret_ = QPoint(-1, -1);
  viewport()->update();
  if (readOnly_) {
    Report("The document is read-only.");
    ev->ignore();
    return;
  }
  FlushTyping();
  const QPointF pos = ev->position();
  const int32_t x = ViewX(pos.x());
  const int64_t y = ViewY(pos.y());
  const QMimeData* mime = ev->mimeData();
  if (mime->hasUrls()) {
    // Only the first file of a drop is taken.
    const QList<QUrl> urls = mime->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) {
      Report("Only local files can be dropped here.");
      ev->ignore();
      return;
    }
    const QString file = urls.first().toLocalFile();
    // The caret is placed at the drop point before OnDropFile runs, and InsertFile inserts there.
    Guard([&] { edit_->PlaceCaretAt(x, y, false); });
    if (OnDropFile && !OnDropFile(file)) {
      ev->ignore();
      return;
    }
    if (InsertFile(file.toStdString()))
      ev->acceptProposedAction();
    else
      ev->ignore();
    return;
  }
  edited_ = false;
  if (ev->source() == this) {
    // The selection moves inside the document; nothing is left for the drag
    // source to remove.
    bool ok = false;
    Guard([&] {
      // Within this editor, a copy drop without Shift pastes a copy at the drop point; every other
      // self drop moves the selection.
      if (ev->dropAction() == Qt::CopyAction && !(ev->modifiers() & Qt::ShiftModifier)) {
        edit_->PlaceCaretAt(x, y, false);
        ok = edit_->PasteMime(mime, nullptr);
      } else {
        ok = edit_->MoveSelectionTo(x, y);
      }
    });
    Changed(TWPRepaint{3});
    // Reported as a copy, so the drag code in mouseMoveEvent never deletes the moved text a second
    // time.
    ev->setDropAction(Qt::CopyAction);
    ev->accept();
    (void)ok;
    return;
  }
  std::string error;
  bool ok = false;
  Guard([&] {
    edit_->PlaceCaretAt(x, y, false);
    ok = edit_->PasteMime(mime, &error);
  });
  // Repainted whether the paste succeeded or not, since a failed paste may still have changed part
  // of the document.
  Changed(TWPRepaint{3});
  if (!ok) {
    if (!error.empty()) Report(error);
    ev->ignore();
    return;
  }
  ev->acceptProposedAction();
}

}  // namespace lumaro
