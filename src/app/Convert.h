// The headless converter: lumaro --convert-to FORMAT [--outdir DIR] [--jobs N] FILE...
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace lumaro {

// Exit statuses of the converter.
enum : int {
  kConvertOK = 0,                // every file written; nothing lost (repairs print warnings)
  kConvertFailed = 1,            // some file failed; nothing was written for it
  kConvertTextMayBeMissing = 2,  // every file written, but some were damaged and text
                                 // may be missing from what was written
  kConvertUsage = 3,             // the command line was wrong; nothing was done
};

class TWPRTFTextPaint;

// Writes every page of a laid-out document as DIR/STEM-N.png; answers the number of
// pages written, 0 with `error` set on failure (WritePagePngs, which needs Qt).
using TPagePictureWriter = int (*)(TWPRTFTextPaint& doc, const std::filesystem::path& dir,
                                   const std::string& stem, int dpi, std::string* error);

// Runs the converter on the arguments after the program name. Answers the exit
// status above. Errors go to `err` as "lumaro: FILE: reason" lines; repairs and
// losses of damaged files as "lumaro: FILE: warning: ..." lines.
// `pictures` writes the png format; without it that format is refused.
int RunConverter(const std::vector<std::string>& args, std::FILE* err,
                 TPagePictureWriter pictures = nullptr);

// The bytes of a key-phrase file (at most 64 KiB). Raises EWPFileError.
std::string ReadKeyPhraseFile(const std::filesystem::path& file);

// Whether the arguments ask for the converter.
bool WantsConverter(const std::vector<std::string>& args);

// Whether they ask for a format that only the GUI libraries write (png).
bool ConverterNeedsGui(const std::vector<std::string>& args);

}  // namespace lumaro
