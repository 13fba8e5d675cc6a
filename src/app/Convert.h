// The headless converter: lumaro --convert-to FORMAT [--outdir DIR] [--key-phrase-file F] FILE...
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

// Runs the converter on the arguments after the program name. Answers the exit
// status above. Errors go to `err` as "lumaro: FILE: reason" lines; repairs and
// losses of damaged files as "lumaro: FILE: warning: ..." lines.
int RunConverter(const std::vector<std::string>& args, std::FILE* err);

// The bytes of a key-phrase file (at most 64 KiB). Raises EWPFileError.
std::string ReadKeyPhraseFile(const std::filesystem::path& file);

// Whether the arguments ask for the converter.
bool WantsConverter(const std::vector<std::string>& args);

}  // namespace lumaro
