// GIF codec over giflib (which reports errors by return code, so no jumps are needed),
// with the palette reduction used when writing.
#include "platform/WPPictureGif.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace lumaro {

namespace {

// Read cursor over the caller's bytes, handed to giflib as UserData; pos only moves forward.
struct GifInput {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
};

// giflib's read callback: copies up to length bytes and returns how many, fewer near the end and 0
// once the data is used up.
int ReadInput(GifFileType* gif, GifByteType* out, int length) {
  auto* in = static_cast<GifInput*>(gif->UserData);
  if (length <= 0) return 0;
  size_t n = std::min(static_cast<size_t>(length), in->size - in->pos);
  if (n == 0) return 0;
  std::memcpy(out, in->data + in->pos, n);
  in->pos += n;
  return static_cast<int>(n);
}

// Write callback: appends to the TWPBytes given to EGifOpen and always reports the full length as
// written.
int WriteOutput(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<TWPBytes*>(gif->UserData);
  if (length > 0) out->insert(out->end(), data, data + length);
  return length;
}

// Turns a giflib error code into a "GIF: " message.
TWPPictureError GifFailure(int code) {
  const char* text = GifErrorString(code);
  return TWPPictureError{std::string("GIF: ") + (text ? text : "unknown error")};
}

// Owns a decoder handle.
struct Decoder {
  GifFileType* gif = nullptr;
  // Closes the handle on every return from DecodeFirstFrame, error returns included.
  ~Decoder() {
    if (gif) DGifCloseFile(gif, nullptr);
  }
};

// Decodes the first image of a GIF onto its logical screen. With headerOnly it stops after the
// screen descriptor, writes the screen size to *info and returns an empty image; otherwise info is
// never touched and may be null.
TWPPictureResult<TWPImage> DecodeFirstFrame(TWPByteSpan bytes, const TWPPictureLimits& limits,
                                            bool headerOnly, TWPPictureInfo* info) {
  GifInput input{bytes.data(), bytes.size()};
  int error = 0;
  Decoder d;
  // DGifOpen reads the header and screen descriptor through ReadInput, which is why SWidth and
  // SHeight are usable right after it.
  d.gif = DGifOpen(&input, ReadInput, &error);
  if (!d.gif) return GifFailure(error);
  GifFileType* gif = d.gif;

  int canvasW = gif->SWidth, canvasH = gif->SHeight;
  if (headerOnly) {
    if (auto e = picture_detail::CheckSize("GIF", canvasW, canvasH, limits)) return *e;
    *info = TWPPictureInfo{TWPPictureFormat::Gif, canvasW, canvasH, 0, 0};
    return TWPImage{};
  }

  // Taken from the last graphic control extension before the first image; no later frame is read.
  int transparentIndex = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return GifFailure(gif->Error);
    if (type == TERMINATE_RECORD_TYPE) return TWPPictureError{"GIF: the file holds no image"};
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return GifFailure(gif->Error);
      // ext[0] is the block length, and a graphic control block needs four bytes.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        GraphicsControlBlock gcb{};
        if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
          transparentIndex = gcb.TransparentColor;
      }
      // The extension's remaining sub-blocks must be consumed before the next record can be read.
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return GifFailure(gif->Error);
      }
      continue;
    }
    if (type == IMAGE_DESC_RECORD_TYPE) break;
  }
  if (DGifGetImageDesc(gif) == GIF_ERROR) return GifFailure(gif->Error);
  const GifImageDesc& frame = gif->Image;
  // The frame is checked on its own first. A zero screen is then replaced by the frame's extent,
  // and the resulting canvas is checked again.
  if (auto e = picture_detail::CheckSize("GIF", frame.Width, frame.Height, limits)) return *e;
  // A screen of 0 x 0 is taken as the frame's own extent.
  int offsetX = frame.Left, offsetY = frame.Top;
  if (canvasW <= 0 || canvasH <= 0) {
    canvasW = frame.Width;
    canvasH = frame.Height;
    offsetX = offsetY = 0;
  }
  if (auto e = picture_detail::CheckSize("GIF", canvasW, canvasH, limits)) return *e;
  // A local colour table takes precedence over the global one.
  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!map || map->ColorCount <= 0 || !map->Colors)
    return TWPPictureError{"GIF: the image has no colour table"};

  TWPImage image = TWPImage::Filled(canvasW, canvasH, 0);
  // A frame that fills the canvas from the origin leaves no unset pixels, so only a transparent
  // index marks the picture transparent. Otherwise the uncovered area stays transparent.
  bool covered = offsetX == 0 && offsetY == 0 && frame.Width >= canvasW && frame.Height >= canvasH;
  image.transparent = transparentIndex != NO_TRANSPARENT_COLOR || !covered;

  std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
  // GIF interlace order is rows 0, 8, 16… then 4, 12… then 2, 6, 10… then 1, 3, 5…. Lines arrive
  // in stored order, so each is placed by its pass.
  static constexpr int kPassStart[] = {0, 4, 2, 1};
  static constexpr int kPassStep[] = {8, 8, 4, 2};
  const int passes = frame.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int start = frame.Interlace ? kPassStart[pass] : 0;
    const int step = frame.Interlace ? kPassStep[pass] : 1;
    for (int row = start; row < frame.Height; row += step) {
      // Every frame line is read, even rows clipped off the canvas, so decoding stays in step with
      // the data.
      if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return GifFailure(gif->Error);
      const int y = offsetY + row;
      for (int x = 0; x < frame.Width; ++x) {
        int index = line[x];
        if (index == transparentIndex) continue;  // the canvas is already transparent
        // This check comes after the transparency test, so a transparent index beyond the table is
        // still accepted.
        if (index >= map->ColorCount)
          return TWPPictureError{"GIF: pixel index " + std::to_string(index) +
                                 " is outside the colour table of " +
                                 std::to_string(map->ColorCount) + " entries"};
        const int px = offsetX + x;
        // Frame parts beyond the canvas are clipped rather than refused.
        if (px >= canvasW || y >= canvasH) continue;
        const GifColorType& c = map->Colors[index];
        image.pixels[static_cast<size_t>(y) * canvasW + px] = MakeArgb(255, c.Red, c.Green, c.Blue);
      }
    }
  }
  return image;
}

// --- Palette reduction ---------------------------------------------------------------

struct Indexed {
  std::vector<uint32_t> colors;  // RGB, opaque entries only
  int transparentIndex = -1;     // == colors.size() when used
  std::vector<uint8_t> indices;  // one per pixel
};

// Key of the 5-5-5 histogram bin, 0..32767, with red in bits 10-14: (255, 0, 8) gives 31<<10 | 1 =
// 31745.
inline int Bin(uint32_t c) {
  return ((ArgbRed(c) >> 3) << 10) | ((ArgbGreen(c) >> 3) << 5) | (ArgbBlue(c) >> 3);
}

// Indexes the picture by its own colours. It succeeds when opaque pixels use at most maxColors
// distinct RGB values, each colour getting the index of its first appearance. Pixels with alpha
// below 128 get a placeholder that ReduceColors overwrites.
bool ExactPalette(const TWPImage& image, size_t maxColors, Indexed& out) {
  std::unordered_map<uint32_t, uint8_t> seen;
  out.indices.resize(image.pixels.size());
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    uint32_t p = image.pixels[i];
    if (ArgbAlpha(p) < 128) {
      // transparentIndex is still -1 here, so the placeholder is 255 until it is patched.
      out.indices[i] = static_cast<uint8_t>(out.transparentIndex);  // patched below
      continue;
    }
    uint32_t rgb = p & 0xFFFFFF;
    auto it = seen.find(rgb);
    if (it == seen.end()) {
      // Stops at the first colour past the limit, leaving `out` half filled; ReduceColors discards
      // it.
      if (seen.size() == maxColors) return false;
      it = seen.emplace(rgb, static_cast<uint8_t>(seen.size())).first;
      out.colors.push_back(rgb);
    }
    out.indices[i] = it->second;
  }
  return true;
}

// Median cut over a 5-5-5 histogram: the box with the widest channel range is split at
// the population median of that channel until there are maxColors boxes; each palette
// entry is the mean of the pixels in its box.
void MedianCut(const TWPImage& image, size_t maxColors, Indexed& out) {
  // Per bin: pixel count and channel sums, so box and bin means are exact averages of the original
  // 8-bit values.
  struct BinStat {
    uint32_t count = 0;
    uint64_t r = 0, g = 0, b = 0;
  };
  std::vector<BinStat> bins(32768);
  for (uint32_t p : image.pixels) {
    if (ArgbAlpha(p) < 128) continue;
    BinStat& s = bins[Bin(p)];
    s.count++;
    s.r += ArgbRed(p);
    s.g += ArgbGreen(p);
    s.b += ArgbBlue(p);
  }
  // used lists the occupied bins. Each box is a range of it, and sorting a box reorders only that
  // range.
  std::vector<int> used;
  for (int i = 0; i < 32768; ++i)
    if (bins[i].count) used.push_back(i);
  // Channel 0 is red, 1 green, 2 blue, each 0..31 within the bin key.
  auto channel = [](int bin, int ch) { return (bin >> (10 - 5 * ch)) & 31; };
  struct Box {
    size_t begin, end;
  };
  auto range = [&](const Box& box, int ch) {
    int lo = 31, hi = 0;
    for (size_t i = box.begin; i < box.end; ++i) {
      lo = std::min(lo, channel(used[i], ch));
      hi = std::max(hi, channel(used[i], ch));
    }
    return hi - lo;
  };
  std::vector<Box> boxes;
  if (!used.empty()) boxes.push_back({0, used.size()});
  // A box can split only if it has two or more bins and its range beats the best so far, starting
  // from 0. Splitting stops when no box qualifies, so fewer than maxColors entries may result.
  while (boxes.size() < maxColors) {
    int bestBox = -1, bestChannel = 0, bestRange = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
      if (boxes[b].end - boxes[b].begin < 2) continue;
      for (int ch = 0; ch < 3; ++ch) {
        int r = range(boxes[b], ch);
        if (r > bestRange) bestBox = static_cast<int>(b), bestChannel = ch, bestRange = r;
      }
    }
    if (bestBox < 0) break;
    Box box = boxes[bestBox];
    std::sort(used.begin() + static_cast<ptrdiff_t>(box.begin),
              used.begin() + static_cast<ptrdiff_t>(box.end),
              [&](int a, int b) { return channel(a, bestChannel) < channel(b, bestChannel); });
    uint64_t total = 0;
    for (size_t i = box.begin; i < box.end; ++i) total += bins[used[i]].count;
    uint64_t acc = 0;
    size_t split = box.begin + 1;
    // The split falls at the first point where the bins before it hold at least half the pixels,
    // kept below box.end so both halves get a bin. Counts 1, 1, 5 split after the second bin (4 <
    // 7), leaving the 5 alone.
    for (size_t i = box.begin; i < box.end - 1; ++i) {
      acc += bins[used[i]].count;
      split = i + 1;
      if (acc * 2 >= total) break;
    }
    boxes[bestBox] = {box.begin, split};
    boxes.push_back({split, box.end});
  }
  std::vector<int> entryOfBin(32768, 0);
  for (const Box& box : boxes) {
    uint64_t n = 0, r = 0, g = 0, b = 0;
    for (size_t i = box.begin; i < box.end; ++i) {
      const BinStat& s = bins[used[i]];
      n += s.count, r += s.r, g += s.g, b += s.b;
    }
    // The entry's alpha is 0; only its RGB part is used.
    out.colors.push_back(MakeArgb(0, static_cast<uint8_t>(r / n), static_cast<uint8_t>(g / n),
                                  static_cast<uint8_t>(b / n)));
  }
  // Each bin maps to the nearest entry (not merely its box's), measured from the bin's mean.
  for (int bin : used) {
    const BinStat& s = bins[bin];
    int r = static_cast<int>(s.r / s.count), g = static_cast<int>(s.g / s.count),
        b = static_cast<int>(s.b / s.count);
    int best = 0, bestDistance = INT32_MAX;
    for (size_t e = 0; e < out.colors.size(); ++e) {
      int dr = r - ArgbRed(out.colors[e]), dg = g - ArgbGreen(out.colors[e]),
          db = b - ArgbBlue(out.colors[e]);
      int d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) bestDistance = d, best = static_cast<int>(e);
    }
    entryOfBin[bin] = best;
  }
  out.indices.resize(image.pixels.size());
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    uint32_t p = image.pixels[i];
    // Transparent pixels get 0 here; ReduceColors patches them when a transparent entry exists.
    out.indices[i] = ArgbAlpha(p) < 128 ? 0 : static_cast<uint8_t>(entryOfBin[Bin(p)]);
  }
}

// Uses exact colours when they fit, otherwise median cut. If any pixel has alpha below 128, one
// slot is held back and becomes the transparent entry after the last colour.
Indexed ReduceColors(const TWPImage& image) {
  bool transparent = std::any_of(image.pixels.begin(), image.pixels.end(),
                                 [](uint32_t p) { return ArgbAlpha(p) < 128; });
  const size_t maxColors = transparent ? 255 : 256;
  Indexed out;
  if (!ExactPalette(image, maxColors, out)) {
    out = Indexed{};
    MedianCut(image, maxColors, out);
  }
  if (transparent) {
    out.transparentIndex = static_cast<int>(out.colors.size());
    for (size_t i = 0; i < image.pixels.size(); ++i)
      if (ArgbAlpha(image.pixels[i]) < 128)
        out.indices[i] = static_cast<uint8_t>(out.transparentIndex);
  }
  return out;
}

// Owns the encoder handle and the colour map; whichever field is still set on return is released.
struct Encoder {
  GifFileType* gif = nullptr;
  ColorMapObject* map = nullptr;
  ~Encoder() {
    if (gif) EGifCloseFile(gif, nullptr);
    if (map) GifFreeMapObject(map);
  }
};

}  // namespace

// Reads only up to the screen descriptor, so the size reported is the logical screen, not the
// first frame.
TWPPictureResult<TWPPictureInfo> ReadGifInfo(TWPByteSpan bytes, const TWPPictureLimits& limits) {
  TWPPictureInfo info;
  auto result = DecodeFirstFrame(bytes, limits, true, &info);
  if (!result) return TWPPictureError{result.Error()};
  return info;
}

TWPPictureResult<TWPImage> DecodeGif(TWPByteSpan bytes, const TWPPictureLimits& limits) {
  return DecodeFirstFrame(bytes, limits, false, nullptr);
}

TWPPictureResult<TWPBytes> EncodeGif(const TWPImage& image) {
  if (auto e = picture_detail::CheckImage("GIF", image)) return *e;
  // GIF stores its sizes in 16-bit fields.
  if (image.width > 65535 || image.height > 65535)
    return TWPPictureError{"GIF: the picture is too large for GIF"};
  Indexed indexed = ReduceColors(image);
  size_t entries = indexed.colors.size() + (indexed.transparentIndex >= 0 ? 1 : 0);
  int bits = 1;
  while ((size_t{1} << bits) < entries) ++bits;
  std::vector<GifColorType> colors(size_t{1} << bits, GifColorType{0, 0, 0});
  for (size_t i = 0; i < indexed.colors.size(); ++i)
    colors[i] = GifColorType{ArgbRed(indexed.colors[i]), ArgbGreen(indexed.colors[i]),
                             ArgbBlue(indexed.colors[i])};

  TWPBytes output;
  int error = 0;
  Encoder e;
  e.map = GifMakeMapObject(1 << bits, colors.data());
  if (!e.map) return TWPPictureError{"GIF: out of memory"};
  e.gif = EGifOpen(&output, WriteOutput, &error);
  if (!e.gif) return GifFailure(error);
  // Transparency needs a graphic control extension, so GIF89 is chosen only then.
  EGifSetGifVersion(e.gif, indexed.transparentIndex >= 0);
  if (EGifPutScreenDesc(e.gif, image.width, image.height, bits, 0, e.map) == GIF_ERROR)
    return GifFailure(e.gif->Error);
  if (indexed.transparentIndex >= 0) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.TransparentColor = indexed.transparentIndex;
    GifByteType ext[4];
    size_t length = EGifGCBToExtension(&gcb, ext);
    if (EGifPutExtension(e.gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), ext) == GIF_ERROR)
      return GifFailure(e.gif->Error);
  }
  // One non-interlaced frame at the origin, covering the screen and using the global table.
  if (EGifPutImageDesc(e.gif, 0, 0, image.width, image.height, false, nullptr) == GIF_ERROR)
    return GifFailure(e.gif->Error);
  for (int y = 0; y < image.height; ++y) {
    GifPixelType* row = indexed.indices.data() + static_cast<size_t>(y) * image.width;
    if (EGifPutLine(e.gif, row, image.width) == GIF_ERROR) return GifFailure(e.gif->Error);
  }
  // The handle is detached before closing so the Encoder destructor cannot close it a second time.
  // The close writes the end of the stream into output, so its result is checked.
  GifFileType* gif = e.gif;
  e.gif = nullptr;
  if (EGifCloseFile(gif, &error) == GIF_ERROR) return GifFailure(error);
  return output;
}

}  // namespace lumaro
