// Renumbering speed: a 10,000-item list renumbered after an edit at its top, as
// a plain list and as an outline, and the number texts of a whole outline.
#include <benchmark/benchmark.h>

#include <memory>

#include "model/WPNumbering.h"
#include "model/WPRtfTxt.h"

namespace lumaro {
namespace {

constexpr int kItems = 10000;

// A document of `kItems` numbered paragraphs with some text each. Outline
// paragraphs cycle through levels 1, 2, 3, 3, 2.
std::unique_ptr<TWPRTFText> MakeList(bool outline) {
  auto doc = std::make_unique<TWPRTFText>();
  const uint8_t levels[] = {1, 2, 3, 3, 2};
  TParagraph* p = doc->Body().First();
  for (int i = 0; i < kItems; ++i) {
    if (i) doc->NewParagraph(p);
    p->Append(U"list item text", 0);
    p->NumberStyle = outline ? -1 : 6;
    p->NumberLevel = outline ? levels[i % 5] : 0;
  }
  if (outline) {
    doc->NumberStyles.CollectGroupLevels(1);
    for (int k = 2; k <= 3; ++k) doc->NumberStyles.LevelTable()[k]->UsePrev = true;
  }
  Renumber(*doc);
  return doc;
}

// Each iteration switches the first paragraph's numbering off or on (every
// number behind it changes) and renumbers the whole list.
void RenumberAfterEditAtTop(benchmark::State& state, bool outline) {
  auto doc = MakeList(outline);
  TParagraph* top = doc->Body().First();
  const int32_t style = top->NumberStyle;
  for (auto _ : state) {
    top->NumberStyle = top->NumberStyle ? 0 : style;
    Renumber(*doc);
    benchmark::DoNotOptimize(doc->Body().Last()->ListNumber);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_RenumberPlainList(benchmark::State& state) {
  RenumberAfterEditAtTop(state, false);
}
void BM_RenumberOutline(benchmark::State& state) {
  RenumberAfterEditAtTop(state, true);
}

// What painting every paragraph asks: the number texts with outline prefixes.
void BM_OutlineNumberTexts(benchmark::State& state) {
  auto doc = MakeList(true);
  for (auto _ : state) {
    size_t total = 0;
    for (int32_t i = 0; i < doc->Body().Count(); ++i)
      total += ParagraphNumberText(*doc->Body().At(i), doc->NumberStyles).size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

BENCHMARK(BM_RenumberPlainList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenumberOutline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutlineNumberTexts)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumaro
