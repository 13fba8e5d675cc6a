// The per-user RTF association.
#include "app/FileAssociation.h"

#include <cstdlib>

#include "platform/WPAtomicFile.h"
#include "platform/WPExceptions.h"
#include "platform/WPIniFile.h"

namespace lumaro {

namespace fs = std::filesystem;

namespace {

// Answers the variable's value when it is set, non-empty and absolute, else HOME joined with the
// fallback, else an empty path. For example, XDG_DATA_HOME="share" (relative) with HOME=/home/u
// gives /home/u/.local/share.
fs::path XdgDir(const char* var, const char* fallbackUnderHome) {
  const char* v = std::getenv(var);
  if (v && *v && fs::path(v).is_absolute()) return fs::path(v);
  const char* home = std::getenv("HOME");
  if (!home || !*home) return {};
  return fs::path(home) / fallbackUnderHome;
}

}  // namespace

TAssociationPaths UserAssociationPaths() {
  TAssociationPaths p;
  const fs::path data = XdgDir("XDG_DATA_HOME", ".local/share");
  const fs::path config = XdgDir("XDG_CONFIG_HOME", ".config");
  // A path stays empty when its base is unknown, and AssociateRtf then refuses before writing
  // anything.
  if (!data.empty()) p.DesktopFile = data / "applications" / "lumaro.desktop";
  if (!config.empty()) p.MimeAppsList = config / "mimeapps.list";
  return p;
}

std::string DesktopExecLine(const std::filesystem::path& exe) {
  // Inside a quoted Exec argument, ", `, $ and \ are escaped with a backslash; the desktop
  // file's own string escaping then doubles every backslash.
  std::string quoted = "\"";
  for (char c : exe.string()) {
    // For a '$' in the path the line gets two backslash characters and then the '$', so "/opt/a$b"
    // is written as "/opt/a\\$b".
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += "\\\\";
    // '%' starts a field code in Exec, so a literal one is written as "%%" and gets no
    // backslashes.
    if (c == '%') {
      quoted += "%%";
      continue;
    }
    quoted += c;
  }
  quoted += "\"";
  return quoted + " open %f";
}

bool AssociateRtf(const std::filesystem::path& exe, const TAssociationPaths& paths,
                  std::string& error) {
  if (paths.DesktopFile.empty() || paths.MimeAppsList.empty()) {
    error = "The home folder is not known";
    return false;
  }
  // A line break in the path would end the Exec line and begin another key in the entry.
  if (exe.string().find_first_of("\r\n") != std::string::npos) {
    error = "The program's path cannot be written into a desktop entry";
    return false;
  }
  try {
    std::error_code ec;
    // The error code is not checked, so a folder that could not be made is not reported at this
    // point.
    fs::create_directories(paths.DesktopFile.parent_path(), ec);
    fs::create_directories(paths.MimeAppsList.parent_path(), ec);
    const std::string entry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Lumaro\n"
        "Comment=Lumaro document\n"
        "Exec=" +
        DesktopExecLine(exe) +
        "\n"
        "Icon=lumaro\n"
        "Terminal=false\n"
        "NoDisplay=false\n"
        "Categories=Office;WordProcessor;\n"
        "MimeType=application/rtf;text/rtf;\n";
    WPWriteFileAtomic(paths.DesktopFile, entry);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  // The desktop entry is written before mimeapps.list, so a failure here leaves the entry in place
  // but not made the default.
  TWPIniFile mime(paths.MimeAppsList);
  const std::string name = paths.DesktopFile.filename().string();
  // The key names the entry by its file name, "lumaro.desktop". Because of ||, a failure on
  // application/rtf means text/rtf is never tried.
  if (!mime.WriteString("Default Applications", "application/rtf", name) ||
      !mime.WriteString("Default Applications", "text/rtf", name)) {
    error = mime.LastError();
    return false;
  }
  return true;
}

}  // namespace lumaro
