// GIF pictures through giflib: decoding of the first frame with its transparency, and
// encoding with a palette of at most 256 colours (exact when the image has that few,
// otherwise chosen by median cut).
#pragma once

#include "platform/WPPictureTypes.h"

namespace lumaro {

// Logical screen size of a GIF.
TWPPictureResult<TWPPictureInfo> ReadGifInfo(TWPByteSpan bytes,
                                             const TWPPictureLimits& limits = {});

// Decodes the first frame onto the logical screen (a screen of 0 x 0 takes the frame's
// extent). Screen pixels the frame does not cover, and pixels of the transparent
// index, are transparent; `transparent` is set when either occurs. A pixel index
// outside the colour table is an error.
TWPPictureResult<TWPImage> DecodeGif(TWPByteSpan bytes, const TWPPictureLimits& limits = {});

// Encodes one frame (GIF89a when transparent). Pixels with alpha below 128 become the
// transparent index; the others are treated as opaque.
TWPPictureResult<TWPBytes> EncodeGif(const TWPImage& image);

}  // namespace lumaro
