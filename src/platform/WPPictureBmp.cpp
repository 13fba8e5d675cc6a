// Bitmap codec: BMP files, packed DIBs and device-dependent bitmaps. Every offset and
// length taken from the data is checked against the data before it is used; sizes are
// computed in 64 bits.
#include "platform/WPPictureBmp.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace lumaro {

using picture_detail::Le16;
using picture_detail::Le32;

namespace {

// Values of the info header's compression field. 4 and 5 are always refused, and a 64-byte OS/2
// 2.x header refuses 3 and 6 as well.
enum : uint32_t {
  kBiRgb = 0,
  kBiRle8 = 1,
  kBiRle4 = 2,
  kBiBitfields = 3,
  kBiJpeg = 4,
  kBiPng = 5,
  kBiAlphaBitfields = 6,
};

// Parsed info header shared by every bitmap path. ParseHeader fills it, SplitBmp and SplitDib use
// its palette fields to find the colour table and the bits, and the decoders read the size, depth,
// masks and compression from it.
struct DibHeader {
  uint32_t headerSize = 0;
  int64_t width = 0;
  int64_t height = 0;  // always positive; topDown says which way the rows run
  bool topDown = false;
  uint32_t bitCount = 0;
  uint32_t compression = kBiRgb;
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  size_t paletteOffset = 0;          // from the start of the header
  // Info headers store four bytes per entry (blue, green, red, reserved); ParseHeader sets three
  // for the 12-byte core header.
  size_t paletteEntrySize = 4;
  uint64_t paletteDeclared = 0;  // entries stored (a packed DIB's bits follow them)
  // Never above 2^bitCount, so a declared count of 300 for 8 bits gives 256.
  uint32_t paletteUsable = 0;    // entries the pixels may index
};

// Prefixes the format name, so every message reads "BMP: …", "DIB: …" or "device bitmap: …".
TWPPictureError Fail(const char* format, const std::string& message) {
  return TWPPictureError{std::string(format) + ": " + message};
}

// The depths the row and RLE decoders handle; checked for info headers and device bitmaps alike.
bool IsBitCount(uint32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Reads the info header (and separate bit-field masks) at the start of `dib`.
TWPPictureResult<DibHeader> ParseHeader(TWPByteSpan dib, const char* format,
                                        const TWPPictureLimits& limits) {
  DibHeader h;
  // Only the size field is needed to choose the layout; the full length is checked once it is
  // known to be one of the accepted sizes.
  if (dib.size() < 4) return Fail(format, "the bitmap header is truncated");
  h.headerSize = Le32(dib.data());
  const uint8_t* p = dib.data();
  // Accepted sizes are 12 (core), 40, 52 and 56 (info, plus three or four masks), 64 (OS/2 2.x),
  // 108 and 124; every size but 12 is read at the info header's offsets.
  switch (h.headerSize) {
    case 12:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
      break;
    default:
      return Fail(format, "unsupported bitmap header size " + std::to_string(h.headerSize));
  }
  if (dib.size() < h.headerSize) return Fail(format, "the bitmap header is truncated");
  // Core header: 16-bit unsigned width and height, so rows are always bottom-up. It has no
  // compression, resolution or colour count, so compression stays kBiRgb and paletteDeclared stays
  // 0.
  if (h.headerSize == 12) {
    h.width = Le16(p + 4);
    h.height = Le16(p + 6);
    h.bitCount = Le16(p + 10);
    h.paletteEntrySize = 3;
    if (h.bitCount == 16 || h.bitCount == 32)
      return Fail(format, std::to_string(h.bitCount) + " bits per pixel need an info header");
  } else {
    // Width and height are signed 32-bit. A negative height marks top-down rows and is stored as
    // its magnitude, so -100 gives height 100 with topDown set.
    h.width = static_cast<int32_t>(Le32(p + 4));
    int64_t height = static_cast<int32_t>(Le32(p + 8));
    h.topDown = height < 0;
    h.height = height < 0 ? -height : height;
    h.bitCount = Le16(p + 14);
    h.compression = Le32(p + 16);
    h.xPelsPerMeter = static_cast<int32_t>(Le32(p + 24));
    h.yPelsPerMeter = static_cast<int32_t>(Le32(p + 28));
    h.paletteDeclared = Le32(p + 32);
  }
  // Limits apply before any table or pixel work, so header-only reads refuse oversized pictures
  // just as decoding does.
  if (auto e = picture_detail::CheckSize(format, h.width, h.height, limits)) return *e;
  if (!IsBitCount(h.bitCount))
    return Fail(format, "unsupported bit count " + std::to_string(h.bitCount));

  // OS/2 2.x headers (64 bytes) reuse 3 and 4 for Huffman and RLE24.
  const bool os2 = h.headerSize == 64;
  switch (h.compression) {
    case kBiRgb:
      break;
    case kBiRle8:
    case kBiRle4:
      // RLE8 needs 8 bits per pixel and RLE4 needs 4. Both are decoded from the bottom row upward,
      // which is why a top-down height is refused.
      if (h.bitCount != (h.compression == kBiRle8 ? 8u : 4u))
        return Fail(format, "RLE compression does not match the bit count");
      if (h.topDown) return Fail(format, "RLE bitmaps cannot be top-down");
      break;
    case kBiBitfields:
    case kBiAlphaBitfields:
      if (os2) return Fail(format, "unsupported OS/2 compression " + std::to_string(h.compression));
      if (h.bitCount != 16 && h.bitCount != 32)
        return Fail(format, "bit fields need 16 or 32 bits per pixel");
      break;
    case kBiJpeg:
    case kBiPng:
      return Fail(format, "embedded JPEG or PNG bitmaps are not supported");
    default:
      return Fail(format, "unsupported compression " + std::to_string(h.compression));
  }

  // The colour table normally starts right after the header; separate masks move it further down.
  h.paletteOffset = h.headerSize;
  if (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields) {
    int count = h.compression == kBiAlphaBitfields ? 4 : 3;
    const uint8_t* m = nullptr;
    // Headers of 52 bytes or more hold the masks at offset 40. Headers of 56, 108 and 124 bytes
    // also give the alpha mask at offset 52, even under plain bit fields.
    if (h.headerSize >= 52) {
      m = p + 40;
      if (h.headerSize >= 56) h.masks[3] = Le32(p + 52);
      // A 52-byte header holds three masks; the alpha mask needs 56 bytes.
      count = std::min(count, h.headerSize >= 56 ? 4 : 3);
    } else {  // a 40-byte header is followed by the masks
      // Only a 40-byte header gets here, since core headers never use bit fields and 64-byte
      // headers refuse them. The 12 or 16 mask bytes after it are checked against the data first.
      if (dib.size() < h.headerSize + 4u * count)
        return Fail(format, "the bit-field masks are truncated");
      m = p + h.headerSize;
      h.paletteOffset += 4 * static_cast<size_t>(count);
    }
    for (int i = 0; i < count; ++i) h.masks[i] = Le32(m + 4 * static_cast<size_t>(i));
  } else if (h.bitCount == 16) {
    h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
  } else if (h.bitCount == 32) {
    h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
  }

  // A zero colour count means the full table for the depth, such as 256 entries for 8 bits. Deeper
  // pixels keep paletteUsable at 0, and any declared count only moves where the bits start.
  if (h.bitCount <= 8) {
    const uint32_t full = 1u << h.bitCount;
    if (h.paletteDeclared == 0) h.paletteDeclared = full;
    h.paletteUsable = static_cast<uint32_t>(std::min<uint64_t>(h.paletteDeclared, full));
  }
  return h;
}

// Entries are stored blue, green, red, plus a reserved byte when entrySize is 4; each becomes
// fully opaque. The caller must make count * entrySize bytes readable at p.
std::vector<uint32_t> ReadPalette(const uint8_t* p, uint32_t count, size_t entrySize) {
  std::vector<uint32_t> palette(count);
  for (uint32_t i = 0; i < count; ++i, p += entrySize) palette[i] = MakeArgb(255, p[2], p[1], p[0]);
  return palette;
}

// A bit-field mask as shift and width; contiguous masks only.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  // Channels of 8 bits or more keep their top eight bits; narrower ones scale to 0..255. A 5-bit
  // value of 16 gives 16*255/31 = 131, and 31 gives 255.
  uint8_t Extract(uint32_t v) const {
    if (bits == 0) return 0;  // no mask: the channel is absent
    uint32_t c = (v & mask) >> shift;
    if (bits >= 8) return static_cast<uint8_t>(c >> (bits - 8));
    return static_cast<uint8_t>(c * 255 / ((1u << bits) - 1));
  }
};

// Splits a mask into shift and width and reports whether its bits are contiguous. 0x03E0 gives
// shift 5 and 5 bits, while 0x0F0F leaves 0xF0 above the first run and fails. A zero mask succeeds
// with width 0, marking the channel absent.
bool MakeChannel(uint32_t mask, Channel& ch) {
  ch = Channel{mask, 0, 0};
  if (mask == 0) return true;
  ch.shift = std::countr_zero(mask);
  uint32_t m = mask >> ch.shift;
  ch.bits = std::countr_one(m);
  // The bits == 32 test comes first because shifting a 32-bit value by 32 is undefined.
  return ch.bits == 32 || (m >> ch.bits) == 0;  // contiguous
}

// How to read uncompressed rows.
struct RowLayout {
  uint32_t bitCount = 0;
  // Bytes from one stored row to the next, which may be more than the row's pixels occupy.
  uint64_t stride = 0;
  bool topDown = false;
  std::vector<uint32_t> palette;  // 1, 4 and 8 bits
  Channel channels[4];            // 16 and 32 bits
};

TWPPictureError BadIndex(const char* format, uint32_t index, size_t count) {
  return Fail(format, "palette index " + std::to_string(index) +
                          " is outside the colour table of " + std::to_string(count) + " entries");
}

TWPPictureResult<TWPImage> DecodeRows(const char* format, const RowLayout& layout, int width,
                                      int height, TWPByteSpan bits) {
  // The last row needs only its pixel bytes, not a full stride. Width 3 at 24 bits has stride 12
  // and rowBytes 9, so two rows need 12 + 9 = 21 bytes.
  const uint64_t rowBytes = (static_cast<uint64_t>(width) * layout.bitCount + 7) / 8;
  const uint64_t need = layout.stride * (height - 1) + rowBytes;
  if (bits.size() < need)
    return Fail(format, "the pixel data is truncated (" + std::to_string(bits.size()) + " of " +
                            std::to_string(need) + " bytes)");
  // Starts transparent black; on success every pixel is overwritten, because each stored row fills
  // a whole output row.
  TWPImage image = TWPImage::Filled(width, height, 0);
  const bool alpha = layout.channels[3].mask != 0;
  for (int row = 0; row < height; ++row) {
    const uint8_t* src = bits.data() + layout.stride * row;
    // Stored row `row` lands at output row y, unchanged for top-down data and mirrored for
    // bottom-up data.
    const int y = layout.topDown ? row : height - 1 - row;
    uint32_t* out = image.pixels.data() + static_cast<size_t>(y) * width;
    switch (layout.bitCount) {
      case 1:
      case 4:
      case 8: {
        const uint32_t bpp = layout.bitCount, perByte = 8 / bpp, mask = (1u << bpp) - 1;
        for (int x = 0; x < width; ++x) {
          // Pixels are packed from the most significant bit. At 4 bits, x = 0 takes the high
          // nibble (shift 4) and x = 1 the low nibble (shift 0).
          uint32_t shift = 8 - bpp * (x % perByte + 1);
          uint32_t index = (src[x / perByte] >> shift) & mask;
          // Indices are checked against the table actually read, which in a BMP file may be
          // shorter than the depth allows.
          if (index >= layout.palette.size()) return BadIndex(format, index, layout.palette.size());
          out[x] = layout.palette[index];
        }
        break;
      }
      case 16:
      case 32: {
        const Channel* c = layout.channels;
        for (int x = 0; x < width; ++x) {
          uint32_t v = layout.bitCount == 16 ? Le16(src + 2 * static_cast<size_t>(x))
                                             : Le32(src + 4 * static_cast<size_t>(x));
          // Without an alpha mask every pixel is opaque.
          uint8_t a = alpha ? c[3].Extract(v) : 255;
          out[x] = MakeArgb(a, c[0].Extract(v), c[1].Extract(v), c[2].Extract(v));
        }
        break;
      }
      case 24:
        for (int x = 0; x < width; ++x) {
          const uint8_t* q = src + 3 * static_cast<size_t>(x);
          out[x] = MakeArgb(255, q[2], q[1], q[0]);
        }
        break;
    }
  }
  if (alpha) {
    // Many writers leave the alpha bytes zero; an all-transparent bitmap means "no alpha".
    if (std::all_of(image.pixels.begin(), image.pixels.end(),
                    [](uint32_t p) { return ArgbAlpha(p) == 0; })) {
      for (uint32_t& p : image.pixels) p |= 0xFF000000u;
    } else {
      // Only a picture with at least one non-zero alpha is flagged transparent.
      image.transparent = true;
    }
  }
  return image;
}

// RLE8 and RLE4: runs, end of line, end of bitmap, delta and absolute runs, rows from
// the bottom. Pixels the data never sets stay transparent.
TWPPictureResult<TWPImage> DecodeRle(const char* format, const DibHeader& h,
                                     const std::vector<uint32_t>& palette, TWPByteSpan data) {
  const int width = static_cast<int>(h.width), height = static_cast<int>(h.height);
  const bool rle4 = h.compression == kBiRle4;
  TWPImage image = TWPImage::Filled(width, height, 0);
  // Counts the pixels set, so a picture whose runs skip pixels is flagged transparent at the end.
  uint64_t written = 0;
  int64_t x = 0, y = 0;  // y counts rows from the bottom
  size_t pos = 0;
  const size_t n = data.size();
  // put relies on overrun having cleared the whole run, so x < width and y < height when it
  // writes; y = 0 is the bottom output row.
  auto put = [&](uint32_t index) -> bool {
    if (index >= palette.size()) return false;
    image.pixels[static_cast<size_t>(height - 1 - y) * width + x] = palette[index];
    ++x;
    ++written;
    return true;
  };
  // Checked once before each run of count pixels: the run must start inside the bitmap and end no
  // later than the last pixel of its row.
  auto overrun = [&](int64_t count) -> std::optional<TWPPictureError> {
    if (y >= height) return Fail(format, "RLE data runs past the last row");
    if (x + count > width) return Fail(format, "an RLE run runs past the end of its row");
    return std::nullopt;
  };
  // Each step reads a two-byte code. A non-zero first byte is an encoded run; a zero first byte
  // lets the second byte choose end of line, end of bitmap, delta or an absolute run.
  for (;;) {
    if (n - pos < 2) {
      // Data that stops after the last pixel without its end code is accepted.
      if (y >= height || (y == height - 1 && x == width)) break;
      return Fail(format, "the RLE data ends before the end of the bitmap");
    }
    const uint8_t count = data[pos], value = data[pos + 1];
    pos += 2;
    if (count > 0) {
      if (auto e = overrun(count)) return *e;
      for (int i = 0; i < count; ++i) {
        // In RLE4 the byte holds two colours used in turn, high nibble first, so count 3 with 0x12
        // writes 1, 2, 1.
        uint32_t index = rle4 ? ((i & 1) ? value & 0x0F : value >> 4) : value;
        if (!put(index)) return BadIndex(format, index, palette.size());
      }
      continue;
    }
    // End of line may come before the row is full; the rest of that row stays transparent.
    if (value == 0) {  // end of line
      x = 0;
      ++y;
      continue;
    }
    if (value == 1) break;  // end of bitmap
    if (value == 2) {       // delta
      if (n - pos < 2) return Fail(format, "the RLE data ends inside a delta");
      // Delta offsets are unsigned bytes, so the position moves only right and up. Landing on x ==
      // width or y == height passes here, but any run after it is refused by overrun.
      x += data[pos];
      y += data[pos + 1];
      pos += 2;
      if (x > width || y > height) return Fail(format, "an RLE delta moves outside the bitmap");
      continue;
    }
    // Absolute run of `value` pixels, padded to a 16-bit boundary.
    const size_t bytes = rle4 ? (value + 1u) / 2 : value;
    // Rounds the byte count up to even: 5 RLE4 pixels take 3 bytes, 4 with the padding.
    const size_t padded = (bytes + 1) & ~size_t{1};
    // Only the pixel bytes must be present. A missing pad byte at the very end is tolerated,
    // because pos advances by at most what remains.
    if (n - pos < bytes) return Fail(format, "the RLE data ends inside an absolute run");
    if (auto e = overrun(value)) return *e;
    for (int i = 0; i < value; ++i) {
      uint8_t b = data[pos + (rle4 ? i / 2 : i)];
      uint32_t index = rle4 ? ((i & 1) ? b & 0x0F : b >> 4) : b;
      if (!put(index)) return BadIndex(format, index, palette.size());
    }
    pos += std::min(padded, n - pos);
  }
  image.transparent = written < static_cast<uint64_t>(width) * height;
  return image;
}

TWPPictureResult<TWPImage> DecodeWithHeader(const char* format, const DibHeader& h,
                                            std::vector<uint32_t> palette, TWPByteSpan bits) {
  // RLE data goes to DecodeRle; every other compression reaching here is read as rows.
  if (h.compression == kBiRle8 || h.compression == kBiRle4)
    return DecodeRle(format, h, palette, bits);
  RowLayout layout;
  layout.bitCount = h.bitCount;
  // Rows are padded to 4 bytes, so 3 pixels at 24 bits take 9 bytes and a stride of 12.
  layout.stride = ((static_cast<uint64_t>(h.width) * h.bitCount + 31) / 32) * 4;
  layout.topDown = h.topDown;
  layout.palette = std::move(palette);
  // All four masks are validated, but only for 16 and 32 bits; an empty alpha mask passes as
  // absent.
  if (h.bitCount == 16 || h.bitCount == 32) {
    for (int i = 0; i < 4; ++i) {
      if (!MakeChannel(h.masks[i], layout.channels[i]))
        return Fail(format, "a bit-field mask is not contiguous");
      // A 16-bit pixel is read as 16 bits, so mask bits above bit 15 could never be set.
      if (h.bitCount == 16 && (h.masks[i] >> 16) != 0)
        return Fail(format, "a bit-field mask is wider than 16 bits");
    }
    // Overlapping masks would let one pixel bit feed two channels, so each of the six pairs is
    // checked.
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j)
        if (h.masks[i] & h.masks[j]) return Fail(format, "bit-field masks overlap");
  }
  return DecodeRows(format, layout, static_cast<int>(h.width), static_cast<int>(h.height), bits);
}

TWPPictureInfo InfoOf(TWPPictureFormat format, const DibHeader& h) {
  // Resolution stays 0 unless both axes give a positive pixels-per-metre; 3780 per metre gives
  // 3780 * 0.0254 = 96.012 dpi.
  TWPPictureInfo info{format, static_cast<int>(h.width), static_cast<int>(h.height), 0, 0};
  if (h.xPelsPerMeter > 0 && h.yPelsPerMeter > 0) {
    info.dpiX = h.xPelsPerMeter * 0.0254;
    info.dpiY = h.yPelsPerMeter * 0.0254;
  }
  return info;
}

void SetDpi(TWPImage& image, const DibHeader& h) {
  // The format tag is dropped; only the dpi values are copied.
  const TWPPictureInfo info = InfoOf(TWPPictureFormat::Dib, h);
  image.dpiX = info.dpiX;
  image.dpiY = info.dpiY;
}

// The 'BM' file header: signature, file size, two reserved words, then the 32-bit offset of the
// bits at byte 10.
constexpr size_t kFileHeaderSize = 14;

// Finds the header, palette and bits of a BMP file.
struct BmpParts {
  DibHeader header;
  std::vector<uint32_t> palette;
  TWPByteSpan bits;
};

// Finds header, colour table and bits of a BMP file and reads the table. ReadBmpInfo calls it too,
// so header-only reads get the same offset checks as decoding.
TWPPictureResult<BmpParts> SplitBmp(TWPByteSpan bytes, const TWPPictureLimits& limits) {
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return Fail("BMP", "not a BMP file");
  if (bytes.size() < kFileHeaderSize) return Fail("BMP", "the file header is truncated");
  auto header = ParseHeader(bytes.subspan(kFileHeaderSize), "BMP", limits);
  if (!header) return TWPPictureError{header.Error()};
  BmpParts parts{header.Value(), {}, {}};
  const DibHeader& h = parts.header;
  const size_t paletteStart = kFileHeaderSize + h.paletteOffset;
  // Uses the declared count, not the usable one; it only stands in for a zero bits offset.
  const uint64_t declaredEnd = paletteStart + h.paletteDeclared * h.paletteEntrySize;
  uint64_t bitsStart = Le32(bytes.data() + 10);
  if (bitsStart == 0) bitsStart = declaredEnd;  // some writers leave the offset empty
  // Bits may start after the declared table, leaving a gap, but never before the table's start.
  if (bitsStart < paletteStart) return Fail("BMP", "the pixel data offset points into the header");
  if (bitsStart > bytes.size())
    return Fail("BMP", "the pixel data offset is beyond the end of the file");
  // The colour table is whatever fits between the header and the bits.
  uint64_t fits = (bitsStart - paletteStart) / h.paletteEntrySize;
  // An 8-bit file with a 40-byte header and bits at 1078 has (1078 - 54) / 4 = 256 entries that
  // fit, so all 256 usable entries are read.
  uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(h.paletteUsable, fits));
  parts.palette = ReadPalette(bytes.data() + paletteStart, count, h.paletteEntrySize);
  parts.bits = bytes.subspan(static_cast<size_t>(bitsStart));
  return parts;
}

// A packed DIB has no bits offset, so the bits are taken to start right after the full declared
// colour table, which must lie inside the data.
TWPPictureResult<BmpParts> SplitDib(TWPByteSpan bytes, const TWPPictureLimits& limits) {
  auto header = ParseHeader(bytes, "DIB", limits);
  if (!header) return TWPPictureError{header.Error()};
  BmpParts parts{header.Value(), {}, {}};
  const DibHeader& h = parts.header;
  const uint64_t bitsStart = h.paletteOffset + h.paletteDeclared * h.paletteEntrySize;
  if (bitsStart > bytes.size()) return Fail("DIB", "the colour table is truncated");
  // paletteUsable never exceeds paletteDeclared, so this read stays within the bytes just checked.
  parts.palette = ReadPalette(bytes.data() + h.paletteOffset, h.paletteUsable, h.paletteEntrySize);
  parts.bits = bytes.subspan(static_cast<size_t>(bitsStart));
  return parts;
}

// Shared tail of DecodeBmp and DecodeDib: a failed split is passed on as an error, and dpi is
// attached only to a decoded image.
TWPPictureResult<TWPImage> DecodeParts(const char* format, TWPPictureResult<BmpParts> parts) {
  if (!parts) return TWPPictureError{parts.Error()};
  auto image = DecodeWithHeader(format, parts->header, std::move(parts->palette), parts->bits);
  if (image) SetDpi(image.Value(), parts->header);
  return image;
}

// The 16 colours of the standard VGA palette, for 4-bit device bitmaps.
constexpr uint32_t kVgaColors[16] = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};

void PutLe16(TWPBytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// Little-endian: the low 16 bits go first, then the high 16 bits.
void PutLe32(TWPBytes& out, uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}

// Writes the file header (BMP only), then a 40-byte info header or, with alpha, a 108-byte version
// 4 header with masks and sRGB. The rows follow bottom-up, each padded to the 4-byte stride.
TWPPictureResult<TWPBytes> Encode(const TWPImage& image, const TWPBmpEncodeOptions& options,
                                  bool withFileHeader) {
  const char* format = withFileHeader ? "BMP" : "DIB";
  if (auto e = picture_detail::CheckImage(format, image)) return *e;
  const uint32_t bitCount = options.keepAlpha ? 32 : 24;
  const uint32_t headerSize = options.keepAlpha ? 108 : 40;
  const uint64_t stride = ((static_cast<uint64_t>(image.width) * bitCount + 31) / 32) * 4;
  const uint64_t imageSize = stride * static_cast<uint64_t>(image.height);
  // Sizes go into 32-bit fields, so the whole file must stay below 4 GiB.
  if (imageSize + headerSize + kFileHeaderSize > 0xFFFFFFFFu)
    return Fail(format, "the picture is too large for a bitmap");
  // Converts dpi to pixels per metre, so 96 dpi gives lround(3779.5…) = 3780. Zero, negative or
  // huge values write 0, which InfoOf reads back as no resolution.
  auto ppm = [](double dpi) {
    return dpi > 0 && dpi < 1e6 ? static_cast<uint32_t>(std::lround(dpi / 0.0254)) : 0u;
  };
  TWPBytes out;
  // Reserves the 14 file-header bytes even for a DIB.
  out.reserve(static_cast<size_t>(kFileHeaderSize + headerSize + imageSize));
  if (withFileHeader) {
    out.push_back('B');
    out.push_back('M');
    PutLe32(out, static_cast<uint32_t>(kFileHeaderSize + headerSize + imageSize));
    PutLe32(out, 0);
    // The bits follow the headers directly, since no colour table is written.
    PutLe32(out, static_cast<uint32_t>(kFileHeaderSize + headerSize));
  }
  PutLe32(out, headerSize);
  PutLe32(out, static_cast<uint32_t>(image.width));
  PutLe32(out, static_cast<uint32_t>(image.height));  // positive: bottom-up
  PutLe16(out, 1);
  PutLe16(out, bitCount);
  // With alpha, compression is bit fields, and the four masks below describe the blue, green, red,
  // alpha byte order of each pixel.
  PutLe32(out, options.keepAlpha ? kBiBitfields : kBiRgb);
  PutLe32(out, static_cast<uint32_t>(imageSize));
  PutLe32(out, ppm(image.dpiX));
  PutLe32(out, ppm(image.dpiY));
  PutLe32(out, 0);  // colours used
  PutLe32(out, 0);  // colours important
  if (options.keepAlpha) {
    PutLe32(out, 0x00FF0000);
    PutLe32(out, 0x0000FF00);
    PutLe32(out, 0x000000FF);
    PutLe32(out, 0xFF000000);
    PutLe32(out, 0x73524742);             // 'sRGB'
    out.resize(out.size() + 36 + 12, 0);  // end points and gamma, unused with sRGB
  }
  for (int y = image.height - 1; y >= 0; --y) {
    const uint32_t* in = image.pixels.data() + static_cast<size_t>(y) * image.width;
    const size_t rowStart = out.size();
    for (int x = 0; x < image.width; ++x) {
      // Without alpha, each pixel is composited over white before its alpha byte is dropped.
      uint32_t p = options.keepAlpha ? in[x] : picture_detail::OverWhite(in[x]);
      out.push_back(ArgbBlue(p));
      out.push_back(ArgbGreen(p));
      out.push_back(ArgbRed(p));
      if (options.keepAlpha) out.push_back(ArgbAlpha(p));
    }
    // Pads the row with zeros up to the stride, so a single 24-bit pixel is followed by one zero
    // byte.
    out.resize(rowStart + stride, 0);
  }
  return out;
}

}  // namespace

TWPPictureResult<TWPImage> DecodeBmp(TWPByteSpan bytes, const TWPPictureLimits& limits) {
  return DecodeParts("BMP", SplitBmp(bytes, limits));
}

TWPPictureResult<TWPImage> DecodeDib(TWPByteSpan bytes, const TWPPictureLimits& limits) {
  return DecodeParts("DIB", SplitDib(bytes, limits));
}

// Reads only the headers and colour table; the bits are not decoded.
TWPPictureResult<TWPPictureInfo> ReadBmpInfo(TWPByteSpan bytes, const TWPPictureLimits& limits) {
  auto parts = SplitBmp(bytes, limits);
  if (!parts) return TWPPictureError{parts.Error()};
  return InfoOf(TWPPictureFormat::Bmp, parts->header);
}

TWPPictureResult<TWPPictureInfo> ReadDibInfo(TWPByteSpan bytes, const TWPPictureLimits& limits) {
  auto parts = SplitDib(bytes, limits);
  if (!parts) return TWPPictureError{parts.Error()};
  return InfoOf(TWPPictureFormat::Dib, parts->header);
}

TWPPictureResult<TWPImage> DecodeDeviceBitmap(const TWPDeviceBitmapParams& params, TWPByteSpan bits,
                                              const TWPPictureLimits& limits) {
  const char* format = "device bitmap";
  // Device bitmaps have no header, so the size comes from params and is limited as it is for
  // files.
  if (auto e = picture_detail::CheckSize(format, params.width, params.height, limits)) return *e;
  if (params.planes != 1 && params.planes != 0)
    return Fail(format, std::to_string(params.planes) + " planes are not supported");
  // Non-positive counts become 0 and are refused just below.
  const uint32_t bpp = params.bitsPerPixel > 0 ? static_cast<uint32_t>(params.bitsPerPixel) : 0;
  if (!IsBitCount(bpp))
    return Fail(format, "unsupported bit count " + std::to_string(params.bitsPerPixel));
  const uint64_t rowBits = static_cast<uint64_t>(params.width) * bpp;
  RowLayout layout;
  layout.bitCount = bpp;
  layout.topDown = true;
  if (params.widthBytes < 0) return Fail(format, "negative bytes per row");
  // widthBytes 0 means rows padded to 16 bits, so 10 pixels at 1 bit give (10 + 15) / 16 * 2 = 2
  // bytes per row.
  layout.stride =
      params.widthBytes > 0 ? static_cast<uint64_t>(params.widthBytes) : ((rowBits + 15) / 16) * 2;
  // An explicit stride must hold at least the row's pixel bytes.
  if (layout.stride < (rowBits + 7) / 8)
    return Fail(format, "bytes per row (" + std::to_string(params.widthBytes) +
                            ") are too few for the width");
  switch (bpp) {
    case 1:
      layout.palette = {0xFF000000, 0xFFFFFFFF};
      break;
    case 4:
      layout.palette.assign(std::begin(kVgaColors), std::end(kVgaColors));
      break;
    case 8:
      // 3-3-2 RGB uses bits 7-5 for red, 4-2 for green and 1-0 for blue, each scaled to 0..255.
      // 0xE0 gives red 7*255/7 = 255, and 0x80 gives red 4*255/7 = 145.
      for (uint32_t v = 0; v < 256; ++v)
        layout.palette.push_back(MakeArgb(255, static_cast<uint8_t>((v >> 5) * 255 / 7),
                                          static_cast<uint8_t>(((v >> 2) & 7) * 255 / 7),
                                          static_cast<uint8_t>((v & 3) * 255 / 3)));
      break;
    // Results are ignored because these fixed masks are contiguous. 24 bits needs neither a
    // palette nor channels.
    case 16:
      MakeChannel(0x7C00, layout.channels[0]);
      MakeChannel(0x03E0, layout.channels[1]);
      MakeChannel(0x001F, layout.channels[2]);
      break;
    case 32:
      MakeChannel(0xFF0000, layout.channels[0]);
      MakeChannel(0xFF00, layout.channels[1]);
      MakeChannel(0xFF, layout.channels[2]);
      break;
  }
  return DecodeRows(format, layout, params.width, params.height, bits);
}

TWPPictureResult<TWPBytes> EncodeBmp(const TWPImage& image, const TWPBmpEncodeOptions& options) {
  return Encode(image, options, true);
}

TWPPictureResult<TWPBytes> EncodeDib(const TWPImage& image, const TWPBmpEncodeOptions& options) {
  return Encode(image, options, false);
}

}  // namespace lumaro
