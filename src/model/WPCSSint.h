// The CSS form of paragraph style values: reading CSS declarations into value
// lines and writing value lines as CSS, plus the colour texts both forms use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/WPTextHeader.h"
#include "model/WPValueList.h"

namespace lumaro {

// How a style is displayed in markup; written as the CSS "display" property.
enum TWPExtraStyleDisplayTypes : uint8_t { wpstBlock, wpstInline, wpstList, wpstNone };

// Reads a colour text: a platform colour constant ("clRed", "clBtnFace", ...),
// one of the 16 colour names in any case, "#rrggbb", or "$"/"#" with eight hex
// digits (the first two ignored, then blue, green, red). False for anything else.
bool WPStringToColor(std::string_view text, TColor& colour);
// Writes a colour as one of the 16 names when it is one, else "#rrggbb".
std::string WPColorToString(TColor colour);

// Converts between CSS declarations and style value lines. Lengths in the CSS
// written are inches with two decimals; "." is always the decimal separator,
// whatever the process locale.
class TWPCSSInterface {
 public:
  // `pixelsPerInch` converts "px" lengths.
  explicit TWPCSSInterface(int32_t pixelsPerInch = 96)
      : ppi_(pixelsPerInch > 0 ? pixelsPerInch : 96) {}

  // Replaces `values` by the lines read from the declarations in `text` (up to
  // the first "}" outside double quotes). Unknown properties are kept as
  // "CSS=name:value" lines. Answers whether any declaration was read.
  bool CSSToValues(std::string_view text, TWPValueList& values) const;
  // The CSS declarations for `values`, each ending in ";"; `display`, when given,
  // adds the "display" property.
  std::string ValuesToCSS(const TWPValueList& values,
                          const TWPExtraStyleDisplayTypes* display = nullptr) const;

  // A CSS length ("1in", "2.54cm", "12pt", "96px", "1440tw") in twips or in
  // points, rounded. False when the text is not a length or is out of range.
  bool LengthToTwips(std::string_view text, int32_t& twips) const;
  bool LengthToPoints(std::string_view text, int32_t& points) const;

 private:
  bool ReadDeclaration(std::string_view decl, TWPValueList& values) const;
  bool Length(std::string_view text, double perInch, int32_t& out) const;
  int32_t ppi_;
};

// ---------------------------------------------------------------------------
// CSS of web pages: the building blocks the HTML reader's style sheets use.

// One declaration: the property name in lower case, the value trimmed (its case
// kept: font names), and whether it was marked "!important".
struct TWPCSSDeclaration {
  std::string Name;
  std::string Value;
  bool Important = false;
};

// Appends the declarations of a style attribute or rule block to `out`. Comments
// are removed; strings, brackets and "{...}" blocks are respected when looking for
// the ";" that ends a declaration; a declaration without a name or ":" or value is
// skipped. At most `max` declarations are taken.
void WPParseCSSDeclarations(std::string_view text, std::vector<TWPCSSDeclaration>& out,
                            size_t max = 1000);

// Reads a CSS colour: "#rgb", "#rgba", "#rrggbb", "#rrggbbaa", "rgb()", "rgba()",
// "hsl()", "hsla()" (a colour that is partly transparent is mixed over white) and
// the 148 named colours of CSS, in any case. False for anything else, and for
// colours that are fully transparent ("transparent", alpha 0).
bool WPCSSColor(std::string_view text, TColor& colour);

// The font a generic CSS family stands for ("serif" -> "Times New Roman",
// "sans-serif" -> "Arial", "monospace" -> "Courier New", ...); empty for other names.
std::string_view WPCSSGenericFont(std::string_view family);

// A CSS number with its unit.
enum class TWPCSSUnit : uint8_t { None, Px, Pt, Pc, In, Cm, Mm, Q, Em, Rem, Ex, Ch, Percent };
struct TWPCSSLength {
  double Value = 0;
  TWPCSSUnit Unit = TWPCSSUnit::None;
};
// Reads a number ("12", "-1.5", ".5", "1e2") directly followed by a unit or "%".
// Numbers beyond +-1e7 are refused, so that nothing derived from them overflows.
bool WPParseCSSLength(std::string_view text, TWPCSSLength& out);
// An absolute length (px at 96 per inch, pt, pc, in, cm, mm, Q; a bare 0) in
// twips; false for relative units and bare numbers.
bool WPCSSAbsoluteTwips(const TWPCSSLength& length, double& twips);

// Integer value of a style value text: optional sign and decimal digits with
// blanks around; 0 for anything else, including numbers outside int32.
int32_t WPStyleNumber(std::string_view text);

}  // namespace lumaro
