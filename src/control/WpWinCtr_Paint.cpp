// The editor window's painting: pages and text, the caret and its blinking, the
// drop caret and the input method's composition, and repainting after a change.
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "control/WpWinCtr.h"
#include "control/WpWinCtr_Internal.h"
#include "qt/QtCanvas.h"

namespace lumaro {
namespace {

TWPColor ToColor(const QColor& c) {
  // Only red, green and blue are carried over; alpha is dropped.
  return TWPColor::Rgb(c.red(), c.green(), c.blue());
}

}  // namespace

using wpwinctr::Clamp32;

// ---------------------------------------------------------------------------
// painting

void TWPCustomRtfEdit::paintEvent(QPaintEvent* ev) {
  QPainter p(viewport());
  const QRect r = ev->rect();
  ++stats_.Events;
  // The painted area is counted per rectangle of the exposed region, not per bounding rectangle.
  for (const QRect& part : ev->region()) stats_.Pixels += int64_t{part.width()} * part.height();
  const double s = Scale();
  const int64_t top = ViewY(r.top());
  // Bottom is exclusive and taken one unit further, so the last partly exposed row is included.
  const int64_t bottom = ViewY(r.bottom() + 1) + 1;
  // While the engine is busy, only the desktop color is painted, with no text or caret.
  if (engine_->Busy) {
    p.fillRect(r, ColorDesktop);
    return;
  }
  // Layout is extended one window height past the exposed area, so the next screen down is already
  // formatted.
  engine_->EnsureFormatted(bottom + engine_->Settings().WindowHeight);
  {
    QtCanvas canvas(p);
    canvas.Scale(s, s);
    // The scroll offsets are divided by the scale, because the translation applies after scaling.
    canvas.Translate(-horizontalScrollBar()->value() / s,
                     -static_cast<double>(verticalScrollBar()->value()) / s);
    canvas.SetUnitsPerInch(engine_->Measurer().UnitsPerInchY());
    TWPPaintOptions options;
    options.Paper = ToColor(Color);
    options.Desktop = ToColor(ColorDesktop);
    options.Highlight = ToColor(HighLightColor);
    options.HighlightText = ToColor(HighLightTextColor);
    // The rectangle is widened by one unit on three sides to cover rounding at its edges; Clamp32
    // narrows the 64-bit rows.
    const TWPRect rect{ViewX(r.left()) - 1, Clamp32(top) - 1, ViewX(r.right() + 1) + 1,
                       Clamp32(bottom)};
    engine_->PaintRect(canvas, rect, options);
  }
  p.setClipRect(r);
  // The caret, where a drop would go, and the input method's composition.
  caretShown_ = QRect();
  // A negative x means no drop caret is shown; otherwise it is a 2-pixel-wide black bar.
  if (dropCaret_.x() >= 0) {
    p.fillRect(QRect(dropCaret_.x(), dropCaret_.y(), 2, dropCaretHeight_), Qt::black);
  }
  if (hasFocus() && caretOn_) {
    const QRect c = CaretPixelRect();
    // XOR with white inverts the pixels, so the caret shows on any background; caretShown_ records
    // the spot so RestartBlink can repaint it.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(c, Qt::white);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    caretShown_ = c;
  }
  if (!preedit_.isEmpty()) {
    const QRect c = CaretPixelRect();
    QFont f = font();
    // The composition font is three quarters of the caret height, at least 8 pixels: a 20-pixel
    // caret gives 15.
    f.setPixelSize(std::max(8, c.height() * 3 / 4));
    p.setFont(f);
    const QFontMetrics fm(f);
    const QRect box(c.left(), c.top(), fm.horizontalAdvance(preedit_) + 2, c.height());
    p.fillRect(box, Color);
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, preedit_);
    p.drawLine(box.bottomLeft(), box.bottomRight());
  }
}

void TWPCustomRtfEdit::Repaint(const TWPRepaint& r) {
  // A code of 3 or more, or a positive code with an empty range, repaints everything; code 0 with
  // an empty range repaints nothing. Otherwise rows map by (y − ScrollY) × scale with a 1-pixel
  // margin: Top 1000, Bottom 1200, ScrollY 900 and scale 1.5 give rows 149 to 451.
  if (r.Code >= 3 || (r.Code > 0 && r.Empty())) {
    viewport()->update();
    return;
  }
  if (r.Empty()) return;
  const double s = Scale();
  const int top = static_cast<int>(std::floor((r.Top - ScrollY()) * s)) - 1;
  const int bottom = static_cast<int>(std::ceil((r.Bottom - ScrollY()) * s)) + 1;
  if (bottom < 0 || top > viewport()->height()) return;
  viewport()->update(QRect(0, top, viewport()->width(), bottom - top));
}

void TWPCustomRtfEdit::RestartBlink() {
  caretOn_ = true;
  // The caret is shown at once and the blink timer restarts only with focus; both the old and the
  // new caret rectangles are repainted.
  if (hasFocus()) blinkTimer_.start();
  viewport()->update(caretShown_.united(CaretPixelRect()));
}

}  // namespace lumaro
