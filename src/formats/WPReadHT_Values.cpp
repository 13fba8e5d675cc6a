// Attribute values of HTML tags as the reader takes them: numbers, alignment
// words, colours, font faces; and text of unknown encoding.
#include "formats/WPReadHT_Values.h"

#include <cctype>

#include "model/WPObj.h"
#include "platform/WPCodePage.h"

namespace lumaro::htmlread {

// Whitespace is tested with std::isspace on the byte cast to unsigned char, so bytes above 127 are
// never passed as negative values. The result is a view into the same buffer, and all-blank input
// gives an empty view.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// A whole number at the start of a value ("+2", "-1", " 50%"): sign and digits.
bool ParseNumber(std::string_view v, int64_t& n, bool& sign, bool& percent) {
  v = Trim(v);
  // sign tells the caller whether a sign was written, so a relative "+2" can be told apart from an
  // absolute "2".
  sign = false;
  bool neg = false;
  if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
    sign = true;
    neg = v[0] == '-';
    v.remove_prefix(1);
  }
  // When no digit follows the optional sign, as in "-" or "abc", the function returns false and
  // leaves n and percent unset.
  if (v.empty() || !std::isdigit(static_cast<unsigned char>(v[0]))) return false;
  n = 0;
  size_t i = 0;
  // Digits stop being added once n reaches 1'000'000'000, so long digit runs cannot overflow. For
  // "12345678901", n is 1234567890 after ten digits and the eleventh digit is ignored.
  for (; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])); ++i)
    if (n < 1'000'000'000) n = n * 10 + (v[i] - '0');
  while (i < v.size() && (v[i] == '.' || std::isdigit(static_cast<unsigned char>(v[i])))) ++i;
  percent = i < v.size() && v[i] == '%';
  if (neg) n = -n;
  return true;
}

// The fallback is returned when the attribute is absent or does not start with a number. Sign and
// percent are dropped, so "50%" and "+50" both give 50.
int64_t NumberAttr(const TWPHTMLAttrs& attrs, const char* name, int64_t fallback) {
  const std::string* v = FindHTMLAttr(attrs, name);
  int64_t n;
  bool sign, pct;
  return v && ParseNumber(*v, n, sign, pct) ? n : fallback;
}

// The word is compared with SameTextAscii after trimming, and "middle" counts as centre. Any other
// word gives -1.
int AlignmentWord(std::string_view v) {
  v = Trim(v);
  if (SameTextAscii(v, "left")) return paralLeft;
  if (SameTextAscii(v, "center") || SameTextAscii(v, "middle")) return paralCenter;
  if (SameTextAscii(v, "right")) return paralRight;
  if (SameTextAscii(v, "justify") || SameTextAscii(v, "justified")) return paralBlock;
  return -1;
}

bool ParseColor(std::string_view v, TColor& out) {
  struct Named {
    const char* Name;
    uint8_t R, G, B;
  };
  // White is (254, 254, 254) so that it stays a colour of its own and is not
  // taken for the automatic colour.
  static const Named kNames[] = {
      {"black", 0, 0, 0},      {"maroon", 128, 0, 0},     {"green", 0, 128, 0},
      {"olive", 128, 128, 0},  {"navy", 0, 0, 128},       {"purple", 128, 0, 128},
      {"teal", 0, 128, 128},   {"silver", 192, 192, 192}, {"gray", 128, 128, 128},
      {"red", 255, 0, 0},      {"lime", 0, 255, 0},       {"yellow", 255, 255, 0},
      {"blue", 0, 0, 255},     {"fuchsia", 255, 0, 255},  {"aqua", 0, 255, 255},
      {"white", 254, 254, 254}};
  v = Trim(v);
  // Named colours are tried before hex digits.
  for (const Named& n : kNames)
    if (SameTextAscii(v, n.Name)) {
      out = WPRGB(n.R, n.G, n.B);
      return true;
    }
  // The '#' is optional, so "ff0000" and "#ff0000" give the same colour.
  if (!v.empty() && v[0] == '#') v.remove_prefix(1);
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  // Only 3 or 6 digits are accepted, which also keeps writes within d[6].
  if (v.size() != 6 && v.size() != 3) return false;
  int d[6];
  for (size_t i = 0; i < v.size(); ++i)
    if ((d[i] = hex(v[i])) < 0) return false;
  // In the three-digit form each digit is doubled by multiplying by 17. For example, "#f80" gives
  // (15*17, 8*17, 0) = (255, 136, 0).
  if (v.size() == 3)
    out = WPRGB(static_cast<uint8_t>(d[0] * 17), static_cast<uint8_t>(d[1] * 17),
                static_cast<uint8_t>(d[2] * 17));
  else
    out = WPRGB(static_cast<uint8_t>(d[0] * 16 + d[1]), static_cast<uint8_t>(d[2] * 16 + d[3]),
                static_cast<uint8_t>(d[4] * 16 + d[5]));
  return true;
}

// The first name of a font list ("Arial, Helvetica"), without quotes;
// "courier" stands for "Courier New".
std::string FontFace(std::string_view v) {
  // Only the text before the first comma is kept. When there is no comma, find returns npos and
  // the whole value is kept.
  v = v.substr(0, v.find(','));
  v = Trim(v);
  // Quotes are removed only when both ends carry the same quote character: "'Times New Roman'"
  // gives Times New Roman, but a lone quote stays.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = Trim(v.substr(1, v.size() - 2));
  if (SameTextAscii(v, "courier")) return "Courier New";
  return std::string(v);
}

bool IsBlank(char32_t c) {
  // Besides the usual whitespace, character 8 (backspace) also counts as blank.
  return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f' || c == 8;
}

std::u32string U32(std::string_view utf8) {
  // Valid UTF-8 is decoded as UTF-8. Any other input is read byte by byte as code page 1252.
  return IsValidUtf8(utf8) ? Utf8ToU32(utf8) : Cp1252ToU32(utf8);
}

}  // namespace lumaro::htmlread
