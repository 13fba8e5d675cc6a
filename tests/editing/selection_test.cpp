// Selection by ranges, keyboard, mouse, words, sentences, lines, paragraphs and
// table cells.
#include <gtest/gtest.h>

#include "editing/EditTestDoc.h"
#include "editing/WPSelection.h"
#include "model/WPTables.h"

namespace lumaro::test {
namespace {

TEST(Selection, RangesByAbsolutePositions) {
  EditDoc d({U"hello", U"world"});
  // The arguments are a start and a length. A paragraph end takes one position: "hello" is 0..4
  // with its end at 5, and "world" starts at 6. So 3 + 5 covers l, o, the end, w and o.
  d.doc->SelectRange(3, 5);  // "lo" + end + "wo"
  EXPECT_TRUE(d.doc->HasSelection());
  EXPECT_EQ(d.doc->SelectedText(), U"lo\nwo");
  EXPECT_EQ(d.doc->SelStartAbs(), 3);
  EXPECT_EQ(d.doc->SelLength(), 5);
  // Pos is (paragraph, offset); the caret stays where the range ends, at offset 2 of paragraph 1.
  EXPECT_EQ(d.Pos(), std::make_pair(1, 2));  // caret at the selection end
  d.doc->SelectAll();
  EXPECT_EQ(d.doc->SelectedText(), U"hello\nworld");
  // A length of zero leaves no selection.
  d.doc->SelectRange(0, 0);
  EXPECT_FALSE(d.doc->HasSelection());
}

TEST(Selection, ShiftMovesExtendAndPlainMovesRemove) {
  EditDoc d({U"abc def", U"ghi"});
  d.At(0, 1);
  // The third argument extends the selection from the anchor at offset 1 instead of moving the
  // caret alone.
  d.doc->Move(TWPMove::CharRight, 1, true);
  EXPECT_EQ(d.doc->SelectedText(), U"b");
  d.doc->Move(TWPMove::LineDown, 1, true);
  EXPECT_EQ(d.doc->SelectedText(), U"bc def\ngh");
  // Shift+Down on the last line selects to the document end.
  d.doc->Move(TWPMove::LineDown, 1, true);
  // On the last line a further extending Down reaches the document end, so "ghi" is selected in
  // full.
  EXPECT_EQ(d.doc->SelectedText(), U"bc def\nghi");
  // Backwards past the start.
  d.doc->Move(TWPMove::DocStart, 1, true);
  // The anchor stays at offset 1, so extending to the document start selects the single character
  // before it.
  EXPECT_EQ(d.doc->SelectedText(), U"a");
  d.doc->Move(TWPMove::CharRight);
  EXPECT_FALSE(d.doc->HasSelection());
  // A move without extending drops both the selection and its anchor.
  EXPECT_FALSE(d.doc->Anchored());
}

TEST(Selection, MouseDragSelects) {
  EditDoc d({U"abcd efgh ijkl mnop"});
  d.doc->PlaceCaretAt(100, 10);
  d.doc->PlaceCaretAt(300, 210, true);
  EXPECT_EQ(d.doc->SelectedText(), U"bcd efgh ijk");
  // Dragging again to the same point changes nothing, and the returned repaint is empty.
  const TWPRepaint same = d.doc->PlaceCaretAt(300, 210, true);
  EXPECT_TRUE(same.Empty());  // same end: no repaint
}

struct WordCase {
  const char32_t* text;
  int32_t at;
  const char32_t* expected;
};

TEST(Selection, DoubleClickUnits) {
  // The unit at an offset keeps "12.5kg" together, excludes a sentence period and a following
  // comma, includes the trailing space after "hello", and selects a lone comma as itself.
  const WordCase cases[] = {
      {U"weigh 12.5kg now", 7, U"12.5kg"},
      {U"the end. next", 5, U"end"},
      {U"hello world", 1, U"hello "},
      {U"cost 12, more", 5, U"12"},
      {U"a, b", 1, U","},
  };
  for (const auto& c : cases) {
    EditDoc d({c.text});
    const TWPRange r = WordRangeAt(*d.P(0), c.at);
    EXPECT_EQ(d.P(0)->Text(r.From, r.To - r.From), std::u32string(c.expected)) << c.at;
  }
  // A field: every character with the same insert-point reference.
  EditDoc d({U"x<<name>>y"});
  TAttr field = EditDoc::Attr(afsIsInsertpoint);
  field.Tag = 7;
  // Characters 1..8 ("<<name>>") share the insert-point style and Tag 7, so a click inside them
  // selects the whole field.
  for (int i = 1; i <= 8; ++i) d.P(0)->SetAttr(i, field);
  const TWPRange r = WordRangeAt(*d.P(0), 4);
  EXPECT_EQ(r.From, 1);
  // To is exclusive: 1..9 covers the eight field characters and neither "x" nor "y".
  EXPECT_EQ(r.To, 9);
}

TEST(Selection, SentenceLineParagraphAndTrim) {
  EditDoc d({U"One. Two is here! Three", U"abcd efgh ijkl"});
  d.At(0, 8);
  // Offset 8 lies in the second sentence, and the selection excludes the space before it.
  d.doc->SelectSentence();
  EXPECT_EQ(d.doc->SelectedText(), U"Two is here!");
  d.At(1, 12);
  d.doc->SelectLine();
  EXPECT_EQ(d.doc->SelectedText(), U"ijkl");
  d.doc->SelectParagraph();
  EXPECT_EQ(d.doc->SelectedText(), U"abcd efgh ijkl");
  d.At(1, 0);
  d.doc->SelectRange(d.doc->GetAbsPos(d.P(1), 0), 10);
  // The ten characters are "abcd efgh " with a trailing space, which TrimSelection removes.
  d.doc->TrimSelection();
  EXPECT_EQ(d.doc->SelectedText(), U"abcd efgh");
  d.At(0, 1);
  d.doc->SelectWordAt(150, 10);
  EXPECT_EQ(d.doc->SelectedText(), U"One");
}

TEST(Selection, SpanningCellsBecomesACellSelection) {
  EditDoc d({U"before"});
  ASSERT_TRUE(d.doc->InsertTable(2, 2));
  TParagraph* a = d.FirstCell();
  ASSERT_NE(a, nullptr);
  TParagraph* b = a->Next();
  ASSERT_TRUE(b && b->IsCell());
  d.doc->SetCaret(a, 0);
  d.doc->InputString(U"left");
  d.doc->SetCaret(b, 0);
  d.doc->InputString(U"right");
  // The third argument extends. While anchor and end stay in cell a it is an ordinary text
  // selection, and reaching into cell b turns it into a selection of both cells.
  d.doc->SetSelectionPoint(a, 2, false);
  d.doc->SetSelectionPoint(a, 3, true);
  EXPECT_FALSE(d.doc->CellSelection());
  d.doc->SetSelectionPoint(b, 2, true);
  EXPECT_TRUE(d.doc->CellSelection());
  EXPECT_TRUE(a->Flags & pfCellSelected);
  EXPECT_TRUE(b->Flags & pfCellSelected);
  EXPECT_EQ(SelectedCellCount(*d.doc), 2);
  // Typing over a cell selection empties the cells but keeps them.
  const int32_t count = d.doc->Body().Count();
  // Backspace over the cell selection empties both cells without removing paragraphs, and the cell
  // selection ends.
  d.doc->InputString(U"\b");
  EXPECT_EQ(d.doc->Body().Count(), count);
  EXPECT_TRUE(a->Empty());
  EXPECT_TRUE(b->Empty());
  EXPECT_FALSE(d.doc->CellSelection());
  d.doc->Undo();
  // After Undo the first cell is looked up again through the body by its sequence number, and its
  // text is back.
  EXPECT_EQ(d.doc->Body().At(a->SeqNr)->Text(), U"left");
  // Row and column selections.
  d.doc->SetCaret(d.doc->Body().At(a->SeqNr), 0);
  d.doc->SelectTableRows();
  // With the caret in the first cell of the 2×2 table, the row command selects four cells and the
  // column command two.
  EXPECT_EQ(SelectedCellCount(*d.doc), 4);
  d.doc->SelectTableColumn();
  EXPECT_EQ(SelectedCellCount(*d.doc), 2);
  d.doc->RemoveSelection();
  EXPECT_EQ(SelectedCellCount(*d.doc), 0);
}

}  // namespace
}  // namespace lumaro::test
