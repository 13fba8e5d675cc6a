// Live spelling on an editing engine: the words of each paragraph the layout
// formats are checked and marked in the character attributes (afsWasChecked,
// afsMisSpelled); the rest of the text is checked in idle slices. Marks are
// no edit: they record no undo and leave the modified flag alone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lumaro {

class TParagraph;
class TWPRTFTextInput;

// A word of a paragraph: [Start, End).
struct TWPWordSpan {
  int32_t Start = 0, End = 0;
};

// The words of `par` the spelling check sees: runs of word characters (an
// apostrophe between two of them belongs to the word); hidden and object
// characters separate words. Web and mail addresses (a token beginning with
// "http:", "https:", "www.", "ftp:" or "mailto:", or holding "@") are no words.
// `visit` answers false to stop.
void ForEachSpellWord(const TParagraph& par, const std::function<bool(TWPWordSpan)>& visit);

class TWPLiveSpelling {
 public:
  // `accept` answers whether a word is spelled right (the checker).
  TWPLiveSpelling(TWPRTFTextInput& engine, std::function<bool(std::u32string_view)> accept);
  // Stops when running.
  ~TWPLiveSpelling();
  TWPLiveSpelling(const TWPLiveSpelling&) = delete;
  TWPLiveSpelling& operator=(const TWPLiveSpelling&) = delete;

  // Installs the layout hook and clears both marks everywhere, so that every
  // word is checked again (the formatted paragraphs at once when `checkNow`).
  void Start(bool checkNow = false);
  // Removes the hook and clears the misspelling marks.
  void Stop();
  // Forgets the engine without touching it (it is being destroyed).
  void Abandon() { running_ = false; }
  bool Running() const { return running_; }
  // Counts mark changes, so that callers know when to repaint.
  int64_t Changes() const { return changes_; }

  // Checks the words of `par` that are not marked checked. The word the caret
  // touches is left for later (it is being typed). Answers whether a mark changed.
  bool CheckParagraph(TParagraph& par);
  // Checks paragraphs from the idle cursor on for about `budgetMicros`;
  // answers whether unchecked text remains.
  bool CheckIdle(int64_t budgetMicros);
  // The caret moved: a word left unchecked under it is checked when the caret
  // has left it. Answers whether a mark changed.
  bool CaretMoved();
  // Marks every whole-word occurrence of `word` (letters compared without
  // case) as not misspelled; `checked` also marks it checked, else it is
  // checked again later.
  void UpdateOccurrences(std::u32string_view word, bool checked);
  // Clears both marks on [from, to) of `par` (replaced text).
  void Unmark(TParagraph& par, int32_t from, int32_t to);
  // Marks [from, to) of `par` checked and not misspelled (ignored once).
  void MarkAccepted(TParagraph& par, int32_t from, int32_t to);

 private:
  // Sets the marks of [from, to): checked, and misspelled when `bad`.
  bool Mark(TParagraph& par, int32_t from, int32_t to, bool bad);
  // Applies `set` and `clear` style bits to [from, to); answers whether anything changed.
  bool ChangeBits(TParagraph& par, int32_t from, int32_t to, uint32_t set, uint32_t clear);
  void ClearEverywhere(uint32_t bits);

  TWPRTFTextInput& e_;
  std::function<bool(std::u32string_view)> accept_;
  bool running_ = false;
  int64_t changes_ = 0;
  int32_t idleNext_ = 0;                       // body paragraph the idle check goes on with
  int32_t pendingPar_ = -1;                    // paragraph id whose word under the caret waits
  int32_t caretParId_ = -1, caretParLen_ = 0;  // the caret paragraph when last checked
  // (attribute index, set bits, clear bits) -> attribute index.
  std::unordered_map<uint64_t, uint32_t> remap_;
};

}  // namespace lumaro
