// The spelling commands on an editor: the word-by-word check behind the
// spelling dialog, the word the thesaurus looks up, replacing a word, and the
// live spelling of the active editor with its right-click answers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lumaro {

class TParagraph;
class TWPCustomRtfEdit;
class TWPLiveSpelling;
class TWPSpellChecker;

inline constexpr const char* kSpellingComplete = "The spelling check is complete.";

// Replaces `length` characters at absolute position `pos` by `text` (one
// undoable edit in the attribute of the first replaced character); the caret
// stands behind the new text. False in a read-only editor or protected text.
bool ReplaceTextAt(TWPCustomRtfEdit& editor, int64_t pos, int32_t length,
                   const std::u32string& text);

// The word at the caret (or the selected text, trimmed): its absolute position
// and text; empty text when there is none.
struct TWPWordAt {
  int64_t Pos = 0;
  std::u32string Text;
};
TWPWordAt WordAtCaret(TWPCustomRtfEdit& editor);

// A check of an editor's text, word by word, as the spelling dialog runs it.
// Modes: 0 the selection, 1 from the caret to the end, 2 the whole text.
class TWPSpellCheckRun {
 public:
  TWPSpellCheckRun(TWPCustomRtfEdit& editor, TWPSpellChecker& checker, TWPLiveSpelling* live,
                   int mode);

  // Goes to the next word the checker rejects and selects it; false at the end.
  // Words given "Change all" are replaced on the way.
  bool Next();
  const std::u32string& Word() const { return word_; }
  // The paragraph of the word and the word's offset in it.
  std::u32string Context() const;
  int32_t WordOffset() const { return offset_; }
  std::vector<std::u32string> Suggestions() const;

  // The answers; each leaves the run behind the word.
  bool Change(const std::u32string& to);
  bool ChangeAll(const std::u32string& to);
  void Ignore();
  void IgnoreAll();
  bool Add(std::string* error = nullptr);
  // Words replaced so far.
  int32_t Changed() const { return changed_; }

 private:
  TParagraph* Par() const;

  TWPCustomRtfEdit& ed_;
  TWPSpellChecker& checker_;
  TWPLiveSpelling* live_;
  int32_t seq_ = 0, offset_ = 0, end_ = 0;  // the current word (paragraph number, offsets)
  int32_t limitSeq_ = INT32_MAX, limitOff_ = 0;
  std::u32string word_;
  std::map<std::u32string, std::u32string> changeAll_;
  int32_t changed_ = 0;
};

}  // namespace lumaro
