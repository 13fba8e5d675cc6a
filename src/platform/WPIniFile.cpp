// The settings file: parsing, typed values, rewriting in place, and the settings folder.
#include "platform/WPIniFile.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/WPAtomicFile.h"
#include "platform/WPExceptions.h"
#include "platform/WPStream.h"
#include "platform/WPStrings.h"

namespace lumaro {

// The file is held as its lines, so a rewrite keeps every untouched line, comments included, byte
// for byte apart from the line ends.
struct TWPIniFile::Document {
  std::vector<std::string> lines;  // without line ends
  bool bom = false;                // starts with the UTF-8 byte-order mark
  // Only the first line end is looked at; a file with mixed ends is written back with one kind
  // throughout.
  bool crlf = false;               // the first line end is CR LF: all are written so
};

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// ASCII letters only; other bytes, including UTF-8, must match exactly.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

enum class LineKind { Other, Section, Key };

struct ParsedLine {
  LineKind kind = LineKind::Other;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, trimmed
};

// Comments, blank lines and lines that are neither a header nor "key=value" are Other.
ParsedLine ParseLine(std::string_view line) {
  // Examples: "  Width = 12 " is a Key named "Width" with value "12"; "[Main" with no ']' is
  // Other; "=5" is Other because the name is empty.
  ParsedLine p;
  std::string_view t = Trim(line);
  if (t.empty() || t.front() == ';' || t.front() == '#') return p;
  if (t.front() == '[') {
    size_t close = t.find(']');
    // Text after the first ']' is ignored, so "[A] x" is section A.
    if (close == std::string_view::npos) return p;
    p.kind = LineKind::Section;
    p.name = Trim(t.substr(1, close - 1));
    return p;
  }
  // Only the first '=' splits, so a value may itself hold '='.
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return p;
  p.name = Trim(t.substr(0, eq));
  if (p.name.empty()) return p;
  p.kind = LineKind::Key;
  p.value = Trim(t.substr(eq + 1));
  return p;
}

bool HasLineBreak(std::string_view s) {
  // The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
  return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos;
}

bool ValidSection(std::string_view s) {
  s = Trim(s);
  // A ']' is refused because ParseLine would cut the header name at it.
  return !s.empty() && !HasLineBreak(s) && s.find(']') == s.npos;
}

bool ValidKey(std::string_view k) {
  k = Trim(k);
  // A key is refused if it holds '=' (ParseLine splits at the first one) or starts with '[', ';'
  // or '#', which would turn its line into a header or a comment.
  return !k.empty() && !HasLineBreak(k) && k.find('=') == k.npos && k.front() != '[' &&
         k.front() != ';' && k.front() != '#';
}

// Where a section's lines are. A section named more than once has several parts.
struct SectionScan {
  std::vector<size_t> headers;  // header lines of every part
  std::vector<size_t> keys;     // key lines of every part
  size_t insertAt = 0;          // a new key goes here: after the first part's last key
};

// Every header sets or clears inside, so keys after another section's header are skipped until
// this section is named again. Example: "[A]", "x=1", "[B]", "[A]", "y=2" gives headers 0 and 3,
// keys 1 and 4, and insertAt 2.
SectionScan Scan(const std::vector<std::string>& lines, std::string_view section) {
  SectionScan scan;
  section = Trim(section);
  bool inside = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    ParsedLine p = ParseLine(lines[i]);
    if (p.kind == LineKind::Section) {
      inside = SameName(p.name, section);
      if (inside) {
        if (scan.headers.empty()) scan.insertAt = i + 1;
        scan.headers.push_back(i);
      }
    } else if (p.kind == LineKind::Key && inside) {
      // insertAt only follows keys of the first part; keys of later parts do not move it.
      if (scan.headers.size() == 1) scan.insertAt = i + 1;
      scan.keys.push_back(i);
    }
  }
  return scan;
}

void EraseLines(std::vector<std::string>& lines, std::vector<size_t> which) {
  // Erasing from the highest index down keeps the indices still to be erased valid.
  std::sort(which.begin(), which.end());
  for (auto it = which.rbegin(); it != which.rend(); ++it)
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*it));
}

void AppendSection(std::vector<std::string>& lines, std::string_view section) {
  // A blank separator is added unless the file is empty or already ends in a blank line.
  if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
  std::string header(1, '[');
  header += Trim(section);
  header += ']';
  lines.push_back(std::move(header));
}

std::string KeyLine(std::string_view key, std::string_view value) {
  // The key is trimmed and the value kept as given; reads return the value trimmed by ParseLine.
  return std::string(Trim(key)) + "=" + std::string(value);
}

// Accepts an optional sign and a '$' prefix for hexadecimal; nothing else may precede the digits,
// not even blanks.
bool ParseInteger(std::string_view s, int& out) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  bool hex = !s.empty() && s.front() == '$';
  if (hex) s.remove_prefix(1);
  if (s.empty()) return false;
  uint64_t value = 0;
  // Decimal reaches INT_MIN: "-2147483648" gives 0x80000000, within the negative limit, and
  // negating those bits leaves INT_MIN.
  const uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  for (char c : s) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (hex && Lower(c) >= 'a' && Lower(c) <= 'f')
      digit = Lower(c) - 'a' + 10;
    else
      return false;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Checked after every digit, so value never goes beyond 16 times the limit plus 15 and cannot
    // wrap in 64 bits.
    if (value > limit) return false;
  }
  // Hexadecimal is a 32-bit pattern: "$FFFFFFFF" is -1, as stored colours expect.
  uint32_t bits = static_cast<uint32_t>(value);
  // The sign applies to hexadecimal too: "-$10" gives -16.
  if (negative) bits = 0u - bits;
  out = static_cast<int32_t>(bits);
  return true;
}

bool ParseFloat(std::string_view s, double& out) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // from_chars refuses a leading '+', so one is stripped; a second, as in "++1", is refused here.
  if (s.empty() || s.front() == '+') return false;
  double value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole text must be consumed, and "inf" or "nan", which from_chars accepts, are refused by
  // isfinite.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return false;
  out = value;
  return true;
}

struct NamedColor {
  const char* name;
  uint32_t value;
};

// These entries are the high byte with an index in the low bits.
constexpr uint32_t kSystemColor = 0xFF000000u;

// Both directions scan this table in order; a value not listed is written as '$' and eight hex
// digits, and any name is matched without regard to case.
constexpr NamedColor kColorNames[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clScrollBar", kSystemColor | 0},
    {"clBackground", kSystemColor | 1},
    {"clActiveCaption", kSystemColor | 2},
    {"clInactiveCaption", kSystemColor | 3},
    {"clMenu", kSystemColor | 4},
    {"clWindow", kSystemColor | 5},
    {"clWindowFrame", kSystemColor | 6},
    {"clMenuText", kSystemColor | 7},
    {"clWindowText", kSystemColor | 8},
    {"clCaptionText", kSystemColor | 9},
    {"clActiveBorder", kSystemColor | 10},
    {"clInactiveBorder", kSystemColor | 11},
    {"clAppWorkSpace", kSystemColor | 12},
    {"clHighlight", kSystemColor | 13},
    {"clHighlightText", kSystemColor | 14},
    {"clBtnFace", kSystemColor | 15},
    {"clBtnShadow", kSystemColor | 16},
    {"clGrayText", kSystemColor | 17},
    {"clBtnText", kSystemColor | 18},
    {"clInactiveCaptionText", kSystemColor | 19},
    {"clBtnHighlight", kSystemColor | 20},
    {"cl3DDkShadow", kSystemColor | 21},
    {"cl3DLight", kSystemColor | 22},
    {"clInfoText", kSystemColor | 23},
    {"clInfoBk", kSystemColor | 24},
    {"clHotLight", kSystemColor | 26},
    {"clGradientActiveCaption", kSystemColor | 27},
    {"clGradientInactiveCaption", kSystemColor | 28},
    {"clMenuHighlight", kSystemColor | 29},
    {"clMenuBar", kSystemColor | 30},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
};

}  // namespace

// Example: 0x00123456 is not in the table and becomes "$00123456", which ParseInteger reads back
// to the same 32-bit pattern.
std::string WPColorToIniText(uint32_t color) {
  for (const auto& c : kColorNames)
    if (c.value == color) return c.name;
  char text[16];
  // 16 bytes hold '$', eight digits and the terminating NUL.
  std::snprintf(text, sizeof text, "$%08X", color);
  return text;
}

bool WPIniTextToColor(std::string_view text, uint32_t& color) {
  text = Trim(text);
  for (const auto& c : kColorNames) {
    if (SameName(text, c.name)) {
      color = c.value;
      return true;
    }
  }
  int value;
  // Goes through ParseInteger, so plain decimal is accepted too: "-1" gives 0xFFFFFFFF.
  if (!ParseInteger(text, value)) return false;
  color = static_cast<uint32_t>(value);
  return true;
}

bool TWPIniFile::Load(Document& doc) const {
  error_.clear();
  struct stat info {};
  // A missing file or folder on the path is an empty document, not an error; other stat failures
  // fall through, and ReadWholeFile reports them.
  if (::stat(path_.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) return true;
  std::string bytes;
  try {
    bytes = ReadWholeFile(path_);
  } catch (const EWPError& e) {
    error_ = e.what();
    return false;
  }
  std::string_view text = bytes;
  // A UTF-16 byte-order mark is refused, because the line and name parsing works on single bytes.
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    error_ =
        WPFormat(WPLoadStr("meCannotOpenFile"), path_.string()) + ": UTF-16 text is not supported";
    return false;
  }
  if (text.starts_with(kUtf8Bom)) {
    doc.bom = true;
    text.remove_prefix(kUtf8Bom.size());
  }
  size_t firstBreak = text.find_first_of("\r\n");
  doc.crlf = firstBreak != text.npos && text.substr(firstBreak, 2) == "\r\n";
  // Lines end at CR LF, LF or a lone CR; the last line may lack an end.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == text.npos) {
      doc.lines.emplace_back(text.substr(start));
      break;
    }
    doc.lines.emplace_back(text.substr(start, end - start));
    // Example: "a\r\nb\rc\n" gives "a", "b", "c"; a final line end adds no empty line, because the
    // loop stops at the end of the text.
    start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  return true;
}

bool TWPIniFile::Store(const Document& doc) {
  std::string bytes;
  // Every line, the last included, gets a line end, so a file whose last line had none gains one.
  if (doc.bom) bytes += kUtf8Bom;
  const std::string_view eol = doc.crlf ? "\r\n" : "\n";
  for (const auto& line : doc.lines) {
    bytes += line;
    bytes += eol;
  }
  try {
    // The whole text is built first and handed over in one call; on failure the message goes to
    // error_ and false is returned.
    WPWriteFileAtomic(path_, bytes);
  } catch (const EWPError& e) {
    error_ = e.what();
    return false;
  }
  return true;
}

// Each call reloads the file, so reads see changes made by others. The first matching key across
// all parts of the section wins.
bool TWPIniFile::Find(std::string_view section, std::string_view key, std::string& value) const {
  Document doc;
  if (!Load(doc)) return false;
  for (size_t i : Scan(doc.lines, section).keys) {
    ParsedLine p = ParseLine(doc.lines[i]);
    if (SameName(p.name, Trim(key))) {
      value = p.value;
      return true;
    }
  }
  return false;
}

std::string TWPIniFile::ReadString(std::string_view section, std::string_view key,
                                   std::string_view def) const {
  std::string value;
  return Find(section, key, value) ? value : std::string(def);
}

int TWPIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  std::string text;
  int value;
  // A value that does not parse gives def, the same as a missing one.
  return Find(section, key, text) && ParseInteger(text, value) ? value : def;
}

bool TWPIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  // Any non-zero integer is true; text such as "yes" is not an integer and gives def.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TWPIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
  std::string text;
  double value;
  return Find(section, key, text) && ParseFloat(text, value) ? value : def;
}

uint32_t TWPIniFile::ReadColor(std::string_view section, std::string_view key, uint32_t def) const {
  std::string text;
  uint32_t value;
  return Find(section, key, text) && WPIniTextToColor(text, value) ? value : def;
}

std::vector<std::string> TWPIniFile::ReadStringList(std::string_view section) const {
  std::vector<std::string> entries;
  Document doc;
  if (!Load(doc)) return entries;
  SectionScan scan = Scan(doc.lines, section);
  // Keys "0", "1", ... are compared exactly, and the list stops at the first missing or empty
  // entry, so entries after a gap are not read.
  for (int n = 0; n < kMaxListEntries; ++n) {
    const std::string key = std::to_string(n);
    auto it = std::find_if(scan.keys.begin(), scan.keys.end(),
                           [&](size_t i) { return ParseLine(doc.lines[i]).name == key; });
    if (it == scan.keys.end()) break;
    std::string_view value = ParseLine(doc.lines[*it]).value;
    if (value.empty()) break;
    entries.emplace_back(value);
  }
  return entries;
}

bool TWPIniFile::WriteString(std::string_view section, std::string_view key,
                             std::string_view value) {
  error_.clear();
  // Checked before loading, so a name or value that would corrupt the line structure never reaches
  // the file.
  if (!ValidSection(section) || !ValidKey(key) || HasLineBreak(value)) {
    error_ = "Cannot store [" + std::string(section) + "] " + std::string(key) + " in " +
             path_.string() + ": the name or value holds a line break or a reserved character";
    return false;
  }
  Document doc;
  if (!Load(doc)) return false;
  SectionScan scan = Scan(doc.lines, section);
  for (size_t i : scan.keys) {
    ParsedLine p = ParseLine(doc.lines[i]);
    if (SameName(p.name, Trim(key))) {
      // An unchanged value needs no write and returns success.
      if (p.value == Trim(value)) return true;
      // The name keeps its stored spelling; only the value is replaced.
      doc.lines[i] = KeyLine(p.name, value);
      return Store(doc);
    }
  }
  if (scan.headers.empty()) {
    AppendSection(doc.lines, section);
    doc.lines.push_back(KeyLine(key, value));
  } else {
    // insertAt is after the first part's last key, or right after its header when that part has no
    // keys.
    doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(scan.insertAt),
                     KeyLine(key, value));
  }
  return Store(doc);
}

bool TWPIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool TWPIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

bool TWPIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  // A non-finite number is refused, because ParseFloat would not read it back.
  if (!std::isfinite(value)) {
    error_ = "Cannot store a number that is not finite in " + path_.string();
    return false;
  }
  char text[64];
  // to_chars without a format writes the shortest text that reads back to the same double; 64
  // bytes are more than any such text needs.
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return WriteString(section, key, std::string_view(text, static_cast<size_t>(end - text)));
}

bool TWPIniFile::WriteColor(std::string_view section, std::string_view key, uint32_t value) {
  return WriteString(section, key, WPColorToIniText(value));
}

bool TWPIniFile::WriteStringList(std::string_view section,
                                 const std::vector<std::string>& entries) {
  error_.clear();
  if (!ValidSection(section)) {
    error_ = "Cannot store section [" + std::string(section) + "] in " + path_.string();
    return false;
  }
  Document doc;
  if (!Load(doc)) return false;
  SectionScan scan = Scan(doc.lines, section);
  // The list takes the place of the first part's keys (or follows its header); every
  // dropped line lies at or after that place, so it stays valid.
  size_t at = 0;
  if (!scan.headers.empty()) {
    // The first part has keys exactly when Scan moved insertAt past the line after its header.
    const bool firstPartHasKeys = scan.insertAt > scan.headers.front() + 1;
    // The list goes where the first part's first key was.
    at = firstPartHasKeys ? scan.keys.front() : scan.headers.front() + 1;
  }
  std::vector<size_t> drop = scan.keys;
  // The headers of later parts are dropped too, so the section ends up as one part; comments and
  // other lines in those parts stay.
  if (!scan.headers.empty()) drop.insert(drop.end(), scan.headers.begin() + 1, scan.headers.end());
  EraseLines(doc.lines, drop);
  if (scan.headers.empty()) {
    AppendSection(doc.lines, section);
    // A new section goes at the end of the file, with the list right after its header.
    at = doc.lines.size();
  }
  std::vector<std::string> keyLines;
  for (const auto& entry : entries) {
    // At most kMaxListEntries are written; entries with line breaks are skipped and the numbering
    // stays contiguous: "a", "b\nc", "d" become 0=a and 1=d.
    if (static_cast<int>(keyLines.size()) == kMaxListEntries) break;
    if (HasLineBreak(entry)) continue;
    keyLines.push_back(KeyLine(std::to_string(keyLines.size()), entry));
  }
  doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(at), keyLines.begin(),
                   keyLines.end());
  return Store(doc);
}

bool TWPIniFile::DeleteKey(std::string_view section, std::string_view key) {
  Document doc;
  if (!Load(doc)) return false;
  std::vector<size_t> drop;
  for (size_t i : Scan(doc.lines, section).keys)
    if (SameName(ParseLine(doc.lines[i]).name, Trim(key))) drop.push_back(i);
  // Nothing matched: success without a write.
  if (drop.empty()) return true;
  // The key is removed from every part of the section.
  EraseLines(doc.lines, drop);
  return Store(doc);
}

bool TWPIniFile::EraseSection(std::string_view section) {
  Document doc;
  if (!Load(doc)) return false;
  SectionScan scan = Scan(doc.lines, section);
  if (scan.headers.empty()) return true;
  std::vector<size_t> drop = scan.keys;
  // The headers and keys of every part go; comment and other lines inside the section stay.
  drop.insert(drop.end(), scan.headers.begin(), scan.headers.end());
  EraseLines(doc.lines, drop);
  return Store(doc);
}

bool TWPIniFile::SectionExists(std::string_view section) const {
  Document doc;
  return Load(doc) && !Scan(doc.lines, section).headers.empty();
}

bool TWPIniFile::ValueExists(std::string_view section, std::string_view key) const {
  std::string value;
  return Find(section, key, value);
}

std::vector<std::string> TWPIniFile::ReadSections() const {
  std::vector<std::string> names;
  Document doc;
  if (!Load(doc)) return names;
  for (const auto& line : doc.lines) {
    ParsedLine p = ParseLine(line);
    if (p.kind != LineKind::Section) continue;
    // Names differing only in case are listed once, in the spelling first met.
    if (std::none_of(names.begin(), names.end(),
                     [&](const auto& n) { return SameName(n, p.name); }))
      names.emplace_back(p.name);
  }
  return names;
}

std::vector<std::string> TWPIniFile::ReadSectionKeys(std::string_view section) const {
  std::vector<std::string> names;
  Document doc;
  if (!Load(doc)) return names;
  for (size_t i : Scan(doc.lines, section).keys) {
    std::string_view name = ParseLine(doc.lines[i]).name;
    if (std::none_of(names.begin(), names.end(), [&](const auto& n) { return SameName(n, name); }))
      names.emplace_back(name);
  }
  return names;
}

std::filesystem::path WPChooseConfigDir(std::string_view override,
                                        const std::filesystem::path& exeDir, bool exeDirWritable,
                                        std::string_view xdgConfigHome, std::string_view home) {
  // Order of choice: the override, then the executable's folder when writable, then an absolute
  // XDG_CONFIG_HOME with "lumaro" appended, then HOME/.config/lumaro, else an empty path.
  if (!override.empty()) return std::filesystem::path(override);
  if (!exeDir.empty() && exeDirWritable) return exeDir;
  // The XDG rules ignore a relative XDG_CONFIG_HOME.
  if (!xdgConfigHome.empty() && xdgConfigHome.front() == '/')
    return std::filesystem::path(xdgConfigHome) / "lumaro";
  if (!home.empty()) return std::filesystem::path(home) / ".config" / "lumaro";
  return {};
}

std::filesystem::path WPConfigDir() {
  auto env = [](const char* name) -> std::string_view {
    const char* value = std::getenv(name);
    return value ? value : "";
  };
  std::error_code ec;
  // On Linux /proc/self/exe links to the running executable; if reading it fails, ec is set and
  // the folder is not used.
  std::filesystem::path exeDir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  bool exeDirWritable = !ec && !exeDir.empty() && ::access(exeDir.c_str(), W_OK) == 0;
  std::string home(env("HOME"));
  if (home.empty()) {
    // With HOME unset or empty, the home folder comes from the password database entry of the
    // current user.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  std::filesystem::path dir = WPChooseConfigDir(env("LUMARO_CONFIG_DIR"), exeDir, exeDirWritable,
                                                env("XDG_CONFIG_HOME"), home);
  // A failure to create the folder shows only in ec; the chosen path is returned either way.
  if (!dir.empty()) std::filesystem::create_directories(dir, ec);
  return dir;
}

}  // namespace lumaro
