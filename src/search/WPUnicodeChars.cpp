// Case folding and word characters through ICU, cached per 256-code block of
// the Basic Multilingual Plane so that scanning a long text stays cheap.
#include "search/WPUnicodeChars.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <array>
#include <atomic>
#include <memory>

namespace lumaro {

namespace {

// Answers case folding and the word-character test for one code point. ASCII is handled inline,
// and code points above the Basic Multilingual Plane ask ICU on every call. All other code points
// read a 256-entry block that is built once per high byte. Each entry stores the folded code
// points, their count and the word flag; surrogates keep Count 1, their own value and Word false.
// Blocks are published through atomic pointers with compare-and-swap, so threads that race on one
// block all end up sharing the winner's copy.
struct TFoldEntry {
  uint8_t Count = 1;
  bool Word = false;
  char32_t Chars[3] = {};
};

using TFoldBlock = std::array<TFoldEntry, 256>;

int FoldWithIcu(char32_t c, char32_t out[3]) {
  UChar src[2];
  int32_t srcLen = 0;
  U16_APPEND_UNSAFE(src, srcLen, static_cast<UChar32>(c));
  UChar dest[8];
  UErrorCode err = U_ZERO_ERROR;
  // A failure, including a folding that needs more than the 8 UTF-16 units of dest, falls back to
  // the character itself.
  const int32_t len = u_strFoldCase(dest, 8, src, srcLen, U_FOLD_CASE_DEFAULT, &err);
  if (U_FAILURE(err) || len <= 0) {
    out[0] = c;
    return 1;
  }
  int n = 0;
  // At most three code points are kept, which is the size of every out buffer and of
  // TFoldEntry::Chars.
  for (int32_t i = 0; i < len && n < 3;) {
    UChar32 cp;
    U16_NEXT(dest, i, len, cp);
    out[n++] = static_cast<char32_t>(cp);
  }
  return n;
}

bool WordWithIcu(char32_t c) {
  const int32_t mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK | U_GC_PC_MASK)) != 0;
}

// Blocks are built on first use and never freed (at most 256 of 6 KB).
std::atomic<TFoldBlock*> gBlocks[256];

const TFoldBlock& Block(uint32_t hi) {
  TFoldBlock* b = gBlocks[hi].load(std::memory_order_acquire);
  if (b) return *b;
  auto fresh = std::make_unique<TFoldBlock>();
  for (uint32_t lo = 0; lo < 256; ++lo) {
    const char32_t c = static_cast<char32_t>(hi << 8 | lo);
    TFoldEntry& e = (*fresh)[lo];
    if (c >= 0xD800 && c <= 0xDFFF) {
      e.Chars[0] = c;
      continue;
    }
    e.Count = static_cast<uint8_t>(FoldWithIcu(c, e.Chars));
    e.Word = WordWithIcu(c);
  }
  TFoldBlock* expected = nullptr;
  // On a lost race, expected receives the winner's block, and the unique_ptr frees this thread's
  // copy when the function returns.
  if (gBlocks[hi].compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel))
    return *fresh.release();
  return *expected;
}

}  // namespace

int FoldCase(char32_t c, char32_t out[3]) {
  if (c < 128) {
    out[0] = c >= U'A' && c <= U'Z' ? c + 32 : c;
    return 1;
  }
  // Values beyond U+10FFFF are not code points and come back unchanged instead of going to ICU.
  if (c > 0xFFFF) return c > 0x10FFFF ? (out[0] = c, 1) : FoldWithIcu(c, out);
  const TFoldEntry& e = Block(c >> 8)[c & 0xFF];
  for (int i = 0; i < e.Count; ++i) out[i] = e.Chars[i];
  return e.Count;
}

bool IsWordChar(char32_t c) {
  if (c < 128) return !(c <= 47 || (c >= 58 && c <= 64));
  if (c > 0xFFFF) return c <= 0x10FFFF && WordWithIcu(c);
  return Block(c >> 8)[c & 0xFF].Word;
}

}  // namespace lumaro
