// JPEG pictures through libjpeg: header-only size for pictures that keep their bytes,
// full decoding (grayscale, RGB/YCbCr, CMYK and Adobe's inverted CMYK, progressive)
// and encoding with a quality.
#pragma once

#include "platform/WPPictureTypes.h"

namespace lumaro {

// Width, height and JFIF resolution from the markers before the first scan. Cheap:
// no pixel is decoded, so a JPEG picture can keep its bytes and know its size.
TWPPictureResult<TWPPictureInfo> ReadJpegInfo(TWPByteSpan bytes,
                                              const TWPPictureLimits& limits = {});

// Decodes to opaque ARGB. A file that ends before its image data does is an error.
TWPPictureResult<TWPImage> DecodeJpeg(TWPByteSpan bytes, const TWPPictureLimits& limits = {});

// Encodes as baseline JFIF with the given quality (1..100, clamped). JPEG has no alpha:
// translucent pixels are blended over white. The image's dpi is written when set.
TWPPictureResult<TWPBytes> EncodeJpeg(const TWPImage& image, int quality = 90);

}  // namespace lumaro
