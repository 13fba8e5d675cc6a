// Font resolution, symbol-font mapping and FreeType measuring against the
// Liberation and DejaVu fonts the project installs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/WPFakeMeasurer.h"
#include "platform/WPFontFace.h"
#include "platform/WPFontResolver.h"
#include "platform/WPFreeTypeMeasurer.h"
#include "platform/WPSymbolFonts.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

// Only the file name is compared, because the install directory differs from machine to machine.
std::string FileName(const TWPResolvedFont& f) {
  return std::filesystem::path(f.File.Path).filename().string();
}

struct ResolveCase {
  const char* Family;
  bool Bold;
  bool Italic;
  const char* File;
};

// Case and surrounding spaces in the family are ignored, and Helvetica shares Arial's face. Every
// case must resolve to a real face index 0, with no synthetic styling and no symbol set.
TEST(FontResolverTest, WindowsFamiliesResolveToMetricCompatibleFiles) {
  const ResolveCase cases[] = {
      {"Arial", false, false, "LiberationSans-Regular.ttf"},
      {"Arial", true, false, "LiberationSans-Bold.ttf"},
      {"Arial", false, true, "LiberationSans-Italic.ttf"},
      {"Arial", true, true, "LiberationSans-BoldItalic.ttf"},
      {"  arial ", false, false, "LiberationSans-Regular.ttf"},
      {"Times New Roman", false, false, "LiberationSerif-Regular.ttf"},
      {"Times New Roman", true, true, "LiberationSerif-BoldItalic.ttf"},
      {"Courier New", false, false, "LiberationMono-Regular.ttf"},
      {"Courier New", true, false, "LiberationMono-Bold.ttf"},
      {"Helvetica", false, false, "LiberationSans-Regular.ttf"},
  };
  TWPFontResolver resolver;
  for (const ResolveCase& c : cases) {
    // Resolve returns a reference to an entry the resolver keeps. The cache test compares those
    // addresses across calls.
    const TWPResolvedFont& r = resolver.Resolve(c.Family, c.Bold, c.Italic);
    EXPECT_EQ(FileName(r), c.File) << c.Family << " bold=" << c.Bold << " italic=" << c.Italic;
    EXPECT_EQ(r.File.FaceIndex, 0);
    EXPECT_FALSE(r.SyntheticBold) << c.Family;
    EXPECT_FALSE(r.SyntheticItalic) << c.Family;
    EXPECT_EQ(r.Symbols, TWPSymbolSet::None);
  }
}

TEST(FontResolverTest, MetricCompatibleFacesWinOverOtherLookAlikes) {
  // Font packages bring rules that rank their own look-alikes first for the Windows
  // families (ghostscript's URW fonts take Helvetica and Arial). Their widths differ,
  // so the Liberation faces, whose widths are the same, must still be chosen; a
  // family without such a stand-in keeps fontconfig's choice.
  std::filesystem::path conf = test::ScratchDir() / "look-alike-rules.conf";
  // The config limits fonts to the Liberation and DejaVu directories and keeps its cache in the
  // scratch directory. It then gives strong aliases that rank DejaVu first for all four families.
  test::WriteFile(conf, R"(<?xml version="1.0"?>
<fontconfig>
  <dir>/usr/share/fonts/truetype/liberation2</dir>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>)" + (conf.parent_path() / "cache").string() +
                            R"(</cachedir>
  <alias binding="strong"><family>Helvetica</family><prefer><family>DejaVu Serif</family></prefer></alias>
  <alias binding="strong"><family>Arial</family><prefer><family>DejaVu Serif</family></prefer></alias>
  <alias binding="strong"><family>Courier New</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <alias binding="strong"><family>Georgia</family><prefer><family>DejaVu Serif</family></prefer></alias>
</fontconfig>
)");
  // The resolver is built from that config file, not from the machine's default.
  TWPFontResolver resolver(conf.string());
  const ResolveCase cases[] = {
      {"Helvetica", false, false, "LiberationSans-Regular.ttf"},
      {"Arial", true, false, "LiberationSans-Bold.ttf"},
      {"Courier New", false, true, "LiberationMono-Italic.ttf"},
      {"Georgia", false, false, "DejaVuSerif.ttf"},
  };
  for (const ResolveCase& c : cases) {
    const TWPResolvedFont& r = resolver.Resolve(c.Family, c.Bold, c.Italic);
    EXPECT_EQ(FileName(r), c.File) << c.Family;
    // Substituted is set even when the Liberation face wins, since none of these families is
    // installed under its own name.
    EXPECT_TRUE(r.Substituted) << c.Family;
  }
  // A family that is installed is never replaced by its stand-in.
  EXPECT_FALSE(resolver.Resolve("DejaVu Sans", false, false).Substituted);
  // The lookup ignores case and leading spaces. A family with no metric twin returns an empty
  // string.
  EXPECT_EQ(TWPFontResolver::MetricCompatibleFamily(" TIMES new roman"), "Liberation Serif");
  EXPECT_EQ(TWPFontResolver::MetricCompatibleFamily("Georgia"), "");
}

TEST(FontResolverTest, UnknownAndEmptyFamiliesFallBackToADefaultFace) {
  TWPFontResolver resolver;
  for (const char* family : {"No Such Family 123", ""}) {
    const TWPResolvedFont& r = resolver.Resolve(family, false, false);
    ASSERT_TRUE(r.File.IsValid()) << family;
    EXPECT_TRUE(std::filesystem::exists(r.File.Path));
    EXPECT_TRUE(r.Substituted);
    // The default face depends on fontconfig's own default, so either of the two sans faces is
    // accepted.
    EXPECT_TRUE(r.File.Family == "DejaVu Sans" || r.File.Family == "Liberation Sans")
        << r.File.Family;
  }
  EXPECT_FALSE(resolver.Resolve("Liberation Serif", false, false).Substituted);
}

TEST(FontResolverTest, MissingStylesAreMarkedSynthetic) {
  // This family ships a regular face only.
  TWPFontResolver resolver;
  // Bold and italic are asked for but only the regular file exists. The file's flags stay false
  // while the Synthetic flags say what must be faked.
  const TWPResolvedFont& r = resolver.Resolve("DejaVu Math TeX Gyre", true, true);
  EXPECT_EQ(FileName(r), "DejaVuMathTeXGyre.ttf");
  EXPECT_FALSE(r.File.Bold);
  EXPECT_FALSE(r.File.Italic);
  EXPECT_TRUE(r.SyntheticBold);
  EXPECT_TRUE(r.SyntheticItalic);

  TWPFreeTypeMeasurer measurer;
  // The third argument of FromPoints sets bold only, so the metrics report synthetic bold but not
  // italic.
  TWPFontMetrics m = measurer.Metrics(TWPFontSpec::FromPoints("DejaVu Math TeX Gyre", 12, true));
  EXPECT_TRUE(m.SyntheticBold);
  EXPECT_FALSE(m.SyntheticItalic);
}

TEST(FontResolverTest, ResolutionsAreCached) {
  TWPFontResolver resolver;
  const TWPResolvedFont* first = &resolver.Resolve("Arial", true, false);
  int matches = resolver.MatchCount();
  for (int i = 0; i < 100; ++i) {
    // Alternating case must hit the same cached entry. The match count below proves no further
    // fontconfig lookups happened.
    EXPECT_EQ(&resolver.Resolve(i % 2 ? "Arial" : "ARIAL", true, false), first);
  }
  EXPECT_EQ(resolver.MatchCount(), matches);
}

TEST(SymbolFontTest, CodesMapToUnicode) {
  // Family names are matched without regard to case. Any other family has no symbol set.
  EXPECT_EQ(SymbolSetOf("Symbol"), TWPSymbolSet::Symbol);
  EXPECT_EQ(SymbolSetOf("wingdings"), TWPSymbolSet::Wingdings);
  EXPECT_EQ(SymbolSetOf("Webdings"), TWPSymbolSet::Webdings);
  EXPECT_EQ(SymbolSetOf("Arial"), TWPSymbolSet::None);

  struct Case {
    TWPSymbolSet Set;
    char32_t Code;
    char32_t Unicode;
  };
  // Codes may come as plain bytes or in the 0xF000 private-use form. Codes with no picture give
  // U+FFFD, while characters above 0xFF and control characters pass through unchanged.
  const Case cases[] = {
      {TWPSymbolSet::Symbol, U'a', U'\u03B1'},     // alpha
      {TWPSymbolSet::Symbol, U'W', U'\u03A9'},     // capital omega
      {TWPSymbolSet::Symbol, 0xF061, U'\u03B1'},   // private-use form
      {TWPSymbolSet::Symbol, 0xB7, U'\u2022'},     // bullet
      {TWPSymbolSet::Symbol, 0xA5, U'\u221E'},     // infinity
      {TWPSymbolSet::Symbol, U'1', U'1'},          // digits stay
      {TWPSymbolSet::Symbol, 0x80, U'\uFFFD'},     // no picture
      {TWPSymbolSet::Wingdings, 0xFC, U'\u2713'},  // check mark
      {TWPSymbolSet::Wingdings, 0xA7, U'\u25AA'},  // small square bullet
      {TWPSymbolSet::Wingdings, 0xF0D8, 0x2B9A},   // three-D arrowhead bullet
      {TWPSymbolSet::Wingdings, 0xC3, 0x2BB0},     // the line-feed mark
      {TWPSymbolSet::Webdings, 0x61, U'\u2714'},   // heavy check mark
      {TWPSymbolSet::None, U'a', U'a'},
      {TWPSymbolSet::Symbol, U'\u03B1', U'\u03B1'},  // already Unicode
      {TWPSymbolSet::Symbol, U'\t', U'\t'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapSymbolChar(c.Set, c.Code), c.Unicode)
        << "set " << static_cast<int>(c.Set) << " code " << std::hex << +c.Code;
  }
}

TEST(SymbolFontTest, SymbolFamiliesDrawWithAFaceThatHasThePictures) {
  TWPFontFaces faces;
  const TWPFaceSet& symbol = faces.FaceSet("Symbol", false, false);
  EXPECT_EQ(symbol.Resolved().Symbols, TWPSymbolSet::Symbol);
  EXPECT_EQ(symbol.Resolved().File.Family, "DejaVu Sans");
  // Every Symbol code with a picture is drawn by a real glyph.
  for (char32_t code = 0x20; code <= 0xFF; ++code) {
    TWPGlyphRef g = symbol.Map(code);
    // Codes mapping to U+FFFD have no picture to draw, so they are skipped. Every other code must
    // reach a glyph in some face.
    if (g.Char == U'\uFFFD') continue;
    EXPECT_NE(g.Slot, TWPFaceSlot::Missing) << std::hex << +code;
  }
  // The line-feed mark of Wingdings has a look-alike in the common fonts.
  TWPGlyphRef lf = faces.FaceSet("Wingdings", false, false).Map(0xC3);
  // MapSymbolChar gives U+2BB0 for this code, but the face set draws U+21B2 from its primary face
  // instead.
  EXPECT_EQ(lf.Slot, TWPFaceSlot::Primary);
  EXPECT_EQ(lf.Char, U'\u21B2');
}

TEST(FaceSetTest, CharactersTheFaceLacksUseTheFallbackFace) {
  TWPFontFaces faces;
  const TWPFaceSet& arial = faces.FaceSet("Arial", false, false);
  // Map reports which face slot supplied the glyph, the face itself, the glyph index and the
  // character actually drawn.
  TWPGlyphRef a = arial.Map(U'a');
  EXPECT_EQ(a.Slot, TWPFaceSlot::Primary);
  EXPECT_EQ(a.Face, arial.Primary());
  TWPGlyphRef arrow = arial.Map(U'\u21B2');  // not in Liberation Sans, in DejaVu Sans
  EXPECT_EQ(arrow.Slot, TWPFaceSlot::Fallback);
  EXPECT_EQ(arrow.Face, arial.FallbackFace());
  EXPECT_NE(arrow.Glyph, 0u);
  // No installed face has this private-use character. The result is Missing with glyph 0, not a
  // guess from another face.
  TWPGlyphRef none = arial.Map(U'\U0010FFFD');
  EXPECT_EQ(none.Slot, TWPFaceSlot::Missing);
  EXPECT_EQ(none.Glyph, 0u);
  // Control characters stand for spaces.
  EXPECT_EQ(arial.Map(U'\t').Char, U' ');
  // Each file is opened once, however many sets use it.
  int opens = faces.OpenCount();
  faces.FaceSet("Helvetica", false, false);
  faces.FaceSet("ARIAL", false, false);
  EXPECT_EQ(faces.OpenCount(), opens);
}

TEST(FaceSetTest, OutlinesComeInFontUnits) {
  // The sink tracks only y values. It counts contours by MoveTo calls and closings by Close calls.
  struct Bounds : TWPGlyphPathSink {
    double MinY = 1e9, MaxY = -1e9;
    int Contours = 0, Closes = 0;
    void Add(double y) {
      MinY = std::min(MinY, y);
      MaxY = std::max(MaxY, y);
    }
    void MoveTo(double, double y) override {
      ++Contours;
      Add(y);
    }
    void LineTo(double, double y) override { Add(y); }
    void QuadTo(double, double, double, double y) override { Add(y); }
    void CubicTo(double, double, double, double, double, double y) override { Add(y); }
    void Close() override { ++Closes; }
  };
  TWPFontFaces faces;
  const TWPFontFace* face = faces.FaceSet("Arial", false, false).Primary();
  ASSERT_NE(face, nullptr);
  Bounds h;
  ASSERT_TRUE(face->Outline(face->GlyphIndex(U'H'), h));
  EXPECT_EQ(h.Contours, 1);
  EXPECT_EQ(h.Closes, 1);
  EXPECT_EQ(h.MinY, 0);                           // stands on the baseline
  // Liberation Sans has 2048 units per em, so the cap height is expected near 0.69 em, within 0.03
  // em.
  EXPECT_NEAR(h.MaxY, 0.69 * 2048, 0.03 * 2048);  // cap height
  Bounds o;
  ASSERT_TRUE(face->Outline(face->GlyphIndex(U'o'), o));
  EXPECT_EQ(o.Contours, 2);
  Bounds space;
  // A space has no contours, so Outline returns false.
  EXPECT_FALSE(face->Outline(face->GlyphIndex(U' '), space));
}

// Values read from Liberation Sans 2 (2048 units per em: 'a' advances 1139,
// usWinAscent 1854, usWinDescent 434, hhea line gap 67), Liberation Serif and
// Liberation Mono, scaled and rounded.
TEST(FreeTypeMeasurerTest, PinnedLiberationMetricsInTwips) {
  TWPFreeTypeMeasurer m;
  TWPFontSpec arial = TWPFontSpec::FromPoints("Arial", 12);
  EXPECT_EQ(m.CharWidth(arial, U'a'), 133);  // 1139 * 240 / 2048 = 133.47
  EXPECT_EQ(m.CharWidth(arial, U'A'), 160);
  EXPECT_EQ(m.CharWidth(arial, U' '), 67);
  TWPFontMetrics am = m.Metrics(arial);
  EXPECT_EQ(am.EmHeight, 240);
  // Ascent is 1854·240/2048 = 217.3 → 217 and Descent is 434·240/2048 = 50.9 → 51, giving a Height
  // of 268. ExternalLeading is 67·240/2048 = 7.9 → 8, and InternalLeading is 268 − 240 = 28.
  EXPECT_EQ(am.Ascent, 217);
  EXPECT_EQ(am.Descent, 51);
  EXPECT_EQ(am.Height(), 268);
  EXPECT_EQ(am.ExternalLeading, 8);
  EXPECT_EQ(am.InternalLeading, 28);
  EXPECT_FALSE(am.SyntheticBold);

  TWPFontSpec times = TWPFontSpec::FromPoints("Times New Roman", 12);
  EXPECT_EQ(m.CharWidth(times, U'a'), 107);
  EXPECT_EQ(m.Metrics(times).Ascent, 214);
  EXPECT_EQ(m.Metrics(times).Descent, 52);

  // A monospaced font: every character 1229 units, 600 twips per inch of 10 pt.
  TWPFontSpec courier = TWPFontSpec::FromHalfPoints("Courier New", 20);
  // Twenty half points make 10 pt, a 200-twip em: 1229·200/2048 = 120.0 for every character.
  for (char32_t c : std::u32string_view(U"aW.i ")) EXPECT_EQ(m.CharWidth(courier, c), 120);

  // Bold faces have their own advances.
  EXPECT_GT(m.CharWidth(TWPFontSpec::FromPoints("Arial", 12, true), U'b'),
            m.CharWidth(arial, U'b'));
}

TEST(FreeTypeMeasurerTest, ScreenResolutionScalesWidthsAndMetrics) {
  TWPFreeTypeMeasurer m(96, 96);
  TWPFontSpec arial = TWPFontSpec::FromPoints("Arial", 12);
  // At 96 dpi, 12 pt is 12·96/72 = 16 pixels. 'a' is 1139·16/2048 = 8.9 → 9, Ascent is
  // 1854·16/2048 = 14.5 → 14, and Descent is 434·16/2048 = 3.4 → 3.
  EXPECT_EQ(m.Metrics(arial).EmHeight, 16);
  EXPECT_EQ(m.CharWidth(arial, U'a'), 9);  // 8.9 pixels
  EXPECT_EQ(m.Metrics(arial).Ascent, 14);
  EXPECT_EQ(m.Metrics(arial).Descent, 3);
  m.SetResolution(1440, 1440);
  EXPECT_EQ(m.CharWidth(arial, U'a'), 133);
  // Separate x and y resolutions.
  m.SetResolution(192, 96);
  // Widths follow the x resolution (1139·32/2048 = 17.8 → 18), while EmHeight follows the y
  // resolution and stays 16.
  EXPECT_EQ(m.CharWidth(arial, U'a'), 18);
  EXPECT_EQ(m.Metrics(arial).EmHeight, 16);
}

TEST(FreeTypeMeasurerTest, RunsAndFallbackCharacters) {
  TWPFreeTypeMeasurer m;
  TWPFontSpec arial = TWPFontSpec::FromPoints("Arial", 12);
  std::u32string text = U"a\u21B2\u4E2Da";
  int32_t widths[4] = {};
  // Widths fills one entry per character. The arrow comes from the fallback face, and the CJK
  // character, which neither face has, gets the width of the missing-glyph box.
  m.Widths(arial, text, widths);
  EXPECT_EQ(widths[0], 133);
  EXPECT_EQ(widths[3], 133);
  EXPECT_EQ(widths[1], m.CharWidth(TWPFontSpec::FromPoints("DejaVu Sans", 12), U'\u21B2'));
  EXPECT_GT(widths[2], 0);  // a .notdef box, not nothing
  EXPECT_EQ(m.CharFace(arial, U'a'), TWPFaceSlot::Primary);
  EXPECT_EQ(m.CharFace(arial, U'\u21B2'), TWPFaceSlot::Fallback);
  EXPECT_EQ(m.TextWidth(arial, text), widths[0] + widths[1] + widths[2] + widths[3]);
  // Symbol fonts measure the mapped picture.
  TWPFontSpec symbol = TWPFontSpec::FromPoints("Symbol", 12);
  EXPECT_EQ(m.CharWidth(symbol, U'a'),
            m.CharWidth(TWPFontSpec::FromPoints("DejaVu Sans", 12), U'\u03B1'));
  // A zero-size font measures every character as zero.
  EXPECT_EQ(m.CharWidth(TWPFontSpec{"Arial", 0}, U'a'), 0);
}

TEST(FreeTypeMeasurerTest, FaceIsAskedOncePerFontSizeAndStyle) {
  TWPFreeTypeMeasurer m;
  const TWPFontSpec fonts[] = {
      TWPFontSpec::FromPoints("Arial", 10), TWPFontSpec::FromPoints("Arial", 12),
      TWPFontSpec::FromPoints("Arial", 12, true), TWPFontSpec::FromPoints("Times New Roman", 12)};
  std::u32string line = U"The quick brown fox jumps over the lazy dog, 0123456789 \u00E9\u00FC.";
  std::vector<int32_t> widths(line.size());
  for (int i = 0; i < 2000; ++i) {
    const TWPFontSpec& f = fonts[i % 4];
    m.Widths(f, line, widths);
    m.Metrics(f);
  }
  // Each of the four specs is loaded once over 2000 passes. Characters up to U+00FF, including é
  // and ü, come from a per-font table and never count as character loads.
  EXPECT_EQ(m.FontLoadCount(), 4);
  EXPECT_EQ(m.CharLoadCount(), 0);
  // Characters above U+00FF are read once per font.
  for (int i = 0; i < 100; ++i) m.CharWidth(fonts[0], U'\u20AC');
  // A character above U+00FF is measured once and then cached for that font.
  EXPECT_EQ(m.CharLoadCount(), 1);
}

TEST(FakeMeasurerTest, FixedFractionsOfTheEm) {
  TWPFakeMeasurer m;
  TWPFontSpec f = TWPFontSpec::FromPoints("Anything", 12);
  // Without an override, every character is half an em: 12 pt is a 240-twip em, so 120.
  EXPECT_EQ(m.CharWidth(f, U'x'), 120);
  m.SetCharWidth(U' ', 0.25);
  m.SetCharWidth(U'W', 1.0);
  int32_t w[3] = {};
  m.Widths(f, U"W x", w);
  // SetCharWidth takes a fraction of the em: W at 1.0 is 240 and the space at 0.25 is 60.
  EXPECT_EQ(w[0], 240);
  EXPECT_EQ(w[1], 60);
  EXPECT_EQ(w[2], 120);
  TWPFontMetrics metrics = m.Metrics(f);
  // The fake puts 0.8 em above the baseline and 0.2 em below it, so Height equals the em.
  EXPECT_EQ(metrics.Ascent, 192);
  EXPECT_EQ(metrics.Descent, 48);
  EXPECT_EQ(metrics.Height(), 240);
  TWPFakeMeasurer screen(96, 96);
  // At 96 dpi the em is 16 pixels and the default half-em width is 8.
  EXPECT_EQ(screen.CharWidth(f, U'x'), 8);
  EXPECT_EQ(screen.Metrics(f).EmHeight, 16);
}

}  // namespace
}  // namespace lumaro
