// RTF list numbering of the reader.
#include "formats/WPRtfListTable.h"

#include <algorithm>

#include "model/WPRtfTxt.h"
#include "platform/WPCodePage.h"

namespace lumaro {
namespace {

// Compares lengths first, then each byte lowered through unsigned char, so only single-byte case
// differences are folded. StyleForPn uses it to match font names.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

void TWPRtfListTable::AddOverride(int64_t nr, int64_t listId) {
  // Once kMaxOverrides (2000) numbers are stored, new numbers are dropped, but a number already
  // present may still be pointed at another list.
  if (overrides_.size() >= static_cast<size_t>(kMaxOverrides) && !overrides_.count(nr)) return;
  overrides_[nr] = listId;
}

void TWPRtfListTable::SetListId(int64_t id) {
  if (lists_.empty()) return;
  lists_.back().ListId = id;
  // try_emplace keeps the first list that declared an id, so a later list repeating the same
  // \listid is never returned by FindList.
  listIndex_.try_emplace(id, lists_.size() - 1);
}

TWPRtfList* TWPRtfListTable::FindList(int64_t listId) {
  auto it = listIndex_.find(listId);
  return it == listIndex_.end() ? nullptr : &lists_[it->second];
}

void TWPRtfListTable::SplitLevelText(const std::u32string& text, int32_t level, std::string& textB,
                                     std::string& textA, bool& usePrev) {
  // `level` is 1-based and its placeholder is the character level-1. Example: text {0, '.', 1,
  // ')'} at level 2 gives own 1 and p 2, so before is {0, '.'} and after is {')'}. The outer
  // placeholder at 0 sets usePrev and leaves before as {'.'}, so textB becomes "." and textA
  // becomes ")".
  const char32_t own = static_cast<char32_t>(std::clamp(level, 1, 9) - 1);
  size_t p = text.find(own);
  std::u32string before, after;
  if (p == std::u32string::npos) {
    before = text;
  } else {
    before = text.substr(0, p);
    after = text.substr(p + 1);
  }
  // Numbers of outer levels before the own one: the outline prefix.
  size_t lastOuter = std::u32string::npos;
  for (size_t i = 0; i < before.size(); ++i)
    if (before[i] < own) lastOuter = i;
  if (lastOuter != std::u32string::npos) {
    usePrev = true;
    before = before.substr(lastOuter + 1);
  }
  // Characters 0..8 are placeholders, so any left over, such as inner levels' numbers after the
  // own one, are dropped rather than written as control characters.
  auto clean = [](const std::u32string& s) {
    std::string out;
    for (char32_t c : s)
      if (c > 8) AppendUtf8(c, out);
    return out;
  };
  textB = clean(before);
  textA = clean(after);
}

int32_t TWPRtfListTable::StyleForList(TWPRTFText& doc, int32_t override, int32_t level,
                                      int32_t& numberLevel, bool ignoreOutlineStyles) {
  numberLevel = 0;
  auto o = overrides_.find(override);
  // An override number missing from the table is read as this program's own id scheme,
  // kOwnListIdBase + override.
  const int64_t listId = o != overrides_.end() ? o->second : kOwnListIdBase + override;
  TWPRtfList* list = FindList(listId);
  if (!list) return 0;
  TWPRTFNumberingStyleCollection& styles = doc.NumberStyles;
  // Group 0 means the list has not yet become an outline group, so the group is chosen and its
  // level styles are filled only on the list's first use.
  if (list->Group == 0) {
    // An id written by this program maps back to its group: 1194738 gives group 2.
    if (listId > kOwnListIdBase && listId <= kOwnListIdBase + 999) {
      list->Group = static_cast<int32_t>(listId - kOwnListIdBase);
    } else {
      // Otherwise the list takes one above the highest group used by any style or list. Starting
      // at 1 means a foreign list gets group 2 or higher.
      int32_t highest = 1;
      for (int32_t i = 0; i < styles.Count(); ++i)
        highest = std::max(highest, styles.Item(i)->Group);
      for (const TWPRtfList& l : lists_) highest = std::max(highest, l.Group);
      list->Group = highest + 1;
    }
    for (int32_t k = 0; k < 9; ++k) {
      TWPRtfNumberDef& def = list->Levels[static_cast<size_t>(k)];
      if (!def.Defined) continue;
      // An outer level's closing text is not repeated before this level's number.
      if (def.UsePrev && k > 0) {
        const TWPRtfNumberDef& outer = list->Levels[static_cast<size_t>(k - 1)];
        if (!outer.TextA.empty() && def.TextB.rfind(outer.TextA, 0) == 0)
          def.TextB.erase(0, outer.TextA.size());
      }
      SetLevelStyle(*styles.GetLevelStyle(list->Group, k + 1), def, ignoreOutlineStyles);
    }
  }
  // The level is clamped to 0..8, so the key group * 16 + level never collides between groups.
  level = std::clamp(level, 0, 8);
  numberLevel = level + 1;
  const int64_t key = int64_t{list->Group} * 16 + level;
  // A cached number is only trusted while the style collection still finds it. Otherwise the level
  // style is fetched again and re-cached.
  if (auto it = levelStyles_.find(key); it != levelStyles_.end() && styles.Find(it->second))
    return it->second;
  const int32_t number = styles.GetLevelStyle(list->Group, level + 1)->Number;
  levelStyles_[key] = number;
  return number;
}

void TWPRtfListTable::SetLevelStyle(TWPRTFNumberingStyle& style, const TWPRtfNumberDef& def,
                                    bool ignoreOutlineStyles) {
  // Both a style locked with wpLoadDoesNotOverride and the ignoreOutlineStyles flag leave every
  // value of the style as it is.
  if ((style.Locked & wpLoadDoesNotOverride) || ignoreOutlineStyles) return;
  style.Style = def.Kind;
  style.TextB = def.TextB;
  style.TextA = def.TextA;
  style.Font = def.Font;
  style.Size = std::max(0, def.Size);
  style.Indent = std::max(0, def.Indent);
  style.UsePrev = def.UsePrev;
}

int32_t TWPRtfListTable::StyleForPn(TWPRTFText& doc, const TWPRtfNumberDef& def,
                                    bool ignoreOutlineStyles) {
  TWPRTFNumberingStyleCollection& styles = doc.NumberStyles;
  // Levels 1..9 always share group 1's level styles, so the last definition read for a level
  // overwrites that level style.
  if (def.Level >= 1 && def.Level <= 9) {
    TWPRTFNumberingStyle* s = styles.GetLevelStyle(1, def.Level);
    SetLevelStyle(*s, def, ignoreOutlineStyles);
    return s->Number;
  }
  const int32_t size = std::max(0, def.Size), indent = std::max(0, def.Indent);
  if (def.Id > 0)
    if (auto it = pnStyles_.find(def.Id); it != pnStyles_.end() && styles.Find(it->second))
      return it->second;
  // Definitions without the writer's number: equal values are one style.
  std::string key;
  if (def.Id <= 0) {
    // The key is built from the same clamped size and indent that are compared below, so negative
    // values count as 0 in both places.
    key = std::to_string(def.Kind) + '|' + def.TextB + '|' + def.TextA + '|' + def.Font + '|' +
          std::to_string(size) + '|' + std::to_string(indent) + '|' + (def.UsePrev ? "1" : "0");
    if (auto it = pnDefinitions_.find(key); it != pnDefinitions_.end() && styles.Find(it->second))
      return it->second;
    if (pnDefinitions_.size() >= kMaxPnDefinitions) return 0;
  } else if (pnStyles_.size() >= kMaxPnDefinitions) {
    return 0;
  }
  // This reports whether a style number already belongs to a different \wpsnr. It keeps two
  // numbered definitions with equal values on separate styles.
  auto taken = [&](int32_t number) {
    for (const auto& [id, nr] : pnStyles_)
      if (nr == number && id != def.Id) return true;
    return false;
  };
  // An existing ungrouped style with identical values is reused. Only the font name is compared
  // without case.
  for (int32_t i = 0; i < styles.Count(); ++i) {
    const TWPRTFNumberingStyle* s = styles.Item(i);
    if (s->Group == 0 && s->Style == def.Kind && s->TextB == def.TextB && s->TextA == def.TextA &&
        EqualNoCase(s->Font, def.Font) && s->Size == size && s->Indent == indent &&
        s->UsePrev == def.UsePrev && !(def.Id > 0 && taken(s->Number))) {
      if (def.Id > 0)
        pnStyles_[def.Id] = s->Number;
      else
        pnDefinitions_[key] = s->Number;
      return s->Number;
    }
  }
  // When no style matches, a new one is added, and its number is recorded under the \wpsnr or the
  // value key.
  TWPRTFNumberingStyle* s = styles.Add();
  if (def.Id > 0)
    pnStyles_[def.Id] = s->Number;
  else
    pnDefinitions_[key] = s->Number;
  s->Style = def.Kind;
  s->TextB = def.TextB;
  s->TextA = def.TextA;
  s->Font = def.Font;
  s->Size = size;
  s->Indent = indent;
  s->UsePrev = def.UsePrev;
  return s->Number;
}

}  // namespace lumaro
