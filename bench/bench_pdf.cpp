// PDF export of the benchmark document (about 950 Letter pages, made by
// ../shared/bench/genrtf.py 1000 FILE): time per export and the peak memory of the process.
// The whole headless conversion is measured from outside with
//   python3 ../shared/bench/genrtf.py 1000 /tmp/bench.rtf
//   /usr/bin/time -v build/lumaro --convert-to pdf --outdir /tmp /tmp/bench.rtf
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "layout/WPRtfPA.h"
#include "model/WPRtfIO.h"
#include "print/WPPDFR1.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

// The benchmark document, generated once into the temporary folder.
fs::path BenchDocument() {
  const fs::path file = fs::temp_directory_path() / "lumaro-bench-1000.rtf";
  if (fs::exists(file)) return file;
  const fs::path script = fs::path(LUMARO_SOURCE_DIR) / ".." / "shared" / "bench" / "genrtf.py";
  if (!fs::exists(script)) return {};
  const std::string command = "python3 '" + script.string() + "' 1000 '" + file.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  return file;
}

void BM_ExportBenchDocumentToPdf(benchmark::State& state) {
  const fs::path input = BenchDocument();
  if (input.empty()) {
    state.SkipWithError("../shared/bench/genrtf.py is not beside the checkout");
    return;
  }
  EnsureStandardFormats();
  auto doc = std::make_unique<TWPRTFTextPaint>();
  doc->LoadFromFile(input);
  const fs::path out = fs::temp_directory_path() / "lumaro-bench-1000.pdf";
  int pages = 0;
  for (auto _ : state) {
    TWPPDFExport pdf;
    pdf.Options = PDFDefaultOptions();
    pages = pdf.Export(doc.get(), out);
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["pages"] = pages;
  state.counters["pdf_MB"] = static_cast<double>(fs::file_size(out)) / (1 << 20);
  state.counters["peak_RSS_MB"] = usage.ru_maxrss / 1024.0;
}
BENCHMARK(BM_ExportBenchDocumentToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace lumaro
