// Style sheets of web pages as the HTML reader applies them: the properties that
// map onto the document model (shorthands expanded into them), rules with type,
// class and id selectors joined by descendant and child combinators, and the
// cascade (origin and importance, specificity, order; inline styles last).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/WPCSSint.h"

namespace lumaro {

// The properties the HTML reader maps, longhands only.
enum class TWPCSSProp : uint8_t {
  FontFamily,
  FontSize,
  FontWeight,
  FontStyle,
  TextDecoration,
  Color,
  BackgroundColor,
  TextAlign,
  TextIndent,
  LineHeight,
  VerticalAlign,
  MarginTop,
  MarginRight,
  MarginBottom,
  MarginLeft,
  PaddingTop,
  PaddingRight,
  PaddingBottom,
  PaddingLeft,
  BorderTopWidth,
  BorderRightWidth,
  BorderBottomWidth,
  BorderLeftWidth,
  BorderTopStyle,
  BorderRightStyle,
  BorderBottomStyle,
  BorderLeftStyle,
  BorderTopColor,
  BorderRightColor,
  BorderBottomColor,
  BorderLeftColor,
  Width,
  Display,
  WhiteSpace,
  Count
};
inline constexpr size_t kCSSPropCount = static_cast<size_t>(TWPCSSProp::Count);

// One longhand declaration.
struct TWPCSSProperty {
  TWPCSSProp Prop;
  bool Important = false;
  std::string Value;
};

// Turns declarations into the longhands above: "margin", "padding", "border",
// "border-top" ..., "border-width"/"-style"/"-color", "font" and "background"
// are expanded; properties the model has no place for are left out.
void WPCSSExpand(const std::vector<TWPCSSDeclaration>& in, std::vector<TWPCSSProperty>& out);
// Parses a style attribute into longhands.
std::vector<TWPCSSProperty> WPCSSParseInline(std::string_view text);

// An element as selectors see it: tag, id and classes in lower case (pages that
// are pasted are read as browsers read old pages, without regard to case).
struct TWPCSSElement {
  std::string Tag;
  std::string Id;
  std::vector<std::string> Classes;
};

// The declared value of each property for one element after the cascade;
// nullptr where nothing is declared. Points into the sheet and the inline
// declarations, which must outlive it.
struct TWPCSSCascaded {
  std::array<const std::string*, kCSSPropCount> Values{};
  const std::string* operator[](TWPCSSProp p) const { return Values[static_cast<size_t>(p)]; }
  bool Any() const {
    for (const std::string* v : Values)
      if (v) return true;
    return false;
  }
};

class TWPCSSStyleSheet {
 public:
  // Limits that keep hostile sheets bounded: rules kept in all, selectors of one
  // rule, compound parts of one selector, classes of one compound, nested
  // "@media" blocks.
  static constexpr size_t kMaxRules = 20000;
  static constexpr size_t kMaxSelectorsPerRule = 256;
  static constexpr size_t kMaxParts = 32;
  static constexpr size_t kMaxClasses = 16;
  static constexpr int kMaxNesting = 4;

  // Adds the rules of a style sheet. Malformed rules are skipped one by one;
  // "@import" is never followed; "@media" rules for screens are read, other
  // at-rules skipped.
  void Parse(std::string_view text);
  bool Empty() const { return rules_.empty(); }
  size_t RuleCount() const { return rules_.size(); }

  // The cascade for the last element of `chain` (its ancestors before it), with
  // the element's own style attribute, when it has one, above the sheet.
  void Cascade(const std::vector<TWPCSSElement>& chain,
               const std::vector<TWPCSSProperty>* inlineStyle, TWPCSSCascaded& out) const;

 private:
  struct Compound {
    std::string Tag;  // empty: any
    std::string Id;
    std::vector<std::string> Classes;
    bool Child = false;  // joined to the part before it by ">"
  };
  struct Selector {
    std::vector<Compound> Parts;  // left to right
    uint32_t Specificity = 0;
    uint32_t Rule = 0;
  };
  struct Rule {
    std::vector<TWPCSSProperty> Properties;
  };

  void ParseBlockList(std::string_view text, int depth);
  void AddRule(std::string_view prelude, std::string_view block);
  static bool ParseSelector(std::string_view text, Selector& out);
  static bool MatchCompound(const Compound& c, const TWPCSSElement& e);
  static bool Matches(const Selector& s, const std::vector<TWPCSSElement>& chain);

  std::vector<Rule> rules_;
  std::vector<Selector> selectors_;
  // Selectors by the key of their last part: id, else first class, else tag.
  std::unordered_map<std::string, std::vector<uint32_t>> byId_, byClass_, byTag_;
  std::vector<uint32_t> universal_;
  // The rules that matched, kept between calls so that the cascade of each
  // element allocates nothing (a sheet serves one reader).
  struct Hit {
    uint32_t Specificity, Rule;
  };
  mutable std::vector<Hit> hits_;
};

}  // namespace lumaro
