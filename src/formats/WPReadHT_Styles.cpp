// The HTML reader's CSS: style attributes, style elements and local linked style
// sheets, cascaded per element and mapped onto characters, paragraphs, cells and
// tables. Character properties are inherited through the attribute the reader
// keeps per open element; inherited paragraph properties through its paragraph
// context.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "formats/WPReadHT.h"
#include "formats/WPReadHT_Values.h"
#include "model/WPValueList.h"
#include "platform/WPFontResolver.h"
#include "platform/WPFontSpec.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;
using P = TWPCSSProp;
using namespace htmlread;

// Lengths beyond a page are taken as a page (22 inches), so that nothing the
// layout computes from them overflows.
constexpr double kMaxTwips = 31680;
// Style attributes kept parsed for reuse: pages repeat the same few.
constexpr size_t kInlineCacheSize = 4096;
// Style attributes longer than this are parsed each time rather than cached, so the cache cannot
// hold huge keys.
constexpr size_t kInlineCacheKey = 4096;
// Style sheet text one read takes in all (style elements, links, clipboard head).
constexpr size_t kStyleBudget = size_t{16} << 20;
// Limits how many linked style sheets one read loads.
constexpr int32_t kMaxLinkedSheets = 32;

// True when the value exists and, once trimmed, equals the word by WPSameText. A missing value is
// never the word.
bool Is(const std::string* v, std::string_view word) {
  return v && WPSameText(Trim(*v), word);
}

bool DefaultFontAvailable(std::string_view family) {
  // The converter reads pages on several threads; the shared resolver is not
  // made for that.
  static std::mutex lock;
  const std::lock_guard<std::mutex> guard(lock);
  const TWPResolvedFont& r = TWPFontResolver::Shared().Resolve(family, false, false);
  if (!r.File.IsValid()) return false;
  if (!r.Substituted) return true;
  // A metric-compatible stand-in counts as the font itself.
  const std::string_view compatible = TWPFontResolver::MetricCompatibleFamily(family);
  // Families are compared through FontFamilyKey, so spelling differences the key ignores still
  // match.
  return !compatible.empty() && FontFamilyKey(r.File.Family) == FontFamilyKey(compatible);
}

}  // namespace

// ---------------------------------------------------------------------------
// The cascade

bool TWPHTMLReader::CascadeFor(std::string_view name, const TWPHTMLAttrs& attrs, CssState& css) {
  const std::string* style = FindHTMLAttr(attrs, "style");
  const std::vector<TWPCSSProperty>* own = nullptr;
  if (style && !Trim(*style).empty()) {
    // Short style attributes are parsed once and looked up by their exact text. When the cache
    // reaches its size it is emptied as a whole rather than trimmed.
    if (style->size() <= kInlineCacheKey) {
      auto it = inlineCache_.find(*style);
      if (it == inlineCache_.end()) {
        if (inlineCache_.size() >= kInlineCacheSize) inlineCache_.clear();
        it = inlineCache_.emplace(*style, WPCSSParseInline(*style)).first;
      }
      own = &it->second;
    } else {
      // Lives until the next long style attribute, past this tag.
      inlineLong_ = WPCSSParseInline(*style);
      own = &inlineLong_;
    }
    // A style that parses to no properties is treated as having no style attribute.
    if (own->empty()) own = nullptr;
  }
  // With no style sheet and no usable style attribute, nothing is cascaded and css.Values is left
  // as it was.
  if (sheet_.Empty() && !own) return false;
  if (!sheet_.Empty()) {
    // The last chain entry is the element being started. Its tag, lowercased id and lowercased
    // classes are filled in so that sheet selectors can match it.
    TWPCSSElement& el = cssChain_.back();
    el.Tag = name;
    if (const std::string* id = FindHTMLAttr(attrs, "id")) el.Id = WPAsciiLower(Trim(*id));
    if (const std::string* cls = FindHTMLAttr(attrs, "class")) {
      std::string_view rest = *cls;
      // Whitespace-separated class names are split off one at a time, up to the sheet's class
      // limit; any further classes are ignored.
      while (el.Classes.size() < TWPCSSStyleSheet::kMaxClasses) {
        rest = Trim(rest);
        if (rest.empty()) break;
        size_t end = 0;
        while (end < rest.size() && !IsBlank(static_cast<unsigned char>(rest[end]))) ++end;
        el.Classes.push_back(WPAsciiLower(rest.substr(0, end)));
        rest.remove_prefix(end);
      }
    }
  }
  // Combines sheet rules for the chain with the element's own style properties. The result says
  // whether any property applies.
  sheet_.Cascade(cssChain_, own, css.Values);
  return css.Values.Any();
}

// Before the tag's own effect: the font size (for "em"), hidden content and
// preformatted text.
void TWPHTMLReader::CssBeforeTag(Element& e, CssState& css) {
  const auto& v = css.Values;
  // Relative sizes are taken from the size before this element's tag, falling back to 12 pt.
  const int32_t parent = e.SavedAttr.Size ? e.SavedAttr.Size : 12;
  css.FontPt = CurrentAttr.Size ? CurrentAttr.Size : 12;
  if (const std::string* size = v[P::FontSize])
    if (const int32_t pt = CssFontSize(*size, parent); pt > 0) css.FontPt = pt;
  // The HiddenCss guard stops one element adding to hiddenDepth_ twice. The hidden style bit is
  // set on the current attribute so the element's text is kept but hidden.
  if (Is(v[P::Display], "none") && !e.HiddenCss) {
    e.HiddenCss = true;
    ++hiddenDepth_;
    hiddenSeen_ = true;
    TAttr a = CurrentAttr;
    a.Style |= afsHidden;
    SetAttr(a);
  }
  // All four preserving white-space values increase preDepth_, so blanks and line breaks are kept
  // as written.
  if (Is(v[P::WhiteSpace], "pre") || Is(v[P::WhiteSpace], "pre-wrap") ||
      Is(v[P::WhiteSpace], "pre-line") || Is(v[P::WhiteSpace], "break-spaces")) {
    e.PreCss = true;
    ++preDepth_;
  }
  // Marks that the element's own box CSS is still to be applied. CssBlock clears this.
  css.BlockPending = true;
}

// After the tag's own effect: CSS wins over the tag and its attributes.
void TWPHTMLReader::CssAfterTag(Element& e, bool block, bool body) {
  // css_ is set only while a tag with CSS is being handled; without it there is nothing to apply.
  if (!css_) return;
  const auto& v = css_->Values;
  TAttr a = CurrentAttr;
  CssCharacters(e, a);
  // The attribute is only replaced when CSS actually changed something.
  if (!(a == CurrentAttr)) SetAttr(a);
  if (block) {
    // What descendants inherit, and the indents they stand in.
    CssInherited(ctx_);
    // Margins and background of block and pre elements go into the paragraph context, so
    // paragraphs inside them are indented and shaded too.
    if (e.What == kBlock || e.What == kPre) {
      const double width = Engine->Header().TextWidth();
      int32_t tw;
      if (CssTwips(v[P::MarginLeft], width, tw)) ctx_.IndentLeft += tw;
      if (CssTwips(v[P::MarginRight], width, tw)) ctx_.IndentRight += tw;
      uint8_t colour;
      if (CssColorIndex(v[P::BackgroundColor], colour)) {
        ctx_.ParColor = colour;
        ctx_.ParShading = 100;
      }
    }
  }
  // Cell and table CSS only applies to tables that are really built.
  if (e.What == kCell && InBuiltTable()) CssCell();
  if (e.What == kTable && InBuiltTable()) CssTable();
  TColor page;
  // Only a colour that WPCSSColor can parse changes the editor background.
  if (body && v[P::BackgroundColor] && WPCSSColor(*v[P::BackgroundColor], page))
    BackgroundColor = page;  // <body style="background-color:...">
}

// ---------------------------------------------------------------------------
// Characters

void TWPHTMLReader::CssCharacters(Element& e, TAttr& a) {
  const auto& v = css_->Values;
  // The first available family of the list is looked up, and added if needed, in the document's
  // font table.
  if (const std::string* family = v[P::FontFamily]) {
    const std::string face = CssFontFace(*family);
    if (!face.empty()) a.Font = static_cast<uint8_t>(Engine->Header().FindFontAny(face));
  }
  // CssFontSize is called again only to check that the value parses. The size used is
  // css_->FontPt, which CssBeforeTag already computed.
  if (v[P::FontSize] && CssFontSize(*v[P::FontSize], e.SavedAttr.Size ? e.SavedAttr.Size : 12) > 0)
    a.Size = static_cast<uint8_t>(std::clamp<double>(std::lround(css_->FontPt), 1, 255));
  // Numeric weights are bold from 600 up: 700 sets bold, 500 clears it.
  if (const std::string* w = v[P::FontWeight]) {
    const std::string_view t = Trim(*w);
    int64_t n = 0;
    bool sign, pct;
    if (WPSameText(t, "bold") || WPSameText(t, "bolder"))
      a.Style |= afsBold;
    else if (WPSameText(t, "normal") || WPSameText(t, "lighter"))
      a.Style &= ~afsBold;
    else if (ParseNumber(t, n, sign, pct) && !sign && !pct)
      a.Style = n >= 600 ? (a.Style | afsBold) : (a.Style & ~afsBold);
  }
  if (const std::string* s = v[P::FontStyle]) {
    if (Is(s, "italic") || Is(s, "oblique"))
      a.Style |= afsItalic;
    else if (Is(s, "normal"))
      a.Style &= ~afsItalic;
  }
  // Underline and line-through are only ever added here; "none" is handled below.
  if (const std::string* d = v[P::TextDecoration]) {
    const std::string t = WPAsciiLower(*d);
    if (t.find("underline") != std::string::npos) a.Style |= afsUnderline;
    if (t.find("line-through") != std::string::npos) a.Style |= afsStrikeOut;
    if (Trim(t) == "none") {
      // Lines of the element's own tag go; those of its ancestors stay, as drawn.
      a.Style = (a.Style & ~(afsUnderline | afsStrikeOut)) |
                (e.SavedAttr.Style & (afsUnderline | afsStrikeOut));
    }
  }
  uint8_t colour;
  if (CssColorIndex(v[P::Color], colour)) a.Color = colour;
  // Boxes take background-color as paragraph or cell shading, so only inline elements get a
  // character background.
  const bool box =
      e.What == kBlock || e.What == kPre || e.What == kCell || e.What == kTable || e.What == kList;
  if (!box && CssColorIndex(v[P::BackgroundColor], colour)) a.BGColor = colour;
  // Boxes and rows skip vertical-align, because cells use it for cell alignment instead.
  if (!box && e.What != kRow) {
    if (const std::string* va = v[P::VerticalAlign]) {
      if (Is(va, "super"))
        a.Style = (a.Style | afsSuper) & ~afsSub;
      else if (Is(va, "sub"))
        a.Style = (a.Style | afsSub) & ~afsSuper;
      else if (Is(va, "baseline"))
        a.Style &= ~(afsSuper | afsSub);
    }
  }
}

int32_t TWPHTMLReader::CssFontSize(std::string_view value, int32_t parentPt) const {
  value = Trim(value);
  // The absolute size keywords, in points (CSS pixels 9, 10, 13, 16, 18, 24, 32, 48).
  static constexpr std::pair<std::string_view, double> kKeywords[] = {
      {"xx-small", 6.75}, {"x-small", 7.5}, {"small", 9.75},  {"medium", 12},
      {"large", 13.5},    {"x-large", 18},  {"xx-large", 24}, {"xxx-large", 36}};
  double pt = 0;
  bool found = false;
  // Matches the absolute size keywords without regard to case. A matching keyword sets both pt and
  // found.
  for (const auto& [word, size] : kKeywords)
    if (WPSameText(value, word)) {
      pt = size;
      found = true;
    }
  // "larger" and "smaller" scale the parent by 1.2: with a 12 pt parent, larger gives 14.4, which
  // rounds to 14.
  if (WPSameText(value, "larger")) {
    pt = parentPt * 1.2;
    found = true;
  } else if (WPSameText(value, "smaller")) {
    pt = parentPt / 1.2;
    found = true;
  }
  TWPCSSLength l;
  // Absolute units convert through twips, em and % through the parent size, and rem through 12 pt.
  // ex and ch count as half the parent size.
  if (!found && WPParseCSSLength(value, l)) {
    double tw;
    if (WPCSSAbsoluteTwips(l, tw))
      pt = tw / 20;
    else if (l.Unit == TWPCSSUnit::Em)
      pt = parentPt * l.Value;
    else if (l.Unit == TWPCSSUnit::Percent)
      pt = parentPt * l.Value / 100;
    else if (l.Unit == TWPCSSUnit::Rem)
      pt = 12 * l.Value;
    else if (l.Unit == TWPCSSUnit::Ex || l.Unit == TWPCSSUnit::Ch)
      pt = parentPt * l.Value / 2;
  }
  // Unknown, zero or negative results give 0, which callers read as "no size". Valid sizes are
  // rounded and held within 1..255 points.
  if (!(pt > 0)) return 0;
  return static_cast<int32_t>(std::clamp<double>(std::lround(pt), 1, 255));
}

std::string TWPHTMLReader::CssFontFace(std::string_view list) {
  // Only the first 512 characters form the cache key, so lists that share those characters share
  // one result.
  const std::string_view key = list.substr(0, 512);
  if (auto it = faceCache_.find(key); it != faceCache_.end()) return it->second;
  std::string first, chosen;
  size_t i = 0;
  // Tries at most 16 names. The loop ends after the last name, because i passes the list's size.
  for (int n = 0; i <= list.size() && n < 16 && chosen.empty(); ++n) {
    // One name of the list; commas inside quotes belong to the name.
    size_t end = i;
    char quote = 0;
    for (; end < list.size(); ++end) {
      const char c = list[end];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == ',') {
        break;
      }
    }
    std::string_view name = Trim(list.substr(i, end - i));
    i = end + 1;
    // A quoted name has its quotes removed: "\"Times New Roman\"" gives Times New Roman. Because
    // quoted names are handled first, they are never taken as generic families.
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'')) {
      name = Trim(name.substr(1, name.size() - (name.back() == name.front() ? 2 : 1)));
    } else if (const std::string_view generic = WPCSSGenericFont(name); !generic.empty()) {
      chosen = generic;  // a generic family is always there
      break;
    }
    // Empty names and names longer than 64 characters are skipped; they are neither chosen nor
    // taken as the fallback.
    if (name.empty() || name.size() > 64) continue;
    if (first.empty()) first = name;
    if (FontAvailable ? FontAvailable(name) : DefaultFontAvailable(name)) chosen = name;
  }
  // If no name is available, the first usable name in the list is used, so the page's intent is
  // kept.
  if (chosen.empty()) chosen = first;
  // Once the face cache grows past 256 entries it is emptied as a whole.
  if (faceCache_.size() > 256) faceCache_.clear();
  faceCache_.emplace(std::string(key), chosen);
  return chosen;
}

bool TWPHTMLReader::CssColorIndex(const std::string* value, uint8_t& index) {
  if (!value) return false;
  TColor c;
  if (!WPCSSColor(*value, c)) return false;
  // White stays a colour of its own, not the automatic colour (as for <font>).
  if (c == WPRGB(255, 255, 255)) c = WPRGB(254, 254, 254);
  int i = 0;
  // Fails when FindColor gives no index; the property is then left unapplied.
  if (!Engine->Header().FindColor(c, Engine->WideColors, i)) return false;
  index = static_cast<uint8_t>(i);
  return true;
}

// ---------------------------------------------------------------------------
// Paragraphs

bool TWPHTMLReader::CssTwips(const std::string* value, double base, int32_t& twips) const {
  TWPCSSLength l;
  if (!value || !WPParseCSSLength(*value, l)) return false;
  double tw;
  // em and ex are relative to the element's computed font size, or to 12 pt when no element is
  // being started.
  const double fontPt = css_ ? css_->FontPt : 12;
  // Absolute units convert directly. Otherwise 2em at 12 pt gives 480 twips, 1rem gives 240, and
  // 50% of a 9000-twip base gives 4500. Any other unit is rejected.
  if (!WPCSSAbsoluteTwips(l, tw)) {
    switch (l.Unit) {
      case TWPCSSUnit::Em:
        tw = l.Value * fontPt * 20;
        break;
      case TWPCSSUnit::Rem:
        tw = l.Value * 240;
        break;
      case TWPCSSUnit::Ex:
      case TWPCSSUnit::Ch:
        tw = l.Value * fontPt * 10;
        break;
      case TWPCSSUnit::Percent:
        tw = base * l.Value / 100;
        break;
      default:
        return false;
    }
  }
  // The result is held within plus or minus one page width and rounded.
  twips = static_cast<int32_t>(std::lround(std::clamp(tw, -kMaxTwips, kMaxTwips)));
  return true;
}

// The inherited paragraph properties: alignment, first-line indent, line
// height, preformatted text.
void TWPHTMLReader::CssInherited(ParProps& p) {
  const auto& v = css_->Values;
  // Unrecognised alignment values leave the alignment as it was.
  if (const std::string* al = v[P::TextAlign]) {
    const std::string_view t = Trim(*al);
    if (WPSameText(t, "left") || WPSameText(t, "start"))
      p.Alignment = paralLeft;
    else if (WPSameText(t, "center") || WPSameText(t, "-webkit-center"))
      p.Alignment = paralCenter;
    else if (WPSameText(t, "right") || WPSameText(t, "end"))
      p.Alignment = paralRight;
    else if (WPSameText(t, "justify"))
      p.Alignment = paralBlock;
  }
  int32_t tw;
  // Percentages for text-indent are of the text width.
  if (CssTwips(v[P::TextIndent], Engine->Header().TextWidth(), tw)) p.IndentFirst = tw;
  if (const std::string* lh = v[P::LineHeight]) {
    TWPCSSLength l;
    // "normal" clears the line spacing. Unitless and percent values become a multiple, where 240
    // is single: 1.5 or 150% gives 360, and values are capped at 10 times. Lengths give an exact
    // spacing in twips, with negatives read as 0.
    if (Is(lh, "normal")) {
      p.SpaceBetween = 0;
      p.MultSpace = false;
    } else if (WPParseCSSLength(*lh, l) && l.Value >= 0) {
      if (l.Unit == TWPCSSUnit::None || l.Unit == TWPCSSUnit::Percent) {
        const double factor = l.Unit == TWPCSSUnit::Percent ? l.Value / 100 : l.Value;
        p.SpaceBetween = static_cast<int32_t>(std::lround(std::min(factor, 10.0) * 240));
        p.MultSpace = true;
      } else if (CssTwips(lh, 0, tw)) {
        p.SpaceBetween = std::max(0, tw);
        p.MultSpace = false;
      }
    }
  }
  // Only "pre" marks the paragraph context as preformatted; the other preserving values only raise
  // preDepth_ in CssBeforeTag.
  if (Is(v[P::WhiteSpace], "pre")) p.Pre = true;
}

TWPBorder TWPHTMLReader::CssBorder(bool& any) {
  const auto& v = css_->Values;
  TWPBorder b;
  any = false;
  static constexpr uint8_t kSideBits[4] = {brdTop, brdRight, brdBottom, brdLeft};
  int sides = 0;
  // Goes through top, right, bottom and left. This relies on each side's style, width and colour
  // properties following one another in the property enum in that order.
  for (int s = 0; s < 4; ++s) {
    // Gets the property for the current side by offsetting from its top-side counterpart.
    const auto at = [&](P first) { return v[static_cast<P>(static_cast<int>(first) + s)]; };
    const std::string* style = at(P::BorderTopStyle);
    if (!style || Is(style, "none") || Is(style, "hidden")) continue;
    double tw = 45;  // medium
    const std::string* width = at(P::BorderTopWidth);
    TWPCSSLength l;
    // A side without a style, or with none or hidden, draws nothing. Widths: thin gives 15 twips,
    // medium 45, thick 75. An absolute length gives its own twips; a relative length falls back to
    // 45.
    if (Is(width, "thin"))
      tw = 15;
    else if (Is(width, "thick"))
      tw = 75;
    else if (width && WPParseCSSLength(*width, l) && !WPCSSAbsoluteTwips(l, tw))
      tw = 45;
    // A zero or negative width drops the side.
    if (tw <= 0) continue;
    any = true;
    ++sides;
    b.Lines |= kSideBits[s];
    // One width serves all sides: the widest side's width, held within 1..255.
    b.Width = static_cast<uint8_t>(std::clamp<double>(std::max<double>(b.Width, tw), 1, 255));
    if (Is(style, "double")) b.Lines |= brdDouble;
    if (Is(style, "dotted") || Is(style, "dashed")) b.Kind |= 1;
    uint8_t colour = 0;
    // Sides without a usable colour take the current text colour.
    if (!CssColorIndex(at(P::BorderTopColor), colour)) colour = CurrentAttr.Color;
    (s == 0 ? b.ColorTop : s == 1 ? b.ColorRight : s == 2 ? b.ColorBottom : b.ColorLeft) = colour;
  }
  if (!any) return TWPBorder{};
  b.Lines |= brdPresent;
  // brdBox is set only when all four sides are drawn.
  if (sides == 4) b.Lines |= brdBox;
  return b;
}

// The element's own box: margins, padding, borders, background, and the
// inherited properties it sets itself.
void TWPHTMLReader::CssBlock(ParProps& p) {
  css_->BlockPending = false;
  const auto& v = css_->Values;
  CssInherited(p);
  const double width = Engine->Header().TextWidth();
  int32_t tw;
  // Left and right margins add to the inherited indents. Top and bottom margins replace the
  // spacing, with negatives read as 0.
  if (CssTwips(v[P::MarginLeft], width, tw)) p.IndentLeft += tw;
  if (CssTwips(v[P::MarginRight], width, tw)) p.IndentRight += tw;
  if (CssTwips(v[P::MarginTop], width, tw)) p.SpaceBefore = std::max(0, tw);
  if (CssTwips(v[P::MarginBottom], width, tw)) p.SpaceAfter = std::max(0, tw);
  bool border;
  p.Border = CssBorder(border);
  // Padding entries are in top, right, bottom, left order; a side that fails to parse stays 0.
  int32_t pad[4] = {};
  for (int s = 0; s < 4; ++s)
    CssTwips(v[static_cast<P>(static_cast<int>(P::PaddingTop) + s)], width, pad[s]);
  // With a border, the largest padding becomes the border's text distance in points: 120 twips
  // gives 6.
  if (border) {
    // Padding inside a border is the border's distance from the text, in points.
    const int32_t most = std::max({pad[0], pad[1], pad[2], pad[3]});
    p.Border.Space = static_cast<uint8_t>(std::clamp(most / 20, 0, 255));
  } else {
    // Without a border, padding adds to the spacing and indents, with negative top and bottom
    // padding ignored.
    p.SpaceBefore += std::max(0, pad[0]);
    p.IndentRight += pad[1];
    p.SpaceAfter += std::max(0, pad[2]);
    p.IndentLeft += pad[3];
  }
  uint8_t colour;
  if (CssColorIndex(v[P::BackgroundColor], colour)) {
    p.ParColor = colour;
    p.ParShading = 100;
  }
}

// ---------------------------------------------------------------------------
// Tables

void TWPHTMLReader::CssCell() {
  Table& t = tables_.back();
  // Applies to the paragraph of the cell just started; nothing happens before the table's first
  // cell.
  if (t.Cells.empty()) return;
  CellInfo& info = t.Cells.back();
  TParagraph* par = info.Par;
  const auto& v = css_->Values;
  uint8_t colour;
  if (CssColorIndex(v[P::BackgroundColor], colour)) {
    par->ParColor = colour;
    par->ParShading = 100;
  }
  bool border;
  const TWPBorder b = CssBorder(border);
  if (border) par->Border = b;
  const int32_t text = std::max(1, Engine->Header().TextWidth());
  // A percentage width is stored directly. A length is turned into a percentage of the text width:
  // 3000 of 9000 twips gives 33. Both are held within 1..100.
  if (const std::string* w = v[P::Width]) {
    TWPCSSLength l;
    int32_t tw;
    if (WPParseCSSLength(*w, l) && l.Unit == TWPCSSUnit::Percent && l.Value > 0)
      info.Percent = static_cast<int32_t>(std::clamp<double>(std::lround(l.Value), 1, 100));
    else if (CssTwips(w, text, tw) && tw > 0)
      info.Percent = std::clamp(static_cast<int32_t>(int64_t{tw} * 100 / text), 1, 100);
  }
  // Inherited properties go into the context for the cell's later paragraphs. The cell's first
  // paragraph takes the alignment only when text-align is given.
  CssInherited(ctx_);
  if (v[P::TextAlign]) par->Alignment = ctx_.Alignment;
  if (const std::string* va = v[P::VerticalAlign]) {
    // Any vertical-align clears both cell-alignment flags first, so "top" or an unknown value
    // leaves the cell top-aligned.
    par->Flags &= ~(pfCellVCenter | pfCellVBottom);
    if (Is(va, "middle"))
      par->Flags |= pfCellVCenter;
    else if (Is(va, "bottom"))
      par->Flags |= pfCellVBottom;
  }
}

void TWPHTMLReader::CssTable() {
  Table& t = tables_.back();
  // Table CSS applies only before the first cell, while the indents can still be set.
  if (!t.Cells.empty()) return;
  const auto& v = css_->Values;
  uint8_t colour;
  if (CssColorIndex(v[P::BackgroundColor], colour)) t.BgColor = colour;
  const int32_t text = Engine->Header().TextWidth();
  int32_t width = 0;
  // A percentage is of the text width: 50% of 9000 gives 4500. Any other value is converted to
  // twips, and one that fails to parse gives no width.
  if (const std::string* w = v[P::Width]) {
    TWPCSSLength l;
    if (WPParseCSSLength(*w, l) && l.Unit == TWPCSSUnit::Percent)
      width = static_cast<int32_t>(std::lround(std::clamp(l.Value, 0.0, 100.0) * text / 100));
    else if (!CssTwips(w, text, width))
      width = 0;
  }
  // A table as wide as the text or wider, or with no width, keeps its indents.
  if (width <= 0 || width >= text) return;
  const int32_t rest = text - width;
  const bool autoLeft = Is(v[P::MarginLeft], "auto"), autoRight = Is(v[P::MarginRight], "auto");
  // Auto margins on both sides, or a centred context without auto margins, split the free space:
  // with 4501 twips free, that is 2250 left and 2251 right. Auto left margin or a right-aligned
  // context puts all of it on the left.
  if ((autoLeft && autoRight) || (!autoLeft && !autoRight && ctx_.Alignment == paralCenter)) {
    t.LeftIndent = rest / 2;
    t.RightIndent = rest - rest / 2;
  } else if (autoLeft || ctx_.Alignment == paralRight) {
    t.LeftIndent = rest;
    t.RightIndent = 0;
  } else {
    t.LeftIndent = 0;
    t.RightIndent = rest;
  }
}

// ---------------------------------------------------------------------------
// Style sheets

void TWPHTMLReader::RawText(std::string_view text) {
  // Raw text is collected only while a style element is open; the sheet is parsed when that
  // element ends.
  if (stack_.empty() || stack_.back().What != kStyle) return;
  // A chunk that would push the collected text past the budget is dropped whole.
  if (styleText_.size() + text.size() <= kStyleBudget) styleText_.append(text);
}

void TWPHTMLReader::ReadStyleSheet(std::string_view text) {
  // A sheet that would pass the total style budget is skipped entirely, not partly parsed.
  if (styleBytes_ + text.size() > kStyleBudget) return;
  styleBytes_ += text.size();
  sheet_.Parse(text);
}

// <link rel="stylesheet" href="site.css">: only a file beside the page.
void TWPHTMLReader::StyleSheetLink(const TWPHTMLAttrs& attrs) {
  const std::string* rel = FindHTMLAttr(attrs, "rel");
  const std::string* href = FindHTMLAttr(attrs, "href");
  // Clipboard data, pages without a folder, and pages that have already reached the sheet limit
  // never load linked sheets.
  if (clipboard_ || !rel || !href || BasePath.empty() || linkedSheets_ >= kMaxLinkedSheets) return;
  // Its words, each with blanks around.
  std::string relation(1, ' ');
  // Padding the lowercased rel value with spaces and turning every blank into a space lets whole
  // words be found. "Stylesheet" matches; "alternate stylesheet" is rejected.
  relation.append(WPAsciiLower(*rel)).push_back(' ');
  for (char& c : relation)
    if (IsBlank(static_cast<unsigned char>(c))) c = ' ';
  if (relation.find(" stylesheet ") == std::string::npos ||
      relation.find(" alternate ") != std::string::npos)
    return;
  // Sheets only for print media are skipped; a media list that also names screen is kept.
  if (const std::string* media = FindHTMLAttr(attrs, "media"))
    if (WPAsciiLower(*media).find("print") != std::string::npos &&
        WPAsciiLower(*media).find("screen") == std::string::npos)
      return;
  // The query or fragment is removed: "site.css?v=3" reads site.css.
  std::string_view ref = Trim(*href);
  ref = ref.substr(0, ref.find_first_of("?#"));
  const std::string name(ref);
  // No scheme ("http:", "file:"), no absolute path: a name relative to the page.
  const size_t colon = name.find(':');
  // A colon before the first slash, or any colon when there is no slash, is taken as a scheme. A
  // leading slash or backslash is taken as absolute. Either rejects the link.
  if (name.empty() || (colon != std::string::npos && colon < name.find('/')) || name[0] == '/' ||
      name[0] == '\\')
    return;
  std::error_code ec;
  // Canonical paths resolve ".." and symbolic links, so the containment check below compares real
  // locations.
  const fs::path folder = fs::weakly_canonical(BasePath, ec);
  if (ec) return;
  const fs::path file = fs::weakly_canonical(folder / fs::path(name), ec);
  if (ec) return;
  // The file must lie in the page's folder or below it.
  const auto [f, rest] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  // The folder's components must all be a prefix of the file's components: "../x.css" or a link
  // pointing elsewhere is rejected.
  if (f != folder.end()) return;
  if (!fs::is_regular_file(file, ec) || ec) return;
  const uintmax_t size = fs::file_size(file, ec);
  // Files larger than LinkedStyleSheetLimit are not read.
  if (ec || size > LinkedStyleSheetLimit) return;
  std::ifstream in(file, std::ios::binary);
  std::string text(static_cast<size_t>(size), '\0');
  if (!in.read(text.data(), static_cast<std::streamsize>(size))) return;
  // A sheet counts toward the limit once it has been read, even if the style budget then skips it.
  ++linkedSheets_;
  ReadStyleSheet(text);
}

}  // namespace lumaro
