// Live spelling marks: the word walk, the checks on formatting and in idle
// slices, and the mark changes the spelling commands make.
#include "spelling/WPLiveSpell.h"

#include <chrono>

#include "editing/WpRtfInp.h"
#include "search/WPUnicodeChars.h"

namespace lumaro {

namespace {

// Keeps the misspelled and was-checked style bits on the engine's words up to date.
// ForEachSpellWord splits a paragraph into the words to check. CheckParagraph runs on each
// paragraph the engine formats once Start hooks it in; CheckIdle walks the body in time slices;
// CaretMoved checks a word that was left pending while typed. ChangeBits makes every mark change:
// it swaps attribute indices through remap_, which caches the interned result for each old index
// and operation.
constexpr uint32_t kMarks = afsMisSpelled | afsWasChecked;

bool IsApostrophe(char32_t c) {
  return c == U'\'' || c == U'\u2019';
}

// prefix must be lowercase ASCII, since only A-Z in the text are lowered.
bool StartsWithNoCase(std::u32string_view s, std::u32string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char32_t c = s[i];
    if (c >= U'A' && c <= U'Z') c += 32;
    if (c != prefix[i]) return false;
  }
  return true;
}

// Both apostrophe forms become "'", so "don’t" and "don't" count as one word in UpdateOccurrences.
std::u32string Folded(std::u32string_view word) {
  std::u32string out;
  char32_t f[3];
  for (char32_t c : word) {
    if (IsApostrophe(c)) {
      out.push_back(U'\'');
      continue;
    }
    const int n = FoldCase(c, f);
    out.append(f, static_cast<size_t>(n));
  }
  return out;
}

}  // namespace

void ForEachSpellWord(const TParagraph& par, const std::function<bool(TWPWordSpan)>& visit) {
  const int32_t n = par.Length();
  const std::u32string_view text = par.Text();
  auto hidden = [&](int32_t k) { return par.Attr(k).Has(afsHidden | afsIsObject); };
  // Hidden and object characters split words just as non-word characters do.
  auto sep = [&](int32_t k) { return !IsWordChar(text[static_cast<size_t>(k)]) || hidden(k); };
  int32_t i = 0;
  while (i < n) {
    if (sep(i)) {
      ++i;
      continue;
    }
    // A web or mail address is one token up to the next blank and no word.
    int32_t t = i;
    bool at = false;
    while (t < n && text[static_cast<size_t>(t)] > U' ' && !hidden(t)) {
      at = at || text[static_cast<size_t>(t)] == U'@';
      ++t;
    }
    const std::u32string_view token =
        text.substr(static_cast<size_t>(i), static_cast<size_t>(t - i));
    if (at || StartsWithNoCase(token, U"http:") || StartsWithNoCase(token, U"https:") ||
        StartsWithNoCase(token, U"www.") || StartsWithNoCase(token, U"ftp:") ||
        StartsWithNoCase(token, U"mailto:")) {
      i = t;
      continue;
    }
    int32_t j = i;
    while (j < n) {
      if (!sep(j)) {
        ++j;
      } else if (IsApostrophe(text[static_cast<size_t>(j)]) && !hidden(j) && j + 1 < n &&
                 !sep(j + 1)) {
        ++j;  // "don't"
      } else {
        break;
      }
    }
    // A visit answering false ends the walk.
    if (!visit({i, j})) return;
    i = j;
  }
}

TWPLiveSpelling::TWPLiveSpelling(TWPRTFTextInput& engine,
                                 std::function<bool(std::u32string_view)> accept)
    : e_(engine), accept_(std::move(accept)) {}

TWPLiveSpelling::~TWPLiveSpelling() {
  if (running_) Stop();
}

bool TWPLiveSpelling::ChangeBits(TParagraph& par, int32_t from, int32_t to, uint32_t set,
                                 uint32_t clear) {
  bool changed = false;
  // Marks are drawn over the text and change no width: the paragraph's layout
  // stays valid, so its format flag is left as it was.
  const uint32_t formatFlag = par.Flags & pfReformat;
  auto code = [](uint32_t bits) {
    return (bits & afsMisSpelled ? 1u : 0u) | (bits & afsWasChecked ? 2u : 0u);
  };
  // op packs the two set bits above the two clear bits. For example, a bad Mark sets both (code 3)
  // and clears none, giving op 12.
  const uint64_t op = code(set) << 2 | code(clear);
  for (int32_t i = std::max(from, 0); i < std::min(to, par.Length()); ++i) {
    const uint32_t index = par.AttrIndex(i);
    // Only these two bits enter the key, so callers may pass no other bits in set or clear.
    const uint64_t key = uint64_t{index} << 4 | op;
    auto it = remap_.find(key);
    uint32_t to_ = 0;
    if (it != remap_.end()) {
      to_ = it->second;
    } else {
      TAttr a = AttrOf(index);
      a.Style = (a.Style & ~clear) | set;
      to_ = InternAttr(a);
      remap_.emplace(key, to_);
    }
    if (to_ != index) {
      par.SetAttrIndex(i, to_);
      changed = true;
    }
  }
  par.Flags = (par.Flags & ~pfReformat) | formatFlag;
  if (changed) ++changes_;
  return changed;
}

bool TWPLiveSpelling::Mark(TParagraph& par, int32_t from, int32_t to, bool bad) {
  return ChangeBits(par, from, to, afsWasChecked | (bad ? afsMisSpelled : 0u),
                    bad ? 0u : afsMisSpelled);
}

void TWPLiveSpelling::Unmark(TParagraph& par, int32_t from, int32_t to) {
  ChangeBits(par, from, to, 0, kMarks);
}

void TWPLiveSpelling::MarkAccepted(TParagraph& par, int32_t from, int32_t to) {
  ChangeBits(par, from, to, afsWasChecked, afsMisSpelled);
}

void TWPLiveSpelling::ClearEverywhere(uint32_t bits) {
  auto clearChain = [&](TWPParagraphChain& chain) {
    for (int32_t p = 0; p < chain.Count(); ++p) {
      TParagraph& par = *chain.At(p);
      // Most text carries no mark: look before touching.
      bool any = false;
      // The search stops at the first marked character, and only then is the whole paragraph
      // rewritten.
      for (int32_t i = 0; i < par.Length() && !any; ++i) any = par.Attr(i).Has(bits);
      if (any) ChangeBits(par, 0, par.Length(), 0, bits);
    }
  };
  clearChain(e_.Body());
  for (int32_t i = 0; i < e_.HeaderFooters().Count(); ++i)
    clearChain(e_.HeaderFooters().Item(i)->Chain());
}

void TWPLiveSpelling::Start(bool checkNow) {
  running_ = true;
  // Start clears both marks so that every word is checked anew; Stop clears only the misspelled
  // bit.
  ClearEverywhere(kMarks);
  idleNext_ = 0;
  pendingPar_ = -1;
  e_.OnParagraphFormatted = [this](TParagraph& par) { CheckParagraph(par); };
  if (checkNow)
    for (TParagraph* p = e_.Body().First(); p; p = p->Next())
      if (!(p->Flags & pfReformat)) CheckParagraph(*p);
}

void TWPLiveSpelling::Stop() {
  running_ = false;
  e_.OnParagraphFormatted = nullptr;
  ClearEverywhere(afsMisSpelled);
}

bool TWPLiveSpelling::CheckParagraph(TParagraph& par) {
  if (!running_) return false;
  bool changed = false;
  const bool caretHere = e_.Cursor.Par == &par;
  const int32_t caret = e_.Cursor.Offset;
  // An edit of the caret's paragraph (its length changed since it was last
  // seen) may have changed the word under the caret without unmarking it.
  bool edited = false;
  if (caretHere) {
    // edited is true only when the same paragraph is seen again with a different length.
    edited = par.Id == caretParId_ && par.Length() != caretParLen_;
    caretParId_ = par.Id;
    caretParLen_ = par.Length();
  }
  ForEachSpellWord(par, [&](TWPWordSpan w) {
    bool checked = true;
    for (int32_t i = w.Start; i < w.End && checked; ++i) checked = par.Attr(i).Has(afsWasChecked);
    // A word touching the caret is rechecked when it was edited or is unchecked, even if some of
    // its characters carry the checked bit.
    if (caretHere && caret >= w.Start && caret <= w.End && (edited || !checked)) {
      if (caret == w.End && !e_.HasSelection()) {
        // Being typed: checked when the caret leaves it.
        pendingPar_ = par.Id;
        // Clearing was-checked makes the next pass check this word instead of skipping it.
        ChangeBits(par, w.Start, w.End, 0, afsWasChecked);
        return true;
      }
    } else if (checked) {
      return true;
    }
    const bool ok = accept_(par.Text(w.Start, w.End - w.Start));
    changed = Mark(par, w.Start, w.End, !ok) || changed;
    return true;
  });
  return changed;
}

bool TWPLiveSpelling::CheckIdle(int64_t budgetMicros) {
  if (!running_) return false;
  const auto start = std::chrono::steady_clock::now();
  TWPParagraphChain& body = e_.Body();
  while (idleNext_ < body.Count()) {
    CheckParagraph(*body.At(idleNext_++));
    // The clock is read every 8 paragraphs, so a slice can run up to 7 paragraph checks past the
    // budget.
    if ((idleNext_ & 7) == 0 && std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now() - start)
                                        .count() >= budgetMicros)
      break;
  }
  // True while paragraphs remain for a later slice.
  return idleNext_ < body.Count();
}

bool TWPLiveSpelling::CaretMoved() {
  if (!running_ || pendingPar_ < 0) return false;
  const int32_t id = pendingPar_;
  for (TParagraph* p = e_.FirstPar(); p; p = p->Next()) {
    if (p->Id != id) continue;
    pendingPar_ = -1;
    return CheckParagraph(*p);
  }
  // The pending paragraph no longer exists, so nothing is checked.
  pendingPar_ = -1;
  return false;
}

void TWPLiveSpelling::UpdateOccurrences(std::u32string_view word, bool checked) {
  if (word.empty()) return;
  const std::u32string target = Folded(word);
  for (TParagraph* p = e_.FirstPar(); p; p = p->Next()) {
    TParagraph& par = *p;
    ForEachSpellWord(par, [&](TWPWordSpan w) {
      if (Folded(par.Text(w.Start, w.End - w.Start)) == target)
        ChangeBits(par, w.Start, w.End, checked ? afsWasChecked : 0u,
                   afsMisSpelled | (checked ? 0u : afsWasChecked));
      return true;
    });
  }
  if (!checked) idleNext_ = 0;
}

}  // namespace lumaro
