// PNG pictures through libpng: decoding of every colour type and depth (palette,
// tRNS, 16-bit, interlaced) and encoding as 8-bit RGB or RGBA.
#pragma once

#include "platform/WPPictureTypes.h"

namespace lumaro {

// Width, height and pHYs resolution from the chunks before the image data.
TWPPictureResult<TWPPictureInfo> ReadPngInfo(TWPByteSpan bytes,
                                             const TWPPictureLimits& limits = {});

// Decodes to straight ARGB; 16-bit samples are scaled to 8 bits. A palette index
// outside the palette is an error.
TWPPictureResult<TWPImage> DecodePng(TWPByteSpan bytes, const TWPPictureLimits& limits = {});

// Encodes as 8-bit RGB, or RGBA when some pixel is not opaque; writes pHYs when the
// image has a dpi.
TWPPictureResult<TWPBytes> EncodePng(const TWPImage& image);

}  // namespace lumaro
