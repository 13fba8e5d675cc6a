// Table row definitions of the RTF reader.
#include "formats/WPRtfRowDef.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "model/WPParChain.h"

namespace lumaro {

void TWPRtfRowDef::Clear() {
  cells_.clear();
  pending_ = TWPRtfCellDef{};
  mergeNext_ = false;
  largest_ = 0;
  Left = Gap = 0;
  Alignment = 0;
}

bool TWPRtfRowDef::AddEdge(int64_t edge) {
  const int32_t e = static_cast<int32_t>(std::clamp<int64_t>(edge, -INT32_MAX / 2, INT32_MAX / 2));
  if (mergeNext_ && !cells_.empty()) {
    // The merged cell's width goes to the cell before it.
    cells_.back().Edge = std::max(cells_.back().Edge, e);
    largest_ = std::max(largest_, e);
    pending_ = TWPRtfCellDef{};
    mergeNext_ = false;
    return true;
  }
  mergeNext_ = false;
  if (CellCount() >= kMaxCells) {
    pending_ = TWPRtfCellDef{};
    return false;
  }
  pending_.Edge = e;
  largest_ = cells_.empty() ? e : std::max(largest_, e);
  cells_.push_back(pending_);
  pending_ = TWPRtfCellDef{};
  return true;
}

std::vector<int64_t> TWPRtfRowDef::ContinuedEdges(int32_t cells) const {
  std::vector<int64_t> edges;
  if (cells_.empty()) return edges;
  for (int32_t i = 0; i < cells && i < CellCount(); ++i)
    edges.push_back(cells_[static_cast<size_t>(i)].Edge);
  const int64_t last = cells_.back().Edge;
  const int64_t before = cells_.size() > 1 ? cells_[cells_.size() - 2].Edge : Left;
  // A last cell of no width continues with half an inch.
  const int64_t width = last - before > 0 ? last - before : 720;
  for (int64_t e = last; static_cast<int32_t>(edges.size()) < cells;) {
    e += width;
    edges.push_back(e);
  }
  return edges;
}

int32_t TWPRtfRowDef::Share(int32_t index, int32_t used, int64_t width) const {
  const TWPRtfCellDef* c = Cell(index);
  if (!c) return 10;
  if (c->Share > 0) return c->Share;
  return EdgeShare(c->Edge, Left, width > 0 ? width : static_cast<int64_t>(largest_) - Left, used);
}

int32_t TWPRtfRowDef::EdgeShare(int64_t edge, int64_t left, int64_t span, int32_t used) {
  if ((edge == 0 && left >= 0) || span <= 0) return 10;
  const int64_t rel = std::max<int64_t>(0, edge - left);
  // Rounded to the nearest integer, halves away from zero. A cell that reaches
  // beyond the row keeps its own width.
  const int64_t share = (rel * 255 * 2 + span) / (span * 2);
  return static_cast<int32_t>(std::clamp<int64_t>(share - used, 1, 255));
}

void SetRowSpans(TWPParagraphChain& chain) {
  // Rows of one table, then from the last row up: below[l] counts the rows right
  // below that hold a covered cell with left edge l. Linear in the cells.
  std::vector<std::vector<TParagraph*>> rows;
  auto finish = [&rows]() {
    uint16_t below[256] = {};
    for (size_t r = rows.size(); r-- > 0;) {
      bool covered[256] = {};
      for (TParagraph* p : rows[r]) {
        TWPCell& c = *p->Cell;
        if (c.RowSpan > 0) c.RowSpan = std::max<uint16_t>(1, below[c.Left]);
        if (c.Covered) covered[c.Left] = true;
      }
      for (int l = 0; l < 256; ++l)
        below[l] = covered[l] ? static_cast<uint16_t>(std::min(below[l] + 1, 65535)) : 0;
    }
    rows.clear();
  };
  int32_t table = 0;
  for (int32_t i = 0; i < chain.Count(); ++i) {
    TParagraph* p = chain.At(i);
    if (!p->IsCell() || !p->Cell) {
      finish();
      continue;
    }
    if (rows.empty() || p->Cell->TableNr != table) {
      finish();
      table = p->Cell->TableNr;
      rows.emplace_back();
    } else if (!(p->Flags & pfCellPrev) || !p->Prev() || !(p->Prev()->Flags & pfCellNext)) {
      rows.emplace_back();
    }
    rows.back().push_back(p);
  }
  finish();
}

}  // namespace lumaro
