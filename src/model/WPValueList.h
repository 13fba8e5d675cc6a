// Value lines of a paragraph style: "key=value" texts looked up by key without
// regard to case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

// A list of text lines, each normally a key, "=" and a value. Lookups take the
// first line whose key (the text before the first "=", blanks trimmed) equals
// the key without regard to ASCII case.
//
// Invariant (keeps the INI form of styles lossless): no line holds CR or LF, and
// no line begins with "[" (that would start a new style when read back). Lines
// given with CR or LF get blanks instead; a line beginning with "[" is refused.
class TWPValueList {
 public:
  TWPValueList() = default;

  size_t Count() const { return lines_.size(); }
  bool Empty() const { return lines_.empty(); }
  const std::string& operator[](size_t i) const { return lines_[i]; }
  const std::vector<std::string>& Lines() const { return lines_; }
  auto begin() const { return lines_.begin(); }
  auto end() const { return lines_.end(); }

  // Index of the first line with this key, -1 when there is none.
  int IndexOfKey(std::string_view key) const;
  bool HasKey(std::string_view key) const { return IndexOfKey(key) >= 0; }
  // The value of the first line with this key, as written; empty when absent.
  std::string GetValue(std::string_view key) const;
  // Replaces the first line with this key or appends one; an empty value deletes
  // every line with the key. Raises EWPEngineModeError for an empty key, a key
  // holding "=" or one beginning with "[".
  void SetValue(std::string_view key, std::string_view value);
  // Deletes every line with this key.
  void DeleteValue(std::string_view key);

  // Appends a line as it is (see the invariant above).
  void Add(std::string line);
  void SetLine(size_t i, std::string line);
  void Delete(size_t i);
  void Clear() { lines_.clear(); }
  // Total bytes of all lines (for size limits while reading).
  size_t ByteSize() const;

  bool operator==(const TWPValueList&) const = default;

  // The key (blanks trimmed) and the value (as written) of a line; the value is
  // empty for a line without "=".
  static std::string_view KeyOf(std::string_view line);
  static std::string_view ValueOf(std::string_view line);

 private:
  static std::string Sanitize(std::string line);
  std::vector<std::string> lines_;
};

// The value lines of a paragraph style.
class TWPParStyleValues : public TWPValueList {
 public:
  using TWPValueList::TWPValueList;
};

// Helpers shared by the style code: ASCII case folding and blank trimming.
std::string WPAsciiUpper(std::string_view s);
std::string WPAsciiLower(std::string_view s);
bool WPSameText(std::string_view a, std::string_view b);
std::string_view WPTrimBlanks(std::string_view s);

}  // namespace lumaro
