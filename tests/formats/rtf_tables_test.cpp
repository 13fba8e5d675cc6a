// Tables from other programs' RTF (fixtures in data/): nested tables, rows with
// more cells than cell edges, rows whose definition follows their cells; and
// that such documents keep their pages when written and read again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/RtfTestDocs.h"
#include "layout/WPRtfPA.h"
#include "platform/WPFakeMeasurer.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

using rtftest::ReadRtf;

std::unique_ptr<TWPRTFTextIo> ReadFixture(const std::string& name) {
  auto doc = std::make_unique<TWPRTFTextIo>();
  EXPECT_EQ(ReadRtf(*doc, test::ReadFile(test::DataDir() / name)), wpioOK) << name;
  EXPECT_TRUE(doc->CheckInvariants()) << name;
  return doc;
}

const TParagraph& Par(const TWPRTFText& doc, int i) {
  return *doc.Body().At(i);
}

// The paragraph's tab stops, twips, in order.
std::vector<int32_t> Stops(const TWPRTFText& doc, const TParagraph& p) {
  std::vector<int32_t> out;
  for (int slot : doc.Header().TabOrder())
    if (p.TabSet.Has(slot)) out.push_back(doc.Header().TabPos(slot));
  return out;
}

// Per cell "left+width", rows separated by "|".
std::string Geometry(const TWPRTFText& doc) {
  std::string out;
  for (int32_t i = 0; i < doc.Body().Count(); ++i) {
    const TParagraph& p = Par(doc, i);
    if (!p.IsCell()) continue;
    if (!out.empty()) out += (p.Flags & pfCellPrev) ? " " : "|";
    out += std::to_string(p.Cell->Left) + "+" + std::to_string(p.Cell->Width);
  }
  return out;
}

TEST(RtfTables, NestedRowsWithoutAnEnclosingTableAreAnOrdinaryTable) {
  auto doc = ReadFixture("nested-table-without-enclosing-table.rtf");
  // The last paragraph mark of the file leaves an empty paragraph.
  ASSERT_EQ(doc->Body().Count(), 7) << rtftest::TextOf(*doc);
  EXPECT_EQ(rtftest::TextOf(*doc),
            "Before the table.\nName\nAmount\nApples\n12\nAfter the table.\n");
  EXPECT_FALSE(Par(*doc, 0).IsCell());
  EXPECT_FALSE(Par(*doc, 5).IsCell());
  // Edges 3000 and 4500 from the nested row definitions, which follow the cells.
  EXPECT_EQ(Geometry(*doc), "0+170 170+85|0+170 170+85");
  for (int i = 1; i <= 4; ++i) {
    EXPECT_TRUE(Par(*doc, i).Border.Lines & brdTop) << i;
    EXPECT_EQ(Par(*doc, i).Cell->TableNr, Par(*doc, 1).Cell->TableNr) << i;
  }
  EXPECT_TRUE(Par(*doc, 1).Flags & pfCellNext);
  EXPECT_FALSE(Par(*doc, 2).Flags & pfCellNext) << "\\nestrow ends the row";
  EXPECT_FALSE(Par(*doc, 3).Flags & pfCellPrev);
  // The table is as wide as its row: 4500 of the 9638 twips of text width.
  const auto* t = static_cast<const TWPTable*>(doc->Tables.Find(Par(*doc, 1).Cell->TableNr));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->LeftIndent, 0);
  EXPECT_EQ(t->RightIndent, 9638 - 4500);
}

TEST(RtfTables, ATableInACellBecomesLinesAtTabStopsOfTheCell) {
  auto doc = ReadFixture("nested-table-in-a-cell.rtf");
  ASSERT_EQ(doc->Body().Count(), 4) << rtftest::TextOf(*doc);
  // The nested definitions never reach the outer row: edges 4320 and 8640 from
  // -108.
  EXPECT_EQ(Geometry(*doc), "0+129 129+126");
  const TParagraph& cell = Par(*doc, 1);
  // Every nested row is a line of its own; the first row's wide first cell
  // reaches over the second row's edge at 1108, so it takes a tab more (edges
  // count from the nested row's left edge, -108; stops from the cell's left
  // edge, 80 twips before its text).
  EXPECT_EQ(rtftest::Utf8(cell.Text()), "Intro\na\t\tbb\nc\td\te");
  EXPECT_EQ(Stops(*doc, cell), (std::vector<int32_t>{1188, 2188}));
  EXPECT_EQ(rtftest::TextOf(*doc), "Outer one\nIntro\na\t\tbb\nc\td\te\nAfter.\n");

  // Written and read again, the cell keeps its lines and stops.
  TWPRTFTextIo back;
  ASSERT_EQ(ReadRtf(back, rtftest::WriteRtf(*doc)), wpioOK);
  EXPECT_EQ(rtftest::TextOf(back), rtftest::TextOf(*doc));
  EXPECT_EQ(Geometry(back), Geometry(*doc));
  EXPECT_EQ(Stops(back, Par(back, 1)), Stops(*doc, cell));
}

TEST(RtfTables, NestedRowsEdgeCases) {
  const std::string outer = "{\\rtf1\\trowd\\trgaph0\\cellx2000\\cellx4000\\pard\\intbl ";
  const struct {
    std::string rtf, text;
    std::vector<int32_t> stops;  // of the outer row's second cell
  } cases[] = {
      // Paragraphs inside a nested cell keep the row on one line.
      {outer +
           "x\\cell\\pard\\intbl\\itap2 a\\par b\\nestcell c\\nestcell"
           "{\\*\\nesttableprops\\trowd\\cellx500\\cellx1000\\nestrow}\\pard\\intbl\\cell\\row}",
       "x\na b\tc",
       {580}},
      // Nested rows wider than the outer cell are scaled into its text (1895 twips).
      {outer +
           "x\\cell\\pard\\intbl\\itap2 a\\nestcell b\\nestcell"
           "{\\*\\nesttableprops\\trowd\\cellx3950\\cellx7900\\nestrow}\\pard\\intbl\\cell\\row}",
       "x\na\tb",
       {1027}},
      // A row short of cells filled with \cell, as some programs write it.
      {outer +
           "x\\cell\\pard\\intbl\\itap2 a\\nestcell\\cell"
           "{\\*\\nesttableprops\\trowd\\cellx500\\cellx1000\\nestrow}\\pard\\intbl z\\cell\\row}",
       "x\na\t\nz",
       {580}},
      // A table in the first cell, and text after it in the same cell.
      {"{\\rtf1\\trowd\\cellx2000\\cellx4000\\pard\\intbl\\itap2 a\\nestcell b\\nestcell"
       "{\\*\\nesttableprops\\trowd\\cellx700\\cellx1400\\nestrow}\\pard\\intbl after\\cell "
       "y\\cell\\row}",
       "a\tb\nafter\ny",
       {}},
  };
  for (const auto& c : cases) {
    TWPRTFTextIo doc;
    ASSERT_EQ(ReadRtf(doc, c.rtf), wpioOK) << c.rtf;
    EXPECT_EQ(rtftest::TextOf(doc), c.text) << c.rtf;
    EXPECT_EQ(Geometry(doc), "0+128 128+127") << c.rtf;
    if (!c.stops.empty()) {
      EXPECT_EQ(Stops(doc, Par(doc, 1)), c.stops) << c.rtf;
    }
  }
  // The table in the first cell: its stop is there.
  TWPRTFTextIo doc;
  ASSERT_EQ(ReadRtf(doc, cases[3].rtf), wpioOK);
  EXPECT_EQ(Stops(doc, Par(doc, 0)), (std::vector<int32_t>{780}));
}

TEST(RtfTables, CellsBeyondTheRowsEdgesContinueTheRow) {
  auto doc = ReadFixture("row-with-more-cells-than-edges.rtf");
  EXPECT_EQ(rtftest::TextOf(*doc), "one\ntwo\nthree\nfour\nAfter.\n");
  // Edges 2000, 4000, 6000 and 8000: four cells of a quarter each.
  EXPECT_EQ(Geometry(*doc), "0+64 64+64 128+63 191+64");
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(Par(*doc, i).Border.Lines & brdTop) << i;
  const auto* t = static_cast<const TWPTable*>(doc->Tables.Find(Par(*doc, 0).Cell->TableNr));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->RightIndent, 9360 - 8000) << "the table is as wide as its continued row";

  const struct {
    std::string rtf, geometry;
  } cases[] = {
      // No edge at all: the cells share the row.
      {"\\trowd\\intbl a\\cell b\\cell\\row", "0+128 128+127"},
      // The definition follows the cells (some programs write it only there).
      {"\\intbl a\\cell b\\cell\\trowd\\cellx1000\\cellx3000\\row", "0+85 85+170"},
      // A row without \row still gets its cells continued.
      {"\\trowd\\cellx1000\\intbl a\\cell b\\cell", "0+128 128+127"},
      // Continued cells never widen the table beyond the text.
      {"\\trowd\\cellx6000\\intbl a\\cell b\\cell\\row", "0+128 128+127"},
  };
  for (const auto& c : cases) {
    TWPRTFTextIo d;
    ASSERT_EQ(ReadRtf(d, "{\\rtf1" + c.rtf + "}"), wpioOK) << c.rtf;
    EXPECT_EQ(Geometry(d), c.geometry) << c.rtf;
    const auto* table = static_cast<const TWPTable*>(d.Tables.Find(Par(d, 0).Cell->TableNr));
    ASSERT_NE(table, nullptr);
    EXPECT_GE(table->RightIndent, 0) << c.rtf;
  }
}

// Each line: its page, top, height and the x of every character; and each cell's
// extent.
std::string Pages(TWPRTFTextPaint& doc) {
  doc.ReformatAll();
  doc.FormatPending();
  std::string out = std::to_string(doc.PageCount()) + " pages\n";
  for (int32_t i = 0; i < doc.Body().Count(); ++i) {
    const TParagraph& p = *doc.Body().At(i);
    if (p.Cell)
      out += "cell " + std::to_string(p.Cell->Left) + "+" + std::to_string(p.Cell->Width) + "\n";
    for (int32_t l = 0; l < p.LineCount(); ++l) {
      const TLine& line = p.Line(l);
      out += std::to_string(line.PageIndex) + " " + std::to_string(line.Top) + " " +
             std::to_string(line.Height) + ":";
      for (int32_t c = 0; c <= line.Len; ++c) out += " " + std::to_string(doc.CharToX(&p, l, c));
      out += "\n";
    }
  }
  return out;
}

TEST(RtfTables, WrittenAndReadAgainTheTablesKeepTheirPages) {
  for (const char* name :
       {"nested-table-in-a-cell.rtf", "nested-table-without-enclosing-table.rtf",
        "row-with-more-cells-than-edges.rtf", "header-cell-spanning-two-columns.rtf"}) {
    TWPFakeMeasurer measurer;
    TWPRTFTextPaint doc(&measurer), back(&measurer);
    ASSERT_EQ(ReadRtf(doc, test::ReadFile(test::DataDir() / name)), wpioOK) << name;
    ASSERT_EQ(ReadRtf(back, rtftest::WriteRtf(doc)), wpioOK) << name;
    const std::string pages = Pages(doc);
    EXPECT_EQ(Pages(back), pages) << name;
    if (std::string(name) == "nested-table-in-a-cell.rtf") {
      // The nested columns line up: the second cell of the second nested row
      // starts 1108 twips after its first, the first row's second cell 2108.
      const TParagraph& cell = *doc.Body().At(1);
      ASSERT_EQ(cell.Char(12), U'c');  // "c\td\te"
      const int32_t line = cell.LineOfOffset(12);
      const int32_t start = cell.Line(line).Start;
      EXPECT_EQ(doc.CharToX(&cell, line, 14 - start) - doc.CharToX(&cell, line, 12 - start), 1108);
      // and "bb" of the first row at the second stop.
      const int32_t first = cell.LineOfOffset(6);
      EXPECT_EQ(doc.CharToX(&cell, first, 9 - cell.Line(first).Start) -
                    doc.CharToX(&cell, first, 6 - cell.Line(first).Start),
                2108);
    }
  }
}

}  // namespace
}  // namespace lumaro
