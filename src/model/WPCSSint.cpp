// The CSS form of paragraph style values and the colour texts of styles.
#include "model/WPCSSint.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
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

bool HexByte(std::string_view s, size_t at, uint8_t& out) {
  int h = HexDigit(s[at]), l = HexDigit(s[at + 1]);
  if (h < 0 || l < 0) return false;
  out = static_cast<uint8_t>(h * 16 + l);
  return true;
}

std::string Fixed2(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0.00");
}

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

const PropEntry* FindProp(std::string_view name) {
  for (const auto& p : kProps)
    if (WPSameText(p.Name, name)) return &p;
  return nullptr;
}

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
  uint8_t r, g, b, ignored;
  if (text.size() == 7 && text[0] == '#') {
    if (!HexByte(text, 1, r) || !HexByte(text, 3, g) || !HexByte(text, 5, b)) return false;
    colour = WPRGB(r, g, b);
    return true;
  }
  if (text.size() == 9 && (text[0] == '#' || text[0] == '$')) {
    if (!HexByte(text, 1, ignored) || !HexByte(text, 3, b) || !HexByte(text, 5, g) ||
        !HexByte(text, 7, r))
      return false;
    colour = WPRGB(r, g, b);
    return true;
  }
  return false;
}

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
  size_t n = 0;
  if (n < text.size() && text[n] == '-') ++n;
  bool digit = false;
  while (n < text.size() && ((text[n] >= '0' && text[n] <= '9') || text[n] == '.')) {
    digit |= text[n] != '.';
    ++n;
  }
  if (!digit) return false;
  double number = 0;
  auto r = std::from_chars(text.data(), text.data() + n, number, std::chars_format::fixed);
  if (r.ec != std::errc() || r.ptr != text.data() + n) return false;
  std::string_view unit = text.substr(n);
  double value;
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
  if (!prop) {
    values.Add("CSS=" + std::string(name) + ":" + value);
    return true;
  }
  int32_t n = 0;
  auto twips = [&](const char* key) {
    if (!LengthToTwips(value, n)) return false;
    values.SetValue(key, std::to_string(n));
    return true;
  };
  switch (prop->Kind) {
    case Prop::FontFamily: {
      if (quoted) {
        size_t close = value.find('"', 1);
        std::string face =
            value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        if (WPTrimBlanks(face).empty()) return false;
        values.SetValue("Font", face);
        return true;
      }
      static constexpr std::pair<const char*, const char*> kGeneric[] = {
          {"serif", "Times New Roman"},
          {"sans-serif", "Arial"},
          {"cursive", "Script"},
          {"fantasy", "Cartoon"},
          {"monospace", "Courier New"}};
      for (const auto& [generic, face] : kGeneric)
        if (value == generic) {
          values.SetValue("Font", face);
          return true;
        }
      return false;
    }
    case Prop::FontStyle:
      if (value != "italic" && value != "normal") return false;
      values.SetValue("Italic", value == "italic" ? "1" : "0");
      return true;
    case Prop::FontWeight:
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
      if (value != "underline") return false;
      values.SetValue("Underline", "1");
      return true;
    case Prop::FontSize:
      if (!LengthToPoints(value, n)) return false;
      values.SetValue("Size", std::to_string(n));
      return true;
    case Prop::Color:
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
        if (r.ec != std::errc() || r.ptr != num.data() + num.size() || !(std::fabs(pct) < 1e9))
          return false;
        values.SetValue("SpaceBetween",
                        std::to_string(static_cast<int32_t>(std::lround(pct * 1.2))));
        values.SetValue("MultSpaceBetween", "1");
        return true;
      }
      return twips("SpaceBetween");
    }
    case Prop::TextAlign: {
      static constexpr const char* kAlign[] = {"left", "center", "right", "justify"};
      for (int a = 0; a < 4; ++a)
        if (value == kAlign[a]) {
          values.SetValue("Align", std::to_string(a));
          return true;
        }
      return false;
    }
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
      if (parts.empty() || !LengthToPoints(parts[0], n)) return false;
      values.SetValue("BrdSpace", std::to_string(n));
      return true;
    }
    case Prop::Dropped:
      return false;
  }
  return false;
}

std::string TWPCSSInterface::ValuesToCSS(const TWPValueList& values,
                                         const TWPExtraStyleDisplayTypes* display) const {
  std::string css;
  for (const auto& line : values)
    if (line.find('=') != std::string::npos && WPSameText(TWPValueList::KeyOf(line), "CSS")) {
      std::string_view v = TWPValueList::ValueOf(line);
      if (!v.empty()) css.append(v).append(";");
    }
  if (display) {
    static constexpr const char* kDisplay[] = {"block", "inline", "list-item", "none"};
    css += "display:";
    css += kDisplay[*display <= wpstNone ? *display : 0];
    css += ";";
  }
  auto has = [&](const char* key) { return values.HasKey(key); };
  auto num = [&](const char* key) { return WPStyleNumber(values.GetValue(key)); };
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
    if (num("MultSpaceBetween") == 1)
      css += "line-height:" + Fixed2(sb / 120.0 * 100.0) + "%;";
    else
      css += "line-height:" + Inches(sb < 0 ? -sb : sb) + ";";
  }
  if (!shorthand && has("SpaceAfter")) css += "margin-bottom:" + Inches(num("SpaceAfter")) + ";";
  if (has("BrdLines")) css += num("BrdLines") != 0 ? "border-style:solid;" : "border-style:none;";
  if (has("BrdWidth")) {
    int32_t w = num("BrdWidth");
    css += "border-width:" + std::to_string(w == 0 ? 1 : w) + "px;";
  }
  if (has("BrdColor")) css += "border-color:" + values.GetValue("BrdColor") + ";";
  if (has("Align")) {
    static constexpr const char* kAlign[] = {"left", "center", "right", "justify"};
    int32_t a = num("Align");
    if (a >= 0 && a <= 3) css += std::string("text-align:") + kAlign[a] + ";";
  }
  TColor c;
  if (has("Color") && WPStringToColor(values.GetValue("Color"), c)) {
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
    css += std::string("list-style:") + kList[k < 0 ? 0 : (k > 6 ? 6 : k)] + ";";
  }
  if (has("BrdSpace")) css += "padding:" + std::to_string(num("BrdSpace")) + "pt;";
  return css;
}

}  // namespace lumaro
