// Layout speed on a 1,000-page mixed document (about 2.5 million characters,
// FreeType metrics of the Liberation fonts): time to the first page with lazy
// formatting, full formatting and pagination, reformatting after typing one
// character mid-document, and how often fonts are measured.
#include <benchmark/benchmark.h>

#include "LayoutBenchDoc.h"

namespace lumaro {
namespace {

TWPRTFTextPaint& Doc() {
  static std::unique_ptr<TWPRTFTextPaint> doc = bench::MakeLongDocument();
  return *doc;
}

void BM_TimeToFirstPage(benchmark::State& state) {
  TWPRTFTextPaint& doc = Doc();
  for (auto _ : state) {
    doc.ReformatAll();  // what loading runs
    TParagraph* par = nullptr;
    int32_t line = 0;
    doc.PageQuery(0, par, line);
    benchmark::DoNotOptimize(par);
  }
  state.counters["chars"] = static_cast<double>(doc.Body().TotalLength());
}
BENCHMARK(BM_TimeToFirstPage)->Unit(benchmark::kMillisecond);

void BM_FullFormatAndPaginate(benchmark::State& state) {
  TWPRTFTextPaint& doc = Doc();
  for (auto _ : state) {
    doc.ReformatAll();
    doc.FormatPending();
  }
  state.counters["pages"] = doc.PageCount();
  state.counters["paragraphs"] = doc.Body().Count();
  state.counters["fonts_measured"] = static_cast<double>(doc.Metrics().FillCount());
}
BENCHMARK(BM_FullFormatAndPaginate)->Unit(benchmark::kMillisecond)->Iterations(3);

// Typing a character in the middle: the paragraph is formatted again; pagination
// runs only when its height changes. Each iteration types and deletes once (two
// edits, both of the same kind).
void TypeAndDelete(benchmark::State& state, std::u32string_view typed) {
  TWPRTFTextPaint& doc = Doc();
  if (doc.HasPending()) doc.FormatPending();
  TParagraph* par = doc.Body().At(doc.Body().Count() / 2);
  while (par->IsCell() || par->Length() < 100) par = par->Next();
  const int32_t pos = par->Line(0).Len / 2;
  int paginations = 0;
  for (auto _ : state) {
    par->Insert(pos, typed, par->AttrIndex(pos));
    paginations += doc.ReformatAfterEdit(par) >= wpchLineHeight;
    par->Erase(pos, static_cast<int32_t>(typed.size()));
    paginations += doc.ReformatAfterEdit(par) >= wpchLineHeight;
  }
  state.counters["edits"] =
      benchmark::Counter(2.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["paginated"] =
      paginations / std::max<double>(1, 2.0 * static_cast<double>(state.iterations()));
}

void BM_TypeCharSameLines(benchmark::State& state) {
  TypeAndDelete(state, U"x");
}
BENCHMARK(BM_TypeCharSameLines)->Unit(benchmark::kMicrosecond);

void BM_TypeCharNewLine(benchmark::State& state) {
  // A long word: the paragraph gains a line and pagination runs.
  TypeAndDelete(state,
                U"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
}
BENCHMARK(BM_TypeCharNewLine)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumaro
