// What the parts of the RTF writer share (WPwrtRTF*.cpp only): twip limits, name
// helpers, the row rule and the walk over the chains a write covers.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/WPwrtRTF.h"

namespace lumaro::wpwrtrtf {

inline constexpr int64_t kMaxTwips = 1 << 23;

inline int32_t ClampTwips(int64_t v, int64_t lo) {
  return static_cast<int32_t>(std::clamp(v, lo, kMaxTwips));
}

inline std::string Lower(std::string_view s) {
  std::string l(s);
  for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return l;
}

inline std::string TrimAscii(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

inline bool IsSymbolFontName(std::string_view name) {
  const std::string l = Lower(name);
  return l == "symbol" || l == "wingdings" || l == "webdings";
}

// The \fcharset a font slot is written with (the reader gives symbol fonts 2).
inline int WrittenCharset(const TWPFontSlot& slot) {
  if (IsSymbolFontName(slot.Name)) return 2;
  return slot.Charset < 0 ? 0 : slot.Charset;
}

// Cells of one row: a row ends where the flags or the table say so.
inline bool RowEnds(const TParagraph& p) {
  const TParagraph* n = p.Next();
  return !(p.Flags & pfCellNext) || !n || !n->IsCell() || !(n->Flags & pfCellPrev) ||
         (n->Cell ? n->Cell->TableNr : 0) != (p.Cell ? p.Cell->TableNr : 0);
}

// Codes 1..3 stand for objects: they are no part of a name or a target.
inline std::u32string WithoutObjectCodes(std::u32string_view text) {
  std::u32string out;
  for (char32_t c : text)
    if (c > 3) out += c;
  return out;
}

}  // namespace lumaro::wpwrtrtf

namespace lumaro {

template <class F>
void TWPRTFWriter::ForWrittenChains(F f) {
  f(static_cast<const TWPParagraphChain&>(Engine->Active()));
  for (const THeaderOut& h : headersOut_) f(h.Item->Chain());
}

}  // namespace lumaro
