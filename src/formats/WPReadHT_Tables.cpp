// The HTML reader's tables: rows, cells, column and row spans, column widths.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "formats/WPReadHT.h"
#include "formats/WPReadHT_Values.h"
#include "model/WPObj.h"
#include "model/WPTables.h"

namespace lumaro {

using namespace htmlread;

void TWPHTMLReader::TableStart(const TWPHTMLAttrs& attrs) {
  // A table inside a table: the model has no nested tables, so the outer ones
  // become ordinary paragraphs and the inner one stays a table.
  for (Table& outer : tables_)
    if (outer.Built) Flatten(outer);
  Table t;
  if (const std::string* b = FindHTMLAttr(attrs, "border")) {
    const std::string_view v = Trim(*b);
    t.Border = !(v == "0" || SameTextAscii(v, "no"));
  }
  if (const std::string* c = FindHTMLAttr(attrs, "bgcolor")) {
    bool ok;
    int i = ColorIndexOf(*c, ok);
    if (ok) t.BgColor = i;
  }
  // A width in percent of the text width leaves the rest as indents, placed by the
  // alignment around the table.
  int32_t left = 0, right = 0;
  if (const std::string* w = FindHTMLAttr(attrs, "width")) {
    int64_t n;
    bool sign, pct;
    if (ParseNumber(*w, n, sign, pct) && pct && !sign && n > 0 && n < 100) {
      const int32_t rest = static_cast<int32_t>(Engine->Header().TextWidth() * (100 - n) / 100);
      int align = ctx_.Alignment;
      if (const std::string* a = FindHTMLAttr(attrs, "align")) align = AlignmentWord(*a);
      if (align == paralCenter) {
        left = rest / 2;
        right = rest - left;
      } else if (align == paralRight) {
        left = rest;
      } else {
        right = rest;
      }
    }
  }
  t.LeftIndent = left;
  t.RightIndent = right;
  tables_.push_back(std::move(t));
  EndBlock();
}

void TWPHTMLReader::Flatten(Table& t) {
  for (const CellInfo& c : t.Cells) {
    c.Par->Flags &= ~(pfCell | pfCellPrev | pfCellNext | pfCellVCenter | pfCellVBottom);
    c.Par->Cell.reset();
    c.Par->Border = TWPBorder{};
    c.Par->ParColor = c.Par->ParShading = 0;
    c.Par->MarkReformat();
  }
  t.Built = false;
  t.Cells.clear();
  t.Cells.shrink_to_fit();
  t.RowStarts.clear();
  // Only the innermost table is ever built, so the number is free for it.
  if (t.Nr) spareTableNr_ = t.Nr;
  t.Nr = 0;
  // Text of the cell that holds the inner table continues in a new paragraph.
  breakPending_ = true;
}

void TWPHTMLReader::RowStart() {
  if (!InBuiltTable()) {
    StartBlock(ctx_);
    return;
  }
  Table& t = tables_.back();
  FinishRow(t);
  t.RowOpen = true;
  t.FirstInRow = true;
  t.Column = 0;
  t.RowStarts.push_back(t.Cells.size());
}

// The row ends: columns still covered from rows above get their covered cells
// when they follow the row's last cell; the others count the row as well.
void TWPHTMLReader::FinishRow(Table& t) {
  if (!t.RowOpen) return;
  t.RowOpen = false;
  AddCoveredCells(t);
  for (int32_t c = t.Column; c < kMaxColumns; ++c)
    if (t.Pending[c] > 0) --t.Pending[c];
  t.Columns = std::max(t.Columns, t.Column);
}

void TWPHTMLReader::NewCellParagraph(Table& t) {
  TParagraph* cur = CurrentParagraph();
  // The first cell may take over an empty paragraph that stands before the table.
  if (t.Cells.empty() && cur->Length() == 0 && !cur->IsCell()) {
    FinishParagraph(cur);
  } else {
    StartParagraph(ParProps{});
  }
  if (t.Nr == 0) {
    // The table joins the document's table list with its first cell.
    TWPTable* item =
        spareTableNr_ ? static_cast<TWPTable*>(Engine->Tables.Find(spareTableNr_)) : nullptr;
    if (!item) item = static_cast<TWPTable*>(Engine->Tables.Add());
    spareTableNr_ = 0;
    t.Nr = item->Id;
    item->Name.clear();
    item->Extra.clear();
    item->Value = 0;
    item->LeftIndent = t.LeftIndent;
    item->RightIndent = t.RightIndent;
  }
  TParagraph* par = CurrentParagraph();
  ApplyProps(par, ParProps{});
  par->Flags |= pfCell;
  par->Flags &= ~(pfCellPrev | pfCellNext);
  if (!t.FirstInRow && !t.Cells.empty()) {
    par->Flags |= pfCellPrev;
    t.Cells.back().Par->Flags |= pfCellNext;
  }
  t.FirstInRow = false;
  par->Cell = std::make_unique<TWPCell>();
  par->Cell->TableNr = t.Nr;
  if (t.Border) par->Border.Lines = brdPresent | brdBox;
  if (t.BgColor >= 0) {
    par->ParColor = static_cast<uint8_t>(t.BgColor);
    par->ParShading = 100;
  }
  parHasText_ = false;
  pendingBlank_ = false;
  breakPending_ = false;
}

void TWPHTMLReader::AddCoveredCells(Table& t) {
  while (t.Column < kMaxColumns && t.Pending[t.Column] > 0) {
    // One covered cell under the columns of the cell that spans the rows.
    int32_t span = 0;
    const int32_t owner = t.Owner[t.Column];
    while (t.Column + span < kMaxColumns && t.Pending[t.Column + span] > 0 &&
           (span == 0 || t.Owner[t.Column + span] == owner))
      --t.Pending[t.Column + span++];
    // Covered cells cost a paragraph each; a hostile span cannot make more of
    // them than the page has real cells (plus some slack).
    if (coveredCells_ > 2 * realCells_ + 1000) {
      std::fill(std::begin(t.Pending), std::end(t.Pending), 0);
      return;
    }
    ++coveredCells_;
    NewCellParagraph(t);
    CurrentParagraph()->Cell->Covered = true;
    CurrentParagraph()->Cell->MergeCount = static_cast<uint8_t>(std::min(span - 1, 239));
    t.Cells.push_back({CurrentParagraph(), t.Column, span, 0});
    t.Column += span;
  }
}

// <col width="33.33%" span="2">: widths of the table's columns, as our writer
// gives them, so that cells get back the edges they were written with.
void TWPHTMLReader::ColumnTag(const TWPHTMLAttrs& attrs) {
  if (!InBuiltTable()) return;
  Table& t = tables_.back();
  int32_t width = -1;
  if (const std::string* w = FindHTMLAttr(attrs, "width")) {
    const std::string v(Trim(*w));
    char* end = nullptr;
    const double pct = std::strtod(v.c_str(), &end);
    if (end && *end == '%' && pct >= 0 && pct <= 100)
      width = static_cast<int32_t>(std::lround(pct * kFullCellWidth / 100));
  }
  const int64_t span = std::clamp<int64_t>(NumberAttr(attrs, "span", 1), 1, kMaxColumns);
  for (int64_t i = 0; i < span && static_cast<int32_t>(t.ColWidths.size()) < kMaxColumns; ++i)
    t.ColWidths.push_back(width);
}

void TWPHTMLReader::CellStart(bool header, const TWPHTMLAttrs& attrs) {
  if (!InBuiltTable()) {
    StartBlock(ctx_);
    return;
  }
  Table& t = tables_.back();
  if (!t.RowOpen) RowStart();
  AddCoveredCells(t);
  NewCellParagraph(t);
  ++realCells_;
  TParagraph* par = CurrentParagraph();
  TWPCell& cell = *par->Cell;
  int32_t percent = 0;
  if (const std::string* w = FindHTMLAttr(attrs, "width")) {
    int64_t n;
    bool sign, pct;
    if (ParseNumber(*w, n, sign, pct) && pct && !sign && n > 0)
      percent = static_cast<int32_t>(std::min<int64_t>(n, 100));
  }
  if (const std::string* c = FindHTMLAttr(attrs, "bgcolor")) {
    bool ok;
    int i = ColorIndexOf(*c, ok);
    if (ok) {
      par->ParColor = static_cast<uint8_t>(i);
      par->ParShading = 100;
    }
  }
  const int32_t free = std::max(1, kMaxColumns - t.Column);
  const int32_t span =
      static_cast<int32_t>(std::clamp<int64_t>(NumberAttr(attrs, "colspan", 1), 1, free));
  cell.MergeCount = static_cast<uint8_t>(std::min(span - 1, 239));
  const int64_t rows = std::clamp<int64_t>(NumberAttr(attrs, "rowspan", 1), 1, kMaxRowSpan);
  if (rows >= 2) {
    cell.RowSpan = static_cast<uint16_t>(rows - 1);
    ++t.Spans;
    for (int32_t c = t.Column; c < t.Column + span && c < kMaxColumns; ++c) {
      t.Pending[c] = static_cast<int32_t>(rows - 1);
      t.Owner[c] = t.Spans;
    }
  }
  par->Alignment = header ? paralCenter : paralLeft;
  if (const std::string* v = FindHTMLAttr(attrs, "align"))
    if (int al = AlignmentWord(*v); al >= 0 && al != paralBlock)
      par->Alignment = static_cast<uint8_t>(al);
  if (const std::string* v = FindHTMLAttr(attrs, "valign")) {
    if (SameTextAscii(Trim(*v), "middle") || SameTextAscii(Trim(*v), "center"))
      par->Flags |= pfCellVCenter;
    else if (SameTextAscii(Trim(*v), "bottom"))
      par->Flags |= pfCellVBottom;
  }
  if (header) {
    TAttr a = CurrentAttr;
    a.Style |= afsBold;
    SetAttr(a);
  }
  t.Cells.push_back({par, t.Column, span, percent});
  t.Column = std::min(t.Column + span, kMaxColumns);
  t.Columns = std::max(t.Columns, t.Column);
  t.CellOpen = true;
  ctx_ = ParProps{};
  ctx_.Alignment = par->Alignment;
}

void TWPHTMLReader::TableEnd() {
  if (tables_.empty()) return;
  Table t = std::move(tables_.back());
  tables_.pop_back();
  if (!t.Built) {
    EndBlock();
    return;
  }
  FinishRow(t);
  if (t.Cells.empty()) {
    // A table without cells: nothing of it is kept.
    EndBlock();
    return;
  }
  // Widths in 255ths of the table: a column share each (a table whose rows hold no
  // cell counts one column), a cell given in percent its percentage.
  const int32_t columns = std::max(1, t.Columns);
  const int32_t share = kFullCellWidth / columns;
  // Column widths for every column give the edges of the column grid.
  std::vector<int32_t> edges;
  if (static_cast<int32_t>(t.ColWidths.size()) == columns &&
      std::none_of(t.ColWidths.begin(), t.ColWidths.end(), [](int32_t w) { return w < 0; })) {
    edges.push_back(0);
    for (int32_t w : t.ColWidths) edges.push_back(std::min(kFullCellWidth, edges.back() + w));
  }
  t.RowStarts.push_back(t.Cells.size());
  const size_t rows = t.RowStarts.size() - 1;
  for (size_t r = 0; r < rows; ++r) {
    int32_t left = 0;
    for (size_t i = t.RowStarts[r]; i < t.RowStarts[r + 1]; ++i) {
      const CellInfo& c = t.Cells[i];
      // A row span ends with the table.
      TWPCell& cell = *c.Par->Cell;
      cell.RowSpan = static_cast<uint16_t>(std::min<size_t>(cell.RowSpan, rows - 1 - r));
      int32_t w = c.Percent > 0 ? (c.Percent * kFullCellWidth + 50) / 100 : c.ColSpan * share;
      if (!edges.empty()) {
        const auto col = [&](int32_t k) {
          return edges[static_cast<size_t>(std::clamp(k, 0, columns))];
        };
        w = col(c.Column + c.ColSpan) - std::max(left, col(c.Column));
      }
      w = std::clamp(w, 0, kFullCellWidth - left);
      cell.Left = static_cast<uint8_t>(left);
      cell.Width = static_cast<uint8_t>(w);
      left += w;
    }
  }
  // The text goes on below the table.
  StartParagraph(ctx_);
}

}  // namespace lumaro
