// Associates RTF documents with Lumaro for the current user: a desktop entry and the
// default-application entries of the MIME types, under the user's XDG folders only.
#pragma once

#include <filesystem>
#include <string>

namespace lumaro {

struct TAssociationPaths {
  std::filesystem::path DesktopFile;   // …/applications/lumaro.desktop
  std::filesystem::path MimeAppsList;  // …/mimeapps.list
};

// From XDG_DATA_HOME (default ~/.local/share) and XDG_CONFIG_HOME (default ~/.config);
// relative values are ignored as the XDG rules say. Empty paths when HOME is unknown.
TAssociationPaths UserAssociationPaths();

// The desktop entry's Exec line for `exe`: the quoted program followed by ` open %f`.
std::string DesktopExecLine(const std::filesystem::path& exe);

// Writes the desktop entry for `exe` and makes it the default application of
// application/rtf and text/rtf, keeping everything else in mimeapps.list. Answers false
// with `error` set on failure.
bool AssociateRtf(const std::filesystem::path& exe, const TAssociationPaths& paths,
                  std::string& error);

}  // namespace lumaro
