// Random documents with extreme and damaged formatting: layout, pagination and
// painting finish, keep the line invariants and never run backwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "LayoutTestDoc.h"
#include "platform/WPRecordingCanvas.h"

namespace lumaro {
namespace {

TEST(LayoutRobustness, RandomFormattingLaysOutAndPaints) {
  // A fixed seed makes every run build the same documents.
  std::mt19937 rng(7);
  // Returns one of the listed values, chosen by rng() modulo their count.
  auto pick = [&](std::initializer_list<int32_t> v) { return *(v.begin() + rng() % v.size()); };
  // LUMARO_LAYOUT_ROUNDS runs more rounds locally.
  const char* env = std::getenv("LUMARO_LAYOUT_ROUNDS");
  // Without the variable there are 60 rounds. A value atoi cannot read gives 0, which runs no
  // rounds.
  const int rounds = env ? std::atoi(env) : 60;
  for (int round = 0; round < rounds; ++round) {
    // Margins and page heights include 0 and 1, which leave no usable area.
    test::LayoutDoc d(pick({0, 1, 300, 1000, 5000}), pick({1, 200, 2000}));
    d.doc->Settings().LayoutMode = static_cast<TWPLayoutMode>(rng() % 5);
    // All view-option bits are set at random.
    d.doc->Settings().ViewOptions = rng();
    d.doc->Header().SetTopMargin(pick({0, 500, 3000}));
    const int pars = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < pars; ++i) {
      std::u32string text;
      const int n = static_cast<int>(rng() % 60);
      for (int k = 0; k < n; ++k)
        text.push_back(static_cast<char32_t>(pick({' ', '\t', '\n', 'a', 'W', 0xA0, 0x4E00, 1})));
      TAttr a = d.Attr(static_cast<uint8_t>(pick({0, 1, 10, 72, 255})),
                       static_cast<WrtStyle>(rng()) & ~afsIsObject);
      TParagraph* p = d.Add(text, &a);
      // Indents and spacings reach near the int32 limits, so sums of them can overflow if they are
      // not guarded.
      p->IndentLeft = pick({0, -20000, 500, 2000000000});
      p->IndentFirst = pick({0, -360, 100000});
      p->IndentRight = pick({0, 700, -2000000000});
      p->SpaceBefore = pick({0, 100, 2000000000});
      p->SpaceAfter = pick({0, -100, 400});
      p->SpaceBetween = pick({0, 240, -480, -2000000000, 2000000000});
      p->Alignment = static_cast<uint8_t>(rng() % 5);
      p->Flags =
          rng() & (pfPageBreak | pfMultSpace | pfKeep | pfKeepNext | pfNoWordWrap | pfHidden |
                   pfCell | pfCellNext | pfCellPrev | pfCellVCenter | pfCellVBottom);
      // Cell data is created only when the cell flag is set, and it gets random byte widths.
      if (p->Flags & pfCell) {
        p->Cell = std::make_unique<TWPCell>();
        p->Cell->Width = static_cast<uint8_t>(rng());
        p->Cell->Left = static_cast<uint8_t>(rng());
      }
      p->Border.Lines = static_cast<uint8_t>(rng());
      p->Border.Space = static_cast<uint8_t>(rng());
      p->Border.Width = static_cast<uint8_t>(rng());
      if (rng() % 3 == 0)
        p->TabSet.Add(d.doc->Header().AddTab(pick({1, 500, 900000}), static_cast<int>(rng() % 5)));
      // Number styles include the unlisted value 99.
      p->NumberStyle = pick({0, 0, 1, 6, 99});
    }
    d.Layout();
    const int32_t pages = d.doc->PageCount();
    ASSERT_GE(pages, 1);
    for (int32_t i = 0; i < d.doc->Body().Count(); ++i) {
      const TParagraph* p = d.doc->Body().At(i);
      std::string why;
      ASSERT_TRUE(p->CheckInvariants(&why)) << why << " round " << round;
      for (const TLine& l : p->Lines()) EXPECT_GE(l.Height, 0);
    }
    TWPRecordingCanvas c;
    for (int32_t k = 0; k < std::min(pages, 5); ++k)
      d.doc->PaintPage(c, k, {.Printing = (k % 2) == 0});
    d.doc->PaintRect(c, {0, 0, 20000, 20000});
    TParagraph* first = d.doc->Body().First();
    for (int32_t x : {-100000, 0, 500, 100000}) {
      const int32_t k = d.doc->XToChar(first, 0, x);
      EXPECT_GE(k, 0);
      EXPECT_LE(k, first->Line(0).Len);
    }
  }
}

}  // namespace
}  // namespace lumaro
