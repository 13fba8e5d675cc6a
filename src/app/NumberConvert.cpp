// Numbers to English words and roman numerals.
#include "app/NumberConvert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace lumaro {

// Walks the text once, keeping digits and turning each decimal separator into '.', then drops
// every '.' but the last. With '.' as decimal and ',' as thousands separator, "1,234.5" gives kept
// "1.234.5"; only its final '.' survives, so the result is 1234.5.
double ReadNumber(std::u32string_view text, char32_t decimalSep, char32_t thousandsSep) {
  bool negative = false;
  std::string kept;  // digits and '.' for the decimal separator
  for (char32_t c : text) {
    if (c == thousandsSep) c = decimalSep;
    if (c == U'-') {
      negative = true;
    } else if (c >= U'0' && c <= U'9') {
      kept += static_cast<char>(c);
    } else if (c == decimalSep) {
      kept += '.';
    }
  }
  // Only the last decimal separator counts.
  const size_t last = kept.rfind('.');
  std::string number;
  for (size_t i = 0; i < kept.size(); ++i)
    if (kept[i] != '.' || i == last) number += kept[i];
  // Text with no digits, such as "" or "-" or ".", reads 0, and any minus is dropped with it.
  if (number.empty() || number == ".") return 0;
  // A bare leading or trailing point is padded with a zero, so ".5" becomes "0.5" and "5." becomes
  // "5.0" before parsing.
  if (number.front() == '.') number.insert(number.begin(), '0');
  if (number.back() == '.') number += '0';
  double value = 0;
  try {
    value = std::stod(number);
  } catch (const std::out_of_range&) {
    // When std::stod reports the value as out of range, the result is infinity; the sign is still
    // applied below.
    value = std::numeric_limits<double>::infinity();
  }
  return negative ? -value : value;
}

namespace {

// The names run from largest to smallest, so the greedy loop in Words picks the tens word before
// the units word. The 0 entry is skipped there.
constexpr std::array<std::pair<int, const char*>, 28> kNames = {{
    {90, "ninety"},    {80, "eighty"},  {70, "seventy"}, {60, "sixty"},    {50, "fifty"},
    {40, "forty"},     {30, "thirty"},  {20, "twenty"},  {19, "nineteen"}, {18, "eighteen"},
    {17, "seventeen"}, {16, "sixteen"}, {15, "fifteen"}, {14, "fourteen"}, {13, "thirteen"},
    {12, "twelve"},    {11, "eleven"},  {10, "ten"},     {9, "nine"},      {8, "eight"},
    {7, "seven"},      {6, "six"},      {5, "five"},     {4, "four"},      {3, "three"},
    {2, "two"},        {1, "one"},      {0, "zero"},
}};
constexpr std::array<std::pair<int, const char*>, 6> kOrders = {{
    {15, "quadrillion"},
    {12, "trillion"},
    {9, "billion"},
    {6, "million"},
    {3, "thousand"},
    {2, "hundred"},
}};
constexpr const char* kDigits[] = {"zero", "one", "two",   "three", "four",
                                   "five", "six", "seven", "eight", "nine"};

// Ignores empty words, so the empty result of Words(0) adds no stray space.
void Join(std::string& out, const std::string& word) {
  if (word.empty()) return;
  if (!out.empty()) out += ' ';
  out += word;
}

// Returns the words for n, or empty for 0. 1205 splits at "thousand" into Words(1), "thousand" and
// Words(205), and 205 splits into "two hundred five". Below 100 the loop subtracts the largest
// name that fits: 45 gives "forty" then "five", and 19 matches "nineteen" directly.
std::string Words(uint64_t n) {
  std::string out;
  if (n == 0) return out;
  for (const auto& [power, name] : kOrders) {
    uint64_t scale = 1;
    for (int i = 0; i < power; ++i) scale *= 10;
    if (n >= scale) {
      Join(out, Words(n / scale));
      Join(out, name);
      Join(out, Words(n % scale));
      return out;
    }
  }
  while (n > 0)
    for (const auto& [value, name] : kNames)
      if (value > 0 && static_cast<uint64_t>(value) <= n) {
        Join(out, name);
        n -= static_cast<uint64_t>(value);
        break;
      }
  return out;
}

}  // namespace

std::string NumberToWords(double number) {
  if (!std::isfinite(number)) return {};
  const double whole = std::trunc(number);
  // This literal rounds to 2^64 as a double. Anything at or above it saturates to the uint64_t
  // maximum instead of being converted out of range.
  const double limit = 18446744073709551615.0;
  const uint64_t magnitude = std::fabs(whole) >= limit ? std::numeric_limits<uint64_t>::max()
                                                       : static_cast<uint64_t>(std::fabs(whole));
  std::string out;
  if (magnitude == 0) {
    out = "zero";
  } else {
    // The minus follows the number only when the whole part is nonzero, so -0.5 gives "zero point
    // five".
    if (number < 0) out = "minus";
    Join(out, Words(magnitude));
  }
  // The fraction: leading zeros, then up to twelve significant digits.
  double fraction = std::fabs(number - whole);
  int zeros = 0;
  while (fraction > 0 && fraction < 0.1 && zeros < 15) {
    fraction *= 10;
    ++zeros;
  }
  // Rounding to twelve digits absorbs binary error. For 3.05 the fraction is about
  // 0.0499999999999998; one zero shift makes it 0.499999999999998, and llround of that times 1e12
  // is 500000000000. Trimming below leaves "5", so the words are "point zero five".
  auto digits = static_cast<uint64_t>(std::llround(fraction * 1e12));
  // A fraction that rounds up to a full 1e12 is held at twelve nines rather than gaining a
  // thirteenth digit.
  if (digits >= 1000000000000ull) digits = 999999999999ull;
  std::string text = digits ? std::to_string(digits) : std::string();
  if (!text.empty()) text.insert(0, 12 - text.size(), '0');
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty()) {
    Join(out, "point");
    for (int i = 0; i < zeros; ++i) Join(out, "zero");
    for (char d : text) Join(out, kDigits[d - '0']);
  }
  return out;
}

std::string NumberToRoman(double number) {
  if (!std::isfinite(number)) return {};
  constexpr std::array<std::pair<int64_t, const char*>, 13> kSymbols = {{
      {1000, "M"},
      {900, "CM"},
      {500, "D"},
      {400, "CD"},
      {100, "C"},
      {90, "XC"},
      {50, "L"},
      {40, "XL"},
      {10, "X"},
      {9, "IX"},
      {5, "V"},
      {4, "IV"},
      {1, "I"},
  }};
  // More than a page of "M"s helps nobody: the count stays within a million.
  const double whole = std::clamp(std::trunc(number), -1e6, 1e6);
  auto n = static_cast<int64_t>(std::fabs(whole));
  std::string out = whole < 0 ? "-" : "";
  // Greedy from the largest symbol, including the subtractive pairs: 1994 takes M (leaving 994),
  // CM (94), XC (4) and IV, giving "MCMXCIV".
  for (const auto& [value, symbol] : kSymbols)
    while (n >= value) {
      out += symbol;
      n -= value;
    }
  return out;
}

}  // namespace lumaro
