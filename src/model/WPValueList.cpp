// Value lines of a paragraph style.
#include "model/WPValueList.h"

#include "platform/WPExceptions.h"
#include "platform/WPStrings.h"

namespace lumaro {

// Only the bytes a to z change, so bytes of multibyte UTF-8 characters pass through as they are.
std::string WPAsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string WPAsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Folds each byte to ASCII upper case before comparing, so "Font" and "FONT" match, while "é" and
// "É" do not.
bool WPSameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Only spaces and tabs count as blanks; a text of blanks only gives an empty view.
std::string_view WPTrimBlanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

std::string_view TWPValueList::KeyOf(std::string_view line) {
  size_t eq = line.find('=');
  // A line without "=" is all key, so " Size = 12" gives "Size" and " Size " gives "Size" too.
  return WPTrimBlanks(eq == std::string_view::npos ? line : line.substr(0, eq));
}

std::string_view TWPValueList::ValueOf(std::string_view line) {
  size_t eq = line.find('=');
  // The value is neither trimmed nor split again, so "a=b=c" gives "b=c".
  return eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
}

std::string TWPValueList::Sanitize(std::string line) {
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  // CR and LF are replaced first, so "\r[x" becomes " [x" and is accepted.
  if (!line.empty() && line[0] == '[') throw EWPEngineModeError(WPLoadStr("meStyleSyntax"));
  return line;
}

int TWPValueList::IndexOfKey(std::string_view key) const {
  key = WPTrimBlanks(key);
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].find('=') != std::string::npos && WPSameText(KeyOf(lines_[i]), key))
      return static_cast<int>(i);
  return -1;
}

std::string TWPValueList::GetValue(std::string_view key) const {
  int i = IndexOfKey(key);
  return i < 0 ? std::string() : std::string(ValueOf(lines_[static_cast<size_t>(i)]));
}

void TWPValueList::SetValue(std::string_view key, std::string_view value) {
  key = WPTrimBlanks(key);
  if (key.empty() || key.find('=') != std::string_view::npos || key[0] == '[')
    throw EWPEngineModeError(WPLoadStr("meStyleSyntax"));
  // An empty value removes the key instead of storing "key=".
  if (value.empty()) {
    DeleteValue(key);
    return;
  }
  std::string line = Sanitize(std::string(key) + "=" + std::string(value));
  int i = IndexOfKey(key);
  // Only the first matching line is replaced; later duplicates stay but are never read by
  // GetValue.
  if (i < 0)
    lines_.push_back(std::move(line));
  else
    lines_[static_cast<size_t>(i)] = std::move(line);
}

void TWPValueList::DeleteValue(std::string_view key) {
  key = WPTrimBlanks(key);
  // Removes every match and keeps the other lines in their order.
  std::erase_if(lines_, [key](const std::string& l) {
    return l.find('=') != std::string::npos && WPSameText(KeyOf(l), key);
  });
}

void TWPValueList::Add(std::string line) {
  lines_.push_back(Sanitize(std::move(line)));
}

void TWPValueList::SetLine(size_t i, std::string line) {
  // An index out of range is ignored without an error.
  if (i < lines_.size()) lines_[i] = Sanitize(std::move(line));
}

void TWPValueList::Delete(size_t i) {
  if (i < lines_.size()) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
}

size_t TWPValueList::ByteSize() const {
  size_t n = 0;
  // Two bytes per line for CR LF, e.g. "a=1" and "b=22" give 5 + 6 = 11.
  for (const auto& l : lines_) n += l.size() + 2;
  return n;
}

}  // namespace lumaro
