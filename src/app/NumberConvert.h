// Numbers read from selected text and written as English words or roman numerals
// (Format ▸ Number to Text, Number to roman numerals).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumaro {

// Reads a number from text as a person typed it: thousands separators become decimal
// separators, any "-" makes it negative, everything but digits and the last decimal
// separator is dropped. Text without digits reads 0. "1,234.5" reads 1234.5 and
// "1,234" reads 1.234 (with "." decimal and "," thousands).
double ReadNumber(std::u32string_view text, char32_t decimalSep, char32_t thousandsSep);

// US English words: 21 "twenty one", 3.05 "three point zero five", -3.53 "minus three
// point five three", 0.5 "zero point five". No minus before "zero".
std::string NumberToWords(double number);

// Roman numerals of the whole part (toward zero): 1994 "MCMXCIV"; one "M" per thousand
// from 4000 on. 0 gives an empty text; a negative number gets a leading "-".
std::string NumberToRoman(double number);

}  // namespace lumaro
