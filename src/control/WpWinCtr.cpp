// The editor window: painting, scrolling, zoom, keys, mouse, input methods and
// drag and drop over the engine.
#include "control/WpWinCtr.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "model/WPDocumentUndo.h"
#include "platform/WPStrings.h"
#include "qt/QtCanvas.h"
#include "qt/QtClipboard.h"
#include "search/Wpfinder.h"

namespace lumaro {
namespace {

constexpr int kLinePixels = 16;        // one scroll line
constexpr int kTypingBufferSize = 10;  // characters collected from a burst of keys
constexpr int kDragStartDistance = 6;  // pixels, x plus y

TWPColor ToColor(const QColor& c) {
  return TWPColor::Rgb(c.red(), c.green(), c.blue());
}

bool IsDelimiter(char32_t c) {
  return c <= 64 && !(c >= U'0' && c <= U'9');
}

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
}

}  // namespace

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

  typingTimer_.setSingleShot(true);
  typingTimer_.setInterval(0);
  connect(&typingTimer_, &QTimer::timeout, this, [this] { FlushTyping(); });
  const int flash = QApplication::cursorFlashTime();
  blinkTimer_.setInterval(flash > 0 ? flash / 2 : 500);
  connect(&blinkTimer_, &QTimer::timeout, this, [this] {
    caretOn_ = !caretOn_;
    viewport()->update(caretShown_.united(CaretPixelRect()));
  });

  engine_->Painter().OnGetPageGapText = [this](int32_t page) -> std::u32string {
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
  const double upi = std::max(1, engine_->Measurer().UnitsPerInchY());
  return logicalDpiY() / upi * zoom_ / 100.0;
}

int64_t TWPCustomRtfEdit::ScrollY() const {
  return static_cast<int64_t>(std::llround(verticalScrollBar()->value() / Scale()));
}

int32_t TWPCustomRtfEdit::ViewX(double px) const {
  return Clamp32(std::llround((px + horizontalScrollBar()->value()) / Scale()));
}

int64_t TWPCustomRtfEdit::ViewY(double py) const {
  return static_cast<int64_t>(std::llround((py + verticalScrollBar()->value()) / Scale()));
}

void TWPCustomRtfEdit::UpdateGeometry() {
  TWPLayoutSettings& s = engine_->Settings();
  const double scale = Scale();
  const int32_t w = Clamp32(std::llround(viewport()->width() / scale));
  const int32_t h = Clamp32(std::llround(viewport()->height() / scale));
  const int32_t left = Clamp32(std::llround(xOffset_ / scale));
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
  const int64_t docPx = static_cast<int64_t>(std::llround(engine_->DocumentHeight() * s));
  const int vmax =
      static_cast<int>(std::clamp<int64_t>(docPx - viewport()->height(), 0, INT32_MAX / 2));
  QScrollBar* v = verticalScrollBar();
  v->setRange(0, (editOptions_ & wpNoVertScrolling) ? 0 : vmax);
  v->setPageStep(std::max(1, viewport()->height()));
  v->setSingleStep(kLinePixels);
  QScrollBar* hb = horizontalScrollBar();
  int hmax = 0;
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

QRect TWPCustomRtfEdit::CaretPixelRect() {
  const TWPCaretBox box = edit_->CaretRect();
  const double s = Scale();
  const int x = static_cast<int>(std::floor(box.X * s)) - horizontalScrollBar()->value();
  const int top = static_cast<int>(std::floor(box.Top * s)) - verticalScrollBar()->value();
  const int h = std::max(4, static_cast<int>(std::lround(box.Height * s)));
  const int w = box.Width ? std::max(2, static_cast<int>(std::lround(box.Width * s))) : 1;
  return QRect(x, top, w, h);
}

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
    if (c.left() < 0)
      hb->setValue(hb->value() + c.left() - vw / 4);
    else if (c.right() >= vw)
      hb->setValue(hb->value() + c.right() - vw + vw / 4);
  }
}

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
  if (autoZoom_ != wpAutoZoomOff) QTimer::singleShot(0, this, [this] { RecomputeAutoZoom(); });
}

// ---------------------------------------------------------------------------
// view properties

void TWPCustomRtfEdit::SetLayoutMode(TWPLayoutMode mode) {
  if (mode == LayoutMode()) return;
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
  const bool relayout = ((options ^ ViewOptions()) & kMeasuring) != 0;
  engine_->Settings().ViewOptions = options;
  if (relayout) {
    engine_->SettingsChanged();
    UpdateScrollBars();
  }
  viewport()->update();
}

void TWPCustomRtfEdit::SetZooming(int percent) {
  percent = std::max(10, percent);
  if (!autoZoomBusy_) autoZoom_ = wpAutoZoomOff;
  if (percent == zoom_) return;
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
  setAttribute(Qt::WA_InputMethodEnabled, !on);
}

void TWPCustomRtfEdit::SetInserting(bool on) {
  edit_->SetInserting(on || (editOptions_ & wpAlwaysInsert));
  viewport()->update(caretShown_.united(CaretPixelRect()));
}

bool TWPCustomRtfEdit::Editable() const {
  if (readOnly_) return false;
  if ((editOptions_ & wpNoEditOutsideTable) &&
      !(engine_->Cursor.Par && engine_->Cursor.Par->IsCell()))
    return false;
  return true;
}

// ---------------------------------------------------------------------------
// operations

void TWPCustomRtfEdit::Report(const std::string& message) {
  lastError_ = message;
  emit ErrorReported(QString::fromStdString(message));
}

template <class F>
bool TWPCustomRtfEdit::Guard(F&& f) {
  try {
    f();
    return true;
  } catch (const std::exception& ex) {
    Report(ex.what());
  } catch (...) {
    Report("The operation failed.");
  }
  viewport()->update();
  return false;
}

int TWPCustomRtfEdit::LoadFromFile(const std::filesystem::path& file) {
  FlushTyping();
  // Read into a separate document first so a failed read changes nothing.
  TWPRTFTextIo loaded;
  loaded.TextLoadFormat = engine_->TextLoadFormat;
  // The file's style sheet goes into the editor's style collection.
  loaded.StyleLink.Attach(engine_->StyleLink.Collection());
  int result = wpioFailed;
  lastLoad_ = {};
  try {
    result = loaded.LoadFromFile(file);
  } catch (const std::exception& ex) {
    lastLoad_.Outcome = TWPLoadOutcome::Failed;
    lastLoad_.Loss = ex.what();
    Report(ex.what());
    return wpioFailed;
  }
  lastLoad_ = loaded.LastLoad;
  if (lastLoad_.Outcome == TWPLoadOutcome::Failed) {
    Report(loaded.LastReadMessage.empty()
               ? "\"" + file.filename().string() + "\" could not be read."
               : loaded.LastReadMessage);
    return result;
  }
  engine_->Assign(loaded);
  engine_->LastFileName = file;
  engine_->BasePath = loaded.BasePath;
  engine_->ClearSelection();
  engine_->SetCaret(engine_->Active().First(), 0);
  engine_->UndoLink().ClearUndo();
  engine_->ReformatAll();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  UpdateScrollBars();
  viewport()->update();
  // A mended document differs from the file: it is saved only when the user asks.
  SetModified(lastLoad_.Outcome != TWPLoadOutcome::Clean);
  engine_->Attributes().Force();
  engine_->Attributes().Refresh();
  emit Change();
  return result;
}

bool TWPCustomRtfEdit::SaveToFile(const std::filesystem::path& file) {
  FlushTyping();
  if (!Guard([&] { engine_->SaveToFile(file); })) return false;
  SetModified(false);
  return true;
}

bool TWPCustomRtfEdit::InsertFile(const std::filesystem::path& file) {
  FlushTyping();
  if (!Editable()) return false;
  std::string error;
  bool ok = false;
  edited_ = false;
  Guard([&] { ok = edit_->InsertFile(file, &error); });
  if (!ok) {
    if (!error.empty()) Report(error);
    return false;
  }
  Changed(TWPRepaint{3});
  return true;
}

void TWPCustomRtfEdit::Clear() {
  FlushTyping();
  engine_->Clear();
  engine_->SetCaret(engine_->Active().First(), 0);
  engine_->ReformatAll();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  UpdateScrollBars();
  viewport()->update();
  SetModified(false);
  emit Change();
}

void TWPCustomRtfEdit::SelectAll() {
  FlushTyping();
  edit_->SelectAll();
  SelectionChanged();
}

void TWPCustomRtfEdit::SelectParagraph() {
  FlushTyping();
  edit_->SelectParagraph();
  SelectionChanged();
}

void TWPCustomRtfEdit::SelectRange(int64_t start, int64_t length) {
  FlushTyping();
  edit_->SelectRange(start, length);
  SelectionChanged();
}

void TWPCustomRtfEdit::SetCaretPosition(int64_t pos) {
  FlushTyping();
  edit_->SetCaretPosition(pos);
  SelectionChanged();
}

void TWPCustomRtfEdit::CopyToClipboard() {
  FlushTyping();
  if (!HasSelection()) return;
  bool doIt = true;
  if (OnBeforeCopy) OnBeforeCopy(doIt);
  if (!doIt) return;
  engine_->ClipboardOptions = ClipboardOptions;
  Guard([&] { edit_->Copy(); });
  emit EditStateEvent(HasSelection(), true);
}

void TWPCustomRtfEdit::CutToClipboard() {
  FlushTyping();
  if (!HasSelection() || !Editable()) return;
  bool doIt = true;
  if (OnBeforeCut) OnBeforeCut(doIt);
  if (!doIt) return;
  edited_ = false;
  engine_->ClipboardOptions = ClipboardOptions;
  Guard([&] { edit_->Cut(); });
  Changed(TWPRepaint{3});
}

void TWPCustomRtfEdit::PasteFromClipboard() {
  FlushTyping();
  if (!Editable()) return;
  bool doIt = true;
  if (OnBeforePaste) OnBeforePaste(doIt);
  if (!doIt) return;
  std::string error;
  bool ok = false;
  edited_ = false;
  engine_->ClipboardOptions = ClipboardOptions;
  Guard([&] { ok = edit_->Paste(&error); });
  if (!ok && !error.empty() && error != lastError_) Report(error);
  Changed(TWPRepaint{3});
}

bool TWPCustomRtfEdit::DeleteSelection() {
  FlushTyping();
  if (!HasSelection() || !Editable()) return false;
  edited_ = false;
  TWPRepaint r;
  Guard([&] { r = edit_->InputString(U"\x7f"); });
  Changed(r);
  return r.Code > 0;
}

void TWPCustomRtfEdit::InputString(std::u32string_view text) {
  FlushTyping();
  if (!Editable() || text.empty()) return;
  edited_ = false;
  TWPRepaint r;
  Guard([&] { r = edit_->InputString(text); });
  Changed(r);
}

void TWPCustomRtfEdit::FlushTyping() {
  typingTimer_.stop();
  if (typing_.empty()) return;
  const std::u32string burst = std::move(typing_);
  typing_.clear();
  if (!Editable()) return;
  edited_ = false;
  TWPRepaint r;
  Guard([&] { r = edit_->InputString(burst); });
  Changed(r);
}

TWPTextFinder& TWPCustomRtfEdit::Finder() {
  if (!finder_) finder_ = std::make_unique<TWPTextFinder>(*engine_);
  return *finder_;
}

TWPTextFinder& TWPCustomRtfEdit::WordFinder() {
  if (!wordFinder_) wordFinder_ = std::make_unique<TWPTextFinder>(*engine_);
  return *wordFinder_;
}

bool TWPCustomRtfEdit::RunCommand(const std::function<TWPRepaint()>& op) {
  FlushTyping();
  edited_ = false;
  TWPRepaint r;
  const bool ok = Guard([&] { r = op(); });
  const bool edited = edited_;
  Changed(r);
  if (!edited) SelectionChanged();
  return ok;
}

bool TWPCustomRtfEdit::Undo() {
  return UndoStep(false);
}
bool TWPCustomRtfEdit::Redo() {
  return UndoStep(true);
}

bool TWPCustomRtfEdit::UndoStep(bool redo) {
  FlushTyping();
  if (readOnly_) return false;
  if (!(redo ? edit_->CanRedo() : edit_->CanUndo())) return false;
  TWPRepaint r;
  Guard([&] { r = redo ? edit_->Redo() : edit_->Undo(); });
  edited_ = true;
  Changed(r);
  return true;
}

bool TWPCustomRtfEdit::CanUndo() {
  return !readOnly_ && edit_->CanUndo();
}
bool TWPCustomRtfEdit::CanRedo() {
  return !readOnly_ && edit_->CanRedo();
}

void TWPCustomRtfEdit::SetModified(bool on) {
  if (on == modified_) return;
  modified_ = on;
  emit ChangeModified();
}

void TWPCustomRtfEdit::ReformatAll() {
  FlushTyping();
  engine_->ReformatAll();
  UpdateScrollBars();
  viewport()->update();
}

void TWPCustomRtfEdit::Repaint(const TWPRepaint& r) {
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

void TWPCustomRtfEdit::Changed(const TWPRepaint& r) {
  const bool edited = edited_;
  edited_ = false;
  if (edited) {
    SetModified(true);
    emit Change();
  }
  UpdateScrollBars();
  EnsureCaretVisible();
  Repaint(edited ? r : TWPRepaint{r.Code, r.Top, r.Bottom});
  RestartBlink();
  engine_->Attributes().Refresh();
  emit EditStateEvent(HasSelection(), ClipboardHasContent());
}

bool TWPCustomRtfEdit::ClipboardHasContent() {
  if (!clipboardKnown_) {
    clipboardHasContent_ = clipboard_.HasContent();
    clipboardKnown_ = true;
  }
  return clipboardHasContent_;
}

void TWPCustomRtfEdit::SelectionChanged() {
  EnsureCaretVisible();
  viewport()->update();
  RestartBlink();
  engine_->Attributes().Refresh();
  emit ChangeSelection();
  emit EditStateEvent(HasSelection(), ClipboardHasContent());
}

void TWPCustomRtfEdit::RestartBlink() {
  caretOn_ = true;
  if (hasFocus()) blinkTimer_.start();
  viewport()->update(caretShown_.united(CaretPixelRect()));
}

// ---------------------------------------------------------------------------
// painting

void TWPCustomRtfEdit::paintEvent(QPaintEvent* ev) {
  QPainter p(viewport());
  const QRect r = ev->rect();
  ++stats_.Events;
  for (const QRect& part : ev->region()) stats_.Pixels += int64_t{part.width()} * part.height();
  const double s = Scale();
  const int64_t top = ViewY(r.top());
  const int64_t bottom = ViewY(r.bottom() + 1) + 1;
  if (engine_->Busy) {
    p.fillRect(r, ColorDesktop);
    return;
  }
  engine_->EnsureFormatted(bottom + engine_->Settings().WindowHeight);
  {
    QtCanvas canvas(p);
    canvas.Scale(s, s);
    canvas.Translate(-horizontalScrollBar()->value() / s,
                     -static_cast<double>(verticalScrollBar()->value()) / s);
    canvas.SetUnitsPerInch(engine_->Measurer().UnitsPerInchY());
    TWPPaintOptions options;
    options.Paper = ToColor(Color);
    options.Desktop = ToColor(ColorDesktop);
    options.Highlight = ToColor(HighLightColor);
    options.HighlightText = ToColor(HighLightTextColor);
    const TWPRect rect{ViewX(r.left()) - 1, Clamp32(top) - 1, ViewX(r.right() + 1) + 1,
                       Clamp32(bottom)};
    engine_->PaintRect(canvas, rect, options);
  }
  p.setClipRect(r);
  // The caret, where a drop would go, and the input method's composition.
  caretShown_ = QRect();
  if (dropCaret_.x() >= 0) {
    p.fillRect(QRect(dropCaret_.x(), dropCaret_.y(), 2, dropCaretHeight_), Qt::black);
  }
  if (hasFocus() && caretOn_) {
    const QRect c = CaretPixelRect();
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(c, Qt::white);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    caretShown_ = c;
  }
  if (!preedit_.isEmpty()) {
    const QRect c = CaretPixelRect();
    QFont f = font();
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

// ---------------------------------------------------------------------------
// keyboard

bool TWPCustomRtfEdit::IsEditorKey(const QKeyEvent* ev) const {
  const Qt::KeyboardModifiers m = ev->modifiers() & ~Qt::KeypadModifier;
  const bool ctrl = m & Qt::ControlModifier, shift = m & Qt::ShiftModifier,
             alt = m & Qt::AltModifier;
  switch (ev->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Delete:
    case Qt::Key_Insert:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return !alt;
    case Qt::Key_Backspace:
      if (alt) return (editOptions_ & (shift ? wpActivateRedoHotkey : wpActivateUndoHotkey)) != 0;
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return WantTabs && !alt;
    case Qt::Key_Escape:
      return HasSelection();
    default:
      break;
  }
  if (ctrl && !alt) {
    switch (ev->key()) {
      case Qt::Key_A:
      case Qt::Key_C:
      case Qt::Key_V:
      case Qt::Key_X:
        return !shift;
      case Qt::Key_Z:
        return (editOptions_ & wpActivateUndoHotkey) != 0;
      case Qt::Key_Y:
        return (editOptions_ & wpActivateRedoHotkey) != 0;
      default:
        return false;
    }
  }
  // Printable text belongs to the editor.
  const QString t = ev->text();
  return !ctrl && !t.isEmpty() && t.at(0).unicode() >= 32 && t.at(0).unicode() != 127;
}

bool TWPCustomRtfEdit::event(QEvent* ev) {
  if (ev->type() == QEvent::ShortcutOverride) {
    auto* ke = static_cast<QKeyEvent*>(ev);
    if (IsEditorKey(ke)) {
      ke->accept();
      return true;
    }
    return QAbstractScrollArea::event(ev);
  }
  // Tab is input here, not focus movement (when WantTabs).
  if (ev->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(ev);
    if ((ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) && WantTabs) {
      keyPressEvent(ke);
      return true;
    }
  }
  return QAbstractScrollArea::event(ev);
}

void TWPCustomRtfEdit::keyPressEvent(QKeyEvent* ev) {
  bool handled = false;
  try {
    handled = HandleKey(ev);
  } catch (const std::exception& ex) {
    Report(ex.what());
    handled = true;
  }
  if (handled)
    ev->accept();
  else
    ev->ignore();
}

void TWPCustomRtfEdit::MoveCaret(TWPMove move, bool extend) {
  FlushTyping();
  const int64_t before = edit_->CaretRect().Top;
  Guard([&] { edit_->Move(move, extend); });
  if (move == TWPMove::PageUp || move == TWPMove::PageDown) {
    // The view moves with the caret.
    ScrollBy(static_cast<int64_t>(std::llround((edit_->CaretRect().Top - before) * Scale())));
  }
  SelectionChanged();
}

void TWPCustomRtfEdit::TypeChar(char32_t c) {
  if (!Editable()) return;
  if (IsDelimiter(c) && AfterCompleteWord) AfterCompleteWord(c);
  typing_.push_back(c);
  // A burst of keys already waiting is inserted in one step: the flush runs
  // once the queued events are handled.
  if (typing_.size() >= static_cast<size_t>(kTypingBufferSize))
    FlushTyping();
  else
    typingTimer_.start();
}

bool TWPCustomRtfEdit::HandleKey(QKeyEvent* ev) {
  const Qt::KeyboardModifiers m = ev->modifiers() & ~Qt::KeypadModifier;
  const bool ctrl = m & Qt::ControlModifier, shift = m & Qt::ShiftModifier,
             alt = m & Qt::AltModifier;
  const bool inTable = engine_->Cursor.Par && engine_->Cursor.Par->IsCell();
  switch (ev->key()) {
    case Qt::Key_Left:
      MoveCaret(ctrl ? TWPMove::WordLeft : TWPMove::CharLeft, shift);
      return true;
    case Qt::Key_Right:
      MoveCaret(ctrl ? TWPMove::WordRight : TWPMove::CharRight, shift);
      return true;
    case Qt::Key_Up:
      MoveCaret(TWPMove::LineUp, shift);
      return true;
    case Qt::Key_Down:
      MoveCaret(TWPMove::LineDown, shift);
      return true;
    case Qt::Key_Home:
      MoveCaret(ctrl ? TWPMove::DocStart : TWPMove::LineStart, shift);
      return true;
    case Qt::Key_End:
      MoveCaret(ctrl ? TWPMove::DocEnd : TWPMove::LineEnd, shift);
      return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      FlushTyping();
      const bool up = ev->key() == Qt::Key_PageUp;
      if (ctrl || !(editOptions_ & wpMoveCPOnPageUpDown)) {
        ScrollBy(up ? -viewport()->height() : viewport()->height());
      } else {
        MoveCaret(up ? TWPMove::PageUp : TWPMove::PageDown, shift);
      }
      return true;
    }
    case Qt::Key_Insert:
      if (shift)
        PasteFromClipboard();
      else if (ctrl)
        CopyToClipboard();
      else
        SetInserting(!Inserting());
      return true;
    case Qt::Key_Delete:
      FlushTyping();
      if (shift) {
        CutToClipboard();
      } else if (Editable()) {
        edited_ = false;
        TWPRepaint r;
        Guard([&] { r = ctrl ? edit_->DeleteWord(true) : edit_->InputString(U"\x7f"); });
        Changed(r);
      }
      return true;
    case Qt::Key_Backspace:
      FlushTyping();
      if (alt && shift) {
        if (editOptions_ & wpActivateRedoHotkey) Redo();
        return (editOptions_ & wpActivateRedoHotkey) != 0;
      }
      if (alt) {
        if (editOptions_ & wpActivateUndoHotkey) Undo();
        return (editOptions_ & wpActivateUndoHotkey) != 0;
      }
      if (Editable()) {
        edited_ = false;
        TWPRepaint r;
        Guard([&] { r = ctrl ? edit_->DeleteWord(false) : edit_->InputString(U"\x08"); });
        Changed(r);
      }
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
      FlushTyping();
      const bool back = shift || ev->key() == Qt::Key_Backtab;
      if (ctrl && !inTable) {
        emit CtrlTabPressed();
        return true;
      }
      if (back && !inTable) {
        emit ShiftTabPressed();
        return true;
      }
      if (inTable && !ctrl && (editOptions_ & wpSpreadsheetCursorMovement)) {
        // With wpAutoInsertRow a Tab in the last cell adds a row: an edit.
        edited_ = false;
        bool moved = false;
        Guard([&] { moved = edit_->MoveToCell(!back); });
        if (edited_)
          Changed(TWPRepaint{3});
        else if (moved)
          SelectionChanged();
        return true;
      }
      if (!WantTabs && !inTable) return false;
      {
        // A tab ends a word like any typed delimiter.
        char32_t tab = U'\t';
        if (AfterCompleteWord && Editable()) AfterCompleteWord(tab);
        InputString(std::u32string(1, tab));
      }
      return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
      InputString(ctrl ? U"\x0c" : shift ? U"\n" : U"\r");
      return true;
    case Qt::Key_Menu:
      FlushTyping();
      emit ContextMenuRequested(CaretPixelRect().bottomLeft());
      return true;
    case Qt::Key_Escape:
      FlushTyping();
      if (!HasSelection()) return false;
      edit_->ClearSelection();
      SelectionChanged();
      return true;
    default:
      break;
  }
  if (ctrl && !alt) {
    switch (ev->key()) {
      case Qt::Key_A:
        if (shift) return false;
        SelectAll();
        return true;
      case Qt::Key_C:
        if (shift) return false;
        CopyToClipboard();
        return true;
      case Qt::Key_V:
        if (shift) return false;
        PasteFromClipboard();
        return true;
      case Qt::Key_X:
        if (shift) return false;
        CutToClipboard();
        return true;
      case Qt::Key_Z:
        if (!(editOptions_ & wpActivateUndoHotkey)) return false;
        Undo();
        return true;
      case Qt::Key_Y:
        if (!(editOptions_ & wpActivateRedoHotkey)) return false;
        Redo();
        return true;
      default:
        return false;
    }
  }
  const std::u32string text = ev->text().toStdU32String();
  bool typed = false;
  for (char32_t c : text) {
    if (c < 32 || c == 127) continue;
    TypeChar(c);
    typed = true;
  }
  return typed;
}

void TWPCustomRtfEdit::focusInEvent(QFocusEvent* ev) {
  QAbstractScrollArea::focusInEvent(ev);
  RestartBlink();
  engine_->Attributes().Force();
  engine_->Attributes().Refresh();
}

void TWPCustomRtfEdit::focusOutEvent(QFocusEvent* ev) {
  QAbstractScrollArea::focusOutEvent(ev);
  FlushTyping();
  blinkTimer_.stop();
  caretOn_ = false;
  viewport()->update(caretShown_);
}

// ---------------------------------------------------------------------------
// input methods

void TWPCustomRtfEdit::inputMethodEvent(QInputMethodEvent* ev) {
  if (!Editable()) {
    ev->ignore();
    return;
  }
  FlushTyping();
  const QString commit = ev->commitString();
  if (ev->replacementLength() > 0 || ev->replacementStart() != 0) {
    // The input method replaces text around the caret (dead keys, corrections).
    const int64_t at = CaretPosition() + ev->replacementStart();
    edit_->SelectRange(std::max<int64_t>(0, at), ev->replacementLength());
  }
  if (!commit.isEmpty())
    InputString(commit.toStdU32String());
  else if (HasSelection() && ev->replacementLength() > 0)
    DeleteSelection();
  const QRect before = CaretPixelRect().adjusted(0, 0, viewport()->width(), 0);
  preedit_ = ev->preeditString();
  viewport()->update(before);
  ev->accept();
}

QVariant TWPCustomRtfEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
  auto* self = const_cast<TWPCustomRtfEdit*>(this);
  const TWPPosition cur = engine_->Cursor;
  switch (query) {
    case Qt::ImEnabled:
      return Editable();
    case Qt::ImCursorRectangle:
      return QRectF(self->CaretPixelRect().translated(viewport()->pos()));
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition:
      return cur.Offset;
    case Qt::ImAnchorPosition: {
      const TWPPosition a = engine_->SelStart;
      return engine_->HasSelection() && a.Par == cur.Par ? a.Offset : cur.Offset;
    }
    case Qt::ImSurroundingText:
      return cur.Par ? QString::fromStdU32String(std::u32string(cur.Par->Text())) : QString();
    case Qt::ImCurrentSelection:
      return QString::fromStdU32String(edit_->SelectedText());
    case Qt::ImHints:
      return static_cast<int>(Qt::ImhMultiLine);
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

// ---------------------------------------------------------------------------
// mouse

bool TWPCustomRtfEdit::viewportEvent(QEvent* ev) {
  if (ev->type() == QEvent::Leave) viewport()->setCursor(Qt::IBeamCursor);
  return QAbstractScrollArea::viewportEvent(ev);
}

void TWPCustomRtfEdit::mousePressEvent(QMouseEvent* ev) {
  FlushTyping();
  setFocus(Qt::MouseFocusReason);
  const QPointF pos = ev->position();
  const int32_t x = ViewX(pos.x());
  const int64_t y = ViewY(pos.y());
  const bool shift = ev->modifiers() & Qt::ShiftModifier;
  if (ev->button() == Qt::RightButton) {
    if (!edit_->InSelection(x, y)) Guard([&] { edit_->PlaceCaretAt(x, y, false); });
    SelectionChanged();
    return;
  }
  if (ev->button() != Qt::LeftButton) return;
  std::u32string link, target;
  int32_t line = 0;
  if (OneClickHyperlink && !shift && edit_->HyperlinkAt(x, y, &link, &target, &line)) {
    emit HyperLinkEvent(QString::fromStdU32String(link), QString::fromStdU32String(target), line);
    return;
  }
  // A third click soon after a double click selects the paragraph.
  if (lastDoubleClick_.isValid() &&
      lastDoubleClick_.elapsed() < QApplication::doubleClickInterval() &&
      (pos.toPoint() - pressPos_).manhattanLength() < kDragStartDistance) {
    lastDoubleClick_.invalidate();
    edit_->SelectParagraph();
    SelectionChanged();
    return;
  }
  pressPos_ = pos.toPoint();
  // A click on a picture or other object selects it (a click on the selected
  // one may start dragging it).
  if (!shift && (editOptions_ & wpObjectSelecting)) {
    const int32_t object = edit_->ObjectAt(x, y);
    if (object && object != engine_->SelectedObject()) {
      Guard([&] { edit_->SelectObjectAt(x, y); });
      SelectionChanged();
      return;
    }
  }
  if (!shift && DragAndDropSupport && !readOnly_ && edit_->InSelection(x, y)) {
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
    if ((pos.toPoint() - pressPos_).manhattanLength() <= kDragStartDistance) return;
    dragArmed_ = false;
    std::map<std::string, std::string> blocks;
    Guard([&] { blocks = SelectionToClipboardBlocks(*engine_); });
    auto* drag = new QDrag(this);  // Qt owns the drag object
    drag->setMimeData(BlocksToMime(blocks).release());
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // Moved into another window: the text leaves this one.
    if (action == Qt::MoveAction && drag->target() && drag->target() != viewport() &&
        drag->target() != this && Editable())
      DeleteSelection();
    return;
  }
  if (selecting_ && (ev->buttons() & Qt::LeftButton)) {
    Guard([&] { edit_->PlaceCaretAt(x, y, true); });
    SelectionChanged();
    return;
  }
  // The cursor tells what a click would do.
  Qt::CursorShape shape = Qt::IBeamCursor;
  if (x < edit_->TextLeft())
    shape = Qt::ArrowCursor;
  else if (DragAndDropSupport && !readOnly_ && edit_->InSelection(x, y))
    shape = Qt::ArrowCursor;
  else if (edit_->HyperlinkAt(x, y, nullptr, nullptr, nullptr))
    shape = Qt::PointingHandCursor;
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
  if (ev->button() == Qt::RightButton) emit ContextMenuRequested(ev->position().toPoint());
}

void TWPCustomRtfEdit::mouseDoubleClickEvent(QMouseEvent* ev) {
  if (ev->button() != Qt::LeftButton) return;
  FlushTyping();
  const QPointF pos = ev->position();
  const int32_t x = ViewX(pos.x());
  const int64_t y = ViewY(pos.y());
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
  selecting_ = false;
  SelectionChanged();
}

void TWPCustomRtfEdit::wheelEvent(QWheelEvent* ev) {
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
  if (readOnly_ || (self && edit_->InSelection(x, y))) {
    ev->ignore();
    return;
  }
  // The drop caret follows the mouse, snapped to a character position.
  const TWPCaretBox box = edit_->CaretBoxAt(x, y);
  const double s = Scale();
  const QRect c(static_cast<int>(std::floor(box.X * s)) - horizontalScrollBar()->value(),
                static_cast<int>(std::floor(box.Top * s)) - verticalScrollBar()->value(), 2,
                std::max(4, static_cast<int>(std::lround(box.Height * s))));
  const QRect old(dropCaret_, QSize(2, c.height()));
  dropCaret_ = c.topLeft();
  dropCaretHeight_ = c.height();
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
      if (ev->dropAction() == Qt::CopyAction && !(ev->modifiers() & Qt::ShiftModifier)) {
        edit_->PlaceCaretAt(x, y, false);
        ok = edit_->PasteMime(mime, nullptr);
      } else {
        ok = edit_->MoveSelectionTo(x, y);
      }
    });
    Changed(TWPRepaint{3});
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
  Changed(TWPRepaint{3});
  if (!ok) {
    if (!error.empty()) Report(error);
    ev->ignore();
    return;
  }
  ev->acceptProposedAction();
}

}  // namespace lumaro
