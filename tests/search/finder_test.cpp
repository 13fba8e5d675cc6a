// The text finder on small documents: matching rules, directions, replacing
// with undo, attribute filters and the word walk of the spelling check.
#include <gtest/gtest.h>

#include "editing/EditTestDoc.h"
#include "model/WPUndoMan.h"
#include "search/WPUnicodeChars.h"
#include "search/Wpfinder.h"

namespace lumaro {
namespace {

using test::EditDoc;

struct FindCase {
  const char* name;
  std::vector<std::u32string> pars;
  std::u32string pattern;
  bool wholeWord, caseSensitive;
  int64_t from;  // the finder's start position
  int64_t pos;   // expected match position, -1 for none
  int32_t length;
};

void PrintTo(const FindCase& c, std::ostream* os) {
  *os << c.name;
}

class FindTable : public ::testing::TestWithParam<FindCase> {};

// Each row builds a fresh document, turns on '*' as the wildcard and applies the row's options;
// the ASSERT on found versus pos >= 0 stops the test before position and length are compared for a
// row that expects no match.
TEST_P(FindTable, FindsWhatTheRulesSay) {
  const FindCase& c = GetParam();
  EditDoc d(c.pars, 100000);
  TWPTextFinder f(*d.doc);
  f.Wildcard = U'*';
  f.WholeWord = c.wholeWord;
  f.CaseSensitive = c.caseSensitive;
  f.SetPosition(c.from);
  const bool found = f.FindNext(c.pattern);
  ASSERT_EQ(found, c.pos >= 0) << c.name;
  if (found) {
    EXPECT_EQ(f.FoundPosition(), c.pos) << c.name;
    EXPECT_EQ(f.FoundLength(), c.length) << c.name;
  }
}

// Positions count across paragraphs with one extra step per paragraph end. For example, in {"ab",
// "xab"} the second paragraph starts at 2 + 1 = 3, so its "ab" lies at 4. A wildcard takes the
// shortest run: "a*b" in "xa1b2b" gives "a1b", not "a1b2b". A leading wildcard starts at the
// search position: "*b" from 2 in "abcdb" gives "cdb". Length counts document characters, not
// pattern ones: "STRASSE" matches the 6 characters of "Straße".
const FindCase kFindCases[] = {
    {"whole word skips other", {U"other the"}, U"the", true, false, 0, 6, 3},
    {"whole word at paragraph start", {U"the end"}, U"the", true, false, 0, 0, 3},
    {"part of a word without whole word", {U"other the"}, U"the", false, false, 0, 1, 3},
    {"wildcard to nearest b", {U"xa1b2b"}, U"a*b", false, false, 0, 1, 3},
    {"leading wildcard runs from the position", {U"abcdb"}, U"*b", false, false, 2, 2, 3},
    {"case folded", {U"xx abc"}, U"ABC", false, false, 0, 3, 3},
    {"case sensitive", {U"xx abc"}, U"ABC", false, true, 0, -1, 0},
    {"sharp s folds to ss", {U"die Straße"}, U"STRASSE", false, false, 0, 4, 6},
    {"half of a folded sharp s is no match", {U"Straße"}, U"stras", false, false, 0, -1, 0},
    {"sharp s case sensitive", {U"Straße"}, U"STRASSE", false, true, 0, -1, 0},
    {"greek final sigma", {U"ΟΔΟΣ"}, U"οδος", false, false, 0, 0, 4},
    {"accented letter is a word character", {U"un café noir"}, U"caf", true, false, 0, -1, 0},
    {"accented word whole", {U"un café noir"}, U"CAFÉ", true, false, 0, 3, 4},
    {"cyrillic whole word", {U"мир, Мир"}, U"мир", true, false, 1, 5, 3},
    {"underscore is a word character", {U"x_1 x-2"}, U"x", true, false, 0, 4, 1},
    {"no match across a paragraph end",
     {U"the end", U"start"},
     U"end start",
     false,
     false,
     0,
     -1,
     0},
    {"empty pattern finds nothing", {U"abc"}, U"", false, false, 0, -1, 0},
    {"second paragraph position", {U"ab", U"xab"}, U"ab", false, false, 1, 4, 2},
    {"whole word pattern starting with punctuation", {U"a, the"}, U", the", true, false, 0, 1, 5},
};

// PrintTo makes gtest name each instance by FindCase::name instead of dumping the struct's bytes.
INSTANTIATE_TEST_SUITE_P(Finder, FindTable, ::testing::ValuesIn(kFindCases));

// Each FindPrevious continues before the previous match. From 6 it finds 3, then 0, then nothing,
// and from 0 it fails at once. The final search runs from the clamped end and, matching "AB"
// against "ab" with the default options, finds the second paragraph at 6.
TEST(Finder, BackwardSearchAndTheDocumentStart) {
  EditDoc d({U"ab ab", U"ab"});
  TWPTextFinder f(*d.doc);
  f.SetPosition(0);
  EXPECT_FALSE(f.FindPrevious(U"ab"));
  f.SetPosition(6);  // start of the second paragraph
  ASSERT_TRUE(f.FindPrevious(U"ab"));
  EXPECT_EQ(f.FoundPosition(), 3);
  ASSERT_TRUE(f.FindPrevious(U"ab"));
  EXPECT_EQ(f.FoundPosition(), 0);
  EXPECT_FALSE(f.FindPrevious(U"ab"));
  f.SetPosition(100);  // clamped to the end
  ASSERT_TRUE(f.SearchBackward(U"AB"));
  EXPECT_EQ(f.FoundPosition(), 6);
}

// Walk through "a x a", "", "xa a". The first paragraph covers 0 to 4 and its end is 5. The empty
// paragraph is 6 and its end adds one more step, so "xa a" starts at 7, putting its two "a"s at 8
// and 10.
TEST(Finder, ForwardWalkVisitsEveryMatchOnce) {
  EditDoc d({U"a x a", U"", U"xa a"});
  TWPTextFinder f(*d.doc);
  std::vector<int64_t> at;
  while (f.FindNext(U"a")) at.push_back(f.FoundPosition());
  EXPECT_EQ(at, (std::vector<int64_t>{0, 4, 8, 10}));
}

// A 300-character pattern is cut to its first 255 characters, so the match at 0 reports length 255
// rather than failing against the 300 "a"s.
TEST(Finder, PatternsAreCutTo255Characters) {
  const std::u32string text(300, U'a');
  EditDoc d({text}, 100000);
  TWPTextFinder f(*d.doc);
  ASSERT_TRUE(f.FindNext(text));
  EXPECT_EQ(f.FoundLength(), 255);
}

// The replacement contains the pattern, so searching must go on after the inserted text or it
// would never end. The count is 2 + 2 = 4, and a single Undo restores everything, leaving no
// earlier step.
TEST(Finder, ReplaceAllTerminatesCountsAndIsOneUndoStep) {
  EditDoc d({U"x y x", U"xx"}, 100000);
  TWPTextFinder f(*d.doc);
  d.doc->Modified = false;
  EXPECT_EQ(f.ReplaceAll(U"x", U"xx"), 4);
  EXPECT_EQ(d.Text(), U"xx y xx\nxxxx");
  EXPECT_TRUE(d.doc->Modified);
  ASSERT_TRUE(d.doc->CanUndo());
  d.doc->Undo();
  EXPECT_EQ(d.Text(), U"x y x\nxx");
  EXPECT_FALSE(d.doc->CanUndo());
  d.doc->Redo();
  EXPECT_EQ(d.Text(), U"xx y xx\nxxxx");
}

// Starting at 2 with EndLimit 5 covers the "a"s at 2 and 4 only. Each "a" to "bb" adds one
// character, so the limit moves from 5 to 5 + 2 = 7.
TEST(Finder, ReplaceAllStaysInsideTheEndLimitAndMovesIt) {
  EditDoc d({U"a a a a"}, 100000);
  TWPTextFinder f(*d.doc);
  f.SetPosition(2);
  f.LimitActive = true;
  f.EndLimit = 5;  // covers the second and third "a"
  EXPECT_EQ(f.ReplaceAll(U"a", U"bb"), 2);
  EXPECT_EQ(d.Text(), U"a bb bb a");
  EXPECT_EQ(f.EndLimit, 7);
}

// With WholeWord, "other" keeps its "the", and an empty replacement simply deletes the two
// free-standing words.
TEST(Finder, ReplaceAllWithWholeWordAndEmptyReplacement) {
  EditDoc d({U"the other the"}, 100000);
  TWPTextFinder f(*d.doc);
  f.WholeWord = true;
  EXPECT_EQ(f.ReplaceAll(U"the", U""), 2);
  EXPECT_EQ(d.Text(), U" other ");
}

// The new text takes the bold of the matched text but loses afsMisSpelled and afsWasChecked, so
// spelling looks at it again. The found range becomes the inserted text (4, 5).
TEST(Finder, ReplaceKeepsTheMatchAttributeAndDropsSpellingMarks) {
  EditDoc d({U"one two"}, 100000);
  TParagraph* p = d.P(0);
  p->SetAttrRange(4, 3, InternAttr(EditDoc::Attr(afsBold | afsMisSpelled | afsWasChecked)));
  TWPTextFinder f(*d.doc);
  ASSERT_TRUE(f.FindNext(U"two"));
  ASSERT_TRUE(f.Replace(U"three"));
  EXPECT_EQ(d.Text(), U"one three");
  for (int32_t i = 4; i < 9; ++i) {
    EXPECT_TRUE(p->Attr(i).Has(afsBold));
    EXPECT_FALSE(p->Attr(i).Has(afsMisSpelled | afsWasChecked));
  }
  EXPECT_EQ(f.FoundPosition(), 4);
  EXPECT_EQ(f.FoundLength(), 5);
  d.doc->Undo();
  EXPECT_EQ(d.Text(), U"one two");
}

// Replacing "ab" by "abcd" adds 2, moving EndLimit from 5 to 7. The next search starts after the
// inserted text, so "cd" is found at 5 and not inside "abcd" at 2, while "ef" at 8 lies past the
// limit.
TEST(Finder, ReplaceMovesTheEndLimitBehindTheMatch) {
  EditDoc d({U"ab cd ef"}, 100000);
  TWPTextFinder f(*d.doc);
  f.LimitActive = true;
  f.EndLimit = 5;  // "ab cd"
  ASSERT_TRUE(f.FindNext(U"ab"));
  ASSERT_TRUE(f.Replace(U"abcd"));
  EXPECT_EQ(f.EndLimit, 7);
  ASSERT_TRUE(f.FindNext(U"cd"));
  EXPECT_EQ(f.FoundPosition(), 5);
  EXPECT_FALSE(f.FindNext(U"ef"));
}

// The protected first "a" is skipped, giving a count of 1. In a ReadOnly document finding still
// works, but ReplaceAll and Replace change nothing.
TEST(Finder, ReadOnlyAndProtectedTextAreNotReplaced) {
  EditDoc d({U"a b a"}, 100000);
  TWPTextFinder f(*d.doc);
  d.P(0)->SetAttrRange(0, 1, InternAttr(EditDoc::Attr(afsProtected)));
  EXPECT_EQ(f.ReplaceAll(U"a", U"c"), 1);
  EXPECT_EQ(d.Text(), U"a b c");
  d.doc->ReadOnly = true;
  f.SetPosition(0);
  EXPECT_EQ(f.ReplaceAll(U"b", U"c"), 0);
  ASSERT_TRUE(f.FindNext(U"b"));
  EXPECT_FALSE(f.Replace(U"c"));
  EXPECT_EQ(d.Text(), U"a b c");
}

// With the bold filter the first, plain "word" is passed over. With SkipMask from 6, the hidden
// '#' at 12 is ignored while matching, so "wo#rd" matches at 10 with length 5.
TEST(Finder, AttributeFiltersAndSkipMask) {
  EditDoc d({U"word word wo#rd"}, 100000);
  TParagraph* p = d.P(0);
  p->SetAttrRange(5, 4, InternAttr(EditDoc::Attr(afsBold)));
  p->SetAttrRange(12, 1, InternAttr(EditDoc::Attr(afsHidden)));
  TWPTextFinder f(*d.doc);
  f.FilterMask = wpffBold;
  f.FilterAttr = EditDoc::Attr(afsBold);
  ASSERT_TRUE(f.FindNext(U"word"));
  EXPECT_EQ(f.FoundPosition(), 5);
  f.FilterMask = 0;
  f.SkipMask = afsHidden;
  f.SetPosition(6);
  ASSERT_TRUE(f.FindNext(U"word"));
  EXPECT_EQ(f.FoundPosition(), 10);
  EXPECT_EQ(f.FoundLength(), 5);  // the hidden character lies inside the match
}

// Inner apostrophes stay in a word while quoting apostrophes and trailing punctuation do not. The
// empty paragraph gives no word, and the hidden "hid" is skipped.
TEST(Finder, WordWalkKeepsApostrophesAndSkipsHiddenText) {
  EditDoc d({U"Don't stop, 'quoted' café.", U"", U"x_1 2nd hid"}, 100000);
  d.P(2)->SetAttrRange(8, 3, InternAttr(EditDoc::Attr(afsHidden)));
  TWPTextFinder f(*d.doc);
  std::vector<std::u32string> words;
  while (f.NextWord()) words.push_back(f.FoundText());
  EXPECT_EQ(words,
            (std::vector<std::u32string>{U"Don't", U"stop", U"quoted", U"café", U"x_1", U"2nd"}));
}

// FoldCase writes the folded form into the buffer and returns how many characters it wrote, 2 for
// "ß". IsWordChar accepts letters of any script, digits, '_', '~' and a combining accent, and
// rejects spaces, dashes, apostrophes, quotes and a no-break space.
TEST(UnicodeChars, FoldingAndWordCharacters) {
  char32_t f[3];
  ASSERT_EQ(FoldCase(U'ß', f), 2);
  EXPECT_EQ(std::u32string(f, 2), U"ss");
  ASSERT_EQ(FoldCase(U'Σ', f), 1);
  EXPECT_EQ(f[0], U'σ');
  EXPECT_EQ(FoldCase(U'\U00010400', f), 1);  // Deseret capital long I
  EXPECT_EQ(f[0], U'\U00010428');
  for (char32_t c : std::u32string(U"aZ09_~é日ж\u0301")) EXPECT_TRUE(IsWordChar(c)) << int(c);
  for (char32_t c : std::u32string(U" -'.,;@\u00A0\u2014\u201C\u2019"))
    EXPECT_FALSE(IsWordChar(c)) << int(c);
}

}  // namespace
}  // namespace lumaro
