// The editor operations behind the frame's Edit, Format and View commands, run on a
// document window's editing control so that each is one repainted (and, when it
// changes the text, undoable) step.
#pragma once

#include <cstdint>

#include "model/WPDefs.h"

namespace lumaro {

class TWPRichText;

enum class TSelectUnit : uint8_t { Line, Sentence, Paragraph, Page, Table, Row, Column };

// Selects the unit around the caret. Sentence: the one holding the caret, or with a
// selection the one holding its first character. Table, Row and Column need the caret
// in a table cell; outside one nothing changes and the answer is false.
bool SelectUnit(TWPRichText& ed, TSelectUnit unit);

// The selected text with blanks (characters up to the space) trimmed is not empty.
bool HasTextSelected(TWPRichText& ed);
bool CaretInTable(TWPRichText& ed);

// The formatting the toggle buttons show: the attributes at the caret (or of the
// selection's first character) and the caret paragraph's format, as the editor's
// attribute report last sent them.
struct TCaretFormat {
  WrtStyle Style = 0;
  uint8_t Alignment = 0;
  int32_t NumberStyle = 0;
  int32_t IndentLeft = 0;    // twips
  int32_t SpaceBetween = 0;  // 0 single; twips, or 240ths of a line when MultSpace
  bool MultSpace = false;
};
TCaretFormat CaretFormat(TWPRichText& ed);

// Each answers false when the engine refused the change (the control reported why).
// Sets (on) or clears the style bits in the attributes.
bool SetStyleBits(TWPRichText& ed, WrtStyle bits, bool on);
// 0 left, 1 centre, 2 right, 3 justify.
bool SetAlignment(TWPRichText& ed, uint8_t alignment);
// Line spacing: `value` twips (at least), or with `multiple` 240ths of a line.
bool SetLineSpacing(TWPRichText& ed, int32_t value, bool multiple);
// 0 removes the numbering.
bool SetNumberStyle(TWPRichText& ed, int32_t style);
// Switches one border side (brdTop, brdBottom, brdLeft or brdRight) of the selected
// paragraphs on or off; the other sides stay.
bool SetBorderSide(TWPRichText& ed, uint8_t side, bool on);
// The border sides of the caret paragraph (a box counts as all four).
uint8_t CaretBorderSides(TWPRichText& ed);
// The page width minus the left and right margins, twips.
int32_t TextWidth(TWPRichText& ed);
// The left indent moved by `delta` twips and kept within 0 .. TextWidth.
bool ShiftIndent(TWPRichText& ed, int32_t delta);

// Shows or hides the marks of paragraph ends, line breaks, spaces and tabs.
void ShowControlChars(TWPRichText& ed, bool on);
bool ControlCharsShown(TWPRichText& ed);
enum class TZoomFit : uint8_t { Normal, PageWidth, FullPage };
void ZoomTo(TWPRichText& ed, TZoomFit fit);

}  // namespace lumaro
