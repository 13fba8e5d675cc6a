// The RTF reader: text decoding, properties, tables, fields, pictures, the
// structured groups, and what it does with damaged and hostile input.
#include <gtest/gtest.h>

#include <memory>

#include "formats/RtfTestDocs.h"
#include "model/WPStyCol.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

using rtftest::ReadRtf;

// Reads an RTF string into a fresh document. It expects the given return code (wpioOK unless told
// otherwise) and checks the model's invariants. On failure it prints the reader's last message and
// the whole input, so a failing case shows what was fed in.
std::unique_ptr<TWPRTFTextIo> Read(const std::string& rtf, int expect = wpioOK) {
  auto doc = std::make_unique<TWPRTFTextIo>();
  EXPECT_EQ(ReadRtf(*doc, rtf), expect) << doc->LastReadMessage << "\n" << rtf;
  EXPECT_TRUE(doc->CheckInvariants()) << rtf;
  return doc;
}

// Returns the text of the read document as UTF-8. Paragraphs are joined by line feeds, as the
// expected strings throughout show.
std::string Text(const std::string& rtf, int expect = wpioOK) {
  return rtftest::TextOf(*Read(rtf, expect));
}

// Dereferences the i-th body paragraph without a range check, so callers must know the paragraph
// exists.
const TParagraph& Par(const TWPRTFText& doc, int i) {
  return *doc.Body().At(i);
}

TEST(RtfReaderText, DecodesEveryWayOfWritingACharacter) {
  struct Case {
    std::string body;  // inside {\rtf1 ...}
    std::string text;  // UTF-8
  };
  const Case cases[] = {
      {"caf\\'e9", "caf\xc3\xa9"},
      {"\\u8364?x",
       "\xe2\x82\xac"
       "x"},  // \uc1: one fallback skipped
      {"\\uc0\\u8364 x",
       "\xe2\x82\xac"
       "x"},
      {"\\uc2\\u12354\\'82\\'a0x",
       "\xe3\x81\x82"
       "x"},                                        // two fallback bytes
      {"\\u-3913?", "\xef\x82\xb7"},                // negative: 16-bit value
      {"\\u-10179?\\u-8704?", "\xf0\x9f\x98\x80"},  // surrogate pair
      {"\\u55357?x",
       "\xef\xbf\xbd"
       "x"},  // lone surrogate
      {"{\\uc1\\u233?}\\u233?", "\xc3\xa9\xc3\xa9"},
      {"\\ansicpg1250 \\'b9", "\xc4\x85"},  // Central European
      {"\\ansicpg1251 \\'e0", "\xd0\xb0"},
      {"\\mac \\'8e", "\xc3\xa9"},
      {"\\ldblquote x\\rdblquote \\lquote y\\rquote",
       "\xe2\x80\x9cx\xe2\x80\x9d\xe2\x80\x98y\xe2\x80\x99"},
      {"\\endash\\emdash\\~\\_\\bullet",
       "\xe2\x80\x93\xe2\x80\x94\xc2\xa0\xe2\x80\x91\xe2\x80\xa2"},
      {"a\\tab b\\line c", "a\tb\nc"},
      {"\\{\\}\\\\", "{}\\"},
      {"a\\-b", "ab"},
      {"x\\'01\\'02\\'03y", "x\x01\x02\x03y"},  // codes 1..3 are no object markers
  };
  // Besides the text, every character of the first paragraph must lack the object flag. This
  // matters most for the \'01..\'03 case, whose bytes must stay plain text.
  for (const Case& c : cases) {
    auto doc = Read("{\\rtf1 " + c.body + "}");
    EXPECT_EQ(rtftest::TextOf(*doc), c.text) << c.body;
    for (int32_t i = 0; i < Par(*doc, 0).Length(); ++i)
      EXPECT_FALSE(Par(*doc, 0).Attr(i).Style & afsIsObject) << c.body;
  }
}

TEST(RtfReaderText, FontsGiveTheCodePageOfTheirText) {
  // cp932 double-byte characters arrive as two escapes, in a Japanese font.
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset128 "
      "\\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}{\\f2\\fcharset238 Arial CE;}{\\f3\\fcharset2 "
      "Symbol;}}"
      "\\f1 \\'82\\'b1\\'82\\'ea\\f0  \\'e9\\f2\\'b9\\f3\\'b7\\u-3913?}";
  // The same \'hh pairs also appear inside the font table as the name of font 1.
  auto doc = Read(rtf);
  EXPECT_EQ(rtftest::TextOf(*doc), "\xe3\x81\x93\xe3\x82\x8c \xc3\xa9\xc4\x85\xc2\xb7\xc2\xb7");
  // The Japanese font's name is decoded in its own code page.
  EXPECT_EQ(doc->Header().Font(Par(*doc, 0).Attr(0).Font).Name,
            "\xef\xbc\xad\xef\xbc\xb3 \xe6\x98\x8e\xe6\x9c\x9d");
  EXPECT_EQ(doc->Header().Font(Par(*doc, 0).Attr(0).Font).Charset, 128);
}

TEST(RtfReaderText, BackslashBeforeALineEndIsAParagraphEnd) {
  // Covers both a backslash before CR LF and a backslash before a bare LF. Each gives a paragraph
  // end.
  EXPECT_EQ(Text("{\\rtf1 a\\\r\nb\\\nc}"), "a\nb\nc");
}

// The unknown word, the unknown \* destination with its nested {y}, and the plain group {\foo d}
// are checked together. Only "b", "c" and "d" outside the skipped destination survive beside "a".
TEST(RtfReaderText, UnknownWordsAndDestinations) {
  // An unknown word is ignored; an unknown \* destination is skipped with its groups.
  EXPECT_EQ(Text("{\\rtf1 a\\unknownword b{\\*\\unknown x{y}z}c{\\foo d}}"), "abcd");
  // \bin3 counts three raw bytes after its delimiter space, so "}}}" is data inside \themedata.
  // The fourth brace closes that group, and only "x" remains as text.
  EXPECT_EQ(Text("{\\rtf1 {\\*\\generator w}{\\*\\themedata 0a\\bin3 }}}}x}"), "x");
}

// Fixtures of faults met in files of other programs.
std::unique_ptr<TWPRTFTextIo> ReadFixture(const std::string& name) {
  // Fixtures come from the test data directory. An empty read means the file is missing, reported
  // before parsing starts.
  const std::string rtf = test::ReadFile(test::DataDir() / name);
  EXPECT_FALSE(rtf.empty()) << name;
  // A fixture must load with outcome Clean. Mending or losing anything fails the test, so these
  // files check plain reading, not repairs.
  auto doc = Read(rtf);
  EXPECT_EQ(doc->LastLoad.Outcome, TWPLoadOutcome::Clean)
      << name << ": " << doc->LastLoad.Summary();
  return doc;
}

TEST(RtfReaderText, TabBytesAreTabsAndCountAsFallbackCharacters) {
  // The tab bytes in the fixture must come out as tabs, and the "8804" after the non-ASCII
  // character must stay in the expected text.
  auto doc = ReadFixture("tab-bytes-are-tabs.rtf");
  EXPECT_EQ(rtftest::TextOf(*doc),
            "x\xe2\x89\xa4"
            "8804\nname\tvalue\n");
  // A tab byte in a group of its own and in a word's delimiter place.
  EXPECT_EQ(Text("{\\rtf1 a\t{\\b\tb}\\uc2\\u233\t\tc}"),
            "a\t\tb\xc3\xa9"
            "c");
  // Tabs that indent the lines of a style sheet or a field instruction are no part of them.
  auto indented = Read(
      "{\\rtf1{\\stylesheet\n\t{\\s0 Normal;}\n\t{\\s1 heading 1;}}"
      "{\\field{\\*\\fldinst\t HYPERLINK \"http://x.org/\"}{\\fldrslt link}}}");
  // The first four characters are the field result. Tabs that indent the style sheet or the
  // instruction neither appear in the text nor break the HYPERLINK.
  EXPECT_EQ(rtftest::TextOf(*indented).substr(0, 4), "link");
  // The result keeps the link flag, so the instruction was still recognised after the leading tab.
  EXPECT_TRUE(Par(*indented, 0).Attr(0).Has(afsHyperLink));
}

TEST(RtfReaderText, KnownDestinationsWithoutStarAreSkipped) {
  // The fixture holds known destinations written without \*. They are skipped like starred ones,
  // leaving only the body paragraph.
  auto doc = ReadFixture("known-destinations-without-star.rtf");
  EXPECT_EQ(rtftest::TextOf(*doc), "Body text\n");
  // Groups that do hold document text stay: field results, shape results, objects.
  EXPECT_EQ(
      Text("{\\rtf1 {\\field{\\*\\fldinst PAGEX}{\\fldrslt r}}{\\shp{\\*\\shpinst x}{\\shprslt s}}"
           "{\\object{\\*\\objdata 00}{\\result o}}}"),
      "rso");
}

TEST(RtfReaderNumbering, NumberTextStaysWhereTheParagraphGetsNoNumbering) {
  // The fixture's paragraphs refer to lists the file never defines. The \listtext numbers
  // therefore stay as ordinary text with a tab.
  auto doc = ReadFixture("listtext-of-undefined-list.rtf");
  EXPECT_EQ(rtftest::TextOf(*doc), "1.\tFirst\n2.\tSecond\na)\tOld style\n");
  // None of the three paragraphs gets a numbering style.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Par(*doc, i).NumberStyle, 0);
  // With the list defined, the paragraph is numbered and the text is dropped.
  auto listed = Read(
      "{\\rtf1{\\*\\listtable{\\list\\listid7{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}"
      "{\\levelnumbers\\'01;}}}}{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}"
      "\\pard{\\listtext 1.\\tab}\\ls1 First\\par}");
  // Once \ls1 resolves through the override table to list 7, the paragraph is numbered. Its
  // \listtext "1.\tab" is dropped, so only "First" is left.
  EXPECT_EQ(rtftest::TextOf(*listed), "First\n");
  // A non-zero number style shows the definition was attached.
  EXPECT_NE(Par(*listed, 0).NumberStyle, 0);
  // The old \pn syntax behaves the same: with a \pn definition present, the \pntext group is
  // dropped.
  auto pn = Read("{\\rtf1\\pard{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}Old\\par}");
  EXPECT_EQ(rtftest::TextOf(*pn), "Old\n");
}

TEST(RtfReaderFonts, MissingFacesKeepTheirFamilyFromTheFontTable) {
  // The fixture names fonts that are not installed. Their family must come from the font table's
  // family words or PANOSE data, not from a look-up of the face.
  auto doc = ReadFixture("font-family-fallbacks.rtf");
  const TTextHeader& h = doc->Header();
  // Searches every font slot for the name. A missing name records a failure and returns -1, so the
  // comparison after it fails too.
  auto family = [&](const std::string& name) {
    for (int i = 0; i < kMaxFonts; ++i)
      if (h.Font(i).Name == name) return h.Font(i).Family;
    ADD_FAILURE() << name << " is not in the font table";
    return -1;
  };
  EXPECT_EQ(family("Times New Roman CYR"), 0x10);
  EXPECT_EQ(family("Zzyzx Book"), 0x10) << "PANOSE serif";
  EXPECT_EQ(family("Zzyzx Grotesk"), 0x20) << "PANOSE sans serif";
  EXPECT_EQ(family("Zzyzx Typewriter"), 0x30) << "PANOSE monospaced";
  EXPECT_EQ(family("Zzyzx Mono"), 0x30);
  EXPECT_EQ(family("Arial CE"), 0x20);
  EXPECT_EQ(rtftest::TextOf(*doc), "cyr book grotesk typewriter mono ce\n");
}

// The attributes are checked by character index, one character per letter A to J.
TEST(RtfReaderCharacters, PropertiesSetTheAttribute) {
  // \plain resets character formatting between groups of tests. Without it, the later checks on
  // whole Style values would also see the earlier flags.
  auto doc = Read(
      "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red255\\green0\\blue0;}"
      "\\fs A\\fs23 B\\b\\i\\ul\\strike C\\plain\\uldb D\\v E\\plain\\shad F\\plain\\super G\\sub H"
      "\\plain\\f1\\cf1\\cb1 I\\plain\\up6 J}");
  // The whole input has no \par, so all ten characters sit in paragraph 0.
  const TParagraph& p = Par(*doc, 0);
  // \fs without a parameter gives 50. \fs23 (23 half-points) is stored as 11.
  EXPECT_EQ(p.Attr(0).Size, 50) << "\\fs without parameter";
  EXPECT_EQ(p.Attr(1).Size, 11);
  EXPECT_TRUE(p.Attr(2).Has(afsBold | afsItalic | afsUnderline | afsStrikeOut));
  EXPECT_EQ(p.Attr(2).Style & (afsBold | afsItalic | afsUnderline | afsStrikeOut),
            afsBold | afsItalic | afsUnderline | afsStrikeOut);
  EXPECT_EQ(p.Attr(3).Style, afsHyperLink);
  EXPECT_EQ(p.Attr(4).Style, afsHyperLink | afsHidden);
  EXPECT_EQ(p.Attr(5).Style, afsProtected);
  EXPECT_EQ(p.Attr(6).Style, afsSuper);
  EXPECT_EQ(p.Attr(7).Style, afsSub) << "subscript replaces superscript";
  EXPECT_EQ(doc->Header().Font(p.Attr(8).Font).Name, "Courier New");
  // \cf1 points to the first real colour-table entry, red.
  const TWPColorEntry& red = doc->Header().ColorEntry(p.Attr(8).Color);
  EXPECT_EQ(red.R, 255);
  // \cb1 gives the same colour index as \cf1 because both refer to the same table entry.
  EXPECT_EQ(p.Attr(8).BGColor, p.Attr(8).Color);
  EXPECT_EQ(p.Attr(9).Style, afsSuper);
}

// The table contains cases that must not map one-to-one: a lowercase "symbol" with \fcharset0, an
// unused font, a duplicate Arial, and several colour entries.
TEST(RtfReaderTables, FontAndColourTables) {
  auto doc = Read(
      "{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fcharset0 symbol;}{\\f2 "
      "Unused;}{\\f5\\fcharset0 Arial;}}"
      "{\\colortbl;\\red255\\green0\\blue0;\\red250\\green0\\blue0;\\red0\\green0\\blue0;}"
      "\\f1\\cf1 a\\f5\\cf2 b\\cf3 c\\cf0 d}");
  const TTextHeader& h = doc->Header();
  const TParagraph& p = Par(*doc, 0);
  // The lowercase "symbol" declared with \fcharset0 still ends up with charset 2.
  EXPECT_EQ(h.Font(p.Attr(0).Font).Charset, 2) << "Symbol is always a symbol font";
  // \f5 names Arial with the same charset as \f0, so both share slot 0.
  EXPECT_EQ(p.Attr(1).Font, 0) << "an equal font is the same slot";
  EXPECT_EQ(h.Font(0).Family, 0x20);
  // Only fonts the text uses are kept, so "Unused" (\f2) is in no slot.
  for (int i = 0; i < kMaxFonts; ++i) EXPECT_NE(h.Font(i).Name, "Unused") << "unused fonts go";
  EXPECT_EQ(p.Attr(0).Color, 1) << "red is the fixed colour 1";
  // Colour 250,0,0 gets its own entry rather than being merged with the red 255,0,0.
  const TWPColorEntry& near = h.ColorEntry(p.Attr(1).Color);
  EXPECT_EQ(near.R, 250) << "a colour keeps its exact value";
  EXPECT_EQ(p.Attr(2).Color, 0) << "black and the empty first entry are the automatic colour";
  EXPECT_EQ(p.Attr(3).Color, 0);
}

// The page is 12240 twips wide with 1000-twip margins, giving a text width of 10240. The right tab
// at 10200 is 40 twips from that edge.
TEST(RtfReaderParagraphs, PropertiesAndTheirLimits) {
  auto doc = Read(
      "{\\rtf1\\paperw12240\\margl1000\\margr1000"
      "\\pard\\li-300\\ri-50\\fi-200\\sb120\\sa60\\sl-480\\qc\\keep\\keepn\\tx720\\tqr\\tx10200 "
      "a\\par"
      "\\pard\\sl360\\slmult1\\qj\\brdrt\\brdrs\\brdrcf1\\brdrbar\\brdrw20\\brsp40\\shading3000\\cb"
      "pat2\\cfpat8 b\\par"
      "\\pard\\qr\\wpparid7\\wplevel3\\wpparhide\\wpparnowwrap\\wpparprot\\wpnoparlines\\wpmergesta"
      "rt c\\par "
      "d}");
  // Negative left and right indents end up at 0, while the negative first-line indent (-200) and
  // the exact line spacing (-480) stay.
  const TParagraph& a = Par(*doc, 0);
  EXPECT_EQ(a.IndentLeft, 0) << "negative left indent gives 0";
  EXPECT_EQ(a.IndentRight, 0) << "the right indent is clamped at 0 after reading";
  EXPECT_EQ(a.IndentFirst, -200);
  EXPECT_EQ(a.SpaceBefore, 120);
  EXPECT_EQ(a.SpaceAfter, 60);
  EXPECT_EQ(a.SpaceBetween, -480);
  EXPECT_EQ(a.Alignment, paralCenter);
  EXPECT_TRUE(a.Flags & pfKeep);
  EXPECT_TRUE(a.Flags & pfKeepNext) << "keep-with-next is kept";
  const TTextHeader& h = doc->Header();
  // Tab stops live in header slots. The paragraph only marks which slots it uses, so positions and
  // kinds are collected from the header and sorted before comparing.
  std::vector<std::pair<int32_t, int>> tabs;
  for (int slot = 0; slot < kMaxTabs; ++slot)
    if (a.TabSet.Has(slot)) tabs.emplace_back(h.TabPos(slot), h.TabKind(slot));
  std::sort(tabs.begin(), tabs.end());
  // \tx720 gives a left tab (kind 0) and \tqr\tx10200 a right tab (kind 1).
  EXPECT_EQ(tabs, (std::vector<std::pair<int32_t, int>>{{720, 0}, {10200, 1}}))
      << "a right tab near the edge stays where it is";
  const TParagraph& b = Par(*doc, 1);
  EXPECT_TRUE(b.Flags & pfMultSpace);
  EXPECT_EQ(b.Alignment, paralBlock);
  EXPECT_TRUE(b.Border.Lines & brdTop);
  EXPECT_TRUE(b.Border.Kind & 4) << "bar borders are kept";
  EXPECT_EQ(b.Border.Width, 20);
  // \brsp40 is stored as 2.
  EXPECT_EQ(b.Border.Space, 2);
  // \shading3000 is stored as 70, and in the table test below \clshdng5000 is stored as 50.
  EXPECT_EQ(b.ParShading, 70);
  // Both \cbpat2 and \cfpat8 are given; the paragraph colour is the background one.
  EXPECT_EQ(b.ParColor, 2) << "the background colour wins";
  EXPECT_TRUE(b.TabSet.Empty()) << "\\pard clears the tabs";
  EXPECT_FALSE(b.Flags & (pfKeep | pfKeepNext)) << "flags belong to one paragraph";
  const TParagraph& c = Par(*doc, 2);
  EXPECT_EQ(c.ParId, 7);
  EXPECT_EQ(c.OutlineLevel, 3);
  EXPECT_EQ(c.Flags & (pfHidden | pfNoWordWrap | pfProtected | pfNoParLines | pfMergeStart),
            pfHidden | pfNoWordWrap | pfProtected | pfNoParLines | pfMergeStart);
  // "d" follows the last \par with no new \pard, so it keeps the right alignment set for "c".
  EXPECT_EQ(Par(*doc, 3).Alignment, paralRight) << "the last paragraph keeps the template";
}

TEST(RtfReaderParagraphs, PageBreaks) {
  // \page inside a paragraph splits it and flags the part after the break. \page at the start of
  // an empty line flags that paragraph. \sect also starts a flagged paragraph, giving four in all.
  auto doc = Read("{\\rtf1 a\\page b\\par\\page c\\sect d}");
  ASSERT_EQ(doc->Body().Count(), 4);
  EXPECT_EQ(rtftest::TextOf(*doc), "a\nb\nc\nd");
  EXPECT_FALSE(Par(*doc, 0).Flags & pfPageBreak);
  EXPECT_TRUE(Par(*doc, 1).Flags & pfPageBreak);
  EXPECT_TRUE(Par(*doc, 2).Flags & pfPageBreak) << "at the start of an empty line";
  EXPECT_TRUE(Par(*doc, 3).Flags & pfPageBreak);
}

TEST(RtfReaderPage, PageValuesThatMakeNoSenseAreIgnored) {
  struct Case {
    std::string words;
    int32_t width, left, right;
  };
  // A default header supplies the values expected whenever the page words are rejected.
  const TTextHeader fresh;
  // In the third case, margins of 3000 + 3000 exceed the 5000 width, so the margins are dropped
  // while the width stays. A negative margin, a zero width and an overflowing width are rejected
  // too.
  const Case cases[] = {
      {"\\paperw11906\\paperh16838\\margl0\\margr567", 11906, 0, 567},
      {"\\paperw0\\paperh-5", fresh.PageWidth(), fresh.LeftMargin(), fresh.RightMargin()},
      {"\\paperw5000\\paperh8000\\margl3000\\margr3000", 5000, fresh.LeftMargin(),
       fresh.RightMargin()},
      {"\\paperw5000\\paperh8000\\margl-10", 5000, fresh.LeftMargin(), fresh.RightMargin()},
      {"\\paperw99999999999", fresh.PageWidth(), fresh.LeftMargin(), fresh.RightMargin()},
  };
  for (const Case& c : cases) {
    auto doc = Read("{\\rtf1" + c.words + " x}");
    EXPECT_EQ(doc->Header().PageWidth(), c.width) << c.words;
    EXPECT_EQ(doc->Header().LeftMargin(), c.left) << c.words;
    EXPECT_EQ(doc->Header().RightMargin(), c.right) << c.words;
  }
  // Landscape: the RTF page is the page as laid out.
  auto doc = Read("{\\rtf1\\landscape\\paperw16838\\paperh11906 x}");
  EXPECT_TRUE(doc->Header().Landscape());
  EXPECT_EQ(doc->Header().LayoutWidth(), 16838);
  EXPECT_EQ(doc->Header().PageWidth(), 11906);
  // Nonsense tab stops and default tabs are ignored too.
  doc = Read("{\\rtf1\\deftab0\\pard\\tx-5\\tx0 x}");
  EXPECT_EQ(doc->Header().DefaultTabstop(), 720);
  EXPECT_TRUE(Par(*doc, 0).TabSet.Empty());
}

TEST(RtfReaderTablesOfCells, RowsBecomeCellParagraphs) {
  // Row 1 has edges at 2000, 4000 and 5000, and its third cell carries the vertical alignment,
  // shading and top border. Row 2 has no \trowd of its own, so it reuses row 1's definition.
  auto doc = Read(
      "{\\rtf1\\paperw12000\\margl1000\\margr1000"
      "\\trowd\\trleft0\\cellx2000\\cellx4000\\clvertalb\\clcbpat1\\clshdng5000\\clbrdrt\\brdrs\\ce"
      "llx5000"
      "\\pard\\intbl A\\par two\\cell B\\cell C\\cell\\row"
      "\\pard\\intbl D\\cell E\\cell F\\cell\\row\\pard after\\par}");
  const TWPParagraphChain& body = doc->Body();
  // Seven paragraphs hold text; the \par after "after" adds an empty eighth, which the trailing
  // line feed in the text reflects.
  ASSERT_EQ(body.Count(), 8);
  EXPECT_EQ(rtftest::TextOf(*doc), "A\ntwo\nB\nC\nD\nE\nF\nafter\n");
  const TParagraph& a = *body.At(0);
  EXPECT_TRUE(a.IsCell());
  EXPECT_EQ(a.Text(), U"A\ntwo") << "\\par in a cell is a line break";
  EXPECT_TRUE(a.Flags & pfCellNext);
  EXPECT_FALSE(a.Flags & pfCellPrev);
  // Widths are 255ths of the widest row: 2000, 2000 and 1000 of 5000 twips.
  EXPECT_EQ(a.Cell->Width, 102);
  EXPECT_EQ(body.At(1)->Cell->Width, 102);
  EXPECT_EQ(body.At(1)->Cell->Left, 102);
  EXPECT_EQ(body.At(2)->Cell->Width, 51);
  const TParagraph& c = *body.At(2);
  EXPECT_TRUE(c.Flags & pfCellPrev);
  EXPECT_FALSE(c.Flags & pfCellNext) << "\\row ends the row";
  EXPECT_TRUE(c.Flags & pfCellVBottom);
  EXPECT_TRUE(c.Border.Lines & brdTop);
  EXPECT_EQ(c.ParShading, 50);
  EXPECT_EQ(c.Cell->TableNr, a.Cell->TableNr);
  EXPECT_EQ(body.At(3)->Cell->TableNr, a.Cell->TableNr) << "the next row is the same table";
  // Index 6 is "after", the paragraph that follows the table.
  EXPECT_FALSE(body.At(6)->IsCell());
  // Cells without \intbl, a row without cells, \cellx equal to \trleft.
  doc = Read("{\\rtf1\\trowd \\row\\cellx1000\\cellx2000 AAA \\cell BBB \\cell\\row}");
  EXPECT_EQ(rtftest::TextOf(*doc), "AAA \nBBB ");
  EXPECT_TRUE(Par(*doc, 0).IsCell());
  // A cell whose edge equals \trleft spans zero twips and gets the fallback width 10.
  doc = Read("{\\rtf1\\trowd\\trleft500\\cellx500\\pard\\intbl x\\cell\\row}");
  EXPECT_EQ(Par(*doc, 0).Cell->Width, 10);
  // A new table ends a row that was never ended.
  doc = Read(
      "{\\rtf1\\trowd\\cellx1000\\intbl a\\cell{\\*\\wptable T}\\trowd\\cellx2000\\intbl "
      "b\\cell\\row}");
  ASSERT_TRUE(Par(*doc, 1).IsCell());
  EXPECT_FALSE(Par(*doc, 0).Flags & pfCellNext);
  EXPECT_FALSE(Par(*doc, 1).Flags & pfCellPrev);
  EXPECT_NE(Par(*doc, 0).Cell->TableNr, Par(*doc, 1).Cell->TableNr);
  EXPECT_EQ(Par(*doc, 1).Cell->Left, 0);
}

TEST(RtfReaderTablesOfCells, VerticalMergesGiveRowSpansAndCoveredCells) {
  // Per cell: its row span, or "c" when covered, or "-".
  auto spans = [](const std::string& rtf) {
    auto doc = Read(rtf);
    std::string out;
    for (int32_t i = 0; i < doc->Body().Count(); ++i) {
      const TParagraph& p = Par(*doc, i);
      if (!p.IsCell()) continue;
      if (i > 0 && !(p.Flags & pfCellPrev)) out += '|';
      out += p.Cell->Covered ? "c" : p.Cell->RowSpan ? std::to_string(p.Cell->RowSpan) : "-";
    }
    return out;
  };
  // Three row shapes of two cells each: a merge start in column 1, a covered cell in column 1, and
  // no merge.
  const std::string merged = "\\trowd\\clvmgf\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row";
  const std::string covered = "\\trowd\\clvmrg\\cellx1000\\cellx2000\\intbl \\cell d\\cell\\row";
  const std::string plain = "\\trowd\\cellx1000\\cellx2000\\intbl e\\cell f\\cell\\row";
  const struct {
    std::string rtf, spans;
  } cases[] = {
      {merged + covered + covered, "2-|c-|c-"},
      // A covered cell without a first cell above stays as it is written.
      {merged + covered + plain + covered, "1-|c-|--|c-"},
      // The merge ends with the table, and a first cell alone spans one row.
      {merged + covered + "{\\*\\wptable T}" + covered, "1-|c-|c-"},
      {merged + plain, "1-|--"},
      // Covered cells count only at the first cell's left edge.
      {merged + "\\trowd\\cellx1000\\clvmrg\\cellx2000\\intbl x\\cell \\cell\\row", "1-|-c"},
      {"\\trowd\\cellx1000\\clvmgf\\cellx2000\\intbl a\\cell b\\cell\\row"
       "\\trowd\\cellx1000\\clvmrg\\cellx2000\\intbl c\\cell \\cell\\row",
       "-1|-c"},
  };
  // Each case is wrapped in {\rtf1 ...}. The last case puts \clvmgf on the second edge, so the
  // span lands in column 2.
  for (const auto& c : cases) EXPECT_EQ(spans("{\\rtf1" + c.rtf + "}"), c.spans) << c.rtf;
}

TEST(RtfReaderTablesOfCells, HtmlRowSpansSurviveRtf) {
  // The HTML table has row spans of 3, 2 and 9 (one more than the rows left) and a column span.
  const std::string page =
      "<table border=1><tr><td rowspan=3>a<td>b<td rowspan=2 colspan=2>c"
      "<tr><td>d<tr><td>e<td>f<td>g<tr><td>h<td rowspan=9>i<td>j</table>";
  EnsureStandardFormats();
  TWPRTFTextIo html;
  html.TextLoadFormat = "HTML";
  TWPSpanStream in(page);
  // The table is first loaded from HTML. Its cells, written as RTF and read back, must give the
  // same spans and covered marks.
  ASSERT_EQ(html.LoadFromStream(in), wpioOK);
  auto spans = [](const TWPRTFText& doc) {
    std::string out;
    for (int32_t i = 0; i < doc.Body().Count(); ++i)
      if (const TWPCell* c = Par(doc, i).Cell.get())
        out += std::to_string(c->RowSpan) + (c->Covered ? "c " : " ");
    return out;
  };
  // Requires at least one span of 2, so the round trip is compared on merged cells and not only on
  // plain ones.
  ASSERT_NE(spans(html).find("2 "), std::string::npos) << spans(html);
  TWPRTFTextIo back;
  ASSERT_EQ(ReadRtf(back, rtftest::WriteRtf(html)), wpioOK);
  EXPECT_EQ(spans(back), spans(html));
  // Both documents are then saved as HTML. The outputs must match exactly, and the original must
  // keep ROWSPAN="3".
  html.TextSaveFormat = back.TextSaveFormat = "HTML";
  TWPMemoryStream a, b;
  ASSERT_EQ(html.SaveToStream(a), wpioOK);
  ASSERT_EQ(back.SaveToStream(b), wpioOK);
  EXPECT_NE(a.ToString().find("ROWSPAN=\"3\""), std::string::npos);
  EXPECT_EQ(b.ToString(), a.ToString());
}

// The fields are separated by '|' so their positions in the single paragraph can be found. \chpgn
// at the end stands alone, outside any field.
TEST(RtfReaderFields, FieldsBecomeLinksInsertPointsSymbolsAndFieldObjects) {
  auto doc = Read(
      "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Symbol;}}"
      "{\\field{\\*\\fldinst{ HYPERLINK \"http://x.org/a b\"}}{\\fldrslt{\\ul go}}}|"
      "{\\field{\\*\\fldinst MERGEFIELD Name}{\\fldrslt \\'abName\\'bb}}|"
      "{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\" \\\\s 12}{\\fldrslt \\'b7}}|"
      "{\\field{\\*\\fldinst{PAGE}}{\\fldrslt 7}}|"
      "{\\field{\\*\\fldinst DATE \\\\@ \"yyyy\"}{\\fldrslt 2001}}|"
      "{\\field{\\*\\fldinst TOC \\\\o}{\\fldrslt Contents}}|\\chpgn}");
  const TParagraph& p = Par(*doc, 0);
  const std::u32string text(p.Text());
  EXPECT_EQ(text.substr(0, 21), U"gohttp://x.org/a b|\u00abN");
  EXPECT_TRUE(p.Attr(0).Has(afsHyperLink));
  EXPECT_FALSE(p.Attr(0).Has(afsHidden));
  // Index 2 is the first target character. It is hidden and carries no link flag, unlike the
  // visible result at index 0.
  EXPECT_TRUE(p.Attr(2).Has(afsHidden));
  EXPECT_FALSE(p.Attr(2).Has(afsHyperLink));
  const int32_t marker = static_cast<int32_t>(text.find(U'\u00ab'));
  EXPECT_TRUE(p.Attr(marker).Has(afsIsInsertpoint));
  EXPECT_TRUE(p.Attr(marker + 1).Has(afsAutomatic));
  // The insert point's tag leads to the item holding the merge field's name.
  auto* ip = static_cast<TWPInsertpointItem*>(doc->Insertpoints.Find(p.Attr(marker).Tag));
  ASSERT_TRUE(ip);
  EXPECT_EQ(ip->Name, "Name");
  // The SYMBOL field's character 183 carries the font and size from \f "Symbol" and \s 12.
  const int32_t symbol = static_cast<int32_t>(text.find(U'\u00b7'));
  ASSERT_GE(symbol, 0);
  EXPECT_EQ(doc->Header().Font(p.Attr(symbol).Font).Name, "Symbol");
  EXPECT_EQ(p.Attr(symbol).Size, 12);
  EXPECT_EQ(text.find(U"\u00b7\u00b7"), std::u32string::npos)
      << "the symbol's result is not repeated";
  // Collects every field object in the paragraph as name/mask, in text order.
  std::vector<std::string> fields;
  for (int32_t i = 0; i < p.Length(); ++i)
    if (auto* f = dynamic_cast<TWPObjectField*>(ObjectAt(*doc, p, i)))
      fields.push_back(f->FieldName + "/" + f->FieldMask);
  // PAGE, DATE with its \@ mask, and \chpgn as a second PAGE become objects. TOC does not.
  EXPECT_EQ(fields, (std::vector<std::string>{"PAGE/", "DATE/yyyy", "PAGE/"}))
      << "\\chpgn is a page number";
  EXPECT_NE(text.find(U"Contents"), std::u32string::npos) << "the result of other fields stays";
  EXPECT_EQ(text.find(U"7"), std::u32string::npos) << "a page field's result is its object";
}

TEST(RtfReaderFields, LinksSideBySideStayApart) {
  // Two HYPERLINK fields with no character between them.
  auto doc = Read(
      "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"a\"}{\\fldrslt a}}"
      "{\\field{\\*\\fldinst HYPERLINK \"b\"}{\\fldrslt b}}}");
  const TParagraph& p = Par(*doc, 0);
  // Looking up the link at the first and at the last character must give two links, each with its
  // own text and target, not one merged link.
  auto first = HyperlinkAt(p, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Text, U"a");
  EXPECT_EQ(first->Target, U"a");
  auto second = HyperlinkAt(p, p.Length() - 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Text, U"b");
  EXPECT_EQ(second->Target, U"b");
}

TEST(RtfReaderStructures, BookmarksFootnotesHeadersAndVariables) {
  // The info group has a title with a nested bold group and starred company and custom entries.
  // User property "Count" has type 3. The headers use \titlepg, and a bookmark and a footnote sit
  // in the body.
  auto doc = Read(
      "{\\rtf1{\\info{\\title T {\\b x}}{\\author A}{\\*\\company C}{\\*\\custom V}}"
      "{\\*\\userprops{\\propname Count}\\proptype3{\\staticval 42}}"
      "\\titlepg{\\header all\\par}{\\headerf first\\par}{\\footer foot\\par}"
      "a{\\*\\bkmkstart mark}b{\\*\\bkmkend mark}c text{\\footnote\\pard {\\super\\chftn} Note "
      "\\{1\\}}d}");
  const TParagraph& p = Par(*doc, 0);
  // The bookmark's start and end markers are characters of their own: "a" is at 0, the start at 1,
  // "b" at 2 and the end at 3.
  EXPECT_EQ(p.Char(1), kObjStart);
  EXPECT_EQ(p.Char(3), kObjEnd);
  ASSERT_TRUE(FindBookmark(*doc, "mark"));
  // "text" is directly followed by the footnote group, so its last 't' (offset 3) is the anchor
  // character.
  const int32_t anchor = static_cast<int32_t>(p.Text().find(U"textd") + 3);
  EXPECT_TRUE(p.Attr(anchor).Has(afsIsFootnote)) << "the last character before the footnote";
  auto* note = static_cast<TWPFootnoteItem*>(doc->Footnotes.Find(p.Attr(anchor).Tag));
  ASSERT_TRUE(note);
  // The footnote reference \chftn is not copied into the note's text, and the escaped braces
  // become literal braces.
  EXPECT_EQ(note->Text, "Note {1}");
  auto headerText = [&](TWPPagePropertyRange r, TWPPagePropertyKind k) {
    // Returns the first paragraph's text of the matching header or footer, or "-" when there is
    // none.
    TWPSpecialTextProperty* item = doc->FindHeaderFooter(r, k);
    return item ? U32ToUtf8(std::u32string(item->Chain().First()->Text())) : std::string("-");
  };
  EXPECT_EQ(headerText(wpraOnAllPages, wpIsHeader), "all");
  EXPECT_EQ(headerText(wpraOnFirstPage, wpIsHeader), "first");
  EXPECT_EQ(headerText(wpraOnAllPages, wpIsFooter), "foot");
  // The title's nested group text joins it with a space, giving "T x".
  EXPECT_EQ(doc->RTFVariables.GetVariable("Title"), "T x");
  EXPECT_EQ(doc->RTFVariables.GetVariable("Author"), "A");
  EXPECT_EQ(doc->RTFVariables.GetVariable("Company"), "C");
  EXPECT_EQ(doc->RTFVariables.GetVariable("custom"), "V");
  ASSERT_TRUE(doc->RTFVariables.Find("Count"));
  EXPECT_EQ(doc->RTFVariables.Find("Count")->SubType, wpxNumber);
  EXPECT_EQ(doc->RTFVariables.GetVariable("Count"), "42");
  // A second header without \titlepg, \facingp or \wpspecialhf is skipped; after
  // \facingp it is read.
  doc = Read("{\\rtf1{\\header one\\par}{\\headerl two\\par}\\facingp{\\headerl three\\par} x}");
  EXPECT_EQ(doc->HeaderFooters().Count(), 2);
  EXPECT_EQ(headerText(wpraOnAllPages, wpIsHeader), "one");
  EXPECT_EQ(headerText(wpraOnEvenPages, wpIsHeader), "three");
}

TEST(RtfReaderStyles, StyleSheetEntriesOfEveryKindKeepApart) {
  TWPStyleCollection styles;
  auto doc = std::make_unique<TWPRTFTextIo>();
  // Styles read from the sheet go into the external collection. It is detached at the end so the
  // document no longer refers to it.
  doc->StyleLink.Attach(&styles);
  ASSERT_EQ(ReadRtf(*doc,
                    "{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\sa120\\b\\keepn Heading;}"
                    "{\\*\\cs1\\i Emphasis;}{\\s2\\sbasedon1\\snext0\\li720 Quote;}}"
                    "\\pard\\s1\\b H\\par\\pard\\s2 Q\\par\\pard\\s7 none}"),
            wpioOK);
  // \s1 must find the paragraph style "Heading", not the character style \cs1 that shares the
  // number.
  EXPECT_EQ(doc->StyleNameOf(Par(*doc, 0).StyleNr), "heading") << "\\s1 is not \\cs1";
  EXPECT_EQ(doc->StyleNameOf(Par(*doc, 1).StyleNr), "quote");
  // \s7 names no sheet entry and gives style number 0.
  EXPECT_EQ(Par(*doc, 2).StyleNr, 0) << "a style the sheet does not define";
  TWPParStyle* heading = styles.FindStyle("Heading");
  ASSERT_TRUE(heading);
  EXPECT_EQ(styles.FindStyle("Emphasis"), nullptr) << "character styles are no paragraph styles";
  TWPStyleDefinition def;
  // The heading's definition must hold both its paragraph part (\sa120) and its character part
  // (\b).
  ASSERT_TRUE(heading->GetDefinition(*doc, def, false));
  EXPECT_EQ(def.ParTemplate.SpaceAfter, 120);
  EXPECT_TRUE(def.CharTemplate.Has(afsBold));
  ASSERT_TRUE(styles.FindStyle("Quote"));
  // \sbasedon1 is turned into the base style's name.
  EXPECT_EQ(styles.FindStyle("Quote")->BasedOnStyle(), "Heading");
  doc->StyleLink.Attach(nullptr);
}

TEST(RtfReaderNumbering, ListTableAndOldNumbering) {
  auto doc = Read(
      "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Symbol;}}"
      "{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}"
      "{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}\\f1}\\listid42}}"
      "{\\*\\listoverridetable{\\listoverride\\listid42\\ls3}}"
      "\\pard\\ls3 one\\par\\pard\\ls3\\ilvl1 two\\par"
      "\\pard{\\*\\pn\\pnlvlbody\\pnucrm{\\pntxta .}}three\\par\\pard{\\*\\pn\\pnlvlblt{\\pntxtb "
      "o}}four}");
  auto text = [&](int i) { return ParagraphNumberText(Par(*doc, i), doc->NumberStyles); };
  EXPECT_EQ(text(0), "1.");
  const TWPRTFNumberingStyle* bullet = doc->NumberStyles.StyleForParagraph(Par(*doc, 1));
  ASSERT_TRUE(bullet);
  EXPECT_EQ(bullet->Style, wp_bullet);
  // -3913 + 65536 = 61623, that is 0xF0B7. In the Symbol font, the bullet text keeps the low byte
  // 0xB7.
  EXPECT_EQ(bullet->TextB, "\xc2\xb7") << "a symbol font's private character is its byte";
  EXPECT_EQ(bullet->Font, "Symbol");
  EXPECT_EQ(text(2), "I.");
  EXPECT_EQ(doc->NumberStyles.StyleForParagraph(Par(*doc, 3))->Style, wp_bullet);
  // Outline levels defined for the section (a level word inside a definition
  // does not move it); a paragraph's own definition names its level.
  doc = Read(
      "{\\rtf1\\sectd{\\*\\pnseclvl1\\pnucrm{\\pntxta .}}{\\*\\pnseclvl2\\pnlvl5\\pnlcltr"
      "{\\pntxta )}}\\pard{\\*\\pn\\pnlvl1\\pnucrm{\\pntxta .}}one\\par"
      "\\pard{\\*\\pn\\pnlvl1\\pnucrm{\\pntxta .}}two}");
  EXPECT_EQ(text(0) + text(1), "I.II.");
  // Section level 2 keeps its lowercase letters and ")" suffix.
  const TWPRTFNumberingStyle* second = doc->NumberStyles.GetLevelStyle(1, 2);
  EXPECT_EQ(second->Style, wp_a);
  EXPECT_EQ(second->TextA, ")");
}

TEST(RtfReaderPictures, PicturesOfEveryKindBecomeObjects) {
  // A real 2 x 2 PNG, so the reader can decode the picture, not just keep its bytes.
  auto image = TWPImage::Filled(2, 2, MakeArgb(255, 200, 10, 10));
  const TWPBytes png = EncodePng(image).Value();
  std::string hex;
  // Writes each byte as two lowercase hex digits, the form RTF picture data uses.
  for (uint8_t b : png) {
    static const char* k = "0123456789abcdef";
    hex += k[b >> 4];
    hex += k[b & 15];
  }
  // 36 hex digits, so 18 metafile bytes.
  const std::string wmf = "010009000003110000000000030000000000";
  // Six \pict groups are read: a PNG with goal sizes, a scaled PNG in \shppict, a fallback in
  // \nonshppict, a metafile, four EMF bytes, and the PNG again as raw \bin data.
  auto doc = Read("{\\rtf1{\\pict\\pngblip\\picw2\\pich2\\picwgoal600\\pichgoal300 " + hex +
                  "}{\\*\\shppict{\\pict\\pngblip\\picscalex50 " + hex +
                  "}}{\\nonshppict{\\pict\\pngblip " + hex +
                  "}}{\\pict\\wmetafile8\\picwgoal1440\\pichgoal1440 " + wmf +
                  "}{\\pict\\emfblip 01020304}{\\pict\\pngblip\\bin" + std::to_string(png.size()) +
                  " " + std::string(png.begin(), png.end()) + "}}");
  const TParagraph& p = Par(*doc, 0);
  // The \nonshppict copy is skipped, leaving five objects.
  ASSERT_EQ(p.Length(), 5) << "the fallback of a shape picture is skipped";
  auto* first = dynamic_cast<TWPOImageObject*>(ObjectAt(*doc, p, 0));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Picture().Format(), TWPPictureFormat::Png);
  EXPECT_EQ(first->Picture().Bytes(), png);
  EXPECT_EQ(first->WidthTW(), 600);
  EXPECT_EQ(first->HeightTW(), 300);
  auto* scaled = dynamic_cast<TWPOImageObject*>(ObjectAt(*doc, p, 1));
  ASSERT_TRUE(scaled);
  auto* meta = dynamic_cast<TWPOImageObject*>(ObjectAt(*doc, p, 2));
  ASSERT_TRUE(meta);
  // 22 zero bytes plus the 18 data bytes make 40.
  EXPECT_EQ(meta->Picture().Bytes().size(), 22 + wmf.size() / 2)
      << "22 zero bytes before a metafile";
  EXPECT_TRUE(meta->Picture().IsMetafile());
  EXPECT_EQ(meta->WidthTW(), 1440);
  auto* emf = ObjectAt(*doc, p, 3);
  ASSERT_TRUE(emf) << "a picture the codecs cannot show keeps its bytes";
  auto* binary = dynamic_cast<TWPOImageObject*>(ObjectAt(*doc, p, 4));
  ASSERT_TRUE(binary);
  EXPECT_EQ(binary->Picture().Bytes(), png);

  // A picture's placement, and a scaled size rounded to the nearest twip.
  doc = Read(
      "{\\rtf1{\\pict\\ppar\\relx100\\rely-50\\picwrap2\\pngblip\\picwgoal45\\picscalex3204"
      "\\pichgoal300 " +
      hex + "}}");
  const TParagraph& q = Par(*doc, 0);
  ASSERT_EQ(q.Length(), 1);
  const TTextObj* ref = doc->ObjectRefs.Ref(q.Attr(0).Tag);
  ASSERT_TRUE(ref && ref->Obj);
  EXPECT_EQ(ref->ObjType, wpotParagraph);
  EXPECT_EQ(ref->RelX, 100);
  EXPECT_EQ(ref->RelY, -50);
  EXPECT_EQ(ref->Wrap, 2);
  EXPECT_EQ(ref->Obj->WidthTW(), 1442);
}

TEST(RtfReaderRobustness, DamagedInputIsMendedOrKeepsWhatItCouldRead) {
  using O = TWPLoadOutcome;
  struct Case {
    std::string rtf;
    std::string text;
    O outcome;
    const char* says;  // part of the warning (repairs) or of the loss
  };
  const Case cases[] = {
      // Closed silently: groups left open, debris after the end.
      {"{\\rtf1 {\\b unclosed", "unclosed", O::Clean, ""},
      {"{\\rtf1 a}\n}} }", "a", O::Clean, ""},
      {"{\\rtf1 doc}tail{x}", "doc", O::Clean, ""},
      {"", "", O::Clean, ""},
      {"{\\rtf1 {\\*\\unknown open", "", O::Clean, ""},  // ends inside a skipped group
      // Mended without losing text.
      {"{\\rtf1 good \\'4x rest}", "good x rest", O::Repaired, "hexadecimal"},
      {"{\\rtf1 a}}b}", "ab", O::Repaired, "extra closing brace"},
      {"{\\rtf1 x\\wprtf1 {raw", "x{raw", O::Repaired, "wprtf0"},
      // Text may be missing.
      {std::string("{\\rtf1 a\0\0b}", 12), "ab", O::Recovered, "NUL bytes from byte 8"},
      {"{\\rtf1 pic{\\pict\\bin99999999 ab", "pic", O::Recovered, "binary data"},
      {"plain text", "plain text", O::Recovered, "no RTF document"},
      {"{\\rtf1 pic{\\pict\\pngblip 89504e47", "pic", O::Recovered, "picture"},
  };
  // For Clean cases the phrase is empty and always found. The check that really matters there is
  // the empty summary below.
  for (const Case& c : cases) {
    auto doc = Read(c.rtf, c.outcome == O::Recovered ? wpioIncomplete : wpioOK);
    EXPECT_EQ(rtftest::TextOf(*doc), c.text) << c.rtf;
    const TWPLoadReport& r = doc->LastLoad;
    EXPECT_EQ(r.Outcome, c.outcome) << c.rtf << ": " << r.Summary();
    const std::string& said = c.outcome == O::Recovered ? r.Loss : r.Warning;
    EXPECT_NE(said.find(c.says), std::string::npos) << c.rtf << ": " << r.Summary();
    if (c.outcome == O::Clean) EXPECT_EQ(r.Summary(), "") << c.rtf;
  }
}

// One million nested groups hold the text. The reader must keep it all, report a repair mentioning
// nesting, and not exhaust memory.
TEST(RtfReaderRobustness, AMillionOpenGroupsLoadInBoundedMemory) {
  std::string rtf = "{\\rtf1 start";
  rtf.append(1000000, '{');
  rtf += "deep\\b bold";
  rtf.append(1000000, '}');
  rtf += " end}";
  auto doc = Read(rtf);
  EXPECT_EQ(rtftest::TextOf(*doc), "startdeepbold end");
  EXPECT_EQ(doc->LastLoad.Outcome, TWPLoadOutcome::Repaired);
  EXPECT_NE(doc->LastLoad.Warning.find("nested"), std::string::npos) << doc->LastLoad.Warning;
  // Unbalanced: the file ends inside them; they are closed.
  std::string open = "{\\rtf1 x";
  open.append(1000000, '{');
  open += "y";
  EXPECT_EQ(Text(open), "xy");
}

TEST(RtfReaderRobustness, TextAfterTheDocumentIsLeftInTheStream) {
  // The document itself is 11 bytes long, up to and including its closing brace.
  const std::string rtf = "{\\rtf1 doc}tail";
  TWPRTFTextIo doc;
  TWPSpanStream in(rtf);
  doc.TextLoadFormat = "RTF";
  EXPECT_EQ(doc.LoadFromStream(in), wpioOK);
  EXPECT_EQ(rtftest::TextOf(doc), "doc");
  // The stream stops right after the closing brace, leaving "tail" unread for the caller.
  EXPECT_EQ(in.Position(), 11);
}

}  // namespace
}  // namespace lumaro
