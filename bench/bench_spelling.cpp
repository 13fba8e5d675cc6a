// Live spelling on the ~1,000-page benchmark document with the system's en_US
// Hunspell dictionary: loading it, marking the laid-out first screens at once,
// checking the rest in idle slices, and the spelling work typing a word costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "BenchEditor.h"
#include "editing/WpRtfInp.h"
#include "model/WPDocumentUndo.h"
#include "spelling/WPLiveSpell.h"
#include "spelling/WPSpellChecker.h"

namespace lumaro {
namespace {

std::unique_ptr<TWPRTFTextInput> MakeEditor() {
  return bench::MakeLongEditor(
      [](TWPRTFTextInput& ed) {
        // A few words the dictionary rejects.
        for (int32_t i = 0; i < ed.Body().Count(); i += 50) {
          TParagraph* p = ed.Body().At(i);
          if (!p->IsCell())
            p->Insert(0, U"paragrahp ", p->Length() ? p->AttrIndex(0) : p->EndAttrIndex());
        }
      },
      false);
}

bool LoadEnglish(TWPSpellChecker& c) {
  c.SetDictionaries(FindDictionaries(DefaultDictionaryFolders({})));
  return c.SetLanguage("en_US");
}

// Loads the English dictionary, or marks the benchmark skipped and answers false.
bool LoadEnglishOrSkip(TWPSpellChecker& c, benchmark::State& state) {
  if (LoadEnglish(c)) return true;
  state.SkipWithError("hunspell-en-us is not installed");
  return false;
}

void BM_LoadDictionary(benchmark::State& state) {
  for (auto _ : state) {
    TWPSpellChecker c;
    LoadEnglishOrSkip(c, state);
  }
}
BENCHMARK(BM_LoadDictionary)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MarkFirstScreens(benchmark::State& state) {
  TWPSpellChecker c;
  if (!LoadEnglishOrSkip(c, state)) return;
  auto ed = MakeEditor();
  for (auto _ : state) {
    TWPLiveSpelling live(*ed, [&](std::u32string_view w) { return c.Check(w); });
    c.Checked = 0;
    live.Start(true);  // the laid-out paragraphs only
    state.counters["words"] = static_cast<double>(c.Checked);
    state.PauseTiming();
    live.Stop();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MarkFirstScreens)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_IdleCheckWholeDocument(benchmark::State& state) {
  TWPSpellChecker c;
  if (!LoadEnglishOrSkip(c, state)) return;
  auto ed = MakeEditor();
  for (auto _ : state) {
    TWPLiveSpelling live(*ed, [&](std::u32string_view w) { return c.Check(w); });
    live.Start(false);
    int slices = 0;
    double longest = 0;
    for (bool more = true; more; ++slices) {
      const auto t0 = std::chrono::steady_clock::now();
      more = live.CheckIdle(5000);
      longest = std::max(
          longest,
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["slices"] = slices;
    state.counters["longest_slice_ms"] = longest;
    state.PauseTiming();
    live.Stop();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_IdleCheckWholeDocument)->Unit(benchmark::kMillisecond)->Iterations(2);

// Typing "zebra " in the middle of the document, key by key, with live spelling
// on (Arg 1) and off (Arg 0): the difference is the spelling work per word.
void BM_TypeWord(benchmark::State& state) {
  TWPSpellChecker c;
  if (!LoadEnglishOrSkip(c, state)) return;
  auto ed = MakeEditor();
  TWPLiveSpelling live(*ed, [&](std::u32string_view w) { return c.Check(w); });
  if (state.range(0)) {
    live.Start(false);
    while (live.CheckIdle(1'000'000)) {
    }
  }
  TParagraph* p = ed->Body().At(ed->Body().Count() / 2);
  while (p->IsCell()) p = p->Next();
  ed->SetCaret(p, 0);
  for (auto _ : state) {
    for (char32_t k : std::u32string(U"zebra ")) ed->InputString(std::u32string(1, k));
    live.CaretMoved();
  }
}
BENCHMARK(BM_TypeWord)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumaro
