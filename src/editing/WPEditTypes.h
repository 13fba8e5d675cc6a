// Small value types the editing engine shares with its callers: the region an
// operation asks to be repainted, caret positions with their line, and the
// movement commands.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "model/WPParagraph.h"
#include "platform/WPExceptions.h"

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

// Editing options, as masks.
using TWPEditOptions = uint32_t;
inline constexpr TWPEditOptions wpTableResizing = 1u << 0;
inline constexpr TWPEditOptions wpTableOneCellResizing = 1u << 1;
inline constexpr TWPEditOptions wpTableColumnResizing = 1u << 2;
inline constexpr TWPEditOptions wpObjectMoving = 1u << 3;
inline constexpr TWPEditOptions wpObjectResizingWidth = 1u << 4;
inline constexpr TWPEditOptions wpObjectResizingHeight = 1u << 5;
inline constexpr TWPEditOptions wpObjectResizingKeepRatio = 1u << 6;
inline constexpr TWPEditOptions wpObjectSelecting = 1u << 7;
inline constexpr TWPEditOptions wpObjectDeletion = 1u << 8;
inline constexpr TWPEditOptions wpFieldObjectsAsGraphicObjects = 1u << 9;
inline constexpr TWPEditOptions wpSpreadsheetCursorMovement = 1u << 10;
inline constexpr TWPEditOptions wpAutoInsertRow = 1u << 11;
inline constexpr TWPEditOptions wpNoEditOutsideTable = 1u << 12;
inline constexpr TWPEditOptions wpActivateUndo = 1u << 13;
inline constexpr TWPEditOptions wpActivateUndoHotkey = 1u << 14;
inline constexpr TWPEditOptions wpActivateRedo = 1u << 15;
inline constexpr TWPEditOptions wpActivateRedoHotkey = 1u << 16;
inline constexpr TWPEditOptions wpAlwaysInsert = 1u << 17;
inline constexpr TWPEditOptions wpDeactivateCharsetSwitching = 1u << 18;
inline constexpr TWPEditOptions wpMoveCPOnPageUpDown = 1u << 19;
inline constexpr TWPEditOptions wpAutoDetectHyperlinks = 1u << 20;
inline constexpr TWPEditOptions wpNoHorzScrolling = 1u << 21;
inline constexpr TWPEditOptions wpNoVertScrolling = 1u << 22;
inline constexpr TWPEditOptions wpDontJoinParsWithDifferentStyles = 1u << 23;
inline constexpr TWPEditOptions wpNoAutomaticHangingBulletsAndNumbers = 1u << 24;
inline constexpr TWPEditOptions wpMDIDragAndDrop = 1u << 25;

// A new control's options.
inline constexpr TWPEditOptions kWPDefaultEditOptions =
    wpTableResizing | wpTableColumnResizing | wpObjectMoving | wpObjectResizingWidth |
    wpObjectResizingHeight | wpObjectResizingKeepRatio | wpObjectSelecting | wpObjectDeletion |
    wpSpreadsheetCursorMovement | wpActivateUndo | wpActivateUndoHotkey | wpMoveCPOnPageUpDown;

// Clipboard options, as masks.
using TWPClipboardOptions = uint32_t;
inline constexpr TWPClipboardOptions wpcoDontCopyRTF = 1u << 0;
inline constexpr TWPClipboardOptions wpcoDontCopyANSI = 1u << 1;
inline constexpr TWPClipboardOptions wpcoDontPasteRTF = 1u << 2;
inline constexpr TWPClipboardOptions wpcoDontPasteANSI = 1u << 3;
inline constexpr TWPClipboardOptions wpcoDontPasteGraphics = 1u << 4;
inline constexpr TWPClipboardOptions wpcoPasteHTMLWhenAvailable = 1u << 5;
inline constexpr TWPClipboardOptions wpcoPreserveBorders = 1u << 6;
inline constexpr TWPClipboardOptions wpcoPreserveShading = 1u << 7;
inline constexpr TWPClipboardOptions wpcoPreserveIndents = 1u << 8;

// A colour index the document's colour table cannot take.
class EInvalidWPColor : public EWPEngineError {
 public:
  using EWPEngineError::EWPEngineError;
};

// The markers around an edit field (guillemets).
inline constexpr char32_t kEditFieldStart = 171;
inline constexpr char32_t kEditFieldEnd = 187;

// A word delimiter by the word-character table: codes up to 64 except digits.
inline bool IsWordDelimiter(char32_t c) {
  return c <= 64 && !(c >= U'0' && c <= U'9');
}

}  // namespace lumaro
