// Pagination: break decisions (first phase) and the room of page views and gaps
// (second phase).
#include "layout/WPPaginator.h"

#include <algorithm>

#include "layout/WPLayoutRules.h"
#include "model/WPParChain.h"
#include "model/WPRtfTxt.h"
#include "model/WPTables.h"

namespace lumaro {
namespace {

// A paragraph's height as pagination stacks it: the plain sum of its line heights.
int64_t LinesHeight(const TParagraph& par) {
  int64_t h = 0;
  for (const TLine& l : par.Lines()) h += l.Height;
  return h;
}

// Saturates at the int32 limits, so an oversized coordinate is pinned rather than wrapped.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// The gap between page views is twice YOffset (negative counts as 0), converted as a y distance.
// Normal layout has no gap.
int32_t TWPPaginator::Gap() const {
  const TWPLayoutSettings& s = f_.Settings();
  if (s.LayoutMode == wplayNormal) return 0;
  return f_.ToY(2 * int64_t{std::max(0, s.YOffset)});
}

// The PrintHeaderFooter setting filters by page first (page 0 is the first page). An item with no
// text then counts as absent, so it takes no room.
TWPSpecialTextProperty* TWPPaginator::HeaderFooterFor(int32_t page, TWPPagePropertyKind kind,
                                                      bool isLast) const {
  switch (f_.Settings().PrintHeaderFooter) {
    case wprNever:
      return nullptr;
    case wprNotOnFirstPage:
      if (page == 0) return nullptr;
      break;
    case wprOnlyOnFirstPage:
      if (page > 0) return nullptr;
      break;
    default:
      break;
  }
  TWPSpecialTextProperty* item = f_.Document().HeaderFooterForPage(page, kind, isLast);
  return item && item->HasText() ? item : nullptr;
}

// Stacks the lines of every header and footer chain from 0 with no extra space and stores the
// total in TextHeight, which HeaderTaken and FooterTaken read. A paragraph is formatted when it is
// flagged pfReformat or its first line has no height yet.
void TWPPaginator::FormatHeaderFooters() {
  TWPHeaderFooterCollection& items = f_.Document().HeaderFooters();
  for (int32_t i = 0; i < items.Count(); ++i) {
    TWPParagraphChain& chain = items.Item(i)->Chain();
    int64_t y = 0;
    for (int32_t p = 0; p < chain.Count(); ++p) {
      TParagraph* par = chain.At(p);
      if (par->Flags & pfReformat || par->Line(0).Height == 0) f_.FormatParagraph(*par, false);
      for (TLine& l : par->Lines()) {
        l.Top = Clamp32(y);
        l.SpaceAbove = l.SpaceBelow = 0;
        y += l.Height;
      }
    }
    items.Item(i)->TextHeight = Clamp32(y);
  }
}

// The room is the header distance (at least 254 twips) plus the text height. Inside the page
// margins only the part beyond the top margin counts: 40 + 30 units against a 60-unit margin takes
// 10.
int32_t TWPPaginator::HeaderTaken(const TWPSpecialTextProperty* item) const {
  if (!item) return 0;
  const TTextHeader& h = f_.Document().Header();
  const int64_t height = int64_t{f_.ToY(std::max(h.MarginHeader(), 254))} + item->TextHeight;
  if (h.PrintHeaderFooterInPageMargins)
    return Clamp32(std::max<int64_t>(0, height - f_.ToY(h.TopMargin())));
  return Clamp32(height);
}

// Mirrors HeaderTaken, with the footer distance and the bottom margin.
int32_t TWPPaginator::FooterTaken(const TWPSpecialTextProperty* item) const {
  if (!item) return 0;
  const TTextHeader& h = f_.Document().Header();
  const int64_t height = int64_t{f_.ToY(std::max(h.MarginFooter(), 254))} + item->TextHeight;
  if (h.PrintHeaderFooterInPageMargins)
    return Clamp32(std::max<int64_t>(0, height - f_.ToY(h.BottomMargin())));
  return Clamp32(height);
}

// OnMeasurePage may change the height and margins of this one page; everything below uses the
// values it returns.
void TWPPaginator::StartPage(TWPPageInfo& page, int32_t index) {
  const TTextHeader& h = f_.Document().Header();
  int32_t pageHeight = h.LayoutHeight(), top = h.TopMargin(), bottom = h.BottomMargin();
  if (OnMeasurePage) OnMeasurePage(index, pageHeight, top, bottom);
  page.Header = HeaderFooterFor(index, wpIsHeader, false);
  page.Footer = HeaderFooterFor(index, wpIsFooter, false);
  page.PageHeight = f_.ToY(pageHeight);
  page.TopMargin = f_.ToY(top);
  page.BottomMargin = f_.ToY(bottom);
  int64_t headerTaken = HeaderTaken(page.Header);
  int64_t footerTaken = FooterTaken(page.Footer);
  // HeaderTaken and FooterTaken subtracted the document's margins. Adding those back and
  // subtracting this page's margins measures the overlap against the page actually used.
  if (h.PrintHeaderFooterInPageMargins) {
    // Measured against this page's margins (OnMeasurePage may change them).
    headerTaken = page.Header
                      ? std::max<int64_t>(0, headerTaken + f_.ToY(h.TopMargin()) - page.TopMargin)
                      : 0;
    footerTaken = page.Footer ? std::max<int64_t>(
                                    0, footerTaken + f_.ToY(h.BottomMargin()) - page.BottomMargin)
                              : 0;
  }
  page.BodyOffset = Clamp32(page.TopMargin + headerTaken);
  // Wide arithmetic: margins of a damaged file may exceed the page.
  const int64_t body =
      int64_t{page.PageHeight} - page.TopMargin - page.BottomMargin - headerTaken - footerTaken;
  // The body keeps at least 1 unit, so even an overfull page still has room for a line.
  page.BodyHeight = Clamp32(std::max<int64_t>(body, 1));
}

// Returns the page to repaginate from; 0 means from scratch. A restart needs the same chain as the
// last pass, at least two pages and a change after the first paragraph.
size_t TWPPaginator::RestartPage(const TWPParagraphChain& chain, int32_t end,
                                 int32_t changedFrom) const {
  if (changedFrom <= 0 || &chain != chain_ || pages_.size() < 2) return 0;
  // What moves as a whole with the changed paragraph: its table row and the
  // keep-with-next chain it ends. A page that starts before that unit, at a
  // paragraph that neither continues nor opens a chain and does not continue a
  // row, keeps its start whatever the change did.
  int32_t unit = std::min(changedFrom, chain.Count() - 1);
  while (unit > 0 && BoundToPrevious(chain.At(unit)->Flags, chain.At(unit - 1)->Flags)) --unit;
  size_t j = static_cast<size_t>(PageOf(unit, 0));
  // Walks back from the page that holds the unit until a page starts cleanly before it: at a first
  // line, not bound to its predecessor, not keep-with-next.
  while (j > 0) {
    const TWPPageInfo& page = pages_[j];
    const TParagraph* par = chain.At(page.FirstPar);
    const TParagraph* prev = chain.At(page.FirstPar - 1);
    if (par && prev && page.FirstLine == 0 && page.FirstPar < unit && page.FirstPar < end &&
        !BoundToPrevious(par->Flags, prev->Flags) && !(par->Flags & pfKeepNext))
      break;
    --j;
  }
  return j;
}

// The first phase sets line tops on a continuous y with no page room and records page starts and
// table rows; Positions then adds the room. Only paragraphs before end are touched.
int64_t TWPPaginator::Paginate(TWPParagraphChain& chain, int32_t end, int32_t changedFrom) {
  end = std::clamp(end, 0, chain.Count());
  const size_t startPage = RestartPage(chain, end, changedFrom);
  chain_ = &chain;
  complete_ = end == chain.Count();
  FormatHeaderFooters();

  int64_t y = 0, pageTop = 0;
  int32_t chainStart = -1;  // first paragraph of an open keep-with-next chain
  int32_t linesBefore = 0;
  int32_t from = 0;
  if (startPage == 0) {
    pages_.clear();
    rows_.clear();
    TWPPageInfo first;
    StartPage(first, 0);
    pages_.push_back(first);
  } else {
    // Pick up at the start of a page the change cannot have moved.
    const TWPPageInfo keep = pages_[startPage];
    // Pages from startPage on, and rows from its first paragraph on, are rebuilt. y, the page top
    // and the line count resume from the kept page.
    pages_.resize(startPage);
    rows_.erase(std::lower_bound(rows_.begin(), rows_.end(), keep.FirstPar,
                                 [](const TWPRowInfo& r, int32_t v) { return r.FirstPar < v; }),
                rows_.end());
    TWPPageInfo page;
    page.FirstPar = keep.FirstPar;
    StartPage(page, static_cast<int32_t>(startPage));
    page.ContTop = keep.ContTop;
    page.ShiftBefore = keep.ShiftBefore;
    page.ManualIndex = keep.ManualIndex;
    pages_.push_back(page);
    from = keep.FirstPar;
    y = pageTop = keep.ContTop;
    linesBefore = chain.At(from)->LinesBefore;
  }

  // pageTop is read from the line's Top, so that Top must be set before the call. Only soft breaks
  // mark the line with lfPageBreak.
  auto newPage = [&](int32_t p, int32_t li, bool hard) {
    TParagraph* par = chain.At(p);
    TWPPageInfo page;
    page.FirstPar = p;
    page.FirstLine = li;
    page.HardBreak = hard;
    StartPage(page, static_cast<int32_t>(pages_.size()));
    pageTop = par->Line(li).Top;
    page.ContTop = pageTop;
    pages_.push_back(page);
    if (!hard) par->Line(li).LineFlags |= lfPageBreak;
  };
  auto atPageStart = [&](int32_t p, int32_t li) {
    return pages_.back().FirstPar == p && pages_.back().FirstLine == li;
  };
  auto needsBreak = [&](int32_t p, int32_t li, int64_t height) {
    return NeedsPageBreak(y, height, pageTop, pages_.back().BodyHeight, atPageStart(p, li));
  };
  // Starts the page a break needed at paragraph p line li calls for, where the
  // keep rules put it.
  auto breakPage = [&](int32_t p, int32_t li, TParFlags flags) {
    // PageBreakSite chooses the paragraph and line where the new page starts, from the overflow
    // point, the keep flags and the start of an open keep chain.
    TWPPageBreakCase c;
    c.Overflow = {p, li};
    c.KeepTogether = flags & pfKeep;
    c.KeepWithNext = flags & pfKeepNext;
    c.ParTop = chain.At(p)->Line(0).Top;
    c.ParStartsPage = atPageStart(p, 0);
    c.ChainStart = chainStart;
    if (chainStart >= 0) {
      c.ChainTop = chain.At(chainStart)->Line(0).Top;
      c.ChainStartsPage = atPageStart(chainStart, 0);
    }
    c.PageTop = pageTop;
    const TWPLinePos site = PageBreakSite(c);
    newPage(site.Par, site.Line, false);
  };

  for (int32_t p = from; p < end; ++p) {
    TParagraph* par = chain.At(p);
    if (StartsPageByHardBreak(par->Flags, p)) {
      // A hard break that already falls at a page start adds no page; the current page is marked
      // hard and its soft-break flag is cleared.
      if (atPageStart(p, 0)) {
        pages_.back().HardBreak = true;
        par->Line(0).LineFlags &= static_cast<uint16_t>(~lfPageBreak);
      } else {
        // Set before newPage, which reads this Top as the new page top.
        par->Line(0).Top = Clamp32(y);
        newPage(p, 0, true);
      }
    }
    // Cells p through last form a row. It is placed as one unit whose height is that of the
    // tallest cell.
    if (par->IsCell()) {
      TParagraph* lastCell = RowLastCell(par);
      // Damaged row flags never make the pass go backwards.
      const int32_t last = std::max(p, std::min(end - 1, lastCell ? lastCell->SeqNr : p));
      int64_t rowH = 0;
      for (int32_t q = p; q <= last; ++q) rowH = std::max(rowH, LinesHeight(*chain.At(q)));
      // Every cell's first line gets the row top before the break test, so breakPage and newPage
      // read the right value.
      for (int32_t q = p; q <= last; ++q) chain.At(q)->Line(0).Top = Clamp32(y);
      // A row is never split; a row taller than a page overruns it.
      if (needsBreak(p, 0, rowH)) breakPage(p, 0, 0);
      for (int32_t q = p; q <= last; ++q) {
        TParagraph* cell = chain.At(q);
        cell->LinesBefore = linesBefore;
        linesBefore += cell->LineCount();
        const int64_t cellH = LinesHeight(*cell);
        // Each cell's text is offset inside the row by CellTextOffset, which uses the cell flags,
        // the row height and the cell height.
        int64_t cy = y + CellTextOffset(cell->Flags, rowH, cellH);
        for (int32_t li = 0; li < cell->LineCount(); ++li) {
          TLine& line = cell->Line(li);
          line.Top = Clamp32(cy);
          line.SpaceAbove = line.SpaceBelow = 0;
          // Within a row, lfPageBreak stays only on a line that starts the current page in a later
          // cell.
          if (!(q == pages_.back().FirstPar && li == pages_.back().FirstLine && q > p))
            line.LineFlags &= static_cast<uint16_t>(~lfPageBreak);
          cy += line.Height;
        }
      }
      // Keep the flag on the row's first line when it starts a page.
      if (atPageStart(p, 0) && !pages_.back().HardBreak) par->Line(0).LineFlags |= lfPageBreak;
      // The row's top is unshifted here; Positions adds the same shift its first line gets.
      rows_.push_back({p, last, y, Clamp32(rowH)});
      y += rowH;
      chainStart = KeepChainAfter(chainStart, p, chain.At(last)->Flags & pfKeepNext);
      // Moves p to the last cell; the loop's ++p then continues after the row.
      p = last;
      continue;
    }
    par->LinesBefore = linesBefore;
    linesBefore += par->LineCount();
    for (int32_t li = 0; li < par->LineCount(); ++li) {
      TLine& line = par->Line(li);
      line.Top = Clamp32(y);
      line.SpaceAbove = line.SpaceBelow = 0;
      // Clears a stale lfPageBreak unless this line opens the current page by a soft break.
      if (!atPageStart(p, li) || pages_.back().HardBreak)
        line.LineFlags &= static_cast<uint16_t>(~lfPageBreak);
      const int64_t h = line.Height;
      if (needsBreak(p, li, h)) {
        bool fits = false;
        // When line spacing may be what pushes the line past the body end, the line is measured
        // again without that spacing; if it fits that way, no break is made. SpaceBetween and the
        // flags are restored at once, so the paragraph keeps its settings.
        if (LineSpacingMayPassBodyEnd(par->SpaceBetween, li)) {
          TLine plain = line;
          const int32_t sb = par->SpaceBetween;
          const TParFlags fl = par->Flags;
          par->SpaceBetween = 0;
          par->Flags &= ~pfMultSpace;
          f_.ComputeLineHeight(*par, li, plain);
          par->SpaceBetween = sb;
          par->Flags = fl;
          fits = !PassesBodyEnd(y, plain.Height, pageTop, pages_.back().BodyHeight);
        }
        if (!fits) breakPage(p, li, par->Flags);
      }
      y += h;
    }
    chainStart = KeepChainAfter(chainStart, p, par->Flags & pfKeepNext);
  }
  Positions(chain, end, startPage);
  return height_;
}

// Second phase: walks lines from the start page, sets PageIndex, and adds room above each page's
// first line and below its last. The room builds up in shift, so every later line and row moves
// down by it.
void TWPPaginator::Positions(TWPParagraphChain& chain, int32_t end, size_t startPage) {
  const TWPLayoutSettings& s = f_.Settings();
  const bool pageView = s.PageView();
  const int32_t gap = Gap();
  const int32_t half = gap / 2;
  size_t k = startPage;
  // Shift and the manual page count resume from the values stored on the kept page during an
  // earlier pass.
  int64_t shift = pages_[k].ShiftBefore;
  int64_t maxBottom = 0;
  int32_t manualIndex = pages_[k].ManualIndex;
  const int32_t from = pages_[k].FirstPar;
  // Resumes at the first row whose first paragraph is at or after from.
  size_t row = static_cast<size_t>(
      std::lower_bound(rows_.begin(), rows_.end(), from,
                       [](const TWPRowInfo& r, int32_t v) { return r.FirstPar < v; }) -
      rows_.begin());
  int64_t pageBottom = 0;  // lowest line bottom on the current page
  height_ = 0;
  // With no paragraphs, page view still gets one full page plus the gap.
  if (end == 0) {
    if (!pages_.empty()) {
      pages_[0].BodyTop = pageView ? half + pages_[0].BodyOffset : 0;
      pages_[0].PageTop = pageView ? half : 0;
      height_ = pageView ? int64_t{pages_[0].PageHeight} + gap : 0;
    }
    return;
  }
  for (int32_t p = from; p < end; ++p) {
    TParagraph* par = chain.At(p);
    const int32_t lineCount = par->LineCount();
    for (int32_t li = 0; li < lineCount; ++li) {
      TLine& line = par->Line(li);
      bool first = false;
      if (k + 1 < pages_.size() && pages_[k + 1].FirstPar == p && pages_[k + 1].FirstLine == li) {
        ++k;
        first = true;
        if (pages_[k].HardBreak) ++manualIndex;
      } else if (k == startPage && p == from && li == pages_[k].FirstLine) {
        first = true;
      }
      // With wplayShowManualPageBreaks, PageIndex counts only hard breaks.
      line.PageIndex =
          s.LayoutMode == wplayShowManualPageBreaks ? manualIndex : static_cast<int32_t>(k);
      TWPPageInfo& page = pages_[k];
      if (first) {
        page.ShiftBefore = shift;
        page.ManualIndex = manualIndex;
      }
      // In page view the first line gets half the gap plus the body offset above it: gap 20 and
      // BodyOffset 96 give 106.
      if (first && pageView) line.SpaceAbove = half + page.BodyOffset;
      const int64_t before = line.Top;
      shift += line.SpaceAbove;
      line.Top = Clamp32(line.Top + shift);
      if (first) {
        page.BodyTop = line.Top;
        page.PageTop = pageView ? line.Top - page.BodyOffset : line.Top;
        pageBottom = line.Top;
      }
      // The row moves by the same amount as its first cell's first line.
      if (li == 0 && row < rows_.size() && rows_[row].FirstPar == p) {
        rows_[row].Top += line.Top - before;
        pageBottom = std::max(pageBottom, rows_[row].Top + rows_[row].Height);
        ++row;
      }
      pageBottom = std::max<int64_t>(pageBottom, int64_t{line.Top} + line.Height);
      maxBottom = std::max(maxBottom, pageBottom);
      // The last line of the page (the last cell's line for a table row).
      bool last;
      if (li + 1 < lineCount) {
        last = k + 1 < pages_.size() && pages_[k + 1].FirstPar == p &&
               pages_[k + 1].FirstLine == li + 1;
      } else if (p + 1 >= end) {
        last = true;
      } else {
        last = k + 1 < pages_.size() && pages_[k + 1].FirstPar == p + 1 &&
               pages_[k + 1].FirstLine == 0;
      }
      if (!last) continue;
      const bool endOfDoc = p + 1 >= end && li + 1 >= lineCount;
      // used is the distance from the page's body top to its lowest line bottom, row bottoms
      // included.
      const int64_t used = pageBottom - page.BodyTop;
      if (pageView) {
        const int64_t fullPage = int64_t{page.PageHeight} + gap;
        // The page takes exactly its paper height plus the gap.
        const int64_t below = fullPage - (page.BodyOffset + half) - used;
        // PageHeight 1056, gap 20, BodyOffset 96 and used 800 give 1076 - 106 - 800 = 170 below.
        // It is never less than half the gap, even when the body overruns the paper.
        line.SpaceBelow = Clamp32(std::max<int64_t>(below, half));
      } else if (s.LayoutMode == wplayPageGap) {
        line.SpaceBelow = gap;
      } else if (s.LayoutMode == wplayShowManualPageBreaks) {
        const bool hardNext = k + 1 < pages_.size() && pages_[k + 1].HardBreak;
        // Only a page followed by a hard break, or the document's end, gets the gap in this mode.
        line.SpaceBelow = (hardNext || endOfDoc) ? gap : 0;
      }
      // Room below the last line of a page lies under the whole row.
      const int64_t bottom = std::max<int64_t>(pageBottom, int64_t{line.Top} + line.Height);
      shift += line.SpaceBelow;
      // maxBottom ends as the total height that Paginate returns.
      maxBottom = std::max(maxBottom, bottom + line.SpaceBelow);
    }
  }
  height_ = maxBottom;
}

// Pages are sorted by (FirstPar, FirstLine); the result is the last page starting at or before the
// position. With starts (0,0) and (5,2), (5,1) gives page 0 and (5,2) gives page 1.
int32_t TWPPaginator::PageOf(int32_t seqNr, int32_t line) const {
  if (pages_.empty()) return 0;
  auto it = std::upper_bound(pages_.begin(), pages_.end(), std::make_pair(seqNr, line),
                             [](const std::pair<int32_t, int32_t>& v, const TWPPageInfo& pg) {
                               return v < std::make_pair(pg.FirstPar, pg.FirstLine);
                             });
  if (it == pages_.begin()) return 0;
  return static_cast<int32_t>(it - pages_.begin()) - 1;
}

// Finds the last row starting at or before seqNr, and returns it only when seqNr is not past the
// row's last cell.
const TWPRowInfo* TWPPaginator::RowOf(int32_t seqNr) const {
  auto it = std::upper_bound(rows_.begin(), rows_.end(), seqNr,
                             [](int32_t v, const TWPRowInfo& r) { return v < r.FirstPar; });
  if (it == rows_.begin()) return nullptr;
  --it;
  return seqNr <= it->LastPar ? &*it : nullptr;
}

}  // namespace lumaro
