// The RTF writer's table rows: the row definition, cell edges and the table group.
#include "formats/WPRtfRowDef.h"
#include "formats/WPwrtRTF_Internal.h"
#include "model/WPTables.h"

namespace lumaro {

using wpwrtrtf::kMaxTwips;
using wpwrtrtf::RowEnds;

namespace {

bool RowStarts(const TParagraph& p) {
  const TParagraph* prev = p.Prev();
  return !prev || !prev->IsCell() || RowEnds(*prev);
}

const TWPTable* TableOf(const TWPRTFText& doc, const TParagraph& p) {
  return p.Cell ? dynamic_cast<const TWPTable*>(doc.Tables.Find(p.Cell->TableNr)) : nullptr;
}

// A table's indents in twips as they are written and read back.
int64_t LeftIndentOf(const TWPTable* t) {
  return t ? std::clamp<int64_t>(t->LeftIndent, -kMaxTwips, kMaxTwips) : 0;
}
int64_t RightIndentOf(const TWPTable* t) {
  return t ? std::clamp<int64_t>(t->RightIndent, -kMaxTwips, kMaxTwips) : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Table rows

std::string TWPRTFWriter::RowSignature(const TParagraph& first) const {
  // The row definition as written: rows with equal definitions share one.
  auto* self = const_cast<TWPRTFWriter*>(this);
  std::string saved;
  saved.swap(self->o_);
  const bool savedEnded = wordEnded_;
  const TWPTable* t = TableOf(*Engine, first);
  // The gap follows the first cell's border spacing, which only borders carry.
  const bool bordered = first.Border.Lines & (brdTop | brdBottom | brdLeft | brdRight | brdBox);
  self->WordN("trgaph", bordered ? first.Border.Space * 36 : 0);
  const int64_t left = LeftIndentOf(t);
  self->WordN("trleft", left);
  const int64_t width = TableSpan(t);
  int n = 0, used = 0;
  for (const TParagraph* c = &first; c && c->IsCell() && n < kMaxRowCells; c = c->Next(), ++n) {
    if (c->Cell && c->Cell->RowSpan > 0) self->Word("clvmgf");
    if (c->Cell && c->Cell->Covered) self->Word("clvmrg");
    if (c->Cell && c->Cell->MergeCount) self->WordN("wpclspan", c->Cell->MergeCount);
    self->WriteBorder(c->Border, true);
    if (c->Flags & pfCellVCenter) self->Word("clvertalc");
    if (c->Flags & pfCellVBottom) self->Word("clvertalb");
    self->WriteShading(c->ParColor, c->ParShading, true);
    // A width the edge cannot give back (a table narrower than 256 twips) is
    // said as it is.
    const int32_t edge = CellEdge(*c);
    const int32_t share = c->Cell ? c->Cell->Width : 0;
    if (width <= 0 || TWPRtfRowDef::EdgeShare(edge, left, width, used) != share)
      self->WordN("wpclshare", share);
    used = std::min(255, used + std::clamp(share, 1, 255));
    self->WordN("cellx", edge);
    if (RowEnds(*c)) break;
  }
  std::string sig;
  sig.swap(self->o_);
  self->o_.swap(saved);
  self->wordEnded_ = savedEnded;
  return sig;
}

int64_t TWPRTFWriter::TableSpan(const TWPTable* t) const {
  // The table's width on the page the reader will have.
  return std::max<int64_t>(0, int64_t{textWidth_} - LeftIndentOf(t) - RightIndentOf(t));
}

int32_t TWPRTFWriter::CellEdge(const TParagraph& cell) const {
  // As CellRightEdgeForRtf, measured on the page the reader will have, rounded
  // to the nearest twip.
  const TWPTable* t = TableOf(*Engine, cell);
  const int64_t left = LeftIndentOf(t);
  const int64_t width = TableSpan(t);
  const int64_t units = cell.Cell ? cell.Cell->Left + cell.Cell->Width : 0;
  return static_cast<int32_t>(((units == 0 ? 1 : units) * width * 2 + kFullCellWidth) /
                                  (int64_t{2} * kFullCellWidth) +
                              left);
}

void TWPRTFWriter::OpenRow(const TParagraph& first) {
  rowSig_ = RowSignature(first);
  Raw("{");
  Word("pard");
  Word("trowd");
  Raw(rowSig_);
  wordEnded_ = true;
  rowOpen_ = true;
}

void TWPRTFWriter::CloseRow() {
  Raw("}");
  rowOpen_ = false;
}

void TWPRTFWriter::WriteCellStart() {
  const TParagraph& p = *par_;
  if (RowStarts(p)) {
    const int32_t table = p.Cell ? p.Cell->TableNr : 0;
    const std::string sig = RowSignature(p);
    if (rowOpen_ && (table != lastTable_ || sig != rowSig_)) CloseRow();
    if (table != lastTable_) {
      const TWPTable* t = TableOf(*Engine, p);
      Raw("{");
      Word("*");
      Word("wptable");
      if (LeftIndentOf(t)) WordN("tblleft", LeftIndentOf(t));
      if (RightIndentOf(t)) WordN("tblright", RightIndentOf(t));
      Raw(" ");
      wordEnded_ = false;
      if (t) TextUtf8(t->Name, false);
      Raw("}");
      lastTable_ = table;
    }
    if (!rowOpen_) OpenRow(p);
  }
  Word("intbl");
  Raw("{");
  cellGroupOpen_ = true;
  if (int s = StyleNumberOf(p.StyleNr)) WordN("s", s);
  WriteParagraphValues(p, true);
  Sp();
}

}  // namespace lumaro
