// The editor window: construction, geometry, scrolling and view properties.
// Keys, mouse, painting and operations are in WpWinCtr_*.cpp.
#include "control/WpWinCtr.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "control/WpWinCtr_Internal.h"
#include "model/WPDocumentUndo.h"
#include "search/Wpfinder.h"

namespace lumaro {

using wpwinctr::Clamp32;
using wpwinctr::kLinePixels;

// The engine is created before the adapter, which holds a reference to it. The body links the
// engine's callbacks to this widget's signals, puts the caret at the start of the first paragraph,
// sets the geometry and lays out the whole text.
TWPCustomRtfEdit::TWPCustomRtfEdit(QWidget* parent)
    : QAbstractScrollArea(parent),
      engine_(std::make_unique<TWPRTFTextInput>()),
      edit_(std::make_unique<TWPEditAdapter>(*engine_)) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  // Painting covers every pixel, so scrolling can move the old content.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAttribute(Qt::WA_NoSystemBackground);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setMouseTracking(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  // A single-shot timer with zero interval runs FlushTyping once control returns to the event
  // loop.
  typingTimer_.setSingleShot(true);
  typingTimer_.setInterval(0);
  connect(&typingTimer_, &QTimer::timeout, this, [this] { FlushTyping(); });
  const int flash = QApplication::cursorFlashTime();
  // The caret toggles every half flash period. A flash time of 1000 ms toggles it every 500 ms,
  // and a zero or negative flash time falls back to 500 ms.
  blinkTimer_.setInterval(flash > 0 ? flash / 2 : 500);
  connect(&blinkTimer_, &QTimer::timeout, this, [this] {
    caretOn_ = !caretOn_;
    // Repainting the old and the new caret rectangle together both clears the old caret and draws
    // the new one.
    viewport()->update(caretShown_.united(CaretPixelRect()));
  });

  engine_->Painter().OnGetPageGapText = [this](int32_t page) -> std::u32string {
    // Without a handler the gap shows a space followed by the page number, such as " 3".
    if (!OnGetPageGapText) return std::u32string(U" ") + QString::number(page).toStdU32String();
    return OnGetPageGapText(page).toStdU32String();
  };
  engine_->UndoLink().OnUndoChange = [this](TWPUndoStack&) { emit UndoChange(); };
  engine_->SetClipboard(&clipboard_);
  // Asking the system clipboard can mean a round trip to another program: ask
  // once per clipboard change, not per key.
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
          [this] { clipboardKnown_ = false; });
  engine_->OnChange = [this] { edited_ = true; };
  engine_->OnError = [this](const std::string& message) { Report(message); };
  engine_->OnNewParCreated = [this] { emit NewParCreated(); };
  engine_->OnUpdateParAttr = [this](TParagraph*) { emit UpdateParAttr(); };
  // The properties are copied into the engine only once here; later changes go through the
  // setters.
  engine_->ClipboardOptions = ClipboardOptions;
  engine_->EditOptions = editOptions_;
  engine_->Attributes().OnCharacterAttrChange = [this](TWPSetModeControl&, const TAttr& attr) {
    emit CharacterAttrChange(attr);
  };
  engine_->Attributes().OnParagraphAttrChange =
      [this](TWPSetModeControl&, const TWPParFormat& par) { emit ParagraphAttrChange(par); };
  engine_->SetCaret(engine_->Active().First(), 0);
  UpdateGeometry();
  engine_->ReformatAll();
}

// The engine outlives this body. Clearing every callback that captures this, and the pointer to
// clipboard_, stops the engine's own teardown from reaching a half-destroyed widget.
TWPCustomRtfEdit::~TWPCustomRtfEdit() {
  engine_->Painter().OnGetPageGapText = nullptr;
  engine_->UndoLink().OnUndoChange = nullptr;
  engine_->OnChange = nullptr;
  engine_->OnError = nullptr;
  engine_->OnNewParCreated = nullptr;
  engine_->OnUpdateParAttr = nullptr;
  engine_->Attributes().OnCharacterAttrChange = nullptr;
  engine_->Attributes().OnParagraphAttrChange = nullptr;
  engine_->SetClipboard(nullptr);
}

// ---------------------------------------------------------------------------
// geometry

double TWPCustomRtfEdit::Scale() const {
  // Pixels per layout unit: logical DPI divided by units per inch, times the zoom. For example, 96
  // dpi at 1440 units per inch and 150 % gives 0.1. The lower bound of 1 avoids dividing by zero.
  const double upi = std::max(1, engine_->Measurer().UnitsPerInchY());
  return logicalDpiY() / upi * zoom_ / 100.0;
}

int64_t TWPCustomRtfEdit::ScrollY() const {
  return static_cast<int64_t>(std::llround(verticalScrollBar()->value() / Scale()));
}

// Turns a viewport pixel into view x. For example, pixel 50 with the scroll bar at 100 and a scale
// of 0.1 gives 1500.
int32_t TWPCustomRtfEdit::ViewX(double px) const {
  return Clamp32(std::llround((px + horizontalScrollBar()->value()) / Scale()));
}

int64_t TWPCustomRtfEdit::ViewY(double py) const {
  return static_cast<int64_t>(std::llround((py + verticalScrollBar()->value()) / Scale()));
}

// Gives the engine the viewport size and the left offset in layout units, each at least 1 for the
// size.
void TWPCustomRtfEdit::UpdateGeometry() {
  TWPLayoutSettings& s = engine_->Settings();
  const double scale = Scale();
  const int32_t w = Clamp32(std::llround(viewport()->width() / scale));
  const int32_t h = Clamp32(std::llround(viewport()->height() / scale));
  const int32_t left = Clamp32(std::llround(xOffset_ / scale));
  // Compared before the assignments below, because only a width or offset change under word wrap
  // calls for a new layout.
  const bool widthMatters = s.WordWrap && (w != s.WindowWidth || left != s.LeftTextOffset);
  s.WindowWidth = std::max(1, w);
  s.WindowHeight = std::max(1, h);
  s.LeftTextOffset = left;
  // Only wrapping at the window needs a new layout; otherwise the width only
  // moves the text.
  if (widthMatters) engine_->SettingsChanged();
}

void TWPCustomRtfEdit::UpdateScrollBars() {
  const double s = Scale();
  const TWPLayoutSettings& set = engine_->Settings();
  // The range is the document height in pixels less the viewport height, clamped at 0. For
  // example, 3000 and 800 give 2200. wpNoVertScrolling forces the range to 0.
  const int64_t docPx = static_cast<int64_t>(std::llround(engine_->DocumentHeight() * s));
  const int vmax =
      static_cast<int>(std::clamp<int64_t>(docPx - viewport()->height(), 0, INT32_MAX / 2));
  QScrollBar* v = verticalScrollBar();
  v->setRange(0, (editOptions_ & wpNoVertScrolling) ? 0 : vmax);
  v->setPageStep(std::max(1, viewport()->height()));
  v->setSingleStep(kLinePixels);
  QScrollBar* hb = horizontalScrollBar();
  int hmax = 0;
  // Horizontal scrolling exists only without word wrap. It covers the page or text width plus the
  // x offset on both sides, less the viewport width.
  if (!set.WordWrap && !(editOptions_ & wpNoHorzScrolling)) {
    const TTextHeader& head = engine_->Header();
    const int64_t width = set.PageView() ? engine_->Formatter().ToX(head.LayoutWidth())
                                         : engine_->Formatter().TextWidth();
    hmax = static_cast<int>(std::clamp<int64_t>(
        std::llround(width * s) + 2 * xOffset_ - viewport()->width(), 0, INT32_MAX / 2));
  }
  hb->setRange(0, hmax);
  hb->setPageStep(std::max(1, viewport()->width() * 3 / 4));
  hb->setSingleStep(kLinePixels);
}

// Converts the caret box to pixels relative to the scrolled viewport. The height is at least 4. A
// thin caret is 1 pixel wide, and a covering caret is at least 2.
QRect TWPCustomRtfEdit::CaretPixelRect() {
  const TWPCaretBox box = edit_->CaretRect();
  const double s = Scale();
  const int x = static_cast<int>(std::floor(box.X * s)) - horizontalScrollBar()->value();
  const int top = static_cast<int>(std::floor(box.Top * s)) - verticalScrollBar()->value();
  const int h = std::max(4, static_cast<int>(std::lround(box.Height * s)));
  const int w = box.Width ? std::max(2, static_cast<int>(std::lround(box.Width * s))) : 1;
  return QRect(x, top, w, h);
}

// Scrolls no further than needed. A caret 700–820 in an 800-pixel viewport scrolls by 21, and the
// scroll never exceeds the caret's top, so a caret taller than the view keeps its top in sight.
void TWPCustomRtfEdit::EnsureCaretVisible() {
  const QRect c = CaretPixelRect();
  const int vh = viewport()->height();
  if (c.top() < 0)
    ScrollBy(c.top());
  else if (c.bottom() >= vh)
    ScrollBy(std::min<int64_t>(c.bottom() - vh + 1, int64_t{c.top()}));
  if (!WordWrap()) {
    QScrollBar* hb = horizontalScrollBar();
    const int vw = viewport()->width();
    // Horizontal scrolling jumps a quarter of the width past the edge. With a 400-pixel view and
    // the caret's right edge at 450, the bar moves by 150.
    if (c.left() < 0)
      hb->setValue(hb->value() + c.left() - vw / 4);
    else if (c.right() >= vw)
      hb->setValue(hb->value() + c.right() - vw + vw / 4);
  }
}

// The new value is clamped to the scroll bar's range, so callers may pass any distance.
void TWPCustomRtfEdit::ScrollBy(int64_t pixels) {
  QScrollBar* v = verticalScrollBar();
  v->setValue(
      static_cast<int>(std::clamp<int64_t>(v->value() + pixels, v->minimum(), v->maximum())));
}

void TWPCustomRtfEdit::scrollContentsBy(int dx, int dy) {
  // Move what is on screen; Qt repaints only the uncovered strip. The caret
  // moved with the content: clear it there and draw it at its place.
  viewport()->scroll(dx, dy);
  if (!caretShown_.isNull()) {
    viewport()->update(caretShown_.translated(dx, dy));
    viewport()->update(caretShown_);
  }
  // Formatting is lazy: lay out what comes into view (and a window below it).
  engine_->EnsureFormatted(ViewY(viewport()->height()) + engine_->Settings().WindowHeight);
}

void TWPCustomRtfEdit::resizeEvent(QResizeEvent* ev) {
  QAbstractScrollArea::resizeEvent(ev);
  UpdateGeometry();
  UpdateScrollBars();
  // Auto zoom is recomputed once the event loop regains control, after this resize has been fully
  // handled.
  if (autoZoom_ != wpAutoZoomOff) QTimer::singleShot(0, this, [this] { RecomputeAutoZoom(); });
}

// ---------------------------------------------------------------------------
// view properties

void TWPCustomRtfEdit::SetLayoutMode(TWPLayoutMode mode) {
  if (mode == LayoutMode()) return;
  // Pending typed text reaches the engine before the layout settings change.
  FlushTyping();
  engine_->Settings().LayoutMode = mode;
  engine_->SettingsChanged();
  UpdateScrollBars();
  EnsureCaretVisible();
  viewport()->update();
}

void TWPCustomRtfEdit::SetWordWrap(bool on) {
  if (on == WordWrap()) return;
  FlushTyping();
  engine_->Settings().WordWrap = on;
  // Under word wrap UpdateGeometry may already request a layout. The explicit call below covers
  // switching wrap off, where UpdateGeometry does not.
  UpdateGeometry();
  engine_->SettingsChanged();
  UpdateScrollBars();
  viewport()->update();
}

void TWPCustomRtfEdit::SetViewOptions(TWPViewOptions options) {
  if (options == ViewOptions()) return;
  // Options that change measuring need a new layout; the others only paint.
  constexpr TWPViewOptions kMeasuring =
      wpShowInvisibleText | wpShowBookmarkCodes | wpShowEmbeddedCodes | wpUseAbsoluteFontHeight;
  // XOR finds the options that changed. Toggling only paint options, for instance, skips the new
  // layout.
  const bool relayout = ((options ^ ViewOptions()) & kMeasuring) != 0;
  engine_->Settings().ViewOptions = options;
  if (relayout) {
    engine_->SettingsChanged();
    UpdateScrollBars();
  }
  viewport()->update();
}

void TWPCustomRtfEdit::SetZooming(int percent) {
  // Zoom is at least 10 %. A direct call turns auto zoom off, and only calls from
  // RecomputeAutoZoom, which set the busy flag, keep it.
  percent = std::max(10, percent);
  if (!autoZoomBusy_) autoZoom_ = wpAutoZoomOff;
  if (percent == zoom_) return;
  // Keeps the same top line: the scroll position is taken in layout units and converted back at
  // the new scale. For example, 1000 px at a scale of 0.1 is 10000 units, which becomes 2000 px at
  // 0.2.
  const int64_t top = ScrollY();
  if (percent < zoom_) horizontalScrollBar()->setValue(0);
  zoom_ = percent;
  UpdateGeometry();
  UpdateScrollBars();
  verticalScrollBar()->setValue(static_cast<int>(std::llround(top * Scale())));
  viewport()->update();
  emit ChangeZooming();
}

void TWPCustomRtfEdit::SetAutoZoom(TWPAutoZoom mode) {
  autoZoom_ = mode;
  RecomputeAutoZoom();
}

// The zoom fits the page or text width plus the offsets and 10 pixels. For example, a viewport of
// 800, a width of 700 at 100 % and an offset of 10 give 800·100/730 = 109. Full page also fits the
// height and takes the smaller value. The busy flag blocks re-entry and stops SetZooming from
// switching the mode off.
void TWPCustomRtfEdit::RecomputeAutoZoom() {
  if (autoZoom_ == wpAutoZoomOff || autoZoomBusy_) return;
  autoZoomBusy_ = true;
  const double upi = std::max(1, engine_->Measurer().UnitsPerInchY());
  const double px100 = logicalDpiY() / upi;  // pixels per layout unit at 100 %
  const TWPLayoutSettings& s = engine_->Settings();
  const TTextHeader& h = engine_->Header();
  TWPLineFormatter& f = engine_->Formatter();
  const double width = (s.PageView() ? f.ToX(h.LayoutWidth()) : f.TextWidth()) * px100;
  int zoom = static_cast<int>(viewport()->width() * 100.0 / (width + 2 * xOffset_ + 10));
  if (autoZoom_ == wpAutoZoomFullPage) {
    // In page view the whole page height counts; otherwise only the height between the top and
    // bottom margins.
    const double height =
        (s.PageView() ? f.ToY(h.LayoutHeight())
                      : f.ToY(h.LayoutHeight() - h.TopMargin() - h.BottomMargin())) *
        px100;
    zoom = std::min(zoom,
                    static_cast<int>(viewport()->height() * 100.0 / (height + 2 * xOffset_ + 10)));
  }
  SetZooming(zoom);
  autoZoomBusy_ = false;
}

void TWPCustomRtfEdit::SetXOffset(int pixels) {
  xOffset_ = std::max(0, pixels);
  UpdateGeometry();
  UpdateScrollBars();
  viewport()->update();
}

void TWPCustomRtfEdit::SetYOffset(int twips) {
  engine_->Settings().YOffset = std::max(0, twips);
  engine_->SettingsChanged();
  UpdateScrollBars();
  viewport()->update();
}

void TWPCustomRtfEdit::SetEditOptions(TWPEditOptions options) {
  editOptions_ = options;
  // Passes the option bits on to the matching engine switches. The scroll bars are refreshed
  // because the no-scrolling bits change their ranges.
  engine_->UndoLink().ActivateUndo = (options & wpActivateUndo) != 0;
  engine_->UndoLink().ActivateRedo = (options & wpActivateRedo) != 0;
  engine_->AlwaysInsert = (options & wpAlwaysInsert) != 0;
  engine_->MoveCaretOnPageUpDown = (options & wpMoveCPOnPageUpDown) != 0;
  engine_->EditOptions = options;
  UpdateScrollBars();
}

void TWPCustomRtfEdit::SetReadOnly(bool on) {
  readOnly_ = on;
  engine_->ReadOnly = on;
  // Input method composition is turned off while the text is read-only.
  setAttribute(Qt::WA_InputMethodEnabled, !on);
}

void TWPCustomRtfEdit::SetInserting(bool on) {
  // wpAlwaysInsert keeps insert mode on. The old and new caret areas are repainted because the
  // caret's width changes with the mode.
  edit_->SetInserting(on || (editOptions_ & wpAlwaysInsert));
  viewport()->update(caretShown_.united(CaretPixelRect()));
}

// With wpNoEditOutsideTable set, editing is allowed only while the caret is in a table cell; a
// caret with no paragraph counts as outside one.
bool TWPCustomRtfEdit::Editable() const {
  if (readOnly_) return false;
  if ((editOptions_ & wpNoEditOutsideTable) &&
      !(engine_->Cursor.Par && engine_->Cursor.Par->IsCell()))
    return false;
  return true;
}

}  // namespace lumaro
