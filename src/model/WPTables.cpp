// Table structure, geometry and the document's table operations.
#include "model/WPTables.h"

#include <algorithm>
#include <climits>

#include "model/WPDocumentUndo.h"
#include "model/WPRtfTxt.h"
#include "model/WPUndoMan.h"

namespace lumaro {
namespace {

// ---------------------------------------------------------------------------
// Undo. This is the one place where table operations talk to the undo stack:
// every operation opens a group, and records each paragraph before it changes
// (kinds 1, 2, 7, 11), after it was created (kind 9) or before it is freed
// (kind 10).
enum class TUndoCall { BeginGroup, NoMergeNext, EndGroup, Record };

// Routes every table edit's undo traffic through one switch. A Record call with a null paragraph
// does nothing, so callers can pass the result of a lookup without checking it first.
void TableUndo(TWPRTFText& doc, TUndoCall call, TParagraph* par = nullptr, int kind = 0,
               int action = kUndoActionChangeTable) {
  TWPDocumentUndo& undo = doc.UndoLink();
  switch (call) {
    case TUndoCall::BeginGroup:
      undo.BeginUndoGroup();
      break;
    case TUndoCall::NoMergeNext:
      undo.UndoStack().NoMergeNext();
      break;
    case TUndoCall::EndGroup:
      undo.EndUndoGroup();
      break;
    case TUndoCall::Record:
      if (par) undo.RecordChange(par, kind, action);
      break;
  }
}

void Record(TWPRTFText& doc, TParagraph* par, int kind, int action = kUndoActionChangeTable) {
  TableUndo(doc, TUndoCall::Record, par, kind, action);
}

// Scope of one undo step.
class TUndoGroup {
 public:
  // Opens an undo group. With noMerge it also calls NoMergeNext on the undo stack right after,
  // which only InsertTable asks for.
  explicit TUndoGroup(TWPRTFText& doc, bool noMerge = false) : doc_(doc) {
    TableUndo(doc_, TUndoCall::BeginGroup);
    if (noMerge) TableUndo(doc_, TUndoCall::NoMergeNext);
  }
  // The group is closed on every way out of the scope, early returns and exceptions included, so
  // BeginUndoGroup and EndUndoGroup always come in pairs.
  ~TUndoGroup() { TableUndo(doc_, TUndoCall::EndGroup); }
  TUndoGroup(const TUndoGroup&) = delete;
  TUndoGroup& operator=(const TUndoGroup&) = delete;

 private:
  TWPRTFText& doc_;
};

// ---------------------------------------------------------------------------
// Helpers

constexpr TParFlags kCellFlags =
    pfCell | pfCellPrev | pfCellNext | pfCellSelected | pfCellVCenter | pfCellVBottom;

// Null paragraphs and paragraphs without a Cell record read as one shared default-constructed
// TWPCell. The geometry helpers below can then read Left, Width and TableNr without checks.
const TWPCell& CellRec(const TParagraph* p) {
  static const TWPCell kNone;
  return p && p->Cell ? *p->Cell : kNone;
}

// Summed in int32_t, so the byte-sized fields cannot wrap. For example, Left 200 with Width 100
// gives 300.
int32_t CellRight(const TParagraph* p) {
  return CellRec(p).Left + CellRec(p).Width;
}

// Saturates instead of truncating to a byte. For example, 300 becomes kFullCellWidth and -5
// becomes 0.
uint8_t ClampWidth(int32_t v) {
  return static_cast<uint8_t>(std::clamp(v, 0, kFullCellWidth));
}

// Null when Find yields nothing or yields a list item that is not a TWPTable.
TWPTable* TableItem(const TWPRTFText& doc, int32_t id) {
  return dynamic_cast<TWPTable*>(doc.Tables.Find(id));
}

// A document without an Owner is changed but not scheduled for reformatting.
void RequestReformat(TWPRTFText& doc) {
  if (doc.Owner) doc.Owner->RequestReformat();
}

// Cursor and selection ends in `from` move to `to` at `offset`.
void MovePositions(TWPRTFText& doc, const TParagraph* from, TParagraph* to, int32_t offset) {
  // Only the cursor and the two selection ends are moved. The moved positions take the new offset,
  // not their old one.
  for (TWPPosition* pos : {&doc.Cursor, &doc.SelStart, &doc.SelEnd})
    if (pos->Par == from) *pos = {to, offset};
}

// A paragraph behind `after` that belongs to no table and has a plain format.
TParagraph* PlainParagraphAfter(TWPRTFText& doc, TParagraph* after) {
  // NewParagraph replaces p with the new paragraph behind `after`. Resetting format, flags, Cell
  // and ListNumber keeps it from inheriting cell or list state. It is recorded after creation, as
  // kind 9 requires.
  TParagraph* p = after;
  doc.NewParagraph(p);
  p->SetFormat(TWPParFormat{});
  p->Flags = pfReformat;
  p->Cell.reset();
  p->ListNumber = 0;
  Record(doc, p, kUndoKindInserted);
  return p;
}

// A table is always followed by a paragraph that is no cell.
void EnsureParagraphBehindTables(TWPRTFText& doc) {
  // Only the last paragraph of the active chain is checked. This covers a table at the very end of
  // the text.
  TParagraph* last = doc.Active().Last();
  if (IsCell(last)) PlainParagraphAfter(doc, last);
}

// Calls f for every cell of the row that starts at `first`.
template <class F>
void ForRow(TParagraph* first, F f) {
  // The row is collected before f runs, so f may change flags or borders without changing which
  // cells are visited. A row ends at the first cell without pfCellNext, or at the first cell whose
  // next paragraph is not a cell.
  std::vector<TParagraph*> cells;
  for (TParagraph* p = first; p; p = p->Next()) {
    cells.push_back(p);
    if (!(p->Flags & pfCellNext) || !IsCell(p->Next())) break;
  }
  for (TParagraph* p : cells) f(p);
}

// Marks every cell from the row of `from` to the row of `to` whose extent lies
// inside [lo, hi] (255ths).
void MarkCells(TParagraph* from, TParagraph* to, int32_t lo, int32_t hi) {
  // Non-cells on the way are skipped, and cells outside the band keep whatever mark they had. For
  // example, with lo 64 and hi 128, a merged cell spanning 0 to 128 is not marked.
  TParagraph* end = RowLastCell(to);
  for (TParagraph* p = RowFirstCell(from); p; p = p->Next()) {
    if (IsCell(p) && CellRec(p).Left >= lo && CellRight(p) <= hi) p->Flags |= pfCellSelected;
    if (p == end) break;
  }
}

// Sets or clears the bottom line of every cell of the row that starts at `first`.
void SetRowBottomLine(TWPRTFText& doc, TParagraph* first, bool on,
                      int action = kUndoActionChangeTable) {
  // Each cell's border is recorded before it changes, so undo restores the line cell by cell.
  ForRow(first, [&](TParagraph* c) {
    Record(doc, c, kUndoKindBorder, action);
    if (on)
      c->Border.Lines |= brdBottom;
    else
      c->Border.Lines &= static_cast<uint8_t>(~brdBottom);
    c->MarkReformat();
  });
}

// Combines cell `p` with the cell `n` that follows it in its row.
void CombineWithNext(TWPRTFText& doc, TParagraph* p, TParagraph* n) {
  // The text and cell state of p are recorded before they change, and n is recorded before it is
  // freed by DeleteParagraph below.
  Record(doc, p, kUndoKindText);
  Record(doc, p, kUndoKindCell);
  Record(doc, n, kUndoKindDeleted);
  const int32_t oldLen = p->Length();
  // n's characters are appended with their own attribute indexes, so the combined cell keeps both
  // formats.
  p->Insert(oldLen, n->Text(), n->AttrIndexes());
  p->ResetLines();
  // The combined cell keeps its own left, top and bottom lines but takes the right line of the
  // cell it absorbed.
  p->Border.Lines =
      static_cast<uint8_t>((p->Border.Lines & ~brdRight) | (n->Border.Lines & brdRight));
  // If n was the row's last cell, p becomes the last cell.
  if (!(n->Flags & pfCellNext)) p->Flags &= ~pfCellNext;
  MovePositions(doc, n, p, 0);
  TWPCell& c = doc.GetCell(p);
  // Widths and merge counts saturate instead of wrapping in their bytes.
  c.Width = ClampWidth(c.Width + CellRec(n).Width);
  // MergeCount counts how many cells were taken in. MakeOrSplitCell decrements it again when it
  // splits.
  if (c.MergeCount < UINT8_MAX) ++c.MergeCount;
  doc.DeleteParagraph(n);
  p->MarkReformat();
}

// One step of combining: the cell takes in its right neighbour; a row's last
// cell goes into its left neighbour; a one-cell row stops being a table.
void CombineStep(TWPRTFText& doc, TParagraph* p) {
  // A row's last cell cannot take in a right neighbour. Control switches to the cell before it,
  // which absorbs p. Positions inside p are moved first.
  if ((p->Flags & pfCellPrev) && !(p->Flags & pfCellNext) && IsCell(p->Prev())) {
    TParagraph* prev = p->Prev();
    MovePositions(doc, p, prev, 0);
    p = prev;
  }
  TParagraph* n = p->Next();
  if ((p->Flags & pfCellNext) && IsCell(n)) {
    CombineWithNext(doc, p, n);
    return;
  }
  // Reached when there is no neighbour to absorb. The cell loses its brdPresent line and, if it
  // has no row neighbours at all, its cell flags and Cell record, becoming a plain paragraph.
  Record(doc, p, kUndoKindCell);
  p->Border.Lines &= static_cast<uint8_t>(~brdPresent);
  if (!(p->Flags & (pfCellNext | pfCellPrev))) {
    p->Flags &= ~kCellFlags;
    p->Cell.reset();
  }
  p->MarkReformat();
}

// Captures a cell's layout and format so that InsertRow can build a copy. Text is not copied. The
// attribute is taken from the first character, or the end attribute for an empty cell.
// pfCellVCenter wins over pfCellVBottom if both are set.
TParProps DescribeCell(const TParagraph& p) {
  TParProps d;
  const TWPCell& c = CellRec(&p);
  d.Width = c.Width;
  d.CellName = c.CellName;
  d.CellCommand = c.CellCommand;
  d.CellFormat = c.CellFormat;
  d.VertAlign = (p.Flags & pfCellVCenter)   ? paralVertCenter
                : (p.Flags & pfCellVBottom) ? paralVertBottom
                                            : paralVertTop;
  d.Border = p.Border;
  d.Attr = p.Empty() ? p.EndAttr() : p.Attr(0);
  d.IndentLeft = p.IndentLeft;
  d.IndentRight = p.IndentRight;
  d.IndentFirst = p.IndentFirst;
  d.SpaceBefore = p.SpaceBefore;
  d.SpaceBetween = p.SpaceBetween;
  d.ParColor = p.ParColor;
  d.ParShading = p.ParShading;
  d.Protected = p.Flags & pfProtected;
  d.Alignment = p.Alignment;
  d.TabSet = p.TabSet;
  return d;
}

}  // namespace

// ---------------------------------------------------------------------------
// Table list

int32_t AddTable(TWPRTFText& doc, std::string_view name, std::string_view extra, int32_t left,
                 int32_t right, int32_t value) {
  // With ReuseCurrent set and a current table present, its Id is returned, and the name, extra
  // data, indents and value passed in are ignored.
  if (doc.Tables.ReuseCurrent)
    if (TWPListItem* cur = doc.Tables.Current()) return cur->Id;
  auto* t = static_cast<TWPTable*>(doc.Tables.Add());
  t->Name = name;
  t->Extra = extra;
  t->LeftIndent = left;
  t->RightIndent = right;
  t->Value = value;
  doc.Tables.SetCurrent(t);
  return t->Id;
}

// Returns false, changing nothing, when the id does not name a TWPTable.
bool SetTable(TWPRTFText& doc, int32_t id, std::string_view name, std::string_view extra,
              int32_t left, int32_t right, int32_t value) {
  TWPTable* t = TableItem(doc, id);
  if (!t) return false;
  t->Name = name;
  t->Extra = extra;
  t->LeftIndent = left;
  t->RightIndent = right;
  t->Value = value;
  return true;
}

// ---------------------------------------------------------------------------
// Structure

TParagraph* RowFirstCell(TParagraph* cell) {
  // Walks back while the cell claims a previous neighbour and that neighbour really is a cell.
  if (!IsCell(cell)) return nullptr;
  while ((cell->Flags & pfCellPrev) && IsCell(cell->Prev())) cell = cell->Prev();
  return cell;
}

TParagraph* RowLastCell(TParagraph* cell) {
  if (!IsCell(cell)) return nullptr;
  while ((cell->Flags & pfCellNext) && IsCell(cell->Next())) cell = cell->Next();
  return cell;
}

// Crosses row boundaries but stops where the TableNr changes, so two tables that touch stay apart.
TParagraph* TableFirstCell(TParagraph* cell) {
  if (!IsCell(cell)) return nullptr;
  const int32_t id = CellRec(cell).TableNr;
  while (IsCell(cell->Prev()) && CellRec(cell->Prev()).TableNr == id) cell = cell->Prev();
  return cell;
}

TParagraph* TableLastCell(TParagraph* cell) {
  if (!IsCell(cell)) return nullptr;
  const int32_t id = CellRec(cell).TableNr;
  while (IsCell(cell->Next()) && CellRec(cell->Next()).TableNr == id) cell = cell->Next();
  return cell;
}

// Null for the first row of a table and for non-cells.
TParagraph* FirstCellOfPrevRow(TParagraph* cell) {
  TParagraph* first = RowFirstCell(cell);
  if (!first || !IsCell(first->Prev())) return nullptr;
  return RowFirstCell(first->Prev());
}

// Skips the rest of this row, meaning cells flagged pfCellPrev. The first cell without that flag
// starts the next row. TableNr is not compared here.
TParagraph* FirstCellOfNextRow(TParagraph* cell) {
  if (!IsCell(cell)) return nullptr;
  TParagraph* p = cell->Next();
  while (IsCell(p) && (p->Flags & pfCellPrev)) p = p->Next();
  return IsCell(p) ? p : nullptr;
}

// n is zero-based. The result is null when n is negative or the row has n cells or fewer.
TParagraph* CellInRow(TParagraph* cell, int32_t n) {
  if (n < 0) return nullptr;
  TParagraph* p = RowFirstCell(cell);
  for (int32_t k = 0; p && k < n; ++k)
    p = (p->Flags & pfCellNext) && IsCell(p->Next()) ? p->Next() : nullptr;
  return p;
}

int32_t CellIndex(const TParagraph* cell) {
  if (!IsCell(cell)) return -1;
  int32_t n = 0;
  while ((cell->Flags & pfCellPrev) && IsCell(cell->Prev())) {
    cell = cell->Prev();
    ++n;
  }
  return n;
}

bool InTable(const TWPRTFText& doc) {
  return IsCell(doc.Cursor.Par);
}

// ---------------------------------------------------------------------------
// Geometry

int32_t TableWidth(const TWPRTFText& doc, int32_t tableNr) {
  // Text width minus both table indents, computed in 64 bits and clamped. For example, 9000 minus
  // 500 and 700 gives 7800, and a negative result becomes 0.
  int64_t w = doc.Header().TextWidth();
  if (const TWPTable* t = TableItem(doc, tableNr)) w -= int64_t{t->LeftIndent} + t->RightIndent;
  return static_cast<int32_t>(std::clamp<int64_t>(w, 0, INT32_MAX));
}

// Both edges are scaled from cell units, right from Left + Width, so adjacent cells share their
// edge exactly. For example, Left 64 and Width 64 at width 7800 with indent 500, and
// kFullCellWidth 255, give 2457 and 4415.
void CellExtent(const TWPRTFText& doc, const TParagraph& cell, int32_t& left, int32_t& right) {
  const TWPCell& c = CellRec(&cell);
  const int64_t w = TableWidth(doc, c.TableNr);
  const TWPTable* t = TableItem(doc, c.TableNr);
  const int64_t indent = t ? t->LeftIndent : 0;
  left = static_cast<int32_t>(indent + c.Left * w / kFullCellWidth);
  right = static_cast<int32_t>(indent + (c.Left + c.Width) * w / kFullCellWidth);
}

// A cell with zero extent counts as one unit, so its right edge never falls on the table's left
// edge. For a table with no TWPTable entry, the indent is 0.
int32_t CellRightEdgeForRtf(const TWPRTFText& doc, const TParagraph& cell) {
  const TWPCell& c = CellRec(&cell);
  const int64_t w = TableWidth(doc, c.TableNr);
  const TWPTable* t = TableItem(doc, c.TableNr);
  const int64_t units = c.Left + c.Width == 0 ? 1 : c.Left + c.Width;
  return static_cast<int32_t>(units * w / kFullCellWidth + (t ? t->LeftIndent : 0));
}

// Rounds to the nearest unit by adding half the width. For example, 1000 twips of 7800 with
// kFullCellWidth 255 gives (255000 + 3900) / 7800 = 33. Non-positive input gives 0, and values
// past the table are capped.
uint8_t TwipsTo255ths(int32_t twips, int32_t tableWidth) {
  if (tableWidth <= 0 || twips <= 0) return 0;
  const int64_t v = (int64_t{twips} * kFullCellWidth + tableWidth / 2) / tableWidth;
  return static_cast<uint8_t>(std::min<int64_t>(v, kFullCellWidth));
}

// ---------------------------------------------------------------------------
// Cells and rows

TParagraph* MakeOrSplitCell(TWPRTFText& doc, TParagraph* par, bool moveText) {
  if (!par) return nullptr;
  TUndoGroup group(doc);
  // A plain paragraph becomes a one-cell, full-width row with a box border. It joins the table of
  // a neighbouring cell, else a new table list entry that is not made current.
  if (!IsCell(par)) {
    Record(doc, par, kUndoKindCell);
    par->Flags = (par->Flags | pfCell | pfReformat) & ~(pfCellPrev | pfCellNext);
    par->Border.Lines = brdPresent | brdBox;
    TWPCell& c = doc.GetCell(par);
    c.Width = kFullCellWidth;
    c.Left = 0;
    if (IsCell(par->Prev()))
      c.TableNr = CellRec(par->Prev()).TableNr;
    else if (IsCell(par->Next()))
      c.TableNr = CellRec(par->Next()).TableNr;
    else
      c.TableNr = doc.Tables.Add()->Id;
    return par;
  }
  Record(doc, par, kUndoKindCell);
  TWPCell& c = doc.GetCell(par);
  // Width, Left and TableNr are read before NewParagraph runs, since c is not used after the new
  // paragraph exists.
  const int32_t a = c.Width, l = c.Left, t = c.TableNr;
  if (c.MergeCount > 0) --c.MergeCount;
  // Splits the width with the odd unit going right. For example, 255 gives 127 and 128, with the
  // new cell starting at l + 127.
  c.Width = static_cast<uint8_t>(a / 2);
  // The border is copied before NewParagraph and then set on both halves, so each keeps the
  // original lines.
  const TWPBorder border = par->Border;
  TParagraph* n = par;
  doc.NewParagraph(n);
  Record(doc, n, kUndoKindInserted);
  par->Border = border;
  n->Border = border;
  n->Cell = std::make_unique<TWPCell>();
  n->Cell->Width = static_cast<uint8_t>(a - a / 2);
  n->Cell->Left = ClampWidth(l + a / 2);
  n->Cell->TableNr = t;
  // The new half always follows par in the row. If par had a right neighbour, both keep
  // pfCellNext. Otherwise par gains it and the new half ends the row.
  n->Flags = (n->Flags | pfCell | pfCellPrev | pfReformat) & ~(pfCellNext | pfCellSelected);
  if (par->Flags & pfCellNext)
    n->Flags |= pfCellNext;
  else
    par->Flags |= pfCellNext;
  par->MarkReformat();
  // With moveText, the text and end attribute go to the right half. Positions follow with their
  // offsets unchanged, since the text keeps its order.
  if (moveText && !par->Empty()) {
    n->Insert(0, par->Text(), par->AttrIndexes());
    n->SetEndAttrIndex(par->EndAttrIndex());
    for (TWPPosition* pos : {&doc.Cursor, &doc.SelStart, &doc.SelEnd})
      if (pos->Par == par) pos->Par = n;
    par->Erase(0, par->Length());
    par->ResetLines();
    n->ResetLines();
  }
  return n;
}

TParagraph* InsertRow(TWPRTFText& doc, TParagraph* after, std::span<const TParProps> descriptions) {
  if (descriptions.empty()) return nullptr;
  // Descriptions beyond kMaxRowCells are dropped.
  const int32_t n = static_cast<int32_t>(std::min<size_t>(descriptions.size(), kMaxRowCells));
  TUndoGroup group(doc);
  // A row inserted after a cell goes behind that cell's whole row, never inside it.
  if (IsCell(after)) after = RowLastCell(after);
  // Automatic widths are chosen by the first description alone.
  const bool autoWidths = descriptions[0].Width == 0;
  TWPListItem* current = doc.Tables.Current();
  const int32_t tableNr = current ? current->Id : AddTable(doc, "", "", 0, 0, 0);
  TParagraph* first = nullptr;
  int32_t left = 0;
  for (int32_t i = 0; i < n; ++i) {
    const TParProps& d = descriptions[static_cast<size_t>(i)];
    TParagraph* p;
    // When the document is a single empty paragraph, that paragraph becomes the first cell instead
    // of leaving an empty line above the table.
    if (i == 0 && after && !IsCell(after) && after->Empty() && !after->Prev() && !after->Next()) {
      Record(doc, after, kUndoKindParagraph);
      p = after;
    } else {
      p = after;
      doc.NewParagraph(p);
      Record(doc, p, kUndoKindInserted);
    }
    after = p;
    if (!first) first = p;

    TWPParFormat f;
    if (d.UseTemplate && d.Template) {
      f = d.Template->Format();
    } else {
      f.IndentLeft = d.IndentLeft;
      f.IndentRight = d.IndentRight;
      f.IndentFirst = d.IndentFirst;
      f.SpaceBefore = d.SpaceBefore;
      f.SpaceBetween = d.SpaceBetween;
      f.Alignment = d.Alignment;
      f.Border = d.Border;
      f.ParColor = d.ParColor;
      f.ParShading = d.ParShading;
      f.TabSet = d.TabSet;
      f.Flags = (d.Protected ? pfProtected : 0) |
                (d.VertAlign == paralVertCenter ? pfCellVCenter : 0) |
                (d.VertAlign == paralVertBottom ? pfCellVBottom : 0);
    }
    // From the template or description, only protection and vertical alignment survive. The cell
    // flags are set by position in the row.
    f.Flags = (f.Flags & (pfProtected | pfCellVCenter | pfCellVBottom)) | pfCell | pfReformat |
              (i + 1 < n ? pfCellNext : 0) | (i > 0 ? pfCellPrev : 0);
    p->SetFormat(f);
    p->ListNumber = 0;

    p->Erase(0, p->Length());
    // A non-zero ObjectTag replaces the text with one object character carrying that tag in its
    // attribute.
    if (d.ObjectTag != 0) {
      TAttr oa = d.Attr;
      oa.Style |= afsIsObject;
      oa.Tag = d.ObjectTag;
      const char32_t obj = kObjSingle;
      p->Insert(0, std::u32string_view(&obj, 1), InternAttr(oa));
    } else {
      p->Insert(0, d.Text, InternAttr(d.Attr));
    }
    p->SetEndAttr(d.Attr);
    p->ResetLines();

    auto cell = std::make_unique<TWPCell>();
    // Automatic widths spread the remainder over the first cells. For example, with kFullCellWidth
    // 255 and 4 cells, 255 / 4 = 63 remainder 3 gives 64, 64, 64 and 63.
    int32_t w = autoWidths ? kFullCellWidth / n + (i < kFullCellWidth % n ? 1 : 0) : d.Width;
    // Widths that would run past the table's right edge are cut there.
    const int32_t l = std::min(left, kFullCellWidth);
    w = std::min(w, kFullCellWidth - l);
    // Unless ExactCellWidths is set, the last cell stretches to the right edge. For example,
    // widths 100 and 100 of 255 become 100 and 155.
    if (i == n - 1 && !doc.Tables.ExactCellWidths && l + w < kFullCellWidth) w = kFullCellWidth - l;
    cell->Left = static_cast<uint8_t>(l);
    cell->Width = static_cast<uint8_t>(w);
    cell->CellName = d.CellName;
    cell->CellCommand = d.CellCommand;
    cell->CellFormat = d.CellFormat;
    cell->TableNr = tableNr;
    p->Cell = std::move(cell);
    left = l + w;
  }
  return first;
}

bool InsertTable(TWPRTFText& doc, int32_t columns, int32_t rows, bool withBorders,
                 std::span<const std::u32string> texts) {
  // Non-positive sizes insert nothing and open no undo group. Columns are capped at
  // kMaxTableColumns.
  if (columns <= 0 || rows <= 0) return false;
  columns = std::min(columns, kMaxTableColumns);
  TUndoGroup group(doc, /*noMerge=*/true);

  // The cursor paragraph is used only when it belongs to the active chain; otherwise the chain's
  // last paragraph is used.
  TParagraph* p = doc.Cursor.Par && doc.Cursor.Par->Chain() == &doc.Active() ? doc.Cursor.Par
                                                                             : doc.Active().Last();
  if (IsCell(p)) {
    // Leave the table: the paragraph behind it takes the cursor.
    while (IsCell(p->Next())) p = p->Next();
    p = p->Next() ? p->Next() : PlainParagraphAfter(doc, p);
    doc.Cursor = {p, 0};
  }
  // Recorded with the input action before any of the branches below change it.
  Record(doc, p, kUndoKindBorder, kUndoActionInput);

  TParagraph* after;
  // An empty paragraph right below a table extends that table. Its last row loses its bottom line
  // so the new last row carries it.
  if (p->Empty() && IsCell(p->Prev())) {
    // Directly below a table: the new rows extend it.
    TParagraph* lastRow = RowFirstCell(p->Prev());
    if (withBorders) SetRowBottomLine(doc, lastRow, false, kUndoActionBorder);
    doc.Tables.SetCurrent(doc.Tables.Find(CellRec(lastRow).TableNr));
    if (!doc.Tables.Current()) AddTable(doc, "", "", 0, 0, 0);
    after = p->Prev();
  } else {
    AddTable(doc, "", "", 0, 0, 0);
    if (p->Empty()) {
      after = p->Prev();  // the table goes above the empty paragraph
    } else {
      if (!p->Next()) PlainParagraphAfter(doc, p);
      after = p;
    }
  }

  TParagraph* firstCell = nullptr;
  std::vector<TParProps> row(static_cast<size_t>(columns));
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      TParProps& d = row[static_cast<size_t>(c)];
      d = TParProps{};
      d.Attr = doc.CurAttr;
      if (withBorders)
        d.Border.Lines =
            static_cast<uint8_t>(brdPresent | brdTop | brdLeft | (r == rows - 1 ? brdBottom : 0) |
                                 (c == columns - 1 ? brdRight : 0));
      // Only the first row takes texts, one per column, and extra texts are ignored.
      if (r == 0 && static_cast<size_t>(c) < texts.size()) d.Text = texts[static_cast<size_t>(c)];
    }
    TParagraph* rowFirst = InsertRow(doc, after, row);
    if (!firstCell) firstCell = rowFirst;
    after = RowLastCell(rowFirst);
  }
  doc.Cursor = {firstCell, 0};
  doc.ClearSelection();
  RequestReformat(doc);
  return true;
}

bool AddRow(TWPRTFText& doc) {
  TParagraph* cur = doc.Cursor.Par;
  if (!IsCell(cur)) return false;
  TUndoGroup group(doc);
  TParagraph* first = RowFirstCell(cur);
  std::vector<TParProps> descriptions;
  std::vector<TParagraph*> oldRow;
  // The current row is copied without its text. The cells are kept so their exact geometry can be
  // restored after InsertRow.
  ForRow(first, [&](TParagraph* c) {
    descriptions.push_back(DescribeCell(*c));
    oldRow.push_back(c);
  });
  const int32_t index = CellIndex(cur);
  const int32_t tableNr = CellRec(first).TableNr;
  // Making the row's table current lets InsertRow number the new row into it.
  if (TWPListItem* t = doc.Tables.Find(tableNr)) doc.Tables.SetCurrent(t);
  TParagraph* newFirst = InsertRow(doc, oldRow.back(), descriptions);
  // The copy keeps the row's geometry exactly (no automatic or stretched widths).
  TParagraph* q = newFirst;
  for (TParagraph* c : oldRow) {
    if (!q || !q->Cell) break;
    q->Cell->Width = CellRec(c).Width;
    q->Cell->Left = CellRec(c).Left;
    q->Cell->TableNr = tableNr;
    // Stops early if the new row is shorter, for example when kMaxRowCells capped it.
    q = (q->Flags & pfCellNext) ? q->Next() : nullptr;
  }
  TParagraph* target = CellInRow(newFirst, index);
  doc.Cursor = {target ? target : newFirst, 0};
  // The new row copied the bottom line, so the old row gives up its own and only the new last row
  // keeps it.
  if (cur->Border.Present() && (cur->Border.Lines & brdBottom)) SetRowBottomLine(doc, first, false);
  RequestReformat(doc);
  return true;
}

bool DeleteRow(TWPRTFText& doc) {
  TParagraph* cur = doc.Cursor.Par;
  if (!IsCell(cur)) return false;
  TUndoGroup group(doc);
  TParagraph* first = RowFirstCell(cur);
  TParagraph* last = RowLastCell(cur);
  // When the table's last row is deleted, the row above in the same table takes over the bottom
  // line.
  if (cur->Border.Present() && (cur->Border.Lines & brdBottom) && !IsCell(last->Next())) {
    TParagraph* above = FirstCellOfPrevRow(cur);
    if (above && CellRec(above).TableNr == CellRec(cur).TableNr) SetRowBottomLine(doc, above, true);
  }
  // A row that is the whole document first gets a plain paragraph behind it, so the document is
  // never left empty.
  if (!first->Prev() && !last->Next()) PlainParagraphAfter(doc, last);
  std::vector<TParagraph*> cells;
  ForRow(first, [&](TParagraph* c) { cells.push_back(c); });
  // The cursor goes to the paragraph after the row, else the one before it. It is chosen before
  // any cell is freed.
  TParagraph* follow = last->Next() ? last->Next() : first->Prev();
  for (TParagraph* c : cells) {
    Record(doc, c, kUndoKindDeleted);
    TParagraph* gone = c;
    doc.DeleteParagraph(gone);
  }
  doc.ClearSelection();
  doc.Cursor = {follow, 0};
  RequestReformat(doc);
  return true;
}

bool SplitCells(TWPRTFText& doc) {
  std::vector<TParagraph*> selected = SelectedCells(doc);
  TParagraph* cur = doc.Cursor.Par;
  if (selected.empty() && !IsCell(cur)) return false;
  TUndoGroup group(doc);
  // Splitting may leave a table at the document's end, so a plain paragraph is ensured behind it
  // first.
  EnsureParagraphBehindTables(doc);
  if (!selected.empty()) {
    for (TParagraph* p : selected) {
      p->Flags &= ~pfCellSelected;
      MakeOrSplitCell(doc, p, false);
    }
  } else {
    // Without a selection, the cursor cell is split and the cursor moves to the start of its new
    // right half.
    TParagraph* n = MakeOrSplitCell(doc, cur, false);
    doc.Cursor = {n, 0};
  }
  RequestReformat(doc);
  return true;
}

bool CombineCells(TWPRTFText& doc) {
  std::vector<TParagraph*> selected = SelectedCells(doc);
  if (!selected.empty()) {
    TUndoGroup group(doc);
    // Walks from the first selected cell to the chain's end. Each selected cell absorbs its
    // selected right neighbours in the same row, so a row of three selected cells becomes one.
    for (TParagraph* p = selected.front(); p; p = p->Next()) {
      TParagraph* n;
      while ((p->Flags & pfCellSelected) && (p->Flags & pfCellNext) && IsCell(n = p->Next()) &&
             (n->Flags & pfCellSelected))
        CombineWithNext(doc, p, n);
    }
  } else if (IsCell(doc.Cursor.Par)) {
    TUndoGroup group(doc);
    // Without a selection, one CombineStep runs at the cursor cell.
    CombineStep(doc, doc.Cursor.Par);
  } else {
    return false;
  }
  RequestReformat(doc);
  return true;
}

bool DeleteCells(TWPRTFText& doc) {
  std::vector<TParagraph*> cells = SelectedCells(doc);
  if (cells.empty() && IsCell(doc.Cursor.Par)) cells.push_back(doc.Cursor.Par);
  if (cells.empty()) return false;
  TUndoGroup group(doc);
  // Back to front: a step frees only the cell itself or the one behind it, so
  // the cells still to come stay valid.
  for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
    TParagraph* p = *it;
    Record(doc, p, kUndoKindText);
    // The cell is emptied before it is combined, so its text is not carried into the neighbour.
    // Positions inside it go to offset 0.
    p->Erase(0, p->Length());
    p->ResetLines();
    for (TWPPosition* pos : {&doc.Cursor, &doc.SelStart, &doc.SelEnd})
      if (pos->Par == p) pos->Offset = 0;
    CombineStep(doc, p);
  }
  ClearCellSelection(doc);
  RequestReformat(doc);
  return true;
}

bool AddColumn(TWPRTFText& doc) {
  // Splits every cell lying within the cursor cell's column band, which inserts a column inside
  // it.
  return SelectColumn(doc) && SplitCells(doc);
}
bool DeleteColumn(TWPRTFText& doc) {
  // Empties and combines each cell of the column band into a neighbour.
  return SelectColumn(doc) && DeleteCells(doc);
}

// ---------------------------------------------------------------------------
// Cell selection

bool SelectCells(TWPRTFText& doc, TParagraph* a, TParagraph* b) {
  // Both cells must be in the same chain with only cells between them. SeqNr decides which of the
  // two comes first.
  if (!IsCell(a) || !IsCell(b) || !a->Chain() || a->Chain() != b->Chain()) return false;
  TParagraph* first = a->SeqNr <= b->SeqNr ? a : b;
  TParagraph* last = first == a ? b : a;
  for (TParagraph* p = first; p != last; p = p->Next())
    if (!IsCell(p)) return false;
  ClearCellSelection(doc);
  // The band runs from the leftmost edge to the rightmost edge of the two cells, so the selection
  // is a rectangle across the rows between them.
  const int32_t lo = std::min(CellRec(a).Left, CellRec(b).Left);
  const int32_t hi = std::max(CellRight(a), CellRight(b));
  MarkCells(first, last, lo, hi);
  return true;
}

bool SelectRow(TWPRTFText& doc) {
  TParagraph* cur = doc.Cursor.Par;
  return IsCell(cur) && SelectCells(doc, RowFirstCell(cur), RowLastCell(cur));
}

bool SelectColumn(TWPRTFText& doc) {
  TParagraph* cur = doc.Cursor.Par;
  if (!IsCell(cur)) return false;
  ClearCellSelection(doc);
  // Cells wider than the cursor cell's band, such as merged cells, are not selected.
  MarkCells(TableFirstCell(cur), TableLastCell(cur), CellRec(cur).Left, CellRight(cur));
  return true;
}

bool SelectTable(TWPRTFText& doc) {
  TParagraph* cur = doc.Cursor.Par;
  if (!IsCell(cur)) return false;
  ClearCellSelection(doc);
  // A band from 0 to INT32_MAX marks every cell of the table.
  MarkCells(TableFirstCell(cur), TableLastCell(cur), 0, INT32_MAX);
  return true;
}

void ClearCellSelection(TWPRTFText& doc) {
  TWPParagraphChain& chain = doc.Active();
  // Clears marks only in the active chain.
  for (int32_t i = 0; i < chain.Count(); ++i) chain.At(i)->Flags &= ~pfCellSelected;
}

std::vector<TParagraph*> SelectedCells(const TWPRTFText& doc) {
  std::vector<TParagraph*> out;
  const TWPParagraphChain& chain = doc.Active();
  for (int32_t i = 0; i < chain.Count(); ++i) {
    TParagraph* p = chain.At(i);
    // Cells are returned in chain order, so front() is the first selected cell in the text.
    if (IsCell(p) && (p->Flags & pfCellSelected)) out.push_back(p);
  }
  return out;
}

int32_t SelectedCellCount(const TWPRTFText& doc) {
  // Builds the full list just to count it.
  return static_cast<int32_t>(SelectedCells(doc).size());
}

}  // namespace lumaro
