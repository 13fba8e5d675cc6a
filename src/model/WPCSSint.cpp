// The CSS form of paragraph style values and the colour texts of styles.
#include "model/WPCSSint.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_map>
#include <vector>

namespace lumaro {
namespace {

struct NamedColor {
  const char* Name;
  TColor Colour;
};

// The 16 colour names written for exact matches (first match wins on writing).
constexpr NamedColor kHtmlColors[] = {
    {"aqua", WPRGB(0x00, 0xFF, 0xFF)},    {"navy", WPRGB(0x00, 0x00, 0x80)},
    {"black", WPRGB(0x00, 0x00, 0x00)},   {"blue", WPRGB(0x00, 0x00, 0xFF)},
    {"olive", WPRGB(0x80, 0x80, 0x00)},   {"purple", WPRGB(0x80, 0x00, 0x80)},
    {"fuchsia", WPRGB(0xFF, 0x00, 0xFF)}, {"red", WPRGB(0xFF, 0x00, 0x00)},
    {"gray", WPRGB(0x80, 0x80, 0x80)},    {"silver", WPRGB(0xC0, 0xC0, 0xC0)},
    {"green", WPRGB(0x00, 0x80, 0x00)},   {"teal", WPRGB(0x00, 0x80, 0x80)},
    {"lime", WPRGB(0x00, 0xFF, 0x00)},    {"white", WPRGB(0xFF, 0xFF, 0xFF)},
    {"maroon", WPRGB(0x80, 0x00, 0x00)},  {"yellow", WPRGB(0xFF, 0xFF, 0x00)},
};

// Platform colour constants; system colours resolve through ColorToRGB.
constexpr NamedColor kPlatformColors[] = {
    {"clBlack", WPRGB(0x00, 0x00, 0x00)},
    {"clMaroon", WPRGB(0x80, 0x00, 0x00)},
    {"clGreen", WPRGB(0x00, 0x80, 0x00)},
    {"clOlive", WPRGB(0x80, 0x80, 0x00)},
    {"clNavy", WPRGB(0x00, 0x00, 0x80)},
    {"clPurple", WPRGB(0x80, 0x00, 0x80)},
    {"clTeal", WPRGB(0x00, 0x80, 0x80)},
    {"clGray", WPRGB(0x80, 0x80, 0x80)},
    {"clSilver", WPRGB(0xC0, 0xC0, 0xC0)},
    {"clRed", WPRGB(0xFF, 0x00, 0x00)},
    {"clLime", WPRGB(0x00, 0xFF, 0x00)},
    {"clYellow", WPRGB(0xFF, 0xFF, 0x00)},
    {"clBlue", WPRGB(0x00, 0x00, 0xFF)},
    {"clFuchsia", WPRGB(0xFF, 0x00, 0xFF)},
    {"clAqua", WPRGB(0x00, 0xFF, 0xFF)},
    {"clWhite", WPRGB(0xFF, 0xFF, 0xFF)},
    {"clLtGray", WPRGB(0xC0, 0xC0, 0xC0)},
    {"clDkGray", WPRGB(0x80, 0x80, 0x80)},
    {"clMoneyGreen", WPRGB(0xC0, 0xDC, 0xC0)},
    {"clSkyBlue", WPRGB(0xA6, 0xCA, 0xF0)},
    {"clCream", WPRGB(0xFF, 0xFB, 0xF0)},
    {"clMedGray", WPRGB(0xA4, 0xA0, 0xA0)},
    {"clWindow", 0x80000005},
    {"clWindowText", 0x80000008},
    {"clHighlight", 0x8000000D},
    {"clHighlightText", 0x8000000E},
    {"clBtnFace", 0x8000000F},
    {"clBtnShadow", 0x80000010},
    {"clBtnText", 0x80000012},
};

bool IsCssBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

std::string_view TrimCss(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsCssBlank(s[b])) ++b;
  while (e > b && IsCssBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads s[at] and s[at + 1] without a bounds check; callers check the length first.
bool HexByte(std::string_view s, size_t at, uint8_t& out) {
  int h = HexDigit(s[at]), l = HexDigit(s[at + 1]);
  if (h < 0 || l < 0) return false;
  out = static_cast<uint8_t>(h * 16 + l);
  return true;
}

// Two decimals, so 0.5 gives "0.50"; "0.00" comes back if formatting fails.
std::string Fixed2(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0.00");
}

// 1440 twips to the inch: 720 gives "0.50in", 240 gives "0.17in".
std::string Inches(int32_t twips) {
  return Fixed2(twips / 1440.0) + "in";
}

// What a CSS property of the table stores.
enum class Prop {
  FontFamily,
  FontStyle,
  FontWeight,
  TextDecoration,
  FontSize,
  Color,
  BackgroundColor,
  TextIndent,
  MarginLeft,
  MarginRight,
  MarginTop,
  MarginBottom,
  LineHeight,
  TextAlign,
  Margin,
  Padding,
  Dropped
};

struct PropEntry {
  const char* Name;
  Prop Kind;
};

// The CSS properties the styles know. "Dropped" ones are recognised and not kept.
constexpr PropEntry kProps[] = {
    {"font-family", Prop::FontFamily},
    {"font-style", Prop::FontStyle},
    {"font-weight", Prop::FontWeight},
    {"text-decoration", Prop::TextDecoration},
    {"font-size", Prop::FontSize},
    {"color", Prop::Color},
    {"background-color", Prop::BackgroundColor},
    {"text-indent", Prop::TextIndent},
    {"margin-left", Prop::MarginLeft},
    {"margin-right", Prop::MarginRight},
    {"margin-top", Prop::MarginTop},
    {"margin-bottom", Prop::MarginBottom},
    {"line-height", Prop::LineHeight},
    {"text-align", Prop::TextAlign},
    {"margin", Prop::Margin},
    {"padding", Prop::Padding},
    {"*alltags*", Prop::Dropped},
    {"font", Prop::Dropped},
    {"font-variant", Prop::Dropped},
    {"background-image", Prop::Dropped},
    {"background-repeat", Prop::Dropped},
    {"background-position", Prop::Dropped},
    {"word-spacing", Prop::Dropped},
    {"letter-spacing", Prop::Dropped},
    {"vertical-align", Prop::Dropped},
    {"text-transform", Prop::Dropped},
    {"white-space", Prop::Dropped},
    {"list-style", Prop::Dropped},
    {"list-style-image", Prop::Dropped},
    {"list-style-position", Prop::Dropped},
    {"list-style-type", Prop::Dropped},
    {"width", Prop::Dropped},
    {"height", Prop::Dropped},
    {"border-style", Prop::Dropped},
    {"border-top-width", Prop::Dropped},
    {"border-left-width", Prop::Dropped},
    {"border-right-width", Prop::Dropped},
    {"border-bottom-width", Prop::Dropped},
    {"border-color", Prop::Dropped},
    {"border", Prop::Dropped},
    {"border-top", Prop::Dropped},
    {"border-right", Prop::Dropped},
    {"border-bottom", Prop::Dropped},
    {"border-left", Prop::Dropped},
    {"padding-left", Prop::Dropped},
    {"padding-top", Prop::Dropped},
    {"padding-right", Prop::Dropped},
    {"padding-bottom", Prop::Dropped},
    {"float", Prop::Dropped},
    {"clear", Prop::Dropped},
    {"display", Prop::Dropped},
    {"is-default", Prop::Dropped},
};

// Linear search of kProps; the first entry with the same text wins.
const PropEntry* FindProp(std::string_view name) {
  for (const auto& p : kProps)
    if (WPSameText(p.Name, name)) return &p;
  return nullptr;
}

// Splits at blanks only, with no regard for quotes or brackets.
std::vector<std::string_view> SplitBlanks(std::string_view s) {
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsCssBlank(s[i])) ++i;
    size_t b = i;
    while (i < s.size() && !IsCssBlank(s[i])) ++i;
    if (i > b) parts.push_back(s.substr(b, i - b));
  }
  return parts;
}

}  // namespace

// After trimming and one optional "+", the whole text must be an int32; "12pt", an empty text or
// an out-of-range number give 0, which callers cannot tell from a real 0.
int32_t WPStyleNumber(std::string_view text) {
  text = WPTrimBlanks(text);
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  int32_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return 0;
  return v;
}

bool WPStringToColor(std::string_view text, TColor& colour) {
  text = WPTrimBlanks(text);
  // A "cl" prefix is looked up only in the platform table: an unknown "cl" name gives false and is
  // never tried as an HTML name.
  if (text.size() > 2 && (text[0] == 'c' || text[0] == 'C') && (text[1] == 'l' || text[1] == 'L')) {
    for (const auto& c : kPlatformColors)
      if (WPSameText(c.Name, text)) {
        colour = ColorToRGB(c.Colour);
        return true;
      }
    return false;
  }
  for (const auto& c : kHtmlColors)
    if (WPSameText(c.Name, text)) {
      colour = c.Colour;
      return true;
    }
  // Names are tried before hex, so "red" never reaches the hex parsing.
  uint8_t r, g, b, ignored;
  // "#rrggbb" reads in red, green, blue order.
  if (text.size() == 7 && text[0] == '#') {
    if (!HexByte(text, 1, r) || !HexByte(text, 3, g) || !HexByte(text, 5, b)) return false;
    colour = WPRGB(r, g, b);
    return true;
  }
  // The nine-character form, with "#" or "$", holds four bytes in reversed order with the first
  // ignored: "$00123456" gives blue 0x12, green 0x34, red 0x56.
  if (text.size() == 9 && (text[0] == '#' || text[0] == '$')) {
    if (!HexByte(text, 1, ignored) || !HexByte(text, 3, b) || !HexByte(text, 5, g) ||
        !HexByte(text, 7, r))
      return false;
    colour = WPRGB(r, g, b);
    return true;
  }
  return false;
}

// System colours are resolved first; an exact match of the 16 names writes the name ("red" for
// 255, 0, 0), anything else lower-case "#rrggbb", which fills the 8 bytes of buf with its
// terminator.
std::string WPColorToString(TColor colour) {
  colour = ColorToRGB(colour);
  for (const auto& c : kHtmlColors)
    if (c.Colour == colour) return c.Name;
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", GetRValue(colour), GetGValue(colour),
                GetBValue(colour));
  return buf;
}

bool TWPCSSInterface::Length(std::string_view text, double perInch, int32_t& out) const {
  text = TrimCss(text);
  // A number here is an optional "-", then digits and dots with at least one digit; no "+" or
  // exponent. A unit is required, so "12" alone gives false.
  size_t n = 0;
  if (n < text.size() && text[n] == '-') ++n;
  bool digit = false;
  while (n < text.size() && ((text[n] >= '0' && text[n] <= '9') || text[n] == '.')) {
    digit |= text[n] != '.';
    ++n;
  }
  if (!digit) return false;
  double number = 0;
  // from_chars must consume the whole number, so "1.2.3" fails.
  auto r = std::from_chars(text.data(), text.data() + n, number, std::chars_format::fixed);
  if (r.ec != std::errc() || r.ptr != text.data() + n) return false;
  std::string_view unit = text.substr(n);
  double value;
  // `perInch` sets the scale of the result: "0.5in" at 1440 gives 720 twips, "1cm" gives 566.93
  // rounded to 567, "18pt" at 72 gives 18 points; "px" divides by ppi_.
  if (WPSameText(unit, "in"))
    value = number * perInch;
  else if (WPSameText(unit, "cm"))
    value = number * perInch / 2.54;
  else if (WPSameText(unit, "pt"))
    value = number * perInch / 72.0;
  else if (WPSameText(unit, "px"))
    value = number * perInch / ppi_;
  else if (WPSameText(unit, "tw"))
    value = number * perInch / 1440.0;
  else
    return false;
  value = std::round(value);
  // Rounding comes first, then the range check refuses results beyond int32, such as "9999999in"
  // in twips.
  if (!(std::fabs(value) <= std::numeric_limits<int32_t>::max())) return false;
  out = static_cast<int32_t>(value);
  return true;
}

bool TWPCSSInterface::LengthToTwips(std::string_view text, int32_t& twips) const {
  return Length(text, 1440.0, twips);
}

bool TWPCSSInterface::LengthToPoints(std::string_view text, int32_t& points) const {
  return Length(text, 72.0, points);
}

bool TWPCSSInterface::CSSToValues(std::string_view text, TWPValueList& values) const {
  // Clears `values` first; declarations end at ";" or "}" outside double quotes (single quotes do
  // not protect), and a "}" stops reading so text after it is ignored. Returns true when any
  // declaration stored something.
  values.Clear();
  bool any = false;
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    bool quoted = false;
    for (; i < text.size(); ++i) {
      char c = text[i];
      if (c == '"')
        quoted = !quoted;
      else if (!quoted && (c == ';' || c == '}'))
        break;
    }
    bool last = i >= text.size() || text[i] == '}';
    any |= ReadDeclaration(text.substr(start, i - start), values);
    if (last) break;
    ++i;
  }
  return any;
}

bool TWPCSSInterface::ReadDeclaration(std::string_view decl, TWPValueList& values) const {
  decl = TrimCss(decl);
  size_t nameEnd = 0;
  while (nameEnd < decl.size() && !IsCssBlank(decl[nameEnd]) && decl[nameEnd] != ':') ++nameEnd;
  size_t colon = decl.find(':');
  if (nameEnd == 0 || colon == std::string_view::npos) return false;
  std::string_view name = decl.substr(0, nameEnd);
  std::string_view raw = TrimCss(decl.substr(colon + 1));
  const PropEntry* prop = FindProp(name);
  bool quoted = !raw.empty() && raw[0] == '"';
  std::string value(raw);
  // Unquoted values are lowered and, except for margin and padding, cut at the first blank, so
  // "Bold !important" becomes "bold"; a quoted value keeps its case and blanks.
  if (!quoted) {
    value = WPAsciiLower(value);
    // The shorthands keep all their lengths; other values end at a blank.
    bool shorthand = prop && (prop->Kind == Prop::Margin || prop->Kind == Prop::Padding);
    if (!shorthand) {
      size_t blank = 0;
      while (blank < value.size() && !IsCssBlank(value[blank])) ++blank;
      value.resize(blank);
    }
  }
  // An unknown property is kept as a "CSS=name:value" line that ValuesToCSS writes back as it is;
  // recognised "Dropped" ones are not kept at all.
  if (!prop) {
    values.Add("CSS=" + std::string(name) + ":" + value);
    return true;
  }
  int32_t n = 0;
  // Stores the key only when the length parses, so a bad value leaves any earlier value in place.
  auto twips = [&](const char* key) {
    if (!LengthToTwips(value, n)) return false;
    values.SetValue(key, std::to_string(n));
    return true;
  };
  switch (prop->Kind) {
    case Prop::FontFamily: {
      // A quoted family keeps the text between its first quote and the next one, or the end;
      // unquoted, only generic names map, so "font-family: Arial" stores nothing and returns
      // false.
      if (quoted) {
        size_t close = value.find('"', 1);
        std::string face =
            value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        if (WPTrimBlanks(face).empty()) return false;
        values.SetValue("Font", face);
        return true;
      }
      const std::string_view face = WPCSSGenericFont(value);
      if (face.empty()) return false;
      values.SetValue("Font", std::string(face));
      return true;
    }
    case Prop::FontStyle:
      // Only "italic" and "normal" are read; "oblique" is refused.
      if (value != "italic" && value != "normal") return false;
      values.SetValue("Italic", value == "italic" ? "1" : "0");
      return true;
    case Prop::FontWeight:
      // Weights of 600 and up are bold and 500 and below normal; "bolder" and "lighter" are
      // refused.
      if (value == "bold" || value == "600" || value == "700" || value == "800" || value == "900") {
        values.SetValue("Bold", "1");
        return true;
      }
      if (value == "normal" || value == "100" || value == "200" || value == "300" ||
          value == "400" || value == "500") {
        values.SetValue("Bold", "0");
        return true;
      }
      return false;
    case Prop::TextDecoration:
      // Any other decoration, "none" included, stores nothing.
      if (value != "underline") return false;
      values.SetValue("Underline", "1");
      return true;
    case Prop::FontSize:
      // Font size is kept in points: "12pt" gives 12.
      if (!LengthToPoints(value, n)) return false;
      values.SetValue("Size", std::to_string(n));
      return true;
    case Prop::Color:
      // The colour text is stored as written, lowered, without parsing.
      if (value.empty()) return false;
      values.SetValue("FontColor", value);
      return true;
    case Prop::BackgroundColor:
      if (value.empty()) return false;
      values.SetValue("Color", value);
      return true;
    case Prop::TextIndent:
      return twips("IndentFirst");
    case Prop::MarginLeft:
      return twips("IndentLeft");
    case Prop::MarginRight:
      return twips("IndentRight");
    case Prop::MarginTop:
      return twips("SpaceBefore");
    case Prop::MarginBottom:
      return twips("SpaceAfter");
    case Prop::LineHeight: {
      // A percentage is a multiple of single spacing (120 = 100%), as written.
      if (!value.empty() && value.back() == '%') {
        double pct = 0;
        std::string_view num(value.data(), value.size() - 1);
        auto r =
            std::from_chars(num.data(), num.data() + num.size(), pct, std::chars_format::fixed);
        // The fixed format refuses exponents, and the 1e9 bound keeps pct * 1.2 within what lround
        // and the int32 cast hold.
        if (r.ec != std::errc() || r.ptr != num.data() + num.size() || !(std::fabs(pct) < 1e9))
          return false;
        // "150%" stores 180 with MultSpaceBetween 1, and ValuesToCSS turns 180 back into
        // "150.00%".
        values.SetValue("SpaceBetween",
                        std::to_string(static_cast<int32_t>(std::lround(pct * 1.2))));
        values.SetValue("MultSpaceBetween", "1");
        return true;
      }
      return twips("SpaceBetween");
    }
    case Prop::TextAlign: {
      // The stored number is the position in this list, matching the table ValuesToCSS writes
      // from.
      static constexpr const char* kAlign[] = {"left", "center", "right", "justify"};
      for (int a = 0; a < 4; ++a)
        if (value == kAlign[a]) {
          values.SetValue("Align", std::to_string(a));
          return true;
        }
      return false;
    }
    // Every part must be a length or nothing is stored; "10pt 20pt" stores 200 twips above and
    // below and 400 on the left and right.
    case Prop::Margin: {
      auto parts = SplitBlanks(value);
      if (parts.empty() || parts.size() > 4) return false;
      std::array<int32_t, 4> v{};
      for (size_t k = 0; k < parts.size(); ++k)
        if (!LengthToTwips(parts[k], v[k])) return false;
      // top, right, bottom, left as CSS repeats them.
      int32_t top = v[0];
      int32_t right = parts.size() >= 2 ? v[1] : v[0];
      int32_t bottom = parts.size() >= 3 ? v[2] : v[0];
      int32_t left = parts.size() == 4 ? v[3] : right;
      values.SetValue("SpaceBefore", std::to_string(top));
      values.SetValue("IndentRight", std::to_string(right));
      values.SetValue("SpaceAfter", std::to_string(bottom));
      values.SetValue("IndentLeft", std::to_string(left));
      return true;
    }
    case Prop::Padding: {
      auto parts = SplitBlanks(value);
      // Only the first length counts, as a border space in points: "4pt 8pt" gives 4.
      if (parts.empty() || !LengthToPoints(parts[0], n)) return false;
      values.SetValue("BrdSpace", std::to_string(n));
      return true;
    }
    // Recognised but not kept, so the declaration counts as nothing read.
    case Prop::Dropped:
      return false;
  }
  return false;
}

// Output order is the passed-through "CSS=" lines, display, character keys, then paragraph keys,
// each as "name:value;".
std::string TWPCSSInterface::ValuesToCSS(const TWPValueList& values,
                                         const TWPExtraStyleDisplayTypes* display) const {
  std::string css;
  // A line needs "=" before its key is compared.
  for (const auto& line : values)
    if (line.find('=') != std::string::npos && WPSameText(TWPValueList::KeyOf(line), "CSS")) {
      std::string_view v = TWPValueList::ValueOf(line);
      if (!v.empty()) css.append(v).append(";");
    }
  if (display) {
    static constexpr const char* kDisplay[] = {"block", "inline", "list-item", "none"};
    css += "display:";
    // A value above wpstNone writes the first entry, "block".
    css += kDisplay[*display <= wpstNone ? *display : 0];
    css += ";";
  }
  auto has = [&](const char* key) { return values.HasKey(key); };
  // Keys that hold no number read as 0 through WPStyleNumber.
  auto num = [&](const char* key) { return WPStyleNumber(values.GetValue(key)); };
  // Colours are parsed and written again, so "clRed" comes out as "red"; a colour that does not
  // parse is left out.
  auto colourText = [&](const char* key, std::string& out) {
    TColor c;
    if (!WPStringToColor(values.GetValue(key), c)) return false;
    out = WPColorToString(c);
    return true;
  };

  // Character keys.
  if (has("Bold")) css += num("Bold") != 0 ? "font-weight:bold;" : "font-weight:normal;";
  if (has("Italic")) css += num("Italic") != 0 ? "font-style:italic;" : "font-style:normal;";
  if (has("Underline") && num("Underline") != 0) css += "text-decoration:underline;";
  if (has("Font")) {
    std::string face(WPTrimBlanks(values.GetValue("Font")));
    std::erase(face, '"');  // a quote inside would end the name early on reading
    css += "font-family:\"" + face + "\";";
  }
  if (has("Size")) css += "font-size:" + std::to_string(num("Size")) + "pt;";
  std::string text;
  if (has("FontColor") && colourText("FontColor", text)) css += "color:" + text + ";";
  if (has("FontBGColor") && colourText("FontBGColor", text))
    css += "background-color:" + text + ";";

  // Paragraph keys; the four margins as one shorthand when all are given.
  bool shorthand =
      has("IndentLeft") && has("IndentRight") && has("SpaceBefore") && has("SpaceAfter");
  if (shorthand) {
    int32_t l = num("IndentLeft"), r = num("IndentRight"), t = num("SpaceBefore"),
            b = num("SpaceAfter");
    // One value when all four margins match, two when left equals right and top equals bottom: 720
    // at the sides with 240 above and below gives "margin:0.17in 0.50in;".
    if (l == r && t == b && l == t)
      css += "margin:" + Inches(t) + ";";
    else if (l == r && t == b)
      css += "margin:" + Inches(t) + " " + Inches(l) + ";";
    else
      css += "margin:" + Inches(t) + " " + Inches(r) + " " + Inches(b) + " " + Inches(l) + ";";
  } else {
    if (has("IndentLeft")) css += "margin-left:" + Inches(num("IndentLeft")) + ";";
    if (has("IndentRight")) css += "margin-right:" + Inches(num("IndentRight")) + ";";
  }
  if (has("IndentFirst")) css += "text-indent:" + Inches(num("IndentFirst")) + ";";
  if (!shorthand && has("SpaceBefore")) css += "margin-top:" + Inches(num("SpaceBefore")) + ";";
  if (has("SpaceBetween")) {
    int32_t sb = num("SpaceBetween");
    // MultSpaceBetween 1 writes a percentage with 120 as 100%; otherwise the spacing is an
    // absolute length with its sign dropped, so -240 gives "0.17in".
    if (num("MultSpaceBetween") == 1)
      css += "line-height:" + Fixed2(sb / 120.0 * 100.0) + "%;";
    else
      css += "line-height:" + Inches(sb < 0 ? -sb : sb) + ";";
  }
  if (!shorthand && has("SpaceAfter")) css += "margin-bottom:" + Inches(num("SpaceAfter")) + ";";
  if (has("BrdLines")) css += num("BrdLines") != 0 ? "border-style:solid;" : "border-style:none;";
  if (has("BrdWidth")) {
    int32_t w = num("BrdWidth");
    // The width is written in px as stored, and 0 becomes 1px.
    css += "border-width:" + std::to_string(w == 0 ? 1 : w) + "px;";
  }
  // BrdColor is written as stored, without the colour normalising the other keys get.
  if (has("BrdColor")) css += "border-color:" + values.GetValue("BrdColor") + ";";
  if (has("Align")) {
    static constexpr const char* kAlign[] = {"left", "center", "right", "justify"};
    int32_t a = num("Align");
    // An alignment outside 0..3 writes nothing.
    if (a >= 0 && a <= 3) css += std::string("text-align:") + kAlign[a] + ";";
  }
  TColor c;
  if (has("Color") && WPStringToColor(values.GetValue("Color"), c)) {
    // Shading is a percentage of the colour over white, 100 when absent and clamped to 0..100; 0
    // and 100 leave the colour as it is. At 50 a channel of 0 gives 255 - 127 = 128. This
    // background-color follows the FontBGColor one, so in CSS it wins.
    int32_t s = has("Shading") ? num("Shading") : 100;
    s = s < 0 ? 0 : (s > 100 ? 100 : s);
    if (s != 0 && s != 100) {
      auto mix = [s](int ch) { return static_cast<uint8_t>(255 - s * (255 - ch) / 100); };
      c = WPRGB(mix(GetRValue(c)), mix(GetGValue(c)), mix(GetBValue(c)));
    }
    css += "background-color:" + WPColorToString(c) + ";";
  }
  if (has("Number")) {
    static constexpr const char* kList[] = {
        "none", "circle", "upper-alpha", "lower-alpha", "upper-roman", "lower-roman", "decimal"};
    int32_t k = num("Number");
    // Numbering types are clamped to the seven list styles, 0 to 6.
    css += std::string("list-style:") + kList[k < 0 ? 0 : (k > 6 ? 6 : k)] + ";";
  }
  // Padding in points, the reverse of what ReadDeclaration reads.
  if (has("BrdSpace")) css += "padding:" + std::to_string(num("BrdSpace")) + "pt;";
  return css;
}

// ---------------------------------------------------------------------------
// CSS of web pages

namespace {

// Bytes of 0x80 and above count, so UTF-8 names pass whole.
bool IsIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// The 148 colour names of CSS.
const std::unordered_map<std::string_view, uint32_t>& CssColorNames() {
  // Built once on first use; keys are lower case, values 0xRRGGBB.
  static const std::unordered_map<std::string_view, uint32_t> names = {
      {"aliceblue", 0xf0f8ff},
      {"antiquewhite", 0xfaebd7},
      {"aqua", 0x00ffff},
      {"aquamarine", 0x7fffd4},
      {"azure", 0xf0ffff},
      {"beige", 0xf5f5dc},
      {"bisque", 0xffe4c4},
      {"black", 0x000000},
      {"blanchedalmond", 0xffebcd},
      {"blue", 0x0000ff},
      {"blueviolet", 0x8a2be2},
      {"brown", 0xa52a2a},
      {"burlywood", 0xdeb887},
      {"cadetblue", 0x5f9ea0},
      {"chartreuse", 0x7fff00},
      {"chocolate", 0xd2691e},
      {"coral", 0xff7f50},
      {"cornflowerblue", 0x6495ed},
      {"cornsilk", 0xfff8dc},
      {"crimson", 0xdc143c},
      {"cyan", 0x00ffff},
      {"darkblue", 0x00008b},
      {"darkcyan", 0x008b8b},
      {"darkgoldenrod", 0xb8860b},
      {"darkgray", 0xa9a9a9},
      {"darkgreen", 0x006400},
      {"darkgrey", 0xa9a9a9},
      {"darkkhaki", 0xbdb76b},
      {"darkmagenta", 0x8b008b},
      {"darkolivegreen", 0x556b2f},
      {"darkorange", 0xff8c00},
      {"darkorchid", 0x9932cc},
      {"darkred", 0x8b0000},
      {"darksalmon", 0xe9967a},
      {"darkseagreen", 0x8fbc8f},
      {"darkslateblue", 0x483d8b},
      {"darkslategray", 0x2f4f4f},
      {"darkslategrey", 0x2f4f4f},
      {"darkturquoise", 0x00ced1},
      {"darkviolet", 0x9400d3},
      {"deeppink", 0xff1493},
      {"deepskyblue", 0x00bfff},
      {"dimgray", 0x696969},
      {"dimgrey", 0x696969},
      {"dodgerblue", 0x1e90ff},
      {"firebrick", 0xb22222},
      {"floralwhite", 0xfffaf0},
      {"forestgreen", 0x228b22},
      {"fuchsia", 0xff00ff},
      {"gainsboro", 0xdcdcdc},
      {"ghostwhite", 0xf8f8ff},
      {"gold", 0xffd700},
      {"goldenrod", 0xdaa520},
      {"gray", 0x808080},
      {"green", 0x008000},
      {"greenyellow", 0xadff2f},
      {"grey", 0x808080},
      {"honeydew", 0xf0fff0},
      {"hotpink", 0xff69b4},
      {"indianred", 0xcd5c5c},
      {"indigo", 0x4b0082},
      {"ivory", 0xfffff0},
      {"khaki", 0xf0e68c},
      {"lavender", 0xe6e6fa},
      {"lavenderblush", 0xfff0f5},
      {"lawngreen", 0x7cfc00},
      {"lemonchiffon", 0xfffacd},
      {"lightblue", 0xadd8e6},
      {"lightcoral", 0xf08080},
      {"lightcyan", 0xe0ffff},
      {"lightgoldenrodyellow", 0xfafad2},
      {"lightgray", 0xd3d3d3},
      {"lightgreen", 0x90ee90},
      {"lightgrey", 0xd3d3d3},
      {"lightpink", 0xffb6c1},
      {"lightsalmon", 0xffa07a},
      {"lightseagreen", 0x20b2aa},
      {"lightskyblue", 0x87cefa},
      {"lightslategray", 0x778899},
      {"lightslategrey", 0x778899},
      {"lightsteelblue", 0xb0c4de},
      {"lightyellow", 0xffffe0},
      {"lime", 0x00ff00},
      {"limegreen", 0x32cd32},
      {"linen", 0xfaf0e6},
      {"magenta", 0xff00ff},
      {"maroon", 0x800000},
      {"mediumaquamarine", 0x66cdaa},
      {"mediumblue", 0x0000cd},
      {"mediumorchid", 0xba55d3},
      {"mediumpurple", 0x9370db},
      {"mediumseagreen", 0x3cb371},
      {"mediumslateblue", 0x7b68ee},
      {"mediumspringgreen", 0x00fa9a},
      {"mediumturquoise", 0x48d1cc},
      {"mediumvioletred", 0xc71585},
      {"midnightblue", 0x191970},
      {"mintcream", 0xf5fffa},
      {"mistyrose", 0xffe4e1},
      {"moccasin", 0xffe4b5},
      {"navajowhite", 0xffdead},
      {"navy", 0x000080},
      {"oldlace", 0xfdf5e6},
      {"olive", 0x808000},
      {"olivedrab", 0x6b8e23},
      {"orange", 0xffa500},
      {"orangered", 0xff4500},
      {"orchid", 0xda70d6},
      {"palegoldenrod", 0xeee8aa},
      {"palegreen", 0x98fb98},
      {"paleturquoise", 0xafeeee},
      {"palevioletred", 0xdb7093},
      {"papayawhip", 0xffefd5},
      {"peachpuff", 0xffdab9},
      {"peru", 0xcd853f},
      {"pink", 0xffc0cb},
      {"plum", 0xdda0dd},
      {"powderblue", 0xb0e0e6},
      {"purple", 0x800080},
      {"rebeccapurple", 0x663399},
      {"red", 0xff0000},
      {"rosybrown", 0xbc8f8f},
      {"royalblue", 0x4169e1},
      {"saddlebrown", 0x8b4513},
      {"salmon", 0xfa8072},
      {"sandybrown", 0xf4a460},
      {"seagreen", 0x2e8b57},
      {"seashell", 0xfff5ee},
      {"sienna", 0xa0522d},
      {"silver", 0xc0c0c0},
      {"skyblue", 0x87ceeb},
      {"slateblue", 0x6a5acd},
      {"slategray", 0x708090},
      {"slategrey", 0x708090},
      {"snow", 0xfffafa},
      {"springgreen", 0x00ff7f},
      {"steelblue", 0x4682b4},
      {"tan", 0xd2b48c},
      {"teal", 0x008080},
      {"thistle", 0xd8bfd8},
      {"tomato", 0xff6347},
      {"turquoise", 0x40e0d0},
      {"violet", 0xee82ee},
      {"wheat", 0xf5deb3},
      {"white", 0xffffff},
      {"whitesmoke", 0xf5f5f5},
      {"yellow", 0xffff00},
      {"yellowgreen", 0x9acd32},
  };
  return names;
}

// A plain number ("12", "-1.5", ".5", "1e2") at the start of `text`; its length in
// `used`. Values beyond +-1e7 are refused.
bool CssNumber(std::string_view text, double& value, size_t& used) {
  // Sign, digits and an optional fraction, with at least one digit in all; an exponent is taken
  // only when a digit follows, so "1em" leaves "em" as the unit while "1e2" is 100.
  size_t n = 0;
  if (n < text.size() && (text[n] == '-' || text[n] == '+')) ++n;
  size_t digits = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n, ++digits;
  if (n < text.size() && text[n] == '.') {
    ++n;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n, ++digits;
  }
  if (digits == 0) return false;
  if (n + 1 < text.size() && (text[n] == 'e' || text[n] == 'E') &&
      ((text[n + 1] >= '0' && text[n + 1] <= '9') ||
       ((text[n + 1] == '-' || text[n + 1] == '+') && n + 2 < text.size() && text[n + 2] >= '0' &&
        text[n + 2] <= '9'))) {
    n += 2;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  }
  std::string_view num = text.substr(0, n);
  // from_chars takes no leading "+", so it is dropped here after the scan has counted it.
  if (!num.empty() && num[0] == '+') num.remove_prefix(1);
  double v = 0;
  auto r = std::from_chars(num.data(), num.data() + num.size(), v);
  if (r.ec != std::errc() || r.ptr != num.data() + num.size()) return false;
  if (!(std::fabs(v) <= 1e7)) return false;
  value = v;
  used = n;
  return true;
}

// Up to four arguments of a colour function.
struct CssArgs {
  std::array<std::string_view, 4> Items;
  size_t Count = 0;
  std::string_view operator[](size_t i) const { return Items[i]; }
  size_t size() const { return Count; }
  void clear() { Count = 0; }
  // No bounds check: callers must stop at four items, as CssFunctionArgs does.
  void push_back(std::string_view v) { Items[Count++] = v; }
};

// The arguments of "name(a, b, c)" or "name(a b c / d)": three or four of them.
bool CssFunctionArgs(std::string_view text, std::string_view name, CssArgs& args) {
  // The "(" must follow the name directly and the text must end with ")", so "rgba(...)" does not
  // match the name "rgb".
  if (text.size() < name.size() + 2 || !WPSameText(text.substr(0, name.size()), name) ||
      text[name.size()] != '(' || text.back() != ')')
    return false;
  std::string_view inner = text.substr(name.size() + 1, text.size() - name.size() - 2);
  args.clear();
  size_t i = 0;
  while (i < inner.size()) {
    while (i < inner.size() && (IsCssBlank(inner[i]) || inner[i] == ',' || inner[i] == '/')) ++i;
    size_t b = i;
    while (i < inner.size() && !IsCssBlank(inner[i]) && inner[i] != ',' && inner[i] != '/') ++i;
    if (i > b) {
      if (args.size() == 4) return false;
      args.push_back(inner.substr(b, i - b));
    }
  }
  return args.size() == 3 || args.size() == 4;
}

// A colour channel (`full` 255) or alpha value (`full` 1): a number from 0 to
// `full`, or a percentage of it; clamped.
bool CssFraction(std::string_view text, double full, double& out) {
  double v;
  size_t used;
  if (!CssNumber(text, v, used)) return false;
  // "50%" of 255 is 127.5 and "300" clamps to 255; any other trailing text fails.
  if (used + 1 == text.size() && text[used] == '%')
    v = v * full / 100;
  else if (used != text.size())
    return false;
  out = std::clamp(v, 0.0, full);
  return true;
}

// Red, green, blue and alpha as a colour mixed over white; false when the
// colour is fully transparent.
bool OverWhite(double r, double g, double b, double alpha, TColor& colour) {
  // Alpha blends toward white: alpha 0.5 turns a channel of 0 into lround(127.5) = 128.
  if (alpha <= 0) return false;
  auto mix = [alpha](double c) {
    return static_cast<uint8_t>(std::lround(std::clamp(c * alpha + 255 * (1 - alpha), 0.0, 255.0)));
  };
  colour = WPRGB(mix(r), mix(g), mix(b));
  return true;
}

bool HslToRgb(std::string_view h, std::string_view s, std::string_view l, double& r, double& g,
              double& b) {
  double hue, sat, light;
  size_t used;
  // The hue may carry "deg" or no unit; saturation and lightness need "%".
  if (!CssNumber(h, hue, used)) return false;
  std::string_view unit = h.substr(used);
  if (!unit.empty() && !WPSameText(unit, "deg")) return false;
  if (!CssNumber(s, sat, used) || s.substr(used) != "%") return false;
  if (!CssNumber(l, light, used) || l.substr(used) != "%") return false;
  // The double fmod wraps negative hues: -120 becomes 240 degrees, then 2/3 of a turn.
  hue = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0) / 360.0;
  sat = std::clamp(sat / 100, 0.0, 1.0);
  light = std::clamp(light / 100, 0.0, 1.0);
  const double q = light < 0.5 ? light * (1 + sat) : light + sat - light * sat;
  const double p = 2 * light - q;
  auto channel = [&](double t) {
    t = t < 0 ? t + 1 : (t > 1 ? t - 1 : t);
    double v = t < 1.0 / 6   ? p + (q - p) * 6 * t
               : t < 0.5     ? q
               : t < 2.0 / 3 ? p + (q - p) * (2.0 / 3 - t) * 6
                             : p;
    return v * 255;
  };
  // For hsl(0, 100%, 50%) q is 1 and p is 0; red at t = 1/3 gets q, green at t = 0 gets p, blue
  // wraps to 2/3 and gets p, giving 255, 0, 0.
  r = channel(hue + 1.0 / 3);
  g = channel(hue);
  b = channel(hue - 1.0 / 3);
  return true;
}

}  // namespace

void WPParseCSSDeclarations(std::string_view text, std::vector<TWPCSSDeclaration>& out,
                            size_t max) {
  // Appends to `out`; `max` counts only accepted declarations.
  size_t taken = 0;
  size_t i = 0;
  std::string decl;
  while (i < text.size() && taken < max) {
    // Collect one declaration up to a ";" outside strings, brackets and blocks.
    decl.clear();
    int depth = 0;
    bool junk = false;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
        const size_t close = text.find("*/", i + 2);
        i = close == std::string_view::npos ? text.size() - 1 : close + 1;
        decl += ' ';
        continue;
      }
      if (c == '"' || c == '\'') {
        // Strings are copied whole with their quotes, a backslash skipping the next character; an
        // unclosed string stops at a newline or the end.
        size_t k = i + 1;
        while (k < text.size() && text[k] != c && text[k] != '\n') k += text[k] == '\\' ? 2 : 1;
        k = std::min(k, text.size() - 1);
        decl.append(text.substr(i, k - i + 1));
        i = k;
        continue;
      }
      // Outside strings an escape keeps the character and drops the backslash, so "\;" does not
      // end the declaration.
      if (c == '\\' && i + 1 < text.size()) {
        decl += text[++i];
        continue;
      }
      // Bracket depth keeps ";" inside "url(a;b)"; a "{" marks the declaration as junk, dropped
      // once its end is found.
      if (c == '(' || c == '[' || c == '{') {
        ++depth;
        junk |= c == '{';
      } else if ((c == ')' || c == ']' || c == '}') && depth > 0) {
        --depth;
      } else if (c == ';' && depth == 0) {
        break;
      }
      decl += c;
    }
    // Steps past the ";".
    ++i;
    if (junk) continue;
    std::string_view d = TrimCss(decl);
    size_t n = 0;
    while (n < d.size() && IsIdentChar(d[n])) ++n;
    if (n == 0) continue;
    std::string_view rest = TrimCss(d.substr(n));
    if (rest.empty() || rest[0] != ':') continue;
    std::string_view value = TrimCss(rest.substr(1));
    bool important = false;
    // Only a last "!" followed by "important" is stripped; any other "!" stays in the value.
    if (const size_t bang = value.rfind('!'); bang != std::string_view::npos) {
      if (WPSameText(TrimCss(value.substr(bang + 1)), "important")) {
        important = true;
        value = TrimCss(value.substr(0, bang));
      }
    }
    if (value.empty()) continue;
    // The name is lowered; the value keeps its case.
    out.push_back({WPAsciiLower(d.substr(0, n)), std::string(value), important});
    ++taken;
  }
}

bool WPCSSColor(std::string_view text, TColor& colour) {
  text = TrimCss(text);
  if (text.empty()) return false;
  if (text[0] == '#') {
    std::string_view hex = text.substr(1);
    int d[8];
    if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8) return false;
    for (size_t k = 0; k < hex.size(); ++k)
      if ((d[k] = HexDigit(hex[k])) < 0) return false;
    // Short forms repeat each digit, a factor of 17, so "#f80" gives 255, 136, 0; four and eight
    // digits carry alpha, mixed over white.
    if (hex.size() <= 4) {
      const double alpha = hex.size() == 4 ? d[3] * 17 / 255.0 : 1.0;
      return OverWhite(d[0] * 17, d[1] * 17, d[2] * 17, alpha, colour);
    }
    const double alpha = hex.size() == 8 ? (d[6] * 16 + d[7]) / 255.0 : 1.0;
    return OverWhite(d[0] * 16 + d[1], d[2] * 16 + d[3], d[4] * 16 + d[5], alpha, colour);
  }
  CssArgs args;
  // Both names take three or four arguments, so "rgb" may carry alpha too.
  if (CssFunctionArgs(text, "rgb", args) || CssFunctionArgs(text, "rgba", args)) {
    double r, g, b, alpha = 1;
    if (!CssFraction(args[0], 255, r) || !CssFraction(args[1], 255, g) ||
        !CssFraction(args[2], 255, b))
      return false;
    if (args.size() == 4 && !CssFraction(args[3], 1, alpha)) return false;
    return OverWhite(r, g, b, alpha, colour);
  }
  if (CssFunctionArgs(text, "hsl", args) || CssFunctionArgs(text, "hsla", args)) {
    double r, g, b, alpha = 1;
    if (!HslToRgb(args[0], args[1], args[2], r, g, b)) return false;
    if (args.size() == 4 && !CssFraction(args[3], 1, alpha)) return false;
    return OverWhite(r, g, b, alpha, colour);
  }
  // The longest name, "lightgoldenrodyellow", has 20 characters, so longer text is refused before
  // it is lowered.
  if (text.size() > 20) return false;
  const auto& names = CssColorNames();
  const auto it = names.find(WPAsciiLower(text));
  if (it == names.end()) return false;
  colour = WPRGB(static_cast<uint8_t>(it->second >> 16), static_cast<uint8_t>(it->second >> 8),
                 static_cast<uint8_t>(it->second));
  return true;
}

// Unknown families give an empty view, which ReadDeclaration treats as no font.
std::string_view WPCSSGenericFont(std::string_view family) {
  static constexpr std::pair<std::string_view, std::string_view> kGeneric[] = {
      {"serif", "Times New Roman"},    {"sans-serif", "Arial"},
      {"cursive", "Script"},           {"fantasy", "Cartoon"},
      {"monospace", "Courier New"},    {"system-ui", "Arial"},
      {"ui-sans-serif", "Arial"},      {"ui-serif", "Times New Roman"},
      {"ui-monospace", "Courier New"}, {"-apple-system", "Arial"}};
  for (const auto& [generic, face] : kGeneric)
    if (WPSameText(family, generic)) return face;
  return {};
}

// A bare number is unit None with any value; the unit must follow the number directly, so "12 px"
// fails.
bool WPParseCSSLength(std::string_view text, TWPCSSLength& out) {
  text = TrimCss(text);
  double v;
  size_t used;
  if (!CssNumber(text, v, used)) return false;
  std::string_view unit = text.substr(used);
  static constexpr std::pair<const char*, TWPCSSUnit> kUnits[] = {
      {"", TWPCSSUnit::None},    {"px", TWPCSSUnit::Px}, {"pt", TWPCSSUnit::Pt},
      {"pc", TWPCSSUnit::Pc},    {"in", TWPCSSUnit::In}, {"cm", TWPCSSUnit::Cm},
      {"mm", TWPCSSUnit::Mm},    {"q", TWPCSSUnit::Q},   {"em", TWPCSSUnit::Em},
      {"rem", TWPCSSUnit::Rem},  {"ex", TWPCSSUnit::Ex}, {"ch", TWPCSSUnit::Ch},
      {"%", TWPCSSUnit::Percent}};
  for (const auto& [name, kind] : kUnits)
    if (WPSameText(unit, name)) {
      out = {v, kind};
      return true;
    }
  return false;
}

// Twips per unit: 1px is 15 (96 to the inch), 1pt is 20 and 1pc is 240, so "12pt" gives 240;
// relative units and percentages return false.
bool WPCSSAbsoluteTwips(const TWPCSSLength& length, double& twips) {
  static constexpr std::pair<TWPCSSUnit, double> kTwipsPer[] = {
      {TWPCSSUnit::Px, 15},      {TWPCSSUnit::Pt, 20},          {TWPCSSUnit::Pc, 240},
      {TWPCSSUnit::In, 1440},    {TWPCSSUnit::Cm, 1440 / 2.54}, {TWPCSSUnit::Mm, 144 / 2.54},
      {TWPCSSUnit::Q, 36 / 2.54}};
  if (length.Unit == TWPCSSUnit::None && length.Value == 0) {  // only a bare 0 is a length
    twips = 0;
    return true;
  }
  for (const auto& [unit, per] : kTwipsPer)
    if (unit == length.Unit) {
      twips = length.Value * per;
      return true;
    }
  return false;
}

}  // namespace lumaro
