// Line breaking, tabs, justification, alignment, line heights and hit testing
// with the fake measurer (100 units a character at 10 pt), at exact positions.
#include <gtest/gtest.h>

#include "LayoutTestDoc.h"
#include "model/WPTextObj.h"

namespace lumaro {
namespace {

using test::LayoutDoc;

std::string U8(const std::u32string& s) {
  return std::string(s.begin(), s.end());
}

TEST(LineBreaking, WrapsAtSpacesAndCutsLongWords) {
  struct Case {
    const char32_t* text;
    int32_t width;
    const char* lines;
  } cases[] = {
      // Ten characters fit in 1000 units only when the last does not end exactly
      // at the edge (x + w >= width overflows).
      {U"aaaa bbbb cccc", 1000, "aaaa bbbb |cccc"},
      {U"abcdefghijklmno", 1000, "abcdefghi|jklmno"},
      // Trailing spaces stay on their line and never push a word down.
      {U"aaaaaaaa      bb", 1000, "aaaaaaaa      |bb"},
      // A break at index 1 is not used: the line is cut at the overflow.
      {U"a bcdefghijklmn", 1000, "a bcdefgh|ijklmn"},
      {U"", 1000, ""},
      {U"one\ntwo", 5000, "one\n|two"},
      {U"end\n", 5000, "end\n|"},
  };
  for (const Case& c : cases) {
    LayoutDoc d(c.width);
    TParagraph* p = d.Add(c.text);
    d.Layout();
    EXPECT_EQ(U8(LayoutDoc::Lines(p)), c.lines) << U8(c.text);
    std::string why;
    EXPECT_TRUE(p->CheckInvariants(&why)) << why;
  }
}

TEST(LineBreaking, ZeroAndNegativeWidthsStillProgress) {
  for (int32_t width : {0, -500}) {
    LayoutDoc d(1000);
    d.doc->Header().SetRightMargin(1000 + 1000 - width);  // text width = width
    TParagraph* p = d.Add(U"ab cd");
    d.Layout();
    // Every line takes at least one character; no division by zero, no endless loop.
    EXPECT_EQ(U8(LayoutDoc::Lines(p)), "a|b |c|d");
  }
  // Indents wider than the text area: the available width becomes 16 units.
  LayoutDoc d(1000);
  TParagraph* p = d.Add(U"xyz");
  p->IndentLeft = 800;
  p->IndentRight = 800;
  d.Layout();
  EXPECT_EQ(p->LineCount(), 3);
}

TEST(LineBreaking, NoWrapParagraphIsOneLineAndNotCentred) {
  LayoutDoc d(1000);
  TParagraph* p = d.Add(std::u32string(5000, U'x'));
  p->Flags |= pfNoWordWrap;
  p->Alignment = paralCenter;
  d.Layout();
  ASSERT_EQ(p->LineCount(), 1);
  EXPECT_EQ(d.doc->CharToX(p, 0, 0), 0);
  EXPECT_EQ(d.doc->CharToX(p, 0, 5000), 500000);
}

TEST(LineBreaking, HiddenTextTakesNoRoomUnlessShown) {
  LayoutDoc d(1000);
  TAttr hidden = d.Attr(10, afsHidden);
  TParagraph* p = d.Add(U"abc");
  p->Insert(1, U"HIDDEN", InternAttr(hidden));
  d.Layout();
  EXPECT_EQ(d.doc->CharToX(p, 0, 8), 200);
  EXPECT_EQ(p->LineCount(), 1);
  d.doc->Settings().ViewOptions |= wpShowInvisibleText;
  d.doc->SettingsChanged();
  EXPECT_EQ(d.doc->CharToX(p, 0, 9), 900);
}

TEST(Tabs, DefaultExplicitAndAlignedStops) {
  struct Case {
    int kind;  // -1: default stops only
    int32_t stop;
    const char32_t* text;
    int32_t index;  // character whose x is checked
    int32_t x;
  } cases[] = {
      {-1, 0, U"a\tb", 2, 720},          // default stop 720
      {-1, 0, U"abcdefg\tb", 8, 720},    // x = 700 -> 720
      {-1, 0, U"abcdefgh\tb", 9, 1440},  // x = 800 -> 1440
      {0, 500, U"a\tb", 2, 500},         // left stop
      {1, 900, U"a\tbcd", 2, 600},       // right stop: text ends at 900
      {2, 900, U"a\tbcd", 2, 750},       // centre stop: text centred on 900
      {3, 900, U"a\t12.50", 2, 700},     // decimal stop: the point sits at 900
  };
  for (const Case& c : cases) {
    LayoutDoc d(5000);
    TParagraph* p = d.Add(c.text);
    if (c.kind >= 0) p->TabSet.Add(d.doc->Header().AddTab(c.stop, c.kind));
    d.Layout();
    EXPECT_EQ(d.doc->CharToX(p, 0, c.index), c.x) << U8(c.text) << " kind " << c.kind;
  }
}

TEST(Tabs, TabExactlyOnDefaultStopAdvancesToNext) {
  LayoutDoc d(5000);
  d.doc->Header().SetDefaultTabstop(700);
  TParagraph* p = d.Add(U"abcdefg\tx");  // x = 700 exactly at a stop
  d.Layout();
  EXPECT_EQ(d.doc->CharToX(p, 0, 8), 1400);
}

TEST(Tabs, RightTabWhoseTextDoesNotFitTakesNoWidth) {
  LayoutDoc d(5000);
  TParagraph* p = d.Add(U"abcdef\tghijk");
  p->TabSet.Add(d.doc->Header().AddTab(900, 1));
  d.Layout();
  EXPECT_EQ(d.doc->CharToX(p, 0, 7), 600);
}

TEST(Tabs, HangingIndentIsAStop) {
  LayoutDoc d(5000);
  TParagraph* p = d.Add(U"1.\tText");
  p->IndentLeft = 360;
  p->IndentFirst = -360;
  d.Layout();
  EXPECT_EQ(d.doc->CharToX(p, 0, 0), 0);
  EXPECT_EQ(d.doc->CharToX(p, 0, 3), 360);
}

TEST(Justification, SpacesShareTheSlackWithRemainderFirst) {
  LayoutDoc d(1000);
  // "ab cd ef gh" is 1100 wide: breaks after "ef "; line 1 "ab cd ef " has 3
  // spaces, 2 counted (the trailing one hangs).
  TParagraph* p = d.Add(U"ab cd ef gh");
  p->Alignment = paralBlock;
  d.Layout();
  ASSERT_EQ(U8(LayoutDoc::Lines(p)), "ab cd ef |gh");
  const TLine& l = p->Line(0);
  // slack = 1000 - 800 = 200; K = 200 + 2 x 100 = 400 over 2 spaces.
  EXPECT_EQ(l.SpaceWidth, 200);
  EXPECT_EQ(l.Remainder, 0);
  EXPECT_EQ(d.doc->CharToX(p, 0, 3), 400);
  EXPECT_EQ(d.doc->CharToX(p, 0, 6), 800);
  // The last line is not stretched.
  EXPECT_EQ(p->Line(1).SpaceWidth, 0);
}

TEST(Justification, RemainderGoesToTheFirstSpaces) {
  LayoutDoc d(1010);
  TParagraph* p = d.Add(U"a b c dddd eeee");
  p->Alignment = paralBlock;
  d.Layout();
  ASSERT_EQ(U8(LayoutDoc::Lines(p)), "a b c dddd |eeee");
  // slack = 1010 - 1000 = 10, K = 10 + 3 x 100 = 310 over 3 spaces: 104, 103, 103.
  EXPECT_EQ(p->Line(0).SpaceWidth, 103);
  EXPECT_EQ(p->Line(0).Remainder, 1);
  EXPECT_EQ(d.doc->CharToX(p, 0, 2), 204);
  EXPECT_EQ(d.doc->CharToX(p, 0, 4), 407);
  EXPECT_EQ(d.doc->CharToX(p, 0, 6), 610);
  EXPECT_EQ(d.doc->CharToX(p, 0, 10), 1010);
}

TEST(Alignment, CentredAndRightLinesAndIndents) {
  struct Case {
    uint8_t align;
    int32_t left, right, first;
    int32_t x0;
  } cases[] = {
      {paralLeft, 0, 0, 0, 0},       {paralCenter, 0, 0, 0, 350},  {paralRight, 0, 0, 0, 700},
      {paralLeft, 200, 0, 100, 300}, {paralRight, 0, 100, 0, 600}, {paralCenter, 100, 100, 0, 350},
  };
  for (const Case& c : cases) {
    LayoutDoc d(1000);
    TParagraph* p = d.Add(U"abc");
    p->Alignment = c.align;
    p->IndentLeft = c.left;
    p->IndentRight = c.right;
    p->IndentFirst = c.first;
    d.Layout();
    EXPECT_EQ(d.doc->CharToX(p, 0, 0), c.x0) << int(c.align);
  }
}

TEST(HitTesting, XToCharUsesCharacterHalves) {
  LayoutDoc d(1000);
  TParagraph* p = d.Add(U"abcd efgh ijkl");
  d.Layout();
  ASSERT_EQ(p->LineCount(), 2);
  EXPECT_EQ(d.doc->XToChar(p, 0, -50), 0);
  EXPECT_EQ(d.doc->XToChar(p, 0, 49), 0);
  EXPECT_EQ(d.doc->XToChar(p, 0, 50), 1);
  EXPECT_EQ(d.doc->XToChar(p, 0, 260), 3);
  // Beyond the end of a line followed by another: before its last character.
  EXPECT_EQ(d.doc->XToChar(p, 0, 5000), p->Line(0).Len - 1);
  // On the last line: after it.
  EXPECT_EQ(d.doc->XToChar(p, 1, 5000), p->Line(1).Len);
  for (int32_t i = 0; i <= p->Line(1).Len; ++i)
    EXPECT_EQ(d.doc->XToChar(p, 1, d.doc->CharToX(p, 1, i)), i);
}

TEST(LineHeights, FontSpacingAndParagraphSpace) {
  struct Case {
    int32_t between;
    bool mult;
    int32_t before, after;
    uint8_t size;
    int32_t first, base;  // first line height and base
  } cases[] = {
      {0, false, 0, 0, 10, 200, 160},    {0, false, 0, 0, 20, 400, 320},
      {-240, false, 0, 0, 20, 240, 160},  // exact 12 pt in a 20 pt font
      {240, false, 0, 0, 20, 400, 320},   // minimum 12 pt keeps 20 pt
      {480, false, 0, 0, 10, 480, 440},   // minimum 24 pt raises the line
      {480, true, 0, 0, 10, 400, 360},    // double spacing
      {0, false, 100, 50, 10, 300, 260},  // single line: before and after
  };
  for (const Case& c : cases) {
    LayoutDoc d(5000);
    TAttr a = d.Attr(c.size);
    TParagraph* p = d.Add(U"text", &a);
    p->SpaceBetween = c.between;
    if (c.mult) p->Flags |= pfMultSpace;
    p->SpaceBefore = c.before;
    p->SpaceAfter = c.after;
    d.Layout();
    EXPECT_EQ(p->Line(0).Height, c.first + (c.after)) << c.between << " " << int(c.size);
    EXPECT_EQ(p->Line(0).Base, c.base);
  }
}

TEST(LineHeights, MixedSizesShareABaselineAndEmptyParagraphUsesItsFont) {
  LayoutDoc d(5000);
  TParagraph* p = d.Add(U"ab");
  p->SetAttr(1, d.Attr(20));
  TAttr big = d.Attr(30);
  TParagraph* empty = d.Add(U"", &big);
  TAttr hidden = d.Attr(40, afsHidden);
  TParagraph* h = d.Add(U"x");
  h->Insert(0, U"HH", InternAttr(hidden));
  d.Layout();
  EXPECT_EQ(p->Line(0).Height, 400);
  EXPECT_EQ(p->Line(0).Base, 320);
  EXPECT_EQ(empty->Line(0).Height, 600);
  // Hidden characters add no height.
  EXPECT_EQ(h->Line(0).Height, 200);
}

TEST(ChangeCodes, TellWhatAnEditChanged) {
  LayoutDoc d(1000);
  TParagraph* p = d.Add(U"aaa bbb");
  d.Layout();
  EXPECT_EQ(d.doc->FormatParagraph(p, true), wpchNone);
  p->Insert(0, U"x", p->AttrIndex(0));  // still one line
  EXPECT_EQ(d.doc->FormatParagraph(p, true), wpchCharacters);
  EXPECT_TRUE(p->Line(0).LineFlags & lfTextChanged);
  p->SetAttr(0, d.Attr(20));
  EXPECT_EQ(d.doc->FormatParagraph(p, true), wpchLineCount);  // paragraph height changed
  p->SetAttr(0, d.Attr(10));
  d.doc->FormatParagraph(p, true);
  p->Insert(0, U"cccc ", p->AttrIndex(0));  // wraps to two lines
  EXPECT_EQ(d.doc->FormatParagraph(p, true), wpchLineCount);
  EXPECT_EQ(p->LineCount(), 2);
}

TEST(Measuring, OneMeasurementPerDistinctFont) {
  LayoutDoc d(5000);
  for (int i = 0; i < 200; ++i) {
    TParagraph* p = d.Add(U"some text in a paragraph");
    p->SetAttr(0, d.Attr(static_cast<uint8_t>(10 + i % 3), i % 2 ? afsBold : 0));
  }
  d.Layout();
  // Sizes 10, 11 and 12, each plain and bold: six fonts, each measured once.
  EXPECT_EQ(d.doc->Metrics().FillCount(), 6);
  EXPECT_EQ(d.measurer.MetricsCalls(), 6);
  // One run of the first 256 code points per font, none per character or line.
  EXPECT_EQ(d.measurer.WidthCalls(), 6 * 256);
}

}  // namespace
}  // namespace lumaro

namespace lumaro {
namespace {

TEST(PositionedObjects, TextFlowsBesideThemWhileTheyOverlapTheLine) {
  test::LayoutDoc d(3000);
  TParagraph* p = d.Add(U"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm");
  auto obj = std::make_shared<TWPObject>();
  obj->SetWidthTW(1000);
  obj->SetHeightTW(300);  // overlaps the first two lines (0..200, 200..400)
  const int32_t id = InsertObject(*d.doc, p, 0, obj);
  ASSERT_GT(id, 0);
  TTextObj* ref = d.doc->ObjectRefs.Ref(id);
  ref->ObjType = wpotParagraph;
  ref->RelX = 0;  // at the left: more room on its right, text flows there
  d.Layout();
  // Anchor (width 1) then the text from x = 1000 + 50.
  EXPECT_EQ(d.doc->CharToX(p, 0, 1), 1051);
  EXPECT_EQ(d.doc->CharToX(p, 1, 0), 1050);
  EXPECT_EQ(d.doc->CharToX(p, 2, 0), 0);
  // With no-wrap the text ignores it.
  ref->Wrap = wpwrapNone;
  d.Layout();
  EXPECT_EQ(d.doc->CharToX(p, 1, 0), 0);
  // At the right: lines end before it.
  ref->Wrap = wpwrapAuto;
  ref->RelX = 2000;
  d.Layout();
  EXPECT_LE(d.doc->CharToX(p, 0, p->Line(0).Len), 1950 + 100);
  EXPECT_EQ(d.doc->Formatter().LineBox(*p, 0).Available, 1950);
}

}  // namespace
}  // namespace lumaro

namespace lumaro {
namespace {

TEST(Measuring, OnMeasureCharScalesWidthsAndHeights) {
  test::LayoutDoc d(5000);
  TParagraph* p = d.Add(U"abc");
  d.doc->Metrics().OnMeasureChar = [](const TAttr&, bool& ignore, double& w, double& h) {
    ignore = false;
    w = 1.5;
    h = 2.0;
  };
  d.doc->Metrics().Reset();
  d.Layout();
  EXPECT_EQ(d.doc->CharToX(p, 0, 3), 450);
  EXPECT_EQ(p->Line(0).Height, 400);
  EXPECT_EQ(p->Line(0).Base, 320);
}

}  // namespace
}  // namespace lumaro
