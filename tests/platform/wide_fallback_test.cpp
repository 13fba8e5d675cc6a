// Characters neither the font nor the first fallback has (CJK) come from the
// wide-coverage fallback font instead of drawing as boxes (Japanese kana and
// Chinese ideographs; that font has no Hangul).
#include <gtest/gtest.h>

#include "platform/WPFontFace.h"
#include "platform/WPFontResolver.h"

namespace lumaro {
namespace {

TEST(WideFallback, CjkCharactersGetAGlyph) {
  auto& faces = TWPFontFaces::Shared();
  if (!faces.Resolver().WideFallback().File.IsValid())
    GTEST_SKIP() << "Droid Sans Fallback is not installed";
  const TWPFaceSet& set = faces.FaceSet("Arial", false, false);
  for (char32_t c : {U'\u3053', U'\u30C6', U'\u59D3', U'\u4E2D'}) {
    TWPGlyphRef ref = set.Map(c);
    EXPECT_EQ(ref.Slot, TWPFaceSlot::Fallback) << static_cast<uint32_t>(c);
    EXPECT_NE(ref.Glyph, 0u);
  }
  EXPECT_EQ(set.Map(U'a').Slot, TWPFaceSlot::Primary);
}

}  // namespace
}  // namespace lumaro
