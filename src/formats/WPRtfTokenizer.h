// The RTF tokenizer: cuts the byte stream into braces, control words with their
// parameters, control symbols, hexadecimal bytes, binary data and runs of text.
// It knows nothing of destinations or properties.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WPStream.h"

namespace lumaro {

struct TWPRtfToken {
  enum Kind : uint8_t {
    kEnd,         // end of the input
    kGroupOpen,   // {
    kGroupClose,  // }
    kWord,        // \word with an optional parameter
    kSymbol,      // \ and one character that is no letter ('\n' for a backslash before CR or LF)
    kHex,         // \'hh
    kText,        // a run of bytes other than \ { } CR LF TAB NUL
    kTab,         // a TAB byte: a tab character, as \tab
    kNul,         // a NUL byte
    kBadHex,      // \' not followed by two hexadecimal digits
  };
  Kind kind = kEnd;
  std::string_view word;  // kWord: the letters (empty for a word longer than kMaxWordLength)
  bool hasParam = false;
  int64_t param = 0;      // kWord: saturated at +-kMaxParam
  char symbol = 0;        // kSymbol
  uint8_t byte = 0;       // kHex
  std::string_view text;  // kText: valid until the next call
};

class TWPRtfTokenizer {
 public:
  // Control words longer than this are unknown words (no table entry is longer).
  static constexpr size_t kMaxWordLength = 32;
  // Parameters are read in 64 bits and saturate here; each property clamps further.
  static constexpr int64_t kMaxParam = int64_t{1} << 40;

  explicit TWPRtfTokenizer(TWPStream& stream);
  TWPRtfTokenizer(const TWPRtfTokenizer&) = delete;
  TWPRtfTokenizer& operator=(const TWPRtfTokenizer&) = delete;

  void Next(TWPRtfToken& token);

  // Reads the `count` raw bytes that follow \binN. Up to `limit` of them are
  // appended to `out` (nullptr drops them); memory grows only with bytes that
  // were actually read. Answers the number of bytes consumed (less than `count`
  // at the end of the input).
  int64_t ReadRaw(int64_t count, std::string* out, size_t limit);

  // Consumes one blank when it is the next byte (the end of a control word
  // read as raw bytes).
  void SkipBlank() {
    if (Peek() == ' ') ++pos_;
  }

  // Stream position of the next unread byte.
  int64_t Position() const { return bufStart_ + static_cast<int64_t>(pos_); }
  // Leaves the stream just behind the consumed bytes.
  void Finish();

  // What follows the document's closing brace.
  enum class TRest {
    kBlank,        // blanks, line ends and NUL bytes only
    kOther,        // something that is no part of the document (ignored)
    kStrayBraces,  // surplus closing braces, with blanks between them only
    kDocument,     // text that closes more groups than it opens: an extra "}"
                   // closed the document early and this still belongs to it
  };
  // Looks at the rest of the input; the position is kept.
  TRest RestAfterDocument();

 private:
  bool Fill();  // more bytes into the buffer; false at the end
  int Peek() {
    if (pos_ < fill_) return buf_[pos_];
    return Fill() ? buf_[pos_] : -1;
  }
  void ReadControl(TWPRtfToken& token);

  TWPStream& stream_;
  std::vector<uint8_t> buf_;
  size_t fill_ = 0, pos_ = 0;
  int64_t bufStart_ = 0;
  std::string word_;
};

}  // namespace lumaro
