// What the parts of the RTF reader share (WpReader*.cpp, WPRtfDestinations*.cpp
// only): the 32-bit clamp and text helpers.
#pragma once

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WPCodePage.h"

namespace lumaro::wpreader {

// Clamps in 64 bits before narrowing, so an out-of-range value saturates instead of wrapping:
// 5000000000 becomes INT32_MAX, and Clamp32(-7, 0) gives 0.
inline int32_t Clamp32(int64_t v, int64_t lo = INT32_MIN, int64_t hi = INT32_MAX) {
  return static_cast<int32_t>(std::clamp(v, lo, hi));
}

inline std::string Utf8(std::u32string_view s) {
  std::string out;
  // One byte per character is only a lower bound; characters above U+007F take more bytes, and the
  // string grows past it.
  out.reserve(s.size());
  for (char32_t c : s) AppendUtf8(c, out);
  return out;
}

// Only spaces and tabs are trimmed, not other whitespace; an all-blank input gives an empty
// string.
inline std::u32string Trim(std::u32string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == U' ' || s[b] == U'\t')) ++b;
  while (e > b && (s[e - 1] == U' ' || s[e - 1] == U'\t')) --e;
  return std::u32string(s.substr(b, e - b));
}

inline bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F; folding is
           // by the C locale in force.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Matches the whole name only, ignoring case, so a name with an extra suffix such as "Symbol MT"
// is not counted as a symbol font.
inline bool IsSymbolFontName(std::string_view name) {
  return EqualNoCase(name, "symbol") || EqualNoCase(name, "wingdings") ||
         EqualNoCase(name, "webdings");
}

}  // namespace lumaro::wpreader
