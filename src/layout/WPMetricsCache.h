// The font metrics cache of the layout: per font, size, glyph-changing style and
// resolution, the advance widths of the first 256 code points (others on demand),
// the line height and the base. Characters are measured through IWPMeasurer once
// per distinct font; formatting, hit testing and painting read widths from here.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/WPDefs.h"
#include "platform/WPFontSpec.h"
#include "platform/WPMeasurer.h"

namespace lumaro {

class TTextHeader;

// The family a font slot without a name is drawn in.
inline constexpr const char* kWPDefaultFontFamily = "Arial";

// The style bits that change glyphs or their metrics; the rest (colours, links,
// spelling marks ...) share a slot.
inline constexpr WrtStyle kWPGlyphStyleMask = afsBold | afsItalic | afsSuper | afsSub |
                                              afsIsFootnote | afsStrikeOut | afsHidden |
                                              afsIsObject | afsHyphen | afsDBCSOne | afsDBCSTwo;

struct TWPMetricsKey {
  uint8_t Font = 0;
  uint8_t Size = 0;  // points, 0 already replaced by 10
  WrtStyle Style = 0;
  int32_t UpiX = 0, UpiY = 0;
  bool operator==(const TWPMetricsKey&) const = default;
};

struct TWPMetricsSlot {
  TWPMetricsKey Key;
  TWPFontSpec Spec;  // the font actually measured (super/subscript at 2/3 size)
  TWPFontMetrics Metrics;
  int32_t Height = 0;  // cell height plus external leading
  int32_t Base = 0;    // ascent plus external leading
  int32_t Charset = -1;
  std::array<int32_t, 256> Widths{};
  std::unordered_map<char32_t, int32_t> Extra;  // code points above U+00FF
  double WidthMul = 1.0;                        // OnMeasureChar's width factor
  uint64_t LastUse = 0;
};

class TWPMetricsCache {
 public:
  TWPMetricsCache(IWPMeasurer& measurer, const TTextHeader& header, size_t maxSlots = 256);
  TWPMetricsCache(const TWPMetricsCache&) = delete;
  TWPMetricsCache& operator=(const TWPMetricsCache&) = delete;

  IWPMeasurer& Measurer() const { return measurer_; }

  // The editor's OnMeasureChar: called when a font is measured, with `ignore`
  // true and both factors 1.0. A handler that sets `ignore` to false scales the
  // line height and base by `heightMul` and every width by `widthMul` (rounded).
  std::function<void(const TAttr& attr, bool& ignore, double& widthMul, double& heightMul)>
      OnMeasureChar;
  // Line heights follow 1.2 x the point size instead of the font's cell.
  void SetAbsoluteFontHeight(bool on);

  // The slot of an attribute (by its interned index: the fast path for runs).
  const TWPMetricsSlot& Select(uint32_t attrIndex);
  const TWPMetricsSlot& Select(const TAttr& attr);
  // Advance of `c` in the slot's font (never below 1 for a measured character).
  int32_t Width(const TWPMetricsSlot& slot, char32_t c);
  // Width of a text in the slot's font.
  int64_t TextWidth(const TWPMetricsSlot& slot, std::u32string_view text);
  // The font an attribute is drawn in (super/subscript not reduced).
  TWPFontSpec SpecOf(const TAttr& attr) const;
  std::string FamilyOf(uint8_t fontIndex) const;

  // Forgets every slot (document cleared, font table or resolution changed).
  void Reset();
  size_t SlotCount() const { return slots_.size(); }
  // Slots filled from the measurer since creation; for tests and benchmarks.
  int64_t FillCount() const { return fills_; }

 private:
  TWPMetricsKey KeyOf(const TAttr& attr) const;
  int32_t FindOrFill(const TAttr& attr);
  void Fill(TWPMetricsSlot& slot, const TAttr& attr);

  IWPMeasurer& measurer_;
  const TTextHeader& header_;
  size_t maxSlots_;
  bool absoluteHeight_ = false;
  std::vector<std::unique_ptr<TWPMetricsSlot>> slots_;
  std::vector<int32_t> byAttr_;  // interned attribute index -> slot + 1 (0 = unknown)
  uint64_t clock_ = 0;
  int64_t fills_ = 0;
};

}  // namespace lumaro
