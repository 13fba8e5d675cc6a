// What the parts of the editor window share (WpWinCtr*.cpp only).
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>

#include "control/WpWinCtr.h"

namespace lumaro::wpwinctr {

inline constexpr int kLinePixels = 16;  // one scroll line

inline int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
}

}  // namespace lumaro::wpwinctr

namespace lumaro {

template <class F>
bool TWPCustomRtfEdit::Guard(F&& f) {
  try {
    f();
    return true;
  } catch (const std::exception& ex) {
    Report(ex.what());
  } catch (...) {
    Report("The operation failed.");
  }
  viewport()->update();
  return false;
}

}  // namespace lumaro
