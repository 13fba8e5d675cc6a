// The layout layer of the engine: lazy formatting, pagination, page queries and
// painting entry points.
#include "layout/WPRtfPA.h"

#include <algorithm>

#include "platform/WPFreeTypeMeasurer.h"

namespace lumaro {

// Everything below is built in this sequence because each part keeps a reference to the parts
// before it: the cache measures with the measurer, the formatter reads the cache, the paginator
// drives the formatter and the painter uses both.
TWPRTFTextPaint::TWPRTFTextPaint(IWPMeasurer* measurer) {
  if (!measurer) {
    ownMeasurer_ = std::make_unique<TWPFreeTypeMeasurer>(1440, 1440);
    measurer = ownMeasurer_.get();
  }
  measurer_ = measurer;
  cache_ = std::make_unique<TWPMetricsCache>(*measurer_, Header());
  formatter_ = std::make_unique<TWPLineFormatter>(*this, *cache_, settings_);
  paginator_ = std::make_unique<TWPPaginator>(*formatter_);
  painter_ = std::make_unique<TWPPainter>(*formatter_, *paginator_);
}

TWPRTFTextPaint::~TWPRTFTextPaint() = default;

void TWPRTFTextPaint::SettingsChanged() {
  ReformatAll();
}

// Clearing drops the cached metrics and resets the paginated flag, so the next page query or
// DocumentHeight runs a full pass.
void TWPRTFTextPaint::OnCleared() {
  cache_->Reset();
  paginated_ = false;
}

void TWPRTFTextPaint::OnLoaded() {
  ReformatAll();
}

// Only the flag is reset: Paginate then passes -1 instead of changedFrom, so the next pass starts
// from the first page.
void TWPRTFTextPaint::OnParagraphRemoved(TParagraph*) {
  paginated_ = false;
}

void TWPRTFTextPaint::MeasureParagraph(TParagraph* par) {
  if (!par) {
    cache_->Select(CurAttr);
    return;
  }
  // UINT32_MAX makes sure the first character's attribute is always selected; after that, each run
  // of equal attribute indexes is selected once. For example, attributes 3,3,5,5 select 3 and 5,
  // and then the end attribute.
  uint32_t last = UINT32_MAX;
  for (int32_t i = 0; i < par->Length(); ++i) {
    const uint32_t a = par->AttrIndex(i);
    if (a != last) cache_->Select(a);
    last = a;
  }
  cache_->Select(par->EndAttrIndex());
}

int TWPRTFTextPaint::FormatParagraph(TParagraph* par, bool compare) {
  // While a batch formats or paginates (busy_), a nested call answers wpchNone and formats
  // nothing.
  if (!par || busy_) return wpchNone;
  return FormatOne(*par, compare);
}

int TWPRTFTextPaint::FormatOne(TParagraph& par, bool compare) {
  ++formatted_;
  const int code = formatter_->FormatParagraph(par, compare);
  if (OnParagraphFormatted) OnParagraphFormatted(par);
  return code;
}

int64_t TWPRTFTextPaint::LaidOutHeight(const TParagraph& par) const {
  // Heights are known only for body paragraphs after a pass; -1 tells ReformatAfterEdit to compare
  // against a value no real height has.
  if (!paginated_ || par.Chain() != &Body()) return -1;
  const TParagraph* next = par.Next();
  int64_t end;
  if (!next)
    end = paginator_->DocumentHeight();
  else if (!(next->Flags & pfReformat))
    end = int64_t{next->Line(0).Top} - next->Line(0).SpaceAbove;
  else
    return -1;
  // Where it started: below the previous paragraph (or its table row). Its own
  // first line may be gone.
  int64_t start = 0;
  // If the previous paragraph still waits for formatting, its line tops are stale, so the start is
  // unknown.
  if (const TParagraph* prev = par.Prev()) {
    if (prev->Flags & pfReformat) return -1;
    const TLine& last = *prev->Lines().rbegin();
    start = int64_t{last.Top} + last.Height + last.SpaceBelow;
    // Cells of a row share a top, and the last line of one cell need not be the lowest, so the
    // row's bottom plus the last cell's space below is used instead.
    if (const TWPRowInfo* row = prev->IsCell() ? paginator_->RowOf(prev->SeqNr) : nullptr) {
      const TParagraph* lastCell = Body().At(row->LastPar);
      start = row->Top + row->Height + (lastCell ? lastCell->Lines().back().SpaceBelow : 0);
    }
  }
  // The distance to the next paragraph, less the room pagination inserted
  // between its lines: the sum of the heights it had.
  int64_t h = end - start;
  // For example, with end 5000, start 2000 and lines carrying 100 and 200 of inserted space, the
  // height is 2700.
  for (const TLine& l : par.Lines()) h -= int64_t{l.SpaceAbove} + l.SpaceBelow;
  return h;
}

int TWPRTFTextPaint::ReformatAfterEdit(TParagraph* par) {
  if (!par) return wpchNone;
  // Editing may have dropped emptied lines, so the old lines alone do not tell
  // whether the paragraph's height changed: compare with where it was laid out.
  const int64_t before = LaidOutHeight(*par);
  int code = FormatParagraph(par, true);
  int64_t after = 0;
  for (const TLine& l : par->Lines()) after += l.Height;
  // A changed total height needs at least wpchLineCount, even when the line-by-line comparison saw
  // no change.
  if (before != after && code < wpchLineCount) code = wpchLineCount;
  if (code >= wpchLineHeight || par->IsCell()) {
    // Incremental pagination from this paragraph only happens for a body paragraph after a
    // previous pass; header, footer or unpaginated cases get a full pass.
    if (par && par->Chain() == &Body() && paginated_)
      Paginate(par->SeqNr);
    else
      Paginate();
  }
  return code;
}

bool TWPRTFTextPaint::ComputeLineHeight(TParagraph* par, int32_t line) {
  if (!par || line < 0 || line >= par->LineCount()) return false;
  return formatter_->ComputeLineHeight(*par, line, par->Line(line));
}

int64_t TWPRTFTextPaint::NextTabPosition(TParagraph* par, int32_t line, int64_t x, int32_t index) {
  if (!par) return x;
  return formatter_->NextTabPosition(*par, line, x, index);
}

int32_t TWPRTFTextPaint::CharToX(const TParagraph* par, int32_t line, int32_t index) {
  return par ? formatter_->CharToX(*par, line, index) : 0;
}

int32_t TWPRTFTextPaint::XToChar(const TParagraph* par, int32_t line, int32_t x) {
  return par ? formatter_->XToChar(*par, line, x) : 0;
}

int64_t TWPRTFTextPaint::WindowHeight() const {
  // The result is at least 1, so the multiples used as formatting targets (4 * WindowHeight) are
  // never zero.
  if (settings_.WindowHeight > 0) return settings_.WindowHeight;
  return std::max(1, formatter_->ToY(Header().LayoutHeight()));
}

int32_t TWPRTFTextPaint::FirstPending() const {
  const TWPParagraphChain& body = Body();
  for (int32_t p = 0; p < body.Count(); ++p)
    if (body.At(p)->Flags & pfReformat) return p;
  // Count() means nothing is pending.
  return body.Count();
}

bool TWPRTFTextPaint::HasPending() const {
  return FirstPending() < Body().Count();
}

void TWPRTFTextPaint::FormatRange(int32_t from, int64_t untilHeight) {
  TWPParagraphChain& body = Body();
  int64_t h = 0;
  for (int32_t p = from; p < body.Count(); ++p) {
    TParagraph* par = body.At(p);
    if (par->Flags & pfReformat) FormatOne(*par, false);
    for (const TLine& l : par->Lines()) h += l.Height;
    // A table row is laid out as a whole.
    if (h >= untilHeight && !(par->IsCell() && (par->Flags & pfCellNext))) break;
  }
}

void TWPRTFTextPaint::ReformatAll() {
  if (busy_) return;
  busy_ = true;
  // Geometry is updated before marking, so that every paragraph is formatted against the new page
  // geometry.
  formatter_->UpdateGeometry();
  for (int32_t p = 0; p < Body().Count(); ++p) Body().At(p)->Flags |= pfReformat;
  for (int32_t i = 0; i < HeaderFooters().Count(); ++i) {
    TWPParagraphChain& c = HeaderFooters().Item(i)->Chain();
    for (int32_t p = 0; p < c.Count(); ++p) c.At(p)->Flags |= pfReformat;
  }
  // Only the first four window heights are formatted here; the rest stays marked for
  // FormatPending, EnsureFormatted or PageInfo.
  FormatRange(0, 4 * WindowHeight());
  // Cleared before Paginate, which returns early while busy_ is set.
  busy_ = false;
  Paginate();
}

void TWPRTFTextPaint::FormatPending(bool measure) {
  if (busy_) return;
  busy_ = true;
  TWPParagraphChain& body = Body();
  const int32_t first = FirstPending();
  const int32_t waiting = body.Count() - first;
  const bool progress = waiting > 100;
  if (progress) Progress.Begin(waiting);
  for (int32_t p = first; p < body.Count(); ++p) {
    TParagraph* par = body.At(p);
    // Paragraphs after the first pending one may already be formatted and are skipped.
    if (!(par->Flags & pfReformat)) continue;
    if (measure) MeasureParagraph(par);
    FormatOne(*par, false);
    // The step is reported every 256 paragraphs, counted from the first pending one.
    if (progress && (p & 255) == 0) Progress.Step(p - first);
  }
  if (progress) Progress.End();
  busy_ = false;
  Paginate();
}

void TWPRTFTextPaint::EnsureFormatted(int64_t bottom) {
  if (!paginated_) Paginate();
  // Each round formats the missing distance plus one window height from the first pending
  // paragraph, then paginates so that DocumentHeight grows. The loop stops when layout is
  // complete, deep enough, nothing is pending, or busy.
  while (!paginator_->Complete() && paginator_->DocumentHeight() < bottom && !busy_) {
    const int32_t first = FirstPending();
    if (first >= Body().Count()) break;
    busy_ = true;
    FormatRange(first,
                std::max<int64_t>(bottom - paginator_->DocumentHeight(), 0) + WindowHeight());
    busy_ = false;
    Paginate();
  }
}

int64_t TWPRTFTextPaint::Paginate() {
  return Paginate(-1);
}

int64_t TWPRTFTextPaint::Paginate(int32_t changedFrom) {
  if (busy_) return paginator_->DocumentHeight();
  busy_ = true;
  // The header and footer choice asks for the page count; until a pass has
  // counted, the last count (or one page) stands in for it so that the choice
  // does not count lines once per page.
  if (CachedPageCount < 0) CachedPageCount = KnownPageCount();
  const int32_t end = FirstPending();
  // Pagination reaches only up to the first pending paragraph, whose tops are current. changedFrom
  // counts only after an earlier pass.
  const int64_t height = paginator_->Paginate(Body(), end, paginated_ ? changedFrom : -1);
  const int32_t pages = std::max<int32_t>(1, static_cast<int32_t>(paginator_->Pages().size()));
  if (paginator_->Complete()) {
    CachedPageCount = pages;
  } else {
    // An estimate from the share of the text laid out so far.
    const int64_t done = std::max<int64_t>(1, Body().StartOf(end));
    // The estimate scales the pages by total length over laid-out length: 3 pages covering 1000 of
    // 5000 characters give 15. It is never below the pages found, and done is at least 1, which
    // avoids division by zero.
    CachedPageCount = static_cast<int32_t>(
        std::clamp<int64_t>(pages * Body().TotalLength() / done, pages, INT32_MAX));
  }
  paginated_ = true;
  busy_ = false;
  return height;
}

int32_t TWPRTFTextPaint::PageCount() {
  // This can format the whole remaining document before answering.
  if (HasPending() || !paginated_) FormatPending();
  return std::max<int32_t>(1, static_cast<int32_t>(paginator_->Pages().size()));
}

int32_t TWPRTFTextPaint::KnownPageCount() const {
  return std::max<int32_t>(1, static_cast<int32_t>(paginator_->Pages().size()));
}

const TWPPageInfo* TWPRTFTextPaint::PageInfo(int32_t page) {
  if (page < 0) return nullptr;
  if (!paginated_) Paginate();
  // Lay out until the page is complete (its successor exists) or everything is.
  while (!paginator_->Complete() && static_cast<int32_t>(paginator_->Pages().size()) <= page + 1 &&
         !busy_) {
    const int32_t first = FirstPending();
    if (first >= Body().Count()) break;
    busy_ = true;
    FormatRange(first, 4 * WindowHeight());
    busy_ = false;
    Paginate();
  }
  const auto& pages = paginator_->Pages();
  return page < static_cast<int32_t>(pages.size()) ? &pages[static_cast<size_t>(page)] : nullptr;
}

bool TWPRTFTextPaint::PageQuery(int32_t page, TParagraph*& par, int32_t& line) {
  const TWPPageInfo* info = PageInfo(page);
  if (!info) return false;
  par = Body().At(info->FirstPar);
  line = info->FirstLine;
  return par != nullptr && line < par->LineCount();
}

int64_t TWPRTFTextPaint::DocumentHeight() {
  if (!paginated_) Paginate();
  return paginator_->DocumentHeight();
}

bool TWPRTFTextPaint::LineAt(int32_t x, int64_t y, TParagraph*& par, int32_t& line) {
  EnsureFormatted(y + 1);
  TWPParagraphChain& body = Body();
  // Only paragraphs before the first pending one are searched, since their tops are current; the
  // value is at least 1, so paragraph 0 is always a candidate.
  const int32_t end = std::max(1, FirstPending());
  if (body.Empty()) return false;
  auto top = [](const TParagraph* p, int32_t li) {
    return int64_t{p->Line(li).Top} - p->Line(li).SpaceAbove;
  };
  // Tops grow along the chain (cells of a row share theirs).
  int32_t lo = 0, hi = std::min(end, body.Count()) - 1;
  while (lo < hi) {
    // Rounding mid up keeps the search moving when hi == lo + 1. When y lies above every top, lo
    // stays 0.
    const int32_t mid = (lo + hi + 1) / 2;
    if (top(body.At(mid), 0) <= y)
      lo = mid;
    else
      hi = mid - 1;
  }
  par = body.At(lo);
  if (par->IsCell()) {
    // Pick the cell of the row under x.
    const TWPRowInfo* row = paginator_->RowOf(par->SeqNr);
    if (row) {
      // Each cell of the row is tested by its first line's area; the last matching cell wins, and
      // without a match the paragraph found by the search stays.
      for (int32_t q = row->FirstPar; q <= row->LastPar && q < body.Count(); ++q) {
        TParagraph* cell = body.At(q);
        const TWPLineBox box = formatter_->LineBox(*cell, 0);
        if (x >= box.AreaLeft && x < box.AreaRight) par = cell;
      }
    }
  }
  line = 0;
  while (line + 1 < par->LineCount() && top(par, line + 1) <= y) ++line;
  return true;
}

void TWPRTFTextPaint::PaintPage(Canvas& canvas, int32_t page, const TWPPaintOptions& options) {
  // PageInfo formats and paginates until the page exists; an index out of range paints nothing.
  if (!PageInfo(page)) return;
  painter_->PaintPage(canvas, page, options);
}

void TWPRTFTextPaint::PaintRect(Canvas& canvas, const TWPRect& rect,
                                const TWPPaintOptions& options) {
  if (busy_ || rect.IsEmpty()) return;
  // One window height of extra layout below the rectangle means lines near its bottom edge are
  // already laid out.
  EnsureFormatted(int64_t{rect.Bottom} + WindowHeight());
  painter_->PaintView(canvas, rect, options);
}

}  // namespace lumaro
