// The RTF writer: what it writes for the cases that matter, and that every text
// it writes is escaped so that names and values never break the file.
#include <gtest/gtest.h>

#include "formats/RtfTestDocs.h"
#include "formats/WPwrtRTF.h"
#include "model/WPStyCol.h"

namespace lumaro {
namespace {

using rtftest::ReadRtf;
using rtftest::WriteRtf;

// Point size 10 is the only attribute these tests set by default; every helper below takes this as
// its attribute unless a test passes its own.
TAttr Plain() {
  TAttr a;
  a.Size = 10;
  return a;
}

// Appends the text at the end of the paragraph with an interned copy of the attribute. The doc
// parameter is not used.
void SetText(TWPRTFText& doc, TParagraph* p, std::u32string_view text, const TAttr& a = Plain()) {
  p->Insert(p->Length(), text, InternAttr(a));
  // The line layout is reset after each insert, so the writer never sees lines laid out for the
  // shorter text.
  p->ResetLines();
  (void)doc;
}

TParagraph* AddPar(TWPRTFText& doc, std::u32string_view text, const TAttr& a = Plain()) {
  TParagraph* last = doc.Body().Last();
  // A fresh document already holds one empty paragraph, so the first call fills it and later calls
  // append after the last one. For example, AddPar "one" then "two" gives exactly two paragraphs,
  // not three.
  TParagraph* p = last->Empty() && doc.Body().Count() == 1
                      ? last
                      : doc.Body().InsertAfter(last, doc.CreateParagraph());
  SetText(doc, p, text, a);
  return p;
}

// Whether the braces of an RTF text balance (escaped braces and \bin data aside).
bool Balanced(const std::string& rtf) {
  // Counts nesting depth. A '}' that takes the depth below zero fails at once, and the text must
  // end at depth zero.
  int depth = 0;
  for (size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      // For \binN, the N bytes after the blank are raw data and may hold any brace. For "\bin3
      // }}}", k stops on the blank and n is 3, so i lands on the last '}' and the loop's ++i steps
      // past all three.
      if (rtf.compare(i, 4, "\\bin") == 0) {
        size_t k = i + 4;
        long n = 0;
        while (k < rtf.size() && isdigit(static_cast<unsigned char>(rtf[k])))
          n = n * 10 + (rtf[k++] - '0');
        i = k + n;  // the blank after the count, then n bytes
        continue;
      }
      ++i;
      continue;
    }
    if (rtf[i] == '{') ++depth;
    if (rtf[i] == '}' && --depth < 0) return false;
  }
  return depth == 0;
}

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  // Each search restarts one past the previous hit, so overlapping matches count too: "aaa" holds
  // "aa" twice.
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// A document with no text still gets the full header and one \pard, but no \par, and the file ends
// in CR LF and the closing brace.
TEST(RtfWriter, EmptyDocument) {
  TWPRTFTextIo doc;
  const std::string rtf = WriteRtf(doc);
  // rfind at position 0 only matches at the very start, so this checks that the header is the
  // file's prefix.
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\deff0\\deftab720", 0), 0u) << rtf;
  EXPECT_NE(rtf.find("\\pard"), std::string::npos);
  EXPECT_EQ(Count(rtf, "\\par\r"), 0u) << "no paragraph end";
  EXPECT_EQ(rtf.substr(rtf.size() - 3), "\r\n}");
  EXPECT_TRUE(Balanced(rtf));
}

// The writer puts \par only between paragraphs. Two paragraphs give one \par, and reading the file
// back gives no empty third paragraph.
TEST(RtfWriter, TheLastParagraphHasNoParagraphEnd) {
  TWPRTFTextIo doc;
  AddPar(doc, U"one");
  AddPar(doc, U"two");
  const std::string rtf = WriteRtf(doc);
  EXPECT_EQ(Count(rtf, "\\par\r\n"), 1u) << rtf;
  TWPRTFTextIo back;
  ASSERT_EQ(ReadRtf(back, rtf), wpioOK);
  EXPECT_EQ(rtftest::TextOf(back), "one\ntwo");
}

TEST(RtfWriter, TextIsEscapedAndEncoded) {
  TWPRTFTextIo doc;
  AddPar(doc, U"{a}\\b \u00e9\u20ac\u4e2d\U0001F600\t\n");
  const std::string rtf = WriteRtf(doc);
  EXPECT_NE(rtf.find("\\{a\\}\\\\b \\'e9\\'80\\u20013\\'3f\\u-10179\\'3f\\u-8704\\'3f\\tab\\line"),
            std::string::npos)
      << rtf;
  TWPRTFTextIo back;
  ASSERT_EQ(ReadRtf(back, rtf), wpioOK);
  EXPECT_EQ(back.PlainText(), U"{a}\\b \u00e9\u20ac\u4e2d\U0001F600\t\n");
}

TEST(RtfWriter, TextInAFontOfAnotherCharacterSetIsWrittenAsUnicode) {
  TWPRTFTextIo doc;
  doc.Header().FontSlot(0).Name = "Arial";
  doc.Header().FontSlot(1).Name = "MS Mincho";
  // Charset 128 gives font 1 a different character set from font 0. The test's own message names
  // code page 932 for it, so a \'e9 byte in this font would read as another character.
  doc.Header().FontSlot(1).Charset = 128;
  TAttr a = Plain();
  a.Font = 1;
  AddPar(doc, U"\u00e9", a);
  const std::string rtf = WriteRtf(doc);
  EXPECT_NE(rtf.find("\\u233\\'3f"), std::string::npos) << "\\'e9 would read as code page 932";
  TWPRTFTextIo back;
  ASSERT_EQ(ReadRtf(back, rtf), wpioOK);
  EXPECT_EQ(back.PlainText(), U"\u00e9");
}

// One string containing the RTF delimiters }, {, \, ; and " is put into every named or valued
// place the writer emits. The file must still balance its braces and must read each value back
// unchanged.
TEST(RtfWriter, NamesAndValuesNeverBreakTheFile) {
  const std::string odd = "a}b{c\\d;e\"f";
  TWPRTFTextIo doc;
  doc.Header().FontSlot(0).Name = odd;
  doc.RTFVariables.SetVariable("Title", odd);
  doc.RTFVariables.SetVariable("Client", odd);
  // Font names, table names, bookmark names and field masks all get the same odd string here.
  const int32_t table = AddTable(doc, odd, "", 0, 0, 0);
  TParagraph* p = AddPar(doc, U"text");
  InsertBookmark(doc, {p, 0}, {p, 4}, odd);
  auto field = std::make_shared<TWPObjectField>();
  field->FieldName = "DATE";
  field->FieldMask = odd;
  InsertObject(doc, p, p->Length(), field);
  TAttr link = Plain();
  link.Style = afsHyperLink;
  TAttr hidden = Plain();
  hidden.Style = afsHidden;
  SetText(doc, p, U"go", link);
  // Hidden text right after hyperlink-styled text is the link's target, so the odd string ends up
  // as the target of "go".
  SetText(doc, p, Utf8ToU32(odd), hidden);
  auto* note = static_cast<TWPFootnoteItem*>(doc.Footnotes.Add());
  note->Text = odd;
  TAttr anchor = Plain();
  anchor.Style = afsIsFootnote;
  anchor.Tag = note->Id;
  SetText(doc, p, U"*", anchor);
  auto* number = doc.NumberStyles.Add();
  number->Style = wp_1;
  number->TextB = odd;
  number->TextA = odd;
  p->NumberStyle = number->Number;
  TParagraph* cell = AddPar(doc, U"cell");
  cell->Flags |= pfCell;
  TWPCell& c = doc.GetCell(cell);
  c.TableNr = table;
  c.Width = 255;
  c.CellName = odd;
  c.CellCommand = odd;
  AddPar(doc, U"after");
  const std::string rtf = WriteRtf(doc);
  EXPECT_TRUE(Balanced(rtf)) << rtf;
  TWPRTFTextIo back;
  ASSERT_EQ(ReadRtf(back, rtf), wpioOK) << back.LastReadMessage;
  EXPECT_EQ(back.Header().Font(0).Name, odd);
  EXPECT_EQ(back.RTFVariables.GetVariable("Title"), odd);
  // The variable is looked up as "client" although it was set as "Client".
  EXPECT_EQ(back.RTFVariables.GetVariable("client"), odd);
  EXPECT_EQ(static_cast<TWPTable*>(back.Tables.Item(0))->Name, odd);
  EXPECT_TRUE(FindBookmark(back, odd));
  const TParagraph& q = *back.Body().First();
  std::string mask, target, footnote;
  for (int32_t i = 0; i < q.Length(); ++i) {
    // The field object and the footnote anchor are found by scanning every position of the first
    // paragraph read back.
    if (auto* f = dynamic_cast<TWPObjectField*>(ObjectAt(back, q, i))) mask = f->FieldMask;
    if (q.Attr(i).Has(afsIsFootnote))
      footnote = static_cast<TWPFootnoteItem*>(back.Footnotes.Find(q.Attr(i).Tag))->Text;
  }
  if (auto link = HyperlinkAt(q, static_cast<int32_t>(q.Text().find(U"go"))))
    target = U32ToUtf8(link->Target);
  EXPECT_EQ(mask, odd);
  EXPECT_EQ(target, odd);
  EXPECT_EQ(footnote, odd);
  const TWPRTFNumberingStyle* s = back.NumberStyles.StyleForParagraph(q);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->TextB, odd);
  EXPECT_EQ(s->TextA, odd);
  const TParagraph& backCell = *back.Body().At(1);
  ASSERT_TRUE(backCell.Cell);
  EXPECT_EQ(backCell.Cell->CellName, odd);
  EXPECT_EQ(backCell.Cell->CellCommand, odd);
}

// Text marked as raw RTF code is written as-is between \wprtf1 and \wprtf0 only when its braces
// balance. Otherwise it is escaped like plain text, so the file still balances and the text reads
// back the same either way.
TEST(RtfWriter, RawRtfCodeIsWrittenOnlyWhenItsBracesBalance) {
  TWPRTFTextIo doc;
  TAttr raw = Plain();
  raw.Style = afsIsRTFCode;
  AddPar(doc, U"{\\b bold}", raw);
  AddPar(doc, U"un}balanced", raw);
  const std::string rtf = WriteRtf(doc);
  EXPECT_NE(rtf.find("\\wprtf1 {\\b bold}\\wprtf0"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("un\\}balanced"), std::string::npos);
  EXPECT_TRUE(Balanced(rtf));
  TWPRTFTextIo back;
  ASSERT_EQ(ReadRtf(back, rtf), wpioOK);
  EXPECT_EQ(rtftest::TextOf(back), "{\\b bold}\nun}balanced");
  // The raw marking survives the round trip for the balanced paragraph.
  EXPECT_TRUE(back.Body().At(0)->Attr(0).Has(afsIsRTFCode));
}

// Runs once with the Word hyperlink format (the default here) and once with it cleared.
TEST(RtfWriter, HyperlinksAsFieldsOrAsDoubleUnderline) {
  for (bool word : {true, false}) {
    TWPRTFTextIo doc;
    if (!word) doc.Header().StoreOptions &= ~soWordHyperLinkFormat;
    TParagraph* p = AddPar(doc, U"see ");
    InsertHyperlink(doc, p, p->Length(), U"here", U"http://example.org/?a=1");
    const std::string rtf = WriteRtf(doc);
    if (word) {
      // With the Word format the link is a HYPERLINK field whose instruction holds the target and
      // whose result holds the text.
      EXPECT_NE(
          rtf.find("{\\field{\\*\\fldinst{ HYPERLINK \"http://example.org/?a=1\"}}{\\fldrslt{"),
          std::string::npos)
          << rtf;
      // The target must appear only inside the field instruction, not also as hidden text.
      EXPECT_EQ(Count(rtf, "http://example.org"), 1u) << "the target is not written again";
    } else {
      EXPECT_NE(rtf.find("\\uldb"), std::string::npos) << rtf;
      EXPECT_NE(rtf.find("\\v"), std::string::npos);
    }
    TWPRTFTextIo back;
    ASSERT_EQ(ReadRtf(back, rtf), wpioOK);
    auto link = HyperlinkAt(*back.Body().First(), 4);
    ASSERT_TRUE(link) << word;
    EXPECT_EQ(link->Text, U"here");
    EXPECT_EQ(link->Target, U"http://example.org/?a=1");
  }
}

// One row of three cells gives one \trowd, one \cellx per cell, and \row only after the last
// \cell.
TEST(RtfWriter, ARowOfThreeCells) {
  TWPRTFTextIo doc;
  ASSERT_TRUE(InsertTable(doc, 3, 1, true, std::vector<std::u32string>{U"a", U"b", U"c"}));
  const std::string rtf = WriteRtf(doc);
  EXPECT_EQ(Count(rtf, "\\trowd"), 1u) << rtf;
  EXPECT_EQ(Count(rtf, "\\cellx"), 3u);
  EXPECT_EQ(Count(rtf, "\\cell}"), 3u);
  EXPECT_EQ(Count(rtf, "\\cell}\\row"), 1u);
  TWPRTFTextIo back;
  ASSERT_EQ(ReadRtf(back, rtf), wpioOK);
  int cells = 0;
  for (int32_t i = 0; i < back.Body().Count(); ++i) cells += back.Body().At(i)->IsCell();
  EXPECT_EQ(cells, 3);
}

// A first-page header needs \titlepg. Once \titlepg is on, the first page uses only its own header
// and footer, so the all-pages footer is also written as \footerf. The all-pages footer itself is
// still written once as \footer.
TEST(RtfWriter, HeadersAndFootersForTheirPages) {
  TWPRTFTextIo doc;
  auto add = [&](TWPPagePropertyRange r, TWPPagePropertyKind k, std::u32string_view text) {
    TWPSpecialTextProperty* item = doc.GetHeaderFooter(r, k);
    TParagraph* p = item->Chain().Append(doc.CreateParagraph());
    SetText(doc, p, text);
  };
  add(wpraOnFirstPage, wpIsHeader, U"first");
  add(wpraOnAllPages, wpIsFooter, U"foot");
  AddPar(doc, U"body");
  const std::string rtf = WriteRtf(doc);
  EXPECT_NE(rtf.find("\\titlepg"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\headerf"), std::string::npos);
  EXPECT_NE(rtf.find("{\\footerf"), std::string::npos) << "the first page shows the footer too";
  EXPECT_NE(rtf.find("{\\footer\\pard"), std::string::npos) << "the footer of all pages stays one";
  TWPRTFTextIo back;
  ASSERT_EQ(ReadRtf(back, rtf), wpioOK);
  EXPECT_TRUE(back.FindHeaderFooter(wpraOnFirstPage, wpIsHeader));
  EXPECT_TRUE(back.FindHeaderFooter(wpraOnAllPages, wpIsFooter));
  EXPECT_EQ(rtftest::TextOf(back), "body");
}

// Font slots 0 and 3 are filled, but the anchor's slot 3 is written as \f1, so the numbers in the
// written font table are not the slot numbers. Size 14 is written as \fs28 because RTF counts half
// points.
TEST(RtfWriter, FootnotesUseTheirOwnFont) {
  TWPRTFTextIo doc;
  doc.Header().FontSlot(0).Name = "Arial";
  doc.Header().FontSlot(3).Name = "Courier New";
  auto* note = static_cast<TWPFootnoteItem*>(doc.Footnotes.Add());
  note->Text = "The note.";
  TAttr anchor = Plain();
  anchor.Font = 3;
  anchor.Size = 14;
  anchor.Style = afsIsFootnote;
  anchor.Tag = note->Id;
  TParagraph* p = AddPar(doc, U"text");
  SetText(doc, p, U"1", anchor);
  const std::string rtf = WriteRtf(doc);
  EXPECT_NE(rtf.find("{\\*\\footnote\\pard\\plain\\f1\\fs28{"), std::string::npos) << rtf;
  // No \lang is expected anywhere in the output.
  EXPECT_EQ(rtf.find("\\lang"), std::string::npos);
  TWPRTFTextIo back;
  ASSERT_EQ(ReadRtf(back, rtf), wpioOK);
  const TParagraph& q = *back.Body().First();
  // Four letters of "text" plus the footnote anchor at index 4.
  ASSERT_EQ(q.Length(), 5);
  EXPECT_TRUE(q.Attr(4).Has(afsIsFootnote));
  EXPECT_EQ(static_cast<TWPFootnoteItem*>(back.Footnotes.Find(q.Attr(4).Tag))->Text, "The note.");
}

TEST(RtfWriter, PicturesInTheOwnFormAndAsRtf) {
  TWPBytes png = EncodePng(TWPImage::Filled(3, 2, MakeArgb(255, 1, 2, 3))).Value();
  // For each write mode, the own form {\*\nalvet is present unless only RTF is asked for. The
  // {\pict\pngblip form is present unless only the own form is asked for.
  for (TWPObjectWriteRTFMode mode : {wobOnlyStandard, wobOnlyRTF, wobBoth}) {
    TWPRTFTextIo doc;
    TParagraph* p = AddPar(doc, U"x");
    auto pic = std::make_shared<TWPOImage>();
    pic->SetPictureBytes(png);
    pic->SetWidthTW(720);
    pic->SetHeightTW(480);
    pic->WriteRTFMode = mode;
    InsertObject(doc, p, 1, pic);
    const std::string rtf = WriteRtf(doc);
    EXPECT_EQ(rtf.find("{\\*\\nalvet") != std::string::npos, mode != wobOnlyRTF) << rtf;
    EXPECT_EQ(rtf.find("{\\pict\\pngblip") != std::string::npos, mode != wobOnlyStandard);
    if (mode != wobOnlyStandard)
      EXPECT_NE(rtf.find("\\picwgoal720\\pichgoal480"), std::string::npos);
    TWPRTFTextIo back;
    ASSERT_EQ(ReadRtf(back, rtf), wpioOK) << back.LastReadMessage;
    const TParagraph& q = *back.Body().First();
    // "x" at index 0 and the picture at index 1. With wobBoth the reader must not make a second
    // object from the other form.
    ASSERT_EQ(q.Length(), 2) << "both forms make one object";
    auto* img = dynamic_cast<TWPOImageObject*>(ObjectAt(back, q, 1));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->Picture().Bytes(), png);
    EXPECT_EQ(img->WidthTW(), 720);
  }
}

// The attached collection's "Heading" becomes style 1. SpaceAfter 120 is written as \sa120 and
// Bold as \b1, and the paragraph refers to it with \s1.
TEST(RtfWriter, StyleSheetWithTheCollection) {
  TWPStyleCollection styles;
  TWPParStyle& heading = styles.Styles().Add("Heading");
  heading.SetValue("SpaceAfter", "120");
  heading.SetValue("Bold", "1");
  TWPRTFTextIo doc;
  doc.StyleLink.Attach(&styles);
  TParagraph* p = AddPar(doc, U"title");
  p->StyleNr = doc.StyleNumber("Heading");
  const std::string rtf = WriteRtf(doc);
  EXPECT_NE(rtf.find("{\\stylesheet{\\s1\\sa120\\b1 Heading;}}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\pard\\s1"), std::string::npos);
  // Detached here so that back can attach its own empty collection. Reading then creates the style
  // in that collection.
  doc.StyleLink.Attach(nullptr);
  TWPStyleCollection fresh;
  TWPRTFTextIo back;
  back.StyleLink.Attach(&fresh);
  ASSERT_EQ(ReadRtf(back, rtf), wpioOK);
  // The style name reads back as "heading" although it was written as "Heading".
  EXPECT_EQ(back.StyleNameOf(back.Body().First()->StyleNr), "heading");
  TWPParStyle* read = fresh.FindStyle("Heading");
  ASSERT_TRUE(read);
  TWPStyleDefinition def;
  ASSERT_TRUE(read->GetDefinition(back, def, false));
  EXPECT_EQ(def.ParTemplate.SpaceAfter, 120);
  // Writing the read document again must give byte for byte the same RTF.
  EXPECT_EQ(WriteRtf(back), rtf) << "the style reads back as it was";
  back.StyleLink.Attach(nullptr);
}

TEST(RtfWriter, OutlineNumberingAsAListTable) {
  TWPRTFTextIo doc;
  TParagraph* p = AddPar(doc, U"chapter");
  p->NumberStyle = doc.NumberStyles.GetLevelStyle(1, 1)->Number;
  // NumberLevel counts from 1 while RTF's \ilvl counts from 0. Level 1 writes \ilvl0 with the text
  // "I.", and level 2 writes \ilvl1 with "A.".
  p->NumberLevel = 1;
  TParagraph* q = AddPar(doc, U"section");
  q->NumberStyle = doc.NumberStyles.GetLevelStyle(1, 2)->Number;
  q->NumberLevel = 2;
  const std::string rtf = WriteRtf(doc);
  // Both paragraphs share one list. The list table, its id and an override mapping that id to \ls1
  // must all be written.
  EXPECT_NE(rtf.find("{\\*\\listtable{\\list\\listtemplateid19690212"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\listid1194737"), std::string::npos);
  EXPECT_NE(
      rtf.find("{\\*\\listoverridetable{\\listoverride\\listid1194737\\listoverridecount0\\ls1}}"),
      std::string::npos);
  EXPECT_NE(rtf.find("{\\listtext\\f0 I.\\tab}\\ls1\\ilvl0"), std::string::npos);
  EXPECT_NE(rtf.find("{\\listtext\\f0 A.\\tab}\\ls1\\ilvl1"), std::string::npos);
  TWPRTFTextIo back;
  ASSERT_EQ(ReadRtf(back, rtf), wpioOK);
  EXPECT_EQ(ParagraphNumberText(*back.Body().At(1), back.NumberStyles), "A.");
}

}  // namespace
}  // namespace lumaro

namespace lumaro {
namespace {

// Every case builds the same document: a colour from the table, an info variable, a header, a
// styled and coloured paragraph starting with a horizontal line object, a cell whose text holds a
// line break, and a last paragraph. Each case then sets or clears one store option.
TEST(RtfWriterOptions, StoreOptionsLeaveOutOrChangeWhatTheySay) {
  struct Case {
    TStoreOptions option;
    bool set;
    std::string without;  // not written with the option
    std::string with;     // written with the option
  };
  // Each row gives the option, whether it is set (true) or cleared (false), text that must then be
  // missing and text that must then appear (empty means no check).
  const Case cases[] = {
      {soNoColorTableInRTF, true, "{\\colortbl", "\\cf17"},
      {soNoPageFormatInRTF, true, "\\paperw", ""},
      {soNoRTFVariables, true, "{\\info", ""},
      {soNoHeaderText, true, "{\\header", ""},
      {soNoStyleTable, true, "{\\stylesheet", ""},
      {soNewParInTableCell, true, "cell\\line", "cell\\par"},
      {soWriteObjectsAsRTFBinary, false, "\\bin", "\\wppict0{110e"},
  };
  for (const Case& c : cases) {
    TWPRTFTextIo doc;
    int color = 0;
    // Passing true adds the colour to the table if missing and returns its index in color.
    doc.Header().FindColor(WPRGB(10, 20, 30), true, color);
    doc.RTFVariables.SetVariable("Title", "t");
    TWPSpecialTextProperty* header = doc.GetHeaderFooter(wpraOnAllPages, wpIsHeader);
    SetText(doc, header->Chain().Append(doc.CreateParagraph()), U"head");
    TAttr coloured = Plain();
    // Only the low byte of the colour index is stored in the attribute.
    coloured.Color = static_cast<uint8_t>(color);
    TParagraph* p = AddPar(doc, U"styled", coloured);
    p->StyleNr = doc.StyleNumber("Body");
    InsertObject(doc, p, 0, std::make_shared<TWPOHorzLine>());
    TParagraph* cell = AddPar(doc, U"cell\ntext");
    cell->Flags |= pfCell;
    doc.GetCell(cell).Width = 255;
    AddPar(doc, U"end");
    if (c.set)
      doc.Header().StoreOptions |= c.option;
    else
      doc.Header().StoreOptions &= ~c.option;
    const std::string rtf = WriteRtf(doc);
    // Missing text is checked for every case, the required text only when one is given.
    EXPECT_EQ(rtf.find(c.without), std::string::npos) << c.without << "\n" << rtf;
    if (!c.with.empty()) EXPECT_NE(rtf.find(c.with), std::string::npos) << c.with << "\n" << rtf;
    TWPRTFTextIo back;
    ASSERT_EQ(ReadRtf(back, rtf), wpioOK) << c.without;
    // substr(1) drops the first character, at the place where the horizontal line object was
    // inserted. The rest of the text must read back the same whatever the option.
    EXPECT_EQ(rtftest::TextOf(back).substr(1), "styled\ncell\ntext\nend") << c.without;
  }
}

}  // namespace
}  // namespace lumaro
