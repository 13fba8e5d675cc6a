// Paragraph styles: computing with bases, applying with explicit marks, split
// paragraphs, definitions, and the INI and CSS text forms (round trips and
// damaged input).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "model/WPCSSint.h"
#include "model/WPRtfTxt.h"
#include "model/WPStyCol.h"
#include "platform/WPExceptions.h"
#include "platform/WPStream.h"

namespace lumaro {
namespace {

// The fixture links the collection to the document through StyleLink, so ApplyStyle can reach the
// document's paragraphs; tests that need the collection to parse document-dependent keys or act by
// number still call InternUpdateStart. The members are declared col first, so doc is destroyed
// before col at the end of each test.
class StylesTest : public ::testing::Test {
 protected:
  StylesTest() { doc.StyleLink.Attach(&col); }

  TParagraph* First() { return doc.Body().First(); }

  // The first call fills the document's empty paragraph, later ones append.
  TParagraph* AddParagraph(std::u32string_view text, const TAttr& a) {
    TParagraph* last = doc.Body().Last();
    if (used_) doc.NewParagraph(last);
    used_ = true;
    last->Append(text, InternAttr(a));
    return last;
  }

  // Returns the style with that name, added if absent, and appends each line unchanged; the lines
  // stay as text and are only parsed when the style is recomputed or applied, which is why damaged
  // lines survive until then.
  TWPParStyle& Style(const std::string& name, std::vector<std::string> lines) {
    TWPParStyle& s = col.FindOrAddStyle(name);
    for (auto& l : lines) s.AddLine(l);
    return s;
  }

  TWPStyleCollection col;
  TWPRTFText doc;
  // Tracks whether the document's initial empty paragraph has already received text.
  bool used_ = false;
};

// Only the style bits, font index and size are set, so attributes built here compare equal
// whenever those three agree; size 10 is the default when a test does not care.
TAttr MakeAttr(WrtStyle style, uint8_t font = 0, uint8_t size = 10) {
  TAttr a;
  a.Style = style;
  a.Font = font;
  a.Size = size;
  return a;
}

// ---------------------------------------------------------------------------
// Applying

TEST_F(StylesTest, ApplyKeepsExplicitValuesAndClearsTheRest) {
  // The style defines only IndentLeft and Bold; with AssignDefaultAttr on by default, every other
  // paragraph property the style lacks is reset unless the paragraph marks it explicit.
  Style("Heading", {"IndentLeft=720", "Bold=1"});
  TParagraph* p = AddParagraph(U"abc", MakeAttr(afsItalic | afsUnderline, 3, 14));
  // afsParStyleBold marks this one character's boldness as set by hand, so the style's Bold=1 must
  // leave it as it is.
  p->SetAttr(1, MakeAttr(afsItalic | afsParStyleBold, 3, 14));  // not bold, explicitly
  p->SetEndAttr(MakeAttr(afsItalic | afsUnderline, 3, 14));
  p->IndentRight = 500;
  // Only IndentRight is marked explicit, so it survives while the unmarked SpaceBefore, Alignment
  // and pfMultSpace are reset by the apply.
  p->ExplicitAttr = ExplicitBit(eaIndentRight);
  p->SpaceBefore = 240;
  p->Alignment = paralCenter;
  // Borders and keep flags are set to show what the apply leaves alone even though the style does
  // not define them.
  p->Border.Lines = brdPresent | brdBox;
  p->Border.Space = 4;
  p->Flags |= pfKeep | pfKeepNext | pfMultSpace;

  col.ApplyStyle(doc, "heading", false);  // the cursor paragraph; names ignore case

  EXPECT_EQ(p->StyleNr, doc.StyleNumber("Heading"));
  EXPECT_EQ(p->IndentLeft, 720);
  EXPECT_EQ(p->IndentRight, 500);
  EXPECT_EQ(p->SpaceBefore, 0);
  EXPECT_EQ(p->Alignment, paralLeft);
  EXPECT_FALSE(p->Flags & pfMultSpace);
  EXPECT_EQ(p->Border.Lines, brdPresent | brdBox);  // never cleared
  EXPECT_EQ(p->Border.Space, 4);
  EXPECT_TRUE((p->Flags & pfKeep) && (p->Flags & pfKeepNext));
  EXPECT_TRUE(p->Flags & pfReformat);
  // Characters 0 and 2 carry no explicit mark, so the style's bold is added to their italic and
  // underline, and their font 3 and size 14 stay because the style defines neither.
  for (int i : {0, 2}) {
    EXPECT_EQ(p->Attr(i).Style, afsBold | afsItalic | afsUnderline) << i;
    EXPECT_EQ(p->Attr(i).Font, 3);
    EXPECT_EQ(p->Attr(i).Size, 14);
  }
  EXPECT_EQ(p->Attr(1).Style, afsItalic | afsParStyleBold);
  // The end mark is replaced rather than merged: its italic and underline are gone and only the
  // style's bold remains.
  EXPECT_EQ(p->EndAttr().Style, afsBold);
  EXPECT_EQ(doc.CurAttr.Style, afsBold);  // the cursor paragraph's end mark
}

TEST_F(StylesTest, ApplyWithoutDefaultsOrWithOverwrite) {
  Style("S", {"IndentLeft=720", "Bold=1"});
  TParagraph* p = AddParagraph(U"ab", MakeAttr(afsItalic | afsParStyleBold));
  p->IndentRight = 500;
  p->SpaceBefore = 240;
  p->ExplicitAttr = ExplicitBit(eaIndentRight) | ExplicitBit(eaIndentLeft);
  p->StyleNr = doc.StyleNumber("S");

  // With AssignDefaultAttr off, properties the style lacks stay (SpaceBefore 240) and explicit
  // ones stay too (IndentLeft 0, character 0 not bold).
  col.AssignDefaultAttr = false;
  col.ApplyStyle(doc, "S", false);
  EXPECT_EQ(p->SpaceBefore, 240);  // not defined, not cleared
  EXPECT_EQ(p->IndentLeft, 0);     // explicit
  EXPECT_EQ(p->Attr(0).Style, afsItalic | afsParStyleBold);

  // Clearing the explicit marks before the apply lets the style's IndentLeft 720 and Bold win; the
  // afsParStyleBold mark is replaced by afsBold.
  col.OverwriteAttributes = true;  // explicit marks go first
  col.ApplyStyle(doc, "S", false);
  EXPECT_EQ(p->IndentLeft, 720);
  EXPECT_EQ(p->ExplicitAttr, 0u);
  EXPECT_EQ(p->Attr(0).Style, afsItalic | afsBold);
}

TEST_F(StylesTest, ApplyAsExplicitMarksKeysAndHangingIndentIsLimited) {
  Style("A", {"IndentLeft=100", "IndentFirst=-400", "Italic=1"});
  Style("B", {"IndentLeft=900", "Italic=0", "Bold=1"});
  TParagraph* p = AddParagraph(U"x", MakeAttr(0));
  // Passing true records what the style set as explicit marks: ExplicitAttr gains IndentLeft and
  // IndentFirst, and the character gains afsParStyleItalic.
  col.ApplyStyle(doc, "A", true);
  // The hanging indent is limited to the left indent: IndentFirst -400 with IndentLeft 100 becomes
  // -100.
  EXPECT_EQ(p->IndentFirst, -100);  // never left of the page edge
  EXPECT_EQ(p->ExplicitAttr, ExplicitBit(eaIndentLeft) | ExplicitBit(eaIndentFirst));
  EXPECT_EQ(p->Attr(0).Style, afsItalic | afsParStyleItalic);
  // B cannot override the marks A left behind, so IndentLeft stays 100 and italic stays; B's Bold
  // is not marked anywhere and is added.
  col.ApplyStyle(doc, "B", false);
  EXPECT_EQ(p->IndentLeft, 100);
  EXPECT_EQ(p->Attr(0).Style, afsItalic | afsParStyleItalic | afsBold);
}

TEST_F(StylesTest, ApplyToSelectionAndByNumber) {
  Style("S", {"SpaceAfter=120"});
  TParagraph* a = AddParagraph(U"a", MakeAttr(0));
  TParagraph* b = AddParagraph(U"b", MakeAttr(0));
  TParagraph* c = AddParagraph(U"c", MakeAttr(0));
  // The selection runs from c back to b; the apply still covers exactly b and c and leaves a
  // untouched.
  doc.SelStart = {c, 0};
  doc.SelEnd = {b, 1};
  col.ApplyStyle(doc, "S", false);
  EXPECT_EQ(a->SpaceAfter, 0);
  EXPECT_EQ(b->SpaceAfter, 120);
  EXPECT_EQ(c->SpaceAfter, 120);

  // Changing the stored line is enough; the next apply by number uses 60.
  col.FindStyle("S")->SetValue("SpaceAfter", "60");
  try {
    // A null paragraph means the current selection, as for ApplyStyle, but ApplyStyleNr has no
    // document argument and needs the destination set by InternUpdateStart.
    col.ApplyStyleNr(nullptr, doc.StyleNumber("S"));  // no destination yet
    ADD_FAILURE() << "no exception";
  } catch (const EWPEngineModeError& e) {
    EXPECT_STREQ(e.what(), "Missing \"_InternUpdateStart()\"");
  }
  col.InternUpdateStart(doc);
  col.ApplyStyleNr(nullptr, doc.StyleNumber("S"));
  EXPECT_EQ(a->SpaceAfter, 0);
  EXPECT_EQ(b->SpaceAfter, 60);
  EXPECT_EQ(c->SpaceAfter, 60);
}

TEST_F(StylesTest, ApplyEventCanSkipParagraphs) {
  Style("S", {"IndentLeft=720"});
  TParagraph* p = AddParagraph(U"a", MakeAttr(0));
  // The handler runs for each paragraph before it is changed; setting ignore skips that paragraph,
  // so IndentLeft stays 0.
  col.OnApplyEvent = [](TWPStyleCollection&, TWPParStyle&, TParagraph&, TWPRTFText*, bool& ignore) {
    ignore = true;
  };
  col.ApplyStyle(doc, "S", false);
  EXPECT_EQ(p->IndentLeft, 0);
}

// ---------------------------------------------------------------------------
// Computing

TEST_F(StylesTest, RecomputeInheritsAndBreaksCycles) {
  TWPParStyle& a = Style("A", {"IndentLeft=360", "SpaceAfter=100", "StyleNextName=Body"});
  TWPParStyle& b = Style("B", {"IndentLeft=720"});
  // The base name is matched regardless of case, so "a" finds style A.
  b.SetBasedOnStyle("a");
  // Recompute(true) lays B's own values over its base's: B's IndentLeft 720 wins over A's 360,
  // SpaceAfter 100 and the next style come from A, and ParMask covers both keys.
  b.Recompute(true);
  EXPECT_EQ(b.ParTemplate().IndentLeft, 720);
  EXPECT_EQ(b.ParTemplate().SpaceAfter, 100);
  EXPECT_EQ(b.NextStyle(), "Body");  // inherited from the base
  EXPECT_EQ(b.ParMask(), ExplicitBit(eaIndentLeft) | ExplicitBit(eaSpaceAfter));
  // Recompute(false) ignores the base, so SpaceAfter falls back to 0.
  b.Recompute(false);
  EXPECT_EQ(b.ParTemplate().SpaceAfter, 0);
  a.Recompute(true);
  EXPECT_EQ(a.ParTemplate().IndentLeft, 360);

  // A and B now name each other; recomputing A breaks the loop by clearing B's base, keeping A's,
  // and A ends up with its own values only.
  a.SetBasedOnStyle("B");  // A -> B -> A
  a.Recompute(true);
  EXPECT_EQ(b.BasedOnStyle(), "");
  EXPECT_EQ(a.BasedOnStyle(), "B");
  EXPECT_EQ(a.ParTemplate().IndentLeft, 360);
  EXPECT_EQ(a.ParTemplate().SpaceAfter, 100);

  // A style naming itself as base has the base cleared, leaving only its own Bold in CharMask.
  TWPParStyle& self = Style("Self", {"StyleBaseOn=self", "Bold=1"});
  self.Recompute(true);
  EXPECT_EQ(self.BasedOnStyle(), "");
  EXPECT_EQ(self.CharMask(), 1u << ckBold);
}

TEST_F(StylesTest, LongBasedOnChainIsWalkedWithoutRecursion) {
  // A chain of 20000 styles, each based on the previous one, checks that Recompute reaches S0's
  // Bold from the far end.
  const int n = 20000;
  Style("S0", {"Bold=1"});
  for (int i = 1; i < n; ++i)
    Style("S" + std::to_string(i), {"StyleBaseOn=S" + std::to_string(i - 1)});
  TWPParStyle& last = *col.FindStyle("S" + std::to_string(n - 1));
  last.Recompute(true);
  EXPECT_EQ(last.CharMask(), 1u << ckBold);
  // CSSSelector joins the names of the base chain from its root down to the style, separated by
  // dots.
  EXPECT_EQ(col.CSSSelector(*col.FindStyle("S2")), "S0.S1.S2");
}

TEST_F(StylesTest, ParseFailuresEmptyLinesButMissingDestinationKeepsThem) {
  TWPParStyle& s =
      Style("S", {"garbage", "Bold=", "Font=Arial", "FontColor=red", "Size=12", "Unknown=kept"});
  // Lines that fail to parse become empty, while Font and FontColor, which need the document, and
  // unknown keys are kept as written; only Size is counted in CharMask.
  s.Recompute(true);  // no destination: the document's keys are skipped
  EXPECT_EQ(s.Values().Lines(), (std::vector<std::string>{"", "", "Font=Arial", "FontColor=red",
                                                          "Size=12", "Unknown=kept"}));
  EXPECT_EQ(s.CharMask(), 1u << ckSize);

  // Returns the exception text for a rejected line, or an empty string when ParseLine accepts it.
  auto message = [&](const char* line) {
    try {
      s.ParseLine(line);
    } catch (const EWPEngineModeError& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  // A missing '=' and a value of blanks give the same syntax message, while a line of blanks alone
  // is accepted silently.
  EXPECT_EQ(message("Bold"), "Stylesyntax: Name=Value");
  EXPECT_EQ(message("Bold= "), "Stylesyntax: Name=Value");
  EXPECT_EQ(message("Font=Arial"), "Destination richtext unknown");
  EXPECT_EQ(message("  "), "");

  // With a destination set, the kept Font and FontColor lines now parse: the font is registered in
  // the document header and the colour becomes an index.
  col.InternUpdateStart(doc);
  s.Recompute(true);
  EXPECT_EQ(doc.Header().Font(s.CharTemplate().Font).Name, "Arial");
  EXPECT_EQ(s.CharTemplate().Color, 1);  // red in the standard colours
  EXPECT_EQ(s.CharMask(), (1u << ckFont) | (1u << ckSize) | (1u << ckFontColor));
}

TEST_F(StylesTest, ParagraphKeysParseIntoTheDocument) {
  // The tab text mixes kinds: r1440 gives kind 1, c2880 kind 2, the quoted 720 kind 0 and d3600
  // kind 3, while x99 and -5 add nothing.
  TWPParStyle& s = Style("S", {"Tabs=r1440;c2880 \"720\" d3600;x99;-5", "Color=#123456",
                               "BrdLines=5", "BrdColor=$00FF0000", "Shading=250", "Align=7",
                               "IndentLeft=99999999999", "IsOutline=1", "KeepWithNext=2"});
  // Without rounding the tab positions stay exactly as written.
  doc.Header().RoundTabs = false;
  col.InternUpdateStart(doc);
  s.Recompute(true);
  const TWPParFormat& t = s.ParTemplate();
  std::vector<std::pair<int32_t, int>> tabs;
  // Tabs live in header slots marked in TabSet; sorting the collected pairs makes the check
  // independent of slot order.
  for (int slot = 0; slot < kMaxTabs; ++slot)
    if (t.TabSet.Has(slot)) tabs.push_back({doc.Header().TabPos(slot), doc.Header().TabKind(slot)});
  std::sort(tabs.begin(), tabs.end());
  EXPECT_EQ(tabs,
            (std::vector<std::pair<int32_t, int>>{{720, 0}, {1440, 1}, {2880, 2}, {3600, 3}}));
  EXPECT_EQ(doc.Header().ColorOf(t.ParColor), WPRGB(0x12, 0x34, 0x56));
  // Shading=250 is above the 100 limit and is stored as 100.
  EXPECT_EQ(t.ParShading, 100);  // the shading line is cut to 100 as well
  EXPECT_EQ(t.Border.Lines, brdPresent | brdLeft | brdRight);
  EXPECT_EQ(t.Border.ColorLeft, 3);  // blue: bytes after the first two are blue, green, red
  // Align=7 is out of range and falls back to left alignment.
  EXPECT_EQ(t.Alignment, paralLeft);
  EXPECT_EQ(t.IndentLeft, 0);  // not an int32: 0
  EXPECT_TRUE(t.Flags & pfOutline);
  // KeepWithNext=2 does not set the keep flag.
  EXPECT_FALSE(t.Flags & pfKeepNext);
}

TEST_F(StylesTest, OutlineLevelChoosesTheGroupStyle) {
  col.InternUpdateStart(doc);
  // The numbering style the document holds for group 1, level 2.
  const int32_t level2 = doc.NumberStyles.GetLevelStyle(1, 2)->Number;
  // Both orders of Number and NumLevel give the same result, so parsing does not depend on line
  // order.
  for (auto lines : {std::vector<std::string>{"Number=6", "NumLevel=2"},
                     std::vector<std::string>{"NumLevel=2", "Number=6"}}) {
    TWPParStyle& s = col.Styles().Add();
    for (auto& l : lines) s.AddLine(l);
    s.Recompute(true);
    EXPECT_EQ(s.ParTemplate().NumberStyle, level2) << lines[0];
    EXPECT_EQ(s.ParTemplate().NumberLevel, 2);
    EXPECT_EQ(s.ParMask(), ExplicitBit(eaNumber) | ExplicitBit(eaNumLevel));
  }
  // Level 12 is out of range, so the line is emptied when the style is recomputed.
  TWPParStyle& bad = Style("Bad", {"NumLevel=12"});
  bad.Recompute(true);
  EXPECT_EQ(bad.Values()[0], "");
  // Number=3 with an nTextA line makes the document hold a numbering style of kind wp_a whose
  // TextA is ")".
  TWPParStyle& list = Style("List", {"Number=3", "nTextA=)"});
  list.Recompute(true);
  const TWPRTFNumberingStyle* ns = doc.NumberStyles.Find(list.ParTemplate().NumberStyle);
  ASSERT_NE(ns, nullptr);
  EXPECT_EQ(ns->Style, wp_a);
  EXPECT_EQ(ns->TextA, ")");
}

// ---------------------------------------------------------------------------
// Split paragraphs, definitions, marks

TEST_F(StylesTest, SplitGivesTheNextStyleAndEndsItsNumbering) {
  Style("List", {"Number=6", "StyleNextName=Body", "Bold=1"});
  Style("Body", {"IndentLeft=100"});
  TParagraph* p = AddParagraph(U"item", MakeAttr(0));
  // The cursor sits in p, so ApplyStyle styles p.
  doc.Cursor = {p, 0};
  col.ApplyStyle(doc, "List", false);
  ASSERT_NE(p->NumberStyle, 0);
  TParagraph* q = doc.SplitParagraph(p, 4);
  // q gets List's next style: Body's indent, no numbering, and doc.CurAttr taken from q's end
  // mark; StyleNameOf gives the name in lower case.
  col.ApplyNextStyle(doc, *q);
  EXPECT_EQ(doc.StyleNameOf(q->StyleNr), "body");
  EXPECT_EQ(q->NumberStyle, 0);
  EXPECT_EQ(q->IndentLeft, 100);
  EXPECT_EQ(doc.CurAttr, q->EndAttr());

  Style("Default", {"SpaceAfter=33"}).SetIsDefaultStyle(true);
  TParagraph* plain = AddParagraph(U"", MakeAttr(0));
  // StyleNr 0 means no style, so ApplyNextStyle falls back to the default style.
  plain->StyleNr = 0;
  col.ApplyNextStyle(doc, *plain);
  EXPECT_EQ(doc.StyleNameOf(plain->StyleNr), "default");
  EXPECT_EQ(plain->SpaceAfter, 33);
}

TEST_F(StylesTest, DefinitionsRoundTripThroughStyles) {
  TWPStyleDefinition in;
  in.Name = "Quote";
  in.NextStyle = "Body";
  in.ParTemplate.IndentLeft = 567;
  in.ParTemplate.Alignment = paralRight;
  in.ParTemplate.ParColor = 2;
  in.ParTemplate.ParShading = 40;
  doc.Header().RoundTabs = false;
  // AddTab places the tab in a header slot and returns that slot for TabSet.
  in.ParTemplate.TabSet.Add(doc.Header().AddTab(1000, 1));
  in.CharTemplate =
      MakeAttr(afsItalic, static_cast<uint8_t>(doc.Header().FindFontAny("Georgia")), 11);
  in.CharTemplate.Color = 3;
  // The masks decide which template fields count; fields outside them are not written as lines.
  in.ParMask = ExplicitBit(eaIndentLeft) | ExplicitBit(eaAlign) | ExplicitBit(eaColor) |
               ExplicitBit(eaShading) | ExplicitBit(eaTabs);
  in.CharMask = (1u << ckItalic) | (1u << ckFont) | (1u << ckSize) | (1u << ckFontColor);
  // The definition is written as lines: tab kind 1 at 1000 becomes "r1000" and colour index 2
  // becomes "green".
  col.AddStyleDefinition(doc, in, false, true);
  TWPParStyle* s = col.FindStyle("quote");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetValue("Tabs"), "r1000");
  EXPECT_EQ(s->GetValue("Color"), "green");

  TWPStyleDefinition out;
  // Reading the lines back through the same document gives templates and masks equal to the ones
  // given.
  ASSERT_TRUE(s->GetDefinition(doc, out, true));
  EXPECT_EQ(out.Name, "Quote");
  EXPECT_EQ(out.NextStyle, "Body");
  EXPECT_EQ(out.ParMask, in.ParMask);
  EXPECT_EQ(out.CharMask, in.CharMask);
  EXPECT_EQ(out.ParTemplate, in.ParTemplate);
  EXPECT_EQ(out.CharTemplate, in.CharTemplate);

  in.ParTemplate.IndentLeft = 1;
  col.AddStyleDefinition(doc, in, false, true);  // exists, no overwrite: unchanged
  EXPECT_EQ(s->GetValue("IndentLeft"), "567");
  col.AddStyleDefinition(doc, in, true, true);
  EXPECT_EQ(s->GetValue("IndentLeft"), "1");
}

TEST_F(StylesTest, TakeOnlyExplicitValues) {
  TParagraph* p = AddParagraph(U"x", MakeAttr(0));
  p->IndentLeft = 300;
  p->SpaceAfter = 200;
  p->ExplicitAttr = ExplicitBit(eaSpaceAfter);
  TAttr a = MakeAttr(afsBold | afsParStyleSize, 0, 16);
  TWPParStyle& s = col.Styles().Add();
  // Passing true takes only explicit values: SpaceAfter is marked and the size carries
  // afsParStyleSize, while IndentLeft 300 and the unmarked bold are left out.
  s.TakeFromParagraph(p, &a, 0, 0, true, &doc);
  EXPECT_EQ(s.Values().Lines(), (std::vector<std::string>{"SpaceAfter=200", "Size=16"}));
}

TEST_F(StylesTest, StyleNamesAndMarkedDifferences) {
  // The empty name is number 0; names are compared without case, and StyleNameOf returns them in
  // lower case, or empty for a number it does not know.
  EXPECT_EQ(doc.StyleNumber(""), 0);
  EXPECT_EQ(doc.StyleNumber("Heading 1"), 1);
  EXPECT_EQ(doc.StyleNumber("Body"), 2);
  EXPECT_EQ(doc.StyleNumber("HEADING 1"), 1);
  EXPECT_EQ(doc.StyleNameOf(2), "body");
  EXPECT_EQ(doc.StyleNameOf(0), "");
  EXPECT_EQ(doc.StyleNameOf(3), "");

  TParagraph* p = AddParagraph(U"ab", MakeAttr(afsBold, 2, 12));
  p->SetAttr(1, MakeAttr(afsItalic | afsParStyleColor, 2, 14));
  // Each character is compared with the given attribute on the masked keys only; character 1
  // differs in bold and size (14 against 12), so it gains both marks and keeps its colour mark,
  // while character 0 matches and stays as it was.
  doc.MarkStyleDifferences(MakeAttr(afsBold, 2, 12), (1u << ckBold) | (1u << ckSize), p);
  EXPECT_EQ(p->Attr(0).Style, afsBold);
  EXPECT_EQ(p->Attr(1).Style, afsItalic | afsParStyleColor | afsParStyleBold | afsParStyleSize);
}

// ---------------------------------------------------------------------------
// The collection

TEST_F(StylesTest, NamesAreUniqueAndNewNamesAreFree) {
  TWPParStyle& first = col.Styles().Add();
  EXPECT_EQ(first.Name(), "Style 2");
  col.Styles().Add("Style 4");
  // The new name is built from the count, and because that name is taken the next free number is
  // used.
  EXPECT_EQ(col.Styles().Add().Name(), "Style 5");  // "Style 4" by the count is taken
  // Names are unique without regard to case, both when adding and when renaming.
  EXPECT_THROW(col.Styles().Add("style 2"), EWPEngineModeError);
  EXPECT_THROW(first.SetName("STYLE 4"), EWPEngineModeError);
  // A line like "[x]" would read as a new section in the INI form, so it is refused.
  EXPECT_THROW(first.AddLine("[x]"), EWPEngineModeError);  // would start a style in INI
  // Line breaks in a name become blanks, one per character, and the old name no longer finds the
  // style.
  first.SetName("Renamed\r\nName");
  EXPECT_EQ(first.Name(), "Renamed  Name");
  EXPECT_EQ(col.FindStyle("renamed  name"), &first);
  EXPECT_EQ(col.FindStyle("Style 2"), nullptr);
  col.Styles().Delete(0);
  EXPECT_EQ(col.FindStyle("renamed  name"), nullptr);
  EXPECT_TRUE(col.CheckInvariants());
}

TEST_F(StylesTest, ChangeReportsAreDeferredWhileUpdating) {
  int lists = 0, styles = 0;
  col.OnChangeStyleList = [&](TWPStyleCollection&) { ++lists; };
  col.OnChangeStyle = [&](TWPStyleCollection&, TWPParStyle*) { ++styles; };
  // Between BeginUpdate and EndUpdate no handler runs; EndUpdate then reports the list change once
  // and the style change once, however many values changed.
  col.BeginUpdate();
  TWPParStyle& s = col.Styles().Add("A");
  s.SetValue("Bold", "1");
  s.SetValue("Italic", "1");
  EXPECT_EQ(lists + styles, 0);
  col.EndUpdate();
  EXPECT_EQ(lists, 1);
  EXPECT_EQ(styles, 1);
  EXPECT_EQ(col.LastChangedStyle(), &s);
}

TEST_F(StylesTest, DocumentAndCollectionMayGoInEitherOrder) {
  {
    TWPRTFText other;
    other.StyleLink.Attach(&col);
    col.InternUpdateStart(other);
    EXPECT_EQ(col.Destination(), &other);
    // The collection lists every document linked to it: doc from the fixture and other here.
    EXPECT_EQ(col.Attached().size(), 2u);
  }
  // Destroying the linked document clears the destination and its link, after which ApplyStyleNr
  // has nothing to act on and throws.
  EXPECT_EQ(col.Destination(), nullptr);
  EXPECT_EQ(col.Attached().size(), 1u);
  EXPECT_THROW(col.ApplyStyleNr(nullptr, 1), EWPEngineModeError);

  auto shortLived = std::make_unique<TWPStyleCollection>();
  doc.StyleLink.Attach(shortLived.get());
  shortLived->InternUpdateStart(doc);
  // Destroying the collection first clears the document's link to it.
  shortLived.reset();
  EXPECT_EQ(doc.StyleLink.Collection(), nullptr);
}

// ---------------------------------------------------------------------------
// INI form

TEST_F(StylesTest, IniFormOfTheExampleAndBack) {
  Style("Heading", {"Bold=1", "Size=14"});
  const std::string ini = col.SaveToString(wpSaveINIFormat);
  // The INI form is a header line followed by one bracketed section per style with its lines, each
  // ended by CR LF.
  EXPECT_EQ(ini, "[NALVET-STYLES]\r\n[Heading]\r\nBold=1\r\nSize=14\r\n");

  TWPStyleCollection other;
  TWPMemoryStream in(ini);
  other.LoadFromStream(in);
  ASSERT_EQ(other.StyleCount(), 1);
  EXPECT_EQ(other.Styles()[0]->Name(), "Heading");
  EXPECT_EQ(other.Styles()[0]->Values().Lines(), (std::vector<std::string>{"Bold=1", "Size=14"}));

  // SaveToStream writes in the format chosen by SaveToStreamFormat.
  other.SaveToStreamFormat = wpSaveINIFormat;
  TWPMemoryStream out;
  other.SaveToStream(out);
  EXPECT_EQ(out.ToString(), ini);
}

TEST_F(StylesTest, IniFormIsLosslessForEveryProperty) {
  TWPParStyle& a = Style("Odd ] name", {"  spaced = value ", "no equals sign", "Bold=1"});
  a.SetTag(42);
  // Level 12 is stored as 9 by the time it is read back.
  a.SetNumberLevel(12);
  a.SetIsOutline(true);
  a.SetCSSDisplay(wpstInline);
  a.SetXMLDefaultStyleMode(wp_xml_P);
  a.SetIsDefaultStyle(true);
  a.SetNextStyle("Next");
  a.AddLine("");  // empty lines are not written
  TWPParStyle& b = col.Styles().Add("");
  b.AddLine("CSS=x:\"a\nb\"");  // a line break inside a value becomes a blank
  // A style named like the header line, with a line starting with a tab, must still come back as a
  // style.
  Style("[NALVET-STYLES]", {"\tIndentLeft=1"});
  Style("tail", {});

  const std::string first = col.SaveToString(wpSaveINIFormat);
  TWPStyleCollection back;
  back.LoadFromString(first);
  ASSERT_TRUE(back.CheckInvariants());
  // Saving what was loaded must give the same text, so every property kept in the INI form
  // survives the trip.
  EXPECT_EQ(back.SaveToString(wpSaveINIFormat), first);
  TWPParStyle& a2 = *back.Styles()[0];
  EXPECT_EQ(a2.Name(), "Odd ] name");
  EXPECT_EQ(a2.Tag(), 42);
  EXPECT_EQ(a2.NumberLevel(), 9);
  EXPECT_TRUE(a2.IsOutline());
  EXPECT_EQ(a2.CSSDisplay(), wpstInline);
  EXPECT_EQ(a2.XMLDefaultStyleMode(), wp_xml_P);
  EXPECT_EQ(back.DefaultStyle(), &a2);
  EXPECT_EQ(a2.NextStyle(), "Next");
  // The key is found despite its blanks, and the value is returned exactly as it followed the '='.
  EXPECT_EQ(a2.GetValue("spaced"), " value ");
  EXPECT_EQ(back.Styles()[1]->Name(), "");
  EXPECT_EQ(back.Styles()[1]->Values()[0], "CSS=x:\"a b\"");
  EXPECT_EQ(back.Styles()[2]->Name(), "[NALVET-STYLES]");
}

// ---------------------------------------------------------------------------
// CSS form

TEST(StyleCssTest, ValuesToCss) {
  struct Case {
    std::vector<std::string> lines;
    std::string css;
  };
  // Indents and spacing are in twips, 1440 per inch: 720 top and bottom with 1440 left and right
  // gives the two-value margin, four equal sides give one value, and four unequal ones give all
  // four.
  const Case cases[] = {
      {{"IndentLeft=1440", "IndentRight=1440", "SpaceBefore=720", "SpaceAfter=720"},
       "margin:0.50in 1.00in;"},
      {{"IndentLeft=720", "IndentRight=720", "SpaceBefore=720", "SpaceAfter=720"},
       "margin:0.50in;"},
      {{"IndentLeft=1", "IndentRight=2", "SpaceBefore=3", "SpaceAfter=4", "IndentFirst=-360"},
       "margin:0.00in 0.00in 0.00in 0.00in;text-indent:-0.25in;"},
      {{"IndentLeft=360", "SpaceAfter=144"}, "margin-left:0.25in;margin-bottom:0.10in;"},
      {{"Bold=1", "Italic=0", "Underline=0", "Font=Times New Roman", "Size=12",
        "FontColor=#FF0000"},
       "font-weight:bold;font-style:normal;font-family:\"Times New Roman\";font-size:12pt;"
       "color:red;"},
      {{"SpaceBetween=360", "MultSpaceBetween=1"}, "line-height:300.00%;"},
      {{"SpaceBetween=-360"}, "line-height:0.25in;"},
      {{"Color=red", "Shading=50"}, "background-color:#ff8080;"},
      {{"BrdLines=0", "BrdWidth=0", "Align=3", "Number=9", "BrdSpace=3"},
       "border-style:none;border-width:1px;text-align:justify;list-style:decimal;padding:3pt;"},
      {{"CSS=text-shadow:none", "Tabs=r720", "KeepTogther=1"}, "text-shadow:none;"},
  };
  TWPCSSInterface css;
  for (const auto& c : cases) {
    TWPValueList v;
    for (const auto& l : c.lines) v.Add(l);
    EXPECT_EQ(css.ValuesToCSS(v), c.css) << c.lines[0];
  }
  TWPValueList v;
  v.Add("IndentLeft=1440");
  v.Add("IndentRight=1440");
  v.Add("SpaceBefore=720");
  v.Add("SpaceAfter=720");
  TWPExtraStyleDisplayTypes block = wpstBlock;
  // Passing a display type puts a display property in front of the rest.
  EXPECT_EQ(css.ValuesToCSS(v, &block), "display:block;margin:0.50in 1.00in;");
}

TEST(StyleCssTest, CssToValues) {
  struct Case {
    const char* css;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"font-weight: 700; color: #FF0000; font-family: \"Arial\"",
       {"Bold=1", "FontColor=#ff0000", "Font=Arial"}},
      {"text-shadow: none", {"CSS=text-shadow:none"}},
      {"font-size: 1cm", {"Size=28"}},
      {"font-size: 12PX; font-style: Italic; text-decoration: underline",
       {"Size=9", "Italic=1", "Underline=1"}},
      {"font-family: monospace; text-align: center; background-color: Navy",
       {"Font=Courier New", "Align=1", "Color=navy"}},
      {"margin: 0.50in 1.00in; padding: 3pt",
       {"SpaceBefore=720", "IndentRight=1440", "SpaceAfter=720", "IndentLeft=1440", "BrdSpace=3"}},
      {"margin-left: -1in; text-indent: 20tw; line-height: 150.00%",
       {"IndentLeft=-1440", "IndentFirst=20", "SpaceBetween=180", "MultSpaceBetween=1"}},
      {"margin-top: 1em; margin-bottom: 2; font-size: xx-large; font-weight: heavy", {}},
      {"border: 1px solid red; display: none; nocolon; :novalue", {}},
      {"font-family: arial; width: 3in }  color: red", {}},
      {"content: \"a;b}\"; x : Y Z", {"CSS=content:\"a;b}\"", "CSS=x:y"}},
      {"margin-left: 99999999999in; margin-right: 1.2.3in; text-indent: -in", {}},
  };
  TWPCSSInterface css;
  for (const auto& c : cases) {
    TWPValueList v;
    // Every case starts from a list holding "Old=1" and none expects it back, so CSSToValues
    // replaces the list.
    v.Add("Old=1");
    // Traced: 1cm gives size 28, 12px gives 9, the two-value margin gives 720 top and bottom and
    // 1440 left and right, and 150% gives spacing 180 marked as a multiple, the same ratio as 300%
    // for 360 in the other direction.
    css.CSSToValues(c.css, v);
    // Cases with units or keywords that are not understood, a stray brace or numbers out of range
    // yield an empty list; a quoted ';' or '}' stays in its value, and unknown properties become
    // CSS lines in lower case keeping only the first word of the value.
    EXPECT_EQ(v.Lines(), c.lines) << c.css;
  }
}

TEST(StyleCssTest, ColourTexts) {
  const std::pair<const char*, TColor> good[] = {
      {"RED", WPRGB(255, 0, 0)},           {"#12aBcD", WPRGB(0x12, 0xAB, 0xCD)},
      {"$00FF0000", WPRGB(0, 0, 255)},     {"#ff102030", WPRGB(0x30, 0x20, 0x10)},
      {"clBtnFace", WPRGB(240, 240, 240)}, {"CLMONEYGREEN", WPRGB(0xC0, 0xDC, 0xC0)}};
  // Names ignore case; $00 values and eight-digit # values take their bytes as blue, green, red,
  // while six-digit # values are red, green, blue; cl names are named system colours.
  for (const auto& [text, colour] : good) {
    TColor c = 0;
    EXPECT_TRUE(WPStringToColor(text, c)) << text;
    EXPECT_EQ(c, colour) << text;
  }
  for (const char* bad : {"", "#12345", "#1234567", "#gg0000", "clNoSuch", "cl", "rgb(1,2,3)"}) {
    TColor c = 0;
    EXPECT_FALSE(WPStringToColor(bad, c)) << bad;
  }
  // A colour with a name is written by name, others as six lower-case hex digits.
  EXPECT_EQ(WPColorToString(WPRGB(0, 0, 0x80)), "navy");
  EXPECT_EQ(WPColorToString(WPRGB(1, 2, 0xFE)), "#0102fe");
}

TEST_F(StylesTest, CssFormOfTheCollection) {
  Style("Base", {"Bold=1"});
  TWPParStyle& d = Style("Derived", {"Size=14", "Tabs=720", "CSS=text-shadow:none"});
  d.SetBasedOnStyle("Base");
  d.SetCSSDisplay(wpstInline);
  Style("p.intro", {"Italic=1"}).SetBasedOnStyle("Base");
  // The handler appends to each style's CSS line; here only Base gets an extra property.
  col.OnStyleSaveCSS = [](const TWPStyleCollection&, const TWPParStyle& s, std::string& line) {
    if (s.Name() == "Base") line += "x-mark:1;";
  };
  const std::string css = col.SaveToString(wpSaveCSSFormat);
  // Each selector names the base chain; display comes before the style's properties, block unless
  // set, and Tabs is not written.
  EXPECT_EQ(css,
            "Base{display:block;font-weight:bold;x-mark:1;}\r\n"
            "Base.Derived{text-shadow:none;display:inline;font-size:14pt;}\r\n"
            "p.intro{display:block;font-style:italic;}\r\n");

  TWPStyleCollection back;
  // A leading comment is skipped, and a selector with dots is read as a base chain, so "p.intro"
  // ends up based on "p".
  back.LoadFromString("/* comment */ " + css);
  ASSERT_EQ(back.StyleCount(), 3);
  TWPParStyle* derived = back.FindStyle("base.derived");
  ASSERT_NE(derived, nullptr);
  EXPECT_EQ(derived->BasedOnStyle(), "Base");
  // Derived's display goes back to the style rather than its lines, and it does not inherit Base's
  // bold as a line.
  EXPECT_EQ(derived->Values().Lines(),
            (std::vector<std::string>{"CSS=text-shadow:none", "Size=14", "StyleBaseOn=Base"}));
  EXPECT_EQ(back.FindStyle("p.intro")->BasedOnStyle(), "p");
  EXPECT_EQ(back.FindStyle("Base")->GetValue("CSS"), "x-mark:1");
}

// ---------------------------------------------------------------------------
// Damaged input

TEST(StyleTextFormTest, DamagedInputGivesASoundCollection) {
  // The array holds NUL bytes inside section names and keys; the size minus one keeps them in the
  // string and drops only the final terminator.
  const char kNul[] = "[NALVET-STYLES]\n[A\0B]\nBold\0=1\n";
  const std::string inputs[] = {
      "",
      "[NALVET-STYLES]",
      "  \r\n\t[nalvet-styles]junk\r\nBold=1\r\n[A\r\nx=1\r[a]\ny=2\n\n[]\n[]z\n",
      "\xEF\xBB\xBF[NALVET-STYLES]\n[B]\nIndentLeft=99999999999999\n[C]]]\n[[D]",
      std::string(kNul, sizeof kNul - 1),
      "{",
      "}",
      "a{b",
      "a{color:\"unterminated",
      "/* open comment { x }",
      "@media print { p { color: red } } q { }",
      ",,, , {font-weight:bold}",
      "a\n\tb, c\r\nd { margin: 1e99in -0in 5in; line-height: 1e400%; font-size: -3pt }",
      "x{}y{}X{color:red}",
      std::string(5000, '{') + std::string(5000, '}'),
      std::string(3000, '"') + "{" + std::string(3000, ';'),
  };
  // For each input, loading must give a collection that passes CheckInvariants, its INI text must
  // load back to the same text, and loading its CSS text must also pass.
  for (const auto& text : inputs) {
    TWPStyleCollection col;
    col.LoadFromString(text);
    std::string why;
    EXPECT_TRUE(col.CheckInvariants(&why)) << why << " for: " << text.substr(0, 40);
    const std::string ini = col.SaveToString(wpSaveINIFormat);
    TWPStyleCollection back;
    back.LoadFromString(ini);
    EXPECT_EQ(back.SaveToString(wpSaveINIFormat), ini);
    back.LoadFromString(col.SaveToString(wpSaveCSSFormat));
    EXPECT_TRUE(back.CheckInvariants(&why)) << why;
  }
}

TEST(StyleTextFormTest, AmplifyingCssIsRefusedAndChangesNothing) {
  TWPStyleCollection col;
  col.Styles().Add("Keep");
  std::string css;
  // Twenty thousand selectors sharing two thousand declarations would multiply into a huge
  // collection; loading refuses it with an exception and the existing "Keep" style remains.
  for (int i = 0; i < 20000; ++i) css += "s" + std::to_string(i) + ",";
  css += "x{";
  for (int i = 0; i < 2000; ++i) css += "p" + std::to_string(i) + ":v;";
  css += "}";
  try {
    col.LoadFromString(css);
    ADD_FAILURE() << "no exception";
  } catch (const EWPEngineError& e) {
    EXPECT_STREQ(e.what(), "The style sheet is too large to be read");
  }
  ASSERT_EQ(col.StyleCount(), 1);
  EXPECT_EQ(col.Styles()[0]->Name(), "Keep");
}

}  // namespace
}  // namespace lumaro
