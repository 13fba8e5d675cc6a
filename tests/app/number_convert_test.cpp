// Tests of reading a number from selected text and writing it as words or roman numerals.
#include <gtest/gtest.h>

#include "app/NumberConvert.h"

namespace lumaro {
namespace {

TEST(NumberConvert, ReadsNumbersAsTyped) {
  struct Case {
    std::u32string text;
    double value;
  } cases[] = {
      {U"1,234.5", 1234.5}, {U"1,234", 1.234}, {U"12abc3", 123}, {U"-7", -7},
      {U"abc", 0},          {U".5", 0.5},      {U"5.", 5},       {U"1.2.3", 12.3},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ReadNumber(c.text, U'.', U','), c.value)
        << std::string(c.text.begin(), c.text.end());
  // A comma locale.
  EXPECT_DOUBLE_EQ(ReadNumber(U"1.234,5", U',', U'.'), 1234.5);
}

TEST(NumberConvert, WritesUsEnglishWords) {
  struct Case {
    double n;
    const char* words;
  } cases[] = {
      {21, "twenty one"},
      {115, "one hundred fifteen"},
      {1234, "one thousand two hundred thirty four"},
      {2000000, "two million"},
      {3.05, "three point zero five"},
      {-3.53, "minus three point five three"},
      {0.5, "zero point five"},
      {-0.5, "zero point five"},
      {-7, "minus seven"},
      {0, "zero"},
      {1e15, "one quadrillion"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberToWords(c.n), c.words) << c.n;
}

TEST(NumberConvert, WritesRomanNumerals) {
  struct Case {
    double n;
    const char* roman;
  } cases[] = {{1994, "MCMXCIV"}, {2.5, "II"}, {3.9, "III"}, {0, ""}, {4000, "MMMM"}, {-4, "-IV"}};
  for (const Case& c : cases) EXPECT_EQ(NumberToRoman(c.n), c.roman) << c.n;
  // A huge number does not fill memory with "M"s.
  EXPECT_LE(NumberToRoman(1e300).size(), 1000u + 10u);
}

}  // namespace
}  // namespace lumaro
