// HTML reading and writing throughput, and memory per character of the loaded
// model, on a generated 10 MB page of paragraphs with inline formatting, links
// and tables.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "formats/WPReadHT.h"
#include "model/WPRtfIO.h"

namespace lumaro {
namespace {

constexpr size_t kSize = 10u << 20;

const std::string& SamplePage() {
  static std::string page;
  if (!page.empty()) return page;
  static const char* words[] = {"lorem", "ipsum",  "dolor", "sit",     "amet", "caf&eacute;",
                                "magna", "tempor", "labor", "aliqua",  "ut",   "enim",
                                "minim", "veniam", "quis",  "nostrud", "2026", "&amp;"};
  std::mt19937 rng(7);
  auto word = [&] { return std::string(words[rng() % 18]); };
  page = "<html><head><title>Bench</title></head><body>\n";
  while (page.size() < kSize) {
    if (rng() % 10 < 8) {
      page += "<p>";
      const int n = 20 + static_cast<int>(rng() % 60);
      for (int i = 0; i < n; ++i) {
        const unsigned k = rng() % 100;
        const std::string w = word();
        if (k < 5)
          page += "<b>" + w + "</b>";
        else if (k < 8)
          page += "<i>" + w + "</i>";
        else if (k < 10)
          page += "<font color=\"#FF0000\">" + w + "</font>";
        else if (k < 11)
          page += "<a href=\"http://example.com/" + w + "\">" + w + "</a>";
        else
          page += w;
        page += ' ';
      }
      page += "</p>\n";
    } else {
      page += "<table border=\"1\">";
      const int rows = 2 + static_cast<int>(rng() % 5), cols = 2 + static_cast<int>(rng() % 4);
      for (int r = 0; r < rows; ++r) {
        page += "<tr>";
        for (int c = 0; c < cols; ++c) page += "<td>" + word() + " " + word() + "</td>";
        page += "</tr>\n";
      }
      page += "</table>\n";
    }
  }
  page += "</body></html>\n";
  return page;
}

void Load(TWPRTFTextIo& doc, const std::string& page) {
  doc.TextLoadFormat = "HTML";
  TWPSpanStream in(page);
  if (doc.LoadFromStream(in) != wpioOK) std::abort();
}

void BM_ReadHtml(benchmark::State& state) {
  const std::string& page = SamplePage();
  size_t bytesPerChar = 0;
  for (auto _ : state) {
    auto doc = std::make_unique<TWPRTFTextIo>();
    Load(*doc, page);
    // Measuring and freeing the document are not part of reading.
    state.PauseTiming();
    const size_t chars = static_cast<size_t>(doc->Body().TotalLength());
    bytesPerChar = doc->MemoryUsage() / (chars ? chars : 1);
    doc.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
  state.counters["model_bytes_per_char"] = static_cast<double>(bytesPerChar);
}
BENCHMARK(BM_ReadHtml)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteHtml(benchmark::State& state) {
  TWPRTFTextIo doc;
  Load(doc, SamplePage());
  doc.TextSaveFormat = "HTML";
  size_t written = 0;
  for (auto _ : state) {
    TWPMemoryStream out;
    if (doc.SaveToStream(out) != wpioOK) state.SkipWithError("write failed");
    written = static_cast<size_t>(out.Size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
  state.counters["output_bytes"] = static_cast<double>(written);
}
BENCHMARK(BM_WriteHtml)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lumaro
