// Selection units: the double-click word (numbers, fields, protected runs and
// objects), sentences, trimming, and the switch to a cell selection when a
// selection spans cells of a table.
#pragma once

#include <cstdint>

#include "model/WPParagraph.h"

namespace lumaro {

class TWPRTFText;

struct TWPRange {
  int32_t From = 0;
  int32_t To = 0;  // exclusive
};

// The double-click range around the character at `offset` of `par`.
TWPRange WordRangeAt(const TParagraph& par, int32_t offset);
// The sentence around `offset`: back to the previous ".", "!", "?" (or the
// paragraph start), forward to and including the next one (or the end).
TWPRange SentenceRangeAt(const TParagraph& par, int32_t offset);
// `to` moved back over trailing spaces and control characters, not below 1.
int32_t TrimEnd(const TParagraph& par, int32_t from, int32_t to);

}  // namespace lumaro
