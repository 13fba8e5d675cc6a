// Declared sizes of WMF and EMF metafiles, read from their headers.
#include "platform/WPPictureMeta.h"

#include <algorithm>
#include <cstdlib>

namespace lumaro {

using picture_detail::Le16;
using picture_detail::Le32;

namespace {

// Compared with the first four bytes read little-endian, which is how a placeable WMF begins.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
// The placeable header and the plain header together take 40 bytes, the least a placeable file
// must hold before its box and units are read.
constexpr size_t kPlaceableSize = 22;
constexpr size_t kMetaHeaderSize = 18;

// A plain WMF header has type 1 or 2, a header size of 9 words (the 18 bytes of kMetaHeaderSize)
// and version 0x100 or 0x300. It reads 6 bytes, so callers check that kMetaHeaderSize bytes are
// present first.
bool IsMetaHeader(const uint8_t* p) {
  uint16_t type = Le16(p), words = Le16(p + 2), version = Le16(p + 4);
  return (type == 1 || type == 2) && words == 9 && (version == 0x100 || version == 0x300);
}

// Example: 1000 units at 1440 per inch give (1000 * 2540 + 720) / 1440 = 1764 hundredths of a
// millimetre and (1440000 + 720) / 1440 = 1000 twips.
int32_t Scale(int64_t v, int64_t num, int64_t den) {
  // Rounded half away from zero; den > 0 and |v| < 2^32, so nothing overflows.
  int64_t q = (std::llabs(v) * num + den / 2) / den;
  q = std::min<int64_t>(q, INT32_MAX);
  return static_cast<int32_t>(v < 0 ? -q : q);
}

// The extent is taken as an absolute difference in 64 bits, so a box given right-to-left still has
// a positive size and two int32 EMF edges cannot overflow. Without units or with an empty box,
// hasSize is false and the sizes stay 0.
void SetSize(TWPMetafileSize& m) {
  int64_t w = std::llabs(static_cast<int64_t>(m.right) - m.left);
  int64_t h = std::llabs(static_cast<int64_t>(m.bottom) - m.top);
  m.hasSize = m.unitsPerInch > 0 && w > 0 && h > 0;
  if (!m.hasSize) return;
  m.widthHmm = Scale(w, 2540, m.unitsPerInch);
  m.heightHmm = Scale(h, 2540, m.unitsPerInch);
  m.widthTwips = Scale(w, 1440, m.unitsPerInch);
  m.heightTwips = Scale(h, 1440, m.unitsPerInch);
}

}  // namespace

TWPPictureResult<TWPMetafileSize> ReadMetafileSize(TWPByteSpan b) {
  TWPMetafileSize m;
  const uint8_t* p = b.data();
  if (b.size() >= 4 && Le32(p) == kPlaceableKey) {
    if (b.size() < kPlaceableSize + kMetaHeaderSize)
      return TWPPictureError{"WMF: the placeable header is truncated"};
    if (!IsMetaHeader(p + kPlaceableSize))
      return TWPPictureError{"WMF: no metafile header after the placeable header"};
    m.format = TWPPictureFormat::Wmf;
    m.placeable = true;
    m.left = static_cast<int16_t>(Le16(p + 6));
    m.top = static_cast<int16_t>(Le16(p + 8));
    m.right = static_cast<int16_t>(Le16(p + 10));
    m.bottom = static_cast<int16_t>(Le16(p + 12));
    m.unitsPerInch = Le16(p + 14);
    SetSize(m);
    return m;
  }
  // An EMF starts with record type 1 and has its signature at offset 40. Its frame is already in
  // hundredths of a millimetre, so a frame 2100 wide gives widthHmm 2100 and widthTwips (2100 *
  // 1440 + 1270) / 2540 = 1191.
  if (b.size() >= 44 && Le32(p) == 1 && Le32(p + 40) == kEmfSignature) {
    if (b.size() < 88) return TWPPictureError{"EMF: the header is truncated"};
    m.format = TWPPictureFormat::Emf;
    m.left = static_cast<int32_t>(Le32(p + 24));
    m.top = static_cast<int32_t>(Le32(p + 28));
    m.right = static_cast<int32_t>(Le32(p + 32));
    m.bottom = static_cast<int32_t>(Le32(p + 36));
    m.unitsPerInch = 2540;
    SetSize(m);
    return m;
  }
  // A plain WMF declares no size, so hasSize stays false.
  if (b.size() >= kMetaHeaderSize && IsMetaHeader(p)) {
    m.format = TWPPictureFormat::Wmf;
    return m;
  }
  // This is checked after the plain header because 22 zero bytes cannot pass as one: their type
  // word is 0.
  if (b.size() >= kPlaceableSize + kMetaHeaderSize &&
      std::all_of(p, p + kPlaceableSize, [](uint8_t c) { return c == 0; }) &&
      IsMetaHeader(p + kPlaceableSize)) {
    m.format = TWPPictureFormat::Wmf;
    m.zeroPrefixed = true;
    return m;
  }
  return TWPPictureError{"not a WMF or EMF metafile"};
}

}  // namespace lumaro
