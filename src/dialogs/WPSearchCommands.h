// What the find and replace dialogs do to an editor: find the next match with
// one wrap-around, replace the selected match, replace all. Kept apart from
// the dialogs' widgets so that tests call them directly.
#pragma once

#include <cstdint>
#include <string>

namespace lumaro {

class TWPCustomRtfEdit;

inline constexpr const char* kTextNotFound = "Text not found";
inline constexpr const char* kSearchWrappedDown =
    "Reached the end of the document; continued from the start.";
inline constexpr const char* kSearchWrappedUp =
    "Reached the start of the document; continued from the end.";

struct TWPSearchRequest {
  std::u32string FindText;
  std::u32string ReplaceText;
  bool WholeWord = false;
  bool MatchCase = false;
  bool Down = true;
};

enum class TWPSearchResult : uint8_t { NotFound, Found, FoundAfterWrap };

// Searches from the selection end (down) or start (up) with the wildcard "*";
// at the document's end (start) it goes on once from the other end. A match
// is selected and scrolled into view.
TWPSearchResult FindNextIn(TWPCustomRtfEdit& editor, const TWPSearchRequest& request);

// When the selection is a match of the find text, replaces it (one undoable
// step) and answers true; the caller then looks for the next match. A
// read-only editor replaces nothing.
bool ReplaceSelectionIn(TWPCustomRtfEdit& editor, const TWPSearchRequest& request);

// Replaces every match in the selection, or in the whole text when nothing is
// selected, as one undoable step; answers how many.
int32_t ReplaceAllIn(TWPCustomRtfEdit& editor, const TWPSearchRequest& request);

}  // namespace lumaro
