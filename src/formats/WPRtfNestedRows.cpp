// Rows of nested tables as tab-separated lines of the enclosing cell.
#include "formats/WPRtfNestedRows.h"

#include <algorithm>

#include "formats/WPRtfRowDef.h"
#include "model/WPParagraph.h"

namespace lumaro {

void TWPRtfNestedRows::Reset(TParagraph* par) {
  par_ = par;
  rows_.clear();
  for (auto& tabs : open_) tabs.clear();
  lastBreak_ = -1;
}

void TWPRtfNestedRows::CellEnded(int level, int32_t tabAt) {
  open_[static_cast<size_t>(std::clamp(level, 0, kMaxLevel))].push_back(tabAt);
  lastBreak_ = -1;
}

int32_t TWPRtfNestedRows::RowEnded(int level, const TWPRtfRowDef& def, int32_t length) {
  std::vector<int32_t>& tabs = open_[static_cast<size_t>(std::clamp(level, 0, kMaxLevel))];
  int32_t last = -1;
  // The last cell's separator stands right before the row end: it becomes the
  // line break.
  if (!tabs.empty() && tabs.back() == length - 1) {
    last = tabs.back();
    tabs.pop_back();
  }
  // Only rows of the first nested level place tab stops; deeper rows are lines
  // whose cells take the stops there are.
  if (level <= 2) {
    Row row;
    row.Tabs = std::move(tabs);
    for (int32_t i = 0; i < def.CellCount(); ++i)
      row.Bounds.push_back(std::max<int64_t>(0, int64_t{def.Cell(i)->Edge} - def.Left));
    rows_.push_back(std::move(row));
  }
  tabs.clear();
  return last;
}

void TWPRtfNestedRows::Finish(TParagraph& par, int32_t cellWidth, std::vector<int32_t>& stops) {
  stops.clear();
  if (&par != par_) return;
  if (lastBreak_ >= 0 && lastBreak_ == par.Length() - 1 && par.Char(lastBreak_) == U'\n')
    par.Erase(lastBreak_, 1);
  // Wider rows than the cell are scaled down to it.
  int64_t widest = 0;
  for (const Row& r : rows_)
    if (!r.Bounds.empty()) widest = std::max(widest, r.Bounds.back());
  auto scaled = [&](int64_t x) {
    if (cellWidth > 0 && widest > cellWidth) x = x * cellWidth / widest;
    return static_cast<int32_t>(std::clamp<int64_t>(x, 0, 1 << 23));
  };
  // Stops at every inner edge of every row.
  for (const Row& r : rows_)
    for (size_t i = 0; i + 1 < r.Bounds.size(); ++i) stops.push_back(scaled(r.Bounds[i]));
  std::sort(stops.begin(), stops.end());
  stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
  stops.erase(std::remove(stops.begin(), stops.end(), 0), stops.end());
  // A row whose edge lies beyond stops of other rows needs one tab more for each
  // of them. Later offsets first, so that earlier ones stay valid.
  struct Insert {
    int32_t At, Count;
  };
  std::vector<Insert> inserts;
  for (const Row& r : rows_) {
    int32_t prev = 0;
    for (size_t j = 0; j < r.Tabs.size() && j + 1 < r.Bounds.size(); ++j) {
      const int32_t edge = scaled(r.Bounds[j]);
      const auto from = std::upper_bound(stops.begin(), stops.end(), prev);
      const auto to = std::lower_bound(stops.begin(), stops.end(), edge);
      if (to > from) inserts.push_back({r.Tabs[j], static_cast<int32_t>(to - from)});
      prev = std::max(prev, edge);
    }
  }
  std::sort(inserts.begin(), inserts.end(),
            [](const Insert& a, const Insert& b) { return a.At > b.At; });
  for (const Insert& in : inserts)
    if (in.At >= 0 && in.At < par.Length() && par.Char(in.At) == U'\t')
      par.Insert(in.At, std::u32string(static_cast<size_t>(in.Count), U'\t'), par.AttrIndex(in.At));
  Reset();
}

}  // namespace lumaro
