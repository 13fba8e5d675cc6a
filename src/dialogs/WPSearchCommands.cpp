// The find and replace commands over an editor's finder.
#include "dialogs/WPSearchCommands.h"

#include "control/WpWinCtr.h"
#include "search/Wpfinder.h"

namespace lumaro {

namespace {

// Every command resets the finder's options here, so settings left by an earlier command (masks,
// an active limit) do not carry over.
TWPTextFinder& Prepared(TWPCustomRtfEdit& editor, const TWPSearchRequest& rq) {
  TWPTextFinder& f = editor.Finder();
  f.Wildcard = U'*';
  f.WholeWord = rq.WholeWord;
  f.CaseSensitive = rq.MatchCase;
  f.FilterMask = 0;
  f.SkipMask = 0;
  f.LimitActive = false;
  return f;
}

}  // namespace

TWPSearchResult FindNextIn(TWPCustomRtfEdit& editor, const TWPSearchRequest& rq) {
  // Pending typed input is committed first, so the positions read below match the text.
  editor.FlushTyping();
  TWPTextFinder& f = Prepared(editor, rq);
  TWPRTFTextInput& e = editor.Engine();
  const int64_t selStart = e.SelStartAbs();
  // Down starts behind the selection so the current match is not found again; with start 10 and
  // length 5 the search begins at 15. Up starts at the selection start.
  const int64_t from = rq.Down ? selStart + e.SelLength() : selStart;
  f.SetPosition(from);
  bool found = rq.Down ? f.SearchForward(rq.FindText) : f.FindPrevious(rq.FindText);
  bool wrapped = false;
  if (!found) {
    // There is only one wrap: down restarts at 0, up at the total length. The result counts as
    // wrapped only when this second pass finds a match.
    f.SetPosition(rq.Down ? 0 : e.Active().TotalLength());
    found = rq.Down ? f.SearchForward(rq.FindText) : f.SearchBackward(rq.FindText);
    wrapped = found;
  }
  if (!found) return TWPSearchResult::NotFound;
  editor.SelectRange(f.FoundPosition(), f.FoundLength());
  editor.EnsureCaretVisible();
  return wrapped ? TWPSearchResult::FoundAfterWrap : TWPSearchResult::Found;
}

bool ReplaceSelectionIn(TWPCustomRtfEdit& editor, const TWPSearchRequest& rq) {
  editor.FlushTyping();
  TWPRTFTextInput& e = editor.Engine();
  if (editor.ReadOnly() || !e.HasSelection()) return false;
  TWPTextFinder& f = Prepared(editor, rq);
  // The selection must be exactly one match: a match starting there that
  // ends at the selection end.
  const int64_t start = e.SelStartAbs(), length = e.SelLength();
  f.SetPosition(start);
  f.LimitActive = true;
  // Limiting the search to the selection end rejects a match that runs past the selection.
  f.EndLimit = start + length;
  const bool match =
      f.SearchForward(rq.FindText) && f.FoundPosition() == start && f.FoundLength() == length;
  // The limit is cleared so later searches on this finder are not bounded.
  f.LimitActive = false;
  if (!match) return false;
  bool replaced = false;
  // RunCommand wraps the replacement; the lambda returns the finder's repaint information.
  editor.RunCommand([&] {
    replaced = f.Replace(rq.ReplaceText);
    return f.LastRepaint();
  });
  // Going up, the caret moves to the match start, so the next upward search begins before the
  // replaced text; going down it stays where Replace left it.
  if (replaced && !rq.Down) editor.SetCaretPosition(f.FoundPosition());
  return replaced;
}

int32_t ReplaceAllIn(TWPCustomRtfEdit& editor, const TWPSearchRequest& rq) {
  editor.FlushTyping();
  if (editor.ReadOnly()) return 0;
  TWPRTFTextInput& e = editor.Engine();
  TWPTextFinder& f = Prepared(editor, rq);
  // With a selection, the replacements are limited to its span; otherwise they start at 0 with no
  // limit.
  if (e.HasSelection()) {
    f.SetPosition(e.SelStartAbs());
    f.LimitActive = true;
    f.EndLimit = e.SelStartAbs() + e.SelLength();
  } else {
    f.SetPosition(0);
  }
  int32_t count = 0;
  editor.RunCommand([&] {
    count = f.ReplaceAll(rq.FindText, rq.ReplaceText);
    return f.LastRepaint();
  });
  // The limit set above is cleared so it does not bound later searches.
  f.LimitActive = false;
  return count;
}

}  // namespace lumaro
