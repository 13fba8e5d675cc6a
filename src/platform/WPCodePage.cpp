// Character encodings: Windows-1252 table, UTF-8/16/32 codecs, text-file detection, and the
// code-page decoder and encoder over glibc iconv with a shared cache of tables and handles.
#include "platform/WPCodePage.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumaro {

namespace {

// ---- Windows-1252 table -------------------------------------------------------------------

// 0x80..0x9F; the rest of the page equals Latin-1.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

// Builds the 256-entry decode table at compile time: bytes 0x80..0x9F take their entry from
// kCp1252High, and every other byte maps to the code point with the same value.
constexpr std::array<char32_t, 256> MakeCp1252Table() {
  std::array<char32_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : b;
  return t;
}
// This table serves the Windows-1252 functions, the built-in table for code pages 1252 and
// kSymbolCodePage, and the fallback for bytes another single-byte page leaves undefined.
constexpr std::array<char32_t, 256> kCp1252 = MakeCp1252Table();

// Surrogate code points are not characters: the UTF-8 encoder, the UTF-32 decoder and the
// code-page encoder all replace or reject them.
inline bool IsSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

// Widens bytes through a 256-entry table into `out` (appending).
void DecodeByTable(const std::array<char32_t, 256>& table, std::string_view bytes,
                   std::u32string& out) {
  // Resizes once and writes through a raw pointer, so the output grows by exactly one character
  // per input byte with no reallocation inside the loop.
  const size_t base = out.size();
  out.resize(base + bytes.size());
  char32_t* o = out.data() + base;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t i = 0, n = bytes.size(); i < n; ++i) o[i] = table[p[i]];
}

// ---- UTF-8 core ---------------------------------------------------------------------------

constexpr uint64_t kHighBits = 0x8080808080808080ull;

// Decodes the sequence at p (p < end) into c. Answers the bytes consumed; a negative count
// when the bytes are invalid (c is U+FFFD and the count covers the maximal invalid subpart);
// 0 when the bytes up to `end` are a valid start of a sequence cut by `end`.
inline int DecodeUtf8Sequence(const uint8_t* p, const uint8_t* end, char32_t& c) {
  const uint8_t b0 = p[0];
  if (b0 < 0x80) {
    c = b0;
    return 1;
  }
  // Lead bytes 0xC0, 0xC1 and 0xF5..0xFF, and any stray continuation byte, reach the final else
  // branch and count as a one-byte invalid subpart.
  int need;
  // Only the second byte gets a narrowed range; the loop resets lo and hi to 0x80..0xBF after
  // checking it. For example, E0 80 fails at the second byte because 0x80 is below 0xA0, so the
  // call returns -1 and consumes only the lead byte.
  uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  char32_t cp;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0)
      lo = 0xA0;  // overlong
    else if (b0 == 0xED)
      hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0)
      lo = 0x90;  // overlong
    else if (b0 == 0xF4)
      hi = 0x8F;  // above U+10FFFF
  } else {
    c = kReplacementChar;
    return -1;
  }
  for (int i = 1; i <= need; ++i) {
    // Running out of input before any bad byte returns 0, even when some continuation bytes were
    // already checked, so callers can hold the prefix and retry once more bytes arrive.
    if (p + i >= end) return 0;
    const uint8_t b = p[i];
    if (b < lo || b > hi) {
      c = kReplacementChar;
      // -i covers the lead byte plus the i-1 valid continuation bytes; the offending byte is not
      // consumed. For E2 82 41 the result is -2, and the 0x41 is then decoded on its own as ASCII.
      return -i;
    }
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
  }
  c = cp;
  // For example, C3 A9 gives cp = 0x03, then (0x03 << 6) | 0x29 = 0xE9, and the call returns 2.
  return need + 1;
}

// Decodes [p, end) into `out` (appending) and answers where a cut final sequence begins
// (`end` when there is none). Runs of ASCII go eight bytes at a time.
const uint8_t* DecodeUtf8Block(const uint8_t* p, const uint8_t* end, std::u32string& out,
                               bool& invalid) {
  const size_t base = out.size();
  // Each character consumes at least one byte, so sizing the output to the byte count keeps o in
  // bounds; the final resize trims it to what was written.
  out.resize(base + static_cast<size_t>(end - p));  // never more characters than bytes
  char32_t* const start = out.data() + base;
  char32_t* o = start;
  while (p < end) {
    while (end - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      // Any byte with its high bit set ends the eight-byte fast path. The byte-wise code below
      // then finds and handles it.
      if (w & kHighBits) break;
      for (int k = 0; k < 8; ++k) o[k] = p[k];
      p += 8;
      o += 8;
    }
    if (p == end) break;
    if (*p < 0x80) {
      *o++ = *p++;
      continue;
    }
    char32_t c;
    int n = DecodeUtf8Sequence(p, end, c);
    // A sequence cut by `end` stops decoding here; the returned pointer tells the caller which
    // bytes to hold for the next block.
    if (n == 0) break;
    if (n < 0) {
      invalid = true;
      // The whole invalid subpart becomes one U+FFFD, and decoding resumes right after it.
      n = -n;
    }
    *o++ = c;
    p += n;
  }
  out.resize(base + static_cast<size_t>(o - start));
  return p;
}

// Validates without producing output. allowCutEnd decides whether a sequence cut off by the end of
// the input still counts as valid, as it must when the input is only the start of a longer stream.
bool CheckUtf8(std::string_view bytes, bool allowCutEnd) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    // The fast path needs eight bytes. A shorter tail goes through DecodeUtf8Sequence one
    // character at a time, and that function also accepts ASCII.
    if (end - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      if (!(w & kHighBits)) {
        p += 8;
        continue;
      }
    }
    char32_t c;
    const int n = DecodeUtf8Sequence(p, end, c);
    if (n < 0) return false;
    if (n == 0) return allowCutEnd;
    p += n;
  }
  return true;
}

// Index of the first byte >= 0x80 at or after `from`, or bytes.size().
size_t FindNonAscii(std::string_view bytes, size_t from) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = from;
  // Skips whole ASCII words; once a word has a high bit, the byte loop that follows finds the
  // exact index within it.
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & kHighBits) break;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// ---- RTF charsets -------------------------------------------------------------------------

struct CharsetCodePage {
  int charset;
  int codePage;
};

// First entry per code page wins for the reverse lookup (1252 gives 0, not 1).
constexpr CharsetCodePage kCharsets[] = {
    {0, 1252},   {1, 1252},   {2, kSymbolCodePage}, {77, 10000}, {78, 10001}, {79, 10003},
    {80, 10008}, {81, 10002}, {83, 10005},          {84, 10004}, {85, 10006}, {86, 10081},
    {87, 10021}, {88, 10029}, {89, 10007},          {128, 932},  {129, 949},  {130, 1361},
    {134, 936},  {136, 950},  {161, 1253},          {162, 1254}, {163, 1258}, {177, 1255},
    {178, 1256}, {186, 1257}, {204, 1251},          {222, 874},  {238, 1250}, {254, 437},
    {255, 850},
};

}  // namespace

// ---- Windows-1252 -------------------------------------------------------------------------

char32_t Cp1252ToUnicode(uint8_t byte) {
  return kCp1252[byte];
}

int UnicodeToCp1252(char32_t c) {
  // ASCII and 0xA0..0xFF encode as the same byte. Code points 0x80..0x9F fall through to the table
  // scan, where only values present in kCp1252High (such as 0x81 or 0x8D) find a byte.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  // 0x2122 is the largest value in kCp1252High, so nothing above it can match, and the scan is
  // skipped.
  if (c > 0x2122) return -1;
  // The linear scan over the 32 high entries answers 0x80 plus the index of the match.
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == c) return 0x80 + i;
  return -1;
}

// Answers true exactly when EncodeCp1252 would need no replacement byte for this text.
bool FitsCp1252(std::u32string_view text) {
  for (char32_t c : text)
    if (c >= 0x80 && UnicodeToCp1252(c) < 0) return false;
  return true;
}

void DecodeCp1252(std::string_view bytes, std::u32string& out) {
  DecodeByTable(kCp1252, bytes, out);
}

std::u32string Cp1252ToU32(std::string_view bytes) {
  std::u32string out;
  DecodeCp1252(bytes, out);
  return out;
}

// Always writes one byte per character, with `replacement` for any character the page lacks, and
// answers false if it used any replacement.
bool EncodeCp1252(std::u32string_view text, std::string& out, char replacement) {
  bool allFit = true;
  const size_t start = out.size();
  // One byte per character, so a single resize covers the whole output.
  out.resize(start + text.size());
  char* to = out.data() + start;
  for (char32_t c : text) {
    if (c < 0x80) {
      *to++ = static_cast<char>(c);
      continue;
    }
    const int b = UnicodeToCp1252(c);
    if (b < 0) allFit = false;
    *to++ = b < 0 ? replacement : static_cast<char>(b);
  }
  return allFit;
}

// ---- RTF \fcharset ------------------------------------------------------------------------

int CharsetToCodePage(int charset) {
  // Linear scan of kCharsets; a charset not listed gives -1.
  for (const auto& e : kCharsets)
    if (e.charset == charset) return e.codePage;
  return -1;
}

int CodePageToCharset(int codePage) {
  // The first matching entry wins, so 1252 maps back to charset 0 and not 1; an unlisted page
  // gives -1.
  for (const auto& e : kCharsets)
    if (e.codePage == codePage) return e.charset;
  return -1;
}

// ---- UTF-8, UTF-16 ------------------------------------------------------------------------

bool IsValidUtf8(std::string_view bytes) {
  return CheckUtf8(bytes, false);
}
bool IsValidUtf8Prefix(std::string_view bytes) {
  return CheckUtf8(bytes, true);
}

std::u32string Utf8ToU32(std::string_view bytes) {
  std::u32string out;
  TWPUtf8Decoder decoder;
  // A single Decode over the whole input. Finish then turns a sequence cut by the end into one
  // U+FFFD.
  decoder.Decode(bytes, out);
  decoder.Finish(out);
  return out;
}

void AppendUtf8(char32_t c, std::string& out) {
  // Surrogates and values above kMaxCodePoint become U+FFFD, so the output is always well-formed
  // UTF-8.
  if (IsSurrogate(c) || c > kMaxCodePoint) c = kReplacementChar;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // For example, c = 0xE9 gives 0xC0 | 0x03 = 0xC3, then 0x80 | 0x29 = 0xA9.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string U32ToUtf8(std::u32string_view text) {
  std::string out;
  // Reserves one byte per character, the minimum; non-ASCII characters grow the string further.
  out.reserve(text.size());
  for (char32_t c : text) AppendUtf8(c, out);
  return out;
}

std::u32string Utf16ToU32(std::string_view bytes, bool bigEndian) {
  std::u32string out;
  TWPUtf16Decoder decoder(bigEndian);
  decoder.Decode(bytes, out);
  // Finish turns a dangling high surrogate, or an odd final byte, into U+FFFD.
  decoder.Finish(out);
  return out;
}

std::u32string Utf16ToU32(std::u16string_view units) {
  std::u32string out;
  // Byte order plays no part in DecodeUnits, since the units are already char16_t, so the false
  // passed here has no effect.
  TWPUtf16Decoder decoder(false);
  decoder.DecodeUnits(units, out);
  decoder.Finish(out);
  return out;
}

// pending_ carries up to three bytes of a sequence cut off at the end of the previous block. Those
// bytes are completed first; the rest of the block then goes through DecodeUtf8Block.
void TWPUtf8Decoder::Decode(std::string_view bytes, std::u32string& out) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto* end = p + bytes.size();
  // Complete a sequence left open by the previous block, one sequence at a time.
  while (pendingLength_ > 0 && p < end) {
    // The buffer needs room for at most three held bytes plus four taken bytes.
    uint8_t joined[8];
    const size_t held = pendingLength_;
    // Four new bytes are always enough to finish any sequence that the held bytes began.
    const size_t take = std::min<size_t>(4, static_cast<size_t>(end - p));
    std::memcpy(joined, pending_, held);
    std::memcpy(joined + held, p, take);
    char32_t c;
    int n = DecodeUtf8Sequence(joined, joined + held + take, c);
    if (n == 0) {  // still cut: every byte of this block belongs to it (held + take < 4)
      std::memcpy(pending_ + held, p, take);
      pendingLength_ = static_cast<uint8_t>(held + take);
      return;
    }
    if (n < 0) {
      hadInvalid_ = true;
      n = -n;
    }
    out.push_back(c);
    const auto used = static_cast<size_t>(n);
    // When the sequence reached into this block, p skips the bytes it used. If fewer bytes were
    // used than were held, the leftover held bytes stay pending, and the loop decodes them again.
    if (used >= held) {
      p += used - held;
      pendingLength_ = 0;
    } else {
      std::memmove(pending_, pending_ + used, held - used);
      pendingLength_ = static_cast<uint8_t>(held - used);
    }
  }
  if (p == end) return;
  const uint8_t* cut = DecodeUtf8Block(p, end, out, hadInvalid_);
  pendingLength_ = static_cast<uint8_t>(end - cut);  // at most 3: a cut sequence
  std::memcpy(pending_, cut, pendingLength_);
}

void TWPUtf8Decoder::Finish(std::u32string& out) {
  if (pendingLength_ > 0) {
    out.push_back(kReplacementChar);  // a cut sequence is one maximal invalid subpart
    hadInvalid_ = true;
    pendingLength_ = 0;
  }
}

// highSurrogate_ is 0 when no high surrogate is waiting; a real high surrogate is never 0, so the
// sentinel is unambiguous.
void TWPUtf16Decoder::Unit(char16_t u, std::u32string& out) {
  if (highSurrogate_ != 0) {
    if (u >= 0xDC00 && u <= 0xDFFF) {
      // For example, D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      out.push_back(0x10000 + ((static_cast<char32_t>(highSurrogate_) - 0xD800) << 10) +
                    (u - 0xDC00));
      highSurrogate_ = 0;
      return;
    }
    // An unpaired high surrogate becomes U+FFFD. The current unit is not swallowed: it is handled
    // on its own by the code below.
    out.push_back(kReplacementChar);
    hadInvalid_ = true;
    highSurrogate_ = 0;
  }
  if (u >= 0xD800 && u <= 0xDBFF) {
    highSurrogate_ = u;
  } else if (u >= 0xDC00 && u <= 0xDFFF) {
    out.push_back(kReplacementChar);
    hadInvalid_ = true;
  } else {
    out.push_back(u);
  }
}

void TWPUtf16Decoder::Decode(std::string_view bytes, std::u32string& out) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto* end = p + bytes.size();
  // Builds one UTF-16 unit from two bytes, in the byte order chosen at construction.
  auto unit = [this](uint8_t first, uint8_t second) {
    return static_cast<char16_t>(bigEndian_ ? (first << 8) | second : (second << 8) | first);
  };
  // A byte left over from the previous call pairs with the first byte of this one.
  if (hasOddByte_ && p < end) {
    hasOddByte_ = false;
    Unit(unit(oddByte_, *p++), out);
  }
  // Reserves one character per two bytes, plus one for the unit completed from an odd byte.
  out.reserve(out.size() + static_cast<size_t>(end - p) / 2 + 1);
  for (; end - p >= 2; p += 2) {
    const char16_t u = unit(p[0], p[1]);
    // When no high surrogate is waiting, a non-surrogate unit is appended directly, and Unit is
    // skipped.
    if (highSurrogate_ == 0 && (u < 0xD800 || u > 0xDFFF))
      out.push_back(u);
    else
      Unit(u, out);
  }
  // An odd trailing byte waits for the next call, or for Finish, which reports it.
  if (p < end) {
    oddByte_ = *p;
    hasOddByte_ = true;
  }
}

void TWPUtf16Decoder::DecodeUnits(std::u16string_view units, std::u32string& out) {
  out.reserve(out.size() + units.size());
  for (char16_t u : units) Unit(u, out);
}

// A dangling high surrogate and an odd byte are reported separately, so Finish can append two
// U+FFFD.
void TWPUtf16Decoder::Finish(std::u32string& out) {
  if (highSurrogate_ != 0) {
    out.push_back(kReplacementChar);
    hadInvalid_ = true;
    highSurrogate_ = 0;
  }
  if (hasOddByte_) {
    out.push_back(kReplacementChar);
    hadInvalid_ = true;
    hasOddByte_ = false;
  }
}

void TWPUtf32Decoder::Decode(std::string_view bytes, std::u32string& out) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto* end = p + bytes.size();
  // Builds one code point from four bytes in the chosen byte order. Surrogates and values past
  // kMaxCodePoint become U+FFFD.
  auto emit = [&](const uint8_t* q) {
    const char32_t c = bigEndian_ ? (char32_t{q[0]} << 24) | (q[1] << 16) | (q[2] << 8) | q[3]
                                  : (char32_t{q[3]} << 24) | (q[2] << 16) | (q[1] << 8) | q[0];
    if (IsSurrogate(c) || c > kMaxCodePoint) {
      out.push_back(kReplacementChar);
      hadInvalid_ = true;
    } else {
      out.push_back(c);
    }
  };
  // Completes the group begun by bytes held from the previous call before decoding whole groups
  // from this block; the leftover 1..3 bytes are held again.
  while (pendingLength_ > 0 && p < end) {
    pending_[pendingLength_++] = *p++;
    if (pendingLength_ == 4) {
      emit(pending_);
      pendingLength_ = 0;
    }
  }
  out.reserve(out.size() + static_cast<size_t>(end - p) / 4);
  for (; end - p >= 4; p += 4) emit(p);
  while (p < end) pending_[pendingLength_++] = *p++;
}

// One to three leftover bytes form an incomplete unit, reported as a single U+FFFD.
void TWPUtf32Decoder::Finish(std::u32string& out) {
  if (pendingLength_ > 0) {
    out.push_back(kReplacementChar);
    hadInvalid_ = true;
    pendingLength_ = 0;
  }
}

// ---- Text files ---------------------------------------------------------------------------

TWPTextEncoding DetectTextEncoding(std::string_view head, bool isWholeFile, size_t& bomLength) {
  auto startsWith = [&](std::string_view mark) { return head.substr(0, mark.size()) == mark; };
  using namespace std::string_view_literals;
  // Order matters: the UTF-32LE mark begins with FF FE, the UTF-16LE mark, so it must be tested
  // first, or a UTF-32LE file would be read as UTF-16LE.
  const struct {
    std::string_view mark;
    TWPTextEncoding encoding;
  } kMarks[] = {
      {"\xFF\xFE\x00\x00"sv, TWPTextEncoding::Utf32LE},
      {"\x00\x00\xFE\xFF"sv, TWPTextEncoding::Utf32BE},
      {"\xEF\xBB\xBF"sv, TWPTextEncoding::Utf8Bom},
      {"\xFF\xFE"sv, TWPTextEncoding::Utf16LE},
      {"\xFE\xFF"sv, TWPTextEncoding::Utf16BE},
  };
  for (const auto& m : kMarks) {
    if (startsWith(m.mark)) {
      bomLength = m.mark.size();
      return m.encoding;
    }
  }
  bomLength = 0;
  // Without a mark, the choice is UTF-8 if the bytes are valid UTF-8 and Windows-1252 otherwise;
  // empty or pure ASCII input gives Utf8. When head is only the start of the file, a sequence cut
  // by its end does not count against UTF-8.
  const bool utf8 = isWholeFile ? IsValidUtf8(head) : IsValidUtf8Prefix(head);
  return utf8 ? TWPTextEncoding::Utf8 : TWPTextEncoding::Cp1252;
}

// Both wide decoders take their byte order from the encoding; only the one matching encoding_ is
// ever used.
TWPTextDecoder::TWPTextDecoder(TWPTextEncoding encoding)
    : encoding_(encoding),
      utf16_(encoding == TWPTextEncoding::Utf16BE),
      utf32_(encoding == TWPTextEncoding::Utf32BE) {}

void TWPTextDecoder::Decode(std::string_view bytes, std::u32string& out) {
  switch (encoding_) {
    case TWPTextEncoding::Cp1252:
      DecodeCp1252(bytes, out);
      break;
    case TWPTextEncoding::Utf8:
      // A BOM-less Utf8 guess goes through DecodeGuessedUtf8, which can still turn the file into
      // Windows-1252; with a BOM, decoding is strict UTF-8 throughout.
      DecodeGuessedUtf8(bytes, out);
      break;
    case TWPTextEncoding::Utf8Bom:
      utf8_.Decode(bytes, out);
      break;
    case TWPTextEncoding::Utf16LE:
    case TWPTextEncoding::Utf16BE:
      utf16_.Decode(bytes, out);
      break;
    case TWPTextEncoding::Utf32LE:
    case TWPTextEncoding::Utf32BE:
      utf32_.Decode(bytes, out);
      break;
  }
}

// Until the first valid multi-byte sequence proves the file UTF-8, everything decoded was
// ASCII, which reads the same in Windows-1252; so a first non-ASCII byte that is not UTF-8
// can still switch the whole file to Windows-1252 without changing what came before.
void TWPTextDecoder::DecodeGuessedUtf8(std::string_view bytes, std::u32string& out) {
  size_t pos = 0;
  // The guessing loop runs only until the first valid multi-byte sequence; after that, all input
  // goes straight to utf8_.
  while (!confirmedUtf8_ && pos < bytes.size()) {
    // With nothing held, the ASCII run up to the next high byte is copied through the 1252 table,
    // which is the identity for ASCII.
    if (undecided_.empty()) {
      const size_t stop = FindNonAscii(bytes, pos);
      DecodeCp1252(bytes.substr(pos, stop - pos), out);  // ASCII
      pos = stop;
      if (pos == bytes.size()) return;
    }
    const size_t held = undecided_.size();
    // Adds up to four bytes to those already held so the first non-ASCII sequence can be judged
    // whole.
    const size_t take = std::min<size_t>(4, bytes.size() - pos);
    undecided_.append(bytes.substr(pos, take));
    const auto* p = reinterpret_cast<const uint8_t*>(undecided_.data());
    char32_t c;
    const int n = DecodeUtf8Sequence(p, p + undecided_.size(), c);
    if (n == 0) return;  // still cut: the whole block is held (held + take < 4)
    // An invalid first sequence switches the rest of the file to Windows-1252. Trimming undecided_
    // back to `held` drops the bytes just appended, since bytes.substr(pos) decodes them again.
    if (n < 0) {
      encoding_ = TWPTextEncoding::Cp1252;
      undecided_.resize(held);
      DecodeCp1252(undecided_, out);
      DecodeCp1252(bytes.substr(pos), out);
      undecided_.clear();
      return;
    }
    confirmedUtf8_ = true;
    out.push_back(c);
    // Advances past only the part of the sequence that came from this block. For example, with C3
    // held and a block of A9 41, take is 2, n is 2, and pos moves 2 - 1 = 1, so 41 goes to utf8_.
    pos += static_cast<size_t>(n) - held;
    undecided_.clear();
  }
  if (pos < bytes.size()) utf8_.Decode(bytes.substr(pos), out);
}

void TWPTextDecoder::Finish(std::u32string& out) {
  switch (encoding_) {
    case TWPTextEncoding::Cp1252:
      break;
    case TWPTextEncoding::Utf8:
      if (!undecided_.empty()) {  // the file ends inside its first non-ASCII sequence
        // The held bytes never formed a complete sequence, so UTF-8 was never confirmed, and they
        // read as Windows-1252 like the rest of the file.
        encoding_ = TWPTextEncoding::Cp1252;
        DecodeCp1252(undecided_, out);
        undecided_.clear();
      }
      utf8_.Finish(out);
      break;
    case TWPTextEncoding::Utf8Bom:
      utf8_.Finish(out);
      break;
    case TWPTextEncoding::Utf16LE:
    case TWPTextEncoding::Utf16BE:
      utf16_.Finish(out);
      break;
    case TWPTextEncoding::Utf32LE:
    case TWPTextEncoding::Utf32BE:
      utf32_.Finish(out);
      break;
  }
}

// A guessed file that switches to Windows-1252 reports no invalid bytes, because no byte in that
// encoding is invalid. Decoders that were never used keep their flags false.
bool TWPTextDecoder::HadInvalid() const {
  return utf8_.HadInvalid() || utf16_.HadInvalid() || utf32_.HadInvalid();
}

std::u32string DecodeTextFile(std::string_view bytes, TWPTextEncoding& encoding) {
  size_t bomLength = 0;
  // The whole file is given, so a sequence cut off at the very end makes the file Windows-1252,
  // not UTF-8. The mark's bytes are skipped before decoding.
  TWPTextDecoder decoder(DetectTextEncoding(bytes, true, bomLength));
  std::u32string out;
  decoder.Decode(bytes.substr(bomLength), out);
  decoder.Finish(out);
  // Reports the encoding the decoder ended in, which may have switched from Utf8 to Cp1252 while
  // decoding.
  encoding = decoder.Encoding();
  return out;
}

// ---- iconv handles ------------------------------------------------------------------------

namespace {

// iconv's name for char32_t in host byte order.
constexpr const char* kUtf32Host =
    std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

// Idle handles by conversion, so decoders made per document reuse them. A handle is used by
// one owner at a time (iconv keeps shift state in it and is not safe to share).
struct IconvPool {
  // Past eight idle handles per conversion, returned handles are closed rather than kept.
  static constexpr size_t kMaxIdlePerKey = 8;
  std::mutex mutex;
  // The key is the target name, a newline, then the source name, built the same way by Open; the
  // handle's destructor returns it under that same key.
  std::unordered_map<std::string, std::vector<iconv_t>> idle;
  ~IconvPool();
};

// Handles that outlive the pool (static objects at exit) close themselves.
std::atomic<bool> gPoolAlive{true};

// A function-local static, built on first use.
IconvPool& Pool() {
  static IconvPool pool;
  return pool;
}

// Clearing gPoolAlive first makes handles destroyed later close their descriptor themselves,
// without touching the destroyed pool.
IconvPool::~IconvPool() {
  gPoolAlive = false;
  for (auto& [key, handles] : idle)
    for (iconv_t cd : handles) iconv_close(cd);
}

}  // namespace

// Owns one iconv descriptor. On destruction it resets the descriptor and returns it to the pool
// for the next Open of the same conversion, or closes it.
class TWPIconvHandle {
 public:
  // Nullptr when iconv knows no such conversion.
  static std::unique_ptr<TWPIconvHandle> Open(const std::string& to, const std::string& from) {
    std::string key = to + '\n' + from;
    {
      IconvPool& pool = Pool();
      std::lock_guard lock(pool.mutex);
      auto it = pool.idle.find(key);
      // An idle handle was reset before it was pooled, so it starts in the initial shift state.
      if (it != pool.idle.end() && !it->second.empty()) {
        iconv_t cd = it->second.back();
        it->second.pop_back();
        return std::make_unique<TWPIconvHandle>(cd, std::move(key));
      }
    }
    // Opened outside the lock. Two concurrent Opens of the same conversion can therefore both open
    // a new descriptor.
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    // iconv_open signals failure with (iconv_t)-1, not a null pointer.
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
    return std::make_unique<TWPIconvHandle>(cd, std::move(key));
  }

  // Takes ownership of an open handle; `key` names its conversion in the pool.
  TWPIconvHandle(iconv_t cd, std::string key) : cd_(cd), key_(std::move(key)) {}

  ~TWPIconvHandle() {
    // Resets the shift state before pooling, so the next owner does not inherit this owner's
    // state.
    ResetState();
    if (gPoolAlive) {
      IconvPool& pool = Pool();
      std::lock_guard lock(pool.mutex);
      auto& handles = pool.idle[key_];
      if (handles.size() < IconvPool::kMaxIdlePerKey) {
        handles.push_back(cd_);
        return;
      }
    }
    iconv_close(cd_);
  }
  TWPIconvHandle(const TWPIconvHandle&) = delete;
  TWPIconvHandle& operator=(const TWPIconvHandle&) = delete;

  iconv_t Get() const { return cd_; }
  // Calling iconv with null input and output buffers returns the descriptor to its initial
  // conversion state.
  void ResetState() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t cd_;
  std::string key_;
};

// ---- Code page tables ---------------------------------------------------------------------

// What a code page is, found once per process: whether iconv knows it, under which name,
// and for a single-byte page its table both ways. Immutable once built, so shared freely.
struct TWPCodePageTable {
  int codePage = 0;
  // Set when iconv opened the page under one of the IconvNames candidates, or for the two built-in
  // pages.
  bool known = false;
  bool singleByte = false;
  // The candidate name that opened, reused later by decoders and encoders for their own handles.
  std::string iconvName;
  std::array<char32_t, 256> toUnicode{};
  std::array<bool, 256> undefined{};  // bytes the page leaves undefined (read as 1252)
  // Lets decoders skip scanning for undefined bytes when the page has none.
  bool hasUndefined = false;
  std::vector<std::pair<char32_t, uint8_t>> fromUnicode;  // sorted by character
};

namespace {

// The names iconv may know a Windows code page by, most likely first.
std::vector<std::string> IconvNames(int codePage) {
  // Fixed names come first; other numbers fall through to a range rule or to generic candidates.
  switch (codePage) {
    case 1200:
      return {"UTF-16LE"};
    case 1201:
      return {"UTF-16BE"};
    case 12000:
      return {"UTF-32LE"};
    case 12001:
      return {"UTF-32BE"};
    case 10000:
      return {"MACINTOSH"};
    case 10007:
      return {"MAC-CYRILLIC"};
    case 10017:
      return {"MACUKRAINIAN"};
    case 10029:
      return {"MAC-CENTRALEUROPE"};
    case 10079:
      return {"MAC-IS"};
    case 20127:
      return {"ASCII"};
    case 20866:
      return {"KOI8-R"};
    case 21866:
      return {"KOI8-U"};
    case 20932:
    case 51932:
      return {"EUC-JP"};
    case 51936:
      return {"EUC-CN"};
    case 51949:
      return {"EUC-KR"};
    case 50220:
    case 50221:
    case 50222:
      return {"ISO-2022-JP"};
    case 50225:
      return {"ISO-2022-KR"};
    case 54936:
      return {"GB18030"};
    case 65000:
      return {"UTF-7"};
    case 28603:
      return {"ISO-8859-13"};
    case 28605:
      return {"ISO-8859-15"};
    case 28606:
      return {"ISO-8859-16"};
    case 38598:
      return {"ISO-8859-8"};
    default:
      break;
  }
  // For example, 28595 gives "ISO-8859-5".
  if (codePage >= 28591 && codePage <= 28599)
    return {"ISO-8859-" + std::to_string(codePage - 28590)};
  // Numbers outside 1..65535 get no candidates, so BuildTable leaves the page unknown.
  if (codePage <= 0 || codePage > 65535) return {};
  const std::string n = std::to_string(codePage);
  // Tried in this order by BuildTable, which keeps the first name iconv accepts.
  std::vector<std::string> names = {"CP" + n, "WINDOWS-" + n, "IBM" + n};
  if (codePage < 100) names.push_back("CP0" + n);  // EBCDIC pages such as CP037
  return names;
}

void FillReverse(TWPCodePageTable& t) {
  // Undefined bytes stay out of the reverse table, so encoding never produces them.
  for (int b = 0; b < 256; ++b)
    if (!t.undefined[b]) t.fromUnicode.emplace_back(t.toUnicode[b], static_cast<uint8_t>(b));
  auto byChar = [](const auto& a, const auto& b) { return a.first < b.first; };
  // The stable sort keeps bytes in ascending order within one character, so unique keeps the
  // lowest byte.
  std::stable_sort(t.fromUnicode.begin(), t.fromUnicode.end(), byChar);
  // Where two bytes share a character the lower byte stays (first of each run).
  auto sameChar = [](const auto& a, const auto& b) { return a.first == b.first; };
  t.fromUnicode.erase(std::unique(t.fromUnicode.begin(), t.fromUnicode.end(), sameChar),
                      t.fromUnicode.end());
}

std::shared_ptr<TWPCodePageTable> BuildTable(int codePage) {
  auto t = std::make_shared<TWPCodePageTable>();
  t->codePage = codePage;
  // These two pages use the built-in table, so iconv is not consulted for them.
  if (codePage == 1252 || codePage == kSymbolCodePage) {
    t->known = t->singleByte = true;
    t->toUnicode = kCp1252;
    FillReverse(*t);
    return t;
  }
  std::unique_ptr<TWPIconvHandle> handle;
  for (const std::string& name : IconvNames(codePage)) {
    handle = TWPIconvHandle::Open(kUtf32Host, name);
    if (handle) {
      t->iconvName = name;
      break;
    }
  }
  // No candidate name opened, so the table stays unknown, and decoders and encoders fall back to
  // Windows-1252.
  if (!handle) return t;
  t->known = true;
  // A page is single-byte when every byte alone gives one character or is undefined; a byte
  // that waits for more (EINVAL) or gives no or several characters makes it multi-byte.
  bool singleByte = true;
  // Probes each byte on its own; the loop stops at the first byte that shows the page is
  // multi-byte.
  for (int b = 0; b < 256 && singleByte; ++b) {
    // Resets the state so one probe cannot affect the next.
    handle->ResetState();
    char in = static_cast<char>(b);
    char* inPtr = &in;
    size_t inLeft = 1;
    char32_t chars[4];
    char* outPtr = reinterpret_cast<char*>(chars);
    size_t outLeft = sizeof chars;
    if (iconv(handle->Get(), &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
      // EILSEQ means the byte is invalid on its own: the byte is marked undefined and decodes as
      // its Windows-1252 character. Any other error, such as EINVAL for an incomplete sequence,
      // marks the page multi-byte.
      if (errno != EILSEQ) {
        singleByte = false;
      } else {
        t->undefined[b] = true;
        t->hasUndefined = true;
        t->toUnicode[b] = kCp1252[b];
      }
      continue;
    }
    // Pages that combine characters hold the last one back until flushed.
    iconv(handle->Get(), nullptr, nullptr, &outPtr, &outLeft);
    // Exactly one character must come out: the buffer holds 16 bytes, so one char32_t leaves 12.
    if (outLeft != sizeof chars - sizeof(char32_t)) {
      singleByte = false;
    } else {
      t->toUnicode[b] = chars[0];
    }
  }
  t->singleByte = singleByte;
  // Only single-byte pages get a reverse table; multi-byte pages encode through iconv.
  if (singleByte) FillReverse(*t);
  return t;
}

// Tables by code page. Unknown numbers come from documents, so the cache is bounded.
std::shared_ptr<const TWPCodePageTable> CodePageTable(int codePage) {
  static std::mutex mutex;
  static std::map<int, std::shared_ptr<const TWPCodePageTable>> cache;
  constexpr size_t kMaxCached = 128;
  {
    // A cached table is shared without rebuilding.
    std::lock_guard lock(mutex);
    auto it = cache.find(codePage);
    if (it != cache.end()) return it->second;
  }
  // Built without holding the lock; emplace does not replace an existing entry, so if two threads
  // build the same page, the first one stored stays cached.
  std::shared_ptr<const TWPCodePageTable> t = BuildTable(codePage);
  std::lock_guard lock(mutex);
  // Once the cache is full, further pages are built on every request and are never stored.
  if (cache.size() < kMaxCached) cache.emplace(codePage, t);
  return t;
}

// Longest byte run iconv may hold back as one open sequence (GB18030 and escape sequences
// take four); anything longer that still reports "incomplete" is treated as invalid.
constexpr size_t kMaxPending = 8;

}  // namespace

// ---- TWPCodePageDecoder -------------------------------------------------------------------

TWPCodePageDecoder::TWPCodePageDecoder(int codePage) : requested_(codePage), codePage_(codePage) {
  // 65001, 1200/1201 and 12000/12001 use the built-in UTF-8, UTF-16 and UTF-32 decoders; the
  // second number of each pair selects big-endian.
  switch (codePage) {
    case 65001:
      kind_ = Kind::kUtf8;
      return;
    case 1200:
    case 1201:
      kind_ = Kind::kUtf16;
      utf16_ = TWPUtf16Decoder(codePage == 1201);
      return;
    case 12000:
    case 12001:
      kind_ = Kind::kUtf32;
      utf32_ = TWPUtf32Decoder(codePage == 12001);
      return;
    default:
      break;
  }
  table_ = CodePageTable(codePage);
  // Multi-byte pages need a live iconv handle of their own, since iconv keeps conversion state per
  // stream.
  if (table_->known && !table_->singleByte) {
    iconv_ = TWPIconvHandle::Open(kUtf32Host, table_->iconvName);
    if (iconv_) {
      kind_ = Kind::kIconv;
      return;
    }
  }
  // An unknown page, or a multi-byte page whose handle failed to open, decodes as Windows-1252.
  // fellBack_ is set and codePage_ becomes 1252, while requested_ keeps the number asked for.
  if (!table_->known || !table_->singleByte) {
    fellBack_ = true;
    codePage_ = 1252;
    table_ = CodePageTable(1252);
  }
  // Known single-byte pages decode through the table alone, with no iconv handle.
  kind_ = Kind::kTable;
}

TWPCodePageDecoder::~TWPCodePageDecoder() = default;
TWPCodePageDecoder::TWPCodePageDecoder(TWPCodePageDecoder&&) noexcept = default;
TWPCodePageDecoder& TWPCodePageDecoder::operator=(TWPCodePageDecoder&&) noexcept = default;

// Answers how many characters this byte produced: always 1 for a table page; otherwise possibly 0
// while a sequence is open, or several when held characters are released.
size_t TWPCodePageDecoder::Feed(uint8_t byte, std::u32string& out) {
  if (kind_ == Kind::kTable) {
    out.push_back(table_->toUnicode[byte]);
    hadInvalid_ |= table_->undefined[byte];
    return 1;
  }
  const size_t before = out.size();
  const char c = static_cast<char>(byte);
  Decode(std::string_view(&c, 1), out);
  return out.size() - before;
}

void TWPCodePageDecoder::Decode(std::string_view bytes, std::u32string& out) {
  switch (kind_) {
    case Kind::kTable:
      DecodeByTable(table_->toUnicode, bytes, out);
      // The scan is skipped once the flag is already set or when the page defines every byte.
      if (table_->hasUndefined && !hadInvalid_) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
        hadInvalid_ =
            std::any_of(p, p + bytes.size(), [&](uint8_t b) { return table_->undefined[b]; });
      }
      break;
    case Kind::kUtf8:
      utf8_.Decode(bytes, out);
      break;
    case Kind::kUtf16:
      utf16_.Decode(bytes, out);
      break;
    case Kind::kUtf32:
      utf32_.Decode(bytes, out);
      break;
    case Kind::kIconv:
      DecodeIconv(bytes, out);
      break;
  }
}

void TWPCodePageDecoder::DecodeIconv(std::string_view bytes, std::u32string& out) {
  std::string_view in = bytes;
  // Bytes held from the previous call go in front of this block; joined_ is a member so its buffer
  // is reused between calls.
  if (!pending_.empty()) {
    joined_.assign(pending_);
    joined_.append(bytes);
    pending_.clear();
    in = joined_;
  }
  char* inPtr = const_cast<char*>(in.data());  // iconv's signature; it does not write input
  size_t inLeft = in.size();
  const size_t base = out.size();
  // Starts at one character per input byte plus 16.
  size_t capacity = inLeft + 16;  // characters; grown when iconv reports E2BIG
  size_t used = 0;
  out.resize(base + capacity);
  while (inLeft > 0) {
    // The output start is recomputed on every pass, because a resize may have moved the string's
    // buffer.
    char* const start = reinterpret_cast<char*>(out.data() + base + used);
    char* outPtr = start;
    size_t outLeft = (capacity - used) * sizeof(char32_t);
    const size_t result = iconv(iconv_->Get(), &inPtr, &inLeft, &outPtr, &outLeft);
    // errno is saved right away, before anything else can change it.
    const int error = errno;
    used += static_cast<size_t>(outPtr - start) / sizeof(char32_t);
    // Success means iconv converted all the remaining input.
    if (result != static_cast<size_t>(-1)) break;
    // The buffer grows on E2BIG, and also when it is exactly full, so the U+FFFD written below has
    // room. For example, a capacity of 20 grows to 56.
    if (error == E2BIG || used == capacity) {
      capacity = capacity * 2 + 16;
      out.resize(base + capacity);
      if (error == E2BIG) continue;
    }
    // EINVAL with at most kMaxPending bytes left keeps them for the next call.
    if (error == EINVAL && inLeft <= kMaxPending) {  // open sequence: wait for more bytes
      pending_.assign(inPtr, inLeft);
      break;
    }
    // Invalid (or an open sequence too long to be one): one U+FFFD for its first byte, then
    // go on with the next byte, which may begin a valid character.
    hadInvalid_ = true;
    out[base + used++] = kReplacementChar;
    ++inPtr;
    --inLeft;
  }
  // Trims the output to the characters actually written.
  out.resize(base + used);
}

// Answers how many characters it appended.
size_t TWPCodePageDecoder::Flush(std::u32string& out) {
  const size_t before = out.size();
  switch (kind_) {
    case Kind::kTable:
      break;
    case Kind::kUtf8:
      utf8_.Finish(out);
      break;
    case Kind::kUtf16:
      utf16_.Finish(out);
      break;
    case Kind::kUtf32:
      utf32_.Finish(out);
      break;
    case Kind::kIconv: {
      // First collects characters iconv held back, such as a base character waiting for a
      // combining one; eight slots are allowed.
      char32_t held[8];
      char* outPtr = reinterpret_cast<char*>(held);
      size_t outLeft = sizeof held;
      iconv(iconv_->Get(), nullptr, nullptr, &outPtr, &outLeft);
      out.append(held, static_cast<size_t>(outPtr - reinterpret_cast<char*>(held)) / 4);
      // An unfinished sequence still pending at the end becomes one U+FFFD.
      if (!pending_.empty()) {
        out.push_back(kReplacementChar);
        hadInvalid_ = true;
        pending_.clear();
      }
      // After a reset, the next Decode starts a fresh stream.
      iconv_->ResetState();
      break;
    }
  }
  return out.size() - before;
}

bool TWPCodePageDecoder::HasPending() const {
  // Answers whether bytes of an unfinished sequence are held; a table page never holds any.
  switch (kind_) {
    case Kind::kTable:
      return false;
    case Kind::kUtf8:
      return utf8_.HasPending();
    case Kind::kUtf16:
      return utf16_.HasPending();
    case Kind::kUtf32:
      return utf32_.HasPending();
    case Kind::kIconv:
      return !pending_.empty();
  }
  return false;
}

bool TWPCodePageDecoder::HadInvalid() const {
  // The wrapped decoders that were never used keep false, so only the active kind can set this.
  return hadInvalid_ || utf8_.HadInvalid() || utf16_.HadInvalid() || utf32_.HadInvalid();
}

std::u32string TWPCodePageDecoder::DecodeString(std::string_view bytes) {
  std::u32string out;
  // The first Flush closes anything earlier Decode calls left open; its output, if any, lands at
  // the start of the result.
  Flush(out);
  Decode(bytes, out);
  Flush(out);
  return out;
}

// ---- TWPCodePageEncoder -------------------------------------------------------------------

TWPCodePageEncoder::TWPCodePageEncoder(int codePage) : requested_(codePage), codePage_(codePage) {
  // These two pages encode through UnicodeToCp1252 directly, with no table or iconv handle.
  if (codePage == 1252 || codePage == kSymbolCodePage) {
    kind_ = Kind::kCp1252;
    return;
  }
  if (codePage == 65001) {
    kind_ = Kind::kUtf8;
    return;
  }
  table_ = CodePageTable(codePage);
  // Known single-byte pages encode by binary search in fromUnicode.
  if (table_->known && table_->singleByte) {
    kind_ = Kind::kTable;
    return;
  }
  // Multi-byte pages convert through iconv in the opposite direction, from host-order UTF-32 to
  // the page's name.
  if (table_->known) iconv_ = TWPIconvHandle::Open(table_->iconvName, kUtf32Host);
  if (iconv_) {
    kind_ = Kind::kIconv;
    return;
  }
  // Unknown pages, or pages whose iconv handle failed to open, encode as Windows-1252. codePage_
  // reports 1252 and requested_ keeps the number asked for.
  fellBack_ = true;
  codePage_ = 1252;
  table_.reset();
  kind_ = Kind::kCp1252;
}

TWPCodePageEncoder::~TWPCodePageEncoder() = default;
TWPCodePageEncoder::TWPCodePageEncoder(TWPCodePageEncoder&&) noexcept = default;
TWPCodePageEncoder& TWPCodePageEncoder::operator=(TWPCodePageEncoder&&) noexcept = default;

// Answers false without writing anything when the character cannot be encoded, including
// surrogates and values past kMaxCodePoint.
bool TWPCodePageEncoder::Encode(char32_t c, std::string& out) {
  if (IsSurrogate(c) || c > kMaxCodePoint) return false;
  switch (kind_) {
    case Kind::kCp1252: {
      const int b = UnicodeToCp1252(c);
      if (b < 0) return false;
      out.push_back(static_cast<char>(b));
      return true;
    }
    case Kind::kUtf8:
      AppendUtf8(c, out);
      return true;
    case Kind::kTable: {
      const auto& map = table_->fromUnicode;
      // fromUnicode is sorted by character, so lower_bound finds the only possible entry.
      auto it = std::lower_bound(map.begin(), map.end(), c,
                                 [](const auto& e, char32_t v) { return e.first < v; });
      if (it == map.end() || it->first != c) return false;
      out.push_back(static_cast<char>(it->second));
      return true;
    }
    case Kind::kIconv: {
      char32_t in = c;
      char* inPtr = reinterpret_cast<char*>(&in);
      size_t inLeft = sizeof in;
      char bytes[32];  // a shift sequence plus the longest character
      char* outPtr = bytes;
      size_t outLeft = sizeof bytes;
      // A stateful page may write shift bytes before the character itself. On failure the local
      // buffer is simply dropped.
      const size_t result = iconv(iconv_->Get(), &inPtr, &inLeft, &outPtr, &outLeft);
      // A positive result counts substitutions iconv made: the bytes would not read back.
      if (result != 0) return false;
      out.append(bytes, static_cast<size_t>(outPtr - bytes));
      return true;
    }
  }
  return false;
}

bool TWPCodePageEncoder::Encode(std::u32string_view text, std::string& out, char replacement) {
  bool allFit = true;
  for (char32_t c : text) {
    if (!Encode(c, out)) {
      // Through the encoder too, so a stateful page writes it in its current state.
      if (!Encode(static_cast<unsigned char>(replacement), out)) out.push_back(replacement);
      allFit = false;
    }
  }
  return allFit;
}

void TWPCodePageEncoder::Finish(std::string& out) {
  // Only iconv pages keep shift state; for iconv, null input writes the bytes that return the
  // stream to its initial state.
  if (kind_ != Kind::kIconv) return;
  char bytes[32];
  char* outPtr = bytes;
  size_t outLeft = sizeof bytes;
  iconv(iconv_->Get(), nullptr, nullptr, &outPtr, &outLeft);
  out.append(bytes, static_cast<size_t>(outPtr - bytes));
}

}  // namespace lumaro
