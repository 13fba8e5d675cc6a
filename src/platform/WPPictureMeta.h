// Metafiles are kept as bytes and never decoded; this reads the size they declare so
// their objects know their natural size and can paint a placeholder.
#pragma once

#include "platform/WPPictureTypes.h"

namespace lumaro {

struct TWPMetafileSize {
  TWPPictureFormat format = TWPPictureFormat::Unknown;  // Wmf or Emf
  // A WMF behind a placeable header (key 9AC6CDD7h). Its 22-byte header precedes the
  // plain metafile; RTF stores the plain metafile without it.
  bool placeable = false;
  // A WMF behind 22 zero bytes, as an RTF reader stores \wmetafile data.
  bool zeroPrefixed = false;
  // Whether the file declares a size. A plain WMF does not: the caller takes the
  // size from elsewhere (RTF's \picw and \pich).
  bool hasSize = false;
  // Placeable WMF: the bounding box in metafile units, and unitsPerInch.
  // EMF: rclFrame in hundredths of a millimetre, and unitsPerInch = 2540.
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t unitsPerInch = 0;
  // The size in hundredths of a millimetre and in twips, rounded; 0 without a size.
  int32_t widthHmm = 0, heightHmm = 0;
  int32_t widthTwips = 0, heightTwips = 0;
};

// Reads the header of a WMF (placeable, plain, or behind 22 zero bytes) or an EMF.
// Bytes that are neither answer an error.
TWPPictureResult<TWPMetafileSize> ReadMetafileSize(TWPByteSpan bytes);

}  // namespace lumaro
