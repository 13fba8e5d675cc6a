// The program's settings in lumaro.ini: every section and key with its type and
// default, read and written one value per access through TWPIniFile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/WPIniFile.h"

namespace lumaro {

inline constexpr const char* kSecCommon = "Common";
inline constexpr const char* kSecEditor = "Editor";
inline constexpr const char* kSecDialogs = "Dialogs";
inline constexpr const char* kSecDefaults = "Defaults";
inline constexpr const char* kSecRecentFiles = "Recent files";
inline constexpr const char* kSecPDF = "PDF";

// [Editor]: the start settings of new document windows and the view options.
struct TEditorSettings {
  std::string DefaultFontName = "Arial";
  int DefaultFontSize = 11;
  uint32_t DefaultFontColor = 0x000000;  // 00BBGGRR
  uint32_t DefaultFontBGColor = 0xFFFFFF;
  bool DefaultFontBold = false;
  bool DefaultFontItalic = false;
  bool DefaultFontUnderline = false;
  bool DefaultStrikeout = false;
  bool Gutter = false;
  bool Wordwrap = false;
  int Scrollbars = 0;  // 0 both, 1 horizontal, 2 none, 3 vertical
  int Rulers = 0;      // same values
  bool GrayLines = true;
  bool EODLine = true;
  double Indent = 1.0;  // centimetres

  // The indent step in twips.
  int32_t IndentTwips() const;
  bool operator==(const TEditorSettings&) const = default;
};

// [PDF]: the PDF export dialog's defaults. Passwords are never stored here.
struct TPdfSettings {
  int Compression = 2;
  int Encryption = 1;
  int ShowMode = 2;
  bool CreateThumbs = true;
  int FontsMode = 0;
  std::string Author, Title, Subject, Keywords;
  bool Encrypt = false;
  int Enables = 0;
  int JPGQuality = 3;
  bool ShowInAcrobat = false;
  bool operator==(const TPdfSettings&) const = default;
};

// The frame's placement as stored in [Common] Formstate.
struct TFormState {
  int Flags = 0, ShowCmd = 1;
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  std::string ToString() const;
  // Only the seven-field form that starts with 200 is accepted.
  static std::optional<TFormState> Parse(const std::string& text);
  // Moves the rectangle inside a desktop of the given size when it reaches beyond
  // its right or bottom edge.
  void FitInto(int desktopWidth, int desktopHeight);
};

class TLumaroSettings {
 public:
  explicit TLumaroSettings(TWPIniFile ini) : ini_(std::move(ini)) {}
  TWPIniFile& Ini() { return ini_; }

  // [Common]
  std::string Version() const { return ini_.ReadString(kSecCommon, "Version", ""); }
  void SetVersion(const std::string& v) { ini_.WriteString(kSecCommon, "Version", v); }
  bool StartWithNewDoc() const { return ini_.ReadBool(kSecCommon, "StartWithNewDoc", false); }
  void SetStartWithNewDoc(bool v) { ini_.WriteBool(kSecCommon, "StartWithNewDoc", v); }
  int MenuStyle() const { return ini_.ReadInteger(kSecCommon, "MenuStyle", 1); }
  void SetMenuStyle(int v) { ini_.WriteInteger(kSecCommon, "MenuStyle", v); }
  bool ShowGaugeAtPDF(bool def) const { return ini_.ReadBool(kSecCommon, "ShowGaugeAtPDF", def); }
  void SetShowGaugeAtPDF(bool v) { ini_.WriteBool(kSecCommon, "ShowGaugeAtPDF", v); }
  // Clamped to 1..32.
  int MaxMRU() const;
  void SetMaxMRU(int v) { ini_.WriteInteger(kSecCommon, "MaxMRU", v); }
  std::optional<TFormState> FormState() const;
  void SetFormState(const TFormState& s) {
    ini_.WriteString(kSecCommon, "Formstate", s.ToString());
  }

  // [Editor], [PDF] as whole groups; writes happen key by key in the
  // preferences dialog's order.
  TEditorSettings Editor() const;
  void SetEditor(const TEditorSettings& e);
  TPdfSettings Pdf() const;
  void SetPdf(const TPdfSettings& p);

  // [Dialogs] / [Defaults] of the new-version dialog.
  bool NewVersionDontAsk() const { return ini_.ReadBool(kSecDialogs, "NewVersion", false); }
  void SetNewVersionDontAsk(bool v) { ini_.WriteBool(kSecDialogs, "NewVersion", v); }
  int NewVersionOption() const { return ini_.ReadInteger(kSecDefaults, "NewVersion", 2); }
  void SetNewVersionOption(int v) { ini_.WriteInteger(kSecDefaults, "NewVersion", v); }

  // [Recent files], most recent first, at most 16 kept.
  std::vector<std::string> RecentFiles() const { return ini_.ReadStringList(kSecRecentFiles); }
  void SetRecentFiles(const std::vector<std::string>& files);

 private:
  mutable TWPIniFile ini_;
};

// The recent-files list: most recent first, no duplicates, bounded length.
class TRecentFiles {
 public:
  explicit TRecentFiles(int maxCount = 5) : max_(maxCount < 1 ? 1 : maxCount) {}
  void SetMaxCount(int n);
  int MaxCount() const { return max_; }
  // Puts `path` first (moving it when already listed).
  void Add(const std::string& path);
  void Remove(const std::string& path);
  void Assign(const std::vector<std::string>& files);
  const std::vector<std::string>& Items() const { return items_; }

 private:
  int max_;
  std::vector<std::string> items_;
};

}  // namespace lumaro
