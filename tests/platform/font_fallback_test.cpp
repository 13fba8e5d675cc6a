// Faces a document names that the machine lacks: the base face of a Windows charset
// name, else a face of the kind the font table gives. Runs against the Liberation and
// DejaVu fonts the project installs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/WPFontResolver.h"
#include "platform/WPFreeTypeMeasurer.h"

namespace lumaro {
namespace {

std::string FileName(const TWPResolvedFont& f) {
  return std::filesystem::path(f.File.Path).filename().string();
}

TEST(FontFallbackTest, CharsetSuffixedNamesNameTheirBaseFace) {
  struct Case {
    const char* Name;
    const char* Base;
  };
  const Case cases[] = {
      {"Times New Roman CYR", "Times New Roman"},
      {"Arial CE", "Arial"},
      {"Courier New Greek", "Courier New"},
      {"Arial Baltic", "Arial"},
      {"Arial TUR", "Arial"},
      {" arial cyr ", "arial"},
      {"Arial", ""},
      {"CYR", ""},
      {"Arial Narrow", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TWPFontResolver::BaseFaceName(c.Name), c.Base) << c.Name;
}

TEST(FontFallbackTest, MissingFacesResolveAsTheirBaseFaceOrTheirKind) {
  TWPFontResolver r;
  struct Case {
    const char* Family;
    int32_t PitchFamily;
    const char* File;
  };
  const Case cases[] = {
      {"Times New Roman CYR", 0, "LiberationSerif-Regular.ttf"},
      {"Times New Roman CYR", 0x20, "LiberationSerif-Regular.ttf"},  // the name wins
      {"Arial CE", 0, "LiberationSans-Regular.ttf"},
      {"Courier New Greek", 0, "LiberationMono-Regular.ttf"},
      {"Courier New Baltic", 0x10, "LiberationMono-Regular.ttf"},
      {"Arial TUR", 0, "LiberationSans-Regular.ttf"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileName(r.Resolve(c.Family, false, false, c.PitchFamily)), c.File) << c.Family;
  EXPECT_EQ(FileName(r.Resolve("Times New Roman CYR", true, true)),
            "LiberationSerif-BoldItalic.ttf");

  // An unknown face takes the generic family of its kind; without a kind, the default.
  const std::string serif = FileName(r.Resolve("serif", false, false));
  const std::string sans = FileName(r.Resolve("sans-serif", false, false));
  const std::string mono = FileName(r.Resolve("monospace", false, false));
  ASSERT_NE(serif, sans);
  ASSERT_NE(mono, sans);
  EXPECT_EQ(FileName(r.Resolve("Zzyzx Book", false, false, 0x10)), serif);
  EXPECT_EQ(FileName(r.Resolve("Zzyzx Grotesk", false, false, 0x20)), sans);
  EXPECT_EQ(FileName(r.Resolve("Zzyzx Typewriter", false, false, 0x31)), mono);
  EXPECT_EQ(FileName(r.Resolve("Zzyzx Book", false, false, 0)),
            FileName(r.Resolve("", false, false)));
  EXPECT_TRUE(r.Resolve("Zzyzx Book", false, false, 0x10).Substituted);
  // A face the machine has keeps its own file whatever kind the document claims.
  EXPECT_EQ(FileName(r.Resolve("Arial", false, false, 0x30)), "LiberationSans-Regular.ttf");
}

TEST(FontFallbackTest, MeasuringFollowsTheFallback) {
  TWPFreeTypeMeasurer m;
  TWPFontSpec cyr{"Times New Roman CYR", 240};
  TWPFontSpec times{"Times New Roman", 240};
  for (char32_t c : {U'a', U'W', U'\x0436'}) EXPECT_EQ(m.CharWidth(cyr, c), m.CharWidth(times, c));
  TWPFontSpec mono{"Zzyzx Mono", 240};
  mono.PitchFamily = 0x30;
  EXPECT_EQ(m.CharWidth(mono, U'i'), m.CharWidth(mono, U'M')) << "a monospaced face";
}

}  // namespace
}  // namespace lumaro
