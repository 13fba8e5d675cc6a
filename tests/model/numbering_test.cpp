// Numbering styles: number texts, default styles, style lookup, paragraph number
// texts with outline prefixes, and renumbering after edits.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "model/WPNumbering.h"
#include "model/WPRtfTxt.h"
#include "platform/WPExceptions.h"

namespace lumaro {
namespace {

// One row: the number kind, the number, and the text FormatListNumber must produce for it.
struct NumberCase {
  TWPNumberStyle kind;
  int32_t n;
  const char* text;
};

TEST(NumberText, EveryKindWritesTheNumberWithoutWrapping) {
  // Letters count in bijective base 26, with no zero digit. For example 27 = 1*26+1 gives "aa", 52
  // = 1*26+26 gives "az", and 703 = 1*676+1*26+1 gives "aaa". Roman numerals use subtraction only
  // in the units digit, so 40 is "xxxx", 90 "lxxxx" and 400 "cccc", but 4 is "iv" and 9 "ix".
  // Above 3999 roman falls back to decimal digits. Zero and negative numbers are decimal for every
  // kind, and bullet and none give no text.
  const NumberCase cases[] = {
      {wp_a, 1, "a"},
      {wp_a, 26, "z"},
      {wp_a, 27, "aa"},
      {wp_a, 52, "az"},
      {wp_a, 53, "ba"},
      {wp_a, 99, "cu"},
      {wp_a, 100, "cv"},
      {wp_a, 701, "zy"},
      {wp_a, 702, "zz"},
      {wp_a, 703, "aaa"},
      {wp_a, 18278, "zzz"},
      {wp_a, 18279, "aaaa"},
      {wp_a, INT32_MAX, "fxshrxw"},
      {wp_lg_a, 27, "AA"},
      {wp_lg_a, 703, "AAA"},
      {wp_a, 0, "0"},
      {wp_a, -3, "-3"},
      {wp_lg_a, 0, "0"},
      {wp_i, 1, "i"},
      {wp_i, 4, "iv"},
      {wp_i, 9, "ix"},
      {wp_i, 14, "xiv"},
      {wp_i, 40, "xxxx"},
      {wp_i, 49, "xxxxix"},
      {wp_i, 90, "lxxxx"},
      {wp_i, 99, "lxxxxix"},
      {wp_i, 100, "c"},
      {wp_i, 101, "ci"},
      {wp_i, 400, "cccc"},
      {wp_i, 1999, "mdcccclxxxxix"},
      {wp_i, 3999, "mmmdcccclxxxxix"},
      {wp_i, 4000, "4000"},
      {wp_i, 0, "0"},
      {wp_i, -7, "-7"},
      {wp_i, INT32_MAX, "2147483647"},
      {wp_lg_i, 49, "XXXXIX"},
      {wp_lg_i, 3999, "MMMDCCCCLXXXXIX"},
      {wp_lg_i, 100, "C"},
      {wp_1, 0, "0"},
      {wp_1, 1, "1"},
      {wp_1, 100, "100"},
      {wp_1, -5, "-5"},
      {wp_1, INT32_MAX, "2147483647"},
      {wp_bullet, 5, ""},
      {wp_none, 5, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatListNumber(c.kind, c.n), c.text) << "kind " << int(c.kind) << " n " << c.n;
}

// NumberText puts TextB before and TextA after the formatted number, so 4 in upper roman with "("
// and ")" gives "(IV)".
TEST(NumberText, StyleWrapsTheNumberInItsTexts) {
  TWPRTFNumberingStyle s;
  s.Style = wp_lg_i;
  s.TextB = "(";
  s.TextA = ")";
  EXPECT_EQ(s.NumberText(4), "(IV)");
  // A bullet formats no number, so only the surrounding texts remain.
  s.Style = wp_bullet;
  s.TextB = "l";
  s.TextA = "";
  EXPECT_EQ(s.NumberText(7), "l") << "a bullet shows only its texts";
}

// With Font and Size unset, NumberFont returns the base spec unchanged. Once set, the name is
// replaced and Size 14 becomes 280, which is 20 per point like the base's 240. The other two
// fields of the base are kept.
TEST(NumberText, NumberFontTakesFontAndSizeOnlyWhenSet) {
  TWPRTFNumberingStyle s;
  const TWPFontSpec base{"Arial", 240, true, false};
  EXPECT_EQ(s.NumberFont(base), base);
  s.Font = "WingDings";
  s.Size = 14;
  EXPECT_EQ(s.NumberFont(base), (TWPFontSpec{"WingDings", 280, true, false}));
}

// ---------------------------------------------------------------------------
// Collection

TEST(NumberingStyles, FreshDocumentHasTheDefaultStyles) {
  // A fresh document holds 18 styles: plain styles numbered 1..6 whose Style kind equals their
  // number, bullets 20..22, and nine outline levels of group 1. All of them indent 360.
  TWPRTFText doc;
  auto& c = doc.NumberStyles;
  ASSERT_EQ(c.Count(), 6 + 3 + 9);
  const char* textA[] = {"", ")", ")", ".", ".", "."};
  for (int n = 1; n <= 6; ++n) {
    const TWPRTFNumberingStyle* s = c.Find(n);
    ASSERT_TRUE(s) << n;
    EXPECT_EQ(s->Style, n);
    EXPECT_EQ(s->Indent, 360);
    EXPECT_EQ(s->TextA, textA[n - 1]);
  }
  // Style 1 is itself a bullet: the character "l" in the WingDings font.
  EXPECT_EQ(c.Find(1)->TextB, "l");
  EXPECT_EQ(c.Find(1)->Font, "WingDings");
  const char* bullets[] = {"p", "n", "v"};
  for (int i = 0; i < 3; ++i) {
    const TWPRTFNumberingStyle* s = c.Find(20 + i);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Style, wp_bullet);
    EXPECT_EQ(s->TextB, bullets[i]);
    EXPECT_EQ(s->Font, "WingDings");
  }
  const char* shows[] = {"I.", "A.", "1.", "a)", "(i)", "(a)", "(1)", "(1)", "(1)"};
  // CollectGroupLevels returns how many levels group 1 has and fills LevelTable by level, using
  // indexes 1..9.
  ASSERT_EQ(c.CollectGroupLevels(1), 9);
  for (int k = 1; k <= 9; ++k) {
    const TWPRTFNumberingStyle* s = c.LevelTable()[k];
    ASSERT_TRUE(s);
    EXPECT_EQ(s->NumberText(1), shows[k - 1]) << "level " << k;
    EXPECT_EQ(s->Indent, 360);
  }
}

// Clear keeps styles marked wpClearDoesNotDelete, with their numbers unchanged. When such a style
// survives, no defaults are added back.
TEST(NumberingStyles, ClearKeepsLockedStylesAndThenAddsNoDefaults) {
  TWPRTFText doc;
  TWPRTFNumberingStyle* mine = doc.NumberStyles.Add();
  mine->Style = wp_1;
  mine->Locked = wpClearDoesNotDelete;
  const int32_t number = mine->Number;
  doc.Clear();
  ASSERT_EQ(doc.NumberStyles.Count(), 1);
  EXPECT_EQ(doc.NumberStyles.Item(0)->Number, number);

  // With nothing locked, Clear leaves the collection empty and the 18 defaults are restored.
  doc.NumberStyles.Item(0)->Locked = 0;
  doc.Clear();
  EXPECT_EQ(doc.NumberStyles.Count(), 18) << "nothing remained, so the defaults return";

  // ResetDefaults(false) adds the defaults around the locked style 6 without duplicating it, so
  // the count stays 18.
  doc.NumberStyles.Find(6)->Locked = wpClearDoesNotDelete;
  doc.NumberStyles.ResetDefaults(false);
  EXPECT_EQ(doc.NumberStyles.Count(), 18) << "without keep the defaults complete the locked one";
}

// Add numbers a new style one above the highest number present, starting at 20 in an empty
// collection.
TEST(NumberingStyles, NewStylesNumberFromTwentyUp) {
  TWPRTFNumberingStyleCollection c;
  EXPECT_EQ(c.Add()->Number, 20);
  c.Item(0)->Number = 40;
  EXPECT_EQ(c.Add()->Number, 41);
  c.Item(1)->Number = INT32_MAX;
  EXPECT_EQ(c.Add()->Number, INT32_MAX) << "the highest number does not wrap";
}

// FindOrAddNumberStyle compares the font without regard to case. A size or indent of 0 in the
// request matches any stored value. A different given size (10 against 12) or a different TextA
// creates a new style, which keeps the size it was given (0).
TEST(NumberingStyles, FindOrAddMatchesFontWithoutCaseAndOptionalValues) {
  TWPRTFNumberingStyleCollection c;
  int32_t n = c.FindOrAddNumberStyle(wp_1, "", 0, 0, false, 12, 360, "Arial", ".");
  EXPECT_EQ(c.FindOrAddNumberStyle(wp_1, "", 0, 0, false, 12, 360, "ARIAL", "."), n);
  EXPECT_EQ(c.FindOrAddNumberStyle(wp_1, "", 0, 0, false, 0, 0, "arial", "."), n)
      << "size and indent not given match any";
  EXPECT_NE(c.FindOrAddNumberStyle(wp_1, "", 0, 0, false, 10, 0, "arial", "."), n);
  int32_t other = c.FindOrAddNumberStyle(wp_1, "", 0, 0, false, 0, 0, "Arial", ")");
  EXPECT_NE(other, n);
  EXPECT_EQ(c.Find(other)->Size, 0);
  EXPECT_EQ(c.Find(other)->TextA, ")");
  EXPECT_EQ(c.Count(), 3);
}

// GetLevelStyle returns the group's existing style for a level or adds one, so asking twice for
// group 2 level 1 adds only once. Group 1 level 3 is the same style StyleForParagraph picks for
// number -1.
TEST(NumberingStyles, LevelStylesAreFoundOrAddedAndBadLevelsRaise) {
  TWPRTFText doc;
  auto& c = doc.NumberStyles;
  EXPECT_EQ(c.GetLevelStyle(1, 3), c.StyleForParagraph(-1, 3));
  const int32_t before = c.Count();
  TWPRTFNumberingStyle* g2 = c.GetLevelStyle(2, 1);
  EXPECT_EQ(c.Count(), before + 1);
  EXPECT_EQ(g2->Group, 2);
  EXPECT_EQ(c.GetLevelStyle(2, 1), g2);
  // Groups must be above 0 and levels within 1..9. Each case here breaks one of these rules and
  // must throw EWPEngineError with this text.
  for (auto [group, level] : {std::pair{0, 1}, {1, 0}, {1, 10}, {-1, 5}}) {
    try {
      c.GetLevelStyle(group, level);
      ADD_FAILURE() << group << "/" << level;
    } catch (const EWPEngineError& e) {
      EXPECT_STREQ(e.what(), "Group>0, LevelInGroup in [1..9] !");
    }
  }
}

// StyleForParagraph maps -1 to group 1. It exchanges a group style for the group's style of the
// given level, keeps the given style at level 0, ignores the level for plain styles and returns
// nullptr for an unknown number.
TEST(NumberingStyles, StyleForParagraphExchangesGroupStylesByLevel) {
  TWPRTFText doc;
  auto& c = doc.NumberStyles;
  c.CollectGroupLevels(1);
  const auto levels = c.LevelTable();
  EXPECT_EQ(c.StyleForParagraph(-1, 0), levels[1]) << "the first style of group 1";
  EXPECT_EQ(c.StyleForParagraph(levels[1]->Number, 4), levels[4]);
  EXPECT_EQ(c.StyleForParagraph(levels[2]->Number, 0), levels[2]);
  EXPECT_EQ(c.StyleForParagraph(6, 4), c.Find(6)) << "plain styles ignore the level";
  EXPECT_EQ(c.StyleForParagraph(999, 0), nullptr);
}

// The display name is the number, "=", and the quoted NumberText(1). A default style that is not
// locked gets a note. A grouped style lists the samples of all group levels and is noted as unused
// when its level is already taken.
TEST(NumberingStyles, DisplayNameNotesReservedUnusedAndUnlocked) {
  TWPRTFText doc;
  auto& c = doc.NumberStyles;
  EXPECT_EQ(c.Find(6)->GetDisplayName(), "6=  \"1.\"  <reserved number not locked>");
  TWPRTFNumberingStyle* s = c.Add();
  s->Style = wp_i;
  s->TextA = ".";
  s->Locked = wpClearDoesNotDelete;
  EXPECT_EQ(s->GetDisplayName(), std::to_string(s->Number) + "= \"i.\"");
  s->Group = 1;
  s->LevelInGroup = 2;  // group 1 already has a level 2 style
  EXPECT_EQ(s->GetDisplayName(), std::to_string(s->Number) +
                                     "= \"i.\" <in group 1>  I. A. 1. a) (i) (a) (1) (1) (1)"
                                     "  <not used, level=2 >");
}

// ---------------------------------------------------------------------------
// Paragraph numbers

class NumberedDoc : public ::testing::Test {
 protected:
  // Paragraph spec. numberStyle 0 leaves the paragraph unnumbered, -1 asks for group 1 as
  // StyleForParagraph maps it, and level picks the outline level.
  struct Par {
    std::u32string text;
    int32_t numberStyle = 0;
    uint8_t level = 0;
  };
  // Replaces the body with paragraphs of the given text, style and level.
  void Build(const std::vector<Par>& pars) {
    // Clear leaves one empty body paragraph, which takes the first spec. The later specs are added
    // with NewParagraph.
    doc.Clear();
    TParagraph* after = nullptr;
    for (size_t i = 0; i < pars.size(); ++i) {
      if (i == 0)
        after = doc.Body().First();
      else
        doc.NewParagraph(after);
      after->Append(pars[i].text, 0);
      after->NumberStyle = pars[i].numberStyle;
      after->NumberLevel = pars[i].level;
    }
  }
  // Texts gives the rendered number of each body paragraph in order, or "" for unnumbered ones.
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < doc.Body().Count(); ++i)
      out.push_back(ParagraphNumberText(*doc.Body().At(i), doc.NumberStyles));
    return out;
  }
  // Level fills the group 1 level table first, so the returned pointer is the document's own style
  // and changes to it show in later Texts calls.
  TWPRTFNumberingStyle* Level(int k) {
    doc.NumberStyles.CollectGroupLevels(1);
    return doc.NumberStyles.LevelTable()[k];
  }
  TWPRTFText doc;
};

using S = std::vector<std::string>;

// The unnumbered "x" ends the plain list, so "d" starts again at 1. The empty paragraph is skipped
// by the count and keeps its preset 77.
TEST_F(NumberedDoc, UnnumberedParagraphEndsAPlainListButAnEmptyOneDoesNot) {
  Build({{U"a", 6}, {U"b", 6}, {U"", 6}, {U"c", 6}, {U"x", 0}, {U"d", 6}});
  doc.Body().At(2)->ListNumber = 77;
  Renumber(doc);
  EXPECT_EQ(Texts(), (S{"1.", "2.", "77.", "3.", "", "1."})) << "the empty one keeps its number";
  // Passing the empty paragraph as the one just edited makes it count: it becomes 3 and "c" moves
  // on to 4.
  Renumber(doc, doc.Body().At(2));
  EXPECT_EQ(Texts(), (S{"1.", "2.", "3.", "4.", "", "1."})) << "the paragraph typed into counts";
}

// Moving to style 5 and back to 6 restarts the decimal count. The bullet paragraph "e" does not
// interrupt the list, so "f" continues at 2.
TEST_F(NumberedDoc, SwitchingPlainStylesRestartsButBulletsDoNot) {
  Build({{U"a", 6}, {U"b", 6}, {U"c", 5}, {U"d", 6}, {U"e", 1}, {U"f", 6}});
  Renumber(doc);
  EXPECT_EQ(Texts(), (S{"1.", "2.", "i.", "1.", "l", "2."}));
}

// Each outline level keeps its own count, and a new level 2 restarts level 3 below it.
TEST_F(NumberedDoc, OutlineWithAndWithoutUsePrev) {
  Build({{U"a", -1, 1}, {U"b", -1, 2}, {U"c", -1, 3}, {U"d", -1, 3}, {U"e", -1, 2}});
  Renumber(doc);
  EXPECT_EQ(Texts(), (S{"I.", "A.", "1.", "2.", "B."}));
  // UsePrev prefixes the texts of the enclosing levels. It changes Texts at once without another
  // Renumber, because the prefix is built when the text is asked for.
  Level(2)->UsePrev = true;
  Level(3)->UsePrev = true;
  EXPECT_EQ(Texts(), (S{"I.", "I.A.", "I.A.1.", "I.A.2.", "I.B."}));
}

// A new level 1 restarts level 2 at "A.". The plain paragraph between them does not restart the
// level 1 count, so "d" is "II.".
TEST_F(NumberedDoc, OutlineLevelOneResetsDeeperLevelsAndCountsAcrossPlainText) {
  Build({{U"a", -1, 1}, {U"b", -1, 2}, {U"c", -1, 2}, {U"plain", 0}, {U"d", -1, 1}, {U"e", -1, 2}});
  Renumber(doc);
  EXPECT_EQ(Texts(), (S{"I.", "A.", "B.", "", "II.", "A."}));
}

TEST_F(NumberedDoc, UsePrevStopsTakingLevelsBelowAForeignStyle) {
  // Only level 3 takes the prefix, which still reaches level 1 through level 2 in the normal case.
  Build({{U"a", -1, 1}, {U"b", -1, 2}, {U"x", 6, 1}, {U"c", -1, 3}});
  Level(3)->UsePrev = true;
  Renumber(doc);
  EXPECT_EQ(Texts()[3], "I.1.") << "a level-1 paragraph of another style hides level 2";
  doc.Body().At(2)->NumberStyle = 0;
  Renumber(doc);
  EXPECT_EQ(Texts()[3], "I.A.1.") << "an unnumbered paragraph is passed over";
}

// The number 555 has no style, yet its paragraphs get decimal texts with a trailing dot. The
// expected sequence shows where the count restarts and where it continues.
TEST_F(NumberedDoc, MissingStyleFallsBackToPlainNumbers) {
  Build({{U"a", 555}, {U"b", 6}, {U"c", 555}});
  Renumber(doc);
  EXPECT_EQ(Texts(), (S{"1.", "1.", "2."}));
}

TEST_F(NumberedDoc, RenumberAfterInsertAndDelete) {
  Build({{U"a", 4}, {U"b", 4}, {U"c", 4}, {U"d", 4}});
  Renumber(doc);
  EXPECT_EQ(Texts(), (S{"I.", "II.", "III.", "IV."}));
  // A new first paragraph: split the first at its start.
  doc.SplitParagraph(doc.Body().First(), 0);
  doc.Body().First()->Append(U"new", 0);
  Renumber(doc);
  EXPECT_EQ(Texts(), (S{"I.", "II.", "III.", "IV.", "V."}));
  // Deleting the third paragraph brings the list back to four consecutive numbers.
  TParagraph* p = doc.Body().At(2);
  doc.DeleteParagraph(p);
  Renumber(doc);
  EXPECT_EQ(Texts(), (S{"I.", "II.", "III.", "IV."}));
}

// Creating a paragraph after one numbered INT32_MAX leaves that paragraph's ListNumber unchanged.
TEST_F(NumberedDoc, NewParagraphAfterTheLargestNumberDoesNotWrap) {
  Build({{U"a", 6}});
  TParagraph* p = doc.Body().First();
  p->ListNumber = INT32_MAX;
  doc.NewParagraph(p);
  EXPECT_EQ(p->ListNumber, INT32_MAX);
}

// The added style (upper-case letters with "]" after) exists only in doc's collection. Assign must
// copy it for the copy's paragraph to render "A]".
TEST_F(NumberedDoc, AssignCarriesTheNumberingStyles) {
  Build({{U"a", 0}});
  TWPRTFNumberingStyle* s = doc.NumberStyles.Add();
  s->Style = wp_lg_a;
  s->TextA = "]";
  doc.Body().First()->NumberStyle = s->Number;
  TWPRTFText copy;
  copy.Assign(doc);
  Renumber(copy);
  EXPECT_EQ(ParagraphNumberText(*copy.Body().First(), copy.NumberStyles), "A]");
}

}  // namespace
}  // namespace lumaro
