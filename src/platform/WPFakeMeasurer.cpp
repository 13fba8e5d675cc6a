// Fixed-width measuring for tests.
#include "platform/WPFakeMeasurer.h"

#include <algorithm>
#include <cmath>

namespace lumaro {
namespace {

int32_t Round(double v) {
  return static_cast<int32_t>(std::lround(v));
}

}  // namespace

// Counts the call, then scales each metric factor by the em and rounds it; e.g. 240 twips at 96
// units per inch gives em 16, ascent 0.8 × 16 = 12.8, rounded to 13.
TWPFontMetrics TWPFakeMeasurer::Metrics(const TWPFontSpec& font) {
  ++metrics_calls_;
  const double em = font.SizeTwips * static_cast<double>(upi_y_) / 1440.0;
  TWPFontMetrics m;
  m.EmHeight = Round(em);
  m.Ascent = Round(em * Ascent);
  m.Descent = Round(em * Descent);
  m.ExternalLeading = Round(em * ExternalLeading);
  // Height() less the em, floored at zero, so a cell smaller than its em never reports negative
  // leading.
  m.InternalLeading = std::max(0, m.Height() - m.EmHeight);
  // Underline position and thickness are at least one unit, so even a tiny font still gets a
  // visible line.
  m.UnderlinePosition = std::max(1, Round(em * 0.1));
  m.UnderlineThickness = std::max(1, Round(em * 0.05));
  m.StrikeoutPosition = Round(em * 0.3);
  m.StrikeoutSize = m.UnderlineThickness;
  return m;
}

int32_t TWPFakeMeasurer::CharWidth(const TWPFontSpec& font, char32_t c) {
  ++width_calls_;
  auto it = factors_.find(c);
  double factor = it != factors_.end() ? it->second : DefaultWidth;
  // Widths use the horizontal resolution; e.g. 240 twips at 1440 units per inch with factor 0.5
  // gives 120.
  return Round(font.SizeTwips * static_cast<double>(upi_x_) / 1440.0 * factor);
}

void TWPFakeMeasurer::Widths(const TWPFontSpec& font, std::u32string_view text,
                             std::span<int32_t> widths) {
  // Only the shorter of the two is filled; extra entries in `widths` stay untouched, and each
  // character adds one width call.
  size_t n = std::min(text.size(), widths.size());
  for (size_t i = 0; i < n; ++i) widths[i] = CharWidth(font, text[i]);
}

}  // namespace lumaro
