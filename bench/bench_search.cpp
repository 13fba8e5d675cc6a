// Find and replace on the ~1,000-page benchmark document: Find Next from the
// start to a word on the last page, and Replace All of a common word (one undo
// step) with its undo.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "BenchEditor.h"
#include "editing/WpRtfInp.h"
#include "model/WPDocumentUndo.h"
#include "model/WPUndoMan.h"
#include "search/Wpfinder.h"

namespace lumaro {
namespace {

// The benchmark document in an editing engine, laid out, with "Zanzibar" in
// its last paragraph.
std::unique_ptr<TWPRTFTextInput> MakeEditor() {
  return bench::MakeLongEditor([](TWPRTFTextInput& ed) {
    TParagraph* last = ed.Body().Last();
    last->Insert(last->Length(), U" Zanzibar", last->LastAttrIndex());
  });
}

void BM_FindNextToLastPage(benchmark::State& state) {
  auto ed = MakeEditor();
  TWPTextFinder f(*ed);
  f.Wildcard = U'*';
  f.WholeWord = state.range(0) & 1;
  f.CaseSensitive = state.range(0) & 2;
  state.counters["pages"] = ed->PageCount();
  state.counters["chars"] = static_cast<double>(ed->Body().TotalLength());
  for (auto _ : state) {
    f.SetPosition(0);
    if (!f.FindNext(U"Zanzibar")) state.SkipWithError("not found");
    benchmark::DoNotOptimize(f.FoundPosition());
  }
}
// 0: ignore case, 1: whole word, 2: match case.
BENCHMARK(BM_FindNextToLastPage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ReplaceAllCommonWord(benchmark::State& state) {
  auto ed = MakeEditor();
  TWPTextFinder f(*ed);
  f.Wildcard = U'*';
  f.WholeWord = true;
  int32_t count = 0;
  double undoSteps = 0, undoMs = 0;
  for (auto _ : state) {
    f.SetPosition(0);
    count = f.ReplaceAll(U"paragraph", U"passage");
    state.PauseTiming();
    // Undo steps it takes to get the document back (1: Replace All is one step).
    undoSteps = 0;
    const auto t0 = std::chrono::steady_clock::now();
    while (ed->CanUndo()) {
      ed->Undo();
      ++undoSteps;
    }
    undoMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ed->UndoLink().ClearUndo();
    state.ResumeTiming();
  }
  state.counters["replaced"] = count;
  state.counters["undo_steps"] = undoSteps;
  state.counters["undo_ms"] = undoMs;
}
BENCHMARK(BM_ReplaceAllCommonWord)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace lumaro
