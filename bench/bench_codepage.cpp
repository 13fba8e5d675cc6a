// Decoding throughput of the character encodings: UTF-8 and Windows-1252 text as the text
// reader sees it (8192-byte blocks), UTF-8 validation, and a multi-byte page through iconv.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/WPCodePage.h"

namespace lumaro {
namespace {

// kSize = 4 << 20 = 4,194,304 bytes. Generation stops at the first pass that reaches it.
constexpr size_t kSize = 4 << 20;

// Mostly ASCII prose with an accented letter or a symbol every few words, like real text.
std::string MakeText(std::string_view accent) {
  const std::string words = "The quick brown fox jumps over the lazy dog near the river. ";
  std::string text;
  text.reserve(kSize + 64);
  // Each pass appends the 60-byte sentence, the accent and a space. With no accent that is 61
  // bytes.
  while (text.size() < kSize) {
    text += words;
    text += accent;
    text += ' ';
  }
  return text;
}

void SetBytes(benchmark::State& state, size_t bytes) {
  // Reports iterations times bytes per pass, so the output reads as decoding throughput.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_Utf8DecodeBlocks(benchmark::State& state) {
  const std::string text = MakeText("caf\xC3\xA9 \xE2\x82\xAC");
  std::u32string out;
  for (auto _ : state) {
    out.clear();
    // A fresh decoder per iteration. It is kept across blocks, so a sequence cut at a block edge
    // continues in the next slice, and `Finish` runs once at the end.
    TWPUtf8Decoder decoder;
    for (size_t at = 0; at < text.size(); at += 8192)
      decoder.Decode(std::string_view(text).substr(at, 8192), out);
    decoder.Finish(out);
    // Keeping the output's data pointer alive stops the decode from being removed as unused.
    benchmark::DoNotOptimize(out.data());
  }
  SetBytes(state, text.size());
}
BENCHMARK(BM_Utf8DecodeBlocks);

void BM_Utf8DecodePureAscii(benchmark::State& state) {
  // With no accent the text is pure ASCII prose.
  const std::string text = MakeText("");
  // `Utf8ToU32` returns a new string each time, so its allocation is timed.
  for (auto _ : state) benchmark::DoNotOptimize(Utf8ToU32(text));
  SetBytes(state, text.size());
}
BENCHMARK(BM_Utf8DecodePureAscii);

void BM_Cp1252Decode(benchmark::State& state) {
  const std::string text = MakeText("caf\xE9 \x80");
  std::u32string out;
  for (auto _ : state) {
    out.clear();
    DecodeCp1252(text, out);
    benchmark::DoNotOptimize(out.data());
  }
  SetBytes(state, text.size());
}
BENCHMARK(BM_Cp1252Decode);

// The text reader's path: detect on the first block, then decode block by block.
void BM_TextFileDecodeCp1252(benchmark::State& state) {
  const std::string text = MakeText("caf\xE9 \x80");
  std::u32string out;
  for (auto _ : state) {
    out.clear();
    size_t bom = 0;
    // Detection sees only the first block. It sets `bom`, and decoding starts past that many
    // bytes, while the byte count below still covers the whole text.
    TWPTextDecoder decoder(DetectTextEncoding(std::string_view(text).substr(0, 8192), false, bom));
    for (size_t at = bom; at < text.size(); at += 8192)
      decoder.Decode(std::string_view(text).substr(at, 8192), out);
    decoder.Finish(out);
    benchmark::DoNotOptimize(out.data());
  }
  SetBytes(state, text.size());
}
BENCHMARK(BM_TextFileDecodeCp1252);

void BM_Utf8Validate(benchmark::State& state) {
  const std::string text = MakeText("caf\xC3\xA9 \xE2\x82\xAC");
  // Only a verdict is produced, with no output string.
  for (auto _ : state) benchmark::DoNotOptimize(IsValidUtf8(text));
  SetBytes(state, text.size());
}
BENCHMARK(BM_Utf8Validate);

void BM_CodePage1251Decode(benchmark::State& state) {
  const std::string text = MakeText("\xCF\xF0\xE8\xE2\xE5\xF2");
  std::u32string out;
  // Built once outside the loop, unlike the UTF-8 and text decoders, so construction is not timed.
  TWPCodePageDecoder decoder(1251);
  for (auto _ : state) {
    out.clear();
    decoder.Decode(text, out);
    benchmark::DoNotOptimize(out.data());
  }
  SetBytes(state, text.size());
}
BENCHMARK(BM_CodePage1251Decode);

void BM_CodePage932Decode(benchmark::State& state) {
  const std::string text = MakeText("\x82\xA0\x82\xA2\x93\xFA\x96\x7B");
  std::u32string out;
  TWPCodePageDecoder decoder(932);
  for (auto _ : state) {
    out.clear();
    decoder.Decode(text, out);
    benchmark::DoNotOptimize(out.data());
  }
  SetBytes(state, text.size());
}
BENCHMARK(BM_CodePage932Decode);

// An RTF reader hands over one \'hh byte at a time.
void BM_CodePage932FeedBytes(benchmark::State& state) {
  // Cut to 1 << 16 = 65,536 bytes, which is the byte count reported per iteration.
  const std::string text = MakeText("\x82\xA0\x82\xA2\x93\xFA\x96\x7B").substr(0, 1 << 16);
  std::u32string out;
  TWPCodePageDecoder decoder(932);
  for (auto _ : state) {
    out.clear();
    // The cast keeps bytes of 0x80 and above from reaching `Feed` as negative `char` values.
    for (char b : text) decoder.Feed(static_cast<uint8_t>(b), out);
    benchmark::DoNotOptimize(out.data());
  }
  SetBytes(state, text.size());
}
BENCHMARK(BM_CodePage932FeedBytes);

}  // namespace
}  // namespace lumaro
