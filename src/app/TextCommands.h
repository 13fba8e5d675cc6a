// The editor operations behind the frame's font, colour, case, number, insert and
// table commands. Each runs on a document window's editing control as one repainted
// step; those that change the document are one undo step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/WPDefs.h"
#include "model/WPTextHeader.h"

namespace lumaro {

class TWPRichText;

// The largest character size the document holds, points (sizes are whole points).
inline constexpr int kMaxFontSize = 255;

// What the font dialog shows and gives back.
struct TFontChoice {
  std::string Name;
  int Size = 0;      // points
  TColor Color = 0;  // RGB
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
};
// The attributes of the selection (its first character) or at the caret.
TFontChoice CurrentFont(TWPRichText& ed);
// Applies name, size, colour and the four styles at once, one undo step. False when the
// size is outside 1..kMaxFontSize (nothing changes) or the engine refused.
bool ApplyFont(TWPRichText& ed, const TFontChoice& font);
bool SetFontName(TWPRichText& ed, const std::string& name);
// False (nothing changes) for sizes outside 1..kMaxFontSize.
bool SetFontSize(TWPRichText& ed, int points);
// The text colour (or, with `background`, the highlight) of the attributes, given as RGB;
// the colour table gains an entry when needed, within the same undo step.
bool SetTextColor(TWPRichText& ed, TColor rgb, bool background);
// The colours at the caret as RGB.
TColor CaretColor(TWPRichText& ed, bool background);

enum class TCaseChange : uint8_t { Upper, Lower };
// The selection's ASCII letters to upper or lower case in place: formatting and every
// other character stay. One undo step.
bool ChangeCase(TWPRichText& ed, TCaseChange change);
// Replaces the selection by `text` (in the attributes of its first character).
bool ReplaceSelection(TWPRichText& ed, std::u32string_view text);
enum class TNumberConversion : uint8_t { Words, Roman };
// Reads the selected number (the locale's separators) and replaces it.
bool ConvertSelectedNumber(TWPRichText& ed, TNumberConversion to, char32_t decimalSep,
                           char32_t thousandsSep);

// Inserts a text field ("PAGE", "NUMPAGES", "NEXTPAGE", "PRIORPAGE", "DATE", "TIME") at
// the caret.
bool InsertTextField(TWPRichText& ed, const std::string& name);

// 1 add row, 2 delete row, 3 add column, 4 delete column, 5 split cells, 6 combine cells.
enum class TTableCommand : uint8_t {
  AddRow = 1,
  DeleteRow = 2,
  AddColumn = 3,
  DeleteColumn = 4,
  SplitCells = 5,
  CombineCells = 6
};
bool RunTableCommand(TWPRichText& ed, TTableCommand command);

// The caption of the step Undo (or Redo) would take; empty when there is none.
std::string UndoCaption(TWPRichText& ed, bool redo);

}  // namespace lumaro
