// The RTF reader's tables: the row and cell property words, and cells, rows and
// nested tables as they end.
#include "formats/WpReader.h"
#include "formats/WpReader_Internal.h"
#include "model/WPTables.h"

namespace lumaro {

using wpreader::Clamp32;
using wpreader::Utf8;

// ---------------------------------------------------------------------------
// Table properties

void TWPRTFReader::ApplyTableProperty(uint16_t prop, int64_t param, bool hasParam) {
  TWPRtfGroupState& s = St();
  switch (prop) {
    case rpInTable:
      s.InTable = param != 0;
      s.TableLevel = param != 0 ? std::max<uint8_t>(s.TableLevel, 1) : 0;
      return;
    case rpTableLevel:
      s.InTable = param >= 1;
      s.TableLevel = static_cast<uint8_t>(std::clamp<int64_t>(param, 0, 255));
      return;
    case rpCell:
      // Other programs fill nested rows that are short of cells with \cell.
      if (s.TableLevel >= 2 && nestMode_ == kNestInCell)
        NestCell();
      else
        EndCell();
      return;
    case rpRow:
      EndRow();
      return;
    case rpNestCell:
      NestCell();
      return;
    case rpNestRow:
      NestRow();
      return;
    case rpNestTableProps:
      s.NestProps = true;
      return;
    case rpRowDefault: {
      TWPRtfRowDef& def = RowDefTarget();
      if (&def == &row_ && !s.NestProps && s.TableLevel < 2) outerRowOpen_ = true;
      def.Clear();
      s.InTable = true;
      s.BorderCell = -1;
      return;
    }
    case rpCellX:
      RowDefTarget().AddEdge(param);
      s.BorderCell = -1;
      return;
    case rpCellShare:
      RowDefTarget().Pending().Share = Clamp32(param, 0, 255);
      return;
    case rpCellSpan:
      RowDefTarget().Pending().Span = static_cast<uint8_t>(std::clamp<int64_t>(param, 0, 255));
      return;
    case rpCellMerge:
      RowDefTarget().MergeNext();
      return;
    case rpCellMergeFirst:
      return;
    case rpCellVMergeFirst:
      RowDefTarget().Pending().VMergeFirst = true;
      return;
    case rpCellVMerge:
      RowDefTarget().Pending().VMergeCovered = true;
      return;
    case rpRowLeft:
      RowDefTarget().Left = Clamp32(param, -kMaxTwips, kMaxTwips);
      return;
    case rpRowGap:
      RowDefTarget().Gap = Clamp32(param, 0, kMaxTwips);
      return;
    case rpRowAlign:
      RowDefTarget().Alignment = static_cast<uint8_t>(std::clamp<int64_t>(param, 0, 2));
      return;
    case rpCellBorder: {
      if (param == 0) {
        s.BorderCell = -2;  // row borders: not kept
        return;
      }
      constexpr uint8_t kSides[5] = {0, brdTop, brdLeft, brdBottom, brdRight};
      s.BorderCell = 0;
      s.BorderSide = static_cast<uint8_t>(std::clamp<int64_t>(param, 1, 4));
      RowDefTarget().Pending().Border.Lines |= brdPresent | kSides[s.BorderSide];
      return;
    }
    case rpCellShadingBack:
    case rpCellShadingFore: {
      TWPRtfCellDef& c = RowDefTarget().Pending();
      const uint8_t col = MapColor(param);
      const bool back = prop == rpCellShadingBack;
      if (back ? (!c.ShadingColorGiven || IsEmptyShading(c.ShadingColor))
               : (!c.ShadingColorGiven && IsEmptyShading(c.ShadingColor))) {
        c.ShadingColor = col;
        if (!c.ShadingGiven) c.Shading = 100;
      }
      if (back) c.ShadingColorGiven = true;
      return;
    }
    case rpCellShading: {
      TWPRtfCellDef& c = RowDefTarget().Pending();
      c.Shading = static_cast<uint8_t>(std::clamp<int64_t>(100 - param / 100, 0, 100));
      c.ShadingGiven = true;
      return;
    }
    case rpCellVAlign:
      RowDefTarget().Pending().VertAlign = static_cast<uint8_t>(std::clamp<int64_t>(param, 0, 2));
      return;
    case rpCellFrame:
      cellFrame_ = Clamp32(param);
      return;
    case rpTableLeft:
      if (s.Dest == rdTableName) pendingTable_.Left = Clamp32(param, -kMaxTwips, kMaxTwips);
      return;
    case rpTableRight:
      if (s.Dest == rdTableName) pendingTable_.Right = Clamp32(param, -kMaxTwips, kMaxTwips);
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------------------
// Tables

// The left and right indents of a table whose rows span `span` twips from the
// row definition's left edge, placed by the row's alignment.
static void TableIndents(const TWPRtfRowDef& row, int64_t span, int32_t textWidth, int32_t& left,
                         int32_t& right) {
  constexpr int64_t kMax = TWPRTFReader::kMaxTwips;
  int64_t l = row.Left;
  span = std::max<int64_t>(0, span);
  const int64_t free = std::max<int64_t>(0, textWidth - span);
  if (row.Alignment == 1) l += free / 2;
  if (row.Alignment == 2) l += free;
  // Edges far off the page give indents no larger than given ones can be.
  right = static_cast<int32_t>(std::clamp<int64_t>(int64_t{textWidth} - l - span, -kMax, kMax));
  left = static_cast<int32_t>(std::clamp<int64_t>(l, -kMax, kMax));
}

int32_t TWPRTFReader::EnsureTable() {
  if (tableNr_) return tableNr_;
  int32_t left, right;
  if (pendingTable_.Given) {
    left = pendingTable_.Left;
    right = pendingTable_.Right;
  } else {
    TableIndents(row_, int64_t{row_.LargestEdge()} - row_.Left, TextWidth(), left, right);
  }
  tableNr_ = AddTable(*Engine, Utf8(pendingTable_.Name), "", left, right, 0);
  return tableNr_;
}

void TWPRTFReader::ApplyCellLook(TParagraph* p, const TWPRtfCellDef* def, bool continued) {
  p->Flags &= ~(pfCellVCenter | pfCellVBottom);
  TWPCell& c = Engine->GetCell(p);
  c.RowSpan = 0;
  c.Covered = false;
  c.MergeCount = 0;
  if (!def) {
    p->Border = TWPBorder{};
    p->ParColor = 0;
    p->ParShading = 0;
    return;
  }
  if (def->VertAlign == 1) p->Flags |= pfCellVCenter;
  if (def->VertAlign == 2) p->Flags |= pfCellVBottom;
  p->Border = def->Border;
  p->ParColor = def->ShadingColor;
  p->ParShading = def->ShadingGiven || def->ShadingColorGiven ? def->Shading : 0;
  // A cell that continues the row looks like the last cell but joins nothing.
  if (continued) return;
  // Marks only; SetRowSpans counts the rows once all are read.
  c.RowSpan = def->VMergeFirst ? 1 : 0;
  c.Covered = def->VMergeCovered;
  c.MergeCount = def->Span;
}

void TWPRTFReader::EndCell() {
  const uint16_t d = St().Dest;
  if ((d != rdBody && d != rdHeader && d != rdFooter && d != rdField) || !target_.Par) return;
  FlushPending();
  TParagraph* p = target_.Par;
  CopyTemplate(p);
  // Rows nested in this cell: tab stops at their edges, inside the cell's width.
  int32_t cellWidth = 0;
  if (const TWPRtfCellDef* def = row_.Cell(cellIndex_)) {
    const int32_t before = cellIndex_ > 0 ? row_.Cell(cellIndex_ - 1)->Edge : row_.Left;
    cellWidth = std::max(0, def->Edge - before - 2 * row_.Gap - kCellPadding - kCellTextGap);
  }
  FinishNested(p, cellWidth);
  // A row belongs to one table: cells of another one start a new row.
  const int32_t table = EnsureTable();
  if (cellIndex_ > 0 && lastCell_ && lastCell_->Cell && lastCell_->Cell->TableNr != table) {
    // The definition read since is the new table's: the old row keeps its widths.
    rowRedo_ = false;
    CloseRow();
  }
  // Our own tables say their width; other tables are measured by their widest row.
  int64_t width = 0;
  if (pendingTable_.Given)
    width = std::max(0, TextWidth() - pendingTable_.Left - pendingTable_.Right);
  const int32_t share = row_.Share(cellIndex_, usedShare_, width);
  // A cell beyond the row's edges: the row's widths are settled at its end.
  if (cellIndex_ >= row_.CellCount()) rowRedo_ = true;
  p->Flags |= pfCell | pfCellNext;
  if (cellIndex_ > 0 && lastCell_ && lastCell_ == p->Prev())
    p->Flags |= pfCellPrev;
  else
    p->Flags &= ~pfCellPrev;
  ApplyCellLook(p, row_.Cell(cellIndex_), false);
  TWPCell& c = Engine->GetCell(p);
  c.TableNr = table;
  c.Width = static_cast<uint8_t>(std::clamp(share, 1, 255));
  c.Left = static_cast<uint8_t>(std::clamp(usedShare_, 0, 255));
  c.CellName = Utf8(cellName_);
  c.CellCommand = Utf8(cellComment_);
  c.CellFormat = cellFrame_;
  cellName_.clear();
  cellComment_.clear();
  cellFrame_ = 0;
  usedShare_ = std::min(255, usedShare_ + share);
  lastCell_ = p;
  ++cellIndex_;
  EndParagraph(2);
}

void TWPRTFReader::EndRow() {
  const uint16_t d = St().Dest;
  if (d != rdBody && d != rdHeader && d != rdFooter && d != rdField) return;
  CloseRow();
}

void TWPRTFReader::CloseRow() {
  if (lastCell_ && cellIndex_ > 0) {
    lastCell_->Flags &= ~pfCellNext;
    if (rowRedo_) SettleRow();
  }
  rowRedo_ = false;
  cellIndex_ = 0;
  usedShare_ = 0;
}

void TWPRTFReader::SettleRow() {
  // The row's cells, from its last one back.
  std::vector<TParagraph*> cells(static_cast<size_t>(cellIndex_));
  TParagraph* p = lastCell_;
  for (size_t i = cells.size(); i-- > 0;) {
    if (!p || !p->IsCell() || !p->Cell) return;
    cells[i] = p;
    if (i > 0 && !(p->Flags & pfCellPrev)) return;
    p = p->Prev();
  }
  const int32_t n = cellIndex_;
  const std::vector<int64_t> edges = row_.ContinuedEdges(n);
  int64_t span = 0;
  if (pendingTable_.Given)
    span = std::max(0, TextWidth() - pendingTable_.Left - pendingTable_.Right);
  else if (!edges.empty())
    span = std::max<int64_t>(edges.back(), row_.LargestEdge()) - row_.Left;
  int32_t used = 0;
  for (int32_t i = 0; i < n; ++i) {
    const TWPRtfCellDef* def = row_.Cell(i);
    int32_t share;
    if (edges.empty()) {
      // No edge at all: the cells share the row.
      share = kFullCellWidth / n + (i < kFullCellWidth % n ? 1 : 0);
    } else if (def && def->Share > 0) {
      share = def->Share;
    } else {
      share = TWPRtfRowDef::EdgeShare(edges[static_cast<size_t>(i)], row_.Left, span, used);
    }
    TParagraph* cell = cells[static_cast<size_t>(i)];
    TWPCell c = *cell->Cell;
    ApplyCellLook(cell, def ? def : row_.Cell(row_.CellCount() - 1), !def);
    cell->Cell->CellName = c.CellName;
    cell->Cell->CellCommand = c.CellCommand;
    cell->Cell->CellFormat = c.CellFormat;
    cell->Cell->Left = static_cast<uint8_t>(std::clamp(used, 0, 255));
    cell->Cell->Width = static_cast<uint8_t>(std::clamp(share, 1, 255));
    used = std::min(255, used + share);
  }
  // The first row of a table read from other programs gives the table its width;
  // cells continuing the row widen it up to the text width.
  TParagraph* before = cells.front()->Prev();
  const bool firstRow = !before || !before->IsCell() || !before->Cell ||
                        before->Cell->TableNr != cells.front()->Cell->TableNr;
  auto* table = static_cast<TWPTable*>(Engine->Tables.Find(cells.front()->Cell->TableNr));
  if (firstRow && table && !pendingTable_.Given && !edges.empty()) {
    int32_t left, right;
    TableIndents(row_, span, TextWidth(), left, right);
    table->LeftIndent = left;
    table->RightIndent = std::max(right, std::min(0, table->RightIndent));
  }
}

TWPRtfRowDef& TWPRTFReader::RowDefTarget() {
  const TWPRtfGroupState& s = St();
  if (!s.NestProps && s.TableLevel < 2) return row_;
  return NestedPromoted() ? row_ : nestRow_;
}

bool TWPRTFReader::NestedPromoted() {
  if (nestMode_ == kNestUndecided) {
    // A nested row stands in a cell when a table of the first level is open
    // around it; otherwise (a table that only other programs' frames nest) it
    // is an ordinary table.
    const bool inCell =
        outerRowOpen_ || cellIndex_ > 0 || (nested_.Par() && nested_.Par() == target_.Par);
    nestMode_ = inCell ? kNestInCell : kNestPromoted;
  }
  return nestMode_ == kNestPromoted;
}

void TWPRTFReader::NestCell() {
  const uint16_t d = St().Dest;
  if ((d != rdBody && d != rdHeader && d != rdFooter && d != rdField) || !target_.Par) return;
  if (NestedPromoted()) {
    // Its definition follows the cells: the row is settled at \nestrow.
    EndCell();
    rowRedo_ = true;
    return;
  }
  FlushPending();
  if (nested_.Par() != target_.Par) nested_.Reset(target_.Par);
  nested_.CellEnded(St().TableLevel, target_.Par->Length());
  StoreChar(U'\t');
}

void TWPRTFReader::NestRow() {
  const uint16_t d = St().Dest;
  if ((d != rdBody && d != rdHeader && d != rdFooter && d != rdField) || !target_.Par) return;
  if (nestMode_ == kNestPromoted) {
    EndRow();
  } else if (nestMode_ == kNestInCell && nested_.Par() == target_.Par) {
    FlushPending();
    TParagraph* p = target_.Par;
    const int32_t last = nested_.RowEnded(St().TableLevel, nestRow_, p->Length());
    if (last >= 0) {
      p->ReplaceChar(last, U'\n', p->AttrIndex(last));
    } else {
      StoreChar(10);
      FlushPending();
    }
    nested_.RowBreakAt(p->Length() - 1);
  }
  nestMode_ = kNestUndecided;
}

void TWPRTFReader::FinishNested(TParagraph* p, int32_t cellWidth) {
  // A nested row left open ends with the cell that holds it.
  if (nestMode_ == kNestInCell) nestMode_ = kNestUndecided;
  if (!p || nested_.Par() != p) return;
  std::vector<int32_t> stops;
  nested_.Finish(*p, cellWidth, stops);
  TTextHeader& h = Engine->Header();
  h.NoTabRounding = true;
  // The nested edges count from where the cell's text starts.
  for (int32_t x : stops) p->TabSet.Add(h.AddTab(x + kCellPadding, 0));
  h.NoTabRounding = false;
}

}  // namespace lumaro
