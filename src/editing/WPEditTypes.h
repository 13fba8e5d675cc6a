// Small value types the editing engine shares with its callers: the region an
// operation asks to be repainted, caret positions with their line, and the
// movement commands.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "model/WPParagraph.h"

namespace lumaro {

// What to repaint after a command, in view coordinates (layout units). Empty
// when Bottom <= Top. Code is the change result of a text operation: 0 nothing,
// 1 changed lines of the caret paragraph, 2 all its lines, 3 everything.
struct TWPRepaint {
  int Code = 0;
  int64_t Top = 0;
  int64_t Bottom = 0;
  bool CaretMoved = false;
  bool Empty() const { return Bottom <= Top; }
  // Adds the vertical band [top, bottom).
  void Add(int64_t top, int64_t bottom) {
    if (bottom <= top) return;
    if (Empty()) {
      Top = top;
      Bottom = bottom;
    } else {
      Top = std::min(Top, top);
      Bottom = std::max(Bottom, bottom);
    }
  }
  void Merge(const TWPRepaint& o) {
    Code = std::max(Code, o.Code);
    Add(o.Top, o.Bottom);
    CaretMoved = CaretMoved || o.CaretMoved;
  }
};

// A caret place: paragraph, line of that paragraph and offset in the paragraph
// (not in the line; line.Start <= Offset <= line.End()).
struct TWPCaretPos {
  TParagraph* Par = nullptr;
  int32_t Line = 0;
  int32_t Offset = 0;
  bool operator==(const TWPCaretPos&) const = default;
};

// Desired x meaning "the end of the line".
inline constexpr int32_t kWPDesiredXEnd = std::numeric_limits<int32_t>::max();

enum class TWPMove : uint8_t {
  CharLeft,
  CharRight,
  WordLeft,
  WordRight,
  LineUp,
  LineDown,
  LineStart,
  LineEnd,
  ParStart,
  ParEnd,
  DocStart,
  DocEnd,
  PageUp,
  PageDown,
  SelectionStart,
  SelectionEnd,
  PrevField,  // start of the previous / next insert-point field
  NextField,
};

// A word delimiter by the word-character table: codes up to 64 except digits.
inline bool IsWordDelimiter(char32_t c) {
  return c <= 64 && !(c >= U'0' && c <= U'9');
}

}  // namespace lumaro
