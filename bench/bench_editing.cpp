// Editing engine: key press to repaint request in the middle of a long
// document, Enter and Backspace that change line counts, select all + bold and
// its undo, and pasting a fragment with a table and a list.
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchEditor.h"
#include "editing/WPClipboard.h"
#include "editing/WpRtfInp.h"
#include "model/WPDocumentUndo.h"

namespace lumaro {
namespace {

// A laid-out copy of the ~1,000-page benchmark document in an editing engine.
std::unique_ptr<TWPRTFTextInput> MakeEditor() {
  return bench::MakeLongEditor();
}

// A body paragraph (not a cell) near the middle.
TParagraph* MiddleParagraph(TWPRTFTextInput& ed, int32_t shift = 0) {
  TParagraph* p = ed.Body().At(ed.Body().Count() / 2 + shift);
  while (p && (p->IsCell() || p->Length() < 40)) p = p->Next();
  return p;
}

void BM_KeyPressMidDocument(benchmark::State& state) {
  auto ed = MakeEditor();
  state.counters["pages"] = ed->PageCount();
  int32_t shift = 0;
  int64_t dirty = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TParagraph* p = MiddleParagraph(*ed, (shift++ % 400) * 2);
    ed->SetCaret(p, p->Length() / 2);
    state.ResumeTiming();
    const TWPRepaint r = ed->InputString(U"x");
    dirty += r.Bottom - r.Top;
    benchmark::DoNotOptimize(r);
  }
  state.counters["dirty_height"] =
      benchmark::Counter(static_cast<double>(dirty), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_KeyPressMidDocument)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_EnterMidDocument(benchmark::State& state) {
  auto ed = MakeEditor();
  int32_t shift = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TParagraph* p = MiddleParagraph(*ed, (shift++ % 400) * 2);
    ed->SetCaret(p, p->Length() / 2);
    state.ResumeTiming();
    benchmark::DoNotOptimize(ed->InputString(U"\r"));
  }
}
BENCHMARK(BM_EnterMidDocument)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_BackspaceJoinMidDocument(benchmark::State& state) {
  auto ed = MakeEditor();
  int32_t shift = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TParagraph* p = MiddleParagraph(*ed, (shift++ % 400) * 2);
    TParagraph* next = p->Next();
    while (next && next->IsCell()) next = next->Next();
    ed->SetCaret(next ? next : p, 0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(ed->InputString(U"\b"));
  }
}
BENCHMARK(BM_BackspaceJoinMidDocument)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_SelectAllBold(benchmark::State& state) {
  auto ed = MakeEditor();
  for (auto _ : state) {
    ed->SelectAll();
    benchmark::DoNotOptimize(ed->ToggleStyle(afsBold));
    state.PauseTiming();
    ed->Undo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SelectAllBold)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_UndoSelectAllBold(benchmark::State& state) {
  auto ed = MakeEditor();
  for (auto _ : state) {
    state.PauseTiming();
    ed->SelectAll();
    ed->ToggleStyle(afsBold);
    state.ResumeTiming();
    benchmark::DoNotOptimize(ed->Undo());
  }
}
BENCHMARK(BM_UndoSelectAllBold)->Unit(benchmark::kMillisecond)->Iterations(5);

// Pastes three numbered paragraphs and a 3 x 2 table in the middle of the
// document (the document is formatted again as a whole after a paste), then
// takes it back outside the timing.
void BM_PasteTableAndListMidDocument(benchmark::State& state) {
  auto ed = MakeEditor();
  TWPMemoryClipboard clip;
  {
    TWPRTFTextInput src;
    src.SetCaret(src.Active().First(), 0);
    src.InputString(U"one\rtwo\rthree\r");
    for (int32_t i = 0; i < 3; ++i) src.Body().At(i)->NumberStyle = 1;
    src.SetCaret(src.Body().At(3), 0);
    src.InsertTable(3, 2);
    src.SetClipboard(&clip);
    src.SelectAll();
    src.CopyToClipboard();
  }
  ed->SetClipboard(&clip);
  int32_t shift = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TParagraph* p = MiddleParagraph(*ed, (shift++ % 400) * 2);
    ed->SetCaret(p, p->Length() / 2);
    state.ResumeTiming();
    if (!ed->PasteFromClipboard()) {
      state.SkipWithError("the paste failed");
      break;
    }
    state.PauseTiming();
    ed->Undo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PasteTableAndListMidDocument)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace lumaro
