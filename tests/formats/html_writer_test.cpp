// The HTML writer: blanks and entities, escaping of everything it writes, blocks,
// headings, character tags, links, bookmarks, lists, tables, objects, picture
// files and options.
#include <gtest/gtest.h>

#include <filesystem>

#include "HtmlTestUtil.h"
#include "model/WPEmObj.h"
#include "model/WPFormCtl.h"
#include "model/WPTables.h"
#include "model/WPTextObj.h"
#include "platform/WPPicture.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

using namespace htmltest;
namespace fs = std::filesystem;

// A document builder: paragraphs of runs.
class Doc {
 public:
  // Each test builds a fresh Doc, so first_ starts true and the document's own first paragraph is
  // the first one filled.
  Doc() { doc.WideColors = true; }
  // Starts a new paragraph (the first call uses the document's empty one).
  TParagraph& Par() {
    // Reusing the existing paragraph keeps Active().At(0) as the first built paragraph.
    // RangesCloseWhatTheyOpen counts on this when it addresses its range by index.
    if (first_) {
      first_ = false;
      return *doc.Active().First();
    }
    return *doc.Active().Append(doc.CreateParagraph());
  }
  TParagraph& Last() { return *doc.Active().Last(); }
  // A default TAttr has size 0. Filling in 10 makes plain runs match the runs built by Style. The
  // text always goes to the last paragraph, whatever Par returned.
  void Run(std::u32string_view text, TAttr a = {}) {
    if (a.Size == 0) a.Size = 10;
    Last().Append(text, InternAttr(a));
  }
  // The option is OR-ed into the header and never cleared. After one Body call, later saves of the
  // same Doc also write only the body.
  std::string Body(const std::function<void(TWPHTMLWriter&)>& setup = {}) {
    doc.Header().HTMLStoreOptions |= soOnlyHTMLBody;
    return SaveHtml(doc, setup);
  }
  TWPRTFTextIo doc;

 private:
  bool first_ = true;
};

// Size 10 is the size the expected FONT SIZE="2" strings in these tests are written against.
TAttr Style(WrtStyle s) {
  TAttr a;
  a.Style = s;
  a.Size = 10;
  return a;
}

// Three blanks become two &nbsp; and one plain blank. A tab becomes one blank. A leading blank
// becomes &nbsp;. A line break becomes <br> plus CRLF. Characters outside ASCII become named or
// decimal entities, e.g. U+20AC as &#8364; and U+4E2D as &#20013;.
TEST(HtmlWriter, BlanksTabsAndEntities) {
  struct Case {
    const char32_t* text;
    const char* html;
  };
  const Case cases[] = {
      {U"a   b", "<div>a&nbsp;&nbsp; b</div>"},
      {U"a\tb", "<div>a b</div>"},
      {U" lead", "<div>&nbsp;lead</div>"},
      {U"x < y / z", "<div>x &lt; y / z</div>"},
      {U"\"q\" & 'a'", "<div>&quot;q&quot; &amp; 'a'</div>"},
      {U"caf\u00e9 \u2013 \u20ac \u4e2d", "<div>caf&eacute; &ndash; &#8364; &#20013;</div>"},
      {U"line\nbreak", "<div>line<br>\r\nbreak</div>"},
  };
  for (const Case& c : cases) {
    Doc d;
    d.Par();
    d.Run(c.text);
    d.Par();  // an empty last paragraph writes nothing
    const std::string out = d.Body();
    EXPECT_NE(out.find(c.html), std::string::npos) << out;
    // Where char is signed, every byte of a multi-byte UTF-8 sequence is negative. This check
    // therefore requires pure ASCII output without NUL; where char is unsigned, only NUL is
    // caught.
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](char ch) { return ch > 0; })) << out;
  }
}

// Markup is planted in every place the writer copies text from: the title variable, a font name,
// body text, a link target, an edit box's name and text, a footnote and a bookmark name. Each must
// come out escaped.
TEST(HtmlWriter, MarkupInTextIsShownNotRun) {
  Doc d;
  d.doc.RTFVariables.SetVariable("Title", "</title><script>alert(1)</script>");
  d.doc.Header().FontSlot(1).Name = "Evil\"><script>";
  d.Par();
  d.Run(U"<script>alert('x')</script><img src=x onerror=alert(2)>");
  TAttr font = Style(0);
  font.Font = 1;
  d.Run(U"f", font);
  TAttr link = Style(afsHyperLink);
  d.Run(U"click", link);
  // A hidden run right after a link run becomes that link's HREF. This payload therefore has to be
  // escaped as an attribute value, not as text.
  d.Run(U"\"><script>alert(3)</script>", Style(afsHidden));
  auto box = std::make_shared<TWPOEdit>();
  box->ObjName = "n\"><script>";
  box->SetText("v</textarea><script>");
  InsertObject(d.doc, &d.Last(), d.Last().Length(), box);
  auto* note = static_cast<TWPFootnoteItem*>(d.doc.Footnotes.Add());
  note->Text = "<!-- a --><script>alert(4)</script><!-- -->";
  TAttr mark = Style(afsIsFootnote);
  mark.Tag = note->Id;
  d.Run(U"*", mark);
  InsertBookmark(d.doc, {&d.Last(), 0}, {&d.Last(), 1}, "b\"><script>");
  const std::string out = SaveHtml(d.doc);
  EXPECT_EQ(out.find("<script"), std::string::npos) << out;
  EXPECT_EQ(out.find("<img"), std::string::npos) << out;
  EXPECT_NE(out.find("&lt;script&gt;alert('x')&lt;/script&gt;"), std::string::npos) << out;
  // The footnote text holds two of each comment marker. At most one of each in the output means
  // they cannot all pass through as written.
  EXPECT_EQ(Count(out, "<!--"), 1);
  EXPECT_EQ(Count(out, "-->"), 1);
}

TEST(HtmlWriter, BlocksHeadingsAndFrame) {
  Doc d;
  d.doc.StyleNames = {"h1"};
  // StyleNr 1 picks the first entry of StyleNames. Its name h1 is what the writer uses as the
  // block tag.
  d.Par().StyleNr = 1;
  d.Run(U"Head", Style(afsBold));
  d.Par();
  d.Run(U"one");
  d.Par().Alignment = paralCenter;
  d.Run(U"two");
  // A paragraph with space after is written as <p>, while the others become <div>.
  d.Par().SpaceAfter = 100;
  d.Run(U"three");
  // Unlike a trailing empty paragraph, an empty paragraph followed by another is written as
  // <div>&nbsp;</div>.
  d.Par();  // empty, with a successor
  d.Par();
  d.Run(U"end");
  d.doc.RTFVariables.SetVariable("Title", "T & T");
  d.doc.Header().FontSlot(0).Name = "Arial";
  const std::string out = SaveHtml(d.doc);
  // rfind with start position 0 is a starts-with check, so the page must open with exactly this
  // head.
  EXPECT_EQ(out.rfind("<HTML><HEAD>\r\n<title>T &amp; T</title>\r\n<BASEFONT FACE=\"", 0), 0u)
      << out;
  EXPECT_NE(out.find("SIZE=\"2\" COLOR=\"#000000\">"), std::string::npos);
  EXPECT_NE(out.find("<h1 ALIGN=\"LEFT\">Head</h1>"), std::string::npos) << out;
  EXPECT_NE(out.find("<div>one</div>"), std::string::npos);
  EXPECT_NE(out.find("<div ALIGN=\"CENTER\">two</div>"), std::string::npos);
  EXPECT_NE(out.find("<p>three</p>"), std::string::npos);
  EXPECT_NE(out.find("<div>&nbsp;</div>"), std::string::npos);
  EXPECT_NE(out.find("</BODY></HTML>"), std::string::npos);
  EXPECT_EQ(out.find("<b>"), std::string::npos);  // no character tags in a heading
}

// Consecutive no-wrap paragraphs share one <pre> block with CRLF between lines. The empty line and
// the tab are kept verbatim.
TEST(HtmlWriter, PreformattedLinesKeepTheirBlanks) {
  Doc d;
  for (const char32_t* line : {U"a  b", U"", U"\tc"}) {
    d.Par().Flags |= pfNoWordWrap;
    d.Run(line);
  }
  d.Par();
  d.Run(U"after");
  const std::string out = d.Body();
  EXPECT_NE(out.find("<pre>\r\na  b\r\n\r\n\tc</pre>\r\n<div>after</div>"), std::string::npos)
      << out;
  TWPRTFTextIo back;
  LoadHtml(back, out);
  // Texts joins paragraphs with "|", so "||" shows the empty pre line came back as its own
  // paragraph.
  EXPECT_EQ(Texts(back), "a  b||\tc|after");
}

TEST(HtmlWriter, CharacterTagsCloseInReverse) {
  Doc d;
  d.doc.Header().FindFontAny("Arial");
  const int other = d.doc.Header().FindFontAny("Times New Roman");
  TAttr a = Style(afsBold);
  a.Font = static_cast<uint8_t>(other);
  a.Color = 1;  // red
  d.Par();
  d.Run(U"x", a);
  d.Run(U"y");
  TAttr bg = Style(afsItalic | afsUnderline | afsStrikeOut | afsSuper);
  bg.BGColor = 4;
  bg.Size = 18;
  d.Run(U"z", bg);
  const std::string out = d.Body();
  EXPECT_NE(
      out.find("<b><FONT FACE=\"Times New Roman\" SIZE=\"2\" COLOR=\"#FF0000\">x</FONT></b>y"),
      std::string::npos)
      << out;
  // The opening order here is s, u, i, sup, FONT, span, and the closing order is exactly the
  // reverse. Size 18 is written as SIZE="5", and background colour slot 4 as #FFFF00.
  EXPECT_NE(out.find("<s><u><i><sup><FONT SIZE=\"5\" BGCOLOR=\"#FFFF00\">"
                     "<span style=\"background-color:#FFFF00; color:#000000\">z</SPAN></FONT>"
                     "</sup></i></u></s>"),
            std::string::npos)
      << out;
}

TEST(HtmlWriter, LinksTakeTheirHiddenTarget) {
  Doc d;
  d.Par();
  d.Run(U"go ");
  d.Run(U"there", Style(afsHyperLink));
  // The hidden run is not shown as text; it supplies the HREF for "there", with & and " escaped.
  d.Run(U"http://x.org/?a=1&b=\"2\"", Style(afsHidden));
  d.Run(U" and ");
  // With no hidden run after it, the link's own text is its target, and the bold tag goes inside
  // the anchor.
  d.Run(U"http://y.org", Style(afsHyperLink | afsBold));
  d.Run(U".");
  const std::string out = d.Body();
  EXPECT_NE(out.find("go <A HREF=\"http://x.org/?a=1&amp;b=&quot;2&quot;\">there</A> and "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("<A HREF=\"http://y.org\"><b>http://y.org</b></A>."), std::string::npos)
      << out;
}

TEST(HtmlWriter, BookmarksBecomeNamedAnchors) {
  Doc d;
  d.Par();
  d.Run(U"before mark after");
  // Offsets 7 to 11 cover "mark". The writer emits an empty named anchor at the start instead of
  // wrapping the text.
  InsertBookmark(d.doc, {&d.Last(), 7}, {&d.Last(), 11}, "m1");
  const std::string out = d.Body();
  EXPECT_NE(out.find("before <a name=\"m1\"></a>mark after"), std::string::npos) << out;
}

TEST(HtmlWriter, ListsOpenAndCloseByLevel) {
  Doc d;
  auto item = [&](int style, int level, std::u32string_view text) {
    TParagraph& p = d.Par();
    p.NumberStyle = style;
    p.NumberLevel = static_cast<uint8_t>(level);
    d.Run(text);
  };
  // Trace: a opens a <ul> at level 1. b opens a nested <ul> inside a's still-open <li>. c, with
  // style 6 at the same level, closes that <ul> and opens <ol TYPE="1">. d returns to level 1,
  // closing the <ol> and a's <li>. The plain paragraph closes the outer <ul>.
  item(1, 1, U"a");
  item(1, 2, U"b");
  item(6, 2, U"c");
  item(1, 1, U"d");
  d.Par();
  d.Run(U"plain");
  const std::string out = d.Body();
  // Inner lists stand inside the item before them.
  EXPECT_NE(out.find("<ul><li>a<ul><li>b</li>\r\n</ul>\r\n<ol TYPE=\"1\"><li>c</li>\r\n"
                     "</ol>\r\n</li>\r\n<li>d</li>\r\n</ul>\r\n<div>plain</div>"),
            std::string::npos)
      << out;
}

TEST(HtmlWriter, TablesWriteSpansAndCloseEverything) {
  Doc d;
  d.Par();
  d.Run(U"before");
  // The returned table number ties each cell below to this table.
  const int32_t nr = AddTable(d.doc, "", "", 0, 0, 0);
  auto cell = [&](std::u32string_view text, uint8_t width, TParFlags flags, int merge = 0,
                  int rowSpan = 0, bool covered = false) {
    TParagraph& p = d.Par();
    p.Flags |= pfCell | flags;
    p.Cell = std::make_unique<TWPCell>();
    p.Cell->TableNr = nr;
    p.Cell->Width = width;
    p.Cell->MergeCount = static_cast<uint8_t>(merge);
    p.Cell->RowSpan = static_cast<uint16_t>(rowSpan);
    p.Cell->Covered = covered;
    p.Border.Lines = brdPresent | brdBox;
    d.Run(text);
  };
  // pfCellNext marks a cell that has a following cell in its row, and pfCellPrev one with a
  // preceding cell. A has only Next and begins row one; B has only Prev and ends it.
  cell(U"A", 85, pfCellNext, 0, 1);
  // MergeCount 1 is written as COLSPAN="2" and RowSpan 1 on A as ROWSPAN="2", so both count the
  // extra columns or rows.
  cell(U"B", 170, pfCellPrev, 1);  // merged from two cells
  // The covered cell under A writes no <td>. Row two therefore has only the empty cell (&nbsp;)
  // and C.
  cell(U"", 85, pfCellNext, 0, 0, true);
  cell(U"", 85, pfCellPrev | pfCellNext);
  cell(U"C", 85, pfCellPrev);
  d.Par();
  d.Run(U"after");
  const std::string out = d.Body();
  const std::string want =
      "<div align=\"center\">\r\n<table BORDER=\"1\" width = \"100%\">"
      "<colgroup><col width=\"33.33%\"><col width=\"33.33%\"><col width=\"33.33%\">"
      "</colgroup>\r\n"
      "<tr><td WIDTH=\"33%\" ROWSPAN=\"2\">A</td><td WIDTH=\"67%\" COLSPAN=\"2\">B</td></tr>\r\n"
      "<tr><td WIDTH=\"33%\">&nbsp;</td><td WIDTH=\"33%\">C</td></tr>\r\n</table></div>\r\n"
      "<div>after</div>";
  EXPECT_NE(out.find(want), std::string::npos) << out;
  // Every opened row must be closed, whatever the spans.
  EXPECT_EQ(Count(out, "<tr>"), Count(out, "</tr>"));
}

TEST(HtmlWriter, ObjectsWriteTheirHtml) {
  Doc d;
  d.Par();
  d.Run(U"x");
  auto line = std::make_shared<TWPOHorzLine>();
  // A height of 60 twips is written as SIZE=3. The memo's 1400 by 840 twips at font size 10 is
  // written as ROWS="3" COLS="20".
  line->SetHeightTW(60);
  InsertObject(d.doc, &d.Last(), 1, line);
  auto memo = std::make_shared<TWPOMemo>();
  memo->ObjName = "t";
  memo->FontSize = 10;
  memo->SetWidthTW(1400);
  memo->SetHeightTW(840);
  memo->SetText("a<b\nc");
  InsertObject(d.doc, &d.Last(), 2, memo);
  auto combo = std::make_shared<TWPOComboBox>();
  combo->ObjName = "s";
  combo->Items = {"one", "t&o"};
  // ItemIndex 1 marks the second option as SELECTED. Its & is escaped like any text.
  combo->ItemIndex = 1;
  InsertObject(d.doc, &d.Last(), 3, combo);
  auto field = std::make_shared<TWPObjectField>();
  field->FieldName = "PAGE";
  // The PAGE field is written as its value on the first page, "1".
  InsertObject(d.doc, &d.Last(), 4, field);
  const std::string out = d.Body();
  EXPECT_NE(out.find("x<hr SIZE=3/>\r\n<TEXTAREA NAME=\"t\" ROWS=\"3\" COLS=\"20\">a&lt;b\r\nc"
                     "</TEXTAREA><SELECT NAME=\"s\"><OPTION>one</OPTION>\r\n<OPTION SELECTED>"
                     "t&amp;o</OPTION>\r\n</SELECT>1"),
            std::string::npos)
      << out;
}

TEST(HtmlWriter, PictureFilesAreNewFilesBesideThePage) {
  const fs::path dir = test::ScratchDir();
  // A PIC1.png already exists, so the writer must skip that name. The numbering is shared across
  // formats, which makes the PNG PIC2 and the JPEG PIC3.
  test::WriteFile(dir / "PIC1.png", "keep me");
  Doc d;
  d.Par();
  auto png = EncodePng(TWPImage::Filled(3, 3, 0xFF0000FF));
  auto jpg = EncodeJpeg(TWPImage::Filled(3, 3, 0xFFFF0000));
  ASSERT_TRUE(png && jpg);
  auto a = std::make_shared<TWPOImage>();
  a->SetPictureBytes(*png);
  auto b = std::make_shared<TWPOJpgImage>();
  b->SetPictureBytes(*jpg);
  auto linked = std::make_shared<TWPOImage>();
  // A picture with only a stream name keeps that URL as its SRC and writes no file.
  linked->StreamName = "http://example.com/x.png";
  InsertObject(d.doc, &d.Last(), 0, a);
  InsertObject(d.doc, &d.Last(), 1, b);
  // The same object inserted twice writes one file that is referenced twice.
  InsertObject(d.doc, &d.Last(), 2, a);  // the same picture again: one file
  InsertObject(d.doc, &d.Last(), 3, linked);
  d.doc.Header().StoreOptions |= soDontRenameToBAKFile;
  d.doc.TextSaveFormat = "HTML";
  d.doc.SaveToFile(dir / "page.html");
  const std::string out = test::ReadFile(dir / "page.html");
  EXPECT_EQ(test::ReadFile(dir / "PIC1.png"), "keep me");
  EXPECT_EQ(test::ReadFile(dir / "PIC2.png"), std::string(png->begin(), png->end()));
  EXPECT_EQ(test::ReadFile(dir / "PIC3.jpg"), std::string(jpg->begin(), jpg->end()));
  EXPECT_EQ(Count(out, "<IMG SRC=\"PIC2.png\""), 2) << out;
  EXPECT_EQ(Count(out, "<IMG SRC=\"PIC3.jpg\""), 1) << out;
  EXPECT_EQ(Count(out, "<IMG SRC=\"http://example.com/x.png\""), 1) << out;

  // Without a folder the pictures go into the page.
  const std::string inline_ = d.Body();
  EXPECT_NE(inline_.find("<IMG SRC=\"data:image/png;base64,"), std::string::npos);
}

TEST(HtmlWriter, RangesCloseWhatTheyOpen) {
  Doc d;
  d.Par();
  d.Run(U"first ");
  d.Run(U"bold", Style(afsBold));
  d.Par().NumberStyle = 1;
  d.Last().NumberLevel = 1;
  d.Run(U"item");
  d.Par();
  d.Run(U"third");
  TWPMemoryStream out;
  d.doc.Header().HTMLStoreOptions = soOnlyHTMLBody;
  // "first " is six characters, so offset 8 in the first paragraph starts inside "bold" at "ld".
  // Offset 2 in the list paragraph ends after "it". The cut list still gets its closing tags.
  ASSERT_EQ(
      d.doc.SaveRangeToStream(out, {d.doc.Active().At(0), 8}, {d.doc.Active().At(1), 2}, "HTML"),
      wpioOK);
  EXPECT_EQ(out.ToString(), "<div><b>ld</b></div>\r\n<ul><li>it</li>\r\n</ul>\r\n");
}

TEST(HtmlWriter, OptionsChangeTheFrameAndFonts) {
  Doc d;
  d.Par();
  d.Run(U"a");
  TWPObjectField* f = nullptr;
  auto field = std::make_shared<TWPObjectField>();
  field->FieldName = "NAME";
  f = field.get();
  InsertObject(d.doc, &d.Last(), 1, field);
  d.doc.ObjectRefs.OnTextFieldGetText = [&](const TWPObjectField& fld, const TWPFieldContext&,
                                            std::u32string& text) {
    // Only the field inserted here is answered. Returning false leaves any other field to the
    // writer.
    if (&fld != f) return false;
    text = U" NAME ";
    return true;
  };
  d.doc.Header().FontSlot(0).Name = "Arial";
  d.doc.Header().HTMLStoreOptions = soNoBasefontTag;
  std::string out = SaveHtml(d.doc);
  EXPECT_EQ(out.find("BASEFONT"), std::string::npos);
  EXPECT_NE(out.find("<FONT FACE="), std::string::npos) << out;
  // Assigning, rather than OR-ing, drops soNoBasefontTag. The expected output has none of the
  // callback's padding blanks: only the text and the field as a tag.
  d.doc.Header().HTMLStoreOptions = soOnlyFieldTags;
  out = SaveHtml(d.doc);
  EXPECT_EQ(out, "a<NAME>\r\n");
}

}  // namespace
}  // namespace lumaro
