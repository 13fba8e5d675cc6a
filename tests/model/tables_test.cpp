// Tables: rows and cells as paragraphs, inserting tables and rows, splitting,
// combining and deleting cells, cell selection, navigation and geometry.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "model/WPDocumentUndo.h"
#include "model/WPRtfTxt.h"
#include "model/WPTables.h"
#include "model/WPUndoMan.h"

namespace lumaro {
namespace {

// The fixture reads the document body back as short texts so each test can compare whole tables in
// one expectation.
class Tables : public ::testing::Test {
 protected:
  TParagraph* Par(int32_t i) { return doc.Body().At(i); }

  // The body in short: "[85 85 85]" per row (cell widths), "¶" per plain paragraph.
  std::string Shape() {
    std::string s;
    for (int32_t i = 0; i < doc.Body().Count(); ++i) {
      const TParagraph* p = Par(i);
      if (!IsCell(p)) {
        s += s.empty() ? "¶" : " ¶";
        continue;
      }
      if (!(p->Flags & pfCellPrev)) s += s.empty() ? "[" : " [";
      // A cell without a record shows as -1, which ExpectConsistent would also reject.
      s += std::to_string(p->Cell ? p->Cell->Width : -1);
      // pfCellNext means the row continues in the next paragraph; without it the row closes.
      s += (p->Flags & pfCellNext) ? " " : "]";
    }
    return s;
  }
  std::u32string Texts() {
    std::u32string s;
    for (int32_t i = 0; i < doc.Body().Count(); ++i) s += std::u32string(Par(i)->Text()) + U"|";
    return s;
  }
  std::vector<int> Borders() {
    std::vector<int> out;
    for (int32_t i = 0; i < doc.Body().Count(); ++i)
      if (IsCell(Par(i))) out.push_back(Par(i)->Border.Lines);
    return out;
  }
  // Every row links its cells, every cell has a record, lefts follow the widths.
  void ExpectConsistent() {
    ASSERT_TRUE(doc.CheckInvariants());
    int32_t left = 0;
    for (int32_t i = 0; i < doc.Body().Count(); ++i) {
      const TParagraph* p = Par(i);
      if (!IsCell(p)) continue;
      ASSERT_TRUE(p->Cell) << i;
      // A cell without pfCellPrev starts a row, so the running left edge starts again at 0.
      if (!(p->Flags & pfCellPrev)) left = 0;
      EXPECT_EQ(p->Cell->Left, left) << "cell " << i;
      left += p->Cell->Width;
      // Widths are in 255ths of the table width, so a row's widths add up to at most 255.
      EXPECT_LE(left, 255) << "cell " << i;
      if (p->Flags & pfCellNext) {
        ASSERT_TRUE(IsCell(p->Next())) << i;
        EXPECT_TRUE(p->Next()->Flags & pfCellPrev) << i;
      }
    }
  }
  void Cursor(int32_t i) { doc.Cursor = {Par(i), 0}; }
  // Everything the table operations change, except layout and selection marks.
  std::string State() {
    std::string s;
    for (int32_t i = 0; i < doc.Body().Count(); ++i) {
      const TParagraph* p = Par(i);
      // Characters are cut to one byte; the tests only use ASCII text.
      for (char32_t c : p->Text()) s += static_cast<char>(c);
      // Reformat and selection flags are left out because undo need not restore them.
      s += " f" + std::to_string(p->Flags & ~(pfReformat | pfCellSelected));
      s += " b" + std::to_string(p->Border.Lines);
      if (p->Cell)
        s += " c" + std::to_string(p->Cell->Left) + "," + std::to_string(p->Cell->Width) + "," +
             std::to_string(p->Cell->MergeCount) + "," + std::to_string(p->Cell->TableNr);
      s += "\n";
    }
    return s;
  }

  TWPRTFText doc;
};

// ---------------------------------------------------------------------------
// Inserting tables and rows

TEST_F(Tables, InsertTableSharesWidthsAndLimitsColumns) {
  struct Case {
    int columns;
    std::string shape;
  } cases[] = {
      {1, "[255] ¶"},
      {3, "[85 85 85] ¶"},
      {7, "[37 37 37 36 36 36 36] ¶"},
  };
  for (const auto& c : cases) {
    doc.Clear();
    ASSERT_TRUE(InsertTable(doc, c.columns, 1, false));
    EXPECT_EQ(Shape(), c.shape) << c.columns;
    ExpectConsistent();
  }
  doc.Clear();
  // 150 columns are limited to 100; 255 over 100 is 2 with 55 left, so cells 0 to 54 get 3 and the
  // rest 2.
  ASSERT_TRUE(InsertTable(doc, 150, 2, false));
  EXPECT_EQ(CellIndex(RowLastCell(Par(0))), 99) << "100 columns at most";
  EXPECT_EQ(Par(54)->Cell->Width, 3);
  EXPECT_EQ(Par(55)->Cell->Width, 2);
  ExpectConsistent();
  EXPECT_FALSE(InsertTable(doc, 0, 3, false));
  EXPECT_FALSE(InsertTable(doc, 3, 0, false));
}

TEST_F(Tables, InsertTableFillsFirstRowAndTakesTheCursor) {
  doc.Body().First()->Append(U"above", 0);
  doc.Cursor = {Par(0), 5};
  const std::u32string texts[] = {U"a", U"b"};
  // The texts fill the first row's cells in order, and the cursor moves to the first cell.
  ASSERT_TRUE(InsertTable(doc, 3, 2, false, texts));
  EXPECT_EQ(Shape(), "¶ [85 85 85] [85 85 85] ¶") << "a paragraph always follows the table";
  EXPECT_EQ(Texts(), U"above|a|b||||||");
  EXPECT_EQ(doc.Cursor, (TWPPosition{Par(1), 0}));
  EXPECT_TRUE(InTable(doc));
  EXPECT_EQ(Par(1)->Cell->TableNr, Par(6)->Cell->TableNr);
  EXPECT_EQ(doc.Tables.Current()->Id, Par(1)->Cell->TableNr);
}

TEST_F(Tables, BorderLinesAreDrawnOnceAndFollowTheLastRow) {
  ASSERT_TRUE(InsertTable(doc, 3, 2, true));
  // present+top+left = 21, +bottom in the last row, +right in the last column.
  EXPECT_EQ(Borders(), (std::vector<int>{21, 21, 53, 29, 29, 61}));
  // Cursor in the middle cell of the second row; the new row is inserted below it, and the bottom
  // bits (29 minus 21 is 8) move to the new last row.
  Cursor(4);
  ASSERT_TRUE(AddRow(doc));
  EXPECT_EQ(Borders(), (std::vector<int>{21, 21, 53, 21, 21, 53, 29, 29, 61}));
  EXPECT_EQ(doc.Cursor.Par, Par(7)) << "the cursor moves to the same cell of the new row";
  ExpectConsistent();
  // Deleting the cursor's row, the new last one, gives the bottom bits back to the row above; the
  // cursor goes to the paragraph after the table.
  ASSERT_TRUE(DeleteRow(doc));
  EXPECT_EQ(Borders(), (std::vector<int>{21, 21, 53, 29, 29, 61}));
  EXPECT_EQ(Shape(), "[85 85 85] [85 85 85] ¶");
  EXPECT_EQ(doc.Cursor.Par, Par(6));
  ExpectConsistent();
}

TEST_F(Tables, InsertingBelowATableExtendsIt) {
  ASSERT_TRUE(InsertTable(doc, 2, 1, true));
  doc.Cursor = {Par(2), 0};  // the empty paragraph after the table
  // A table inserted right below another joins it: same table number, one entry in the list, and
  // only the new last row gets bottom lines.
  ASSERT_TRUE(InsertTable(doc, 2, 1, true));
  EXPECT_EQ(Shape(), "[128 127] [128 127] ¶");
  EXPECT_EQ(Par(0)->Cell->TableNr, Par(3)->Cell->TableNr);
  EXPECT_EQ(doc.Tables.Count(), 1);
  EXPECT_EQ(Borders(), (std::vector<int>{21, 53, 29, 61})) << "only the new last row has bottoms";
}

TEST_F(Tables, AddRowCopiesTheRowExactly) {
  ASSERT_TRUE(InsertTable(doc, 2, 1, false));
  Cursor(0);
  // Splitting the 128 cell gives two of 64.
  ASSERT_TRUE(SplitCells(doc));  // [64 64 127]
  // A name and a vertical flag on the first cell show that AddRow copies per-cell properties too.
  Par(0)->Cell->CellName = "n";
  Par(0)->Flags |= pfCellVBottom;
  Cursor(2);
  ASSERT_TRUE(AddRow(doc));
  EXPECT_EQ(Shape(), "[64 64 127] [64 64 127] ¶");
  EXPECT_EQ(Par(3)->Cell->CellName, "n");
  EXPECT_TRUE(Par(3)->Flags & pfCellVBottom);
  EXPECT_EQ(doc.Cursor.Par, Par(5));
  ExpectConsistent();
  // Par(6) is the paragraph after the table, where row operations refuse to work.
  doc.Cursor = {Par(6), 0};
  EXPECT_FALSE(AddRow(doc)) << "only in a table";
  EXPECT_FALSE(DeleteRow(doc));
}

TEST_F(Tables, DeletingTheOnlyRowLeavesAParagraph) {
  std::vector<TParProps> d(2);
  // With no paragraph around it, the row is the whole body and no paragraph is added after it.
  InsertRow(doc, Par(0), d);  // the row is the whole text
  ASSERT_EQ(Shape(), "[128 127]");
  Cursor(1);
  ASSERT_TRUE(DeleteRow(doc));
  EXPECT_EQ(Shape(), "¶");
  EXPECT_EQ(doc.Cursor, (TWPPosition{Par(0), 0}));
  EXPECT_TRUE(doc.CheckInvariants());
}

TEST_F(Tables, InsertRowWidthsAreStretchedCutOrKeptExact) {
  std::vector<TParProps> d(3);
  d[0].Width = 50;
  d[1].Width = 50;
  d[2].Width = 50;
  d[1].Text = U"x";
  d[2].ObjectTag = 9;
  TParagraph* first = InsertRow(doc, Par(0), d);
  // The widths add up to 150, so without exact widths the last cell is stretched to 155 to fill
  // 255.
  ASSERT_EQ(first, Par(0)) << "the empty only paragraph is reused";
  EXPECT_EQ(Shape(), "[50 50 155]");
  EXPECT_EQ(Par(1)->Text(), U"x");
  EXPECT_EQ(Par(2)->Char(0), kObjSingle);
  EXPECT_EQ(Par(2)->Attr(0).Tag, 9);
  EXPECT_TRUE(Par(2)->Attr(0).Has(afsIsObject));

  // With exact widths the widths stay as given while they fit; past 255 the cell that crosses is
  // cut (200 plus 55) and any after it get 0.
  doc.Tables.ExactCellWidths = true;
  InsertRow(doc, Par(0), d);
  EXPECT_EQ(Shape(), "[50 50 155] [50 50 50]");
  d[0].Width = 200;
  d[1].Width = 200;
  InsertRow(doc, Par(5), d);
  EXPECT_EQ(Shape(), "[50 50 155] [50 50 50] [200 55 0]") << "widths past 255 are cut";
  ExpectConsistent();

  // 150 cells are limited to kMaxRowCells.
  std::vector<TParProps> many(150);
  InsertRow(doc, Par(8), many);
  EXPECT_EQ(CellIndex(RowLastCell(Par(9))), kMaxRowCells - 1);
  ExpectConsistent();
}

// ---------------------------------------------------------------------------
// Splitting, combining and deleting cells

TEST_F(Tables, MakeCellThenSplitHalves) {
  doc.Body().First()->Append(U"text", 0);
  TParagraph* p = Par(0);
  // A plain paragraph becomes a one-cell row of width 255 in a new table.
  ASSERT_EQ(MakeOrSplitCell(doc, p, false), p);
  EXPECT_EQ(p->Flags & (pfCell | pfCellPrev | pfCellNext), pfCell);
  EXPECT_EQ(p->Border.Lines, 65);
  EXPECT_EQ(p->Cell->Width, 255);
  EXPECT_NE(doc.Tables.Find(p->Cell->TableNr), nullptr);

  // On a split the merge count is halved, 2 to 1, and the 255 width splits into 127 and 128, the
  // smaller half on the left.
  p->Cell->MergeCount = 2;
  TParagraph* n = MakeOrSplitCell(doc, p, true);
  EXPECT_EQ(Shape(), "[127 128]");
  EXPECT_EQ(n->Cell->Left, 127);
  EXPECT_EQ(p->Cell->MergeCount, 1);
  EXPECT_EQ(n->Cell->TableNr, p->Cell->TableNr);
  EXPECT_EQ(n->Border.Lines, 65);
  EXPECT_EQ(Texts(), U"|text|") << "moveText moves the text to the right cell";

  // A middle cell's new half keeps the row going; width 1 splits into 0 and 1.
  MakeOrSplitCell(doc, p, false);
  EXPECT_EQ(Shape(), "[63 64 128]");
  p->Cell->Width = 1;
  // Width 1 splits into 0 and 1; the next cell is moved by hand so the lefts still add up to 255
  // (1 plus 126 plus 128).
  Par(1)->Cell->Left = 1;
  Par(1)->Cell->Width = 126;
  MakeOrSplitCell(doc, p, false);
  EXPECT_EQ(Shape(), "[0 1 126 128]");
  ExpectConsistent();
}

TEST_F(Tables, SplitCellsWorksOnSelectionOrCursor) {
  ASSERT_TRUE(InsertTable(doc, 2, 2, false));
  // Par(0) and Par(2) are the first cells of the two rows, so the first column is selected.
  ASSERT_TRUE(SelectCells(doc, Par(0), Par(2)));
  EXPECT_EQ(SelectedCellCount(doc), 2);
  ASSERT_TRUE(SplitCells(doc));
  EXPECT_EQ(Shape(), "[64 64 127] [64 64 127] ¶");
  EXPECT_EQ(SelectedCellCount(doc), 0);
  // Par(5) is the second row's last cell, 127 wide, which splits into 63 and 64.
  Cursor(5);
  ASSERT_TRUE(SplitCells(doc));
  EXPECT_EQ(Shape(), "[64 64 127] [64 64 63 64] ¶");
  EXPECT_EQ(doc.Cursor.Par, Par(6)) << "the cursor moves into the new cell";
  ExpectConsistent();
  Cursor(7);
  EXPECT_FALSE(SplitCells(doc)) << "no cell to split";
}

TEST_F(Tables, CombineTakesTheNeighbour) {
  const std::u32string texts[] = {U"a", U"b", U"c"};
  ASSERT_TRUE(InsertTable(doc, 3, 1, true, texts));
  doc.Cursor = {Par(1), 1};
  // The cursor cell takes its right neighbour: 85 plus 85 gives 170, the text joins to "bc", and
  // the neighbour's right line comes along (29 becomes 61).
  ASSERT_TRUE(CombineCells(doc));
  EXPECT_EQ(Shape(), "[85 170] ¶");
  EXPECT_EQ(Texts(), U"a|bc||");
  EXPECT_EQ(Par(1)->Cell->MergeCount, 1);
  EXPECT_EQ(Borders(), (std::vector<int>{29, 61})) << "the right line comes along";

  doc.Cursor = {Par(1), 2};  // the last cell goes into its left neighbour
  ASSERT_TRUE(CombineCells(doc));
  EXPECT_EQ(Shape(), "[255] ¶");
  EXPECT_EQ(Texts(), U"abc||");
  EXPECT_EQ(doc.Cursor, (TWPPosition{Par(0), 0}));

  // With no neighbour left, the one-cell row becomes a plain paragraph without borders or cell
  // record, and a second call fails.
  ASSERT_TRUE(CombineCells(doc));  // a one-cell row becomes a plain paragraph
  EXPECT_EQ(Shape(), "¶ ¶");
  EXPECT_FALSE(Par(0)->Border.Present());
  EXPECT_FALSE(Par(0)->Cell);
  EXPECT_FALSE(CombineCells(doc));
}

TEST_F(Tables, CombineSelectedRunsPerRow) {
  ASSERT_TRUE(InsertTable(doc, 3, 2, false));
  // Par(0) to Par(4) covers columns 0 and 1 of both rows; each row combines its own run into 170.
  ASSERT_TRUE(SelectCells(doc, Par(0), Par(4)));
  ASSERT_TRUE(CombineCells(doc));
  EXPECT_EQ(Shape(), "[170 85] [170 85] ¶");
  ExpectConsistent();
}

TEST_F(Tables, DeleteCellsGivesTheWidthToTheNeighbour) {
  const std::u32string texts[] = {U"a", U"b", U"c"};
  ASSERT_TRUE(InsertTable(doc, 3, 1, false, texts));
  Cursor(1);
  // Deleting the middle cell gives its width to the right neighbour, while deleting the last cell
  // gives it to the left one.
  ASSERT_TRUE(DeleteCells(doc));
  EXPECT_EQ(Shape(), "[85 170] ¶");
  EXPECT_EQ(Texts(), U"a|c||");
  Cursor(1);
  ASSERT_TRUE(DeleteCells(doc));
  EXPECT_EQ(Shape(), "[255] ¶");
  EXPECT_EQ(Texts(), U"a||");

  doc.Clear();
  // Four columns share 255 as 64, 64, 64 and 63; only three texts are given, so the fourth cell
  // stays empty.
  ASSERT_TRUE(InsertTable(doc, 4, 2, false, texts));
  ASSERT_TRUE(SelectCells(doc, Par(1), Par(6)));
  // Columns 1 and 2 of both rows are deleted, and their width goes to the right neighbour: 64 plus
  // 64 plus 63 is 191.
  ASSERT_TRUE(DeleteCells(doc));
  EXPECT_EQ(Shape(), "[64 191] [64 191] ¶");
  EXPECT_EQ(SelectedCellCount(doc), 0);
  ExpectConsistent();
}

TEST_F(Tables, AddAndDeleteColumn) {
  ASSERT_TRUE(InsertTable(doc, 2, 2, false));
  Cursor(0);
  ASSERT_TRUE(AddColumn(doc));
  EXPECT_EQ(Shape(), "[64 64 127] [64 64 127] ¶");
  Cursor(4);
  // Par(4) is the second row's middle cell; its column goes from every row and the width goes to
  // the right neighbour.
  ASSERT_TRUE(DeleteColumn(doc));
  EXPECT_EQ(Shape(), "[64 191] [64 191] ¶");
  ExpectConsistent();
}

TEST_F(Tables, MergeCountAndWidthSaturate) {
  ASSERT_TRUE(InsertTable(doc, 2, 1, false));
  Par(0)->Cell->MergeCount = 255;
  Par(0)->Cell->Width = 200;
  Cursor(0);
  // The merge count stays at 255, and the width 200 plus 127 is held at 255.
  ASSERT_TRUE(CombineCells(doc));
  EXPECT_EQ(Par(0)->Cell->MergeCount, 255);
  EXPECT_EQ(Par(0)->Cell->Width, 255);
}

TEST_F(Tables, EveryOperationUndoesAndRedoesAsOneStep) {
  doc.Body().First()->Append(U"plain", 0);
  doc.Cursor = {Par(0), 5};
  const std::u32string texts[] = {U"a", U"b", U"c"};
  // The body is then the plain paragraph at 0, nine cells at 1 to 9, and the empty paragraph at
  // 10.
  ASSERT_TRUE(InsertTable(doc, 3, 3, true, texts));  // plain, 3 rows, empty paragraph
  TWPUndoStack& stack = doc.UndoLink().UndoStack();
  struct Op {
    const char* name;
    std::function<bool()> run;
  } ops[] = {
      {"split", [&] { return Cursor(2), SplitCells(doc); }},
      {"combine", [&] { return Cursor(1), CombineCells(doc); }},
      {"combine last", [&] { return Cursor(3), CombineCells(doc); }},
      {"combine selected", [&] { return SelectCells(doc, Par(1), Par(5)) && CombineCells(doc); }},
      {"delete cells", [&] { return Cursor(2), DeleteCells(doc); }},
      {"add row", [&] { return Cursor(8), AddRow(doc); }},
      {"delete last row", [&] { return Cursor(8), DeleteRow(doc); }},
      {"delete first row", [&] { return Cursor(1), DeleteRow(doc); }},
      {"add column", [&] { return Cursor(1), AddColumn(doc); }},
      {"table below",
       [&] {
         return doc.Cursor = {Par(10), 0}, InsertTable(doc, 2, 2, true);
       }},
      {"make cell", [&] { return MakeOrSplitCell(doc, Par(0), false) != nullptr; }},
  };
  // Undo restores each operation's starting state, so every operation runs on the same table; each
  // one must change the state, undo back, redo to the same result, and undo again.
  for (const Op& op : ops) {
    ClearCellSelection(doc);
    const std::string before = State();
    ASSERT_TRUE(op.run()) << op.name;
    const std::string after = State();
    ASSERT_NE(before, after) << op.name;
    stack.Undo();
    EXPECT_EQ(State(), before) << op.name;
    ASSERT_TRUE(stack.HasRedo()) << op.name;
    stack.Redo();
    EXPECT_EQ(State(), after) << op.name;
    stack.Undo();
    ASSERT_EQ(State(), before) << op.name;
  }
}

TEST_F(Tables, RandomOperationsKeepTablesConsistent) {
  // A fixed seed repeats the same steps on every run, so a failing step number can be replayed.
  std::mt19937 rng(7);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  ASSERT_TRUE(InsertTable(doc, 3, 3, true));
  for (int step = 0; step < 3000; ++step) {
    const int32_t count = doc.Body().Count();
    doc.Cursor = {Par(pick(count)), 0};
    switch (pick(10)) {
      case 0:
        SplitCells(doc);
        break;
      case 1:
        CombineCells(doc);
        break;
      case 2:
        DeleteCells(doc);
        break;
      case 3:
        AddRow(doc);
        break;
      case 4:
        DeleteRow(doc);
        break;
      case 5:
        InsertTable(doc, 1 + pick(4), 1 + pick(3), pick(2));
        break;
      case 6:
        SelectCells(doc, Par(pick(count)), Par(pick(count)));
        break;
      case 7:
        pick(2) ? AddColumn(doc) : DeleteColumn(doc);
        break;
      case 8:
        MakeOrSplitCell(doc, doc.Cursor.Par, pick(2));
        break;
      case 9:
        ClearCellSelection(doc);
        break;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectConsistent()) << "step " << step;
    ASSERT_TRUE(doc.Cursor.Par && doc.Cursor.Par->Chain() == &doc.Body()) << "step " << step;
    // Clearing a body of over 400 paragraphs limits the run time of later steps.
    if (doc.Body().Count() > 400) doc.Clear();
  }
}

// ---------------------------------------------------------------------------
// Selection and navigation

TEST_F(Tables, SelectCellsMarksTheRectangle) {
  ASSERT_TRUE(InsertTable(doc, 3, 3, false));
  // The two corners are given bottom-right first; the rectangle is columns 1 and 2 of all three
  // rows.
  ASSERT_TRUE(SelectCells(doc, Par(8), Par(1)));
  std::string marks;
  for (int32_t i = 0; i < 9; ++i) marks += (Par(i)->Flags & pfCellSelected) ? 'x' : '.';
  EXPECT_EQ(marks, ".xx.xx.xx");
  Cursor(4);
  // Each select call replaces the previous selection: the cursor's column, then its row, then the
  // whole table.
  ASSERT_TRUE(SelectColumn(doc));
  EXPECT_EQ(SelectedCellCount(doc), 3);
  EXPECT_TRUE(Par(7)->Flags & pfCellSelected);
  ASSERT_TRUE(SelectRow(doc));
  EXPECT_EQ(SelectedCells(doc), (std::vector<TParagraph*>{Par(3), Par(4), Par(5)}));
  ASSERT_TRUE(SelectTable(doc));
  EXPECT_EQ(SelectedCellCount(doc), 9);
  ClearCellSelection(doc);
  EXPECT_EQ(SelectedCellCount(doc), 0);
}

TEST_F(Tables, SelectCellsAcrossAParagraphFails) {
  ASSERT_TRUE(InsertTable(doc, 2, 1, false));
  doc.Body().Last()->Append(U"between", 0);
  doc.Cursor = {doc.Body().Last(), 7};
  ASSERT_TRUE(InsertTable(doc, 2, 1, false));
  ASSERT_EQ(Shape(), "[128 127] ¶ [128 127] ¶");
  ASSERT_TRUE(SelectCells(doc, Par(0), Par(1)));
  // Cells in another table, or a plain paragraph as a corner, refuse the selection.
  EXPECT_FALSE(SelectCells(doc, Par(0), Par(4)));
  EXPECT_FALSE(SelectCells(doc, Par(0), Par(2)));
  EXPECT_EQ(SelectedCellCount(doc), 2) << "a refused selection changes nothing";
}

TEST_F(Tables, NavigationBetweenCells) {
  ASSERT_TRUE(InsertTable(doc, 3, 2, false));
  TParagraph* r0 = Par(0);
  TParagraph* r1 = Par(3);
  // From any cell of a row the next row's first cell is found, and nullptr past the last row or
  // before the first.
  EXPECT_EQ(FirstCellOfNextRow(Par(1)), r1);
  EXPECT_EQ(FirstCellOfNextRow(r1), nullptr);
  EXPECT_EQ(FirstCellOfPrevRow(Par(5)), r0);
  EXPECT_EQ(FirstCellOfPrevRow(Par(2)), nullptr);
  EXPECT_EQ(CellInRow(Par(4), 2), Par(5));
  EXPECT_EQ(CellInRow(Par(4), 0), r1);
  EXPECT_EQ(CellInRow(Par(4), 3), nullptr);
  EXPECT_EQ(CellInRow(Par(4), -1), nullptr);
  EXPECT_EQ(CellIndex(Par(5)), 2);
  // A paragraph outside a table has index -1 and no row.
  EXPECT_EQ(CellIndex(Par(6)), -1);
  EXPECT_EQ(RowFirstCell(Par(6)), nullptr);
  EXPECT_EQ(TableFirstCell(Par(5)), r0);
  EXPECT_EQ(TableLastCell(r0), Par(5));
  Cursor(6);
  EXPECT_FALSE(InTable(doc));
}

// ---------------------------------------------------------------------------
// Table list and geometry

TEST_F(Tables, AddTableReusesTheCurrentOnlyWhenAsked) {
  int32_t a = AddTable(doc, "one", "", 0, 0, 0);
  int32_t b = AddTable(doc, "two", "", 0, 0, 0);
  EXPECT_NE(a, b);
  doc.Tables.ReuseCurrent = true;
  // With ReuseCurrent set, AddTable returns the current table, the last one added, instead of a
  // new one.
  EXPECT_EQ(AddTable(doc, "three", "", 0, 0, 0), b);
  EXPECT_TRUE(SetTable(doc, a, "uno", "x", 100, 200, 3));
  EXPECT_FALSE(SetTable(doc, 99, "", "", 0, 0, 0));
  auto* t = static_cast<TWPTable*>(doc.Tables.Find(a));
  EXPECT_EQ(t->Name, "uno");
  EXPECT_EQ(t->RightIndent, 200);
}

TEST_F(Tables, CellGeometryUsesTheTableWidthAndGuardsZero) {
  ASSERT_TRUE(InsertTable(doc, 2, 1, false));
  const int32_t text = doc.Header().TextWidth();
  const int32_t id = Par(0)->Cell->TableNr;
  // Left indent 100 and right indent 200 leave the table 300 twips narrower than the text.
  SetTable(doc, id, "", "", 100, 200, 0);
  const int32_t w = text - 300;
  EXPECT_EQ(TableWidth(doc, id), w);
  int32_t left = 0, right = 0;
  CellExtent(doc, *Par(1), left, right);
  // The second cell's Left is 128, so it starts at the left indent plus 128 of 255 parts of the
  // table width, and the last cell ends at the table's right edge.
  EXPECT_EQ(left, 100 + 128 * w / 255);
  EXPECT_EQ(right, 100 + w);
  EXPECT_EQ(CellRightEdgeForRtf(doc, *Par(0)), 128 * w / 255 + 100);
  Par(0)->Cell->Width = 0;
  // A zero edge is written as 1 part, w/255 after the indent.
  EXPECT_EQ(CellRightEdgeForRtf(doc, *Par(0)), w / 255 + 100) << "a zero edge is written as 1";

  // The width cannot go below 0, so both cell edges fall at the left indent.
  SetTable(doc, id, "", "", text, text, 0);  // indents wider than the text
  EXPECT_EQ(TableWidth(doc, id), 0);
  CellExtent(doc, *Par(1), left, right);
  EXPECT_EQ(left, text);
  EXPECT_EQ(right, text);

  struct Case {
    int32_t twips, width;
    int expected;
  } cases[] = {{0, 0, 0},      {500, 0, 0},     {500, -10, 0},    {-5, 100, 0},
               {50, 100, 128}, {100, 100, 255}, {1000, 100, 255}, {INT32_MAX, 1, 255}};
  for (const auto& c : cases)
    EXPECT_EQ(TwipsTo255ths(c.twips, c.width), c.expected) << c.twips << "/" << c.width;
}

}  // namespace
}  // namespace lumaro
