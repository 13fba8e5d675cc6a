// Selection units over one paragraph's text.
#include "editing/WPSelection.h"

#include <algorithm>

#include "editing/WPEditTypes.h"

namespace lumaro {

namespace {
bool IsBlank(char32_t c) {
  return c == U' ' || c == U'\t';
}
bool IsDigit(char32_t c) {
  return c >= U'0' && c <= U'9';
}
bool EndsNumber(char32_t c) {
  return IsBlank(c) || c == U'"' || c == U';' || c == U'!' || c == U'?' || c == U':';
}
}  // namespace

// Picks the unit by the clicked character's attributes first, then by the character itself. The
// offset is clamped to the last character, so a click past the end takes the last one. An object
// character stands alone. A protected run grows over protected non-blank characters. A field or
// automatic run grows over neighbours with the same Tag and kind. Digits get the number rule. Any
// other word takes one following space.
TWPRange WordRangeAt(const TParagraph& par, int32_t offset) {
  const int32_t n = par.Length();
  if (n == 0) return {0, 0};
  const int32_t i = std::clamp(offset, 0, n - 1);
  const TAttr& a = par.Attr(i);
  if (a.Has(afsIsObject)) return {i, i + 1};
  if (a.Has(afsProtected)) {
    int32_t f = i, t = i + 1;
    while (f > 0 && par.Attr(f - 1).Has(afsProtected) && !IsBlank(par.Char(f - 1))) --f;
    while (t < n && par.Attr(t).Has(afsProtected) && !IsBlank(par.Char(t))) ++t;
    return {f, t};
  }
  if (a.Has(afsIsInsertpoint | afsAutomatic)) {
    const WrtStyle kind = a.Style & (afsIsInsertpoint | afsAutomatic);
    int32_t f = i, t = i + 1;
    auto same = [&](int32_t k) { return par.Attr(k).Tag == a.Tag && par.Attr(k).Has(kind); };
    while (f > 0 && same(f - 1)) --f;
    while (t < n && same(t)) ++t;
    return {f, t};
  }
  const char32_t c = par.Char(i);
  // Example "x 12.50;" clicked on '1': f stops after the blank. The '2' sets digitsAfterStart, the
  // '.' is kept because '5' follows, and ';' ends the number, giving "12.50". In "12." the point
  // is followed by no digit, so it is left out.
  if (IsDigit(c)) {
    int32_t f = i;
    while (f > 0 && !IsBlank(par.Char(f - 1))) --f;
    int32_t t = i;
    bool digitsAfterStart = false;  // a digit seen after the clicked one
    while (t < n && !EndsNumber(par.Char(t))) {
      const char32_t d = par.Char(t);
      if ((d == U'.' || d == U',') && digitsAfterStart && !(t + 1 < n && IsDigit(par.Char(t + 1))))
        break;
      if (t > i && IsDigit(d)) digitsAfterStart = true;
      ++t;
    }
    return {f, t};
  }
  if (IsWordDelimiter(c)) return {i, i + 1};
  int32_t f = i, t = i + 1;
  while (f > 0 && !IsWordDelimiter(par.Char(f - 1))) --f;
  while (t < n && !IsWordDelimiter(par.Char(t))) ++t;
  // Only a single space joins the word; a tab or a second space does not.
  if (t < n && par.Char(t) == U' ') ++t;
  return {f, t};
}

TWPRange SentenceRangeAt(const TParagraph& par, int32_t offset) {
  const int32_t n = par.Length();
  auto ends = [](char32_t c) { return c == U'.' || c == U'!' || c == U'?'; };
  int32_t f = std::clamp(offset, 0, n);
  while (f > 0 && !ends(par.Char(f - 1))) --f;
  while (f < n && IsBlank(par.Char(f))) ++f;
  // Clamping to at least f starts the forward scan after the blanks skipped above, even when the
  // offset pointed into them.
  int32_t t = std::clamp(offset, f, n);
  while (t < n && !ends(par.Char(t))) ++t;
  if (t < n) ++t;
  return {f, t};
}

int32_t TrimEnd(const TParagraph& par, int32_t from, int32_t to) {
  to = std::min(to, par.Length());
  while (to > std::max(from, 1) && par.Char(to - 1) <= U' ') --to;
  return to;
}

}  // namespace lumaro
