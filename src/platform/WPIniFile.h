// The settings file: an INI file read and written one value per access, with typed
// reads that fall back to defaults, and the rule that finds the settings folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

// An INI file on disk. Each call opens the file, does one operation and closes it, so
// several objects (or programs) may use the same file. A missing file reads as empty.
//
// Section and key names compare without regard to ASCII case and without surrounding
// blanks; values are trimmed of surrounding blanks. Where a section name occurs more than
// once its parts count as one section; the first occurrence of a key wins.
//
// A write rewrites the whole file through a temporary file and a rename (TWPAtomicFile),
// keeping every line it does not change (comments, blank lines, unknown keys, odd lines)
// in its place, with the file's line ends and UTF-8 byte-order mark. A file that exists
// but cannot be read is never overwritten.
//
// Reads never fail: an unreadable file, a missing key or a value that does not parse as
// the type asked for gives the default. Writes answer false on failure. LastError() holds
// the reason of the last failed or unreadable access, empty after a successful one.
class TWPIniFile {
 public:
  // Keys of a string list section are "0", "1", …; at most this many are read or written.
  static constexpr int kMaxListEntries = 16;

  explicit TWPIniFile(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& FileName() const { return path_; }
  const std::string& LastError() const { return error_; }

  // Text as stored.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;
  // Decimal, or hexadecimal after "$" (up to eight digits, taken as 32 bits), either with
  // an optional sign.
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  // An integer; any non-zero value is true.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;
  // A decimal number with "." as separator whatever the locale; also "1e3" forms.
  double ReadFloat(std::string_view section, std::string_view key, double def) const;
  // A colour name ("clRed", "clBtnFace") or a number as ReadInteger reads it; see
  // WPColorToIniText for the values.
  uint32_t ReadColor(std::string_view section, std::string_view key, uint32_t def) const;
  // Keys "0", "1", … in order up to the first absent or empty one.
  std::vector<std::string> ReadStringList(std::string_view section) const;

  // Values holding a line break cannot be stored and are refused.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInteger(std::string_view section, std::string_view key, int value);
  // Written as "1" or "0".
  bool WriteBool(std::string_view section, std::string_view key, bool value);
  // The shortest text that reads back as the same number ("1", "1.5"); not finite: refused.
  bool WriteFloat(std::string_view section, std::string_view key, double value);
  bool WriteColor(std::string_view section, std::string_view key, uint32_t value);
  // Replaces the section's keys by "0", "1", … in list order (at most kMaxListEntries);
  // entries holding a line break are left out. Other lines of the section stay.
  bool WriteStringList(std::string_view section, const std::vector<std::string>& entries);

  // Removes every occurrence of the key in the section.
  bool DeleteKey(std::string_view section, std::string_view key);
  // Removes the section's headers and keys; comments and odd lines in it stay.
  bool EraseSection(std::string_view section);

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // Section names in file order, each once, spelled as first found.
  std::vector<std::string> ReadSections() const;
  // The section's key names in file order, each once, spelled as first found.
  std::vector<std::string> ReadSectionKeys(std::string_view section) const;

 private:
  struct Document;
  bool Load(Document& doc) const;
  bool Store(const Document& doc);
  // Reads the value of a key; false when absent or the file is unreadable.
  bool Find(std::string_view section, std::string_view key, std::string& value) const;

  std::filesystem::path path_;
  mutable std::string error_;
};

// Colours are 32-bit values 0x00BBGGRR, system colours 0xFF0000nn (nn the system colour's
// index), clNone 0x1FFFFFFF and clDefault 0x20000000. The text is the colour's name when it
// has one ("clRed", "clBtnFace"), otherwise "$" and eight upper-case hexadecimal digits.
std::string WPColorToIniText(uint32_t color);
// Reads a colour name (any case) or a number; false when the text is neither.
bool WPIniTextToColor(std::string_view text, uint32_t& color);

// The folder of "lumaro.ini" and "toolbars.ini" from the given facts: `override` when not
// empty; else `exeDir` when `exeDirWritable`; else `xdgConfigHome`/lumaro when that is an
// absolute path; else `home`/.config/lumaro. Empty when none of these is known.
std::filesystem::path WPChooseConfigDir(std::string_view override,
                                        const std::filesystem::path& exeDir, bool exeDirWritable,
                                        std::string_view xdgConfigHome, std::string_view home);

// The settings folder of this process, from LUMARO_CONFIG_DIR, the executable's folder,
// XDG_CONFIG_HOME and HOME as WPChooseConfigDir describes; created when missing. Empty
// when no folder can be determined (settings then read as defaults and writes fail).
std::filesystem::path WPConfigDir();

}  // namespace lumaro
