// Shared by the HTML writer's files: the words of HTML attribute values.
#pragma once

#include <cstdint>

#include "model/WPDefs.h"

namespace lumaro::htmlwrite {

inline const char* AlignWord(uint8_t a) {
  switch (a) {
    case paralCenter:
      return "CENTER";
    case paralRight:
      return "RIGHT";
    case paralBlock:
      return "JUSTIFY";
    default:
      return "LEFT";
  }
}

}  // namespace lumaro::htmlwrite
