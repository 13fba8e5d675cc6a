// The headless converter: lumaro --convert-to FORMAT [--outdir DIR] [--key-phrase-file F] FILE...
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace lumaro {

// Runs the converter on the arguments after the program name. Answers the exit
// code: 0 when every file converted, 1 when some failed, 2 for usage errors.
// Errors go to `err` as "lumaro: FILE: reason" lines.
int RunConverter(const std::vector<std::string>& args, std::FILE* err);

// The bytes of a key-phrase file (at most 64 KiB). Raises EWPFileError.
std::string ReadKeyPhraseFile(const std::filesystem::path& file);

// Whether the arguments ask for the converter.
bool WantsConverter(const std::vector<std::string>& args);

}  // namespace lumaro
