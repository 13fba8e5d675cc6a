// Style sheets of web pages: shorthand expansion, rules and selectors, cascade.
#include "model/WPCSSSheet.h"

#include <algorithm>

#include "model/WPValueList.h"

namespace lumaro {
namespace {

using P = TWPCSSProp;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The blank-separated tokens of a value; brackets and strings stay whole.
std::vector<std::string_view> Tokens(std::string_view v, size_t max = 16) {
  std::vector<std::string_view> out;
  size_t i = 0;
  // Stops after `max` tokens and ignores the rest; blanks inside quotes or brackets do not split,
  // so "rgb(1, 2, 3) solid" gives two tokens, a stray ")" leaves depth at 0 and an unclosed quote
  // runs to the end.
  while (i < v.size() && out.size() < max) {
    while (i < v.size() && IsBlank(v[i])) ++i;
    const size_t b = i;
    int depth = 0;
    char quote = 0;
    for (; i < v.size(); ++i) {
      const char c = v[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        depth = std::max(0, depth - 1);
      } else if (IsBlank(c) && depth == 0) {
        break;
      }
    }
    // Skips the empty token that trailing blanks would leave.
    if (i > b) out.push_back(v.substr(b, i - b));
  }
  return out;
}

struct Simple {
  const char* Name;
  P Prop;
};
// These longhands are copied through with their value text unchanged; "text-decoration" and
// "text-decoration-line" both land on TextDecoration.
constexpr Simple kSimple[] = {
    {"font-family", P::FontFamily},
    {"font-size", P::FontSize},
    {"font-weight", P::FontWeight},
    {"font-style", P::FontStyle},
    {"text-decoration", P::TextDecoration},
    {"text-decoration-line", P::TextDecoration},
    {"color", P::Color},
    {"background-color", P::BackgroundColor},
    {"text-align", P::TextAlign},
    {"text-indent", P::TextIndent},
    {"line-height", P::LineHeight},
    {"vertical-align", P::VerticalAlign},
    {"margin-top", P::MarginTop},
    {"margin-right", P::MarginRight},
    {"margin-bottom", P::MarginBottom},
    {"margin-left", P::MarginLeft},
    {"padding-top", P::PaddingTop},
    {"padding-right", P::PaddingRight},
    {"padding-bottom", P::PaddingBottom},
    {"padding-left", P::PaddingLeft},
    {"border-top-width", P::BorderTopWidth},
    {"border-right-width", P::BorderRightWidth},
    {"border-bottom-width", P::BorderBottomWidth},
    {"border-left-width", P::BorderLeftWidth},
    {"border-top-style", P::BorderTopStyle},
    {"border-right-style", P::BorderRightStyle},
    {"border-bottom-style", P::BorderBottomStyle},
    {"border-left-style", P::BorderLeftStyle},
    {"border-top-color", P::BorderTopColor},
    {"border-right-color", P::BorderRightColor},
    {"border-bottom-color", P::BorderBottomColor},
    {"border-left-color", P::BorderLeftColor},
    {"width", P::Width},
    {"display", P::Display},
    {"white-space", P::WhiteSpace},
};

// Relies on top, right, bottom and left being consecutive in TWPCSSProp: Side(BorderTopWidth, 2)
// is BorderBottomWidth.
P Side(P first, int side) {
  return static_cast<P>(static_cast<int>(first) + side);
}

bool IsBorderStyle(std::string_view t) {
  static constexpr const char* kStyles[] = {"none",   "hidden", "dotted", "dashed", "solid",
                                            "double", "groove", "ridge",  "inset",  "outset"};
  for (const char* s : kStyles)
    if (WPSameText(t, s)) return true;
  return false;
}

// WPParseCSSLength also accepts a bare number, so "2" counts as a width here.
bool IsBorderWidth(std::string_view t) {
  TWPCSSLength l;
  return WPSameText(t, "thin") || WPSameText(t, "medium") || WPSameText(t, "thick") ||
         WPParseCSSLength(t, l);
}

// "1px solid red" for the sides in [from, to).
void ExpandBorder(std::string_view value, bool important, int from, int to,
                  std::vector<TWPCSSProperty>& out) {
  // Missing parts keep these defaults; a later token of the same kind overwrites an earlier one,
  // and a token that is neither a style nor a width becomes the colour, so "2px dashed" gives
  // width 2px, style dashed and colour currentcolor.
  std::string width = "medium", style = "none", colour = "currentcolor";
  for (std::string_view t : Tokens(value)) {
    if (IsBorderStyle(t))
      style = t;
    else if (IsBorderWidth(t))
      width = t;
    else
      colour = t;
  }
  for (int s = from; s < to; ++s) {
    // Three longhands per side: "border" yields twelve, "border-left" three.
    out.push_back({Side(P::BorderTopWidth, s), important, width});
    out.push_back({Side(P::BorderTopStyle, s), important, style});
    out.push_back({Side(P::BorderTopColor, s), important, colour});
  }
}

// One to four values for top, right, bottom, left.
void ExpandBox(std::string_view value, bool important, P top, std::vector<TWPCSSProperty>& out) {
  // Asking for five tokens lets a fifth one appear and reject the value instead of being cut off
  // silently.
  const auto t = Tokens(value, 5);
  if (t.empty() || t.size() > 4) return;
  // CSS repetition: "1px 2px" gives 1px top and bottom and 2px right and left; with three values
  // the left copies the second.
  const std::string_view v[4] = {t[0], t.size() > 1 ? t[1] : t[0], t.size() > 2 ? t[2] : t[0],
                                 t.size() > 3 ? t[3] : (t.size() > 1 ? t[1] : t[0])};
  for (int s = 0; s < 4; ++s) out.push_back({Side(top, s), important, std::string(v[s])});
}

// "italic bold 12px/1.5 Arial, sans-serif"
void ExpandFont(std::string_view value, bool important, std::vector<TWPCSSProperty>& out) {
  const auto t = Tokens(value, 64);
  size_t i = 0;
  std::string style = "normal", weight = "normal";
  // Leading tokens are style, variant and weight words; the loop stops at the first token whose
  // part before "/" is a length with a unit or a size keyword, and any other word drops the whole
  // shorthand.
  for (; i < t.size(); ++i) {
    const std::string_view k = t[i];
    TWPCSSLength l;
    const size_t slash = k.find('/');
    const std::string_view size = k.substr(0, slash);
    if (WPParseCSSLength(size, l) && l.Unit != TWPCSSUnit::None) break;
    if (size.find("-small") != std::string_view::npos ||
        size.find("-large") != std::string_view::npos || WPSameText(size, "small") ||
        WPSameText(size, "medium") || WPSameText(size, "large") || WPSameText(size, "smaller") ||
        WPSameText(size, "larger"))
      break;
    // "oblique" is kept as "italic"; a unitless number such as 700 is a weight, and "small-caps"
    // is accepted but not kept.
    if (WPSameText(k, "italic") || WPSameText(k, "oblique"))
      style = "italic";
    else if (WPSameText(k, "bold") || WPSameText(k, "bolder") || WPSameText(k, "lighter") ||
             (WPParseCSSLength(k, l) && l.Unit == TWPCSSUnit::None))
      weight = k;
    else if (!WPSameText(k, "normal") && !WPSameText(k, "small-caps"))
      return;  // a system font ("caption", "menu") or junk
  }
  // Without a size token, or with nothing after it, no longhand is written.
  if (i >= t.size() || i + 1 >= t.size()) return;  // size and family are required
  const std::string_view sizeToken = t[i];
  const size_t slash = sizeToken.find('/');
  std::string lineHeight = "normal";
  size_t familyFrom = i + 1;
  // Three line-height forms are read: "12px/1.5", "12px /1.5" and "12px / 1.5"; familyFrom skips
  // the tokens they use.
  if (slash != std::string_view::npos) {
    lineHeight = sizeToken.substr(slash + 1);
  } else if (t[i + 1].size() > 1 && t[i + 1][0] == '/') {
    lineHeight = t[i + 1].substr(1);
    ++familyFrom;
  } else if (t[i + 1] == "/" && i + 2 < t.size()) {
    lineHeight = t[i + 2];
    familyFrom += 2;
  }
  if (familyFrom >= t.size()) return;
  // The family is cut from the original text, which works because the tokens are views into
  // `value`; "Arial, sans-serif" thus stays one value with its comma and blank, even past the
  // 64-token limit.
  const size_t familyAt = static_cast<size_t>(t[familyFrom].data() - value.data());
  out.push_back({P::FontStyle, important, style});
  out.push_back({P::FontWeight, important, weight});
  out.push_back({P::FontSize, important, std::string(sizeToken.substr(0, slash))});
  out.push_back({P::LineHeight, important, lineHeight});
  out.push_back({P::FontFamily, important, std::string(Trim(value.substr(familyAt)))});
}

}  // namespace

// Appends to `out` without clearing it; names are compared exactly, so they must already be lower
// case as WPParseCSSDeclarations leaves them, and an unknown name adds nothing.
void WPCSSExpand(const std::vector<TWPCSSDeclaration>& in, std::vector<TWPCSSProperty>& out) {
  for (const TWPCSSDeclaration& d : in) {
    const std::string& n = d.Name;
    const bool imp = d.Important;
    bool done = false;
    for (const Simple& s : kSimple)
      if (n == s.Name) {
        out.push_back({s.Prop, imp, d.Value});
        done = true;
        break;
      }
    if (done) continue;
    if (n == "margin") {
      ExpandBox(d.Value, imp, P::MarginTop, out);
    } else if (n == "padding") {
      ExpandBox(d.Value, imp, P::PaddingTop, out);
    } else if (n == "border") {
      ExpandBorder(d.Value, imp, 0, 4, out);
    } else if (n == "border-top" || n == "border-right" || n == "border-bottom" ||
               n == "border-left") {
      // The side index follows the same top, right, bottom, left order as Side.
      const int side = n == "border-top"      ? 0
                       : n == "border-right"  ? 1
                       : n == "border-bottom" ? 2
                                              : 3;
      ExpandBorder(d.Value, imp, side, side + 1, out);
    } else if (n == "border-width") {
      ExpandBox(d.Value, imp, P::BorderTopWidth, out);
    } else if (n == "border-style") {
      ExpandBox(d.Value, imp, P::BorderTopStyle, out);
    } else if (n == "border-color") {
      ExpandBox(d.Value, imp, P::BorderTopColor, out);
    } else if (n == "font") {
      ExpandFont(d.Value, imp, out);
    } else if (n == "background") {
      // Only the first token that is a colour or "transparent" is kept; images, positions and
      // repeats are dropped, and a value without a colour adds nothing.
      for (std::string_view t : Tokens(d.Value)) {
        TColor c;
        if (WPCSSColor(t, c) || WPSameText(t, "transparent")) {
          out.push_back({P::BackgroundColor, imp, std::string(t)});
          break;
        }
      }
    }
  }
}

// At most 200 declarations of one style attribute are read.
std::vector<TWPCSSProperty> WPCSSParseInline(std::string_view text) {
  std::vector<TWPCSSDeclaration> decls;
  WPParseCSSDeclarations(text, decls, 200);
  std::vector<TWPCSSProperty> out;
  WPCSSExpand(decls, out);
  return out;
}

// ---------------------------------------------------------------------------
// Rules

namespace {

// The end of a string that starts at `i` (its closing quote, or the end).
size_t SkipString(std::string_view t, size_t i) {
  // A backslash skips the character after it and a newline ends an unclosed string; the index
  // returned is the closing character, so the caller's own increment steps past it.
  const char q = t[i];
  for (++i; i < t.size(); ++i) {
    if (t[i] == '\\')
      ++i;
    else if (t[i] == q || t[i] == '\n')
      return i;
  }
  return t.size();
}

// The position of the "}" that closes the block opened at `open` (or the end
// of the text: an unclosed block ends with the sheet).
size_t BlockEnd(std::string_view t, size_t open) {
  // The depth reaches 1 at the opening brace itself; quotes and comments are skipped so braces
  // inside them do not count, and an unclosed comment ends the search at the end of the text.
  int depth = 0;
  for (size_t i = open; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '"' || c == '\'') {
      i = SkipString(t, i);
    } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
      const size_t close = t.find("*/", i + 2);
      if (close == std::string_view::npos) return t.size();
      i = close + 1;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return i;
    }
  }
  return t.size();
}

std::string Lower(std::string_view s) {
  return WPAsciiLower(s);
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

// Rules append across calls, so a later sheet's rules come after earlier ones and win ties of
// specificity in the cascade.
void TWPCSSStyleSheet::Parse(std::string_view text) {
  ParseBlockList(text, 0);
}

void TWPCSSStyleSheet::ParseBlockList(std::string_view t, int depth) {
  size_t i = 0;
  // The kMaxRules check also covers rules added from nested @media blocks, which fill the same
  // rules_.
  while (i < t.size() && rules_.size() < kMaxRules) {
    const char c = t[i];
    if (IsBlank(c)) {
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
      const size_t close = t.find("*/", i + 2);
      i = close == std::string_view::npos ? t.size() : close + 2;
      continue;
    }
    // "<!--" and "-->" wrapped around the content of a style element are skipped like blanks.
    if (t.substr(i, 4) == "<!--") {
      i += 4;
      continue;
    }
    if (t.substr(i, 3) == "-->") {
      i += 3;
      continue;
    }
    // The prelude runs to "{" or, for at-rules, to ";".
    size_t k = i;
    // Only an at-rule ends at ";"; a "}" ends leading junk, which the code then steps past.
    for (; k < t.size(); ++k) {
      if (t[k] == '"' || t[k] == '\'')
        k = SkipString(t, k);
      else if (t[k] == '{' || (c == '@' && t[k] == ';'))
        break;
      else if (t[k] == '}')
        break;  // a stray "}" ends the junk before it
    }
    // A prelude that reaches the end of the text without a "{" ends the whole parse.
    if (k >= t.size()) return;  // a prelude without a block is dropped
    if (t[k] == ';' || t[k] == '}') {
      i = k + 1;
      continue;
    }
    const size_t end = BlockEnd(t, k);
    const std::string_view prelude = Trim(t.substr(i, k - i));
    const std::string_view block = t.substr(k + 1, end - std::min(end, k + 1));
    i = end + 1;
    // Other at-rules, "@import" and "@font-face" among them, are consumed with their block or up
    // to ";" and dropped.
    if (c == '@') {
      // "@media screen { ... }": the rules inside count for a screen.
      if (depth + 1 < kMaxNesting && prelude.size() >= 6 &&
          WPSameText(prelude.substr(0, 6), "@media")) {
        const std::string query = Lower(prelude.substr(6));
        // The block is read unless the query names print without screen or all, and never when it
        // holds "not ": "print" is skipped, "screen and (max-width: 600px)" is read.
        const bool screen = query.find("print") == std::string::npos ||
                            query.find("screen") != std::string::npos ||
                            query.find("all") != std::string::npos;
        if (screen && query.find("not ") == std::string::npos) ParseBlockList(block, depth + 1);
      }
      continue;
    }
    AddRule(prelude, block);
  }
}

// An invalid selector in a list drops only itself; the rule is dropped when no selector is valid
// or no declaration maps to a known longhand.
void TWPCSSStyleSheet::AddRule(std::string_view prelude, std::string_view block) {
  std::vector<Selector> found;
  size_t from = 0;
  // `from <= size` lets the part after the last comma be tried; an empty part fails ParseSelector.
  while (from <= prelude.size() && found.size() < kMaxSelectorsPerRule) {
    size_t comma = prelude.find(',', from);
    if (comma == std::string_view::npos) comma = prelude.size();
    Selector s;
    if (ParseSelector(Trim(prelude.substr(from, comma - from)), s)) found.push_back(std::move(s));
    from = comma + 1;
  }
  if (found.empty()) return;
  Rule rule;
  std::vector<TWPCSSDeclaration> decls;
  WPParseCSSDeclarations(block, decls, 500);
  WPCSSExpand(decls, rule.Properties);
  if (rule.Properties.empty()) return;
  // The rule index records sheet order, which the cascade uses to break ties.
  const auto index = static_cast<uint32_t>(rules_.size());
  rules_.push_back(std::move(rule));
  for (Selector& s : found) {
    s.Rule = index;
    const auto si = static_cast<uint32_t>(selectors_.size());
    const Compound& last = s.Parts.back();
    // Each selector is filed under one key of its last compound only: "div.note p" under tag p,
    // "p.a.b" under class a; Matches checks everything else.
    if (!last.Id.empty())
      byId_[last.Id].push_back(si);
    else if (!last.Classes.empty())
      byClass_[last.Classes.front()].push_back(si);
    else if (!last.Tag.empty())
      byTag_[last.Tag].push_back(si);
    else
      universal_.push_back(si);
    selectors_.push_back(std::move(s));
  }
}

// "div.note p", "ul > li", "#main", "*": anything else (attributes, pseudo
// classes, sibling combinators, escapes) is a selector this reader cannot match.
bool TWPCSSStyleSheet::ParseSelector(std::string_view t, Selector& out) {
  if (t.empty()) return false;
  uint32_t ids = 0, classes = 0, types = 0;
  size_t i = 0;
  bool child = false;
  while (i < t.size()) {
    if (IsBlank(t[i])) {
      ++i;
      continue;
    }
    if (t[i] == '>') {
      // A ">" at the start or right after another ">" rejects the selector.
      if (out.Parts.empty() || child) return false;
      child = true;
      ++i;
      continue;
    }
    if (out.Parts.size() >= kMaxParts) return false;
    Compound c;
    c.Child = child;
    child = false;
    bool any = false;
    if (t[i] == '*') {
      any = true;
      ++i;
    } else if (IsNameChar(t[i])) {
      const size_t b = i;
      while (i < t.size() && IsNameChar(t[i])) ++i;
      c.Tag = Lower(t.substr(b, i - b));
      ++types;
      any = true;
    }
    while (i < t.size() && (t[i] == '.' || t[i] == '#')) {
      const char kind = t[i++];
      const size_t b = i;
      while (i < t.size() && IsNameChar(t[i])) ++i;
      if (i == b) return false;
      if (kind == '#') {
        if (!c.Id.empty()) return false;
        c.Id = Lower(t.substr(b, i - b));
        ++ids;
      } else {
        if (c.Classes.size() >= kMaxClasses) return false;
        c.Classes.push_back(Lower(t.substr(b, i - b)));
        ++classes;
      }
      any = true;
    }
    // A compound must be followed by a blank, ">" or the end, so ":hover", "[href]", "+" or "~"
    // reject the whole selector.
    if (!any || (i < t.size() && !IsBlank(t[i]) && t[i] != '>')) return false;
    out.Parts.push_back(std::move(c));
  }
  if (out.Parts.empty() || child) return false;
  // Packs ids, classes and types into one byte each, capped at 255, so one integer compare ranks
  // ids over classes over types: "div.note p" gives 0x102, "#main" 0x10000.
  out.Specificity =
      std::min(ids, 255u) << 16 | std::min(classes, 255u) << 8 | std::min(types, 255u);
  return true;
}

// Plain string compares: both sides must be lower case, which ParseSelector ensures for the
// selector side.
bool TWPCSSStyleSheet::MatchCompound(const Compound& c, const TWPCSSElement& e) {
  if (!c.Tag.empty() && c.Tag != e.Tag) return false;
  if (!c.Id.empty() && c.Id != e.Id) return false;
  for (const std::string& k : c.Classes)
    if (std::find(e.Classes.begin(), e.Classes.end(), k) == e.Classes.end()) return false;
  return true;
}

// Right to left: the last part is the element itself; each part before it is
// found among the ancestors (the nearest one that fits; the parent for ">").
bool TWPCSSStyleSheet::Matches(const Selector& s, const std::vector<TWPCSSElement>& chain) {
  if (chain.empty() || !MatchCompound(s.Parts.back(), chain.back())) return false;
  size_t at = chain.size() - 1;  // the element the part after the next one matched
  // Parts are walked right to left and `at` only moves toward the root, so each ancestor serves at
  // most one part; a child link tries only the element right above, a descendant link takes the
  // nearest fit. With "ul > li" and chain [body, ul, li], li fits, then ul at index 1 fits the
  // parent.
  for (size_t p = s.Parts.size() - 1; p-- > 0;) {
    const bool child = s.Parts[p + 1].Child;
    bool found = false;
    while (at > 0) {
      --at;
      if (MatchCompound(s.Parts[p], chain[at])) {
        found = true;
        break;
      }
      if (child) return false;
    }
    if (!found) return false;
  }
  return true;
}

void TWPCSSStyleSheet::Cascade(const std::vector<TWPCSSElement>& chain,
                               const std::vector<TWPCSSProperty>* inlineStyle,
                               TWPCSSCascaded& out) const {
  // Properties that nothing declares stay nullptr.
  out = TWPCSSCascaded{};
  // hits_ is shared state reused by every call, so one sheet must not run two cascades at once.
  std::vector<Hit>& hits = hits_;
  hits.clear();
  if (!selectors_.empty() && !chain.empty()) {
    const TWPCSSElement& e = chain.back();
    auto test = [&](const std::vector<uint32_t>& list) {
      for (uint32_t si : list) {
        const Selector& s = selectors_[si];
        if (Matches(s, chain)) hits.push_back({s.Specificity, s.Rule});
      }
    };
    // Candidates come from the id, each class, the tag and the universal list, and each is
    // filtered through Matches.
    if (!e.Id.empty())
      if (auto it = byId_.find(e.Id); it != byId_.end()) test(it->second);
    for (const std::string& k : e.Classes)
      if (auto it = byClass_.find(k); it != byClass_.end()) test(it->second);
    if (auto it = byTag_.find(e.Tag); it != byTag_.end()) test(it->second);
    test(universal_);
    // Later and more specific rules win: apply them last.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
      return a.Specificity != b.Specificity ? a.Specificity < b.Specificity : a.Rule < b.Rule;
    });
  }
  // Each matching value overwrites the pointer for its property, so the last one applied wins.
  auto apply = [&](const std::vector<TWPCSSProperty>& props, bool important) {
    for (const TWPCSSProperty& p : props)
      if (p.Important == important) out.Values[static_cast<size_t>(p.Prop)] = &p.Value;
  };
  // Four passes give the order normal sheet, normal inline, important sheet, important inline: a
  // style attribute beats any normal sheet rule, but a sheet's !important beats a normal inline
  // value.
  for (const Hit& h : hits) apply(rules_[h.Rule].Properties, false);
  if (inlineStyle) apply(*inlineStyle, false);
  for (const Hit& h : hits) apply(rules_[h.Rule].Properties, true);
  if (inlineStyle) apply(*inlineStyle, true);
}

}  // namespace lumaro
