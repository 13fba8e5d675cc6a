// Escaping text for RTF output: the bytes a character takes in a font's code
// page, and strings for names and values (fonts, styles, tables, bookmarks,
// fields, number texts, document variables).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumaro {

// Whether text in a font of this \fcharset may be written as Windows-1252 \'hh
// bytes (the reader decodes them through the font's code page).
bool RtfCharsetTakesCp1252(int charset);

// Appends one character as RTF text: printable ASCII as it is (backslash and
// braces escaped), characters Windows-1252 holds as \'hh when `cp1252` (lower-case
// hex), all others as \uN\'3f (surrogate pairs above U+FFFF). `escapeChars` names
// further ASCII characters to write as \'hh (";" in tables that it ends).
// `wordEnded` says that a control word was written last: a blank then separates
// it from a character that would continue it; it is cleared by what is appended.
void AppendRtfChar(std::string& out, char32_t c, bool cp1252, bool& wordEnded,
                   std::string_view escapeChars = {});

// The same for a whole string of text that has no structure of its own (tab,
// line breaks and control characters become \'hh).
void AppendRtfString(std::string& out, std::u32string_view text, bool cp1252, bool& wordEnded,
                     std::string_view escapeChars = {});

// A picture's size from its goal and its scale in percent (0 or none: 100), rounded
// to the nearest twip, as reader and writer both take it.
inline int64_t RtfScaledGoal(int64_t goal, int64_t scale) {
  scale = std::clamp<int64_t>(scale, 0, 10000);
  goal = std::clamp<int64_t>(goal, -(int64_t{1} << 40), int64_t{1} << 40);
  return (goal * (scale > 0 ? scale : 100) + 50) / 100;
}

}  // namespace lumaro
