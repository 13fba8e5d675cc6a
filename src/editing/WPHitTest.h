// Hit testing: the caret place under a point of the view.
#pragma once

#include <cstdint>

#include "editing/WPEditTypes.h"

namespace lumaro {

class TWPRTFTextInput;

class TWPHitTester {
 public:
  explicit TWPHitTester(TWPRTFTextInput& engine) : e_(engine) {}
  // x from the text area's left edge, y in view coordinates (layout units).
  // Above the first line: the first paragraph; below the last: the last line.
  TWPCaretPos Hit(int32_t x, int64_t y);
  // The paragraph whose vertical extent holds y (cells: and whose column holds x).
  TParagraph* ParagraphAt(int32_t x, int64_t y);

 private:
  TWPRTFTextInput& e_;
};

}  // namespace lumaro
