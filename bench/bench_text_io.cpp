// Plain text reading and writing throughput, and memory per character of the
// loaded model, on a generated 50 MB text file.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "model/WPRtfIO.h"

namespace lumaro {
namespace {

// About `bytes` of prose-like lines with some Latin-1 letters (UTF-8 encoded).
const std::string& SampleText(size_t bytes) {
  // The text is kept between calls and regenerated only when a different size is asked for. Seed 1
  // makes it identical every time.
  static std::string text;
  if (text.size() == bytes) return text;
  static const char* words[] = {"the",    "quick",  "brown", "fox",         "jumps",
                                "over",   "lazy",   "dog",   "caf\xc3\xa9", "na\xc3\xafve",
                                "letter", "report", "table", "2026"};
  std::mt19937 rng(1);
  text.clear();
  text.reserve(bytes + 100);
  size_t lineLen = 0;
  while (text.size() < bytes) {
    // The modulus 14 matches the number of entries in the word table.
    text += words[rng() % 14];
    // Every word counts as 6 columns, whatever its real length. A line ends once that count passes
    // a limit of 40 to 119, drawn afresh for each word.
    lineLen += 6;
    if (lineLen > 40 + rng() % 80) {
      text += "\r\n";
      lineLen = 0;
    } else {
      text += ' ';
    }
  }
  return text;
}

constexpr size_t kSize = 50u << 20;

void BM_ReadText(benchmark::State& state) {
  const std::string& text = SampleText(kSize);
  size_t bytesPerChar = 0;
  for (auto _ : state) {
    TWPRTFTextIo doc;
    doc.TextLoadFormat = "ANSI";
    TWPSpanStream in(text);
    if (doc.LoadFromStream(in) != wpioOK) state.SkipWithError("read failed");
    state.PauseTiming();
    size_t chars = static_cast<size_t>(doc.Body().TotalLength());
    // The division is integer, so this is whole bytes per character. An empty body divides by 1.
    bytesPerChar = doc.MemoryUsage() / (chars ? chars : 1);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["model_bytes_per_char"] = static_cast<double>(bytesPerChar);
}
BENCHMARK(BM_ReadText)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteText(benchmark::State& state) {
  const std::string& text = SampleText(kSize);
  TWPRTFTextIo doc;
  doc.TextLoadFormat = "ANSI";
  TWPSpanStream in(text);
  // The text is loaded once, outside the timed loop.
  doc.LoadFromStream(in);
  doc.TextSaveFormat = "ANSI";
  for (auto _ : state) {
    TWPMemoryStream out;
    if (doc.SaveToStream(out) != wpioOK) state.SkipWithError("write failed");
    benchmark::DoNotOptimize(out.Size());
  }
  // The throughput figure uses the input text's size, not the size written.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_WriteText)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lumaro
