// Tables: runs of cell paragraphs (pfCell) grouped into rows (pfCellPrev /
// pfCellNext) and tables (TWPCell::TableNr, an id of the document's table list),
// and the document operations on them: making and splitting cells, inserting
// tables and rows, combining and deleting cells and rows, cell selection and
// navigation. Horizontal cell values are 255ths of the table width.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/WPDefs.h"
#include "model/WPParagraph.h"

namespace lumaro {

class TWPRTFText;

// Cells a row may have: 100 columns plus one.
inline constexpr int32_t kMaxRowCells = 101;
inline constexpr int32_t kMaxTableColumns = 100;
// The width all cells of a row share.
inline constexpr int32_t kFullCellWidth = 255;
// The text inside a cell ends this many twips before the cell's right edge.
inline constexpr int32_t kCellTextGap = 25;
// The text of a cell starts this many twips after its left edge (unless its
// border spacing is wider); tab stops of a cell count from its left edge.
inline constexpr int32_t kCellPadding = 80;

// Undo change kinds and actions the table operations record.
inline constexpr int kUndoKindParagraph = 1;  // the whole paragraph
inline constexpr int kUndoKindText = 2;       // text and character attributes
inline constexpr int kUndoKindBorder = 7;
inline constexpr int kUndoKindInserted = 9;
inline constexpr int kUndoKindDeleted = 10;
inline constexpr int kUndoKindCell = 11;  // paragraph attributes, flags, cell record
inline constexpr int kUndoActionInput = 2;
inline constexpr int kUndoActionBorder = 9;
inline constexpr int kUndoActionChangeTable = 16;

// TParProps: the description of one cell of a row to be created.
struct TParProps {
  TAttr Attr;         // attribute of the cell's text and end mark
  uint8_t Width = 0;  // 255ths; 0 in the first description = automatic widths
  TWPBorder Border;
  int32_t IndentLeft = 0, IndentRight = 0, IndentFirst = 0;
  int32_t SpaceBefore = 0;
  int32_t SpaceBetween = 0;
  uint8_t Alignment = paralLeft;
  uint8_t ParColor = 0;
  uint8_t ParShading = 0;
  TWPTabSet TabSet;
  bool Protected = false;
  TParVertAlign VertAlign = paralVertTop;
  std::string CellName;
  std::string CellCommand;
  int32_t CellFormat = 0;
  std::u32string Text;  // initial text
  // When not 0, the cell holds one object character referring to this object
  // id (TAttr::Tag with afsIsObject) instead of Text.
  int32_t ObjectTag = 0;
  // Copy all paragraph attributes from Template instead of the fields above.
  bool UseTemplate = false;
  const TParagraph* Template = nullptr;
};

// ---- tables in the table list
// Adds a table entry and makes it current; answers its id. While the list's
// ReuseCurrent switch is set and a current entry exists, answers that instead.
int32_t AddTable(TWPRTFText& doc, std::string_view name, std::string_view extra, int32_t left,
                 int32_t right, int32_t value);
// Sets the values of table `id`; false when there is none.
bool SetTable(TWPRTFText& doc, int32_t id, std::string_view name, std::string_view extra,
              int32_t left, int32_t right, int32_t value);

// ---- structure queries (all accept nullptr and non-cells)
inline bool IsCell(const TParagraph* p) {
  return p && (p->Flags & pfCell);
}
TParagraph* RowFirstCell(TParagraph* cell);
TParagraph* RowLastCell(TParagraph* cell);
// The first and last cell of the run of cells with the cell's TableNr.
TParagraph* TableFirstCell(TParagraph* cell);
TParagraph* TableLastCell(TParagraph* cell);
// The first cell of the previous / next row (of any table directly adjacent),
// or nullptr.
TParagraph* FirstCellOfPrevRow(TParagraph* cell);
TParagraph* FirstCellOfNextRow(TParagraph* cell);
// The n-th cell (from 0) of the cell's row, or nullptr when the row is shorter.
TParagraph* CellInRow(TParagraph* cell, int32_t n);
// Number of cells before `cell` in its row; -1 for a paragraph that is no cell.
int32_t CellIndex(const TParagraph* cell);
// The cursor's paragraph is a cell.
bool InTable(const TWPRTFText& doc);

// ---- geometry (twips; W = text width - the table's indents, never negative)
int32_t TableWidth(const TWPRTFText& doc, int32_t tableNr);
// Left and right edge of a cell measured from the text's left edge.
void CellExtent(const TWPRTFText& doc, const TParagraph& cell, int32_t& left, int32_t& right);
// The right edge the RTF writer stores for a cell (\cellx).
int32_t CellRightEdgeForRtf(const TWPRTFText& doc, const TParagraph& cell);
// A distance in twips as 255ths of `tableWidth`, 0..255; 0 for a table width <= 0.
uint8_t TwipsTo255ths(int32_t twips, int32_t tableWidth);

// ---- changing cells (each operation is one undo step)
// A plain paragraph becomes a one-cell row of full width; a cell is split in two
// halves, the new one behind it. `moveText` moves the text to the new cell.
// Answers the new cell of a split, else the paragraph.
TParagraph* MakeOrSplitCell(TWPRTFText& doc, TParagraph* par, bool moveText);
// Creates a row of `descriptions.size()` cells (at most 101) behind the row that
// holds `after` (behind `after` when it is no cell; at the front when nullptr)
// and answers its first cell.
TParagraph* InsertRow(TWPRTFText& doc, TParagraph* after, std::span<const TParProps> descriptions);
// Inserts a table at the cursor (below the cursor's table when the cursor is in
// one); the cursor moves to its first cell. Columns are limited to 100.
// `texts` fill the first row. False when columns or rows are not positive.
bool InsertTable(TWPRTFText& doc, int32_t columns, int32_t rows, bool withBorders,
                 std::span<const std::u32string> texts = {});
// Inserts a copy of the cursor's row below it. False outside a table.
bool AddRow(TWPRTFText& doc);
// Deletes the cursor's row. False outside a table.
bool DeleteRow(TWPRTFText& doc);
// Split / combine / delete the selected cells, or without a cell selection the
// cursor's cell. False when there was no cell to act on.
bool SplitCells(TWPRTFText& doc);
bool CombineCells(TWPRTFText& doc);
bool DeleteCells(TWPRTFText& doc);
// Select the cursor's column, then split / delete the selected cells.
bool AddColumn(TWPRTFText& doc);
bool DeleteColumn(TWPRTFText& doc);

// ---- cell selection (pfCellSelected)
// Marks the cells inside the rectangle spanned by cells `a` and `b`; false (and
// nothing changed) unless both are cells of one unbroken run of cells.
bool SelectCells(TWPRTFText& doc, TParagraph* a, TParagraph* b);
bool SelectRow(TWPRTFText& doc);
bool SelectColumn(TWPRTFText& doc);
bool SelectTable(TWPRTFText& doc);
void ClearCellSelection(TWPRTFText& doc);
int32_t SelectedCellCount(const TWPRTFText& doc);
std::vector<TParagraph*> SelectedCells(const TWPRTFText& doc);

}  // namespace lumaro
