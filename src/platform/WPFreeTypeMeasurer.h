// The measurer of the layout: unhinted FreeType design advances scaled to layout
// units, cached per font spec and resolution.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/WPFontFace.h"
#include "platform/WPMeasurer.h"

namespace lumaro {

// Widths are design advances x size x units-per-inch / (units-per-em x 1440),
// rounded per character; no hinting, no kerning. Each font spec is loaded once per
// resolution: its metrics and the widths of U+0000..U+00FF are read in one go;
// characters above U+00FF are read singly the first time they are asked for.
// A character the font lacks is measured (and drawn) with the fallback face.
// When no font file can be opened at all, every character is half an em wide
// and the cell 0.8 em up and 0.2 em down, so layout still works.
class TWPFreeTypeMeasurer : public IWPMeasurer {
 public:
  explicit TWPFreeTypeMeasurer(int32_t unitsPerInchX = 1440, int32_t unitsPerInchY = 1440,
                               TWPFontFaces& faces = TWPFontFaces::Shared());
  ~TWPFreeTypeMeasurer() override;

  // Changes the resolution; specs already loaded at another resolution stay cached.
  void SetResolution(int32_t unitsPerInchX, int32_t unitsPerInchY);

  int32_t UnitsPerInchX() const override { return upi_x_; }
  int32_t UnitsPerInchY() const override { return upi_y_; }
  TWPFontMetrics Metrics(const TWPFontSpec& font) override;
  int32_t CharWidth(const TWPFontSpec& font, char32_t c) override;
  void Widths(const TWPFontSpec& font, std::u32string_view text,
              std::span<int32_t> widths) override;
  TWPFaceSlot CharFace(const TWPFontSpec& font, char32_t c) override;

  // Times a font spec was loaded from its face (metrics and 256 widths), and
  // characters above U+00FF read singly. For tests and benchmarks.
  int64_t FontLoadCount() const { return font_loads_; }
  int64_t CharLoadCount() const { return char_loads_; }
  void ClearCache();

 private:
  struct Entry;
  struct Key {
    TWPFontSpec Spec;
    int32_t UpiX = 0;
    int32_t UpiY = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const noexcept {
      return TWPFontSpecHash{}(k.Spec) ^ (static_cast<size_t>(k.UpiX) * 31 + k.UpiY) * 0x9e37;
    }
  };

  Entry& Find(const TWPFontSpec& font);
  std::unique_ptr<Entry> Load(const TWPFontSpec& font);
  void MeasureChar(const Entry& entry, char32_t c, int32_t& width, TWPFaceSlot& slot) const;
  int32_t WidthOf(Entry& entry, char32_t c);

  TWPFontFaces& faces_;
  int32_t upi_x_;
  int32_t upi_y_;
  std::unordered_map<Key, std::unique_ptr<Entry>, KeyHash> cache_;
  Entry* last_ = nullptr;  // the entry of the last lookup: runs ask for one font again
  int64_t font_loads_ = 0;
  int64_t char_loads_ = 0;
};

}  // namespace lumaro
