// Numbering styles changed and added by the bullets and numbering command, and
// the undo record that puts a changed style's values back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/WPNumbering.h"

namespace lumaro {

class TWPRTFText;
class TWPUndoObject;

// The published values of a numbering style (Number, Group and LevelInGroup
// included), as a plain value.
struct TWPNumberStyleValues {
  std::string TextB, TextA, Font;
  int32_t Size = 0;
  TWPNumberStyle Style = wp_none;
  int32_t Indent = 0;
  bool UsePrev = false;
  int32_t Number = 0;  // 0: a style to add
  int32_t Group = 0;
  int32_t LevelInGroup = 0;

  static TWPNumberStyleValues Of(const TWPRTFNumberingStyle& style);
  // Copies the values into `style`, keeping its Number unless this one is set.
  void AssignTo(TWPRTFNumberingStyle& style) const;
  bool operator==(const TWPNumberStyleValues&) const = default;
};

// An undo record that gives the style `values.Number` of `doc` the values back
// (its inverse restores the values it replaced).
std::unique_ptr<TWPUndoObject> MakeNumberStyleUndo(TWPRTFText& doc, TWPNumberStyleValues values);

}  // namespace lumaro
