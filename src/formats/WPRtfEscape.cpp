// Escaping text for RTF output.
#include "formats/WPRtfEscape.h"

#include "platform/WPCodePage.h"

namespace lumaro {
namespace {

// Writes \'hh in lower-case hex from the low eight bits; e.g. 233 gives \'e9.
void AppendHex(std::string& out, int byte) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\'";
  out += kHex[(byte >> 4) & 15];
  out += kHex[byte & 15];
}

void AppendUnicode(std::string& out, char32_t c) {
  auto unit = [&](uint32_t u) {
    // RTF numbers are signed 16-bit values.
    out += "\\u";
    out += std::to_string(u > 32767 ? static_cast<int32_t>(u) - 65536 : static_cast<int32_t>(u));
    out += "\\'3f";
  };
  if (c > 0xFFFF && c <= kMaxCodePoint) {
    // Example: U+1F600 gives v = 0xF600, so the units 0xD83D and 0xDE00.
    const uint32_t v = c - 0x10000;
    unit(0xD800 + (v >> 10));
    unit(0xDC00 + (v & 0x3FF));
  } else {
    unit((c >= 0xD800 && c <= 0xDFFF) || c > kMaxCodePoint ? kReplacementChar : c);
  }
}

}  // namespace

bool RtfCharsetTakesCp1252(int charset) {
  // A negative charset counts as 0; a charset whose code page is below 0 also takes Windows-1252.
  const int cp = CharsetToCodePage(charset < 0 ? 0 : charset);
  return cp < 0 || cp == 1252 || cp == kSymbolCodePage;
}

void AppendRtfChar(std::string& out, char32_t c, bool cp1252, bool& wordEnded,
                   std::string_view escapeChars) {
  // Characters listed in escapeChars go out as \'hh without a separating blank, as the backslash
  // already ends a control word.
  if (c >= 32 && c < 127) {
    if (escapeChars.find(static_cast<char>(c)) != std::string_view::npos) {
      AppendHex(out, static_cast<int>(c));
    } else {
      if (wordEnded) out += ' ';
      if (c == '\\' || c == '{' || c == '}') out += '\\';
      out += static_cast<char>(c);
    }
    wordEnded = false;
    return;
  }
  wordEnded = false;
  if (c < 32 || c == 127) {
    AppendHex(out, static_cast<int>(c));
    return;
  }
  const int b = cp1252 ? UnicodeToCp1252(c) : -1;
  if (b >= 0)
    AppendHex(out, b);
  else
    AppendUnicode(out, c);
}

void AppendRtfString(std::string& out, std::u32string_view text, bool cp1252, bool& wordEnded,
                     std::string_view escapeChars) {
  for (char32_t c : text) AppendRtfChar(out, c, cp1252, wordEnded, escapeChars);
}

}  // namespace lumaro
