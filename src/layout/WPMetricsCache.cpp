// Font metrics cache: slots filled once per distinct font key, least recently
// used slot recycled when the table is full.
#include "layout/WPMetricsCache.h"

#include <algorithm>
#include <cmath>

#include "model/WPAttrTable.h"
#include "model/WPTextHeader.h"

namespace lumaro {

// The slot limit is raised to at least 1, so FindOrFill always has a slot it can recycle once the
// table is full.
TWPMetricsCache::TWPMetricsCache(IWPMeasurer& measurer, const TTextHeader& header, size_t maxSlots)
    : measurer_(measurer), header_(header), maxSlots_(std::max<size_t>(maxSlots, 1)) {}

// Switching the height mode changes Height and Base in every slot, so all slots are dropped;
// setting the mode it already has keeps them.
void TWPMetricsCache::SetAbsoluteFontHeight(bool on) {
  if (on == absoluteHeight_) return;
  absoluteHeight_ = on;
  Reset();
}

void TWPMetricsCache::Reset() {
  slots_.clear();
  byAttr_.clear();
}

// An unnamed font entry falls back to the name of font 0, then to kWPDefaultFontFamily, so
// measuring always gets a family.
std::string TWPMetricsCache::FamilyOf(uint8_t fontIndex) const {
  const std::string& name = header_.Font(fontIndex).Name;
  if (!name.empty()) return name;
  const std::string& first = header_.Font(0).Name;
  return first.empty() ? std::string(kWPDefaultFontFamily) : first;
}

TWPFontSpec TWPMetricsCache::SpecOf(const TAttr& attr) const {
  TWPFontSpec font;
  font.Family = FamilyOf(attr.Font);
  // A size of 0 means 10 points; points times 20 gives twips, e.g. 12 pt becomes 240.
  font.SizeTwips = (attr.Size ? attr.Size : 10) * 20;
  font.Bold = attr.Has(afsBold);
  font.Italic = attr.Has(afsItalic);
  font.PitchFamily = header_.Font(attr.Font).Family;
  return font;
}

// Only glyph-changing style bits and the measurer's resolution enter the key, so attributes that
// differ only in colour or link marks share one slot.
TWPMetricsKey TWPMetricsCache::KeyOf(const TAttr& attr) const {
  return {attr.Font, static_cast<uint8_t>(attr.Size ? attr.Size : 10),
          attr.Style & kWPGlyphStyleMask, measurer_.UnitsPerInchX(), measurer_.UnitsPerInchY()};
}

// byAttr_ holds the slot index plus one, so 0 means "not looked up yet": slot 3 is stored as 4. A
// miss past the end grows the map 64 entries beyond the index, which saves a resize for each new
// attribute.
const TWPMetricsSlot& TWPMetricsCache::Select(uint32_t attrIndex) {
  if (attrIndex < byAttr_.size()) {
    if (int32_t s = byAttr_[attrIndex]; s > 0) {
      TWPMetricsSlot& slot = *slots_[static_cast<size_t>(s - 1)];
      slot.LastUse = ++clock_;
      return slot;
    }
  } else {
    byAttr_.resize(attrIndex + 64, 0);
  }
  const int32_t s = FindOrFill(AttrOf(attrIndex));
  // A fill may have recycled a slot and cleared the map; the index is valid again.
  if (attrIndex >= byAttr_.size()) byAttr_.resize(attrIndex + 64, 0);
  byAttr_[attrIndex] = s + 1;
  return *slots_[static_cast<size_t>(s)];
}

const TWPMetricsSlot& TWPMetricsCache::Select(const TAttr& attr) {
  return *slots_[static_cast<size_t>(FindOrFill(attr))];
}

// Search is linear over at most maxSlots_ slots. A hit refreshes LastUse; a miss appends a slot
// until the limit is reached, then overwrites the one with the smallest LastUse.
int32_t TWPMetricsCache::FindOrFill(const TAttr& attr) {
  const TWPMetricsKey key = KeyOf(attr);
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i]->Key == key) {
      slots_[i]->LastUse = ++clock_;
      return static_cast<int32_t>(i);
    }
  }
  size_t target;
  if (slots_.size() < maxSlots_) {
    slots_.push_back(std::make_unique<TWPMetricsSlot>());
    target = slots_.size() - 1;
  } else {
    target = 0;
    for (size_t i = 1; i < slots_.size(); ++i)
      if (slots_[i]->LastUse < slots_[target]->LastUse) target = i;
    *slots_[target] = TWPMetricsSlot{};
    // Attributes that pointed at the recycled slot must look again.
    std::fill(byAttr_.begin(), byAttr_.end(), 0);
  }
  TWPMetricsSlot& slot = *slots_[target];
  slot.Key = key;
  Fill(slot, attr);
  slot.LastUse = ++clock_;
  return static_cast<int32_t>(target);
}

void TWPMetricsCache::Fill(TWPMetricsSlot& slot, const TAttr& attr) {
  ++fills_;
  TWPFontSpec font = SpecOf(attr);
  // Raised and lowered text is set at two thirds of its size.
  if (attr.Has(afsSuper | afsSub | afsIsFootnote))
    font.SizeTwips = std::max(20, font.SizeTwips * 2 / 3);
  slot.Spec = font;
  slot.Charset = header_.Font(attr.Font).Charset;
  slot.Metrics = measurer_.Metrics(font);
  // Negative external leading counts as 0; the height never drops below 1 and the base never below
  // 0.
  const int32_t lead = std::max(0, slot.Metrics.ExternalLeading);
  slot.Height = std::max(1, slot.Metrics.Ascent + slot.Metrics.Descent + lead);
  slot.Base = std::max(0, slot.Metrics.Ascent + lead);
  if (absoluteHeight_) {
    // 1.2 x the point size: points x 24 twips, in layout units.
    const int64_t h = int64_t{font.SizeTwips} * 6 / 5 * measurer_.UnitsPerInchY() / 1440;
    // The font's own descent is kept and the base is moved. For 12 pt (240 twips) at 96 units per
    // inch: 240 * 6 / 5 = 288, and 288 * 96 / 1440 = 19 units of height.
    const int32_t descent = slot.Height - slot.Base;
    slot.Height = std::max<int32_t>(1, static_cast<int32_t>(h));
    slot.Base = std::max(0, slot.Height - descent);
  }
  // All 256 low code points are measured in one call, and each width is raised to at least 1, so
  // no such character has a zero advance.
  std::u32string codes(256, U'\0');
  for (char32_t c = 0; c < 256; ++c) codes[c] = c;
  measurer_.Widths(font, codes, slot.Widths);
  for (int32_t& w : slot.Widths) w = std::max(w, 1);
  // An italic apostrophe leans into its neighbour: give it a quarter more room.
  if (font.Italic) slot.Widths['\''] = slot.Widths['\''] * 5 / 4;
  if (OnMeasureChar) {
    // The handler takes effect only when it sets ignore to false. WidthMul is stored so that
    // characters above U+00FF, measured later in Width, get the same factor.
    bool ignore = true;
    double widthMul = 1.0, heightMul = 1.0;
    OnMeasureChar(attr, ignore, widthMul, heightMul);
    if (!ignore) {
      slot.Height = std::max(1, static_cast<int32_t>(std::lround(slot.Height * heightMul)));
      slot.Base = std::max(0, static_cast<int32_t>(std::lround(slot.Base * heightMul)));
      if (widthMul != 1.0) {
        for (int32_t& w : slot.Widths)
          w = std::max(1, static_cast<int32_t>(std::lround(w * widthMul)));
        slot.WidthMul = widthMul;
      }
    }
  }
}

// Code points below 256 come from the table built in Fill. Others are measured on first use,
// scaled by WidthMul, and kept in Extra for later calls.
int32_t TWPMetricsCache::Width(const TWPMetricsSlot& slot, char32_t c) {
  if (c < 256) return slot.Widths[c];
  auto it = slot.Extra.find(c);
  if (it != slot.Extra.end()) return it->second;
  int32_t w = std::max(1, measurer_.CharWidth(slot.Spec, c));
  if (slot.WidthMul != 1.0) w = std::max(1, static_cast<int32_t>(std::lround(w * slot.WidthMul)));
  const_cast<TWPMetricsSlot&>(slot).Extra.emplace(c, w);
  return w;
}

// The sum is 64-bit, so a long text cannot overflow it.
int64_t TWPMetricsCache::TextWidth(const TWPMetricsSlot& slot, std::u32string_view text) {
  int64_t sum = 0;
  for (char32_t c : text) sum += Width(slot, c);
  return sum;
}

}  // namespace lumaro
