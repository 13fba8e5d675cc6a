// The spelling commands over an editor and the spell checker.
#include "dialogs/WPSpellCommands.h"

#include "control/WpWinCtr.h"
#include "search/WPUnicodeChars.h"
#include "search/Wpfinder.h"
#include "spelling/WPLiveSpell.h"
#include "spelling/WPSpellChecker.h"

namespace lumaro {

bool ReplaceTextAt(TWPCustomRtfEdit& editor, int64_t pos, int32_t length,
                   const std::u32string& text) {
  editor.FlushTyping();
  // A zero or negative length replaces nothing.
  if (editor.ReadOnly() || length <= 0) return false;
  int32_t off = 0;
  // The range must lie in one paragraph: with off 8, length 5 and paragraph length 10, 13 > 10
  // rejects it.
  const TParagraph* par = editor.Engine().Active().FindPosition(pos, off);
  if (!par || off + length > par->Length()) return false;
  // The current text is searched for case-sensitively at `pos` within pos + length, so the
  // finder's match is exactly the range that Replace then acts on.
  const std::u32string current(par->Text(off, length));
  TWPTextFinder& f = editor.WordFinder();
  // Reset clears settings from earlier use before only case sensitivity and the limit are set.
  f.Reset();
  f.CaseSensitive = true;
  f.SetPosition(pos);
  f.LimitActive = true;
  f.EndLimit = pos + length;
  const bool there = f.SearchForward(current) && f.FoundPosition() == pos;
  f.LimitActive = false;
  if (!there) return false;
  bool done = false;
  editor.RunCommand([&] {
    done = f.Replace(text);
    return f.LastRepaint();
  });
  return done;
}

TWPWordAt WordAtCaret(TWPCustomRtfEdit& editor) {
  editor.FlushTyping();
  TWPRTFTextInput& e = editor.Engine();
  TWPWordAt out;
  if (e.HasSelection()) {
    std::u32string s = e.SelectedText();
    int64_t pos = e.SelStartAbs();
    size_t a = 0, b = s.size();
    while (a < b && !IsWordChar(s[a])) ++a;
    while (b > a && !IsWordChar(s[b - 1])) --b;
    out.Pos = pos + static_cast<int64_t>(a);
    out.Text = s.substr(a, b - a);
    // A selection with a line break gives empty text (Pos stays set).
    if (out.Text.find_first_of(U"\n\r") != std::u32string::npos) out.Text.clear();
    return out;
  }
  TParagraph* par = e.Cursor.Par;
  if (!par) return out;
  const int32_t caret = e.Cursor.Offset;
  // Returning false stops the walk. Words before the caret go on; a caret from a word's start to
  // its end, inclusive, picks it. With a word at 4..9 and the caret at 9, the word is found. A
  // caret in the gap before a word stops with empty text.
  ForEachSpellWord(*par, [&](TWPWordSpan w) {
    if (caret < w.Start) return false;
    if (caret <= w.End) {
      out.Pos = e.GetAbsPos(par, w.Start);
      out.Text = std::u32string(par->Text(w.Start, w.End - w.Start));
      return false;
    }
    return true;
  });
  return out;
}

TWPSpellCheckRun::TWPSpellCheckRun(TWPCustomRtfEdit& editor, TWPSpellChecker& checker,
                                   TWPLiveSpelling* live, int mode)
    : ed_(editor), checker_(checker), live_(live) {
  editor.FlushTyping();
  TWPRTFTextInput& e = editor.Engine();
  // Both bounds start at the caret; SelectionBounds replaces them when there is a selection.
  TWPPosition a{e.Cursor.Par, e.Cursor.Offset}, b = a;
  const bool selection = e.SelectionBounds(a, b);
  // Mode 2, or no paragraph, starts at paragraph 0 offset 0; otherwise the run starts at the
  // selection start or the caret.
  if (mode == 2 || !a.Par) {
    seq_ = 0;
    end_ = 0;
  } else {
    seq_ = a.Par->SeqNr;
    end_ = a.Offset;
  }
  // Only mode 0 sets a limit; modes 1 and 2 keep limitSeq_ at INT32_MAX and run to the text's end.
  if (mode == 0) {
    if (selection) {
      limitSeq_ = b.Par->SeqNr;
      limitOff_ = b.Offset;
    } else {
      limitSeq_ = seq_;  // nothing selected: nothing to check
      limitOff_ = end_;
    }
  }
}

TParagraph* TWPSpellCheckRun::Par() const {
  // The paragraph is looked up by its number on each call, so no paragraph pointer is held across
  // edits.
  return ed_.Engine().Active().At(seq_);
}

bool TWPSpellCheckRun::Next() {
  TWPRTFTextInput& e = ed_.Engine();
  int32_t from = end_;
  // Only the first paragraph starts at end_; each following one starts at offset 0.
  for (TParagraph* p = Par(); p; p = p->Next(), from = 0) {
    seq_ = p->SeqNr;
    if (seq_ > limitSeq_) return false;
    // The limit offset applies only in the limit paragraph; other paragraphs are checked to their
    // end.
    const int32_t limit = seq_ == limitSeq_ ? limitOff_ : p->Length();
    bool again = true;
    while (again) {
      again = false;
      TWPWordSpan bad{-1, -1};
      ForEachSpellWord(*p, [&](TWPWordSpan w) {
        // Words starting before `from` are skipped; a word ending past the limit ends the scan of
        // this paragraph.
        if (w.Start < from) return true;
        if (w.End > limit) return false;
        if (checker_.Check(p->Text(w.Start, w.End - w.Start))) return true;
        bad = w;
        return false;
      });
      if (bad.Start < 0) break;
      offset_ = bad.Start;
      end_ = bad.End;
      word_ = std::u32string(p->Text(bad.Start, bad.End - bad.Start));
      // A word without a "Change all" entry stops the run selected, with offset_, end_ and word_
      // kept for the answer methods.
      auto it = changeAll_.find(word_);
      if (it == changeAll_.end()) {
        ed_.SelectRange(e.GetAbsPos(p, offset_), end_ - offset_);
        ed_.EnsureCaretVisible();
        return true;
      }
      // A word with a "Change all" entry is replaced without stopping; a successful Change has
      // moved end_ behind the new text, and the paragraph is scanned again from end_.
      if (!Change(it->second)) end_ = bad.End;
      from = end_;
      again = true;
    }
  }
  return false;
}

std::u32string TWPSpellCheckRun::Context() const {
  const TParagraph* p = Par();
  return p ? std::u32string(p->Text()) : std::u32string();
}

std::vector<std::u32string> TWPSpellCheckRun::Suggestions() const {
  return checker_.Suggest(word_);
}

bool TWPSpellCheckRun::Change(const std::u32string& to) {
  TParagraph* p = Par();
  if (!p || word_.empty()) return false;
  // The length is taken from the stored span before the text changes.
  const int32_t oldLen = end_ - offset_;
  if (!ReplaceTextAt(ed_, ed_.Engine().GetAbsPos(p, offset_), oldLen, to)) return false;
  const int32_t delta = static_cast<int32_t>(to.size()) - oldLen;
  // The limit offset shifts by the length change: limit 50, replacing "teh" (3) with "the " (4)
  // gives delta +1 and limit 51.
  if (seq_ == limitSeq_) limitOff_ += delta;
  // end_ moves behind the new text, so Next does not check the replacement itself.
  end_ = offset_ + static_cast<int32_t>(to.size());
  ++changed_;
  return true;
}

bool TWPSpellCheckRun::ChangeAll(const std::u32string& to) {
  // Keyed by the word as found; later exact occurrences are replaced inside Next.
  changeAll_[word_] = to;
  return Change(to);
}

void TWPSpellCheckRun::Ignore() {
  // Only live spelling is told; the run itself resumes from end_ on the next Next.
  if (TParagraph* p = Par(); p && live_ && live_->Running()) live_->MarkAccepted(*p, offset_, end_);
  ed_.viewport()->update();
}

void TWPSpellCheckRun::IgnoreAll() {
  // The checker remembers the word; live spelling updates its marks for every occurrence.
  checker_.IgnoreAll(word_);
  if (live_ && live_->Running()) live_->UpdateOccurrences(word_, true);
  ed_.viewport()->update();
}

bool TWPSpellCheckRun::Add(std::string* error) {
  // Live spelling is updated whatever the result, and the result is returned afterwards.
  const bool ok = checker_.AddUserWord(word_, error);
  if (TParagraph* p = Par(); p && live_ && live_->Running()) {
    live_->UpdateOccurrences(word_, false);
    live_->MarkAccepted(*p, offset_, end_);
  }
  ed_.viewport()->update();
  return ok;
}

}  // namespace lumaro
