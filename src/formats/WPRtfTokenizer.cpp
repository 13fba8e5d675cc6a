// The RTF tokenizer.
#include "formats/WPRtfTokenizer.h"

#include <algorithm>
#include <cstring>

namespace lumaro {
namespace {

// One 64 KiB buffer holds the read-ahead, and buf_[0] lies at stream offset bufStart_.
constexpr size_t kBufferSize = 1u << 16;

inline bool IsLetter(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool IsDigit(int c) {
  return c >= '0' && c <= '9';
}
inline int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes that end a run of text.
struct TStopTable {
  bool stop[256] = {};
  TStopTable() {
    // These are the bytes that Next handles in cases of their own, so a text run ends just before
    // any of them.
    for (unsigned char c : {'\\', '{', '}', '\r', '\n', '\t', '\0'}) stop[c] = true;
  }
};
const TStopTable kStops;

}  // namespace

TWPRtfTokenizer::TWPRtfTokenizer(TWPStream& stream) : stream_(stream), buf_(kBufferSize) {
  // Position() is bufStart_ + pos_, so the buffer's start must match the stream's offset before
  // the first Fill.
  bufStart_ = stream.Position();
}

bool TWPRtfTokenizer::Fill() {
  // Keeps nothing: callers never hold on to bytes across a refill.
  bufStart_ += static_cast<int64_t>(fill_);
  fill_ = stream_.Read(buf_.data(), buf_.size());
  pos_ = 0;
  return fill_ > 0;
}

void TWPRtfTokenizer::Finish() {
  // Seeking back to Position() throws away read-ahead bytes, so the stream stands right after the
  // last consumed byte. Clearing fill_ and pos_ makes the next read refill from there.
  stream_.Seek(Position());
  bufStart_ = Position();
  fill_ = pos_ = 0;
}

void TWPRtfTokenizer::Next(TWPRtfToken& t) {
  // The parameter is cleared for each token, so a value from an earlier control word is never seen
  // on a token that has none.
  t.hasParam = false;
  t.param = 0;
  for (;;) {
    if (pos_ >= fill_ && !Fill()) {
      t.kind = TWPRtfToken::kEnd;
      return;
    }
    const uint8_t c = buf_[pos_];
    switch (c) {
      case '{':
        ++pos_;
        t.kind = TWPRtfToken::kGroupOpen;
        return;
      case '}':
        ++pos_;
        t.kind = TWPRtfToken::kGroupClose;
        return;
      case '\\':
        ++pos_;
        ReadControl(t);
        return;
      case '\r':
      case '\n':
        ++pos_;
        // CR and LF between tokens are dropped, not returned.
        continue;
      case '\t':
        ++pos_;
        t.kind = TWPRtfToken::kTab;
        return;
      case '\0':
        ++pos_;
        t.kind = TWPRtfToken::kNul;
        return;
      default: {
        const size_t start = pos_;
        size_t i = pos_ + 1;
        while (i < fill_ && !kStops.stop[buf_[i]]) ++i;
        pos_ = i;
        t.kind = TWPRtfToken::kText;
        t.text = std::string_view(reinterpret_cast<const char*>(buf_.data()) + start, i - start);
        return;
      }
    }
  }
}

void TWPRtfTokenizer::ReadControl(TWPRtfToken& t) {
  // Peek may refill the buffer. A backslash as the last byte of the input yields kEnd.
  int c = Peek();
  if (c < 0) {
    t.kind = TWPRtfToken::kEnd;
    return;
  }
  if (!IsLetter(c)) {
    ++pos_;
    if (c == '\'') {
      int hi = HexValue(Peek());
      // On a bad digit the bytes already read stay consumed. With "\'4z", the \' and the 4 are
      // consumed, and z is left for the next token.
      if (hi < 0) {
        t.kind = TWPRtfToken::kBadHex;
        return;
      }
      ++pos_;
      int lo = HexValue(Peek());
      if (lo < 0) {
        t.kind = TWPRtfToken::kBadHex;
        return;
      }
      ++pos_;
      t.kind = TWPRtfToken::kHex;
      // For example, \'e9 gives 14*16+9 = 233.
      t.byte = static_cast<uint8_t>(hi * 16 + lo);
      return;
    }
    t.kind = TWPRtfToken::kSymbol;
    // A backslash before CR or LF is reported as the symbol '\n'.
    t.symbol = (c == '\r' || c == '\n') ? '\n' : static_cast<char>(c);
    return;
  }
  word_.clear();
  bool overlong = false;
  // Letters past kMaxWordLength are still consumed but not stored, and the word comes back empty.
  while (IsLetter(c)) {
    if (word_.size() < kMaxWordLength)
      word_.push_back(static_cast<char>(c));
    else
      overlong = true;
    ++pos_;
    c = Peek();
  }
  t.kind = TWPRtfToken::kWord;
  t.word = overlong ? std::string_view() : std::string_view(word_);
  bool negative = false;
  if (c == '-') {
    ++pos_;
    c = Peek();
    negative = true;
  }
  if (IsDigit(c)) {
    int64_t v = 0;
    while (IsDigit(c)) {
      // Once v reaches kMaxParam it stops growing, but the digits are still consumed. v can pass
      // the limit by at most one step, which fits in 64 bits, and std::min clamps it. For example,
      // "\li-720 " gives a param of -720 and consumes the blank.
      if (v < kMaxParam) v = v * 10 + (c - '0');
      ++pos_;
      c = Peek();
    }
    t.hasParam = true;
    t.param = std::min(v, kMaxParam) * (negative ? -1 : 1);
  }
  // A "-" without digits is dropped; a blank delimiter is consumed.
  if (c == ' ') ++pos_;
}

int64_t TWPRtfTokenizer::ReadRaw(int64_t count, std::string* out, size_t limit) {
  int64_t done = 0;
  // Each pass takes as many bytes as the buffer holds, up to what is still wanted, and refills
  // when the buffer is empty.
  while (done < count) {
    if (pos_ >= fill_ && !Fill()) break;
    const size_t n =
        static_cast<size_t>(std::min<int64_t>(count - done, static_cast<int64_t>(fill_ - pos_)));
    // limit caps the total size of out, not what this call adds. With count 10, limit 4 and an
    // empty out, 4 bytes are kept and all 10 are consumed.
    if (out && out->size() < limit) {
      const size_t keep = std::min(n, limit - out->size());
      out->append(reinterpret_cast<const char*>(buf_.data()) + pos_, keep);
    }
    pos_ += n;
    done += static_cast<int64_t>(n);
  }
  return done;
}

TWPRtfTokenizer::TRest TWPRtfTokenizer::RestAfterDocument() {
  // The starting position is saved so the scan can be undone at the end.
  const int64_t keep = Position();
  int64_t depth = 0;
  bool content = false;  // anything but blanks before the first surplus "}"
  bool surplus = false;  // a "}" closed more than was opened
  TRest result = TRest::kBlank;
  for (;;) {
    int c = Peek();
    if (c < 0) break;
    ++pos_;
    const bool blank = c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == 0;
    if (surplus) {
      // After surplus braces: more braces and blanks are debris; anything else
      // is text of the document that an extra "}" cut short.
      if (!blank && c != '}') {
        result = TRest::kDocument;
        break;
      }
      continue;
    }
    if (c == '\\') {
      content = true;
      // The escaped byte is skipped, so "\}" never changes depth.
      if (Peek() >= 0) ++pos_;  // the escaped character never counts as a brace
      continue;
    }
    if (c == '{') {
      ++depth;
      content = true;
    } else if (c == '}') {
      // Depth goes below zero when a "}" closes a group that was never opened after the document's
      // end. If anything came before it, the rest is taken as text of the document.
      if (--depth < 0) {
        if (content) {
          result = TRest::kDocument;
          break;
        }
        // When only blanks came before, the scan goes on to see whether anything other than braces
        // and blanks follows.
        surplus = true;
        result = TRest::kStrayBraces;
      }
      content = true;
    } else if (!blank) {
      content = true;
    }
  }
  // A balanced group or any other byte sets content, so such a rest without surplus braces is
  // kOther.
  if (result == TRest::kBlank && content) result = TRest::kOther;
  // Back to where the caller stood.
  stream_.Seek(keep);
  bufStart_ = keep;
  fill_ = pos_ = 0;
  return result;
}

}  // namespace lumaro
