// FreeType measuring with a cache per font spec and resolution.
#include "platform/WPFreeTypeMeasurer.h"

#include <algorithm>

namespace lumaro {
namespace {

// Above this many cached specs the cache starts afresh (a document uses far fewer).
constexpr size_t kMaxEntries = 1024;

// v font units of a face with `upem` units per em, at `size_twips` and `upi` units
// per inch, rounded half away from zero.
int32_t Scale(int64_t v, int64_t size_twips, int64_t upi, int64_t upem) {
  // The products are taken in 64 bits so v times size times units per inch cannot overflow.
  // Example: an advance of 1229 in a 2048-unit face at 240 twips and 1440 units per inch gives
  // 424742400 / 2949120, about 144.02, rounded to 144.
  int64_t num = v * size_twips * upi;
  int64_t den = upem * 1440;
  // Guards against a face that reports zero or negative units per em.
  if (den <= 0) return 0;
  // Negative values round away from zero symmetrically, so -v always scales to minus the result
  // for v.
  return static_cast<int32_t>(num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den));
}

}  // namespace

// Low and LowSlot are filled for all 256 codes when the entry is loaded; High only grows as
// characters above U+00FF are asked for.
struct TWPFreeTypeMeasurer::Entry {
  Key K;
  const TWPFaceSet* Faces = nullptr;
  TWPFontMetrics Metrics;
  std::array<int32_t, 256> Low{};
  std::array<TWPFaceSlot, 256> LowSlot{};
  std::unordered_map<char32_t, std::pair<int32_t, TWPFaceSlot>> High;
};

// Units per inch are clamped to at least 1 here and in SetResolution, so no scaling ever divides
// by a zero resolution.
TWPFreeTypeMeasurer::TWPFreeTypeMeasurer(int32_t unitsPerInchX, int32_t unitsPerInchY,
                                         TWPFontFaces& faces)
    : faces_(faces), upi_x_(std::max(1, unitsPerInchX)), upi_y_(std::max(1, unitsPerInchY)) {}

TWPFreeTypeMeasurer::~TWPFreeTypeMeasurer() = default;

void TWPFreeTypeMeasurer::SetResolution(int32_t unitsPerInchX, int32_t unitsPerInchY) {
  upi_x_ = std::max(1, unitsPerInchX);
  upi_y_ = std::max(1, unitsPerInchY);
  // Entries of the old resolution stay in cache_ under their own keys; dropping last_ makes the
  // next Find go through the map.
  last_ = nullptr;
}

void TWPFreeTypeMeasurer::ClearCache() {
  // last_ points into an entry owned by cache_, so it is cleared before clear() frees the entries.
  last_ = nullptr;
  cache_.clear();
}

TWPFreeTypeMeasurer::Entry& TWPFreeTypeMeasurer::Find(const TWPFontSpec& font) {
  // The fast path compares the full key (resolution and spec), so a run of characters in one font
  // skips hashing.
  if (last_ && last_->K.UpiX == upi_x_ && last_->K.UpiY == upi_y_ && last_->K.Spec == font) {
    return *last_;
  }
  Key key{font, upi_x_, upi_y_};
  auto it = cache_.find(key);
  if (it == cache_.end()) {
    // The whole cache is dropped rather than one entry; last_ is reassigned below, so it never
    // points into a freed entry.
    if (cache_.size() >= kMaxEntries) cache_.clear();
    it = cache_.emplace(std::move(key), Load(font)).first;
  }
  last_ = it->second.get();
  return *last_;
}

void TWPFreeTypeMeasurer::MeasureChar(const Entry& entry, char32_t c, int32_t& width,
                                      TWPFaceSlot& slot) const {
  // A negative size is treated as zero, which gives zero widths and metrics.
  const int32_t size = std::max(0, entry.K.Spec.SizeTwips);
  TWPGlyphRef ref = entry.Faces->Map(c);
  slot = ref.Slot;
  if (!ref.Face) {
    // Scale(1, size, upi, 2) is half an em: 240 twips at 1440 units per inch gives 120.
    width = Scale(1, size, upi_x_, 2);  // no font at all: half an em
    return;
  }
  // Scaled by the units per em of the face Map chose, which may be the fallback face rather than
  // the primary one.
  width = Scale(ref.Face->Advance(ref.Glyph), size, upi_x_, ref.Face->Metrics().UnitsPerEm);
}

std::unique_ptr<TWPFreeTypeMeasurer::Entry> TWPFreeTypeMeasurer::Load(const TWPFontSpec& font) {
  ++font_loads_;
  auto entry = std::make_unique<Entry>();
  entry->K = Key{font, upi_x_, upi_y_};
  entry->Faces = &faces_.FaceSet(font.Family, font.Bold, font.Italic, font.PitchFamily);
  const int32_t size = std::max(0, font.SizeTwips);

  TWPFontMetrics& m = entry->Metrics;
  // EmHeight is size times units per inch over 1440: 240 twips at 1440 gives 240.
  m.EmHeight = Scale(1, size, upi_y_, 1);
  const TWPFontFace* face = entry->Faces->Primary();
  if (face) {
    const TWPFaceMetrics& fm = face->Metrics();
    auto y = [&](int32_t v) { return Scale(v, size, upi_y_, fm.UnitsPerEm); };
    m.Ascent = y(fm.Ascent);
    m.Descent = y(fm.Descent);
    m.ExternalLeading = y(fm.ExternalLeading);
    // Negated and clamped at zero, so the stored value is a distance below the baseline and a face
    // value above the baseline yields 0.
    m.UnderlinePosition = std::max(0, -y(fm.UnderlinePosition));
    m.UnderlineThickness = std::max(1, y(fm.UnderlineThickness));
    m.StrikeoutPosition = y(fm.StrikeoutPosition);
    m.StrikeoutSize = std::max(1, y(fm.StrikeoutSize));
    m.SyntheticBold = entry->Faces->Resolved().SyntheticBold;
    m.SyntheticItalic = entry->Faces->Resolved().SyntheticItalic;
  } else {
    // Without any face the cell is four fifths of the em above the baseline and the rest below:
    // 240 becomes 192 and 48.
    m.Ascent = Scale(4, size, upi_y_, 5);
    m.Descent = m.EmHeight - m.Ascent;
    m.UnderlinePosition = std::max(1, m.Descent / 2);
    m.UnderlineThickness = std::max(1, m.EmHeight / 20);
    m.StrikeoutPosition = m.Ascent / 3;
    m.StrikeoutSize = m.UnderlineThickness;
  }
  // Whatever part of Height() exceeds the em; never negative.
  m.InternalLeading = std::max(0, m.Height() - m.EmHeight);

  // Measuring all 256 low codes now makes each later width of such a code a single array read.
  for (char32_t c = 0; c < 256; ++c) MeasureChar(*entry, c, entry->Low[c], entry->LowSlot[c]);
  return entry;
}

int32_t TWPFreeTypeMeasurer::WidthOf(Entry& entry, char32_t c) {
  if (c < 256) return entry.Low[c];
  auto it = entry.High.find(c);
  if (it == entry.High.end()) {
    ++char_loads_;
    std::pair<int32_t, TWPFaceSlot> v;
    MeasureChar(entry, c, v.first, v.second);
    it = entry.High.emplace(c, v).first;
  }
  return it->second.first;
}

TWPFontMetrics TWPFreeTypeMeasurer::Metrics(const TWPFontSpec& font) {
  return Find(font).Metrics;
}

int32_t TWPFreeTypeMeasurer::CharWidth(const TWPFontSpec& font, char32_t c) {
  return WidthOf(Find(font), c);
}

void TWPFreeTypeMeasurer::Widths(const TWPFontSpec& font, std::u32string_view text,
                                 std::span<int32_t> widths) {
  Entry& entry = Find(font);
  size_t n = std::min(text.size(), widths.size());
  for (size_t i = 0; i < n; ++i) widths[i] = WidthOf(entry, text[i]);
}

TWPFaceSlot TWPFreeTypeMeasurer::CharFace(const TWPFontSpec& font, char32_t c) {
  Entry& entry = Find(font);
  if (c < 256) return entry.LowSlot[c];
  // WidthOf guarantees an entry in High for c, so the find below never returns end().
  WidthOf(entry, c);
  return entry.High.find(c)->second.second;
}

}  // namespace lumaro
