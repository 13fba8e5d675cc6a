// RTF list numbering as the reader collects it: the list table (\listtable with
// its lists and levels), the override table (\ls numbers to lists), and the old
// number definitions (\pn, \pnseclvl); and their translation into the document's
// numbering styles.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/WPNumbering.h"

namespace lumaro {

class TWPRTFText;

// One level of a list, or one old-style number definition.
struct TWPRtfNumberDef {
  bool Defined = false;
  TWPNumberStyle Kind = wp_1;
  std::string Font;    // font name; empty = the paragraph's
  int32_t Size = 0;    // points
  int32_t Indent = 0;  // twips
  bool UsePrev = false;
  std::u32string LevelText;  // \leveltext: placeholders are the characters 0..8
  std::string TextB, TextA;  // old form: \pntxtb, \pntxta (UTF-8)
  int32_t Level = 0;         // old form: \pnlvl 1..9; 0 body / bullet
  int32_t Id = 0;            // old form: \wpsnr, the writer's number for the style
};

struct TWPRtfList {
  int64_t ListId = 0;
  std::array<TWPRtfNumberDef, 9> Levels;
  int32_t Group = 0;  // outline group it became; 0 until used
};

class TWPRtfListTable {
 public:
  // List identities of the writer of this program: 1194736 + outline group.
  static constexpr int64_t kOwnListIdBase = 1194736;
  static constexpr int32_t kMaxOverrides = 2000;
  // Lists that become outline groups, and distinct old-style definitions, in one
  // read; beyond these the numbering is not taken.
  static constexpr int32_t kMaxGroups = 1000;
  static constexpr size_t kMaxPnDefinitions = 1000;

  // ---- collecting
  TWPRtfList& BeginList() {
    lists_.emplace_back();
    return lists_.back();
  }
  // \listid of the list being defined.
  void SetListId(int64_t id);
  TWPRtfList* CurrentList() { return lists_.empty() ? nullptr : &lists_.back(); }
  // \listoverride: override number `nr` uses list `listId`.
  void AddOverride(int64_t nr, int64_t listId);

  // The level text of a level split into the texts before and after the level's
  // own number; `usePrev` tells whether numbers of outer levels come first.
  static void SplitLevelText(const std::u32string& text, int32_t level, std::string& textB,
                             std::string& textA, bool& usePrev);

  // ---- translating
  // The numbering style for a paragraph with \ls `override` and \ilvl `level`
  // (0-based): the level style of the outline group the list becomes. Sets
  // `numberLevel` (1..9). 0 when the override or list is unknown.
  int32_t StyleForList(TWPRTFText& doc, int32_t override, int32_t level, int32_t& numberLevel,
                       bool ignoreOutlineStyles);
  // The numbering style of an old-style definition: the outline style of its
  // level (group 1), else a plain style with exactly these values.
  // A definition the writer numbered (Id) keeps its own style: two equal
  // definitions with different numbers stay two styles.
  int32_t StyleForPn(TWPRTFText& doc, const TWPRtfNumberDef& def, bool ignoreOutlineStyles);
  // Applies a definition to a level style unless it is locked.
  static void SetLevelStyle(TWPRTFNumberingStyle& style, const TWPRtfNumberDef& def,
                            bool ignoreOutlineStyles);

 private:
  TWPRtfList* FindList(int64_t listId);
  std::vector<TWPRtfList> lists_;
  std::unordered_map<int64_t, int64_t> overrides_;
  std::unordered_map<int32_t, int32_t> pnStyles_;           // \wpsnr -> style Number
  std::unordered_map<int64_t, size_t> listIndex_;           // \listid -> lists_ index
  std::unordered_map<int64_t, int32_t> levelStyles_;        // group * 16 + level -> style Number
  std::unordered_map<std::string, int32_t> pnDefinitions_;  // values -> style Number
  int32_t highestGroup_ = -1;
  int32_t groupsMade_ = 0;
};

}  // namespace lumaro
