// The HTML reader's CSS: style attributes and style sheets mapped onto the
// model, the cascade, what browsers put on the clipboard, a mail body, a
// CSS-styled document page with a linked sheet, and malformed CSS.
#include <gtest/gtest.h>

#include "HtmlTestUtil.h"
#include "model/WPTables.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

using namespace htmltest;

// Only the faces of the project's font packages count as installed, whatever
// the machine has.
bool KnownFont(std::string_view family) {
  return family == "Arial" || family == "Times New Roman" || family == "Courier New";
}

// Loads through the shared helper with the font check narrowed to KnownFont, so font fallback
// gives the same result on every machine. Returns the reader's result code, which some tests
// compare with wpioOK.
int Load(TWPRTFTextIo& doc, std::string_view html) {
  return LoadHtml(doc, html, [](TWPHTMLReader& r) { r.FontAvailable = KnownFont; });
}

// Colour fields in attributes and paragraphs hold indexes into the document header's colour table.
// This turns one back into an RGB value so tests can compare colours.
TColor ColorOf(const TWPRTFText& doc, int index) {
  return doc.Header().ColorOf(index);
}

// Font names are looked up the same way, by the attribute's font index in the header's font table.
std::string FontOf(const TWPRTFText& doc, const TAttr& a) {
  return doc.Header().Font(a.Font).Name;
}

// The offset of the first character of `text` in paragraph `i`.
int32_t At(const TWPRTFText& doc, int32_t i, std::u32string_view text) {
  const size_t at = doc.Active().At(i)->Text().find(text);
  // A miss is reported as a test failure and yields offset 0, so callers still index a real
  // character instead of npos.
  EXPECT_NE(at, std::u32string_view::npos) << Utf8(text);
  return static_cast<int32_t>(at == std::u32string_view::npos ? 0 : at);
}

// Character offsets in the checks follow the visible text "bcniuxsrfmq": b is 0, c is 1, and so on
// up to q at 10. The display:none span adds no visible character, but its text is kept as hidden
// characters.
TEST(HtmlCss, InlineStylesFormatCharacters) {
  TWPRTFTextIo doc;
  Load(doc,
       "<p><span style=\"font-weight:bold\">b</span><span style='font-weight:600'>c</span>"
       "<b style=\"font-weight:normal\">n</b><span style=\"font-style:oblique\">i</span>"
       "<span style=\"text-decoration:underline line-through\">u</span>"
       "<u style=\"text-decoration:none\">x</u><span style=\"vertical-align:sub\">s</span>"
       "<span style=\"color:#f00;background-color:yellow\">r</span>"
       "<span style=\"font-family:'Unknown Face', Arial, serif\">f</span>"
       "<span style=\"font-family:Unknown, monospace\">m</span>"
       "<span style=\"font-family:Nothing, Else\">q</span>"
       "<span style=\"display:none\">hidden</span></p>");
  const TParagraph& p = *doc.Active().First();
  ASSERT_EQ(ParText(doc, 0), "bcniuxsrfmq");
  EXPECT_TRUE(p.Attr(0).Has(afsBold));
  EXPECT_TRUE(p.Attr(1).Has(afsBold));
  EXPECT_FALSE(p.Attr(2).Has(afsBold)) << "CSS wins over the tag";
  EXPECT_TRUE(p.Attr(3).Has(afsItalic));
  EXPECT_TRUE(p.Attr(4).Has(afsUnderline));
  EXPECT_TRUE(p.Attr(4).Has(afsStrikeOut));
  EXPECT_FALSE(p.Attr(5).Has(afsUnderline));
  EXPECT_TRUE(p.Attr(6).Has(afsSub));
  EXPECT_EQ(ColorOf(doc, p.Attr(7).Color), WPRGB(255, 0, 0));
  EXPECT_EQ(ColorOf(doc, p.Attr(7).BGColor), WPRGB(255, 255, 0));
  // 'Unknown Face' is not in KnownFont, so the list falls through to Arial. In the next span,
  // monospace maps to Courier New. When no family qualifies, the first name is kept as written.
  EXPECT_EQ(FontOf(doc, p.Attr(8)), "Arial") << "the first family available";
  EXPECT_EQ(FontOf(doc, p.Attr(9)), "Courier New") << "a generic family";
  EXPECT_EQ(FontOf(doc, p.Attr(10)), "Nothing") << "none available: the first";
  EXPECT_EQ(StyledText(doc, 0, afsHidden), "hidden");
}

// Each size is resolved against the 12 pt paragraph. 16px at 0.75 pt per pixel is 12, 2em and 150%
// scale 12 to 24 and 18, and 0.5in is 36 pt. The rest are all expected to leave the inherited 12:
// 1e9pt, a negative size, a unitless number, junk and the overflowing em value.
TEST(HtmlCss, FontSizesInEveryUnit) {
  struct Case {
    const char* size;
    int points;  // inside a 12 pt paragraph
  };
  const Case cases[] = {{"10pt", 10},    {"16px", 12},  {"2em", 24},       {"150%", 18},
                        {"x-large", 18}, {"small", 10}, {"larger", 14},    {"smaller", 10},
                        {"0.5in", 36},   {"1rem", 12},  {"1e9pt", 12},     {"-3pt", 12},
                        {"junk", 12},    {"12", 12},    {"99999999em", 12}};
  for (const Case& c : cases) {
    TWPRTFTextIo doc;
    Load(doc, std::string("<p style=\"font-size:12pt\">a<span style=\"font-size:") + c.size +
                  "\">b</span></p>");
    EXPECT_EQ(doc.Active().First()->Attr(1).Size, c.points) << c.size;
  }
}

// #0a0 doubles each digit, giving 00 AA 00. Percentages scale 255, so 50% rounds 127.5 up to 128.
// An alpha below one is blended over white: in rgb(0 128 255 / 50%), 0 becomes 128 and 128 becomes
// 192.
TEST(HtmlCss, ColoursInEveryForm) {
  struct Case {
    const char* colour;
    TColor want;
  };
  const Case cases[] = {
      {"#0a0", WPRGB(0, 0xAA, 0)},
      {"#1A2b3C", WPRGB(0x1A, 0x2B, 0x3C)},
      {"rgb(10, 20, 30)", WPRGB(10, 20, 30)},
      {"rgb(100%,0%,50%)", WPRGB(255, 0, 128)},
      {"rgba(0, 0, 0, 0.5)", WPRGB(128, 128, 128)},  // half black over white
      {"rgb(0 128 255 / 50%)", WPRGB(128, 192, 255)},
      {"hsl(120, 100%, 25%)", WPRGB(0, 128, 0)},
      {"RebeccaPurple", WPRGB(0x66, 0x33, 0x99)},
      {"navajowhite", WPRGB(0xFF, 0xDE, 0xAD)},
      {"#ff000080", WPRGB(255, 127, 127)},
  };
  for (const Case& c : cases) {
    TWPRTFTextIo doc;
    Load(doc, std::string("<span style=\"color:") + c.colour + "\">x</span>");
    EXPECT_EQ(ColorOf(doc, doc.Active().First()->Attr(0).Color), c.want) << c.colour;
  }
  // Not colours: the text keeps the colour it had.
  for (const char* junk : {"transparent", "rgba(1,2,3,0)", "#12", "rgb(1,2)", "bluish", "#ggg"}) {
    TWPRTFTextIo doc;
    Load(doc, std::string("<font color=red><span style=\"color:") + junk + "\">x</span></font>");
    EXPECT_EQ(ColorOf(doc, doc.Active().First()->Attr(0).Color), WPRGB(255, 0, 0)) << junk;
  }
}

// Values are in twips, 20 per point and 1440 per inch. The margin shorthand runs top, right,
// bottom, left, giving 200, 1440, 400 and 720. text-indent -10pt is -200. A unitless line-height
// of 1.5 becomes multiple spacing of 360, one and a half times 240.
TEST(HtmlCss, ParagraphBoxes) {
  TWPRTFTextIo doc;
  Load(doc,
       "<p style=\"text-align:center;margin:10pt 1in 20pt 0.5in;text-indent:-10pt;"
       "line-height:1.5\">a</p>"
       "<div style=\"margin-left:20px;padding-left:10px;line-height:18pt\">b"
       "<p style=\"margin-left:1cm\">c</p>d</div>"
       "<p style=\"border:2pt double #00f;padding:3pt;background-color:#eee\">e</p>"
       "<p style=\"border-bottom:1px dotted;margin-top:-5pt\">f</p>");
  ASSERT_EQ(Texts(doc), "a|b|c|d|e|f");
  const TParagraph& a = *doc.Active().At(0);
  EXPECT_EQ(a.Alignment, paralCenter);
  EXPECT_EQ(a.SpaceBefore, 200);
  EXPECT_EQ(a.IndentRight, 1440);
  EXPECT_EQ(a.SpaceAfter, 400);
  EXPECT_EQ(a.IndentLeft, 720);
  EXPECT_EQ(a.IndentFirst, -200);
  EXPECT_TRUE(a.Flags & pfMultSpace);
  EXPECT_EQ(a.SpaceBetween, 360);
  // 20px of margin plus 10px of padding is 30 pixels, which at 15 twips per pixel is 450. An 18pt
  // line-height is exact spacing, so pfMultSpace stays clear.
  const TParagraph& b = *doc.Active().At(1);
  EXPECT_EQ(b.IndentLeft, 450) << "margin and padding";
  EXPECT_EQ(b.SpaceBetween, 360);
  EXPECT_FALSE(b.Flags & pfMultSpace);
  EXPECT_EQ(doc.Active().At(2)->IndentLeft, 300 + 567) << "nested margins add up";
  EXPECT_EQ(doc.Active().At(2)->SpaceBetween, 360) << "line-height is inherited";
  EXPECT_EQ(doc.Active().At(3)->IndentLeft, 300) << "the div's text after the inner block";
  const TParagraph& e = *doc.Active().At(4);
  EXPECT_TRUE(e.Border.Present());
  // The border shorthand sets all four sides plus the box flag. The 2pt width becomes 40 twips,
  // and the 3pt padding shows up as Space 3.
  EXPECT_EQ(e.Border.Lines & (brdTop | brdBottom | brdLeft | brdRight | brdBox),
            brdTop | brdBottom | brdLeft | brdRight | brdBox);
  EXPECT_TRUE(e.Border.Lines & brdDouble);
  EXPECT_EQ(e.Border.Width, 40);
  EXPECT_EQ(e.Border.Space, 3);
  EXPECT_EQ(ColorOf(doc, e.Border.ColorLeft), WPRGB(0, 0, 255));
  EXPECT_EQ(ColorOf(doc, e.ParColor), WPRGB(0xEE, 0xEE, 0xEE));
  EXPECT_EQ(e.ParShading, 100);
  EXPECT_EQ(e.Attr(0).BGColor, 0) << "a block's background shades the paragraph";
  const TParagraph& f = *doc.Active().At(5);
  EXPECT_EQ(f.Border.Lines & (brdTop | brdBottom | brdBox), brdBottom);
  EXPECT_EQ(f.Border.Kind & 1, 1);
  // A negative margin-top is not kept: for -5pt, SpaceBefore is expected to stay 0.
  EXPECT_EQ(f.SpaceBefore, 0);
  EXPECT_FALSE(f.Border.Present() && f.ParColor) << "borders and shading are not inherited";
}

// Inside white-space:pre the double blank survives, and the newline splits the block into two
// no-wrap paragraphs. The following p folds blanks again, so 'd  e' becomes 'd e' at index 2.
TEST(HtmlCss, WhiteSpacePreKeepsBlanksAndLines) {
  TWPRTFTextIo doc;
  Load(doc, "<div style=\"white-space:pre\">a  b\nc</div><p>d  e</p>");
  EXPECT_EQ(Texts(doc), "a  b|c|d e");
  EXPECT_TRUE(doc.Active().At(0)->Flags & pfNoWordWrap);
  EXPECT_FALSE(doc.Active().At(2)->Flags & pfNoWordWrap);
}

// Hidden blocks bring no paragraphs or cells of their own. Their text, here 'pre' and 'header', is
// attached as hidden characters to the next visible paragraph. A hidden inline span keeps its
// text, hidden, between 'a' and 'b'.
TEST(HtmlCss, HiddenContentJoinsTheTextAfterIt) {
  TWPRTFTextIo doc;
  Load(
      doc,
      "<div style=\"display:none\"><p>pre<table><tr><td>header</table></div>"
      "<p>Visible</p><p>a<span style=display:none><b>x</b><a href=\"http://h/\">l</a></span>b</p>");
  EXPECT_EQ(Texts(doc), "Visible|ab");
  EXPECT_TRUE(Cells(doc).empty()) << "no structure inside hidden content";
  EXPECT_EQ(StyledText(doc, 0, afsHidden), "preheader");
  EXPECT_EQ(StyledText(doc, 1, afsHidden), "xl");
}

// The rules cover specificity, source order, !important, the style attribute, the descendant and
// child combinators, and case. The expectations below say which rule wins in each paragraph.
TEST(HtmlCss, TheCascade) {
  TWPRTFTextIo doc;
  Load(doc,
       "<style>"
       "p { color: red; font-size: 10pt }"
       ".c { color: green }"
       "p.c { color: blue }"
       "#i { color: purple }"
       ".c { color: olive }"
       "div p { font-style: italic }"
       "div > span { font-weight: bold }"
       "section span { text-decoration: underline }"
       ".imp { color: teal !important }"
       "P.UPPER { color: maroon }"
       "</style>"
       "<p>red<span>inherits</span></p>"
       "<p class=\"c\">blue</p>"
       "<p class=c id=i>purple</p>"
       "<p class=\"c imp\" style=\"color:lime\">teal</p>"
       "<p style=\"color:lime !important\" class=imp>lime</p>"
       "<div><p>italic<span>notbold</span></p><span>bold</span></div>"
       "<section><p><b><span>under</span></b></p></section>"
       "<p class=upper>maroon</p>");
  auto colour = [&](int i, int k = 0) { return ColorOf(doc, doc.Active().At(i)->Attr(k).Color); };
  ASSERT_EQ(Texts(doc), "redinherits|blue|purple|teal|lime|italicnotbold|bold|under|maroon");
  EXPECT_EQ(colour(0), WPRGB(255, 0, 0));
  EXPECT_EQ(colour(0, 3), WPRGB(255, 0, 0)) << "colour is inherited";
  EXPECT_EQ(doc.Active().At(0)->Attr(0).Size, 10);
  EXPECT_EQ(colour(1), WPRGB(0, 0, 255)) << "p.c is more specific than the later .c";
  EXPECT_EQ(colour(2), WPRGB(128, 0, 128)) << "an id beats classes";
  EXPECT_EQ(colour(3), WPRGB(0, 128, 128)) << "!important beats the style attribute";
  EXPECT_EQ(colour(4), WPRGB(0, 255, 0)) << "an important style attribute beats all";
  // In 'italicnotbold', offset 0 lies in the p's own text and offset 6 is the first letter of the
  // span nested in that p.
  const TParagraph& div = *doc.Active().At(5);
  EXPECT_TRUE(div.Attr(0).Has(afsItalic));
  EXPECT_FALSE(div.Attr(6).Has(afsBold)) << "a span in a p is no child of the div";
  EXPECT_TRUE(doc.Active().At(6)->Attr(0).Has(afsBold));
  EXPECT_TRUE(doc.Active().At(7)->Attr(0).Has(afsUnderline)) << "descendant at any depth";
  EXPECT_EQ(colour(8), WPRGB(128, 0, 0)) << "selectors ignore case as in old pages";
}

// Cell widths are on a 0..255 scale of the table, so 30% gives (30 × 255 + 50) / 100 = 77. The
// background shorthand yields its colour and ignores the url. The cell without a background takes
// the table's.
TEST(HtmlCss, TablesAndCells) {
  TWPRTFTextIo doc;
  Load(doc,
       "<table style=\"width:50%;background-color:#abcdef\"><tr>"
       "<td style=\"width:30%;background:#ff0 url(x.png);border:1px solid red;"
       "text-align:center;vertical-align:middle\">a</td><td>b</td></tr></table>"
       "<table style=\"width:3in\"><tr><td style=\"width:1.5in\">c</td></tr></table>");
  // Three cells in all: two in the first table's row and one in the second table.
  auto cells = Cells(doc);
  ASSERT_EQ(cells.size(), 3u);
  const TParagraph& a = *doc.Active().At(0);
  EXPECT_EQ(ColorOf(doc, a.ParColor), WPRGB(255, 255, 0));
  EXPECT_TRUE(a.Border.Present());
  EXPECT_EQ(a.Alignment, paralCenter);
  EXPECT_TRUE(a.Flags & pfCellVCenter);
  EXPECT_EQ(cells[0].Width, 77) << "30% of the table";
  const TParagraph& b = *doc.Active().At(1);
  EXPECT_EQ(ColorOf(doc, b.ParColor), WPRGB(0xAB, 0xCD, 0xEF)) << "the table's background";
  // A table narrower than the text is modelled by a right indent. Width 50% leaves text - text /
  // 2, and a 3in table leaves text - 4320 twips.
  const int32_t text = doc.Header().TextWidth();
  const auto* first = static_cast<TWPTable*>(doc.Tables.Find(a.Cell->TableNr));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->RightIndent, text - text / 2);
  const TParagraph& c = *doc.Active().At(2);
  const auto* second = static_cast<TWPTable*>(doc.Tables.Find(c.Cell->TableNr));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->RightIndent, text - 3 * 1440);
  // For the second table, the 1.5in cell width is taken as a percentage of the text width, clamped
  // to 1..100, then scaled to 255 with the same rounding as above.
  const int32_t percent = std::clamp(1440 * 3 / 2 * 100 / text, 1, 100);
  EXPECT_EQ(cells[2].Width, (percent * 255 + 50) / 100);
}

// Each case must load with wpioOK and one paragraph 'x'; bold and red show which rules survived.
// Bad parts are dropped one rule or declaration at a time, and later rules still apply.
TEST(HtmlCss, MalformedCssIsSkippedRuleByRule) {
  // 30000 class rules must not crowd out the one that matches c5.
  std::string many = "<style>";
  for (int i = 0; i < 30000; ++i) many += ".c" + std::to_string(i) + "{color:red}";
  many += "</style><p class=c5>x</p>";
  // A selector of 50000 descendant steps; the plain p rule after it must still make the text bold.
  std::string deep = "<style>";
  for (int i = 0; i < 50000; ++i) deep += "div ";
  deep += "p{color:red} p{font-weight:bold}</style><p>x</p>";
  // The p rule sits inside 50000 unclosed @media blocks and is not expected to apply. The style
  // attribute holds 100000 braces, so x ends up neither bold nor red.
  std::string nested = "<style>";
  for (int i = 0; i < 50000; ++i) nested += "@media screen{";
  nested += "p{color:red}</style><p style=\"" + std::string(100000, '{') + "\">x</p>";
  struct Case {
    std::string html;
    bool bold, red;
  };
  // After the first case, in order: junk braces and a doubled block are skipped before the bold
  // rule. Empty and broken declarations are skipped around valid ones. :hover and attribute
  // selectors never match. Out-of-range sizes and lengths are ignored, while rgb(300,-5,0) still
  // gives red. An unclosed comment does not undo the red rule before it. @import is skipped and
  // the next rule applies. A braced junk tail in a style attribute keeps the declarations before
  // it.
  const Case cases[] = {
      {"<style>p{color:red</style><p>x</p>", false, true},  // the block ends with the sheet
      {"<style>}} ;; @@ p{{color:blue}} p{font-weight:bold}</style><p>x</p>", true, false},
      {"<style>p{color:red;;;font-weight:bold;junk;:;x:}</style><p>x</p>", true, true},
      {"<style>p:hover{color:red} a[href]{color:red} p{font-weight:bold}</style><p>x</p>", true,
       false},
      {"<style>p{font-size:1e308pt;margin-left:-1e400in;color:rgb(300,-5,0)}</style><p>x</p>",
       false, true},
      {"<style>p{color:red} /* unclosed comment</style><p>x</p>", false, true},
      {"<style>@import url(http://example.com/x.css); p{font-weight:bold}</style><p>x</p>", true,
       false},
      {"<p style=\"color:red;font-weight:bold;{junk}\">x</p>", true, true},
      {many, false, true},
      {deep, true, false},
      {nested, false, false},
  };
  for (const Case& c : cases) {
    TWPRTFTextIo doc;
    EXPECT_EQ(Load(doc, c.html), wpioOK);
    ASSERT_EQ(ParText(doc, 0), "x") << c.html.substr(0, 80);
    const TAttr& a = doc.Active().First()->Attr(0);
    EXPECT_EQ(a.Has(afsBold), c.bold) << c.html.substr(0, 80);
    EXPECT_EQ(ColorOf(doc, a.Color) == WPRGB(255, 0, 0), c.red) << c.html.substr(0, 80);
  }
}

// The reader is set up by hand for ReadClipboardData. Engine is the target document, ContinueIn is
// the paragraph to continue in, and font checks go through KnownFont as in Load.
TEST(HtmlCss, BrowserClipboardKeepsItsFormatting) {
  const std::string data = test::ReadFile(test::DataDir() / "html" / "browser-clipboard.html");
  TWPRTFTextIo doc;
  TWPHTMLReader reader;
  reader.Engine = &doc;
  reader.ContinueIn = doc.Active().First();
  reader.FontAvailable = KnownFont;
  ASSERT_EQ(reader.ReadClipboardData(data), wpioOK);
  ASSERT_EQ(Texts(doc),
            "Weekly offers|Fresh bread from 2,50 \xe2\x82\xac and more.|1Indented note|signed");
  const TParagraph& h = *doc.Active().At(0);
  EXPECT_EQ(h.Alignment, paralCenter);
  EXPECT_EQ(h.SpaceBefore, 0);
  EXPECT_EQ(h.SpaceAfter, 120);
  EXPECT_EQ(h.Attr(0).Size, 18) << "the header's class rule";
  EXPECT_TRUE(h.Attr(0).Has(afsBold));
  EXPECT_EQ(ColorOf(doc, h.Attr(0).Color), WPRGB(0x1A, 0x0D, 0xAB));
  // At finds words by their text, so these checks do not depend on character offsets in the
  // fixture.
  EXPECT_EQ(ColorOf(doc, h.Attr(At(doc, 0, U"offers")).Color), WPRGB(217, 48, 37));
  const TParagraph& p = *doc.Active().At(1);
  EXPECT_EQ(p.SpaceBefore, 180);
  EXPECT_TRUE(p.Attr(0).Has(afsItalic));
  EXPECT_TRUE(p.Attr(0).Has(afsBold));
  EXPECT_FALSE(p.Attr(At(doc, 1, U"bread")).Has(afsBold));
  EXPECT_EQ(FontOf(doc, p.Attr(0)), "Arial");
  EXPECT_EQ(p.Attr(0).Size, 11);
  EXPECT_EQ(ColorOf(doc, p.Attr(At(doc, 1, U"bread")).Color), WPRGB(32, 33, 36));
  const TAttr& price = p.Attr(At(doc, 1, U"2,50"));
  EXPECT_EQ(ColorOf(doc, price.Color), WPRGB(0, 128, 0));
  EXPECT_EQ(ColorOf(doc, price.BGColor), WPRGB(255, 255, 0));
  const TAttr& more = p.Attr(At(doc, 1, U"more"));
  EXPECT_TRUE(more.Has(afsUnderline));
  EXPECT_EQ(more.Size, 8);
  const TParagraph& note = *doc.Active().At(2);
  // A negative first-line indent against a positive left indent gives a hanging first line.
  EXPECT_EQ(note.IndentLeft, 600);
  EXPECT_EQ(note.IndentFirst, -300);
  EXPECT_EQ(note.Alignment, paralBlock);
  EXPECT_EQ(note.SpaceBetween, 360);
  EXPECT_TRUE(note.Attr(0).Has(afsSuper));
  EXPECT_EQ(FontOf(doc, note.Attr(0)), "Courier New");
  EXPECT_EQ(note.Attr(0).Size, 11);
  const TParagraph& signedPar = *doc.Active().At(3);
  EXPECT_EQ(signedPar.Alignment, paralRight);
  EXPECT_EQ(ColorOf(doc, signedPar.ParColor), WPRGB(128, 128, 255));
  EXPECT_EQ(ColorOf(doc, signedPar.Attr(0).Color), WPRGB(0, 128, 128));
}

TEST(HtmlCss, MailBodyKeepsItsFormatting) {
  TWPRTFTextIo doc;
  Load(doc, test::ReadFile(test::DataDir() / "html" / "mail-body.html"));
  ASSERT_EQ(Texts(doc), "Dear Anna,|The report is due Friday.|> quoted earlier text|Best regards");
  // The preview text is not dropped: it stays in the first paragraph as hidden characters.
  EXPECT_EQ(StyledText(doc, 0, afsHidden), "Preview text for the inbox");
  const TParagraph& dear = *doc.Active().At(0);
  EXPECT_EQ(dear.SpaceBefore, 0);
  EXPECT_EQ(dear.SpaceAfter, 0);
  const int32_t anna = At(doc, 0, U"Anna");
  EXPECT_EQ(dear.Attr(anna).Size, 11);
  EXPECT_EQ(FontOf(doc, dear.Attr(anna)), "Arial") << "Calibri is not installed: sans-serif";
  EXPECT_TRUE(dear.Attr(anna).Has(afsBold));
  EXPECT_EQ(ColorOf(doc, dear.Attr(anna).Color), WPRGB(0x1F, 0x49, 0x7D));
  const TParagraph& report = *doc.Active().At(1);
  EXPECT_EQ(report.SpaceBefore, 240);
  const TAttr& due = report.Attr(At(doc, 1, U"due"));
  EXPECT_EQ(due.Size, 14);
  EXPECT_EQ(ColorOf(doc, due.Color), WPRGB(255, 0, 0));
  const TParagraph& quote = *doc.Active().At(2);
  EXPECT_EQ(quote.IndentLeft, 720);
  EXPECT_EQ(quote.Border.Lines & (brdLeft | brdRight | brdTop | brdBottom), brdLeft);
  EXPECT_EQ(quote.Border.Width, 45);
  EXPECT_EQ(quote.Border.Space, 6);
  EXPECT_EQ(ColorOf(doc, quote.Border.ColorLeft), WPRGB(0xCC, 0xCC, 0xCC));
  EXPECT_TRUE(quote.Attr(At(doc, 2, U"earlier")).Has(afsItalic));
  const TParagraph& regards = *doc.Active().At(3);
  EXPECT_EQ(regards.IndentLeft, 567);
  EXPECT_TRUE(regards.Attr(0).Has(afsItalic));
  EXPECT_EQ(ColorOf(doc, regards.Attr(0).Color), WPRGB(128, 128, 128));
}

// BasePath points at the fixture folder, so the page's linked sheet is resolved beside it.
TEST(HtmlCss, DocumentPageWithLinkedSheet) {
  TWPRTFTextIo doc;
  doc.BasePath = test::DataDir() / "html";
  Load(doc, test::ReadFile(test::DataDir() / "html" / "css-document.html"));
  ASSERT_EQ(Texts(doc),
            "Quarterly report|Sales rose by 12% this quarter.|Figures are preliminary.|"
            "Boxed paragraph|Total|Item|42|two   blanks");
  const TParagraph& h1 = *doc.Active().At(0);
  EXPECT_EQ(h1.Alignment, paralCenter);
  EXPECT_EQ(h1.SpaceAfter, 120);
  EXPECT_EQ(h1.Attr(0).Size, 24) << "2em of the body's 12pt";
  EXPECT_EQ(ColorOf(doc, h1.Attr(0).Color), WPRGB(0, 0, 128));
  EXPECT_EQ(FontOf(doc, h1.Attr(0)), "Times New Roman") << "Georgia is not installed";
  EXPECT_TRUE(h1.Attr(At(doc, 0, U"report")).Has(afsItalic));
  const TParagraph& summary = *doc.Active().At(1);
  EXPECT_EQ(summary.IndentFirst, 720);
  EXPECT_EQ(summary.SpaceBefore, 0);
  EXPECT_EQ(summary.SpaceAfter, 120);
  EXPECT_EQ(summary.SpaceBetween, 288) << "the body's line height, inherited";
  EXPECT_TRUE(summary.Flags & pfMultSpace);
  EXPECT_EQ(ColorOf(doc, summary.ParColor), WPRGB(0xEE, 0xEE, 0xEE));
  EXPECT_TRUE(summary.Border.Lines & brdBox);
  EXPECT_EQ(summary.Border.Space, 4);
  EXPECT_TRUE(summary.Attr(At(doc, 1, U"12%")).Has(afsBold));
  const TParagraph& note = *doc.Active().At(2);
  EXPECT_EQ(ColorOf(doc, note.Attr(0).Color), WPRGB(0xCC, 0, 0));
  EXPECT_EQ(note.Attr(0).Size, 10);
  const TParagraph& boxed = *doc.Active().At(3);
  EXPECT_EQ(boxed.IndentLeft, 1134);
  EXPECT_EQ(boxed.IndentFirst, 0);
  const TParagraph& total = *doc.Active().At(4);
  EXPECT_EQ(total.Alignment, paralRight);
  EXPECT_EQ(total.Attr(0).Size, 18);
  const auto cells = Cells(doc);
  ASSERT_EQ(cells.size(), 2u);
  const TParagraph& item = *doc.Active().At(5);
  EXPECT_EQ(ColorOf(doc, item.ParColor), WPRGB(192, 192, 192));
  const TParagraph& num = *doc.Active().At(6);
  EXPECT_EQ(num.Alignment, paralRight);
  EXPECT_EQ(cells[1].Width, 64);
  EXPECT_EQ(ColorOf(doc, num.ParColor), WPRGB(0xFF, 0xE0, 0xE0));
  EXPECT_TRUE(num.Border.Present());
  const auto* table = static_cast<TWPTable*>(doc.Tables.Find(num.Cell->TableNr));
  ASSERT_TRUE(table);
  // The table takes half the text width. Centring by auto margins splits what is left equally, so
  // LeftIndent is half of the rest.
  const int32_t rest = doc.Header().TextWidth() - doc.Header().TextWidth() / 2;
  EXPECT_EQ(table->LeftIndent, rest / 2) << "centred by auto margins";
  // The last paragraph keeps its run of blanks and is marked no-wrap.
  EXPECT_TRUE(doc.Active().At(7)->Flags & pfNoWordWrap);
}

// Without options the writer uses tags. With InlineCSS, every format is written as style
// declarations and no legacy tag or attribute appears. Reading the CSS output back must give the
// same paragraph and character attributes, offset by offset, for both paragraphs.
TEST(HtmlCss, TheWriterWritesInlineCssOnRequest) {
  TWPRTFTextIo doc;
  Load(doc,
       "<p style=\"text-align:center;margin:6pt 0.5in 3pt 1in;text-indent:-0.25in;"
       "line-height:1.5;background-color:#ff0\"><b>b</b><i>i</i><u>u</u><s>s</s><sup>p</sup>"
       "<span style=\"font-family:'Courier New';font-size:13pt;color:#123456;"
       "background-color:#fedcba\">f</span></p><p style=\"line-height:20pt\">x</p>");
  const std::string plain = SaveHtml(doc);
  EXPECT_NE(plain.find("<b>b</b>"), std::string::npos) << "plain HTML by default";
  EXPECT_EQ(plain.find("font-weight"), std::string::npos);
  const std::string css = SaveHtml(doc, [](TWPHTMLWriter& w) { w.InlineCSS = true; });
  EXPECT_NE(css.find("<span style=\"font-weight:bold\">b</span>"), std::string::npos) << css;
  for (const char* tag : {"<b>", "<i>", "<u>", "<s>", "<sup>", "<FONT", "ALIGN=", "BASEFONT"})
    EXPECT_EQ(css.find(tag), std::string::npos) << tag;
  TWPRTFTextIo back;
  Load(back, css);
  // The texts are compared first, so the offset loops below line up character for character.
  ASSERT_EQ(Texts(back), Texts(doc));
  for (int32_t i = 0; i < 2; ++i) {
    const TParagraph& a = *doc.Active().At(i);
    const TParagraph& b = *back.Active().At(i);
    EXPECT_EQ(b.Alignment, a.Alignment) << i;
    EXPECT_EQ(b.IndentLeft, a.IndentLeft) << i;
    EXPECT_EQ(b.IndentRight, a.IndentRight) << i;
    EXPECT_EQ(b.IndentFirst, a.IndentFirst) << i;
    EXPECT_EQ(b.SpaceBefore, a.SpaceBefore) << i;
    EXPECT_EQ(b.SpaceAfter, a.SpaceAfter) << i;
    EXPECT_EQ(b.SpaceBetween, a.SpaceBetween) << i;
    EXPECT_EQ(b.Flags & pfMultSpace, a.Flags & pfMultSpace) << i;
    EXPECT_EQ(ColorOf(back, b.ParColor), ColorOf(doc, a.ParColor)) << i;
    // Fonts and colours are compared as resolved values, since each document builds its own header
    // tables and the indexes can differ.
    for (int32_t k = 0; k < a.Length(); ++k) {
      const TAttr &x = a.Attr(k), &y = b.Attr(k);
      EXPECT_EQ(y.Style, x.Style) << i << ":" << k;
      EXPECT_EQ(y.Size, x.Size) << i << ":" << k;
      EXPECT_EQ(FontOf(back, y), FontOf(doc, x)) << i << ":" << k;
      EXPECT_EQ(ColorOf(back, y.Color), ColorOf(doc, x.Color)) << i << ":" << k;
      EXPECT_EQ(ColorOf(back, y.BGColor), ColorOf(doc, x.BGColor)) << i << ":" << k;
    }
  }
}

// Three sheets are written: one in the scratch root outside the page folder, one in a subfolder,
// and one padded with 2 << 20 blanks, over the size limit. Every page also links ../outside.css,
// so each case checks that it is never read.
TEST(HtmlCss, LinkedSheetsOnlyBesideThePage) {
  const auto dir = test::ScratchDir();
  std::filesystem::create_directories(dir / "page" / "css");
  test::WriteFile(dir / "outside.css", "p{color:red}");
  test::WriteFile(dir / "page" / "css" / "in.css", "p{font-weight:bold}");
  test::WriteFile(dir / "page" / "big.css", "p{font-style:italic}" + std::string(2 << 20, ' '));
  struct Case {
    const char* href;
    bool read;
  };
  // A query string does not stop the file from being found. A parent path, a folder name, an
  // oversized file and a file URL are all refused.
  const Case cases[] = {{"css/in.css", true},
                        {"./css/in.css?v=2", true},
                        {"../outside.css", false},
                        {"big.css", false},
                        {"css", false},
                        {"file:///etc/passwd", false}};
  for (const Case& c : cases) {
    // Each case gets a fresh document, so a sheet read in one case cannot carry into the next.
    TWPRTFTextIo doc;
    doc.BasePath = dir / "page";
    Load(doc, std::string("<link rel=stylesheet href=\"") + c.href +
                  "\"><link rel=stylesheet href=\"../outside.css\"><p>x</p>");
    const TAttr& a = doc.Active().First()->Attr(0);
    EXPECT_EQ(a.Has(afsBold), c.read) << c.href;
    EXPECT_FALSE(a.Has(afsItalic)) << "over the size limit";
    EXPECT_NE(ColorOf(doc, a.Color), WPRGB(255, 0, 0)) << "outside the page's folder";
  }
  // Clipboard data never reads a linked sheet.
  TWPRTFTextIo clip;
  // BasePath is set on the reader itself, yet a sheet that a page load would read stays unread
  // when the input is clipboard data.
  TWPHTMLReader reader;
  reader.Engine = &clip;
  reader.ContinueIn = clip.Active().First();
  reader.BasePath = dir / "page";
  reader.ReadClipboardData("<link rel=stylesheet href=\"css/in.css\"><p>x</p>");
  EXPECT_FALSE(clip.Active().First()->Attr(0).Has(afsBold));
}

}  // namespace
}  // namespace lumaro
