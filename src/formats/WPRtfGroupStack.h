// The RTF reader's group state: what "{" saves and "}" restores (character
// attribute, paragraph template, destination, decoding state), kept on a heap
// stack of bounded depth.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/WPRtfKeywords.h"
#include "model/WPParagraph.h"

namespace lumaro {

struct TWPRtfGroupState {
  TAttr Attr;            // the current character attribute (document font index)
  int64_t RtfFont = -1;  // RTF number of the current font (its code page decodes bytes)
  TWPParFormat Par;      // the paragraph template
  uint16_t Dest = rdBody;
  int32_t DestParam = 0;
  bool DestOwner = false;   // the destination was opened in this group
  int32_t UnicodeSkip = 1;  // \ucN
  bool InTable = false;
  uint8_t TableLevel = 0;   // \itap: 1 a table, 2 and more a table nested in a cell
  bool NestProps = false;   // inside \nesttableprops: row words define a nested row
  bool TabsGiven = false;   // a tab stop was given for the paragraph
  uint8_t TabKind = 0;      // kind of the next tab stop
  uint8_t BorderSide = 0;   // 0 all sides, 1..4 top, left, bottom, right
  int16_t BorderCell = -1;  // >= 0: border words go to the cell being defined; -2 dropped
  bool ShadingGiven = false;
  bool ShadingColorGiven = false;
  bool SkipNumberText = false;  // after \wpnr until \plain
  int32_t ListOverride = 0;     // \ls
  int32_t ListLevel = -1;       // \ilvl, from 0; -1 none
};

// The stack of saved states. Beyond kMaxDepth further groups are only counted:
// they keep the state of the deepest saved group, so a file of a million "{"
// reads in bounded memory.
class TWPRtfGroupStack {
 public:
  static constexpr int32_t kMaxDepth = 2000;

  // The state of the innermost group.
  TWPRtfGroupState& Top() { return top_; }
  const TWPRtfGroupState& Top() const { return top_; }
  // The state the innermost group will restore.
  const TWPRtfGroupState* Parent() const {
    return saved_.empty() || overflow_ ? nullptr : &saved_.back();
  }

  TWPRtfGroupState* MutableParent() {
    return saved_.empty() || overflow_ ? nullptr : &saved_.back();
  }
  // Opens a group. False when it is beyond kMaxDepth (only counted then).
  bool Push() {
    ++depth_;
    if (saved_.size() >= static_cast<size_t>(kMaxDepth)) {
      ++overflow_;
      overflowed_ = true;
      return false;
    }
    saved_.push_back(top_);
    top_.DestOwner = false;
    return true;
  }
  // Closes a group; answers false when it was only counted.
  bool Pop() {
    if (depth_ > 0) --depth_;
    if (overflow_ > 0) {
      --overflow_;
      return false;
    }
    if (saved_.empty()) return false;
    top_ = saved_.back();
    saved_.pop_back();
    return true;
  }
  int64_t Depth() const { return depth_; }
  bool Overflowed() const { return overflowed_; }
  bool InOverflow() const { return overflow_ > 0; }

 private:
  TWPRtfGroupState top_;
  std::vector<TWPRtfGroupState> saved_;
  int64_t depth_ = 0;
  int64_t overflow_ = 0;
  bool overflowed_ = false;
};

}  // namespace lumaro
