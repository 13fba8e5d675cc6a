// The print run on the recording printer: page ranges and sides, copies, job titles,
// and that printing leaves the editor's layout settings as it found them.
#include <gtest/gtest.h>

#include <filesystem>

#include "layout/WPRtfPA.h"
#include "model/WPRtfIO.h"
#include "print/WPPrint.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

TEST(PageRanges, ListsAndRangesAreParsedOrderedAndCut) {
  using P = TWPPageRangePair;
  struct Case {
    TWPPageRange mode;
    const char* list;
    int32_t first, last;
    std::vector<P> want;  // the leading pairs; the rest are empty
  } cases[] = {
      {wprAllPages, "", 1, 16777215, {{1, 16777215}}},
      {wprPageList, "5-3,8", 1, 16777215, {{3, 5}, {8, 0}}},
      {wprPageList, " 2 , x, 7-", 1, 100, {{2, 0}, {7, 0}}},  // "x" skipped; "7-" keeps 0
      {wprPageList, "1-10", 3, 6, {{3, 6}}},                  // cut to first..last
      {wprPageList, "9,2", 3, 6, {}},                         // single pages outside dropped
      {wprPageList, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21", 1, 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const TWPPageRanges r = WPBuildPageRanges(c.mode, c.list, c.first, c.last);
    if (std::string_view(c.list).size() > 40) {
      EXPECT_EQ(r[19], (P{20, 0})) << "the twenty-first entry is ignored";
      continue;
    }
    for (size_t i = 0; i < r.size(); ++i)
      EXPECT_EQ(r[i], i < c.want.size() ? c.want[i] : P{}) << "pair " << i;
  }
}

// A document of `pages` pages, each starting with "Page N".
std::unique_ptr<TWPRTFTextPaint> Pages(int pages, const fs::path& dir) {
  std::string rtf = "{\\rtf1\\ansi ";
  for (int i = 1; i <= pages; ++i) {
    if (i > 1) rtf += "\\page ";
    rtf += "Page" + std::to_string(i) + "\\par ";
  }
  rtf += "}";
  test::WriteFile(dir / "pages.rtf", rtf);
  EnsureStandardFormats();
  auto doc = std::make_unique<TWPRTFTextPaint>();
  doc->LoadFromFile(dir / "pages.rtf");
  return doc;
}

// The page names the printer received, in order.
std::vector<std::string> Printed(const TWPRecordingPrinter& printer) {
  std::vector<std::string> out;
  for (size_t i = 0; i < printer.Jobs().back().Pages.size(); ++i) {
    std::string text;
    for (char32_t c : printer.PageText(i))
      if (c > U' ' && c < 0x80) text += static_cast<char>(c);
    out.push_back(text);
  }
  return out;
}

TEST(Print, RangesSidesAndCopiesChooseThePagesSent) {
  const fs::path dir = test::ScratchDir();
  auto doc = Pages(9, dir);
  ASSERT_EQ(doc->PageCount(), 9);
  using V = std::vector<std::string>;
  struct Case {
    TWPPageRange range;
    const char* list;
    TWPPageSides sides;
    int32_t first, last;
    V want;
  } cases[] = {
      {wprAllPages, "", wpsOdd, 1, 3, {"Page1", "Page3"}},
      {wprAllPages, "", wpsEven, 1, 3, {"Page2"}},
      {wprPageList, "5-3,8", wpsAll, 0, 16777215, {"Page3", "Page4", "Page5", "Page8"}},
      // A page the document lacks is skipped; the ranges after it still print.
      {wprPageList, "12,8-11,2", wpsAll, 0, 16777215, {"Page8", "Page9", "Page2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    TWPRecordingPrinter printer;
    TWPPrinterEngine engine;
    engine.PageRange = c.range;
    engine.PageList = c.list;
    engine.PageSides = c.sides;
    EXPECT_EQ(engine.Print(*doc, printer, c.first, c.last), static_cast<int>(c.want.size()));
    EXPECT_EQ(Printed(printer), c.want);
    EXPECT_FALSE(printer.Printing());
  }

  // Copies: the driver makes them, or every page is sent as often as asked.
  TWPPrinterEngine engine;
  engine.NumberOfCopies = 2;
  TWPRecordingPrinter copier;
  copier.MakesCopies = true;
  engine.Print(*doc, copier, 1, 2);
  EXPECT_EQ(copier.Jobs().back().Copies, 2);
  EXPECT_EQ(Printed(copier), (V{"Page1", "Page2"}));
  TWPRecordingPrinter plain;
  engine.Print(*doc, plain, 1, 2);
  EXPECT_EQ(plain.Jobs().back().Copies, 1);
  EXPECT_EQ(Printed(plain), (V{"Page1", "Page1", "Page2", "Page2"}));

  // An aborted job stops between pages.
  TWPRecordingPrinter aborting;
  aborting.AbortAfter = 2;
  EXPECT_EQ(TWPPrinterEngine().Print(*doc, aborting), 2);
}

TEST(Print, JobTitlesAndLayoutSettings) {
  const fs::path dir = test::ScratchDir();
  auto doc = Pages(2, dir);
  TWPPrinterEngine engine;
  TWPRecordingPrinter printer;
  engine.Print(*doc, printer);
  engine.Print(*doc, printer);
  const std::string a = printer.Jobs()[0].Title, b = printer.Jobs()[1].Title;
  ASSERT_EQ(a.rfind("Printing ", 0), 0u) << a;
  // Each run makes two titles and keeps the second: untitled jobs go 1, 3, 5, ...
  EXPECT_EQ(std::stoi(b.substr(9)), std::stoi(a.substr(9)) + 2);
  EXPECT_EQ(std::stoi(a.substr(9)) % 2, 1);
  engine.FileName = "letter.rtf";
  engine.Print(*doc, printer);
  EXPECT_EQ(printer.Jobs()[2].Title.rfind("letter.rtf ", 0), 0u);
  engine.PrintTitle = "Quarterly";
  engine.Print(*doc, printer);
  EXPECT_EQ(printer.Jobs()[3].Title, "Quarterly");

  // The paper follows the document; the editor's header setting comes back.
  EXPECT_EQ(printer.Jobs()[0].PaperWidth, doc->Header().PageWidth());
  engine.PrintHeaderFooter = wprNever;
  engine.Print(*doc, printer);
  EXPECT_EQ(doc->Settings().PrintHeaderFooter, wprOnAllPages);
}

}  // namespace
}  // namespace lumaro
