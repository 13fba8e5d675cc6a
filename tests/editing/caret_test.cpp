// Caret movement by character, word, line, paragraph, page and document.
#include <gtest/gtest.h>

#include "editing/EditTestDoc.h"

namespace lumaro::test {
namespace {

using P = std::pair<int32_t, int32_t>;

// A paragraph end counts as one caret step: right from offset 2 of "ab" lands at (1, 0), and three
// steps left from (1, 2) pass "d", "c" and the paragraph end to reach (0, 2).
TEST(Caret, CharacterStepsCrossParagraphEnds) {
  EditDoc d({U"ab", U"cd"});
  d.At(0, 2);
  d.doc->Move(TWPMove::CharRight);
  EXPECT_EQ(d.Pos(), P(1, 0));
  d.doc->Move(TWPMove::CharLeft);
  EXPECT_EQ(d.Pos(), P(0, 2));
  d.At(0, 0);
  d.doc->Move(TWPMove::CharLeft);  // document start: nothing
  EXPECT_EQ(d.Pos(), P(0, 0));
  d.At(1, 2);
  d.doc->Move(TWPMove::CharRight);
  EXPECT_EQ(d.Pos(), P(1, 2));
  d.doc->Move(TWPMove::CharLeft, 3);
  EXPECT_EQ(d.Pos(), P(0, 2));
}

TEST(Caret, HiddenTextIsPassedByOneStep) {
  EditDoc d({U"aXYb"});
  d.P(0)->SetAttr(1, EditDoc::Attr(afsHidden));
  d.P(0)->SetAttr(2, EditDoc::Attr(afsHidden));
  // The hidden attributes were set on the paragraph directly, so the layout is rebuilt and pending
  // formatting run before any caret move is checked.
  d.doc->ReformatAll();
  d.doc->FormatPending();
  d.At(0, 1);
  // Hidden X and Y take no step of their own: from offset 1 one step right passes them together
  // with "b" and lands at 4, and from 3 one step left passes them with "a" and lands at 0.
  d.doc->Move(TWPMove::CharRight);
  EXPECT_EQ(d.Pos(), P(0, 4));
  d.doc->Move(TWPMove::CharLeft);
  EXPECT_EQ(d.Pos(), P(0, 3));
  d.doc->Move(TWPMove::CharLeft);
  EXPECT_EQ(d.Pos(), P(0, 0));
}

TEST(Caret, WordSteps) {
  EditDoc d({U"word,  next end", U"x"});
  // The stops right are before the comma (4), past the comma and both spaces at "next" (7), at
  // "end" (12) and at the paragraph end (15); going left gives back 12, 7, 4 and 0.
  const std::vector<int32_t> right = {4, 7, 12, 15};
  for (int32_t expected : right) {
    d.doc->Move(TWPMove::WordRight);
    EXPECT_EQ(d.Pos(), P(0, expected));
  }
  d.doc->Move(TWPMove::WordRight);  // line end: to the next paragraph
  EXPECT_EQ(d.Pos(), P(1, 0));
  d.At(0, 15);
  for (int32_t expected : {12, 7, 4, 0}) {
    d.doc->Move(TWPMove::WordLeft);
    EXPECT_EQ(d.Pos(), P(0, expected));
  }
}

TEST(Caret, VerticalMovesKeepTheDesiredColumn) {
  // Wraps after "abcd efgh " (10 characters).
  EditDoc d({U"abcd efgh ijkl mnop", U"xy", U"abcd efgh"});
  ASSERT_EQ(d.P(0)->LineCount(), 2);
  d.At(0, 8);
  d.doc->Move(TWPMove::CharRight);
  d.doc->Move(TWPMove::CharLeft);  // desired x from a horizontal move
  d.doc->Move(TWPMove::LineDown);
  // The second visual line starts at offset 10, so the x of offset 8 there is offset 18.
  EXPECT_EQ(d.Pos(), P(0, 18));
  d.doc->Move(TWPMove::LineDown);
  EXPECT_EQ(d.Pos(), P(1, 2));  // short line: its end
  d.doc->Move(TWPMove::LineDown);
  EXPECT_EQ(d.Pos(), P(2, 8));  // back to the column
  d.doc->Move(TWPMove::LineUp, 3);
  EXPECT_EQ(d.Pos(), P(0, 8));
  // Down from the end of a long line into a wrapped line stops before its last
  // character.
  d.Set({U"abcd efgh ijk", U"abcd efgh ijkl mnop"});
  d.At(0, 13);
  d.doc->Move(TWPMove::LineEnd);
  d.doc->Move(TWPMove::LineDown);
  // Offset 10 would already be the start of the wrapped paragraph's second line, so the move ends
  // at 9, before the trailing space.
  EXPECT_EQ(d.Pos(), P(1, 9));
}

TEST(Caret, LineStartEndAndDocumentEnds) {
  EditDoc d({U"ab\ncd", U"abcd efgh ijk"});
  d.doc->Move(TWPMove::LineEnd);
  EXPECT_EQ(d.Pos(), P(0, 2));  // before the line feed
  d.doc->Move(TWPMove::LineDown);
  d.doc->Move(TWPMove::LineStart);
  // The line feed at offset 2 ends the first visual line, so the second one starts at offset 3.
  EXPECT_EQ(d.Pos(), P(0, 3));
  d.doc->Move(TWPMove::DocEnd);
  EXPECT_EQ(d.Pos(), P(1, 13));
  d.doc->Move(TWPMove::LineStart);
  EXPECT_EQ(d.Pos(), P(1, 10));
  d.doc->Move(TWPMove::LineUp);
  d.doc->Move(TWPMove::LineEnd);
  EXPECT_EQ(d.Pos(), P(1, 10));
  EXPECT_TRUE(d.doc->CaretAtLineEnd());
  EXPECT_EQ(d.doc->CaretLine(), 0);
  d.doc->Move(TWPMove::DocStart);
  EXPECT_EQ(d.Pos(), P(0, 0));
  d.At(1, 5);
  d.doc->Move(TWPMove::ParEnd);
  EXPECT_EQ(d.Pos(), P(1, 13));
  d.doc->Move(TWPMove::ParStart);
  EXPECT_EQ(d.Pos(), P(1, 0));
}

TEST(Caret, PageStepsStopAtTheWindowHeight) {
  std::vector<std::u32string> pars(30, U"line");
  EditDoc d(pars);
  d.doc->Move(TWPMove::PageDown);
  // Each page step moves 10 lines, one per paragraph here.
  EXPECT_EQ(d.Pos(), P(10, 0));
  d.doc->Move(TWPMove::PageDown);
  EXPECT_EQ(d.Pos(), P(20, 0));
  d.doc->Move(TWPMove::PageUp);
  EXPECT_EQ(d.Pos(), P(10, 0));
  d.doc->MoveCaretOnPageUpDown = false;
  d.doc->Move(TWPMove::PageDown);
  EXPECT_EQ(d.Pos(), P(10, 0));
}

TEST(Caret, HitTestPlacesTheCaret) {
  EditDoc d({U"abcd efgh ijkl mnop", U"xy"});
  d.doc->PlaceCaretAt(300, 250);  // second line, fourth character boundary
  // Lines are 200 high and the first paragraph wraps into two, so y 250 falls into its second
  // line, which starts at offset 10; x 300 lies three characters in, at 13.
  EXPECT_EQ(d.Pos(), P(0, 13));
  d.doc->PlaceCaretAt(5000, 450);  // right of the short paragraph
  EXPECT_EQ(d.Pos(), P(1, 2));
  d.doc->PlaceCaretAt(100, -500);  // above everything: first paragraph
  EXPECT_EQ(d.Pos(), P(0, 1));
  d.doc->PlaceCaretAt(0, 99999);  // below everything: last line
  EXPECT_EQ(d.Pos(), P(1, 0));
  const TWPRect r = d.doc->CaretRect();
  // The caret sits on the third line of the document, below the two lines of paragraph 0, hence
  // 400 to 600.
  EXPECT_EQ(r.Top, 400);
  EXPECT_EQ(r.Bottom, 600);
}

TEST(Caret, FieldSteps) {
  EditDoc d({U"a <<x>> b", U"c <<y>><<z>>"});
  TAttr f = EditDoc::Attr(afsIsInsertpoint);
  auto mark = [&](int par, int from, int to, int tag) {
    f.Tag = tag;
    for (int i = from; i < to; ++i) d.P(par)->SetAttr(i, f);
  };
  // Tags 2 and 3 differ, so the two runs of paragraph 1 count as two fields although they touch at
  // offset 7.
  mark(0, 2, 7, 1);
  mark(1, 2, 7, 2);
  mark(1, 7, 12, 3);
  // NextField stops at each field's start and stays at (1, 7) once the last field is reached;
  // PrevField likewise stays at (0, 2).
  for (const P expected : {P(0, 2), P(1, 2), P(1, 7), P(1, 7)}) {
    d.doc->Move(TWPMove::NextField);
    EXPECT_EQ(d.Pos(), expected);
  }
  for (const P expected : {P(1, 2), P(0, 2), P(0, 2)}) {
    d.doc->Move(TWPMove::PrevField);
    EXPECT_EQ(d.Pos(), expected);
  }
}

TEST(Caret, WritingAttributeFollowsTheCaret) {
  EditDoc d({U"ab"});
  d.P(0)->SetAttr(1, EditDoc::Attr(afsBold));
  d.At(0, 2);
  // At offset 2 the writing attribute comes from the bold "b" before the caret; one step left it
  // comes from "a".
  EXPECT_TRUE(d.doc->WritingAttr().Has(afsBold));
  d.doc->Move(TWPMove::CharLeft);
  EXPECT_FALSE(d.doc->WritingAttr().Has(afsBold));
}

}  // namespace
}  // namespace lumaro::test
