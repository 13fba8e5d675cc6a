// Round trips through the HTML writer and reader: what the writer saves reads back
// with the same paragraphs, text, formatting, links, bookmarks, lists, tables and
// objects; and RTF -> HTML -> RTF keeps what HTML can carry.
#include <gtest/gtest.h>

#include "HtmlTestUtil.h"
#include "model/WPEmObj.h"
#include "model/WPFormCtl.h"
#include "model/WPNumbering.h"
#include "model/WPTextObj.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

using namespace htmltest;

// What HTML keeps of a document, as text: per paragraph its list kind and level,
// its cell structure, and its text in runs of equal bold, italic, underline,
// link and hidden bits; objects by class, bookmarks by name.
// Empty paragraphs at the end are left out: the writer writes nothing for an
// empty last paragraph.
std::string Summary(const TWPRTFText& doc) {
  std::string out;
  int32_t count = doc.Active().Count();
  while (count > 1 && doc.Active().At(count - 1)->Empty() && !doc.Active().At(count - 1)->IsCell())
    --count;
  for (int32_t i = 0; i < count; ++i) {
    const TParagraph& p = *doc.Active().At(i);
    out += "\n";
    if (p.NumberStyle) {
      const TWPRTFNumberingStyle* s = doc.NumberStyles.StyleForParagraph(p);
      out += "list(" + std::to_string(s ? (s->Style == wp_bullet ? 0 : 1) : -1) + "," +
             std::to_string(ParagraphLevel(p)) + ") ";
    }
    if (p.IsCell()) {
      out += "cell(";
      out += (p.Flags & pfCellPrev) ? "<" : "";
      out += (p.Flags & pfCellNext) ? ">" : "";
      if (p.Cell->MergeCount) out += " m" + std::to_string(p.Cell->MergeCount);
      if (p.Cell->RowSpan) out += " r" + std::to_string(p.Cell->RowSpan);
      if (p.Cell->Covered) out += " covered";
      out += ") ";
    }
    WrtStyle last = ~0u;
    for (int32_t k = 0; k < p.Length(); ++k) {
      const TAttr& a = p.Attr(k);
      const char32_t c = p.Char(k);
      if ((a.Style & afsIsObject) && c <= kObjEnd) {
        const TTextObj* ref = doc.ObjectRefs.Ref(a.Tag);
        if (c == kObjStart && ref) out += "{bm " + ref->CodeName + "}";
        if (c == kObjSingle && ref && ref->Obj)
          out += "{" + std::string(ref->Obj->ClassName()) + "}";
        continue;
      }
      const WrtStyle look =
          a.Style & (afsBold | afsItalic | afsUnderline | afsHyperLink | afsHidden);
      if (look != last) {
        out += "[";
        if (look & afsBold) out += 'b';
        if (look & afsItalic) out += 'i';
        if (look & afsUnderline) out += 'u';
        if (look & afsHyperLink) out += 'l';
        if (look & afsHidden) out += 'h';
        out += "]";
        last = look;
      }
      AppendUtf8(c, out);
    }
  }
  return out;
}

TEST(HtmlRoundTrip, WriterOutputReadsBackTheSame) {
  const std::string page =
      "<p>Plain <b>bold</b> <i>italic</i> <u>under <b>both</b></u> "
      "<a href=\"http://example.com/a?b=1&amp;c=2\">a link</a> &lt;tag&gt; caf&eacute;</p>"
      "<div>second <a name=\"m1\">marked</a>   three  blanks</div>"
      "<div></div><div>&nbsp;</div>"
      "<ul><li>one<li>two<ol type=a><li>nested</ol><li>three</ul>"
      "<table border=1><tr><td rowspan=2>r<td colspan=2>wide<tr><td>x<td></table>"
      "<p><input name=n value=\"v&quot;\"><select name=s><option>1<option selected>2</select>"
      "<textarea name=t rows=2 cols=10>text\narea</textarea><hr></p>"
      "<h2>Heading</h2><pre>pre  formatted\n  line</pre>end";
  TWPRTFTextIo first;
  ASSERT_EQ(LoadHtml(first, page), wpioOK);
  const std::string html = SaveHtml(first);
  TWPRTFTextIo second;
  ASSERT_EQ(LoadHtml(second, html), wpioOK);
  EXPECT_EQ(Summary(second), Summary(first)) << html;
  EXPECT_EQ(Texts(second), Texts(first));
  // And once more: the writer's output is stable.
  EXPECT_EQ(SaveHtml(second), html);
}

TEST(HtmlRoundTrip, RtfToHtmlToRtfKeepsWhatHtmlCarries) {
  EnsureStandardFormats();
  const auto& names = TDefaultReaderWriter::Instance();
  if (!TWPIOClassRegistry::Instance().HasReader(names.RTFReader) ||
      !TWPIOClassRegistry::Instance().HasWriter(names.RTFWriter))
    GTEST_SKIP() << "the RTF reader and writer are not registered yet";
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fnil Symbol;}}\n"
      "\\pard Plain {\\b bold} {\\i italic} {\\ul under} \\'e9t\\'e9\\par\n"
      "\\pard See {\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt the "
      "site}}.\\par\n"
      "\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb\\'b7}}"
      "\\fi-360\\li360 first item\\par\n"
      "\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb\\'b7}}"
      "\\fi-360\\li360 second item\\par\n"
      "\\pard\\trowd\\cellx2000\\cellx4000\\intbl A1\\cell B1\\cell\\row\n"
      "\\trowd\\cellx2000\\cellx4000\\intbl A2\\cell B2\\cell\\row\n"
      "\\pard after\\par}";
  auto load = [](TWPRTFTextIo& doc, const std::string& bytes, const char* format) {
    doc.TextLoadFormat = format;
    TWPSpanStream in(bytes);
    return doc.LoadFromStream(in);
  };
  auto save = [](TWPRTFTextIo& doc, const char* format) {
    doc.TextSaveFormat = format;
    TWPMemoryStream out;
    EXPECT_EQ(doc.SaveToStream(out), wpioOK);
    return out.ToString();
  };
  TWPRTFTextIo a, b, c;
  ASSERT_EQ(load(a, rtf, "RTF"), wpioOK) << a.LastReadMessage;
  const std::string html = save(a, "HTML");
  ASSERT_EQ(load(b, html, "HTML"), wpioOK) << b.LastReadMessage;
  const std::string rtf2 = save(b, "RTF");
  ASSERT_EQ(load(c, rtf2, "RTF"), wpioOK) << c.LastReadMessage;
  EXPECT_EQ(Summary(c), Summary(a)) << html << "\n" << rtf2;
}

// Per cell "left+width", rows separated by "|".
std::string CellEdges(const TWPRTFText& doc) {
  std::string out;
  for (int32_t i = 0; i < doc.Active().Count(); ++i) {
    const TParagraph& p = *doc.Active().At(i);
    if (!p.IsCell()) continue;
    if (!out.empty()) out += (p.Flags & pfCellPrev) ? " " : "|";
    out += std::to_string(p.Cell->Left) + "+" + std::to_string(p.Cell->Width);
  }
  return out;
}

TEST(HtmlRoundTrip, RowsWithDifferentEdgesSpanColumnsOfOneGrid) {
  EnsureStandardFormats();
  TWPRTFTextIo rtf;
  rtf.TextLoadFormat = "RTF";
  const std::string bytes =
      test::ReadFile(test::DataDir() / "header-cell-spanning-two-columns.rtf");
  TWPSpanStream in(bytes);
  ASSERT_EQ(rtf.LoadFromStream(in), wpioOK);
  // Edges 6000 | 3000 6000 | 3000 of 9000.
  ASSERT_EQ(CellEdges(rtf), "0+170 170+85|0+85 85+85 170+85|0+85 85+170");
  const std::string html = SaveHtml(rtf);
  // One grid of three columns; every cell spans the columns between its edges.
  EXPECT_NE(html.find("<colgroup><col width=\"33.33%\"><col width=\"33.33%\"><col "
                      "width=\"33.33%\"></colgroup>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("COLSPAN=\"2\" ALIGN=\"CENTER\"><b>Header over two"), std::string::npos)
      << html;
  EXPECT_NE(html.find("COLSPAN=\"2\">e over two"), std::string::npos) << html;
  EXPECT_EQ(html.find("COLSPAN=\"3\""), std::string::npos) << html;
  TWPRTFTextIo back;
  ASSERT_EQ(LoadHtml(back, html), wpioOK);
  EXPECT_EQ(CellEdges(back), CellEdges(rtf)) << html;

  // Edges that no whole percentage gives, a vertical merge over two columns and
  // a row span beside it: read back alike.
  const std::string page =
      "<table border=1><colgroup><col width=\"10.98%\"><col width=\"36.08%\"><col "
      "width=\"52.94%\"></colgroup>"
      "<tr><td colspan=2 rowspan=2>a<td>b<tr><td>c<tr><td>d<td colspan=2>e</table>";
  TWPRTFTextIo first, second;
  ASSERT_EQ(LoadHtml(first, page), wpioOK);
  EXPECT_EQ(CellEdges(first), "0+120 120+135|0+120 120+135|0+28 28+227");
  EXPECT_TRUE(first.Active().At(2)->Cell->Covered) << "one covered cell under both columns";
  const std::string again = SaveHtml(first);
  ASSERT_EQ(LoadHtml(second, again), wpioOK);
  EXPECT_EQ(CellEdges(second), CellEdges(first)) << again;
  EXPECT_EQ(SaveHtml(second), again);
}

}  // namespace
}  // namespace lumaro
