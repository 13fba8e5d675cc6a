// RTF field instructions ("HYPERLINK \"target\"", "MERGEFIELD name", "SYMBOL 183 \f
// \"Symbol\" \s 10" ...): parsing on the reader's side, building on the writer's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

enum class TWPRtfFieldKind : uint8_t {
  kNone,  // no instruction yet
  kHyperlink,
  kMergeField,
  kRef,
  kSymbol,
  kIncludePicture,
  kPrivate,
  kText,  // any other word: a text field object, or its result text
};

struct TWPRtfFieldInstruction {
  TWPRtfFieldKind Kind = TWPRtfFieldKind::kNone;
  std::u32string Name;      // the first word as written
  std::u32string Argument;  // HYPERLINK target, MERGEFIELD/REF name, picture file name
  std::u32string Mask;      // text fields: the rest, its \@ switch and quotes removed
  int32_t SymbolCode = 0;   // SYMBOL
  std::u32string SymbolFont;
  int32_t SymbolSize = 0;  // points
};

// Splits an instruction into words: blanks separate words; a double-quoted part
// is one word without its quotes; inside quotes \" is a quote and \\ a
// backslash; outside quotes \\ is one backslash.
std::vector<std::u32string> SplitFieldInstruction(std::u32string_view text);

// Reads an instruction collected from a field's \fldinst group.
TWPRtfFieldInstruction ParseFieldInstruction(std::u32string_view text);

// A word for an instruction: quoted (with \" and \\ escaped) when it holds a
// blank, a quote or a backslash, or when `alwaysQuote`.
std::u32string QuoteFieldArgument(std::u32string_view word, bool alwaysQuote);

}  // namespace lumaro
