// The CSS form of paragraph style values: reading CSS declarations into value
// lines and writing value lines as CSS, plus the colour texts both forms use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// Integer value of a style value text: optional sign and decimal digits with
// blanks around; 0 for anything else, including numbers outside int32.
int32_t WPStyleNumber(std::string_view text);

}  // namespace lumaro
