// Painting: draws formatted, paginated text through a Canvas: whole pages for
// printing and pictures, or a rectangle of the continuous view for the editor
// window (page areas, gaps, headers and footers). Each line is drawn in a fixed
// order: backgrounds and selection, bullet, text runs, objects, marks,
// underlines and strike-outs, borders.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layout/WPLineFormatter.h"
#include "layout/WPPaginator.h"
#include "model/WPCharacterAttr.h"
#include "platform/WPCanvas.h"

namespace lumaro {

struct TWPPaintOptions {
  // Paper output (printer, PDF, pictures): no selection, no marks, no grid lines,
  // no page-area colours; special-text looks only with AlsoUseForPrintout.
  bool Printing = false;
  TWPColor Paper = kWPWhite;
  TWPColor Desktop = TWPColor::Rgb(128, 128, 128);
  TWPColor Highlight = TWPColor::Rgb(0, 120, 215);
  TWPColor HighlightText = kWPWhite;
  TWPColor Gridline = TWPColor::Rgb(192, 192, 192);
  TWPColor Gray = TWPColor::Rgb(128, 128, 128);  // header and footer text in page views
  // Added to page numbers of page fields.
  int32_t PageNumberOffset = 0;
  // Pages of the document as fields show them (0: the paginated count).
  int32_t PageCount = 0;
};

// Where a line is painted and how.
struct TWPLinePaint {
  int32_t X = 0;          // canvas x of the text area's left edge
  int64_t Y = 0;          // canvas y of the line's top
  int32_t PageIndex = 0;  // for page fields
  bool Gray = false;      // header or footer text in a page view
  bool Printing = false;
  bool Selected = true;  // honour the document's selection
};

class TWPPainter {
 public:
  TWPPainter(TWPLineFormatter& formatter, TWPPaginator& paginator)
      : f_(formatter), pages_(paginator) {}

  // Paints page `pageIndex` with the paper's top-left corner at the canvas origin.
  void PaintPage(Canvas& canvas, int32_t pageIndex, const TWPPaintOptions& options);
  // Paints the part `rect` of the view (layout units, view coordinates: y counted
  // from the top of the document in the current layout mode, x from the window's
  // left edge). The canvas origin is the view origin.
  void PaintView(Canvas& canvas, const TWPRect& rect, const TWPPaintOptions& options);
  // Paints one line.
  void PaintLine(Canvas& canvas, TParagraph& par, int32_t lineIndex, const TWPLinePaint& where,
                 const TWPPaintOptions& options);

  // The text a gap shows before page `pageNumber` (counted from 1); default " N".
  std::function<std::u32string(int32_t pageNumber)> OnGetPageGapText;

  // Document colour-table entry as a canvas colour (index 0 is black).
  TWPColor ColorOf(int index) const;

 private:
  struct Run;
  void PaintChain(Canvas& canvas, TWPParagraphChain& chain, int32_t x, int64_t y, int32_t page,
                  bool gray, const TWPPaintOptions& options);
  void PaintPageBody(Canvas& canvas, int32_t pageIndex, int32_t x, int64_t y, bool gray,
                     const TWPPaintOptions& options, int64_t clipTop, int64_t clipBottom);
  void PaintHeaderFooter(Canvas& canvas, int32_t pageIndex, int32_t x, int64_t pageTop, bool gray,
                         const TWPPaintOptions& options);
  void PaintCell(Canvas& canvas, TParagraph& cell, const TWPLinePaint& where,
                 const TWPPaintOptions& options);
  void PaintBorders(Canvas& canvas, TParagraph& par, int32_t lineIndex, const TWPLineBox& box,
                    int32_t x, int64_t top, int32_t height, const TWPPaintOptions& options);
  void PaintObject(Canvas& canvas, TParagraph& par, int32_t pos, int32_t x, int32_t baseline,
                   int32_t width, const TWPLinePaint& where);
  void BorderLine(Canvas& canvas, TWPPoint a, TWPPoint b, int colorIndex, const TWPBorder& border,
                  const TWPPaintOptions& options);
  // Left edges of `text` in the slot's font from x, plus the right edge.
  std::vector<int32_t> Positions(const TWPMetricsSlot& slot, std::u32string_view text, int32_t x);
  const TCharacterAttr* SpecialAttr(const TAttr& a, bool printing) const;
  bool SelectionRange(const TParagraph& par, int32_t& from, int32_t& to) const;

  TWPLineFormatter& f_;
  TWPPaginator& pages_;
  std::vector<int32_t> adv_;
};

}  // namespace lumaro
