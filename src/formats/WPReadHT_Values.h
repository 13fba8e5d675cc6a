// Shared by the HTML reader's files: its limits and special characters, and the
// parsing of attribute values (numbers, alignment words, colours, font faces).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/WPHTMLTokenizer.h"
#include "model/WPDefs.h"
#include "model/WPTables.h"

namespace lumaro::htmlread {

inline constexpr int32_t kSizePoints[8] = {0, 8, 10, 12, 14, 18, 24, 36};
inline constexpr size_t kMaxListLevels = 15;
inline constexpr int32_t kMaxColumns = kMaxTableColumns;  // 100
inline constexpr int32_t kMaxRowSpan = 65535;
inline constexpr char32_t kNbsp = 0xA0;
inline constexpr char32_t kLineBreak = U'\n';
// The character a comment stored as a footnote is anchored at.
inline constexpr char32_t kCommentMarker = U'*';

std::string_view Trim(std::string_view s);

// A whole number at the start of a value ("+2", "-1", " 50%"): sign and digits.
bool ParseNumber(std::string_view v, int64_t& n, bool& sign, bool& percent);

int64_t NumberAttr(const TWPHTMLAttrs& attrs, const char* name, int64_t fallback);

int AlignmentWord(std::string_view v);

bool ParseColor(std::string_view v, TColor& out);

// The first name of a font list ("Arial, Helvetica"), without quotes;
// "courier" stands for "Courier New".
std::string FontFace(std::string_view v);

bool IsBlank(char32_t c);

std::u32string U32(std::string_view utf8);

}  // namespace lumaro::htmlread
