// The measuring interface the layout formats with: font metrics and per-character
// advance widths in layout units, for a font spec.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/WPFontFace.h"
#include "platform/WPFontSpec.h"

namespace lumaro {

// Metrics of a font spec in layout units (vertical values in y units).
struct TWPFontMetrics {
  int32_t EmHeight = 0;            // the font size: points x units-per-inch / 72
  int32_t Ascent = 0;              // baseline to the top of the cell
  int32_t Descent = 0;             // baseline to the bottom of the cell, positive
  int32_t InternalLeading = 0;     // Ascent + Descent - EmHeight, not below 0
  int32_t ExternalLeading = 0;     // room the font asks for between lines
  int32_t UnderlinePosition = 0;   // top of the underline below the baseline, positive down
  int32_t UnderlineThickness = 0;  // at least 1
  int32_t StrikeoutPosition = 0;   // top of the strike-out stroke above the baseline
  int32_t StrikeoutSize = 0;       // at least 1
  // The face lacks the style: the painter emboldens or slants; widths are those of
  // the face as it is.
  bool SyntheticBold = false;
  bool SyntheticItalic = false;

  // The cell height (Windows' tmHeight).
  int32_t Height() const { return Ascent + Descent; }
  friend bool operator==(const TWPFontMetrics&, const TWPFontMetrics&) = default;
};

class IWPMeasurer {
 public:
  virtual ~IWPMeasurer() = default;

  // Layout units per inch along x (widths) and y (heights).
  virtual int32_t UnitsPerInchX() const = 0;
  virtual int32_t UnitsPerInchY() const = 0;

  virtual TWPFontMetrics Metrics(const TWPFontSpec& font) = 0;
  // Advance width of one character.
  virtual int32_t CharWidth(const TWPFontSpec& font, char32_t c) = 0;
  // Advance widths of a run; `widths` holds at least text.size() values.
  virtual void Widths(const TWPFontSpec& font, std::u32string_view text,
                      std::span<int32_t> widths) = 0;
  // Which face draws the character (the font's own, the fallback, or none).
  virtual TWPFaceSlot CharFace(const TWPFontSpec& font, char32_t c) = 0;

  // Sum of the advance widths of a run (no kerning).
  int32_t TextWidth(const TWPFontSpec& font, std::u32string_view text) {
    int64_t sum = 0;
    for (char32_t c : text) sum += CharWidth(font, c);
    return static_cast<int32_t>(sum);
  }
};

}  // namespace lumaro
