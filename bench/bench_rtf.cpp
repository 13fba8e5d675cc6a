// RTF reading and writing throughput and model memory per character on a
// generated 20 MB file of the kind word processors write (fonts, colours, a
// style sheet, runs that change every few words, tables, a picture), and the
// headless conversion to text against unrtf on the same file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "model/WPRtfIO.h"
#include "platform/WPPicture.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

// 20 << 20 is 20 MiB. The generator stops after the first paragraph that passes this size, so the
// file ends a little over it.
constexpr size_t kSize = 20u << 20;

// The text is built on the first call and kept in a function static, so every benchmark in this
// file reads the same bytes.
const std::string& SampleRtf() {
  static std::string rtf;
  if (!rtf.empty()) return rtf;
  // The fixed seed makes the generated file identical on every run.
  std::mt19937 rng(7);
  static const char* kWords[] = {"the",   "report", "shows",  "that", "quarterly", "results",
                                 "were",  "better", "than",   "last", "year",      "because",
                                 "sales", "in",     "Europe", "grew", "caf\\'e9",  "na\\'efve",
                                 "costs", "fell",   "and",    "our",  "team",      "\\u8364?10"};
  // Some table entries already hold RTF escapes, so they are appended exactly as written.
  auto word = [&] { return kWords[rng() % (sizeof kWords / sizeof kWords[0])]; };
  // The extra 64 KiB leaves room for the last paragraph, which overshoots kSize.
  rtf.reserve(kSize + (1 << 16));
  rtf +=
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\froman\\fcharset0 Times New "
      "Roman;}{\\f1\\fswiss\\fcharset0 Arial;}{\\f2\\fmodern\\fcharset0 Courier New;}"
      "{\\f3\\fnil\\fcharset2 "
      "Symbol;}}\r\n{\\colortbl;\\red0\\green0\\blue0;\\red192\\green0\\blue0;"
      "\\red0\\green0\\blue160;\\red0\\green112\\blue0;\\red255\\green255\\blue0;}\r\n"
      "{\\stylesheet{\\s0\\f0\\fs24 Normal;}{\\s1\\sb240\\sa120\\keepn\\b\\f1\\fs32 heading "
      "1;}}\r\n"
      "{\\info{\\title Quarterly report}{\\author "
      "Bench}}\\paperw12240\\paperh15840\\margl1440\\margr1440"
      "\\margt1440\\margb1440\\deftab720\r\n";
  // A picture near the top.
  TWPImage image = TWPImage::Filled(64, 48, MakeArgb(255, 30, 90, 200));
  // The PNG bytes go in as lowercase hex, two digits per byte with the high nibble first. Byte
  // 0xA7, for example, becomes "a7". A line break follows every 64 bytes (128 digits).
  const TWPBytes png = EncodePng(image).Value();
  rtf += "\\pard\\qc{\\*\\shppict{\\pict\\pngblip\\picw64\\pich48\\picwgoal960\\pichgoal720\r\n";
  static const char* kHex = "0123456789abcdef";
  for (size_t i = 0; i < png.size(); ++i) {
    rtf += kHex[png[i] >> 4];
    rtf += kHex[png[i] & 15];
    if (i % 64 == 63) rtf += "\r\n";
  }
  rtf += "}}\\par\r\n";
  // The paragraph counter picks the structure: every 200th paragraph is a heading, every other
  // 50th is a four-row table, and the rest are body text. The heading test comes first, so
  // paragraph 200 becomes "Chapter 1" rather than a table, while paragraph 150 becomes a table.
  int paragraph = 0;
  while (rtf.size() < kSize) {
    ++paragraph;
    if (paragraph % 200 == 0) {
      rtf += "\\pard\\plain\\s1\\sb240\\sa120\\keepn\\b\\f1\\fs32 Chapter " +
             std::to_string(paragraph / 200) + "\\par\r\n";
      continue;
    }
    if (paragraph % 50 == 0) {
      // Each row repeats its own definition, with bordered cells whose right edges are at 3000,
      // 6000 and 9000 twips.
      for (int row = 0; row < 4; ++row) {
        rtf += "\\trowd\\trgaph108\\trleft-108";
        for (int c = 1; c <= 3; ++c)
          rtf +=
              "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr"
              "\\brdrs"
              "\\brdrw10\\cellx" +
              std::to_string(c * 3000);
        rtf += "\r\n";
        // Each cell holds a word and the cell's running number row * 3 + c. Row 2, column 1 gives
        // 7.
        for (int c = 0; c < 3; ++c) {
          rtf += "\\pard\\intbl\\plain\\f1\\fs20 ";
          rtf += word();
          rtf += ' ';
          rtf += std::to_string(row * 3 + c);
          rtf += "\\cell ";
        }
        rtf += "\\row\r\n";
      }
      continue;
    }
    rtf += "\\pard\\plain\\s0\\sb120\\sa120\\sl276\\slmult1\\f0\\fs24 ";
    // A paragraph has 6 to 15 runs of 2 to 5 words each. Every run is a group in one of six
    // formats; the default case is an unformatted group.
    const int runs = 6 + static_cast<int>(rng() % 10);
    for (int r = 0; r < runs; ++r) {
      switch (rng() % 6) {
        case 0:
          rtf += "{\\b ";
          break;
        case 1:
          rtf += "{\\i ";
          break;
        case 2:
          rtf += "{\\cf" + std::to_string(2 + rng() % 3) + " ";
          break;
        case 3:
          rtf += "{\\f2\\fs20 ";
          break;
        case 4:
          rtf += "{\\ul\\cf3 ";
          break;
        default:
          rtf += "{";
          break;
      }
      const int words = 2 + static_cast<int>(rng() % 4);
      for (int w = 0; w < words; ++w) {
        rtf += word();
        rtf += ' ';
      }
      rtf += "}";
    }
    rtf += "\\par\r\n";
  }
  // This closes the outermost group, the one opened by \rtf1.
  rtf += "}";
  return rtf;
}

// Any status other than wpioOK gives nullptr, which lets the callers skip the benchmark.
std::unique_ptr<TWPRTFTextIo> Load(const std::string& rtf) {
  auto doc = std::make_unique<TWPRTFTextIo>();
  doc->TextLoadFormat = "RTF";
  TWPSpanStream in(rtf);
  if (doc->LoadFromStream(in) != wpioOK) return nullptr;
  return doc;
}

void BM_ReadRtf(benchmark::State& state) {
  const std::string& rtf = SampleRtf();
  double bytesPerChar = 0;
  for (auto _ : state) {
    auto doc = Load(rtf);
    if (!doc) {
      state.SkipWithError("read failed");
      break;
    }
    // Timing is paused for the memory measurement and for destroying the model, so only loading is
    // timed. If MemoryUsage reports 600 MB for 20 million characters, the counter is 30. An empty
    // body divides by 1.
    state.PauseTiming();
    const int64_t chars = doc->Body().TotalLength();
    bytesPerChar = static_cast<double>(doc->MemoryUsage()) / static_cast<double>(chars ? chars : 1);
    doc.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
  state.counters["model_bytes_per_char"] = bytesPerChar;
  state.counters["input_MB"] = static_cast<double>(rtf.size()) / (1 << 20);
}
BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The document is loaded once, outside the timed loop. Each iteration then writes into a fresh
// memory stream, and the last size is kept for the counters.
void BM_WriteRtf(benchmark::State& state) {
  auto doc = Load(SampleRtf());
  if (!doc) {
    state.SkipWithError("read failed");
    return;
  }
  doc->TextSaveFormat = "RTF";
  doc->Header().StoreOptions |= soNoNULLChar;
  size_t written = 0;
  for (auto _ : state) {
    TWPMemoryStream out;
    if (doc->SaveToStream(out) != wpioOK) state.SkipWithError("write failed");
    written = static_cast<size_t>(out.Size());
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
  state.counters["output_MB"] = static_cast<double>(written) / (1 << 20);
}
BENCHMARK(BM_WriteRtf)->Unit(benchmark::kMillisecond)->Iterations(3);

// Seconds a shell command takes (its output is discarded).
double TimeCommand(const std::string& command) {
  // A nonzero exit status gives -1 instead of the elapsed seconds.
  const auto start = std::chrono::steady_clock::now();
  const int rc = std::system(command.c_str());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return rc == 0 ? seconds : -1;
}

// The lumaro executable of the same build, beside the bench folder.
fs::path LumaroExecutable() {
  std::error_code ec;
  // /proc/self/exe names this benchmark binary, and the executable is looked for one folder above
  // the binary's own folder. For build/bench/bench_rtf, that is build/lumaro.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  const fs::path exe = self.parent_path().parent_path() / "lumaro";
  return fs::is_regular_file(exe, ec) ? exe : fs::path();
}

void BM_ConvertToTextAgainstUnrtf(benchmark::State& state) {
  // The process id in the folder name keeps simultaneous runs apart.
  const fs::path dir =
      fs::temp_directory_path() / ("lumaro-bench-rtf-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path input = dir / "sample.rtf";
  std::ofstream(input, std::ios::binary) << SampleRtf();
  const fs::path exe = LumaroExecutable();
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    if (!exe.empty()) {
      // The offscreen platform lets the application start without a display.
      ours = TimeCommand("QT_QPA_PLATFORM=offscreen '" + exe.string() +
                         "' --convert-to txt --outdir '" + (dir / "out").string() + "' '" +
                         input.string() + "' >/dev/null 2>&1");
    } else {
      // Without the application built, the same load and save in this process.
      const auto start = std::chrono::steady_clock::now();
      TWPRTFTextIo doc;
      doc.LoadFromFile(input);
      doc.TextSaveFormat = "ANSI";
      doc.Header().StoreOptions |= soDontRenameToBAKFile;
      doc.SaveToFile(dir / "sample.txt");
      ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    theirs = TimeCommand("unrtf --text '" + input.string() + "' >/dev/null 2>&1");
    // Because manual time is used, the reported time is only this program's conversion; the unrtf
    // run is not included.
    state.SetIterationTime(ours);
  }
  fs::remove_all(dir);
  // ours is negative only when TimeCommand saw the command fail.
  if (ours < 0) state.SkipWithError("lumaro --convert-to txt failed");
  state.counters["lumaro_s"] = ours;
  state.counters["unrtf_s"] = theirs;
  // A value above 1 means unrtf was slower. For example, 4 s for unrtf against 2 s here gives 2.
  // The value is 0 when either time is missing or failed.
  state.counters["unrtf_over_lumaro"] = ours > 0 && theirs > 0 ? theirs / ours : 0;
  state.counters["in_process"] = exe.empty() ? 1 : 0;
}
BENCHMARK(BM_ConvertToTextAgainstUnrtf)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

}  // namespace
}  // namespace lumaro
