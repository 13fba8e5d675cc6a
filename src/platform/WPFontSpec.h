// What a font request names: family, size and the two glyph-changing styles.
// Measuring and every canvas take the same value, so both resolve the same face.
#pragma once

#include <cmath>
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
  // The document's pitch-and-family value for the face (0x10 roman, 0x20 swiss, 0x30
  // modern, 0x40 script, 0x50 decorative in the high nibble): the kind of face to
  // use when the named one is missing. 0: unknown.
  int32_t PitchFamily = 0;

  static TWPFontSpec FromPoints(std::string family, double points, bool bold = false,
                                bool italic = false) {
    return {std::move(family), static_cast<int32_t>(std::lround(points * 20)), bold, italic, 0};
  }
  static TWPFontSpec FromHalfPoints(std::string family, int32_t halfPoints, bool bold = false,
                                    bool italic = false) {
    return {std::move(family), halfPoints * 10, bold, italic, 0};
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

// Cache key of a family name, style and the family kind of the face.
inline std::string FontStyleKey(std::string_view family, bool bold, bool italic,
                                int32_t pitchFamily = 0) {
  std::string key = FontFamilyKey(family);
  key.push_back('\x01');
  key.push_back(bold ? 'b' : '-');
  key.push_back(italic ? 'i' : '-');
  key.push_back(static_cast<char>('0' + ((pitchFamily >> 4) & 0x0F)));
  return key;
}

struct TWPFontSpecHash {
  size_t operator()(const TWPFontSpec& f) const noexcept {
    size_t h = std::hash<std::string>{}(f.Family);
    h ^= (static_cast<size_t>(static_cast<uint32_t>(f.SizeTwips)) << 2 | (f.Bold ? 1u : 0u) |
          (f.Italic ? 2u : 0u) | static_cast<size_t>(f.PitchFamily & 0xF0) << 40) +
         0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
  }
};

}  // namespace lumaro
