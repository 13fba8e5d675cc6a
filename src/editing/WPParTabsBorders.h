// Tab stops and border sides of single paragraphs: the paragraph's tab stops as
// (position, kind) pairs over the header's shared tab table, adding and removing
// one stop, switching border sides on and off, and the undo record of the
// document's default tab distance. The edit operations call these inside their
// undo step (TWPEditOperations::ApplyParChange).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace lumaro {

class TParagraph;
class TTextHeader;
class TWPRTFText;
class TWPUndoObject;

// Kinds of tab stops, as the header's tab table stores them.
enum TWPTabKind : uint8_t { tkLeft = 0, tkRight = 1, tkCenter = 2, tkDecimal = 3 };
// "Any kind" when removing a stop.
inline constexpr int kAnyTabKind = 4;

struct TWPTabStop {
  int32_t Pos = 0;  // twips from the left indent's origin (the text area's left edge)
  uint8_t Kind = tkLeft;
  bool operator==(const TWPTabStop&) const = default;
};

// The tab stops `par` uses, ordered by position.
std::vector<TWPTabStop> ParagraphTabs(const TTextHeader& header, const TParagraph& par);

// Gives `par` the stop at stop.Pos of stop.Kind, in place of any stop it had at
// that position. The position is taken as it is (no rounding to the ruler's
// grid). Positions <= 0 are ignored. Raises EWPEngineError when the shared tab
// table has no free slot even after it was purged.
void AddParagraphTab(TTextHeader& header, TParagraph& par, TWPTabStop stop);

// Removes from `par` its stops at `pos` of `kind` (kAnyTabKind: of every kind).
// Answers whether one was removed.
bool RemoveParagraphTab(const TTextHeader& header, TParagraph& par, int32_t pos, int kind);

// Switches the border sides `on` on and `off` off (brdTop, brdBottom, brdLeft,
// brdRight; other bits are ignored). A box border becomes its four sides first,
// so switching one side off leaves the other three. The border is present while
// any side is on.
void SetBorderSides(TParagraph& par, uint8_t on, uint8_t off);

// An undo record that sets the document's default tab distance back to
// `value` (its inverse restores the distance it replaced).
std::unique_ptr<TWPUndoObject> MakeDefaultTabUndo(TWPRTFText& doc, int32_t value);

}  // namespace lumaro
