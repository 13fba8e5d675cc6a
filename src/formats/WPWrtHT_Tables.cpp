// The HTML writer's tables: the column grid of all rows' edges, rows and cells.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "formats/WPReadHT.h"
#include "formats/WPWrtHT.h"
#include "formats/WPWrtHT_Values.h"
#include "model/WPTables.h"

namespace lumaro {

using namespace htmlwrite;

// A cell that starts a row: the first of a run, or one after the end of a row.
static bool StartsRow(const TParagraph& p) {
  // A paragraph starts a row when it has no pfCellPrev flag, has no predecessor, or its
  // predecessor lacks pfCellNext.
  return !(p.Flags & pfCellPrev) || !p.Prev() || !(p.Prev()->Flags & pfCellNext);
}

std::vector<int32_t> TWPHTMLWriter::TableGrid(const TParagraph& first) {
  // The grid starts at 0 and gets every cell's right edge, capped at kFullCellWidth, across all
  // rows. The walk stops at the first paragraph that is not a cell of the same table. Rows of
  // 85+170 and 127+128 give 0, 85, 127, 255.
  std::vector<int32_t> grid{0};
  const int32_t nr = first.Cell ? first.Cell->TableNr : 0;
  int32_t x = 0;
  for (const TParagraph* p = &first; p && p->IsCell() && p->Cell && p->Cell->TableNr == nr;
       p = p->Next()) {
    if (p != &first && StartsRow(*p)) x = 0;
    x = std::min(kFullCellWidth, x + p->Cell->Width);
    grid.push_back(x);
  }
  std::sort(grid.begin(), grid.end());
  grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
  return grid;
}

// A share of the table width as a percentage precise enough to give the share
// back: "33.33".
static std::string Percent(int32_t share) {
  char buf[16];
  // Two decimals, then trailing zeros and a bare point are removed: 85 gives "33.33", 255 gives
  // "100".
  std::snprintf(buf, sizeof buf, "%.2f", share * 100.0 / kFullCellWidth);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

int TWPHTMLWriter::CellStart(const TParagraph& par) {
  const TWPCell* cell = par.Cell.get();
  // The first cell of a table closes open lists, paragraphs and pre blocks, then writes the
  // wrapping div, the table and its column group.
  if (!Open(kbTable)) {
    if (int r = CloseWhile(kbList | kbPar | kbPre)) return r;
    int32_t left = 0, right = 0;
    if (cell)
      if (const auto* t = static_cast<const TWPTable*>(Engine->Tables.Find(cell->TableNr))) {
        left = std::max(0, t->LeftIndent);
        right = std::max(0, t->RightIndent);
      }
    const int32_t tw = Engine->Header().TextWidth();
    std::string align = "center";
    int64_t width = 100;
    if (left > 0 || right > 0) {
      // Only a right indent aligns left, both indents center, only a left indent aligns right. The
      // width is the share left by the indents: text width 9000 with 900 on each side gives 80%,
      // clamped to 1–100; with no text width it stays 100.
      align = left == 0 ? "left" : right > 0 ? "center" : "right";
      if (tw > 0)
        width = std::clamp<int64_t>(std::llround(100.0 * (tw - left - right) / tw), 1, 100);
    }
    std::string s = "<div align=\"" + align + "\">\r\n<table BORDER=\"" +
                    (par.Border.Present() ? "1" : "0") + "\" width = \"" + std::to_string(width) +
                    "%\">";
    // Rows may have different edges: the columns are those of all rows' edges,
    // and every cell spans the columns between its own.
    grid_ = TableGrid(par);
    s += "<colgroup>";
    for (size_t i = 1; i < grid_.size(); ++i)
      s += "<col width=\"" + Percent(grid_[i] - grid_[i - 1]) + "%\">";
    s += "</colgroup>\r\n";
    if (int r = Emit(s)) return r;
    Push("</table></div>\r\n", kbTable);
  }
  // A cell without pfCellPrev begins a new row, so the previous row's cell and row are closed.
  if (Open(kbRow) && !(par.Flags & pfCellPrev))
    if (int r = CloseWhile(kbCell | kbRow)) return r;
  if (!Open(kbRow)) {
    if (int r = Emit("<tr>")) return r;
    Push("</tr>\r\n", kbRow);
    rowX_ = 0;
  }
  // rowX_ advances even for covered cells, so the cells after them keep their columns.
  const int32_t from = rowX_;
  if (cell) rowX_ = std::min(kFullCellWidth, rowX_ + cell->Width);
  if (cell && cell->Covered) return wpioOK;
  std::string s = "<td";
  if (cell) {
    // Width relative to 255, rounded: 85 gives 33%.
    const int pct = static_cast<int>(std::lround(cell->Width * 100.0 / 255.0));
    s += " WIDTH=\"" + std::to_string(pct) + "%\"";
    // COLSPAN counts grid columns between the cell's two edges: with the grid 0, 85, 127, 255, a
    // cell from 0 to 127 spans 2, and the span is never below 1.
    const auto first = std::lower_bound(grid_.begin(), grid_.end(), from);
    const auto last = std::lower_bound(grid_.begin(), grid_.end(), rowX_);
    const auto span = std::max<std::ptrdiff_t>(1, last - first);
    if (span > 1) s += " COLSPAN=\"" + std::to_string(span) + "\"";
    // RowSpan counts the extra rows, so ROWSPAN is one more.
    if (cell->RowSpan > 0) s += " ROWSPAN=\"" + std::to_string(cell->RowSpan + 1) + "\"";
  }
  if (par.ParColor != 0 || par.ParShading != 0) {
    // A colour with no shading is used at full strength (100%).
    const int pct = par.ParShading ? par.ParShading : 100;
    s += " BGCOLOR=\"" + Rgb(Engine->ShadeColor(par.ParColor, pct)) + "\"";
  }
  if (par.Alignment != paralLeft) s += std::string(" ALIGN=\"") + AlignWord(par.Alignment) + "\"";
  if (par.Flags & pfCellVCenter) s += " VALIGN=\"MIDDLE\"";
  if (par.Flags & pfCellVBottom) s += " VALIGN=\"BOTTOM\"";
  s += '>';
  if (int r = Emit(s)) return r;
  Push("</td>", kbCell);
  if (par.Empty()) pendingNbsp_ = true;
  return wpioOK;
}

}  // namespace lumaro
