// Undo of what an edit adds to the document's shared tables: font slots,
// colour entries, numbering styles, table entries, paragraph style names and
// the styles of the attached style collection. Paragraphs refer to these by
// number, so edits only ever add to them; a mark taken before an edit tells
// what it added, and one undo record in the edit's step takes that away on
// undo and brings it back on redo.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/WPTextHeader.h"

namespace lumaro {

class TWPRTFText;
class TWPUndoStack;

// The state of the shared tables before an edit. Cheap enough to take before
// every edit: the font and colour tables are copied, the lists only counted.
struct TWPTablesMark {
  std::array<TWPFontSlot, 256> Fonts;
  std::array<TWPColorEntry, kMaxColors> Colors;
  int32_t NumberStyles = 0;
  int32_t Tables = 0;
  int32_t CurrentTable = 0;  // id of the table list's current item (0: none)
  size_t StyleNames = 0;
  // Names of the attached collection's styles; only kept when asked for
  // (readers add styles to the shared collection).
  bool HasCollection = false;
  std::vector<std::string> CollectionStyles;

  void Capture(TWPRTFText& doc, bool withCollection);
};

// Adds to `stack` (in the open group) a record that takes away on undo what
// `doc` gained since `mark`, with the caption of `action`. Answers whether
// anything was added.
bool RecordAddedTables(TWPRTFText& doc, TWPUndoStack& stack, const TWPTablesMark& mark,
                       int32_t action);
// Takes away at once what `doc` gained since `mark` (an edit that failed or
// did not happen).
void DropAddedTables(TWPRTFText& doc, const TWPTablesMark& mark);

}  // namespace lumaro
