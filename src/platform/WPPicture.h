// Picture codecs as one entry point: format sniffing, header-only sizes, decoding by
// sniffed format, and the guarded file loader for linked pictures. The per-format
// codecs are declared in the headers included here.
#pragma once

#include <filesystem>

#include "platform/WPPictureBmp.h"
#include "platform/WPPictureGif.h"
#include "platform/WPPictureJpeg.h"
#include "platform/WPPictureMeta.h"
#include "platform/WPPicturePng.h"
#include "platform/WPPictureTypes.h"

namespace lumaro {

// Tells the format from the first bytes; Unknown when nothing matches.
TWPPictureFormat SniffPictureFormat(TWPByteSpan bytes);
// A short upper-case name for messages and data types: "JPEG", "PNG", "GIF", "BMP",
// "DIB", "WMF", "EMF", "unknown".
const char* PictureFormatName(TWPPictureFormat format);

// Header-only size of a JPEG, PNG, GIF, BMP or DIB; metafiles answer an error (see
// ReadMetafileSize). The limits apply as for decoding.
TWPPictureResult<TWPPictureInfo> ReadPictureInfo(TWPByteSpan bytes,
                                                 const TWPPictureLimits& limits = {});

// Sniffs and decodes a JPEG, PNG, GIF, BMP or DIB. Metafiles are not decoded.
TWPPictureResult<TWPImage> DecodePicture(TWPByteSpan bytes, const TWPPictureLimits& limits = {});

// Reads a linked picture file: only a regular file (after following links), at most
// maxBytes long. Devices, pipes, folders and larger files answer an error. This is the
// only place where the picture code touches the file system.
TWPPictureResult<TWPBytes> LoadPictureFile(const std::filesystem::path& path,
                                           size_t maxBytes = kMaxPictureFileBytes);

}  // namespace lumaro
