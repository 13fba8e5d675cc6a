// Undo and redo of a select-all formatting change in a 1,000,000-character
// document, the memory that step takes, and recording a typing burst.
#include <benchmark/benchmark.h>

#include <unordered_map>

#include "model/WPAttrTable.h"
#include "model/WPDocumentUndo.h"
#include "model/WPRtfTxt.h"

namespace lumaro {
namespace {

constexpr int32_t kParagraphs = 10000;
constexpr int32_t kParLength = 100;  // 10,000 x 100 = 1,000,000 characters

// Words of five letters; attributes vary by word (arg 0: runs as in real text)
// or by character (arg 1: the worst case for the step's memory).
void Build(TWPRTFText& doc, bool perCharacter) {
  doc.Clear();
  TAttr plain, bold, italic;
  plain.Size = bold.Size = italic.Size = 10;
  bold.Style = afsBold;
  italic.Style = afsItalic;
  italic.Size = 12;
  const uint32_t attrs[] = {InternAttr(plain), InternAttr(bold), InternAttr(italic)};
  std::u32string text;
  for (int32_t i = 0; i < kParLength; ++i)
    text += i % 6 == 5 ? U' ' : static_cast<char32_t>(U'a' + i % 26);
  std::vector<uint32_t> a(kParLength);
  TParagraph* p = doc.Body().First();
  for (int32_t n = 0; n < kParagraphs; ++n) {
    for (int32_t i = 0; i < kParLength; ++i) {
      const int32_t word = (n * kParLength + i) / 6;
      a[static_cast<size_t>(i)] = perCharacter ? attrs[i % 3]
                                               : attrs[word % 7 == 0    ? 1
                                                       : word % 11 == 0 ? 2
                                                                        : 0];
    }
    if (n > 0) doc.NewParagraph(p);
    p->Insert(0, text, a.data());
  }
}

// Adds bold to every character of the document: the select-all formatting.
void BoldEverything(TWPRTFText& doc) {
  std::unordered_map<uint32_t, uint32_t> made;
  TAttr bold;
  bold.Style = afsBold;
  for (int32_t n = 0; n < doc.Body().Count(); ++n) {
    TParagraph* p = doc.Body().At(n);
    for (int32_t i = 0; i < p->Length(); ++i) {
      auto [it, fresh] = made.try_emplace(p->AttrIndex(i), 0);
      if (fresh) {
        TAttr t = AttrOf(it->first);
        ApplyAttrChange(t, acAddStyle, bold, true);
        it->second = InternAttr(t);
      }
      p->SetAttrIndex(i, it->second);
    }
  }
}

struct Fixture {
  explicit Fixture(bool perCharacter) {
    Build(doc, perCharacter);
    TWPDocumentUndo& undo = doc.UndoLink();
    undo.ClearUndo();
    undo.RecordRange(doc.Body().First(), doc.Body().Count(), wpuCharAttrs, wpuaAttributes);
    BoldEverything(doc);
    stepBytes = undo.UndoStack().LastUndo()->MemoryUsage();
  }
  void Report(benchmark::State& state) const {
    const double textBytes = double(kParagraphs) * kParLength * sizeof(char32_t);
    state.counters["step_MB"] = double(stepBytes) / 1e6;
    state.counters["text_MB"] = textBytes / 1e6;
    state.counters["step_per_text"] = double(stepBytes) / textBytes;
  }
  TWPRTFText doc;
  size_t stepBytes = 0;
};

void BM_UndoSelectAllFormatting(benchmark::State& state) {
  Fixture f(state.range(0) != 0);
  TWPUndoStack& stack = f.doc.UndoLink().UndoStack();
  for (auto _ : state) {
    stack.Undo();
    state.PauseTiming();
    stack.Redo();
    state.ResumeTiming();
  }
  f.Report(state);
}
BENCHMARK(BM_UndoSelectAllFormatting)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RedoSelectAllFormatting(benchmark::State& state) {
  Fixture f(state.range(0) != 0);
  TWPUndoStack& stack = f.doc.UndoLink().UndoStack();
  for (auto _ : state) {
    state.PauseTiming();
    stack.Undo();
    state.ResumeTiming();
    stack.Redo();
  }
  f.Report(state);
}
BENCHMARK(BM_RedoSelectAllFormatting)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Recording the step before the change (what select-all formatting pays up front).
void BM_RecordSelectAllFormatting(benchmark::State& state) {
  TWPRTFText doc;
  Build(doc, state.range(0) != 0);
  TWPDocumentUndo& undo = doc.UndoLink();
  for (auto _ : state) {
    undo.RecordRange(doc.Body().First(), doc.Body().Count(), wpuCharAttrs, wpuaAttributes);
    state.PauseTiming();
    undo.ClearUndo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RecordSelectAllFormatting)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A keystroke in a long paragraph: record (merged after the first) and insert.
void BM_TypingKeystroke(benchmark::State& state) {
  TWPRTFText doc;
  Build(doc, false);
  TWPDocumentUndo& undo = doc.UndoLink();
  TParagraph* p = doc.Body().At(kParagraphs / 2);
  int32_t typed = 0;
  for (auto _ : state) {
    undo.RecordChange(p, wpuText, wpuaInput);
    doc.InsertChar(p, 50 + typed % 10, nullptr, U'x');
    if (++typed % 1000 == 0) {
      state.PauseTiming();
      p->Erase(50, 1000);
      undo.ClearUndo();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_TypingKeystroke);

}  // namespace
}  // namespace lumaro
