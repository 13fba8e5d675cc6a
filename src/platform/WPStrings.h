// The process-wide message table: named engine texts with English defaults that
// an application may replace (localisation). Parts of the engine quote them by name.
#pragma once

#include <string>
#include <string_view>

namespace lumaro {

// One entry of the message table.
struct TWPVCLString {
  const char* Name;
  const char* Default;
};

// The text of the entry `name`; an unknown name answers the name itself.
std::string WPLoadStr(std::string_view name);

// Replaces the text of an entry (adds it when unknown).
void WPSetStr(std::string_view name, std::string_view text);

// Restores every entry to its English default.
void WPResetStrings();

// Replaces the first "%s" in `pattern` by `arg` (the engine's message formatting).
std::string WPFormat(std::string_view pattern, std::string_view arg);

// The system's own text for an errno value ("No space left on device"), safe to call
// from several threads.
std::string WPSystemError(int error);

// A file error as the engine reports it: the entry's text with the path in place of
// "%s", then ": " and the system's reason when `error` is not 0
// ("Error writing file /tmp/doc.rtf: No space left on device").
std::string WPFileErrorText(std::string_view entry, std::string_view path, int error);

}  // namespace lumaro
