// Symbol fonts (Symbol, Wingdings, Webdings) keep their pictures at 8-bit codes
// instead of Unicode. These tables give each code the Unicode character that shows
// the same picture, so any Unicode font can measure and draw it.
#pragma once

#include <string_view>

namespace lumaro {

enum class TWPSymbolSet { None, Symbol, Wingdings, Webdings };

// The symbol set of a family name (case-insensitive); None for ordinary fonts.
TWPSymbolSet SymbolSetOf(std::string_view family);

// The Unicode character for code `c` of a symbol font. Codes 0x20..0xFF and their
// private-use forms U+F020..U+F0FF are mapped; codes without a picture map to
// U+FFFD; every other character is returned unchanged.
char32_t MapSymbolChar(TWPSymbolSet set, char32_t c);

// A commoner character that looks like `u`, for the mapped symbol characters that
// common Unicode fonts lack (U+2BB0 ribbon arrow -> U+21B2, U+2B9A three-D
// arrowhead -> U+27A2, ...); 0 when there is none.
char32_t SymbolLookAlike(char32_t u);

}  // namespace lumaro
