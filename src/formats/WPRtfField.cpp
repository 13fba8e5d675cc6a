// RTF field instructions.
#include "formats/WPRtfField.h"

#include <algorithm>

namespace lumaro {
namespace {

// Quoted marks a word read from quotes, so a quoted text beginning with a backslash is never taken
// as a switch.
struct TWord {
  std::u32string Text;
  bool Quoted = false;
};

bool IsBlank(char32_t c) {
  return c == U' ' || c == U'\t' || c == 0xA0;
}

std::vector<TWord> Split(std::u32string_view s) {
  std::vector<TWord> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    if (i >= s.size()) break;
    TWord w;
    // An unclosed quote runs to the end of the text. A quote met inside an unquoted word ends it,
    // so a"b c" gives the words a and b c.
    if (s[i] == U'"') {
      w.Quoted = true;
      ++i;
      while (i < s.size() && s[i] != U'"') {
        // Inside quotes only backslash-quote and a doubled backslash are escapes; any other
        // backslash is kept.
        if (s[i] == U'\\' && i + 1 < s.size() && (s[i + 1] == U'"' || s[i + 1] == U'\\')) ++i;
        w.Text.push_back(s[i++]);
      }
      if (i < s.size()) ++i;  // the closing quote
    } else {
      while (i < s.size() && !IsBlank(s[i]) && s[i] != U'"') {
        // Outside quotes only a doubled backslash collapses, so a switch such as \l keeps its
        // backslash.
        if (s[i] == U'\\' && i + 1 < s.size() && s[i + 1] == U'\\') ++i;
        w.Text.push_back(s[i++]);
      }
    }
    words.push_back(std::move(w));
  }
  return words;
}

std::u32string Upper(std::u32string_view s) {
  std::u32string u(s);
  for (char32_t& c : u)
    if (c >= U'a' && c <= U'z') c -= 32;
  return u;
}

bool IsSwitch(const TWord& w) {
  return !w.Quoted && w.Text.size() >= 2 && w.Text[0] == U'\\';
}

// Decimal, or hexadecimal after 0x; reading stops at the first character that is not a digit, and
// a value above 0x10FFFF gives 0. Example: "0xF0B7" gives 61623, "-5" gives 0.
int32_t ParseNumber(std::u32string_view s) {
  int64_t v = 0;
  int base = 10;
  size_t i = 0;
  if (s.size() > 2 && s[0] == U'0' && (s[1] == U'x' || s[1] == U'X')) {
    base = 16;
    i = 2;
  }
  for (; i < s.size(); ++i) {
    char32_t c = s[i];
    int d = c >= U'0' && c <= U'9'                 ? static_cast<int>(c - U'0')
            : base == 16 && c >= U'a' && c <= U'f' ? static_cast<int>(c - U'a' + 10)
            : base == 16 && c >= U'A' && c <= U'F' ? static_cast<int>(c - U'A' + 10)
                                                   : -1;
    if (d < 0) break;
    v = v * base + d;
    if (v > 0x10FFFF) return 0;
  }
  return static_cast<int32_t>(v);
}

// Text after the first word, with blanks trimmed.
std::u32string_view RestAfterFirstWord(std::u32string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  // A quoted first word is skipped up to its closing quote, a backslash passing over the character
  // after it.
  if (i < s.size() && s[i] == U'"') {
    ++i;
    while (i < s.size() && s[i] != U'"') i += (s[i] == U'\\' && i + 1 < s.size()) ? 2 : 1;
    if (i < s.size()) ++i;
  } else {
    while (i < s.size() && !IsBlank(s[i])) ++i;
  }
  while (i < s.size() && IsBlank(s[i])) ++i;
  size_t e = s.size();
  while (e > i && IsBlank(s[e - 1])) --e;
  return s.substr(i, e - i);
}

}  // namespace

std::vector<std::u32string> SplitFieldInstruction(std::u32string_view text) {
  std::vector<std::u32string> out;
  // The Quoted flags are dropped.
  for (TWord& w : Split(text)) out.push_back(std::move(w.Text));
  return out;
}

TWPRtfFieldInstruction ParseFieldInstruction(std::u32string_view text) {
  TWPRtfFieldInstruction f;
  std::vector<TWord> words = Split(text);
  if (words.empty()) return f;
  f.Name = words[0].Text;
  // Field names compare case-insensitively for ASCII letters.
  const std::u32string kind = Upper(f.Name);
  auto firstPlain = [&](size_t from) -> std::u32string {
    for (size_t i = from; i < words.size(); ++i)
      if (!IsSwitch(words[i])) return words[i].Text;
    return {};
  };
  if (kind == U"HYPERLINK") {
    f.Kind = TWPRtfFieldKind::kHyperlink;
    std::u32string target, anchor;
    for (size_t i = 1; i < words.size(); ++i) {
      if (IsSwitch(words[i])) {
        const std::u32string sw = Upper(words[i].Text);
        // \l, \o and \t take the next word as their value, only \l's being kept as the anchor;
        // other switches take none, and the first plain word is the target. Example: HYPERLINK
        // "a.htm" \l "top" gives a.htm#top.
        if ((sw == U"\\L" || sw == U"\\O" || sw == U"\\T") && i + 1 < words.size()) {
          if (sw == U"\\L") anchor = words[i + 1].Text;
          ++i;
        }
        continue;
      }
      if (target.empty()) target = words[i].Text;
    }
    f.Argument = target;
    if (!anchor.empty()) f.Argument += U"#" + anchor;
  } else if (kind == U"MERGEFIELD") {
    f.Kind = TWPRtfFieldKind::kMergeField;
    f.Argument = firstPlain(1);
  } else if (kind == U"REF") {
    f.Kind = TWPRtfFieldKind::kRef;
    f.Argument = firstPlain(1);
  } else if (kind == U"SYMBOL") {
    f.Kind = TWPRtfFieldKind::kSymbol;
    if (words.size() > 1) f.SymbolCode = ParseNumber(words[1].Text);
    // The loop ends one word early, so \f or \s as the last word has no value and is ignored.
    for (size_t i = 2; i + 1 < words.size(); ++i) {
      const std::u32string sw = Upper(words[i].Text);
      if (sw == U"\\F")
        f.SymbolFont = words[++i].Text;
      else if (sw == U"\\S")
        f.SymbolSize = std::clamp(ParseNumber(words[++i].Text), 0, 255);
    }
  } else if (kind == U"INCLUDEPICTURE" || kind == U"IMPORT") {
    f.Kind = TWPRtfFieldKind::kIncludePicture;
    f.Argument = firstPlain(1);
  } else if (kind.rfind(U"PRIVATE", 0) == 0) {
    f.Kind = TWPRtfFieldKind::kPrivate;
  } else {
    f.Kind = TWPRtfFieldKind::kText;
    std::u32string_view rest = RestAfterFirstWord(text);
    // Example: DATE \@ "dd.MM.yyyy" drops \@ and the quotes, leaving the mask dd.MM.yyyy; an
    // unquoted rest is kept whole.
    if (rest.size() >= 2 && rest[0] == U'\\' && rest[1] == U'@') {
      rest.remove_prefix(2);
      while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
    }
    if (!rest.empty() && rest.front() == U'"') {
      std::vector<TWord> m = Split(rest);
      f.Mask = m.empty() ? std::u32string() : m[0].Text;
    } else {
      f.Mask = rest;
    }
  }
  return f;
}

std::u32string QuoteFieldArgument(std::u32string_view word, bool alwaysQuote) {
  // An empty word is quoted too, so it still reads back as a word; the escapes are those Split
  // undoes inside quotes.
  const bool needs = alwaysQuote || word.empty() ||
                     std::any_of(word.begin(), word.end(),
                                 [](char32_t c) { return IsBlank(c) || c == U'"' || c == U'\\'; });
  if (!needs) return std::u32string(word);
  std::u32string out = U"\"";
  for (char32_t c : word) {
    if (c == U'"' || c == U'\\') out.push_back(U'\\');
    out.push_back(c);
  }
  out.push_back(U'"');
  return out;
}

}  // namespace lumaro
