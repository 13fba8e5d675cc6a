// TWPTextFinder: searches the active text of an editing engine for a pattern,
// forward or backward, with case folding, whole words, a wildcard, attribute
// filters and a skip mask; replaces one match or all of them as one undoable
// edit; and walks the text word by word for the spelling check.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "editing/WPEditTypes.h"
#include "model/WPDefs.h"

namespace lumaro {

class TParagraph;
class TWPRTFTextInput;

// Which attribute filters are in force (TWPTextFinder::FilterMask).
using TWPFinderFilters = uint32_t;
inline constexpr TWPFinderFilters wpffFont = 1u << 0;
inline constexpr TWPFinderFilters wpffSize = 1u << 1;
inline constexpr TWPFinderFilters wpffColor = 1u << 2;
inline constexpr TWPFinderFilters wpffBGColor = 1u << 3;
inline constexpr TWPFinderFilters wpffBold = 1u << 4;
inline constexpr TWPFinderFilters wpffItalic = 1u << 5;
inline constexpr TWPFinderFilters wpffUnderline = 1u << 6;
inline constexpr TWPFinderFilters wpffHidden = 1u << 7;
inline constexpr TWPFinderFilters wpffHyperlink = 1u << 8;
inline constexpr TWPFinderFilters wpffBookmark = 1u << 9;
inline constexpr TWPFinderFilters wpffObjectRef = 1u << 10;  // Tag of an object character
inline constexpr TWPFinderFilters wpffInsertPoint = 1u << 11;
inline constexpr TWPFinderFilters wpffFootnote = 1u << 12;

// Patterns are cut to this many characters.
inline constexpr int32_t kWPMaxPatternLength = 255;

class TWPTextFinder {
 public:
  explicit TWPTextFinder(TWPRTFTextInput& engine);
  virtual ~TWPTextFinder();
  TWPTextFinder(const TWPTextFinder&) = delete;
  TWPTextFinder& operator=(const TWPTextFinder&) = delete;

  // ---- options (Reset clears them)
  // Compare code points exactly; otherwise both sides are compared after full
  // Unicode case folding, and a match must start and end on whole characters.
  bool CaseSensitive = false;
  // A match starts at a word start and ends at a word end (where the pattern's
  // first and last characters are word characters).
  bool WholeWord = false;
  // A pattern character standing for any run of characters (0: none). The
  // first one splits the pattern in two parts; later ones match one character.
  char32_t Wildcard = 0;
  // A character at which a wildcard run stops (0: none).
  char32_t WordBreakChar = 0;
  // A wildcard run stops at word delimiters (an apostrophe between two word
  // characters does not stop it).
  bool StopAtDelimiters = false;
  // Hidden characters and object characters count as delimiters in word runs.
  bool SkipHiddenAndObjects = false;
  // Only codes up to 32 delimit words.
  bool BlanksOnly = false;
  // Attribute filters: with a bit of FilterMask set, only characters whose
  // property equals that of FilterAttr match.
  TWPFinderFilters FilterMask = 0;
  TAttr FilterAttr;
  // Characters whose style bits intersect the mask are stepped over while matching.
  WrtStyle SkipMask = 0;
  // While set, a match must end at or before EndLimit (absolute position).
  bool LimitActive = false;
  int64_t EndLimit = 0;
  // Asked every 30 replacements of ReplaceAll; true stops replacing.
  std::function<bool()> ShouldStop;

  // ---- the operations, in the order of the search interface
  // Positions at absolute position `pos` (clamped; 0 is the text start) and
  // answers the absolute position of the paragraph it landed in. Clears the result.
  virtual int64_t SetPosition(int64_t pos);
  // The first match at or after the current position.
  virtual bool SearchForward(std::u32string_view pattern);
  // The last match starting at or before the current position.
  virtual bool SearchBackward(std::u32string_view pattern);
  // Whether one text character matches one pattern character (filters and
  // case rule; the wildcard matches anything). Folding that expands a
  // character ("ß") is handled by the search itself.
  virtual bool CharMatches(char32_t textChar, char32_t patternChar, const TAttr& textAttr) const;
  virtual bool IsDelimiter(char32_t c) const;
  // Moves behind the current match (if any) and searches forward.
  virtual bool FindNext(std::u32string_view pattern);
  // Replaces every match from the current position on (to EndLimit when the
  // limit is active) by `newText` as one undoable edit step; answers how many.
  virtual int32_t ReplaceAll(std::u32string_view pattern, std::u32string_view newText);
  // Moves one character back and searches backward.
  virtual bool FindPrevious(std::u32string_view pattern);
  // Clears options, filters and result; positions at the text start.
  virtual void Reset();

  // ---- the result
  bool Found() const { return found_; }
  int64_t FoundPosition() const { return found_ ? foundPos_ : 0; }
  int32_t FoundLength() const { return found_ ? foundLen_ : 0; }
  std::u32string FoundText() const;
  int64_t Position() const { return pos_; }
  // Replaces the current match by `text` (one undoable edit) in the attribute
  // of the match's first character; the match then covers the new text and
  // the position stands behind it; an active end limit behind the match moves
  // with the length change. False when nothing is found, the engine is
  // read-only, the match is protected or it no longer holds the found text.
  bool Replace(std::u32string_view text);
  // What the last Replace or ReplaceAll asks to repaint.
  const TWPRepaint& LastRepaint() const { return lastRepaint_; }

  // ---- word iteration for the spelling check
  // Sets the word options (wildcard "*", word break blank, stop at delimiters,
  // skip hidden and objects) and finds the next word behind the current one;
  // runs of delimiters are skipped, an apostrophe inside a word is kept.
  bool NextWord();
  // Selects the found match in the engine (caret at its end).
  void SelectFound();

 private:
  struct TPart {
    std::u32string Chars;                     // folded unless case sensitive
    bool WordStart = false, WordEnd = false;  // edges that need a word boundary
  };
  bool Prepare(std::u32string_view pattern);
  TPart MakePart(std::u32string_view text) const;
  // The end offset of a match of the whole pattern starting at `i`, or -1.
  int32_t MatchAt(const TParagraph& par, int32_t i, int32_t limit) const;
  // The end of `part` matched at `i` (skipped characters stepped over), or -1.
  int32_t MatchPart(const TParagraph& par, int32_t i, const TPart& part, int32_t limit) const;
  // Whether a match may start at `i` (cheap test of the first character).
  bool MayStart(const TParagraph& par, int32_t i) const;
  bool AttrPasses(const TAttr& a) const;
  bool IsRunStop(const TParagraph& par, int32_t i) const;
  bool DelimiterAt(const TParagraph& par, int32_t i) const;
  bool Search(std::u32string_view pattern, bool forward);
  // The first (last) match from offset `off` of `par` on, within the end limit.
  bool Scan(TParagraph* par, int32_t off, bool forward, TParagraph*& at, int32_t& offset,
            int32_t& length) const;
  // The end limit in paragraph terms (paragraph number and offset).
  void ResolveLimit();
  // Offset limit of a match in `par` under the end limit; -1 behind it.
  int32_t LimitIn(const TParagraph& par) const;
  // The attribute replacement text takes: that of the character at `offset`
  // without spelling marks and object references.
  static uint32_t ReplacementAttr(const TParagraph& par, int32_t offset);
  bool Protected(const TParagraph& par, int32_t from, int32_t to) const;
  void SetFound(const TParagraph& par, int32_t offset, int32_t length);

  TWPRTFTextInput& e_;
  int64_t pos_ = 0;
  bool found_ = false;
  int64_t foundPos_ = 0;
  int32_t foundLen_ = 0;
  // The prepared pattern: the parts before and after the first wildcard.
  TPart first_, second_;
  bool hasWildcard_ = false;
  char32_t startChar_ = 0;  // first folded character for the quick test; 0 = none
  int32_t limitSeq_ = INT32_MAX, limitOff_ = 0;
  TWPRepaint lastRepaint_;
};

}  // namespace lumaro
