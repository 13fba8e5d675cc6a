// Unicode character rules shared by search and spelling: full case folding of
// one code point and the word-character test.
#pragma once

#include <cstdint>

namespace lumaro {

// Writes the full case folding of `c` (Unicode CaseFolding.txt, status C and F)
// into `out`; answers how many code points it wrote (1 to 3). "ß" folds to
// "ss", "Σ" and "ς" to "σ"; characters without a folding stay as they are.
int FoldCase(char32_t c, char32_t out[3]);

// Word characters. Below 128 every code except the controls, the blank and the
// punctuation 33-47 and 58-64 (so digits, letters, "_" and the characters
// 91-96 and 123-127 are word characters); from 128 on the letters, marks and
// numbers of every script and the connector punctuation. Everything else
// (spaces, dashes, quotes, symbols) delimits words.
bool IsWordChar(char32_t c);

}  // namespace lumaro
