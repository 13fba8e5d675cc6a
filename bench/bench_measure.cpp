// Measuring speed: widths of about a megabyte of mixed text (Latin, accented,
// Greek, symbols, some CJK) in runs of several fonts, sizes and styles, through
// the FreeType measurer's cache, warm and cold.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "platform/WPFakeMeasurer.h"
#include "platform/WPFreeTypeMeasurer.h"

namespace lumaro {
namespace {

// A slice [Start, Start + Length) of the corpus text, measured with `Fonts[Font]`.
struct Run {
  size_t Start;
  size_t Length;
  int Font;
};

// Text plus the runs that cover it in order without gaps, and the font list the runs index into.
struct Corpus {
  std::u32string Text;
  std::vector<Run> Runs;
  std::vector<TWPFontSpec> Fonts;
};

const Corpus& MixedText() {
  // Built once on first call, then shared by all three benchmarks.
  static const Corpus corpus = [] {
    Corpus c;
    c.Fonts = {TWPFontSpec::FromPoints("Arial", 10),
               TWPFontSpec::FromPoints("Arial", 12, true),
               TWPFontSpec::FromPoints("Times New Roman", 12),
               TWPFontSpec::FromPoints("Times New Roman", 12, false, true),
               TWPFontSpec::FromPoints("Courier New", 10),
               TWPFontSpec::FromPoints("Symbol", 12),
               TWPFontSpec::FromPoints("Arial", 24)};
    const std::u32string words[] = {U"the",  U"quick", U"brown",    U"fox",    U"jumps",
                                    U"über", U"café",  U"naïve",    U"Straße", U"αβγ",
                                    U"€100", U"—",     U"“quoted”", U"中文",   U"1,234.56"};
    std::mt19937 rng(42);
    // About one megabyte as UTF-8.
    size_t utf8 = 0;
    // Stops once the estimated UTF-8 size reaches 1 << 20 = 1,048,576 bytes. `Text` is UTF-32, so
    // it has fewer characters than that.
    while (utf8 < (1u << 20)) {
      const std::u32string& w = words[rng() % std::size(words)];
      c.Text += w;
      c.Text += U' ';
      // UTF-8 bytes per code point. "café" counts 1 + 1 + 1 + 2 = 5, plus 1 for the space. No word
      // needs four bytes.
      for (char32_t ch : w) utf8 += ch < 0x80 ? 1 : ch < 0x800 ? 2 : 3;
      utf8 += 1;
    }
    for (size_t pos = 0; pos < c.Text.size();) {
      // Runs are 20 to 219 characters. The last one is clipped to what remains, so the runs end
      // exactly at the text's end.
      size_t len = std::min<size_t>(20 + rng() % 200, c.Text.size() - pos);
      c.Runs.push_back({pos, len, static_cast<int>(rng() % c.Fonts.size())});
      pos += len;
    }
    return c;
  }();
  return corpus;
}

// Each run writes its widths at the same offsets it has in `Text`, so `widths` must hold
// `Text.size()` entries.
void MeasureAll(IWPMeasurer& m, const Corpus& c, std::vector<int32_t>& widths) {
  for (const Run& r : c.Runs) {
    m.Widths(c.Fonts[r.Font], std::u32string_view(c.Text).substr(r.Start, r.Length),
             std::span<int32_t>(widths.data() + r.Start, r.Length));
  }
}

void BM_MeasureWarmCache(benchmark::State& state) {
  const Corpus& c = MixedText();
  std::vector<int32_t> widths(c.Text.size());
  TWPFreeTypeMeasurer m;
  // This untimed pass fills the cache, and the counters below include it.
  MeasureAll(m, c, widths);  // fill the cache
  for (auto _ : state) {
    MeasureAll(m, c, widths);
    benchmark::DoNotOptimize(widths.data());
  }
  // Items are characters measured per iteration.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.Text.size()));
  state.counters["font_loads"] = static_cast<double>(m.FontLoadCount());
  state.counters["char_loads"] = static_cast<double>(m.CharLoadCount());
}
BENCHMARK(BM_MeasureWarmCache)->Unit(benchmark::kMillisecond);

void BM_MeasureColdCache(benchmark::State& state) {
  const Corpus& c = MixedText();
  std::vector<int32_t> widths(c.Text.size());
  int64_t loads = 0;
  for (auto _ : state) {
    // A new measurer per iteration, so its construction is timed with the measuring.
    TWPFreeTypeMeasurer m;  // faces stay open; the width cache starts empty
    MeasureAll(m, c, widths);
    // Only the last iteration's counts are kept.
    loads = m.FontLoadCount() + m.CharLoadCount();
    benchmark::DoNotOptimize(widths.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.Text.size()));
  state.counters["face_queries"] = static_cast<double>(loads);
}
BENCHMARK(BM_MeasureColdCache)->Unit(benchmark::kMillisecond);

void BM_MeasureFake(benchmark::State& state) {
  const Corpus& c = MixedText();
  std::vector<int32_t> widths(c.Text.size());
  // The same loop with the fake measurer, for comparison with the FreeType timings.
  TWPFakeMeasurer m;
  for (auto _ : state) {
    MeasureAll(m, c, widths);
    benchmark::DoNotOptimize(widths.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.Text.size()));
}
BENCHMARK(BM_MeasureFake)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumaro
