// LibreOffice's headless conversion to RTF, the one path by which both the window's
// import converters and the headless converter read foreign documents (.doc, .docx,
// .odt, ...). No Qt: the converter runs it from several threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

// A kind of document LibreOffice turns into RTF, with its extensions (lower case, no dot).
struct TSofficeFormat {
  const char* Name;
  std::vector<const char*> Extensions;
};

// The formats offered through LibreOffice, in the order they are tried.
const std::vector<TSofficeFormat>& SofficeFormats();

// Whether one of SofficeFormats lists the extension (".DOCX", any case, with its dot).
bool SofficeReadsExtension(std::string_view dottedExtension);

// Converted output larger than this is refused (bytes).
inline constexpr int64_t kMaxConvertedSize = int64_t{512} << 20;

// `soffice` found on the PATH, or empty.
std::filesystem::path FindSoffice();

// Runs `program --headless --convert-to rtf --outdir DIR FILE` without a shell, into a
// private temporary folder (mode 0700, also holding its own user profile, so a running
// LibreOffice is not disturbed) that is removed afterwards, with standard input and
// output on /dev/null. The program and the helpers it starts run in a process group of
// their own, killed when `timeLimit` runs out. On success `rtf` holds the converted
// document; on failure `message` says why (one of the text converter messages).
bool SofficeToRtf(const std::filesystem::path& program, const std::filesystem::path& file,
                  std::chrono::milliseconds timeLimit, std::string& rtf, std::string& message);

}  // namespace lumaro
