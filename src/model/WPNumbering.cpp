// Numbering styles, number texts and renumbering.
#include "model/WPNumbering.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "model/WPObj.h"
#include "model/WPParChain.h"
#include "model/WPParagraph.h"
#include "model/WPRtfTxt.h"
#include "platform/WPExceptions.h"
#include "platform/WPStrings.h"

namespace lumaro {
namespace {

using TStyle = TWPRTFNumberingStyle;
using TLevelRow = std::array<TStyle*, kMaxNumberLevel + 1>;  // index 1..9

bool ValidLevel(int32_t level) {
  return level >= 1 && level <= kMaxNumberLevel;
}

// Stops at INT32_MAX instead of incrementing past it, because signed overflow in C++ is undefined;
// renumbering relies on this so that counts never wrap.
void IncrementSaturated(int32_t& v) {
  if (v < INT32_MAX) ++v;
}

// a..z, then aa..zz, aaa.. (bijective base 26): 27 = "aa", 52 = "az", 702 = "zz".
std::string Letters(int64_t n) {
  std::string s;
  while (n > 0) {
    // Decrementing before taking the remainder makes the digits run 1..26 (a..z) with no zero
    // digit; for n = 28: 27 % 26 = 1 gives 'b', n becomes 1, then 0 gives 'a', so the result is
    // "ab".
    --n;
    s.insert(s.begin(), static_cast<char>('a' + n % 26));
    n /= 26;
  }
  return s;
}

// Roman numerals 1..3999. Units are written subtractively (iv, ix); tens and
// hundreds are additive (40 = xxxx, 90 = lxxxx, 400 = cccc) as the word
// processor has always shown them.
std::string Roman(int32_t n) {
  static const char* const kUnits[] = {"", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix"};
  // Callers pass only 1..3999, which FormatListNumber checks; kUnits is indexed by n % 10, so n
  // must not be negative. For 1999 the result is "m" + "dcccc" + "lxxxx" + "ix".
  std::string s(static_cast<size_t>(n / 1000), 'm');
  // A digit of 5 or more writes the five-letter once, then digit % 5 ones; for 9 the result is
  // "dcccc" or "lxxxx", never the subtractive form.
  auto additive = [&s](int digit, char five, char one) {
    if (digit >= 5) s += five;
    s.append(static_cast<size_t>(digit % 5), one);
  };
  additive(n / 100 % 10, 'd', 'c');
  additive(n / 10 % 10, 'l', 'x');
  s += kUnits[n % 10];
  return s;
}

// Lookups over the styles in collection order; the first match wins.
struct TScanLookup {
  // Holds a reference only, so the lookup must not outlive the collection; every query is a linear
  // scan.
  const TWPRTFNumberingStyleCollection& styles;
  template <class Pred>
  TStyle* FirstWhere(Pred pred) const {
    // Item(i) is never null here because i stays below Count().
    for (int32_t i = 0; i < styles.Count(); ++i)
      if (pred(*styles.Item(i))) return styles.Item(i);
    return nullptr;
  }
  TStyle* ByNumber(int32_t number) const {
    return FirstWhere([number](const TStyle& s) { return s.Number == number; });
  }
  TStyle* Level(int32_t group, int32_t level) const {
    return FirstWhere([=](const TStyle& s) { return s.Group == group && s.LevelInGroup == level; });
  }
  TStyle* FirstOfGroup(int32_t group) const {
    return FirstWhere([group](const TStyle& s) { return s.Group == group; });
  }
};

// Entry k (1..9) = the first style of `group` at level k.
TLevelRow GroupLevels(const TWPRTFNumberingStyleCollection& styles, int32_t group) {
  // Entry 0 stays null. Levels outside 1..9 are ignored, and the null check keeps the first style
  // found at each level.
  TLevelRow row{};
  for (int32_t i = 0; i < styles.Count(); ++i) {
    TStyle* s = styles.Item(i);
    if (s->Group == group && ValidLevel(s->LevelInGroup) &&
        !row[static_cast<size_t>(s->LevelInGroup)])
      row[static_cast<size_t>(s->LevelInGroup)] = s;
  }
  return row;
}

// The same lookups through hash tables, built once per renumbering.
class TIndexLookup {
 public:
  explicit TIndexLookup(const TWPRTFNumberingStyleCollection& styles) : scan_{styles} {
    for (int32_t i = 0; i < styles.Count(); ++i) {
      TStyle* s = styles.Item(i);
      // try_emplace keeps the first style of each Number, so answers match TScanLookup's first
      // match.
      byNumber_.try_emplace(s->Number, s);
      // Only group 1 is cached because ResolveStyle asks FirstOfGroup only for group 1 (a < 0);
      // other groups fall back to a scan.
      if (s->Group == 1 && !firstOfGroup1_) firstOfGroup1_ = s;
      // ResolveStyle asks Level only for group 1 or a group above 0, so leaving groups <= 0 out of
      // the table keeps the answers equal to a scan.
      if (s->Group > 0) {
        TLevelRow& row = levels_.try_emplace(s->Group, TLevelRow{}).first->second;
        if (ValidLevel(s->LevelInGroup) && !row[static_cast<size_t>(s->LevelInGroup)])
          row[static_cast<size_t>(s->LevelInGroup)] = s;
      }
    }
  }
  TStyle* ByNumber(int32_t number) const {
    auto it = byNumber_.find(number);
    return it == byNumber_.end() ? nullptr : it->second;
  }
  TStyle* Level(int32_t group, int32_t level) const {
    // Levels outside 1..9 are not in the table, but ParagraphLevel can yield 10..15, so those go
    // through the scan to give the same result.
    if (!ValidLevel(level)) return scan_.Level(group, level);
    const TLevelRow* row = Row(group);
    return row ? (*row)[static_cast<size_t>(level)] : nullptr;
  }
  TStyle* FirstOfGroup(int32_t group) const {
    return group == 1 ? firstOfGroup1_ : scan_.FirstOfGroup(group);
  }
  const TLevelRow* Row(int32_t group) const {
    auto it = levels_.find(group);
    return it == levels_.end() ? nullptr : &it->second;
  }

 private:
  TScanLookup scan_;
  std::unordered_map<int32_t, TStyle*> byNumber_;
  std::unordered_map<int32_t, TLevelRow> levels_;
  TStyle* firstOfGroup1_ = nullptr;
};

// The style for NumberStyle `a` and level `b`: a < 0 names outline group 1; a
// style of a group is exchanged for the group's style of level b when present.
template <class Lookup>
TStyle* ResolveStyle(const Lookup& lookup, int32_t a, int32_t b) {
  // With a < 0, a level b > 0 picks group 1's style for that level, and b == 0 picks group 1's
  // first style. Otherwise a is looked up as a style Number.
  TStyle* s = a < 0 ? (b > 0 ? lookup.Level(1, b) : lookup.FirstOfGroup(1)) : lookup.ByNumber(a);
  // For example, a = 25 is group 2's level-1 style and b = 3: group 2's level-3 style is used when
  // one exists, otherwise style 25 stays.
  if (s && s->HasGroup() && b > 0 && s->LevelInGroup != b)
    if (TStyle* t = lookup.Level(s->Group, b)) s = t;
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// Number texts

std::string FormatListNumber(TWPNumberStyle kind, int32_t n) {
  // Each break falls through to decimal, so wp_lg_i with 4000 gives "4000" and wp_a with 0 gives
  // "0"; values outside the enumerators leave the switch and are also written in decimal.
  switch (kind) {
    case wp_none:
    case wp_bullet:
      return {};
    case wp_a:
    case wp_lg_a:
      if (n <= 0) break;
      return kind == wp_lg_a ? UpperAscii(Letters(n)) : Letters(n);
    case wp_i:
    case wp_lg_i:
      if (n <= 0 || n > 3999) break;
      return kind == wp_lg_i ? UpperAscii(Roman(n)) : Roman(n);
    case wp_1:
      break;
  }
  return std::to_string(n);
}

std::string TWPRTFNumberingStyle::NumberText(int32_t n) const {
  // For TextB "(", kind wp_i, n = 4 and TextA ")", the result is "(iv)".
  return TextB + FormatListNumber(Style, n) + TextA;
}

TWPFontSpec TWPRTFNumberingStyle::NumberFont(const TWPFontSpec& paragraphFont) const {
  TWPFontSpec f = paragraphFont;
  // The font name is compared with case here, unlike in FindOrAddNumberStyle.
  if (!Font.empty() && Font != f.Family) {
    f.Family = Font;
    f.PitchFamily = 0;  // the paragraph font's kind says nothing of the number's font
  }
  // Size is in points and SizeTwips in twentieths of a point, so 12 gives 240.
  if (Size > 0) f.SizeTwips = Size * 20;
  return f;
}

std::string TWPRTFNumberingStyle::GetDisplayName() const {
  const bool locked = Locked & wpClearDoesNotDelete;
  std::string s = std::to_string(Number);
  // A locked style gets one space after "=" and an unlocked one gets two; for example, unlocked
  // default style 3 reads `3=  "a)"  <reserved number not locked>`.
  s.append(locked ? "= \"" : "=  \"");
  s.append(NumberText(1));
  s.push_back('"');
  bool levelUnused = !ValidLevel(LevelInGroup);
  if (HasGroup()) {
    s.append(" <in group ").append(std::to_string(Group)).append("> ");
    // Without a collection the row is empty, so no level texts are listed.
    const TLevelRow row = collection_ ? GroupLevels(*collection_, Group) : TLevelRow{};
    for (int32_t k = 1; k <= kMaxNumberLevel; ++k)
      if (row[static_cast<size_t>(k)])
        s.append(" ").append(row[static_cast<size_t>(k)]->NumberText(1));
    // A level counts as unused when an earlier style of the same group holds that level, because
    // only the first is ever resolved.
    if (!levelUnused && collection_ && row[static_cast<size_t>(LevelInGroup)] != this)
      levelUnused = true;
  } else {
    // Plain lists have no levels, so no level note is given for them.
    levelUnused = false;
  }
  std::string note;
  if (Number < kFirstFreeNumberStyle) note += "reserved number ";
  if (levelUnused) note.append("not used, level=").append(std::to_string(LevelInGroup)).append(" ");
  if (!locked) note += "not locked";
  if (!note.empty()) s.append("  <").append(note).append(">");
  return s;
}

// Counter, ListId and the owning collection are left unchanged.
void TWPRTFNumberingStyle::Assign(const TWPRTFNumberingStyle& o) {
  TextB = o.TextB;
  TextA = o.TextA;
  Font = o.Font;
  Size = o.Size;
  Style = o.Style;
  Indent = o.Indent;
  UsePrev = o.UsePrev;
  Number = o.Number;
  Group = o.Group;
  LevelInGroup = o.LevelInGroup;
  Locked = o.Locked;
}

// ---------------------------------------------------------------------------
// Collection

TWPRTFNumberingStyle* TWPRTFNumberingStyleCollection::Add() {
  int32_t highest = 0;
  for (const auto& s : items_) highest = std::max(highest, s->Number);
  auto item = std::make_unique<TStyle>(this);
  // With Numbers 1..6 only, the new style gets 20; with 1..6 and 25 it gets 26. At INT32_MAX it
  // repeats that Number instead of overflowing.
  item->Number = std::max(kFirstFreeNumberStyle, highest < INT32_MAX ? highest + 1 : highest);
  items_.push_back(std::move(item));
  return items_.back().get();
}

TWPRTFNumberingStyle* TWPRTFNumberingStyleCollection::Find(int32_t number) const {
  return TScanLookup{*this}.ByNumber(number);
}

void TWPRTFNumberingStyleCollection::Assign(const TWPRTFNumberingStyleCollection& source) {
  // Without this guard, clearing items_ would destroy the styles being copied.
  if (&source == this) return;
  items_.clear();
  for (const auto& s : source.items_) {
    // The copies belong to this collection, not to the source's.
    items_.push_back(std::make_unique<TStyle>(this));
    items_.back()->Assign(*s);
  }
  DefaultNumberIndent = source.DefaultNumberIndent;
  // The level table may point into the freed styles.
  levelTable_.fill(nullptr);
}

int32_t TWPRTFNumberingStyleCollection::FindOrAddNumberStyle(
    TWPNumberStyle kind, std::string_view textB, int32_t levelInGroup, int32_t group, bool usePrev,
    int32_t size, int32_t indent, std::string_view font, std::string_view textA) {
  for (const auto& s : items_) {
    // Indent and Size of 0 or less match any value. The first match in collection order wins.
    if (s->Style == kind && s->UsePrev == usePrev && s->Group == group &&
        s->LevelInGroup == levelInGroup && s->TextA == textA && s->TextB == textB &&
        SameTextAscii(s->Font, font) && (indent <= 0 || s->Indent == indent) &&
        (size <= 0 || s->Size == size))
      return s->Number;
  }
  TStyle* s = Add();
  s->Style = kind;
  s->TextB = textB;
  s->TextA = textA;
  s->Font = font;
  s->UsePrev = usePrev;
  s->Group = group;
  s->LevelInGroup = levelInGroup;
  // Negative values are stored as 0, which means "not set".
  s->Indent = indent > 0 ? indent : 0;
  s->Size = size > 0 ? size : 0;
  return s->Number;
}

TWPRTFNumberingStyle* TWPRTFNumberingStyleCollection::GetLevelStyle(int32_t group, int32_t level) {
  if (group <= 0 || !ValidLevel(level)) throw EWPEngineError(WPLoadStr("meNumberingGroupLevel"));
  // An existing style is reused, so repeated calls for one group and level return the same style.
  if (TStyle* s = TScanLookup{*this}.Level(group, level)) return s;
  TStyle* s = Add();
  s->Group = group;
  s->LevelInGroup = level;
  return s;
}

TWPRTFNumberingStyle* TWPRTFNumberingStyleCollection::StyleForParagraph(int32_t numberStyle,
                                                                        int32_t level) const {
  return ResolveStyle(TScanLookup{*this}, numberStyle, level);
}

TWPRTFNumberingStyle* TWPRTFNumberingStyleCollection::StyleForParagraph(
    const TParagraph& par) const {
  return StyleForParagraph(par.NumberStyle, ParagraphLevel(par));
}

int32_t TWPRTFNumberingStyleCollection::CollectGroupLevels(int32_t group) {
  levelTable_ = GroupLevels(*this, group);
  // Entry 0 is always null and is skipped, so the count is 0..9.
  return static_cast<int32_t>(
      std::count_if(levelTable_.begin() + 1, levelTable_.end(), [](TStyle* s) { return s; }));
}

void TWPRTFNumberingStyleCollection::ClearUnlocked() {
  // Removing the unique_ptr frees the style, so pointers held elsewhere, including in levelTable_,
  // become invalid.
  std::erase_if(items_, [](const auto& s) { return !(s->Locked & wpClearDoesNotDelete); });
  levelTable_.fill(nullptr);
}

void TWPRTFNumberingStyleCollection::ResetDefaults(bool keep) {
  ClearUnlocked();
  // With `keep`, surviving locked styles stop the defaults from being added at all.
  if (keep && !items_.empty()) return;
  // The default -360 gives 360 twips.
  const int32_t indent = DefaultNumberIndent < 0 ? -DefaultNumberIndent : DefaultNumberIndent;
  for (int32_t n = 1; n <= 6; ++n) {
    // A locked style that survived keeps its number and is not replaced.
    if (Find(n)) continue;
    TStyle* s = Add();
    // This overwrites the Number Add chose; the kind equals the number, so 1 is the bullet, 2
    // "A)", 3 "a)", 4 "I.", 5 "i." and 6 "1.".
    s->Number = n;
    s->Style = static_cast<TWPNumberStyle>(n);
    s->Indent = indent;
    if (n == 1) {
      s->TextB = DefaultBulletChar;
      s->Font = DefaultBulletFont;
    } else {
      s->TextA.assign(1, n <= 3 ? ')' : '.');
    }
  }
  // These bullets are added without looking for existing ones and take their Numbers from Add,
  // from 20 upward.
  for (const char* bullet : {"p", "n", "v"}) {
    TStyle* s = Add();
    s->Style = wp_bullet;
    s->Indent = indent;
    s->Font = "WingDings";
    s->TextB = bullet;
  }
  const TLevelRow row = GroupLevels(*this, 1);
  // Outline group 1 is added only when no group-1 style has a level in 1..9.
  if (std::any_of(row.begin() + 1, row.end(), [](TStyle* s) { return s; })) return;
  struct Level {
    TWPNumberStyle kind;
    const char* textB;
    const char* textA;
  };
  // The levels read "I.", "A.", "1.", "a)", "(i)", "(a)", and then "(1)" for levels 7..9.
  static const Level kOutline[kMaxNumberLevel] = {
      {wp_lg_i, "", "."}, {wp_lg_a, "", "."}, {wp_1, "", "."},  {wp_a, "", ")"}, {wp_i, "(", ")"},
      {wp_a, "(", ")"},   {wp_1, "(", ")"},   {wp_1, "(", ")"}, {wp_1, "(", ")"}};
  for (int32_t k = 1; k <= kMaxNumberLevel; ++k) {
    TStyle* s = Add();
    s->Group = 1;
    s->LevelInGroup = k;
    s->Style = kOutline[k - 1].kind;
    s->TextB = kOutline[k - 1].textB;
    s->TextA = kOutline[k - 1].textA;
    s->Indent = indent;
  }
}

// ---------------------------------------------------------------------------
// Paragraph numbers

int32_t ParagraphLevel(const TParagraph& par) {
  // The low nibble gives 0..15, so levels above 9 can occur; the higher bits are ignored.
  return par.NumberLevel & 0x0F;
}

std::string ParagraphNumberText(const TParagraph& par, const TWPRTFNumberingStyleCollection& styles,
                                const TWPRTFNumberingStyle** style) {
  // The output parameter is cleared first, so it is null on every early return.
  if (style) *style = nullptr;
  if (par.NumberStyle == 0) return {};
  const TStyle* s = styles.StyleForParagraph(par);
  if (style) *style = s;
  // A paragraph whose style cannot be found still shows a number, e.g. "3.".
  if (!s) return std::to_string(par.ListNumber) + ".";
  std::string text = s->NumberText(par.ListNumber);
  const int32_t level = ParagraphLevel(par);
  // Prefixes are added only for outline styles with UsePrev at levels 2..9.
  if (!s->HasGroup() || !s->UsePrev || level < 2 || level > kMaxNumberLevel) return text;

  const TLevelRow row = GroupLevels(styles, s->Group);
  auto inGroup = [&row](const TStyle* p) {
    return p && std::find(row.begin() + 1, row.end(), p) != row.end();
  };
  // i is the deepest outer level whose number is still wanted.
  int32_t i = level - 1;
  for (const TParagraph* p = par.Prev(); p; p = p->Prev()) {
    while (i > 0 && !row[static_cast<size_t>(i)]) --i;
    if (i == 0) break;
    const int32_t l = ParagraphLevel(*p);
    // Deeper, level-less or unnumbered paragraphs are passed over.
    if (l < 1 || l > i || p->NumberStyle == 0) continue;
    if (inGroup(styles.StyleForParagraph(*p))) {
      if (const TStyle* ls = row[static_cast<size_t>(l)])
        text = ls->NumberText(p->ListNumber) + text;
      i = l - 1;
    } else {
      // A paragraph of another list at level l closes off the levels below it, so only levels up
      // to l are looked for further back.
      i = l;
    }
  }
  return text;
}

void Renumber(TWPParagraphChain& chain, TWPRTFNumberingStyleCollection& styles,
              const TParagraph* typing) {
  // Every run counts from zero, so the result depends only on the chain's order.
  for (int32_t i = 0; i < styles.Count(); ++i) styles.Item(i)->Counter = 0;
  // The index is built once, so styles must not be added or removed during the loop.
  const TIndexLookup index(styles);
  // Group-0 styles whose Counter is not 0, so restarting the plain lists costs
  // only what was counted since the last restart.
  std::vector<TStyle*> counting;
  auto restartPlainLists = [&counting](TStyle* except) {
    for (TStyle* s : counting)
      if (s != except) s->Counter = 0;
    counting.clear();
    // The excepted style stays on the list so that a later restart still clears it.
    if (except && except->Counter != 0) counting.push_back(except);
  };
  bool plainListRunning = false;
  int32_t fallback = 0;
  // lastB starts at -1, a level ParagraphLevel never yields, so the first numbered paragraph
  // always resolves its style.
  int32_t lastA = 0, lastB = -1;
  TStyle* last = nullptr;
  for (int32_t k = 0; k < chain.Count(); ++k) {
    TParagraph& par = *chain.At(k);
    if (par.NumberStyle == 0) {
      // An unnumbered paragraph restarts plain lists, so the next list begins at 1; outline
      // counters are kept.
      if (plainListRunning) {
        restartPlainLists(nullptr);
        plainListRunning = false;
      }
      continue;
    }
    const int32_t level = ParagraphLevel(par);
    if (par.NumberStyle != lastA || level != lastB) {
      last = ResolveStyle(index, par.NumberStyle, level);
      lastA = par.NumberStyle;
      lastB = level;
    }
    TStyle* s = last;
    if (!s) {
      // Paragraphs without a resolvable style share one running count that is never restarted.
      IncrementSaturated(fallback);
      par.ListNumber = fallback;
    } else if (s->HasGroup()) {
      // A level-2 paragraph resets the counters of levels 3..9, so the next level-3 paragraph is
      // numbered 1; an invalid LevelInGroup resets all levels.
      if (const TLevelRow* row = index.Row(s->Group))
        for (int32_t d = std::max(s->LevelInGroup, 0) + 1; d <= kMaxNumberLevel; ++d)
          if (TStyle* deeper = (*row)[static_cast<size_t>(d)]) deeper->Counter = 0;
      IncrementSaturated(s->Counter);
      par.ListNumber = s->Counter;
    } else if (!par.Empty() || &par == typing) {
      // A number kind restarts the other plain lists, while a bullet does not.
      if (s->IsNumberKind()) restartPlainLists(s);
      // The style is recorded once, when its count starts.
      if (s->Counter == 0) counting.push_back(s);
      IncrementSaturated(s->Counter);
      par.ListNumber = s->Counter;
      plainListRunning = true;
    }
  }
}

void Renumber(TWPRTFText& doc, const TParagraph* typing) {
  // Only the active text block is renumbered.
  Renumber(doc.Active(), doc.NumberStyles, typing);
}

}  // namespace lumaro
