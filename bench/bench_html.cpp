// HTML reading and writing throughput, and memory per character of the loaded
// model, on a generated 10 MB page of paragraphs with inline formatting, links
// and tables; and the cost of CSS: a 10 MB page with a style attribute on every
// span against the same page without them.
#include <benchmark/benchmark.h>

#include <array>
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

// Paragraphs of words in spans, as browsers copy them, until the page with style
// attributes holds 10 MB: [0] the spans without style attributes, [1] with the
// style attributes of a copied page (a few hundred distinct ones) and a style
// element of class rules, [2] the same with a distinct style attribute on every
// span, [3] page [1] with its style attributes renamed to an attribute the reader
// ignores (what parsing their bytes costs). The words are the same in all.
const std::array<std::string, 4>& SpanPages() {
  static std::array<std::string, 4> pages;
  if (!pages[0].empty()) return pages;
  static const char* words[] = {"lorem",  "ipsum", "dolor",  "sit",  "amet",  "magna",
                                "tempor", "labor", "aliqua", "enim", "minim", "veniam"};
  static const char* looks[] = {
      "color: rgb(32, 33, 36); font-family: Roboto, Arial, sans-serif; font-size: 14px;",
      "font-weight: 700; color: #1a0dab;",
      "font-style: italic; background-color: rgb(255, 255, 0);",
      "text-decoration: underline; font-size: 0.9em; vertical-align: baseline;",
      "font: 13px/1.4 Georgia, serif; color: hsl(210, 40%, 30%);"};
  std::mt19937 rng(11);
  const std::string sheet =
      "<style>.k{font-weight:bold} p.n{margin:0 0 8px} div.c p span{color:#333}</style>";
  pages[0] = "<html><head></head><body>\n";
  pages[1] = pages[2] = "<html><head>" + sheet + "</head><body>\n";
  int n = 0;
  while (pages[1].size() < kSize) {
    pages[0] += "<div><p>";
    pages[1] += "<div class=c><p class=n style=\"text-align: justify\">";
    pages[2] += "<div class=c><p class=n style=\"text-align: justify\">";
    const int count = 20 + static_cast<int>(rng() % 60);
    for (int i = 0; i < count; ++i, ++n) {
      const std::string word = words[rng() % 12];
      const std::string look = looks[rng() % 5];
      pages[0] += "<span>" + word + "</span> ";
      pages[1] += "<span style=\"" + look + " margin-left: " + std::to_string(rng() % 40) +
                  "px;\">" + word + "</span> ";
      pages[2] += "<span style=\"color: #" + std::to_string(100000 + n % 900000) +
                  "; font-size: " + std::to_string(8 + n % 20) +
                  "pt; font-weight: " + std::to_string(n % 9 * 100 + 100) + ";\">" + word +
                  "</span> ";
    }
    for (size_t k = 0; k < 3; ++k) pages[k] += "</p></div>\n";
  }
  for (std::string& page : pages) page += "</body></html>\n";
  pages[3] = pages[1];
  for (size_t at = pages[3].find(" style=\""); at != std::string::npos;
       at = pages[3].find(" style=\"", at))
    pages[3].replace(at, 7, " title=");
  return pages;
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

// Arg 0: the spans without style attributes; 1: a style attribute on every span
// (to stay within 1.5 times of 0); 2: a distinct style attribute on every span;
// 3: the attributes of 1 under a name the reader ignores.
void BM_ReadHtmlSpans(benchmark::State& state) {
  const std::string& page = SpanPages()[static_cast<size_t>(state.range(0))];
  for (auto _ : state) {
    auto doc = std::make_unique<TWPRTFTextIo>();
    Load(*doc, page);
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
  state.counters["page_bytes"] = static_cast<double>(page.size());
}
BENCHMARK(BM_ReadHtmlSpans)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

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
