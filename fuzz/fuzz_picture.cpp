// Fuzz target for the picture codecs: sniffing, header-only sizes, every decoder
// (including packed DIBs and device bitmaps), metafile sizes, and for small decoded
// pictures a re-encode through every encoder with lossless round trips checked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/WPPicture.h"

using namespace lumaro;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckImage(const TWPPictureResult<TWPImage>& image, const TWPPictureLimits& limits) {
  if (!image) {
    Check(!image.Error().empty());
    return;
  }
  Check(image->width > 0 && image->height > 0);
  Check(static_cast<uint32_t>(image->width) <= limits.maxSide);
  Check(static_cast<uint32_t>(image->height) <= limits.maxSide);
  Check(image->pixels.size() == static_cast<size_t>(image->width) * image->height);
}

void RoundTrip(const TWPImage& image) {
  if (image.pixels.size() > 64 * 64) return;
  auto png = EncodePng(image);
  Check(png.Ok());
  auto fromPng = DecodePng(*png);
  Check(fromPng.Ok() && fromPng->pixels == image.pixels);

  auto bmp = EncodeBmp(image, {.keepAlpha = true});
  Check(bmp.Ok());
  auto fromBmp = DecodeBmp(*bmp);
  Check(fromBmp.Ok() && fromBmp->width == image.width && fromBmp->height == image.height);

  auto gif = EncodeGif(image);
  Check(gif.Ok());
  auto fromGif = DecodeGif(*gif);
  Check(fromGif.Ok() && fromGif->pixels.size() == image.pixels.size());

  auto jpeg = EncodeJpeg(image, 50);
  Check(jpeg.Ok());
  Check(DecodeJpeg(*jpeg).Ok());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TWPByteSpan bytes(data, size);
  // Smaller caps than the defaults keep each run fast; the checks are the same.
  TWPPictureLimits limits;
  limits.maxSide = 4096;
  limits.maxPixels = 2'000'000;

  const TWPPictureFormat format = SniffPictureFormat(bytes);
  auto info = ReadPictureInfo(bytes, limits);
  auto image = DecodePicture(bytes, limits);
  CheckImage(image, limits);
  if (image) {
    // The header-only reader must agree with the decoder (a GIF's screen may be 0 x 0).
    if (format != TWPPictureFormat::Gif) {
      Check(info.Ok());
      Check(info->width == image->width && info->height == image->height);
    }
    RoundTrip(*image);
  }

  if (format != TWPPictureFormat::Dib) CheckImage(DecodeDib(bytes, limits), limits);
  ReadMetafileSize(bytes);

  // Device bitmaps take their numbers from RTF keywords: the first six bytes stand in.
  if (size >= 6) {
    static const int kBits[] = {1, 4, 8, 16, 24, 32, 3, 0};
    TWPDeviceBitmapParams params;
    params.width = data[0] | ((data[1] & 0x0F) << 8);
    params.height = data[2];
    params.widthBytes = data[3] < 0xF0 ? data[3] : -1;
    params.bitsPerPixel = kBits[data[4] & 7];
    params.planes = data[5] & 3;
    CheckImage(DecodeDeviceBitmap(params, bytes.subspan(6), limits), limits);
  }
  return 0;
}
