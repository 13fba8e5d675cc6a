// HTML text helpers shared by the objects that write themselves as HTML and by the
// HTML reader and writer: tag attributes, the entity names, escaping to ASCII.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

// One attribute of an HTML tag: the name in lower case, the value decoded (UTF-8).
struct TWPHTMLAttr {
  std::string Name;
  std::string Value;
};
using TWPHTMLAttrs = std::vector<TWPHTMLAttr>;

// The value of attribute `name` (compared without regard to case); nullptr when
// the tag has none.
const std::string* FindHTMLAttr(const TWPHTMLAttrs& attrs, std::string_view name);

// The entity name the writer uses for a character ("amp", "nbsp", "eacute" ...):
// the four markup characters, the no-break space, the Latin-1 names of 161..255,
// en and em dash. nullptr for other characters.
const char* HTMLEntityName(char32_t c);

// Appends `c` for HTML output: & < > and the double quote as references, other
// characters outside printable ASCII as named or numeric references. The result
// is plain ASCII and safe in text and in double-quoted attribute values.
void AppendHTMLChar(std::string& out, char32_t c);
void AppendHTMLEscaped(std::string& out, std::u32string_view text);
// The same for UTF-8 text (invalid bytes are taken as Windows-1252).
void AppendHTMLEscaped(std::string& out, std::string_view utf8);
std::string HTMLEscaped(std::string_view utf8);

}  // namespace lumaro
