// Caret movement: steps by character, word, line, paragraph, page and
// document over the laid-out paragraphs of the active text block.
#pragma once

#include <cstdint>

#include "editing/WPEditTypes.h"
#include "model/WPRtfTxt.h"

namespace lumaro {

class TWPRTFTextInput;

class TWPCaretMover {
 public:
  explicit TWPCaretMover(TWPRTFTextInput& engine) : e_(engine) {}

  // Moves the caret once; answers false when it could not move (document start
  // or end). Sets the desired x for horizontal moves, keeps it for vertical ones.
  bool Step(TWPMove move);

  // Positions one visible character left / right (crossing paragraph ends).
  TWPPosition CharLeft(TWPPosition p) const;
  TWPPosition CharRight(TWPPosition p) const;
  TWPPosition WordLeft(TWPPosition p) const;
  TWPPosition WordRight(TWPPosition p) const;
  // The start of the next (previous) insert-point field; `p` when there is none.
  TWPPosition Field(TWPPosition p, bool forward) const;
  // The last caret offset in line `line` of `par`: before a final line-feed,
  // and before the last character of a line the paragraph continues after.
  static int32_t LineLastOffset(const TParagraph* par, int32_t line);
  // The offset in `line` at desired x (kWPDesiredXEnd = the end).
  int32_t OffsetAtX(TParagraph* par, int32_t line, int32_t x) const;

 private:
  TParagraph* PrevVisible(TParagraph* p) const;
  TParagraph* NextVisible(TParagraph* p) const;
  bool Vertical(int dir);
  bool Page(int dir);

  TWPRTFTextInput& e_;
};

}  // namespace lumaro
