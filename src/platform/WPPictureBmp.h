// Bitmaps: BMP files, packed DIBs as RTF's \dibitmap carries them, and device-dependent
// bitmaps as RTF's \wbitmap carries them. Decoding checks every offset against the
// data; encoding writes uncompressed 24-bit (or 32-bit with alpha) bitmaps.
#pragma once

#include "platform/WPPictureTypes.h"

namespace lumaro {

// A BMP file: 14-byte file header, info header, palette, bits. Handles core (OS/2 1.x)
// headers and info headers up to version 5; 1, 4, 8, 16, 24 and 32 bits per pixel;
// uncompressed, bit fields, RLE8 and RLE4; bottom-up and top-down rows. Pixels that RLE
// data skips are transparent. A palette index outside the colour table, or an RLE run
// or delta that leaves the bitmap, is an error.
TWPPictureResult<TWPImage> DecodeBmp(TWPByteSpan bytes, const TWPPictureLimits& limits = {});
// A packed DIB: the same without the file header; the bits follow the info header,
// the bit-field masks (when separate) and the colour table.
TWPPictureResult<TWPImage> DecodeDib(TWPByteSpan bytes, const TWPPictureLimits& limits = {});

// Header-only size of a BMP file or packed DIB (biXPelsPerMeter gives the dpi).
TWPPictureResult<TWPPictureInfo> ReadBmpInfo(TWPByteSpan bytes,
                                             const TWPPictureLimits& limits = {});
TWPPictureResult<TWPPictureInfo> ReadDibInfo(TWPByteSpan bytes,
                                             const TWPPictureLimits& limits = {});

// The numbers RTF gives for a \wbitmap group.
struct TWPDeviceBitmapParams {
  int width = 0;         // \picw, pixels
  int height = 0;        // \pich, pixels
  int widthBytes = 0;    // \wbmwidthbytes; 0 = rows padded to 16 bits
  int bitsPerPixel = 1;  // \wbmbitspixel: 1, 4, 8, 16, 24 or 32
  int planes = 1;        // \wbmplanes; only single-plane bitmaps are supported
};

// Decodes a device-dependent bitmap: rows top to bottom, widthBytes apart. Such a
// bitmap has no colour table: 1 bit is black (0) and white (1), 4 bits use the 16
// standard VGA colours, 8 bits are read as 3-3-2 RGB, 16 bits as 5-5-5.
TWPPictureResult<TWPImage> DecodeDeviceBitmap(const TWPDeviceBitmapParams& params, TWPByteSpan bits,
                                              const TWPPictureLimits& limits = {});

struct TWPBmpEncodeOptions {
  // false: 24 bits per pixel, translucent pixels blended over white.
  // true: 32 bits per pixel with an alpha mask (BITMAPV4HEADER, bit fields).
  bool keepAlpha = false;
};

// A BMP file (bottom-up rows, biXPelsPerMeter from the image's dpi when set).
TWPPictureResult<TWPBytes> EncodeBmp(const TWPImage& image,
                                     const TWPBmpEncodeOptions& options = {});
// The same bitmap as a packed DIB: the BMP file without its 14-byte file header.
TWPPictureResult<TWPBytes> EncodeDib(const TWPImage& image,
                                     const TWPBmpEncodeOptions& options = {});

}  // namespace lumaro
