// A table row as RTF defines it (\trowd ... \cellx): cell right edges, the row's
// left edge and alignment, and per cell its borders, shading and vertical
// alignment; and the conversion of edges into the model's 255ths of the table
// width.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/WPParagraph.h"

namespace lumaro {

class TWPParagraphChain;

struct TWPRtfCellDef {
  int32_t Edge = 0;  // right edge, twips from the row's reference
  TWPBorder Border;
  uint8_t ShadingColor = 0;
  uint8_t Shading = 0;  // percent
  bool ShadingGiven = false;
  bool ShadingColorGiven = false;
  uint8_t VertAlign = 0;       // 0 top, 1 centre, 2 bottom
  bool VMergeFirst = false;    // \clvmgf: the first cell of a vertical merge
  bool VMergeCovered = false;  // \clvmrg: a cell covered by the one above
  int32_t Share = 0;           // the width in 255ths when given (\wpclshare), else 0
  uint8_t Span = 0;            // columns joined to the cell (\wpclspan), as TWPCell::MergeCount
};

class TWPRtfRowDef {
 public:
  // Cell edges beyond this are dropped.
  static constexpr int kMaxCells = 101;

  void Clear();
  // \cellx: appends the definition collected so far with this right edge.
  // False when the row is full.
  bool AddEdge(int64_t edge);
  // \clmrg: the definition being collected joins the previous cell.
  void MergeNext() { mergeNext_ = true; }
  // The definition being collected (borders, shading before its \cellx).
  TWPRtfCellDef& Pending() { return pending_; }

  int32_t CellCount() const { return static_cast<int32_t>(cells_.size()); }
  const TWPRtfCellDef* Cell(int32_t i) const {
    return i >= 0 && i < CellCount() ? &cells_[static_cast<size_t>(i)] : nullptr;
  }
  int32_t Left = 0;       // \trleft
  int32_t Gap = 0;        // \trgaph
  uint8_t Alignment = 0;  // 0 left, 1 centre, 2 right
  int32_t LargestEdge() const { return largest_; }
  // Right edges for a row of `cells` cells: the defined ones, then, for cells
  // beyond them, the row continued from its last edge with the last cell's
  // width (as other readers do). Empty when the row defines no edge.
  std::vector<int64_t> ContinuedEdges(int32_t cells) const;

  // The width share (255ths) of cell `index` given the share already used by
  // the cells before it in this row: its given share, else EdgeShare. `width`
  // <= 0 measures against the largest edge. A cell beyond the defined edges gets 10.
  int32_t Share(int32_t index, int32_t used, int64_t width) const;
  // 255 x (edge - left) / span, rounded, minus `used`, 1..255; 10 for an edge
  // of 0 on a left edge of 0 or more, or for no span.
  static int32_t EdgeShare(int64_t edge, int64_t left, int64_t span, int32_t used);

 private:
  std::vector<TWPRtfCellDef> cells_;
  TWPRtfCellDef pending_;
  bool mergeNext_ = false;
  int32_t largest_ = 0;
};

// Sets the rows spanned by each first cell of a vertical merge in the chain's
// tables (RowSpan > 0 marks such a cell while reading): the number of rows right
// below it, within its table, that hold a covered cell at the same left edge;
// at least 1, so the cell stays the first of a merge when written again.
void SetRowSpans(TWPParagraphChain& chain);

}  // namespace lumaro
