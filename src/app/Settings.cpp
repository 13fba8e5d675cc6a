// The program's settings.
#include "app/Settings.h"

#include <algorithm>
#include <sstream>

#include "platform/WPUnits.h"

namespace lumaro {

int32_t TEditorSettings::IndentTwips() const {
  return CmToTwips(Indent);
}

// The leading 200 is the tag that Parse demands. The default state gives "200,0,1,0,0,0,0".
std::string TFormState::ToString() const {
  std::ostringstream s;
  s << 200 << ',' << Flags << ',' << ShowCmd << ',' << Left << ',' << Top << ',' << Right << ','
    << Bottom;
  return s.str();
}

// Every comma-separated field must be a whole integer. For example "12px" fails the length check,
// and an empty field makes stoll throw; both cases give nullopt. The ±1000000 bound keeps each
// value within int before the casts below.
std::optional<TFormState> TFormState::Parse(const std::string& text) {
  std::vector<long long> fields;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    try {
      size_t used = 0;
      long long v = std::stoll(item, &used);
      if (used != item.size() || v < -1000000 || v > 1000000) return std::nullopt;
      fields.push_back(v);
    } catch (...) {
      return std::nullopt;
    }
  }
  // An empty string yields no fields and is rejected here, like any count other than seven or a
  // first field other than 200.
  if (fields.size() != 7 || fields[0] != 200) return std::nullopt;
  TFormState s;
  s.Flags = static_cast<int>(fields[1]);
  s.ShowCmd = static_cast<int>(fields[2]);
  s.Left = static_cast<int>(fields[3]);
  s.Top = static_cast<int>(fields[4]);
  s.Right = static_cast<int>(fields[5]);
  s.Bottom = static_cast<int>(fields[6]);
  return s;
}

// The rectangle is shifted, never resized, and by no more than Left or Top. For example, Left 1500
// and Right 2100 on a desktop 1920 wide shift by 180, giving 1320..1920. A rectangle wider than
// the desktop stops at Left 0 and still overhangs.
void TFormState::FitInto(int desktopWidth, int desktopHeight) {
  if (Right > desktopWidth) {
    int shift = std::min(Right - desktopWidth, Left);
    Left -= shift;
    Right -= shift;
  }
  if (Bottom > desktopHeight) {
    int shift = std::min(Bottom - desktopHeight, Top);
    Top -= shift;
    Bottom -= shift;
  }
}

int TLumaroSettings::MaxMRU() const {
  // A missing key gives 5; stored values outside 1..32 are clamped to the nearest bound.
  return std::clamp(ini_.ReadInteger(kSecCommon, "MaxMRU", 5), 1, 32);
}

std::optional<TFormState> TLumaroSettings::FormState() const {
  // A missing key reads as an empty string, which Parse rejects, so callers get nullopt.
  return TFormState::Parse(ini_.ReadString(kSecCommon, "Formstate", ""));
}

TEditorSettings TLumaroSettings::Editor() const {
  // d holds the defaults. Each value read from the file falls back to its default when it is
  // missing, empty or out of range, so Editor() always returns usable settings.
  TEditorSettings d, e;
  e.DefaultFontName = ini_.ReadString(kSecEditor, "DefaultFontName", d.DefaultFontName);
  if (e.DefaultFontName.empty()) e.DefaultFontName = d.DefaultFontName;
  e.DefaultFontSize = ini_.ReadInteger(kSecEditor, "DefaultFontSize", d.DefaultFontSize);
  // 1..255 matches the byte-sized size field that NewDocument fills from this value.
  if (e.DefaultFontSize < 1 || e.DefaultFontSize > 255) e.DefaultFontSize = d.DefaultFontSize;
  e.DefaultFontColor = ini_.ReadColor(kSecEditor, "DefaultFontColor", d.DefaultFontColor);
  e.DefaultFontBGColor = ini_.ReadColor(kSecEditor, "DefaultFontBGColor", d.DefaultFontBGColor);
  e.DefaultFontBold = ini_.ReadBool(kSecEditor, "DefaultFontBold", d.DefaultFontBold);
  e.DefaultFontItalic = ini_.ReadBool(kSecEditor, "DefaultFontItalic", d.DefaultFontItalic);
  e.DefaultFontUnderline =
      ini_.ReadBool(kSecEditor, "DefaultFontUnderline", d.DefaultFontUnderline);
  e.DefaultStrikeout = ini_.ReadBool(kSecEditor, "DefaultStrikeout", d.DefaultStrikeout);
  e.Gutter = ini_.ReadBool(kSecEditor, "Gutter", d.Gutter);
  e.Wordwrap = ini_.ReadBool(kSecEditor, "Wordwrap", d.Wordwrap);
  e.Scrollbars = ini_.ReadInteger(kSecEditor, "Scrollbars", d.Scrollbars);
  if (e.Scrollbars < 0 || e.Scrollbars > 3) e.Scrollbars = d.Scrollbars;
  e.Rulers = ini_.ReadInteger(kSecEditor, "Rulers", d.Rulers);
  if (e.Rulers < 0 || e.Rulers > 3) e.Rulers = d.Rulers;
  e.GrayLines = ini_.ReadBool(kSecEditor, "Gray lines", d.GrayLines);
  e.EODLine = ini_.ReadBool(kSecEditor, "EODLine", d.EODLine);
  // A value that does not parse gives the default (and never stops later keys).
  e.Indent = ini_.ReadFloat(kSecEditor, "Indent", d.Indent);
  // The negated test also rejects NaN, which fails both comparisons.
  if (!(e.Indent > 0 && e.Indent < 100)) e.Indent = d.Indent;
  return e;
}

// Values are written unchecked; Editor() corrects bad values on the next read.
void TLumaroSettings::SetEditor(const TEditorSettings& e) {
  ini_.WriteString(kSecEditor, "DefaultFontName", e.DefaultFontName);
  ini_.WriteInteger(kSecEditor, "DefaultFontSize", e.DefaultFontSize);
  ini_.WriteColor(kSecEditor, "DefaultFontColor", e.DefaultFontColor);
  ini_.WriteColor(kSecEditor, "DefaultFontBGColor", e.DefaultFontBGColor);
  ini_.WriteBool(kSecEditor, "DefaultFontBold", e.DefaultFontBold);
  ini_.WriteBool(kSecEditor, "DefaultFontItalic", e.DefaultFontItalic);
  ini_.WriteBool(kSecEditor, "DefaultFontUnderline", e.DefaultFontUnderline);
  ini_.WriteBool(kSecEditor, "DefaultStrikeout", e.DefaultStrikeout);
  ini_.WriteFloat(kSecEditor, "Indent", e.Indent);
  ini_.WriteBool(kSecEditor, "Gray lines", e.GrayLines);
  ini_.WriteBool(kSecEditor, "EODLine", e.EODLine);
  ini_.WriteInteger(kSecEditor, "Scrollbars", e.Scrollbars);
  ini_.WriteBool(kSecEditor, "Gutter", e.Gutter);
  ini_.WriteInteger(kSecEditor, "Rulers", e.Rulers);
  ini_.WriteBool(kSecEditor, "Wordwrap", e.Wordwrap);
}

TPdfSettings TLumaroSettings::Pdf() const {
  TPdfSettings d, p;
  // Out-of-range values are replaced by the default, not by the nearest bound: a stored
  // Compression of 7 becomes 2.
  auto clamp = [](int v, int lo, int hi, int def) { return v < lo || v > hi ? def : v; };
  p.Compression =
      clamp(ini_.ReadInteger(kSecPDF, "Compression", d.Compression), 0, 3, d.Compression);
  p.Encryption = clamp(ini_.ReadInteger(kSecPDF, "Encryption", d.Encryption), 0, 2, d.Encryption);
  p.ShowMode = clamp(ini_.ReadInteger(kSecPDF, "Show mode", d.ShowMode), 0, 3, d.ShowMode);
  p.CreateThumbs = ini_.ReadBool(kSecPDF, "Create thumbs", d.CreateThumbs);
  p.FontsMode = clamp(ini_.ReadInteger(kSecPDF, "Fonts mode", d.FontsMode), 0, 3, d.FontsMode);
  p.Author = ini_.ReadString(kSecPDF, "Author", "");
  p.Title = ini_.ReadString(kSecPDF, "Title", "");
  p.Subject = ini_.ReadString(kSecPDF, "Subject", "");
  p.Keywords = ini_.ReadString(kSecPDF, "Keywords", "");
  p.Encrypt = ini_.ReadBool(kSecPDF, "Encrypt", d.Encrypt);
  // Only the low four bits are kept: a stored 21 becomes 5.
  p.Enables = ini_.ReadInteger(kSecPDF, "Enables", d.Enables) & 15;
  p.JPGQuality = clamp(ini_.ReadInteger(kSecPDF, "JPGQuality", d.JPGQuality), 0, 5, d.JPGQuality);
  p.ShowInAcrobat = ini_.ReadBool(kSecPDF, "ShowInAcrobat", d.ShowInAcrobat);
  return p;
}

void TLumaroSettings::SetPdf(const TPdfSettings& p) {
  ini_.WriteInteger(kSecPDF, "Compression", p.Compression);
  ini_.WriteInteger(kSecPDF, "Encryption", p.Encryption);
  ini_.WriteInteger(kSecPDF, "Show mode", p.ShowMode);
  ini_.WriteBool(kSecPDF, "Create thumbs", p.CreateThumbs);
  ini_.WriteInteger(kSecPDF, "Fonts mode", p.FontsMode);
  ini_.WriteString(kSecPDF, "Author", p.Author);
  ini_.WriteString(kSecPDF, "Title", p.Title);
  ini_.WriteString(kSecPDF, "Subject", p.Subject);
  ini_.WriteString(kSecPDF, "Keywords", p.Keywords);
  ini_.WriteBool(kSecPDF, "Encrypt", p.Encrypt);
  ini_.WriteInteger(kSecPDF, "Enables", p.Enables);
  ini_.WriteInteger(kSecPDF, "JPGQuality", p.JPGQuality);
  ini_.WriteBool(kSecPDF, "ShowInAcrobat", p.ShowInAcrobat);
  // Passwords are never kept in the settings file; drop any an older file holds.
  ini_.DeleteKey(kSecPDF, "OwnerPW");
  ini_.DeleteKey(kSecPDF, "UserPW");
}

void TLumaroSettings::SetRecentFiles(const std::vector<std::string>& files) {
  // Only the first 16 entries are written, whatever the list's maximum length.
  std::vector<std::string> kept(
      files.begin(),
      files.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(files.size(), 16)));
  ini_.WriteStringList(kSecRecentFiles, kept);
}

void TRecentFiles::SetMaxCount(int n) {
  // Lowering the limit drops the oldest entries, from the end of the list.
  max_ = std::clamp(n, 1, 32);
  if (static_cast<int>(items_.size()) > max_) items_.resize(static_cast<size_t>(max_));
}

void TRecentFiles::Add(const std::string& path) {
  if (path.empty()) return;
  // Removing first is what keeps the list free of duplicates; the match is an exact,
  // case-sensitive string comparison.
  Remove(path);
  items_.insert(items_.begin(), path);
  if (static_cast<int>(items_.size()) > max_) items_.resize(static_cast<size_t>(max_));
}

void TRecentFiles::Remove(const std::string& path) {
  items_.erase(std::remove(items_.begin(), items_.end(), path), items_.end());
}

// Adding from the back leaves files[0] first. Duplicates keep their earliest position:
// {"a","b","a"} gives [a,b]. When there are more files than max_, only the first max_ survive.
void TRecentFiles::Assign(const std::vector<std::string>& files) {
  items_.clear();
  for (auto it = files.rbegin(); it != files.rend(); ++it) Add(*it);
}

}  // namespace lumaro
