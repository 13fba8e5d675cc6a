// What a font request names: family, size and the two glyph-changing styles.
// Measuring and every canvas take the same value, so both resolve the same face.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lumaro {

struct TWPFontSpec {
  std::string Family;     // as the document names it ("Arial", "Symbol", ...)
  int32_t SizeTwips = 0;  // em size in 1/20 point; 240 is 12 pt
  bool Bold = false;
  bool Italic = false;

  static TWPFontSpec FromPoints(std::string family, double points, bool bold = false,
                                bool italic = false) {
    return {std::move(family), static_cast<int32_t>(points * 20 + 0.5), bold, italic};
  }
  static TWPFontSpec FromHalfPoints(std::string family, int32_t halfPoints, bool bold = false,
                                    bool italic = false) {
    return {std::move(family), halfPoints * 10, bold, italic};
  }
  double Points() const { return SizeTwips / 20.0; }

  friend bool operator==(const TWPFontSpec&, const TWPFontSpec&) = default;
};

// A family name as a lookup key: surrounding blanks dropped, ASCII letters lowered
// (font family names compare case-insensitively).
inline std::string FontFamilyKey(std::string_view family) {
  while (!family.empty() && (family.front() == ' ' || family.front() == '\t'))
    family.remove_prefix(1);
  while (!family.empty() && (family.back() == ' ' || family.back() == '\t'))
    family.remove_suffix(1);
  std::string key(family);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

// Cache key of a family name and style.
inline std::string FontStyleKey(std::string_view family, bool bold, bool italic) {
  std::string key = FontFamilyKey(family);
  key.push_back('\x01');
  key.push_back(bold ? 'b' : '-');
  key.push_back(italic ? 'i' : '-');
  return key;
}

struct TWPFontSpecHash {
  size_t operator()(const TWPFontSpec& f) const noexcept {
    size_t h = std::hash<std::string>{}(f.Family);
    h ^= (static_cast<size_t>(static_cast<uint32_t>(f.SizeTwips)) << 2 | (f.Bold ? 1u : 0u) |
          (f.Italic ? 2u : 0u)) +
         0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
  }
};

}  // namespace lumaro
