// Applying attribute changes and the display descriptions of special text.
#include <gtest/gtest.h>

#include "model/WPAttrTable.h"
#include "model/WPCharacterAttr.h"
#include "model/WPDefs.h"

namespace lumaro {
namespace {

// Builds an attribute with style, size and font; all other fields keep their defaults.
TAttr Make(WrtStyle style, uint8_t size = 10, uint8_t font = 0) {
  TAttr a;
  a.Style = style;
  a.Size = size;
  a.Font = font;
  return a;
}

TEST(ApplyAttrChange, MaskTable) {
  // Each case applies the mask to a copy of target from source. Changed properties also set their
  // matching par-style bit, but full style replacement does not.
  struct Case {
    const char* name;
    TAttr target;
    TAttrChange mask;
    TAttr source;
    WrtStyle style;
    uint8_t size;
  };
  const Case cases[] = {
      {"size", Make(0, 10), acSize, Make(0, 14), afsParStyleSize, 14},
      {"size inc", Make(0, 10), acSizeInc, Make(0, 2), afsParStyleSize, 12},
      {"size inc clamps", Make(0, 250), acSizeInc, Make(0, 20), afsParStyleSize, 255},
      {"size dec below 1", Make(0, 10), acSizeDec, Make(0, 30), afsParStyleSize, 1},
      {"size wins over inc", Make(0, 10), acSize | acSizeInc, Make(0, 8), afsParStyleSize, 8},
      {"add bold", Make(afsItalic), acAddStyle, Make(afsBold),
       afsBold | afsItalic | afsParStyleBold, 10},
      {"remove italic", Make(afsItalic | afsBold), acRemoveStyle, Make(afsItalic),
       afsBold | afsParStyleItalic, 10},
      {"replace all keeps protected", Make(afsBold | afsHidden | afsProtected), acReplaceStyleAll,
       Make(afsUnderline), afsUnderline | afsProtected, 10},
      {"replace no hidden keeps hidden", Make(afsBold | afsHidden), acReplaceStyleNoHidden,
       Make(afsItalic), afsItalic | afsHidden, 10},
      {"replace basic keeps super", Make(afsBold | afsSuper), acReplaceStyleBasic,
       Make(afsStrikeOut), afsStrikeOut | afsSuper, 10},
      {"sub onto super", Make(afsSuper), acAddStyle, Make(afsSub), afsSub, 10},
      {"super onto sub", Make(afsSub), acAddStyle, Make(afsSuper), afsSuper, 10},
      {"footnote excludes sub", Make(afsIsFootnote | afsSub), acSize, Make(0, 10),
       afsIsFootnote | afsParStyleSize, 10},
  };
  for (const Case& c : cases) {
    TAttr t = c.target;
    ApplyAttrChange(t, c.mask, c.source, true);
    EXPECT_EQ(t.Style, c.style) << c.name;
    EXPECT_EQ(t.Size, c.size) << c.name;
  }
}

TEST(ApplyAttrChange, ColoursInBothModes) {
  TAttr t;
  TAttr s;
  s.Color = 0x25;
  s.BGColor = 7;
  // With the last argument true, the colours go to separate fields and their par-style bits are
  // set.
  ApplyAttrChange(t, acColor | acBGColor, s, true);
  EXPECT_EQ(t.Color, 0x25);
  EXPECT_EQ(t.BGColor, 7);
  EXPECT_TRUE(t.Has(afsParStyleColor) && t.Has(afsParStyleBGColor));

  TAttr compact;
  compact.Color = 0x31;
  // In the packed mode the text colour replaces the low nibble (0x31 becomes 0x35). The background
  // change then replaces the high nibble (0x35 becomes 0x25), and no par-style bit is set.
  ApplyAttrChange(compact, acColor, s, false);
  EXPECT_EQ(compact.Color, 0x35) << "only the low nibble (text colour) changes";
  ApplyAttrChange(compact, acBGColor, s, false);
  EXPECT_EQ(compact.Color, 0x25);
  EXPECT_FALSE(compact.Has(afsParStyleColor));
}

TEST(ApplyAttrChange, TagsDoNotReplaceObjectReferences) {
  TAttr s;
  s.Tag = 42;
  TAttr plain;
  // A font change copies the tag onto ordinary text, but an object's tag is kept.
  ApplyAttrChange(plain, acFont, s, true);
  EXPECT_EQ(plain.Tag, 42);
  TAttr object = Make(afsIsObject);
  object.Tag = 7;
  ApplyAttrChange(object, acFont, s, true);
  EXPECT_EQ(object.Tag, 7);
}

TEST(AttrTable, InternsEqualRecordsOnce) {
  TAttr a = Make(afsBold, 12, 3);
  // Equal records intern to one index. Index 0 reads back as a default attribute.
  uint32_t i = InternAttr(a);
  EXPECT_EQ(InternAttr(Make(afsItalic)), InternAttr(Make(afsItalic)));
  EXPECT_EQ(InternAttr(a), i);
  EXPECT_EQ(AttrOf(i), a);
  EXPECT_EQ(AttrOf(0), TAttr{});
}

TEST(CharacterAttr, SettersReportOnlyRealChanges) {
  // Every report carries the key given at construction together with a reformat flag. Repeating
  // the same value, as in the second SetBold, reports nothing.
  TCharacterAttr ca(afsHyperLink);
  std::vector<std::pair<WrtStyle, bool>> reports;
  ca.OnChange = [&](WrtStyle k, bool reformat) { reports.emplace_back(k, reformat); };
  ca.SetBold(tsTRUE);
  ca.SetBold(tsTRUE);
  ca.SetUnderline(tsFALSE);
  ca.SetUseUnderlineColor(true);  // Underline is not forced on: no report
  // Switching on double underline reports itself and also turns plain underline on, which makes
  // two reports.
  ca.SetDoubleUnderline(true);    // also forces underline on
  ASSERT_EQ(reports.size(), 4u);  // bold, underline off, double underline, underline on
  EXPECT_EQ(reports[0], std::make_pair(afsHyperLink, true));
  EXPECT_EQ(reports[1], std::make_pair(afsHyperLink, false));
  EXPECT_EQ(ca.Underline(), tsTRUE);
  // Setting a text colour also turns on its use flag.
  ca.SetTextColor(WPRGB(1, 2, 3));
  EXPECT_TRUE(ca.UseTextColor());
  ca.SetHotEffect(wpeffOutline);
  // The outline hot effect comes with a yellow hot colour.
  EXPECT_EQ(ca.HotEffectColor(), WPRGB(255, 255, 0));
  EXPECT_TRUE(ca.HotStyleIsActive());

  TCharacterAttr copy(afsBookmark);
  // Assign copies plain settings such as bold, but not double underline or the hot effect.
  copy.Assign(ca);
  EXPECT_EQ(copy.Bold(), tsTRUE);
  EXPECT_FALSE(copy.DoubleUnderline()) << "not copied";
  EXPECT_EQ(copy.HotEffect(), wpeffNone) << "not copied";
}

}  // namespace
}  // namespace lumaro
