// Style definitions of the RTF reader.
#include "formats/WPRtfStyleDef.h"

namespace lumaro {

void TWPRtfStyleSheet::Add(TWPReadStyleDef def) {
  Key key{def.Kind, def.Number};
  // The key is copied out of def before def is moved into the map. insert_or_assign overwrites an
  // existing entry with the same kind and number, so the last definition read wins.
  defs_.insert_or_assign(key, std::move(def));
}

const TWPReadStyleDef* TWPRtfStyleSheet::Find(TWPRtfStyleKind kind, int32_t number) const {
  auto it = defs_.find(Key{kind, number});
  // Answers null when no entry has this kind and number.
  return it == defs_.end() ? nullptr : &it->second;
}

std::string TrimStyleName(std::string_view name, size_t maxBytes) {
  size_t b = 0, e = name.size();
  while (b < e && (name[b] == ' ' || name[b] == '\t')) ++b;
  while (e > b && (name[e - 1] == ' ' || name[e - 1] == '\t')) --e;
  std::string s(name.substr(b, e - b));
  if (s.size() > maxBytes) {
    // A byte of the form 10xxxxxx continues a character, so cut moves back to that character's
    // lead byte. For example, with maxBytes 3 and "ab" followed by a two-byte character, s[3] is a
    // continuation byte, cut becomes 2 and the result is "ab".
    size_t cut = maxBytes;
    // Never end inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    s.resize(cut);
  }
  return s;
}

}  // namespace lumaro
