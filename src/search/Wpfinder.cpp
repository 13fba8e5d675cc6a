// The text finder: matching walks the paragraphs of the active text in place,
// folding one character at a time, so that a search over a long document
// copies nothing.
#include "search/Wpfinder.h"

#include <algorithm>

#include "editing/WPEditOps.h"
#include "editing/WpRtfInp.h"
#include "model/WPNalvetUndo.h"
#include "search/WPUnicodeChars.h"

namespace lumaro {

namespace {

// Finds a pattern in the paragraphs of the engine's active chain, and replaces matches through the
// engine's edit operations. Prepare folds the pattern and splits it at the first wildcard into two
// parts. Scan walks the paragraphs forward or backward, MayStart rejects start offsets cheaply,
// and MatchAt joins the MatchPart results of both parts. All of this stays below the end limit,
// which ResolveLimit turns into paragraph terms. Searches set pos_, found_, foundPos_ and
// foundLen_; Replace works on that result, and FindNext continues behind it.
constexpr WrtStyle kSpellMarks = afsMisSpelled | afsWasChecked;

// Keeps only the first code point of the full folding. Since startChar_ is the first code point of
// the folded pattern, a text "ß" (folding "ss") passes a pattern starting with "s".
char32_t FoldFirst(char32_t c) {
  if (c < 128) return c >= U'A' && c <= U'Z' ? c + 32 : c;
  char32_t f[3];
  FoldCase(c, f);
  return f[0];
}

bool IsApostrophe(char32_t c) {
  return c == U'\'' || c == U'\u2019';
}

}  // namespace

TWPTextFinder::TWPTextFinder(TWPRTFTextInput& engine) : e_(engine) {}

TWPTextFinder::~TWPTextFinder() = default;

void TWPTextFinder::Reset() {
  CaseSensitive = WholeWord = StopAtDelimiters = SkipHiddenAndObjects = BlanksOnly = false;
  Wildcard = WordBreakChar = 0;
  FilterMask = 0;
  FilterAttr = TAttr{};
  SkipMask = 0;
  LimitActive = false;
  EndLimit = 0;
  SetPosition(0);
}

int64_t TWPTextFinder::SetPosition(int64_t pos) {
  found_ = false;
  const TWPParagraphChain& chain = e_.Active();
  // The position is clamped to the last character. For example, a 10-character text and pos 50
  // give 9; an empty text gives 0.
  pos_ = std::clamp<int64_t>(pos, 0, std::max<int64_t>(0, chain.TotalLength() - 1));
  int32_t off = 0;
  const TParagraph* par = chain.FindPosition(pos_, off);
  // Answers the start of the paragraph holding pos_, not pos_ itself, and 0 when no paragraph is
  // found.
  return par ? chain.StartOf(par->SeqNr) : 0;
}

std::u32string TWPTextFinder::FoundText() const {
  if (!found_) return {};
  int32_t off = 0;
  const TParagraph* par = e_.Active().FindPosition(foundPos_, off);
  if (!par) return {};
  // The text is cut at the paragraph end, because MatchAt never lets a match run past its
  // paragraph's length.
  return std::u32string(par->Text(off, std::min(foundLen_, par->Length() - off)));
}

bool TWPTextFinder::IsDelimiter(char32_t c) const {
  // With BlanksOnly, punctuation and symbols above code 32 count as part of a word.
  return BlanksOnly ? c <= 32 : !IsWordChar(c);
}

bool TWPTextFinder::DelimiterAt(const TParagraph& par, int32_t i) const {
  if (SkipHiddenAndObjects && par.Attr(i).Has(afsHidden | afsIsObject)) return true;
  return IsDelimiter(par.Char(i));
}

bool TWPTextFinder::IsRunStop(const TParagraph& par, int32_t i) const {
  const char32_t c = par.Char(i);
  // The break character stops a run even when it is a word character and StopAtDelimiters is off.
  if (WordBreakChar && c == WordBreakChar) return true;
  if (!StopAtDelimiters || !DelimiterAt(par, i)) return false;
  // "don't": an apostrophe between two word characters belongs to the word.
  if (IsApostrophe(c) && i > 0 && i + 1 < par.Length() && !DelimiterAt(par, i - 1) &&
      !DelimiterAt(par, i + 1))
    return false;
  return true;
}

bool TWPTextFinder::AttrPasses(const TAttr& a) const {
  if (!FilterMask) return true;
  const TAttr& f = FilterAttr;
  // A filtered style bit must be set on both the text character and FilterAttr, or on neither.
  auto bit = [&](TWPFinderFilters filter, WrtStyle style) {
    return !(FilterMask & filter) || a.Has(style) == f.Has(style);
  };
  if ((FilterMask & wpffFont) && a.Font != f.Font) return false;
  if ((FilterMask & wpffSize) && a.Size != f.Size) return false;
  if ((FilterMask & wpffColor) && a.Color != f.Color) return false;
  if ((FilterMask & wpffBGColor) && a.BGColor != f.BGColor) return false;
  if (!bit(wpffBold, afsBold) || !bit(wpffItalic, afsItalic) || !bit(wpffUnderline, afsUnderline) ||
      !bit(wpffHidden, afsHidden) || !bit(wpffHyperlink, afsHyperLink) ||
      !bit(wpffBookmark, afsBookmark))
    return false;
  // A tagged filter needs the flag on the text character itself and an equal Tag, whether or not
  // FilterAttr carries the flag.
  auto tagged = [&](TWPFinderFilters filter, WrtStyle style) {
    return !(FilterMask & filter) || (a.Has(style) && a.Tag == f.Tag);
  };
  return tagged(wpffObjectRef, afsIsObject) && tagged(wpffInsertPoint, afsIsInsertpoint) &&
         tagged(wpffFootnote, afsIsFootnote);
}

bool TWPTextFinder::CharMatches(char32_t textChar, char32_t patternChar,
                                const TAttr& textAttr) const {
  if (!AttrPasses(textAttr)) return false;
  if (Wildcard && patternChar == Wildcard) return true;
  if (CaseSensitive) return textChar == patternChar;
  char32_t a[3], b[3];
  // Whole foldings are compared. "ß" folds to two code points, so it fails against a single
  // pattern "s"; MatchPart is what handles such expansions.
  const int n = FoldCase(textChar, a);
  return n == FoldCase(patternChar, b) && std::equal(a, a + n, b);
}

TWPTextFinder::TPart TWPTextFinder::MakePart(std::u32string_view text) const {
  TPart part;
  char32_t f[3];
  for (char32_t c : text) {
    // The wildcard stays unfolded so that MatchPart can still recognise it.
    if (CaseSensitive || (Wildcard && c == Wildcard)) {
      part.Chars.push_back(c);
    } else {
      const int n = FoldCase(c, f);
      part.Chars.append(f, static_cast<size_t>(n));
    }
  }
  if (!text.empty()) {
    // Under WholeWord, only a part edge that is a word character needs a word boundary; a wildcard
    // or delimiter at the edge needs none.
    part.WordStart = !IsDelimiter(text.front()) && !(Wildcard && text.front() == Wildcard);
    part.WordEnd = !IsDelimiter(text.back()) && !(Wildcard && text.back() == Wildcard);
  }
  return part;
}

bool TWPTextFinder::Prepare(std::u32string_view pattern) {
  pattern = pattern.substr(0, kWPMaxPatternLength);
  if (pattern.empty()) return false;
  // Only the first wildcard splits the pattern. Later ones stay in second_.Chars and match one
  // character each in MatchPart.
  const size_t star = Wildcard ? pattern.find(Wildcard) : std::u32string_view::npos;
  hasWildcard_ = star != std::u32string_view::npos;
  first_ = MakePart(hasWildcard_ ? pattern.substr(0, star) : pattern);
  second_ = hasWildcard_ ? MakePart(pattern.substr(star + 1)) : TPart{};
  startChar_ = 0;
  // A pattern that starts with the wildcard leaves first_ empty and startChar_ 0, so MayStart then
  // tests only the skip mask and the word start.
  if (!first_.Chars.empty() && !(Wildcard && first_.Chars[0] == Wildcard))
    startChar_ = first_.Chars[0];
  return true;
}

bool TWPTextFinder::MayStart(const TParagraph& par, int32_t i) const {
  if (SkipMask && par.Attr(i).Has(SkipMask)) return false;
  if (startChar_) {
    const char32_t c = par.Char(i);
    if (CaseSensitive ? c != startChar_ : FoldFirst(c) != startChar_) return false;
  }
  // Offset 0 always counts as a word start; any other start must follow a delimiter.
  if (WholeWord && first_.WordStart && i > 0 && !DelimiterAt(par, i - 1)) return false;
  return true;
}

int32_t TWPTextFinder::MatchPart(const TParagraph& par, int32_t i, const TPart& part,
                                 int32_t limit) const {
  const std::u32string& p = part.Chars;
  // Attributes are read only when a skip mask or a filter is set.
  const bool attrs = SkipMask || FilterMask;
  size_t k = 0;
  int32_t j = i;
  char32_t f[3];
  while (k < p.size()) {
    if (j >= limit) return -1;
    if (attrs) {
      const TAttr& a = par.Attr(j);
      if (SkipMask && a.Has(SkipMask)) {
        if (j == i) return -1;  // a match starts on a character it keeps
        // A skipped character uses up no pattern character but still counts in the match length.
        ++j;
        continue;
      }
      if (!AttrPasses(a)) return -1;
    }
    const char32_t pc = p[k];
    if (Wildcard && pc == Wildcard) {
      ++k;
      ++j;
      continue;
    }
    const char32_t c = par.Char(j);
    if (CaseSensitive) {
      if (c != pc) return -1;
      ++k;
      ++j;
      continue;
    }
    const int n = FoldCase(c, f);
    // The folding of a text character must fit the pattern whole ("ß" is
    // "ss" and never one "s").
    if (k + static_cast<size_t>(n) > p.size()) return -1;
    for (int m = 0; m < n; ++m)
      if (p[k + static_cast<size_t>(m)] != f[m]) return -1;
    k += static_cast<size_t>(n);
    ++j;
  }
  return j;
}

int32_t TWPTextFinder::MatchAt(const TParagraph& par, int32_t i, int32_t limit) const {
  const int32_t len = par.Length();
  auto endsWord = [&](const TPart& part, int32_t end) {
    // The whole-word end rule holds when the part has no word edge, when the match reaches the
    // paragraph end, or when a delimiter follows.
    return !WholeWord || !part.WordEnd || end >= len || DelimiterAt(par, end);
  };
  const int32_t e1 = first_.Chars.empty() ? i : MatchPart(par, i, first_, limit);
  if (e1 < 0) return -1;
  if (!hasWildcard_) return endsWord(first_, e1) && e1 > i ? e1 : -1;
  if (second_.Chars.empty()) {
    // The run goes to the paragraph end or, when runs stop, to the next stop.
    int32_t j = e1;
    while (j < limit && !IsRunStop(par, j)) ++j;
    if (j >= limit && limit < len && !IsRunStop(par, limit)) return -1;  // cut by the end limit
    // A run must cover at least one character. With the pattern "*", a start on a stop gives -1,
    // which is how NextWord steps over runs of delimiters.
    return j > i ? j : -1;
  }
  for (int32_t s = e1; s < limit; ++s) {
    // The second part may start on the first stop after e1 but not behind it, so the characters it
    // follows never cross a stop.
    if (s > e1 && IsRunStop(par, s - 1)) break;
    const int32_t e2 = MatchPart(par, s, second_, limit);
    // The first start that fits wins, which gives the shortest match.
    if (e2 >= 0 && endsWord(second_, e2)) return e2;
  }
  return -1;
}

int32_t TWPTextFinder::LimitIn(const TParagraph& par) const {
  if (!LimitActive) return par.Length();
  // Paragraphs before the limit paragraph use their full length, the limit paragraph its offset,
  // and later paragraphs -1.
  if (par.SeqNr < limitSeq_) return par.Length();
  if (par.SeqNr > limitSeq_) return -1;
  return std::min(limitOff_, par.Length());
}

void TWPTextFinder::ResolveLimit() {
  // INT32_MAX as the paragraph number means that no paragraph reaches the limit.
  limitSeq_ = INT32_MAX;
  limitOff_ = 0;
  if (!LimitActive) return;
  int32_t off = 0;
  const TParagraph* par = e_.Active().FindPosition(EndLimit, off);
  if (!par) return;
  limitSeq_ = par->SeqNr;
  // A negative EndLimit gives offset -1, so the limit paragraph admits no match.
  limitOff_ = EndLimit < 0 ? -1 : off;
}

bool TWPTextFinder::Scan(TParagraph* par, int32_t off, bool forward, TParagraph*& at,
                         int32_t& offset, int32_t& length) const {
  for (; par; par = forward ? par->Next() : par->Prev()) {
    const int32_t limit = LimitIn(*par);
    if (limit >= 0) {
      const int32_t step = forward ? 1 : -1;
      // Backward scans start at min(off, limit - 1); every following paragraph starts at its end
      // because off becomes INT32_MAX.
      for (int32_t i = forward ? std::max(off, 0) : std::min(off, limit - 1);
           forward ? i < limit : i >= 0; i += step) {
        if (!MayStart(*par, i)) continue;
        const int32_t e = MatchAt(*par, i, limit);
        if (e > i) {
          at = par;
          offset = i;
          length = e - i;
          return true;
        }
      }
    } else if (forward) {
      // A backward scan instead steps over paragraphs behind the limit and goes on to earlier
      // ones.
      return false;  // behind the end limit
    }
    off = forward ? 0 : INT32_MAX;
  }
  return false;
}

void TWPTextFinder::SetFound(const TParagraph& par, int32_t offset, int32_t length) {
  found_ = true;
  // The absolute position is the paragraph start plus the offset.
  foundPos_ = e_.Active().StartOf(par.SeqNr) + offset;
  foundLen_ = length;
  pos_ = foundPos_;
}

bool TWPTextFinder::Search(std::u32string_view pattern, bool forward) {
  found_ = false;
  if (!Prepare(pattern)) return false;
  int32_t off = 0;
  TParagraph* par = e_.Active().FindPosition(pos_, off);
  // The limit is resolved on each search, because Replace and ReplaceAll shift EndLimit.
  ResolveLimit();
  TParagraph* at = nullptr;
  int32_t offset = 0, length = 0;
  if (!Scan(par, off, forward, at, offset, length)) return false;
  SetFound(*at, offset, length);
  return true;
}

bool TWPTextFinder::SearchForward(std::u32string_view pattern) {
  return Search(pattern, true);
}

bool TWPTextFinder::SearchBackward(std::u32string_view pattern) {
  return Search(pattern, false);
}

bool TWPTextFinder::FindNext(std::u32string_view pattern) {
  // The search continues behind the match, so overlaps are not found: in "aaa", "aa" is found at 0
  // and then no more.
  if (found_) pos_ = foundPos_ + foundLen_;
  return SearchForward(pattern);
}

bool TWPTextFinder::FindPrevious(std::u32string_view pattern) {
  if (pos_ == 0) {
    found_ = false;
    return false;
  }
  // Stepping back one character skips a match that starts exactly at pos_, so repeated calls walk
  // to earlier matches.
  --pos_;
  return SearchBackward(pattern);
}

bool TWPTextFinder::Protected(const TParagraph& par, int32_t from, int32_t to) const {
  // A match is protected when its whole paragraph is, or when any character in [from, to) is.
  if (par.Flags & pfProtected) return true;
  for (int32_t i = from; i < to; ++i)
    if (par.Attr(i).Has(afsProtected)) return true;
  return false;
}

uint32_t TWPTextFinder::ReplacementAttr(const TParagraph& par, int32_t offset) {
  TAttr a = par.Attr(offset);
  // The new text is checked for spelling again and is never an object.
  a.Style &= ~kSpellMarks;
  if (a.Has(afsIsObject | afsIsInsertpoint | afsIsFootnote | afsBookmark)) {
    a.Style &= ~(afsIsObject | afsIsInsertpoint | afsIsFootnote | afsBookmark);
    a.Tag = 0;
  }
  return InternAttr(a);
}

namespace {

std::u32string Cleaned(std::u32string_view text) {
  // Replacement text stays inside its paragraph.
  std::u32string out;
  for (char32_t c : text)
    if (c != U'\r' && c != 0) out.push_back(c == U'\n' ? U' ' : c);
  return out;
}

}  // namespace

bool TWPTextFinder::Replace(std::u32string_view text) {
  lastRepaint_ = {};
  if (!found_ || e_.ReadOnly) return false;
  int32_t off = 0;
  TParagraph* par = e_.Active().FindPosition(foundPos_, off);
  // The stored match may be stale after other edits, so a match running past the paragraph end is
  // refused.
  if (!par || off + foundLen_ > par->Length() || Protected(*par, off, off + foundLen_))
    return false;
  const std::u32string repl = Cleaned(text);
  const int64_t at = foundPos_;
  // done tells whether the lambda ran to its end, since RunEdit itself answers only the repaint.
  bool done = false;
  lastRepaint_ = e_.RunEdit(wpuaChanges, [&] {
    TWPEditOperations ops(e_);
    // The attribute is taken before the deletion, from the match's first character.
    const uint32_t attr = ReplacementAttr(*par, off);
    ops.DeleteRange({par, off}, {par, off + foundLen_});
    if (!repl.empty()) ops.InsertChars({par, off}, repl, attr, false);
    e_.ClearSelection();
    e_.ResetAnchor();
    e_.SetCaret(par, off + static_cast<int32_t>(repl.size()));
    done = true;
    TWPRepaint r = e_.Reformat(par);
    r.CaretMoved = true;
    return r;
  });
  if (!done || !e_.LastError.empty()) return false;
  // Only a limit behind the match start shifts. For example, replacing 3 characters by 5 before
  // EndLimit 100 moves it to 102.
  if (LimitActive && at < EndLimit) EndLimit += static_cast<int64_t>(repl.size()) - foundLen_;
  found_ = true;
  foundPos_ = at;
  foundLen_ = static_cast<int32_t>(repl.size());
  pos_ = at + foundLen_;
  return true;
}

int32_t TWPTextFinder::ReplaceAll(std::u32string_view pattern, std::u32string_view newText) {
  found_ = false;
  lastRepaint_ = {};
  if (e_.ReadOnly || !Prepare(pattern)) return 0;
  const std::u32string repl = Cleaned(newText);
  const int32_t n = static_cast<int32_t>(repl.size());
  int32_t count = 0;
  int32_t off = 0;
  TParagraph* par = e_.Active().FindPosition(pos_, off);
  ResolveLimit();
  TParagraph* last = nullptr;
  int32_t lastEnd = 0;
  int64_t delta = 0;
  lastRepaint_ = e_.RunEdit(wpuaChanges, [&] {
    TWPEditOperations ops(e_);
    TParagraph* at = nullptr;
    int32_t offset = 0, length = 0;
    TParagraph* firstTouched = nullptr;
    while (par && Scan(par, off, true, at, offset, length)) {
      par = at;
      // Moving one past the start keeps a protected match from being found again.
      off = offset + 1;
      if (Protected(*at, offset, offset + length)) continue;
      const uint32_t attr = ReplacementAttr(*at, offset);
      ops.DeleteRange({at, offset}, {at, offset + length});
      if (n) ops.InsertChars({at, offset}, repl, attr, false);
      at->MarkReformat();
      if (!firstTouched) firstTouched = at;
      // The limit offset follows each change in the limit paragraph. Replacing "ab" by "x" there
      // moves it back by one.
      if (LimitActive && at->SeqNr == limitSeq_) limitOff_ += n - length;
      delta += n - length;
      // Go on behind the new text, so that "x" by "xx" ends.
      off = offset + n;
      last = at;
      lastEnd = off;
      ++count;
      // ShouldStop is asked only every 30 replacements. The replacements made before a stop remain
      // part of the edit.
      if (count % 30 == 0 && ShouldStop && ShouldStop()) break;
    }
    TWPRepaint r;
    // When nothing was replaced, the repaint stays empty and the caret is left alone.
    if (!count) return r;
    // The caret keeps its paragraph; its offset is clamped to the new length.
    if (e_.Cursor.Par)
      e_.SetCaret(e_.Cursor.Par, std::min(e_.Cursor.Offset, e_.Cursor.Par->Length()));
    e_.ClearSelection();
    e_.ResetAnchor();
    // Paragraphs in view are formatted now, the rest when they come into view.
    e_.Paginate();
    r.Code = 3;
    // The repaint runs from the first changed paragraph's top down to the document height, or to
    // that paragraph's bottom if it lies lower.
    r.Add(e_.ParTop(firstTouched), std::max(e_.DocumentHeight(), e_.ParBottom(firstTouched)));
    r.CaretMoved = true;
    return r;
  });
  if (!e_.LastError.empty()) return 0;
  // The next search starts behind the last replacement; with no replacement, pos_ is kept.
  if (last) pos_ = e_.Active().StartOf(last->SeqNr) + lastEnd;
  if (LimitActive) EndLimit += delta;
  return count;
}

bool TWPTextFinder::NextWord() {
  // These options stay set after the call and apply to later searches too.
  Wildcard = U'*';
  WordBreakChar = U' ';
  StopAtDelimiters = true;
  SkipHiddenAndObjects = true;
  WholeWord = false;
  // With the pattern "*", each match is one run between stops, so each call yields the next word.
  return FindNext(U"*");
}

void TWPTextFinder::SelectFound() {
  if (found_) e_.SelectRange(foundPos_, foundLen_);
}

}  // namespace lumaro
