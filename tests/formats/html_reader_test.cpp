// The HTML reader: text and white space, entities, character formatting,
// paragraphs, headings, lists, tables, links, bookmarks, pictures, form controls,
// comments, encodings, clipboard data and hostile input.
#include <gtest/gtest.h>

#include <filesystem>

#include "HtmlTestUtil.h"
#include "model/WPEmObj.h"
#include "model/WPFormCtl.h"
#include "model/WPNumbering.h"
#include "model/WPTables.h"
#include "model/WPTextObj.h"
#include "platform/WPPicture.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

using namespace htmltest;
namespace fs = std::filesystem;

// Outside pre, runs of blanks and newlines fold to one blank and are trimmed at block edges. Pre
// keeps them: the newline right after <pre> is dropped and later ones split paragraphs. A br is a
// line break inside the paragraph, shown as \n, and blanks after it fold away.
TEST(HtmlReader, WhiteSpaceCollapsesOutsidePre) {
  struct Case {
    const char* html;
    const char* texts;
  };
  const Case cases[] = {
      {"a  b", "a b"},
      {"a\nb", "a b"},
      {"<p>  lead and trail  </p>", "lead and trail"},
      {"a <b> b </b> c", "a b c"},
      {"<pre>\n a  b\n\tc</pre>", " a  b|\tc"},
      {"x<br>  y", "x\ny"},
      // No-break spaces HTML uses for blanks it would fold read back as blanks.
      {"one&nbsp;&nbsp; two", "one   two"},
      {"<div>&nbsp;x&nbsp;</div>", " x "},
      {"10&nbsp;km", "10\xc2\xa0km"},
  };
  // A lone no-break space between letters, as in the last case, stays a no-break character instead
  // of becoming a blank.
  for (const Case& c : cases) {
    TWPRTFTextIo doc;
    EXPECT_EQ(LoadHtml(doc, c.html), wpioOK);
    EXPECT_EQ(Texts(doc), c.texts) << c.html;
  }
}

// Only known entities are decoded, and each only once. A bare ampersand and unknown names stay as
// written. The content of script and style elements never reaches the text.
TEST(HtmlReader, EntitiesAndReferencesNeverLoseText) {
  struct Case {
    const char* html;
    const char* text;
  };
  const Case cases[] = {
      {"&amp;lt;", "&lt;"},
      {"AT&T", "AT&T"},
      {"&foo; &zz", "&foo; &zz"},
      {"&copy;&#169;", "\xc2\xa9\xc2\xa9"},
      {"&#8364;&#x20AC;", "\xe2\x82\xac\xe2\x82\xac"},
      // Numbers of the Windows-1252 range stand for its characters, as in browsers.
      {"&#150;&#151;", "\xe2\x80\x93\xe2\x80\x94"},
      {"x<script>document.write('<b>no</b>')</script>y<style>p {}</style>z", "xyz"},
  };
  for (const Case& c : cases) {
    TWPRTFTextIo doc;
    EXPECT_EQ(LoadHtml(doc, c.html), wpioOK);
    EXPECT_EQ(Texts(doc), c.text) << c.html;
  }
  // Attribute values are decoded and kept whole.
  TWPRTFTextIo doc;
  // A 3000-character query checks that long attribute values are not cut, and that &amp; inside
  // them is decoded.
  const std::string target = "http://example.com/?q=" + std::string(3000, 'x') + "&amp;r=1";
  LoadHtml(doc, "<a href=\"" + target + "\">link</a>");
  auto link = HyperlinkAt(*doc.Active().First(), 0);
  ASSERT_TRUE(link);
  EXPECT_EQ(Utf8(link->Target), "http://example.com/?q=" + std::string(3000, 'x') + "&r=1");
}

// Offsets follow 'BIUS23XYWCs'. Font sizes 9 and +2 are resolved on the 1..7 scale: 9 is clamped
// to 7, giving 36 pt, and +2 is relative to basefont 3, giving 5 at 18 pt.
TEST(HtmlReader, CharacterTagsFontsAndColours) {
  TWPRTFTextIo doc;
  LoadHtml(doc,
           "<basefont size=3><b>B</b><i>I</i><u>U</u><s>S</s><sub>2</sub><sup>3</sup>"
           "<font size=9>X</font><font size=+2>Y</font><font color=white>W</font>"
           "<font face=\"courier\" color=\"#102030\">C</font><small>s</small>");
  const TParagraph& p = *doc.Active().First();
  ASSERT_EQ(ParText(doc, 0), "BIUS23XYWCs");
  EXPECT_TRUE(p.Attr(0).Has(afsBold));
  EXPECT_TRUE(p.Attr(1).Has(afsItalic));
  EXPECT_TRUE(p.Attr(2).Has(afsUnderline));
  EXPECT_TRUE(p.Attr(3).Has(afsStrikeOut));
  EXPECT_TRUE(p.Attr(4).Has(afsSub));
  EXPECT_TRUE(p.Attr(5).Has(afsSuper));
  EXPECT_EQ(p.Attr(6).Size, 36);  // size 9 clamps to 7
  EXPECT_EQ(p.Attr(7).Size, 18);  // +2 on 3
  // (254, 254, 254) finds white in the colour table, never the automatic colour 0.
  EXPECT_NE(p.Attr(8).Color, 0);
  EXPECT_EQ(doc.Header().ColorOf(p.Attr(8).Color), WPRGB(255, 255, 255));
  EXPECT_EQ(doc.Header().Font(p.Attr(9).Font).Name, "Courier New");
  EXPECT_EQ(doc.Header().ColorOf(p.Attr(9).Color), WPRGB(0x10, 0x20, 0x30));
  // small is expected to give 10 pt.
  EXPECT_EQ(p.Attr(10).Size, 10);
  EXPECT_EQ(p.Attr(0).Style & (afsItalic | afsUnderline), 0u);  // popped at the end tags
}

// Empty paragraphs between blocks add nothing, while a div holding only &nbsp; stays as an empty
// paragraph.
TEST(HtmlReader, BlocksStartAndEndParagraphs) {
  struct Case {
    const char* html;
    const char* texts;
  };
  const Case cases[] = {
      {"<div>a</div><div>b</div>", "a|b"},
      {"<div>a<div>b</div>c</div>", "a|b|c"},
      {"<p>a<p>b", "a|b"},
      {"a<p></p><p></p>b", "a|b"},
      {"<p>a</p>b", "a|b"},
      {"<div>&nbsp;</div><div>x</div>", "|x"},
      {"<center>c</center>d", "c|d"},
      {"<blockquote>q</blockquote>r", "q|r"},
  };
  for (const Case& c : cases) {
    TWPRTFTextIo doc;
    LoadHtml(doc, c.html);
    EXPECT_EQ(Texts(doc), c.texts) << c.html;
  }
  TWPRTFTextIo doc;
  LoadHtml(doc, "<p align=right>r</p><div align=center>c</div>");
  EXPECT_EQ(doc.Active().At(0)->Alignment, paralRight);
  // A p gets 144 twips, that is 7.2 pt, of space before.
  EXPECT_EQ(doc.Active().At(0)->SpaceBefore, 144);
  EXPECT_EQ(doc.Active().At(1)->Alignment, paralCenter);
}

// Headings carry a paragraph style named after the tag, and StyleNr is one-based into StyleNames.
// Text after a heading falls back to the document's current size, or to 10 when that is zero.
TEST(HtmlReader, HeadingsTakeTheHeadingTable) {
  TWPRTFTextIo doc;
  LoadHtml(doc, "<h1>Title</h1>text<h2 align=right>Two</h2><h8>Eight</h8>");
  ASSERT_EQ(Texts(doc), "Title|text|Two|Eight");
  const TParagraph& h1 = *doc.Active().At(0);
  EXPECT_EQ(h1.Alignment, paralCenter);
  EXPECT_EQ(h1.SpaceBefore, 200);
  EXPECT_EQ(h1.SpaceAfter, 250);
  EXPECT_EQ(h1.Attr(0).Size, 22);
  ASSERT_GT(h1.StyleNr, 0);
  EXPECT_EQ(doc.StyleNames[static_cast<size_t>(h1.StyleNr - 1)], "h1");
  EXPECT_EQ(doc.Active().At(1)->Attr(0).Size, doc.CurAttr.Size ? doc.CurAttr.Size : 10);
  EXPECT_EQ(doc.Active().At(2)->Alignment, paralRight);
  EXPECT_TRUE(doc.Active().At(2)->Attr(0).Has(afsBold));
  EXPECT_EQ(doc.Active().At(3)->Attr(0).Size, 10);  // h8 looks like h7
}

// The nested roman list is level 2 and indented further than its parent item. Text after the lists
// has no numbering and no indent.
TEST(HtmlReader, ListsNumberTheirItems) {
  TWPRTFTextIo doc;
  LoadHtml(doc, "<ul><li>a<li>b<ol type=i><li>c</ol></ul><ol TYPE=A><li>d<br>e</ol>after");
  ASSERT_EQ(Texts(doc), "a|b|c|d|e|after");
  auto kind = [&](int i) {
    const TWPRTFNumberingStyle* s = doc.NumberStyles.StyleForParagraph(*doc.Active().At(i));
    return s ? s->Style : wp_none;
  };
  EXPECT_EQ(kind(0), wp_bullet);
  EXPECT_EQ(kind(1), wp_bullet);
  EXPECT_EQ(kind(2), wp_i);
  EXPECT_EQ(ParagraphLevel(*doc.Active().At(2)), 2);
  EXPECT_GT(doc.Active().At(2)->IndentLeft, doc.Active().At(1)->IndentLeft);
  EXPECT_EQ(kind(3), wp_lg_a);
  EXPECT_EQ(doc.Active().At(4)->NumberStyle, 0);  // a line break in a list ends the paragraph
  EXPECT_EQ(doc.Active().At(5)->NumberStyle, 0);
  EXPECT_EQ(doc.Active().At(5)->IndentLeft, 0);
}

// Widths are on a 0..255 scale shared by the row's columns. Three columns give 85 each, and the
// colspan=2 cell gets 170, starting at 85. MergeCount counts the extra columns. Prev and Next link
// cells within one row only.
TEST(HtmlReader, TablesShareTheWidthAmongColumns) {
  TWPRTFTextIo doc;
  LoadHtml(doc,
           "before<table border=1><tr><td>1<td colspan=2>2-3</tr>"
           "<tr><th>a<td>b<td>c</table>after");
  ASSERT_EQ(Texts(doc), "before|1|2-3|a|b|c|after");
  auto cells = Cells(doc);
  ASSERT_EQ(cells.size(), 5u);
  EXPECT_EQ(cells[0].Width, 85);
  EXPECT_EQ(cells[1].Width, 170);
  EXPECT_EQ(cells[1].Left, 85);
  EXPECT_FALSE(cells[0].Prev);
  EXPECT_TRUE(cells[0].Next);
  EXPECT_FALSE(cells[1].Next);
  EXPECT_FALSE(cells[2].Prev);
  const TParagraph* merged = doc.Active().At(2);
  EXPECT_EQ(merged->Cell->MergeCount, 1);
  EXPECT_TRUE(merged->Border.Present());
  EXPECT_EQ(doc.Active().At(3)->Alignment, paralCenter);  // th
  EXPECT_EQ(doc.Active().At(1)->Cell->TableNr, doc.Active().At(5)->Cell->TableNr);
  EXPECT_FALSE(doc.Active().At(6)->IsCell());
}

// rowspan=2 inserts an empty covered cell into the next row at the spanned column, which pushes C
// to Left 127, half of 255. RowSpan is expected to hold 1 for rowspan=2.
TEST(HtmlReader, RowSpansInsertCoveredCells) {
  TWPRTFTextIo doc;
  LoadHtml(doc, "<table><tr><td rowspan=2>A<td>B<tr><td>C</table>");
  auto cells = Cells(doc);
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0].Text, "A");
  EXPECT_TRUE(cells[2].Covered);
  EXPECT_EQ(cells[2].Text, "");
  EXPECT_EQ(cells[3].Text, "C");
  EXPECT_EQ(cells[3].Left, 127);
  EXPECT_EQ(doc.Active().At(0)->Cell->RowSpan, 1);
  // A span to the right of the row's last cell still gets its covered cell.
  TWPRTFTextIo doc2;
  // B spans three rows, so rows two and three each gain a covered cell after their own cell, at
  // indexes 3 and 5. The fourth row lies past the span, so F is a real cell.
  LoadHtml(doc2, "<table><tr><td>A<td rowspan=3>B<tr><td>C<tr><td>D<tr><td>E<td>F</table>");
  cells = Cells(doc2);
  ASSERT_EQ(cells.size(), 8u);
  EXPECT_TRUE(cells[3].Covered);
  EXPECT_TRUE(cells[5].Covered);
  EXPECT_EQ(cells[7].Text, "F");
  EXPECT_FALSE(cells[7].Covered);
}

// Only the innermost table becomes cells; the outer table's cells are read as plain paragraphs.
TEST(HtmlReader, NestedTablesKeepTheInnerOne) {
  TWPRTFTextIo doc;
  LoadHtml(doc, "<table><tr><td>o1<td><table><tr><td>i1<td>i2</table>o2</td><td>o3</table>x");
  EXPECT_EQ(Texts(doc), "o1|i1|i2|o2|o3|x");
  auto cells = Cells(doc);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].Text, "i1");
  EXPECT_EQ(cells[1].Text, "i2");
  EXPECT_FALSE(doc.Active().At(0)->IsCell());
}

// Empty tables and empty rows produce no cells. The colspan is cut to 100 columns, which is
// MergeCount 99, and the huge rowspan over 200 rows adds covered cells only within the stated
// bound.
TEST(HtmlReader, OddTablesStayBounded) {
  TWPRTFTextIo doc;
  LoadHtml(doc, "<table border=0></table>x<table><tr></tr></table>y");
  EXPECT_EQ(Texts(doc), "x|y");
  EXPECT_TRUE(Cells(doc).empty());
  // Spans are clamped to the column limit; covered cells stay in proportion to
  // the real ones.
  std::string html = "<table><tr><td colspan=100000 rowspan=1000000000>big";
  for (int i = 0; i < 200; ++i) html += "<tr><td>r";
  html += "</table>";
  TWPRTFTextIo big;
  LoadHtml(big, html);
  const auto cells = Cells(big);
  size_t covered = 0;
  for (const CellView& c : cells) covered += c.Covered;
  EXPECT_EQ(big.Active().At(0)->Cell->MergeCount, 99);
  EXPECT_LE(covered, 2 * (cells.size() - covered) + 1001);
}

// The link text carries afsHyperLink, and the target is stored beside it as hidden text; offset 5
// lies inside 'the site'. The bookmark text is read from Start + 1 for End - Start - 1 characters,
// skipping the character at Start.
TEST(HtmlReader, HyperlinksAndBookmarks) {
  TWPRTFTextIo doc;
  LoadHtml(doc, "see <a href=\"http://x.org/\">the site</a> and <a name=here>mark</a>.");
  const TParagraph& p = *doc.Active().First();
  EXPECT_EQ(ParText(doc, 0), "see the site and mark.");
  EXPECT_EQ(StyledText(doc, 0, afsHyperLink, afsHidden), "the site");
  EXPECT_EQ(StyledText(doc, 0, afsHidden), "http://x.org/");
  auto link = HyperlinkAt(p, 5);
  ASSERT_TRUE(link);
  EXPECT_EQ(Utf8(link->Text), "the site");
  EXPECT_EQ(Utf8(link->Target), "http://x.org/");
  auto span = FindBookmark(doc, "here");
  ASSERT_TRUE(span);
  EXPECT_EQ(Utf8(p.Text(span->Start + 1, span->End - span->Start - 1)), "mark");
}

// The callback is asked for each of the six images but supplies bytes only for asked.jpg. The
// first image still loads from disk once %20 is read as a blank, and width=8 on the 4 × 2 picture
// gives height 4, keeping the aspect ratio. The remote, missing, folder and cut data images keep
// an empty picture.
TEST(HtmlReader, PicturesFollowTheLinkedPictureRules) {
  const fs::path dir = test::ScratchDir();
  auto png = EncodePng(TWPImage::Filled(4, 2, 0xFF00FF00));
  ASSERT_TRUE(png);
  test::WriteFile(dir / "pic one.png", std::string(png->begin(), png->end()));
  fs::create_directory(dir / "folder.png");
  TWPRTFTextIo doc;
  doc.BasePath = dir;
  int requests = 0;
  LoadHtml(doc,
           "<img src=\"pic%20one.png\" width=8><img src=\"http://example.com/a.png\">"
           "<img src=\"missing.gif\"><img src=\"folder.png\"><img src=asked.jpg>"
           "<img src=\"data:image/png;base64,iVBORw0KGgo=\">",
           [&](TWPHTMLReader& r) {
             r.OnHTMLBitmapRequest = [&](std::string_view name, std::vector<uint8_t>& bytes) {
               ++requests;
               if (name != "asked.jpg") return false;
               bytes = *png;
               return true;
             };
           });
  EXPECT_EQ(requests, 6);
  const TParagraph& p = *doc.Active().First();
  ASSERT_EQ(ParText(doc, 0), "######");
  auto image = [&](int i) { return dynamic_cast<TWPOImageObject*>(ObjectAt(doc, p, i)); };
  ASSERT_TRUE(image(0));
  EXPECT_FALSE(image(0)->Picture().Empty());
  // Pixel sizes convert to twips at the screen resolution.
  EXPECT_EQ(image(0)->WidthTW(), 8 * 1440 / ScreenPixelsPerInch());
  EXPECT_EQ(image(0)->HeightTW(), 4 * 1440 / ScreenPixelsPerInch());
  for (int i : {1, 2, 3}) {
    ASSERT_TRUE(image(i));
    EXPECT_TRUE(image(i)->Picture().Empty()) << i;
  }
  EXPECT_EQ(image(1)->StreamName, "http://example.com/a.png");
  EXPECT_EQ(image(2)->StreamName, "missing.gif");
  // The object class follows the file extension even though nothing was read.
  EXPECT_EQ(image(2)->ClassName(), "TWPOGifImage");
  EXPECT_FALSE(image(4)->Picture().Empty());
  EXPECT_TRUE(image(5)->Picture().Empty());  // a cut PNG is no picture
}

// Each control is one object character, and the hidden input adds none. Option text is trimmed,
// and the selected option gives ItemIndex 1. The newline right after <textarea> is dropped. rows=3
// and cols=20 give 840 and 1400 twips, that is 280 per row and 70 per column.
TEST(HtmlReader, FormControlsKeepTheirData) {
  TWPRTFTextIo doc;
  LoadHtml(doc,
           "<input name=a value=b><input type=checkbox name=c checked>"
           "<select name=s><option>one<option selected> two </option></select>"
           "<textarea name=t rows=3 cols=20>\nline 1\nline 2</textarea><input type=hidden name=h>");
  const TParagraph& p = *doc.Active().First();
  ASSERT_EQ(ParText(doc, 0), "####");
  auto* edit = dynamic_cast<TWPOEdit*>(ObjectAt(doc, p, 0));
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->ObjName, "a");
  EXPECT_EQ(edit->GetText(), "b");
  EXPECT_EQ(edit->HeightTW(), 300);
  auto* box = dynamic_cast<TWPOCheckBox*>(ObjectAt(doc, p, 1));
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->Checked);
  auto* combo = dynamic_cast<TWPOComboBox*>(ObjectAt(doc, p, 2));
  ASSERT_TRUE(combo);
  EXPECT_EQ(combo->Items, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(combo->ItemIndex, 1);
  auto* memo = dynamic_cast<TWPOMemo*>(ObjectAt(doc, p, 3));
  ASSERT_TRUE(memo);
  EXPECT_EQ(memo->GetText(), "line 1\nline 2");
  EXPECT_EQ(memo->HeightTW(), 840);
  EXPECT_EQ(memo->WidthTW(), 1400);
}

// With shcFootnote, a comment becomes a footnote shown as '*', holding the whole comment. The
// title becomes a document variable with its white space folded. By default, comments and unknown
// tags vanish but their text stays. With shcField, each comment and each unknown start or end tag
// becomes a tag field shown as '#'. Offset 3 is the blink start tag, holding its source.
TEST(HtmlReader, TitleBackgroundAndComments) {
  TWPRTFTextIo doc;
  TWPHTMLReader reader;
  reader.Engine = &doc;
  reader.ContinueIn = doc.Active().First();
  reader.StoreComment = shcFootnote;
  const std::string html =
      "<html><head><title> My\n page </title></head><body bgcolor=\"#00FF00\">"
      "a<!-- note -->b</body></html>";
  // Reading from a stream goes straight through the reader, which keeps the body's bgcolor in
  // BackgroundColor for the caller.
  TWPSpanStream in(html);
  EXPECT_EQ(reader.ReadFromStream(in), wpioOK);
  ASSERT_TRUE(reader.BackgroundColor);
  EXPECT_EQ(*reader.BackgroundColor, WPRGB(0, 255, 0));
  EXPECT_EQ(doc.RTFVariables.GetVariable("Title"), "My page");
  EXPECT_EQ(Texts(doc), "a*b");
  ASSERT_EQ(doc.Footnotes.Count(), 1);
  EXPECT_EQ(static_cast<TWPFootnoteItem*>(doc.Footnotes.Item(0))->Text, "<!-- note -->");
  EXPECT_TRUE(doc.Active().First()->Attr(1).Has(afsIsFootnote));

  TWPRTFTextIo off;
  LoadHtml(off, "a<!-- note -->b<blink>c</blink>");
  EXPECT_EQ(Texts(off), "abc");

  TWPRTFTextIo fields;
  LoadHtml(fields, "a<!--x-->b<blink id=\"1\">c</blink>",
           [](TWPHTMLReader& r) { r.StoreComment = shcField; });
  EXPECT_EQ(Texts(fields), "a#b#c#");
  auto* tag = dynamic_cast<TWPTagField*>(ObjectAt(fields, *fields.Active().First(), 3));
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->Code, "<blink id=\"1\">");
}

// Six inputs must all decode to the same text: UTF-8 with and without a BOM, the same Windows-1252
// bytes without a declaration, with each of the two meta forms, and UTF-16LE with a BOM.
TEST(HtmlReader, EncodingsDecodeToTheSameText) {
  const std::string want = "caf\xc3\xa9 \xe2\x82\xac";
  const std::string cases[] = {
      "<p>caf\xc3\xa9 \xe2\x82\xac</p>",
      "\xef\xbb\xbf<p>caf\xc3\xa9 \xe2\x82\xac</p>",
      "<p>caf\xe9 \x80</p>",
      "<meta charset=\"windows-1252\"><p>caf\xe9 \x80</p>",
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\"><p>caf\xe9 "
      "\x80</p>",
      std::string("\xff\xfe<\0p\0>\0c\0a\0f\0\xe9\0 \0\xac\x20", 20),
  };
  for (const std::string& html : cases) {
    TWPRTFTextIo doc;
    EXPECT_EQ(LoadHtml(doc, html), wpioOK);
    EXPECT_EQ(Texts(doc), want);
  }
}

// Tags left open at the end of input are closed quietly. The load is Clean, and the text read so
// far is kept, even inside a half-finished cell.
TEST(HtmlReader, ATruncatedFileShowsWhatItHas) {
  TWPRTFTextIo doc;
  EXPECT_EQ(LoadHtml(doc, "<html><body><p>Hello <b>wor"), wpioOK);
  EXPECT_EQ(Texts(doc), "Hello wor");
  EXPECT_EQ(doc.LastLoad.Outcome, TWPLoadOutcome::Clean);
  TWPRTFTextIo table;
  EXPECT_EQ(LoadHtml(table, "<table><tr><td>one</td><td>tw"), wpioOK);
  EXPECT_NE(Texts(table).find("tw"), std::string::npos) << Texts(table);
}

// A NUL followed by more content stops reading. The result is wpioIncomplete with a message and a
// Recovered outcome. NULs that only pad the end are no error.
TEST(HtmlReader, NulEndsTheTextAndIsReported) {
  TWPRTFTextIo doc;
  EXPECT_EQ(LoadHtml(doc, std::string("<p>a</p>\0<p>b</p>", 17)), wpioIncomplete);
  EXPECT_EQ(Texts(doc), "a");
  EXPECT_FALSE(doc.LastReadMessage.empty());
  EXPECT_EQ(doc.LastLoad.Outcome, TWPLoadOutcome::Recovered) << "shown, with text maybe missing";
  TWPRTFTextIo trailing;
  EXPECT_EQ(LoadHtml(trailing, std::string("<p>a</p>\0\0", 10)), wpioOK);
}

// With fragment comments present, the text between them is taken. Otherwise the offsets are used,
// or the span from <HTML to </HTML>. Input stops at a NUL. Offsets that point past the data or run
// backwards return the input unchanged.
TEST(HtmlReader, ClipboardDataReadsItsFragment) {
  const std::string header =
      "Version:0.9\r\nStartHTML:0000000105\r\nEndHTML:0000000200\r\n"
      "StartFragment:0000000141\r\nEndFragment:0000000160\r\n";
  EXPECT_EQ(
      TWPHTMLReader::ClipboardFragment(
          header + "<html><body><!--StartFragment--><b>x</b><!--EndFragment--></body></html>"),
      "<b>x</b>");
  // The 26-byte StartFragment line and the 24-byte EndFragment line put <html> at 50, so the
  // fragment runs from 56 to 64, exactly '<b>y</b>'.
  std::string offsets =
      "StartFragment:0000000056\r\nEndFragment:0000000064\r\n<html><b>y</b></html>";
  EXPECT_EQ(TWPHTMLReader::ClipboardFragment(offsets), "<b>y</b>");
  EXPECT_EQ(TWPHTMLReader::ClipboardFragment("junk<HTML><p>z</p></HTML>junk"),
            "<HTML><p>z</p></HTML>");
  EXPECT_EQ(TWPHTMLReader::ClipboardFragment(std::string("<p>w</p>\0rest", 13)), "<p>w</p>");
  EXPECT_EQ(TWPHTMLReader::ClipboardFragment("StartFragment:99999\r\nEndFragment:5\r\nplain"),
            "StartFragment:99999\r\nEndFragment:5\r\nplain");

  TWPRTFTextIo doc;
  TWPHTMLReader clip;
  clip.Engine = &doc;
  clip.ContinueIn = doc.Active().First();
  // ReadClipboardData reads only the fragment, and its UTF-8 is decoded without any charset
  // declaration.
  EXPECT_EQ(clip.ReadClipboardData(header + "<html><body><!--StartFragment-->caf\xc3\xa9"
                                            "<!--EndFragment--></body></html>"),
            wpioOK);
  EXPECT_EQ(Texts(doc), "caf\xc3\xa9");
}

// Six inputs test the limits. The divs nest 100000 deep and are closed again. Bold, table and list
// markup each nest 100000 levels and are never closed. The stray input closes 100000 italics that
// were never opened. The last has 100000 attributes and one 4 MiB value. Each must load with
// wpioOK.
TEST(HtmlReader, HostileNestingAndSoupLoadInBoundedTime) {
  const int n = 100000;
  std::string divs, bolds, tables, lists, stray, attrs;
  for (int i = 0; i < n; ++i) {
    divs += "<div>";
    bolds += "<b>";
    tables += "<table><tr><td>";
    lists += "<ul><li>";
  }
  divs += "x";
  for (int i = 0; i < n; ++i) divs += "</div>";
  stray = bolds + std::string();
  for (int i = 0; i < n; ++i) stray += "</i>";
  attrs = "<p ";
  for (int i = 0; i < 100000; ++i) attrs += "a" + std::to_string(i) + "=\"v\" ";
  attrs += "title=\"" + std::string(4 << 20, 'q') + "\">y";
  for (const std::string& html : {divs, bolds + "x", tables + "x", lists + "x", stray, attrs}) {
    TWPRTFTextIo doc;
    EXPECT_EQ(LoadHtml(doc, html), wpioOK);
  }
}

}  // namespace
}  // namespace lumaro
