// Tables nested in a table cell (\itap2, \nestcell, \nestrow). A cell is one
// paragraph, so a nested table cannot stand in it as a table: each nested row
// becomes one line of the enclosing cell's paragraph, its cells separated by
// tabs, and the paragraph gets tab stops at the nested cell edges so that the
// columns line up.
#pragma once

#include <cstdint>
#include <vector>

namespace lumaro {

class TParagraph;
class TWPRtfRowDef;

class TWPRtfNestedRows {
 public:
  // Nesting levels whose cells are told apart; deeper ones count as the deepest.
  static constexpr int kMaxLevel = 16;

  // The paragraph that holds the rows; nullptr when none is open.
  TParagraph* Par() const { return par_; }
  void Reset(TParagraph* par = nullptr);

  // A nested cell of `level` ended with the separator tab stored at `tabAt`.
  void CellEnded(int level, int32_t tabAt);
  // The row of `level` ends, described by `def` (edges measured from def.Left).
  // Answers the offset of the row's last separator tab, which the caller turns
  // into the line break that ends the row, or -1 when there is none to turn.
  int32_t RowEnded(int level, const TWPRtfRowDef& def, int32_t length);
  // The line break at `at` ended the last row.
  void RowBreakAt(int32_t at) { lastBreak_ = at; }

  // The cell holding the rows is complete: the break after the last row goes,
  // rows whose edges differ from other rows' get the extra tabs that bring their
  // cells to their own edges, and `stops` receives the tab stop positions
  // (twips from the cell's text start), scaled down when the nested rows are
  // wider than `cellWidth` (twips; 0 when not known).
  void Finish(TParagraph& par, int32_t cellWidth, std::vector<int32_t>& stops);

 private:
  struct Row {
    std::vector<int32_t> Tabs;    // offsets of the separator tabs, in order
    std::vector<int64_t> Bounds;  // inner cell edges from the row's left edge
  };
  TParagraph* par_ = nullptr;
  std::vector<Row> rows_;  // finished rows of level 2
  std::vector<std::vector<int32_t>> open_ = std::vector<std::vector<int32_t>>(kMaxLevel + 1);
  int32_t lastBreak_ = -1;
};

}  // namespace lumaro
