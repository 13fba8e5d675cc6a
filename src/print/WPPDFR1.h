// PDF export: loads the PDF engine library (libpdfexport.so) by absolute path, hands
// it the export's options, lets the painter draw every page on a PDF canvas and
// writes the finished file through the atomic file writer, so a failed export
// leaves no half-written file and the old file in place.
#pragma once

#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/WPExceptions.h"

namespace lumaro {

class TWPRTFTextPaint;

// Raised for every failure of an export, with the message the user is shown.
class EWPPDFError : public EWPError {
 public:
  using EWPError::EWPError;
};

enum TWPPDFEncoding : uint8_t { wpEncodeNone, wpASCII85Encode, wpASCIIHexEncode };
enum TWPPDFCompression : uint8_t { wpCompressNone, wpCompressFlate, wpCompressRunlength };
enum TWPPDFPageMode : uint8_t { pwUseNone, wpUseOutlines, wpUseThumbs, wpFullScreen };
enum TWPPDFZoomMode : uint8_t {
  pwZoomDefault,
  pwZoomFitPage,
  pwZoomFitVertical,
  pwZoomFitHorizontal
};
enum TWPPDFFontMode : uint8_t {
  wpUseTrueTypeFonts,
  wpEmbedTrueTypeFonts,
  wpEmbedSymbolTrueTypeFonts,
  wpUseBase14Type1Fonts
};
enum TWPPDFJpegQuality : uint8_t {
  wpNoJPEG,
  wpJPEG_10,
  wpJPEG_25,
  wpJPEG_50,
  wpJPEG_75,
  wpJPEG_100
};

// Encryption bits.
inline constexpr uint32_t wpEncryptFile = 1;
inline constexpr uint32_t wpEnablePrinting = 2;
inline constexpr uint32_t wpEnableChanging = 4;
inline constexpr uint32_t wpEnableCopying = 8;
inline constexpr uint32_t wpEnableForms = 16;

struct TWPPDFInfo {
  std::string Author, Producer, Title, Subject, Keywords;
};

struct TWPPDFOptions {
  TWPPDFEncoding Encoding = wpEncodeNone;
  TWPPDFCompression Compression = wpCompressFlate;
  bool FastCompress = false;
  TWPPDFPageMode PageMode = pwUseNone;
  TWPPDFZoomMode ZoomMode = pwZoomDefault;
  TWPPDFFontMode FontMode = wpEmbedTrueTypeFonts;
  TWPPDFJpegQuality JpegQuality = wpJPEG_50;
  bool CreateThumbnails = false;
  uint32_t Encryption = 0;
  // Never stored; cleared by the export once handed over.
  std::string OwnerPassword, UserPassword;
  TWPPDFInfo Info;
};

// The options the settings' [PDF] section gives when it holds nothing: deflate,
// ASCII85, thumbnails shown and made, TrueType fonts, JPEG 50 %, no encryption.
TWPPDFOptions PDFDefaultOptions();

// What of the options a PDF honours only approximately, as a sentence for the
// dialog; empty when everything is honoured exactly.
std::string PDFOptionNotes(const TWPPDFOptions& options);

// The engine library beside the running executable.
std::filesystem::path WPDefaultPDFEngineFile();

class TWPPDFExport {
 public:
  // Absolute path of the engine library.
  std::filesystem::path EngineFile = WPDefaultPDFEngineFile();
  TWPPDFOptions Options;
  // Progress 0 at the start and after every page, 0..100.
  std::function<void(int position)> OnUpdateGauge;

  // Writes the pages first..last (0-based, clamped) of `doc` to `file`. Answers the
  // number of pages written; raises EWPPDFError or EWPFileError on failure, leaving
  // any file that was there untouched. Both passwords are cleared afterwards.
  int Export(TWPRTFTextPaint* doc, const std::filesystem::path& file, int first = 0,
             int last = INT_MAX);
};

}  // namespace lumaro
