// A measurer with fixed, deterministic widths for layout tests: no font files.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "platform/WPMeasurer.h"

namespace lumaro {

// Every character is `DefaultWidth` x em wide unless given its own factor; the
// cell is `Ascent` x em above and `Descent` x em below the baseline. The em is
// SizeTwips x units-per-inch / 1440. Bold and italic change nothing; the family
// is ignored. Values are rounded to whole layout units.
class TWPFakeMeasurer : public IWPMeasurer {
 public:
  explicit TWPFakeMeasurer(int32_t unitsPerInchX = 1440, int32_t unitsPerInchY = 1440)
      : upi_x_(unitsPerInchX), upi_y_(unitsPerInchY) {}

  double DefaultWidth = 0.5;
  double Ascent = 0.8;
  double Descent = 0.2;
  double ExternalLeading = 0.0;

  // Width of one character as a fraction of the em.
  void SetCharWidth(char32_t c, double emFraction) { factors_[c] = emFraction; }
  void SetResolution(int32_t unitsPerInchX, int32_t unitsPerInchY) {
    upi_x_ = unitsPerInchX;
    upi_y_ = unitsPerInchY;
  }

  int32_t UnitsPerInchX() const override { return upi_x_; }
  int32_t UnitsPerInchY() const override { return upi_y_; }
  TWPFontMetrics Metrics(const TWPFontSpec& font) override;
  int32_t CharWidth(const TWPFontSpec& font, char32_t c) override;
  void Widths(const TWPFontSpec& font, std::u32string_view text,
              std::span<int32_t> widths) override;
  TWPFaceSlot CharFace(const TWPFontSpec&, char32_t) override { return TWPFaceSlot::Primary; }

  // Calls made, so layout tests can check what they measure.
  int64_t MetricsCalls() const { return metrics_calls_; }
  int64_t WidthCalls() const { return width_calls_; }

 private:
  int32_t upi_x_;
  int32_t upi_y_;
  std::unordered_map<char32_t, double> factors_;
  int64_t metrics_calls_ = 0;
  int64_t width_calls_ = 0;
};

}  // namespace lumaro
