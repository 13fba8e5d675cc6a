// Write, read and write again gives the same bytes: for random documents that
// use everything the model holds, and for every file of the shared corpus.
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/RtfTestDocs.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

using rtftest::ReadRtf;
using rtftest::WriteRtf;

void ExpectStableWrite(TWPRTFTextIo& doc, const std::string& what) {
  const std::string w1 = WriteRtf(doc);
  TWPRTFTextIo again;
  ASSERT_EQ(ReadRtf(again, w1), wpioOK) << what << ": " << again.LastReadMessage << "\n" << w1;
  EXPECT_TRUE(again.CheckInvariants()) << what;
  const std::string w2 = WriteRtf(again);
  if (w1 != w2) {
    size_t at = 0;
    while (at < w1.size() && at < w2.size() && w1[at] == w2[at]) ++at;
    const size_t from = at > 80 ? at - 80 : 0;
    ADD_FAILURE() << what << ": the second write differs at byte " << at
                  << "\nfirst:  " << w1.substr(from, 200) << "\nsecond: " << w2.substr(from, 200);
  }
}

TEST(RtfRoundTrip, RandomDocumentsWriteTheSameBytesAfterReadingBack) {
  for (uint32_t seed = 1; seed <= 1500; ++seed) {
    TWPRTFTextIo doc;
    rtftest::TRandomDocument(seed).Build(doc);
    ASSERT_TRUE(doc.CheckInvariants()) << "seed " << seed;
    ExpectStableWrite(doc, "seed " + std::to_string(seed));
    if (HasFailure()) break;
  }
}

TEST(RtfRoundTrip, RandomDocumentsKeepTheirText) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    TWPRTFTextIo doc;
    rtftest::TRandomDocument(seed).Build(doc);
    const std::string rtf = WriteRtf(doc);
    TWPRTFTextIo back;
    ASSERT_EQ(ReadRtf(back, rtf), wpioOK);
    // Objects and insert point markers are characters of their own; codes 1..3
    // in a hyperlink's hidden target are no part of the target.
    auto strip = [](const TWPRTFText& d) {
      std::u32string out;
      const TWPParagraphChain& body = d.Body();
      for (int32_t p = 0; p < body.Count(); ++p) {
        const TParagraph* par = body.At(p);
        for (int32_t i = 0; i < par->Length(); ++i) {
          const TAttr& a = par->Attr(i);
          if (a.Style & (afsIsObject | afsIsInsertpoint)) continue;
          char32_t c = par->Char(i);
          if (c >= 1 && c <= 3 && (a.Style & afsHidden)) continue;
          // In a symbol font a character of the private area F0xx is its byte.
          if (c >= 0xF000 && c <= 0xF0FF) c = Cp1252ToUnicode(static_cast<uint8_t>(c & 0xFF));
          out += c;
        }
        out += U'\n';
      }
      return out;
    };
    EXPECT_EQ(strip(back), strip(doc)) << "seed " << seed;
  }
}

TEST(RtfRoundTrip, ReadFilesWriteTheSameBytesAfterReadingBack) {
  // Files as other programs or a damaged disk give them.
  const char* files[] = {
      // A bookmark that is never closed ends after an empty last paragraph.
      "{\\rtf1{\\*\\bkmkstart a}x\\par }",
      "{\\rtf1{\\*\\bkmkstart a}x{\\*\\bkmkstart a}y{\\*\\bkmkend a}\\par }",
      "{\\rtf1{\\*\\bkmkend a}x\\par {\\*\\bkmkstart b}\\par }",
      // Open bookmarks end after a merge field, and after hidden automatic text.
      "{\\rtf1{\\*\\bkmkstart a}x\\par{\\field{\\*\\fldinst MERGEFIELD n}{\\fldrslt n}}}",
      "{\\rtf1{\\*\\bkmkstart a}x\\par\\v\\inaut1}",
      // Tables too narrow for their cells' edges to give the widths back, and
      // edges left of the page.
      "{\\rtf1{\\*\\wptable\\tblleft0\\tblright8040 T}\\trowd\\cellx19\\cellx85\\cellx300"
      "\\intbl a\\cell b\\cell c\\cell\\row}",
      "{\\rtf1{\\*\\wptable\\tblleft0\\tblright8420 T}\\trowd\\cellx1\\cellx2\\cellx60"
      "\\intbl a\\cell b\\cell c\\cell\\row}",
      "{\\rtf1\\trowd\\trleft-108\\cellx-104\\cellx-36\\cellx0\\cellx4000\\intbl a\\cell "
      "b\\cell c\\cell d\\cell\\row}",
      // A paragraph of bookmarks alone, in another font than its end.
      "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier;}}\\f1{\\*\\bkmkstart a}{\\*\\bkmkend "
      "a}\\f0\\par\\f1 x}",
      // A bookmark that is never closed, in a document that ends with a row.
      "{\\rtf1{\\*\\bkmkstart a}x\\par\\trowd\\cellx1000\\intbl y\\cell\\row}",
      "{\\rtf1{\\*\\bkmkstart a}x\\par\\trowd\\cellx1000\\intbl y\\cell\\row{\\*\\bkmkend a}}",
      // The same in a header.
      "{\\rtf1{\\header{\\*\\bkmkstart a}x\\par\\trowd\\cellx1000\\intbl y\\cell\\row}z}",
      // A cell edge far beyond the page.
      "{\\rtf1\\trowd\\cellx1073741000\\intbl a\\cell\\row}",
      // An empty numbered last paragraph where open bookmarks end: it counts.
      "{\\rtf1{\\*\\bkmkstart a}x\\par\\pard{\\*\\pn\\pnlvlbody\\pnucrm{\\pntxta )}}}",
      // ... and where they end after a row in another font.
      "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier;}}{\\*\\bkmkstart a}x\\par\\trowd\\cellx1000"
      "\\intbl\\f1 y\\cell\\row\\pard{\\*\\pn\\pnlvlbody\\pndec}\\f0}",
      // A last paragraph of a bookmark start in another font than its end.
      "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier;}}{\\*\\bkmkstart a}x\\par\\f1{\\*\\bkmkstart "
      "b}\\f0}",
      // A footnote after a line break anchors on the character before it.
      "{\\rtf1\\trowd\\cellx1000\\intbl ab\\par{\\footnote note}\\cell\\row}",
      // A bookmark end without its start: the paragraph holds nothing.
      "{\\rtf1\\pard{\\*\\pn\\pnlvlbody\\pnucrm{\\pntxta )}}{\\*\\bkmkend m}}",
  };
  for (const char* file : files) {
    TWPRTFTextIo doc;
    ASSERT_EQ(ReadRtf(doc, file), wpioOK) << file;
    ExpectStableWrite(doc, file);
  }
}

TEST(RtfRoundTrip, CorpusFilesWriteTheSameBytesAfterReadingBack) {
  const auto dir = test::CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "the shared corpus is not beside the checkout";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "rtf")) {
    if (entry.path().extension() != ".rtf") continue;
    TWPRTFTextIo doc;
    const int r = doc.LoadFromFile(entry.path());
    ASSERT_TRUE(r == wpioOK || r == wpioIncomplete) << entry.path();
    ExpectStableWrite(doc, entry.path().filename().string());
    ++files;
  }
  EXPECT_GT(files, 20);
}

}  // namespace
}  // namespace lumaro
