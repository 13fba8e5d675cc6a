// Style definitions read from an RTF style sheet (TWPReadStyleDef): the values an
// entry gives, which of them it gives, its name and links; and the list of them
// keyed by kind and number, so that paragraph style 5 and character style 5 are
// different entries.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "model/WPParagraph.h"

namespace lumaro {

enum class TWPRtfStyleKind : uint8_t { kParagraph, kCharacter, kSection, kTable };

struct TWPReadStyleDef {
  TWPRtfStyleKind Kind = TWPRtfStyleKind::kParagraph;
  int32_t Number = 0;
  TAttr Attr;
  TWPParFormat Par;
  uint32_t ParMask = 0;  // TWPExplicitAttr bits of the values given
  uint8_t CharMask = 0;  // TWPCharStyleKey bits of the values given
  int32_t BasedOn = -1;  // style numbers; -1 none
  int32_t Next = -1;
  std::string Name;  // UTF-8, trimmed, at most kMaxNameBytes
  static constexpr size_t kMaxNameBytes = 60;
};

class TWPRtfStyleSheet {
 public:
  using Key = std::pair<TWPRtfStyleKind, int32_t>;
  // Stores a finished entry; a later entry of the same kind and number replaces it.
  void Add(TWPReadStyleDef def);
  const TWPReadStyleDef* Find(TWPRtfStyleKind kind, int32_t number) const;
  const TWPReadStyleDef* Paragraph(int32_t number) const {
    return Find(TWPRtfStyleKind::kParagraph, number);
  }
  // Entries in ascending kind and number order.
  const std::map<Key, TWPReadStyleDef>& Entries() const { return defs_; }
  bool Empty() const { return defs_.empty(); }

 private:
  std::map<Key, TWPReadStyleDef> defs_;
};

// Trims blanks and cuts `name` (UTF-8) to at most `maxBytes` without splitting a
// character.
std::string TrimStyleName(std::string_view name, size_t maxBytes);

}  // namespace lumaro
