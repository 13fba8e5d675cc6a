// Editing a very long document: Enter and the Backspace that joins two paragraphs in
// the middle of a document of about 10,000 pages (the ~1,000-page benchmark document
// scaled up), and the repagination such an edit asks for. One document is built and
// laid out once (this takes a while) and shared by the benchmarks.
#include <benchmark/benchmark.h>

#include <memory>

#include "LayoutBenchDoc.h"
#include "editing/WpRtfInp.h"
#include "model/WPDocumentUndo.h"

namespace lumaro {
namespace {

// About 2,940 characters make a page of the benchmark document.
constexpr int64_t kCharsFor10000Pages = 29'400'000;

TWPRTFTextInput& LongEditor() {
  static std::unique_ptr<TWPRTFTextInput> ed = [] {
    auto e = bench::MakeLongDocument<TWPRTFTextInput>(kCharsFor10000Pages);
    e->ReformatAll();
    e->FormatPending();
    e->UndoLink().ClearUndo();
    return e;
  }();
  return *ed;
}

// A body paragraph (not a cell) of some length near the middle.
TParagraph* MiddleParagraph(TWPRTFTextInput& ed, int32_t shift) {
  TParagraph* p = ed.Body().At(ed.Body().Count() / 2 + shift);
  while (p && (p->IsCell() || p->Length() < 40)) p = p->Next();
  return p;
}

void BM_Enter10000Pages(benchmark::State& state) {
  TWPRTFTextInput& ed = LongEditor();
  state.counters["pages"] = ed.PageCount();
  state.counters["paragraphs"] = ed.Body().Count();
  int32_t shift = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TParagraph* p = MiddleParagraph(ed, (shift++ % 400) * 2);
    ed.SetCaret(p, p->Length() / 2);
    state.ResumeTiming();
    benchmark::DoNotOptimize(ed.InputString(U"\r"));
  }
}
BENCHMARK(BM_Enter10000Pages)->Unit(benchmark::kMicrosecond)->Iterations(400)->Repetitions(3);

void BM_BackspaceJoin10000Pages(benchmark::State& state) {
  TWPRTFTextInput& ed = LongEditor();
  int32_t shift = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TParagraph* p = MiddleParagraph(ed, (shift++ % 400) * 2);
    TParagraph* next = p->Next();
    while (next && next->IsCell()) next = next->Next();
    ed.SetCaret(next ? next : p, 0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(ed.InputString(U"\b"));
  }
}
BENCHMARK(BM_BackspaceJoin10000Pages)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(400)
    ->Repetitions(3);

// What the paragraph store does for one Enter and one join in the middle: a paragraph
// linked in, the position of the last paragraph asked for (the caret and scroll
// position need it), the paragraph unlinked again, and the position asked for again.
void BM_ChainSplitAndJoin10000Pages(benchmark::State& state) {
  TWPRTFTextInput& ed = LongEditor();
  TWPParagraphChain& body = ed.Body();
  TParagraph* mid = MiddleParagraph(ed, 0);
  for (auto _ : state) {
    TParagraph* p = body.InsertAfter(mid, std::make_unique<TParagraph>());
    benchmark::DoNotOptimize(body.StartOf(body.Count() - 1));
    benchmark::DoNotOptimize(p->Next()->SeqNr + 0);
    body.Detach(p);
    benchmark::DoNotOptimize(body.StartOf(body.Count() - 1));
  }
}
BENCHMARK(BM_ChainSplitAndJoin10000Pages)->Unit(benchmark::kMicrosecond);

// Repagination from a paragraph in the middle, as a height change there asks for.
void BM_RepaginateFromMiddle10000Pages(benchmark::State& state) {
  TWPRTFTextInput& ed = LongEditor();
  const int32_t from = MiddleParagraph(ed, 0)->SeqNr;
  for (auto _ : state) benchmark::DoNotOptimize(ed.Paginate(from));
}
BENCHMARK(BM_RepaginateFromMiddle10000Pages)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace lumaro
