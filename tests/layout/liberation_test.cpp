// Real metrics: Arial, Times New Roman and Courier New resolve to the Liberation
// fonts, whose advances and line heights the layout must reproduce exactly
// (twips, 1440 per inch). Skipped when the fonts are not installed.
#include <gtest/gtest.h>

#include <filesystem>

#include "layout/WPRtfPA.h"
#include "platform/WPFreeTypeMeasurer.h"

namespace lumaro {
namespace {

bool LiberationInstalled() {
  for (const char* dir :
       {"/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/liberation"})
    if (std::filesystem::exists(std::string(dir) + "/LiberationSans-Regular.ttf")) return true;
  return false;
}

struct Pinned {
  const char* family;
  uint8_t size;
  WrtStyle style;
  int32_t width;   // of "Hello, World"
  int32_t height;  // line height
  int32_t base;
};

TEST(LiberationMetrics, WidthsAndLineHeightsArePinned) {
  if (!LiberationInstalled()) GTEST_SKIP() << "Liberation fonts not installed";
  const Pinned cases[] = {
      {"Arial", 12, 0, 1305, 276, 225},
      {"Times New Roman", 12, 0, 1268, 276, 224},
      {"Courier New", 10, 0, 1440, 227, 167},
      {"Arial", 12, afsBold, 1402, 276, 225},
  };
  TWPFreeTypeMeasurer measurer;
  for (const Pinned& c : cases) {
    TWPRTFTextPaint doc(&measurer);
    TAttr a;
    a.Font = static_cast<uint8_t>(doc.Header().FindFont(c.family, -1));
    a.Size = c.size;
    a.Style = c.style;
    TParagraph* p = doc.Body().First();
    p->Insert(0, U"Hello, World", InternAttr(a));
    p->SetEndAttr(a);
    p->ResetLines();
    doc.ReformatAll();
    EXPECT_EQ(doc.CharToX(p, 0, p->Length()), c.width) << c.family;
    EXPECT_EQ(p->Line(0).Height, c.height) << c.family;
    EXPECT_EQ(p->Line(0).Base, c.base) << c.family;
  }
}

}  // namespace
}  // namespace lumaro
