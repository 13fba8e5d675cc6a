// The stand-in page view editor.
#include "app/PageViewEditor.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "platform/WPExceptions.h"
#include "platform/WPStream.h"
#include "qt/QtCanvas.h"

namespace lumaro {

namespace {

// The page and view settings every document window's editor starts with.
void SetWindowDefaults(TWPRTFTextPaint& doc) {
  // Page size and margins are in the document's layout units, the same units that Scale converts
  // to pixels.
  auto& h = doc.Header();
  h.SetPageWidth(11906);
  h.SetPageHeight(16838);
  h.SetLeftMargin(760);
  h.SetRightMargin(1880);
  h.SetTopMargin(760);
  h.SetBottomMargin(760);
  h.SetMarginHeader(254);
  h.SetMarginFooter(254);
  doc.Settings().LayoutMode = wplayPageGap;
  doc.Settings().ViewOptions = kWPDocumentWindowViewOptions;
}

}  // namespace

// The Mid colour behind the pages makes the white pages stand out. StrongFocus lets the view take
// focus by both tab and click.
TPageView::TPageView(QWidget* parent) : QAbstractScrollArea(parent) {
  viewport()->setAutoFillBackground(true);
  QPalette pal = viewport()->palette();
  pal.setColor(QPalette::Window, palette().color(QPalette::Mid));
  viewport()->setPalette(pal);
  setFocusPolicy(Qt::StrongFocus);
}

// The view does not own the document. The editor passes nullptr before it destroys or replaces the
// document.
void TPageView::SetDocument(TWPRTFTextPaint* doc) {
  doc_ = doc;
  DocumentChanged();
}

// Zoom is held to 10–500 percent; the scroll ranges and painting are then redone.
void TPageView::SetZoom(int percent) {
  zoom_ = std::clamp(percent, 10, 500);
  DocumentChanged();
}

// Pixels per layout unit are the screen dpi divided by the units per inch, times the zoom. At 96
// dpi, 1440 units and 100 percent, the factor is about 0.067, so 1440 units cover 96 pixels.
double TPageView::Scale() const {
  const double upi = doc_ ? doc_->Measurer().UnitsPerInchY() : 1440.0;
  return logicalDpiY() / upi * zoom_ / 100.0;
}

void TPageView::DocumentChanged() {
  UpdateScrollBars();
  viewport()->update();
}

void TPageView::UpdateScrollBars() {
  if (!doc_) return;
  const double s = Scale();
  const int pages = doc_->PageCount();
  // The content height is one gap plus each page followed by a gap. Two 1000-pixel pages give
  // 2036; an 800-pixel viewport then gets the range 0..1236. A missing page info counts as height
  // 0.
  int64_t height = kGapPx;
  for (int k = 0; k < pages; ++k) {
    const TWPPageInfo* info = doc_->PageInfo(k);
    height += static_cast<int64_t>(std::lround((info ? info->PageHeight : 0) * s)) + kGapPx;
  }
  const int width = static_cast<int>(std::lround(doc_->Header().LayoutWidth() * s)) + 2 * kGapPx;
  verticalScrollBar()->setRange(0, std::max<int64_t>(0, height - viewport()->height()));
  verticalScrollBar()->setPageStep(viewport()->height());
  horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
}

void TPageView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Scroll ranges depend on the viewport size, so they are recomputed after each resize.
  UpdateScrollBars();
}

void TPageView::paintEvent(QPaintEvent* event) {
  if (!doc_) return;
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const double s = Scale();
  const int pageW = static_cast<int>(std::lround(doc_->Header().LayoutWidth() * s));
  // Pages are centred when they fit the viewport and otherwise start one gap from the left. Either
  // way they shift with the scroll position.
  const int x =
      std::max(kGapPx, (viewport()->width() - pageW) / 2) - horizontalScrollBar()->value();
  int y = kGapPx - verticalScrollBar()->value();
  const int pages = doc_->PageCount();
  // Stops at the first page below the viewport and skips pages entirely above it.
  for (int k = 0; k < pages && y < viewport()->height(); ++k) {
    const TWPPageInfo* info = doc_->PageInfo(k);
    const int pageH = static_cast<int>(std::lround((info ? info->PageHeight : 0) * s));
    if (y + pageH >= 0) {
      // The dark rectangle, offset by 3 pixels, is painted before the white page and leaves a
      // shadow at the right and bottom.
      painter.fillRect(x + 3, y + 3, pageW, pageH, QColor(60, 60, 60));
      painter.fillRect(x, y, pageW, pageH, Qt::white);
      painter.save();
      // Translating and clipping put the page's origin at its corner and keep the painting inside
      // it.
      painter.translate(x, y);
      painter.setClipRect(0, 0, pageW, pageH);
      {
        QtCanvas canvas(painter);
        canvas.Scale(s, s);
        canvas.SetUnitsPerInch(static_cast<int32_t>(doc_->Measurer().UnitsPerInchY()));
        doc_->PaintPage(canvas, k, TWPPaintOptions{});
      }
      painter.restore();
    }
    y += pageH + kGapPx;
  }
}

TPageViewEditor::TPageViewEditor(QWidget* parent)
    : view_(new TPageView(parent)), doc_(MakeDocument()) {
  view_->SetDocument(doc_.get());
}

TPageViewEditor::~TPageViewEditor() {
  // The view belongs to the window's widget tree; only detach it from the document.
  view_->SetDocument(nullptr);
}

// Creates a fresh document with the window defaults. When a document already exists, its settings
// are copied over, so new and loaded documents keep the current view options and word wrap.
std::unique_ptr<TWPRTFTextPaint> TPageViewEditor::MakeDocument() const {
  auto doc = std::make_unique<TWPRTFTextPaint>();
  SetWindowDefaults(*doc);
  if (doc_) {
    doc->Settings() = doc_->Settings();
    doc->SettingsChanged();
  }
  return doc;
}

void TPageViewEditor::Adopt(std::unique_ptr<TWPRTFTextPaint> loaded) {
  // The view is detached first because assigning doc_ destroys the old document. The new document
  // is reformatted before the view reads its pages.
  view_->SetDocument(nullptr);
  doc_ = std::move(loaded);
  doc_->ReformatAll();
  view_->SetDocument(doc_.get());
  Changed();
}

void TPageViewEditor::Changed() {
  view_->DocumentChanged();
  if (OnChange) OnChange();
}

// Loads into a separate document and adopts it only on success, so a failed load leaves the
// current document and file name unchanged.
void TPageViewEditor::LoadFromFile(const std::filesystem::path& path) {
  if (!doc_->IsEmpty())
    throw EWPEngineModeError("Inserting into a document needs the editing engine");
  EnsureStandardFormats();
  auto loaded = MakeDocument();
  const int r = loaded->LoadFromFile(path);  // raises EWPFileError when unreadable
  if (r != wpioOK)
    throw EWPFileError(loaded->LastReadMessage.empty() ? "The file could not be read"
                                                       : loaded->LastReadMessage);
  Adopt(std::move(loaded));
  fileName_ = path;
}

// Does the same as LoadFromFile but from memory. nameForFormat only goes to the reader, and the
// file name stays as it is.
void TPageViewEditor::LoadFromBytes(std::string_view bytes,
                                    const std::filesystem::path& nameForFormat) {
  if (!doc_->IsEmpty())
    throw EWPEngineModeError("Inserting into a document needs the editing engine");
  EnsureStandardFormats();
  auto loaded = MakeDocument();
  TWPSpanStream stream(bytes.data(), bytes.size());
  const int r = loaded->LoadFromStream(stream, nameForFormat);
  if (r != wpioOK)
    throw EWPFileError(loaded->LastReadMessage.empty() ? "The data could not be read"
                                                       : loaded->LastReadMessage);
  Adopt(std::move(loaded));
}

void TPageViewEditor::SaveToFile(const std::filesystem::path& path) {
  EnsureStandardFormats();
  // The AUTO format stays set after saving.
  doc_->TextSaveFormat = "AUTO";
  doc_->SaveToFile(path);
  fileName_ = path;
}

std::string TPageViewEditor::SaveToRtf() {
  EnsureStandardFormats();
  TWPMemoryStream stream;
  // The previous format is restored before the result is checked, so a failed RTF write leaves the
  // format as it was.
  const std::string keep = doc_->TextSaveFormat;
  doc_->TextSaveFormat = "RTF";
  const int r = doc_->SaveToStream(stream);
  doc_->TextSaveFormat = keep;
  if (r != wpioOK) throw EWPFileError("The document could not be written as RTF");
  return stream.ToString();
}

void TPageViewEditor::SetModified(bool modified) {
  // OnChange fires only on an actual change.
  if (modified_ == modified) return;
  modified_ = modified;
  if (OnChange) OnChange();
}

void TPageViewEditor::NewDocument() {
  Adopt(MakeDocument());
  fileName_.clear();
}

void TPageViewEditor::CaretToStart() {
  // The caret moves to offset 0 of doc_->Body().First() with no selection, and both scroll bars
  // return to the start.
  doc_->Cursor = TWPPosition{doc_->Body().First(), 0};
  doc_->ClearSelection();
  view_->verticalScrollBar()->setValue(0);
  view_->horizontalScrollBar()->setValue(0);
}

void TPageViewEditor::ApplyStartSettings(const TEditorSettings& s) {
  start_ = s;
  doc_->Settings().WordWrap = s.Wordwrap;
  doc_->SettingsChanged();
  const auto policy = [](bool on) { return on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff; };
  // A Scrollbars value of 0 allows both bars as needed, 1 only the horizontal bar and 3 only the
  // vertical bar. Any other value hides both.
  view_->setHorizontalScrollBarPolicy(policy(s.Scrollbars == 0 || s.Scrollbars == 1));
  view_->setVerticalScrollBarPolicy(policy(s.Scrollbars == 0 || s.Scrollbars == 3));
  Changed();
}

// Showing the end-of-document line clears wpNoEndOfDocumentLine. The document is re-laid out only
// when the options actually change.
void TPageViewEditor::SetViewFlags(bool grayLines, bool endOfDocumentLine) {
  auto& v = doc_->Settings().ViewOptions;
  const auto old = v;
  v = grayLines ? (v | wpShowGridlines) : (v & ~wpShowGridlines);
  v = endOfDocumentLine ? (v & ~wpNoEndOfDocumentLine) : (v | wpNoEndOfDocumentLine);
  if (v != old) {
    doc_->SettingsChanged();
    view_->DocumentChanged();
  }
}

bool TPageViewEditor::WordWrap() const {
  return doc_->Settings().WordWrap;
}

void TPageViewEditor::SetWordWrap(bool on) {
  if (doc_->Settings().WordWrap == on) return;
  doc_->Settings().WordWrap = on;
  doc_->SettingsChanged();
  view_->DocumentChanged();
}

TEditorStatus TPageViewEditor::Status() {
  TEditorStatus s;
  // The column is one-based because the caret offset is zero-based. An empty layout still reports
  // one page.
  s.Column = doc_->Cursor.Offset + 1;
  s.Pages = std::max(1, doc_->PageCount());
  s.Zoom = view_->Zoom();
  s.Words = doc_->WordCount();
  s.Modified = modified_;
  return s;
}

std::unique_ptr<IEditorHost> CreateEditorHost(QWidget* parent) {
  return std::make_unique<TPageViewEditor>(parent);
}

}  // namespace lumaro
