// HTML text helpers: attribute lookup, entity names and escaping to ASCII.
#include "model/WPHTMLText.h"

#include <cctype>

#include "model/WPObj.h"
#include "platform/WPCodePage.h"

namespace lumaro {
namespace {

// HTML 4 names of the Latin-1 characters 161..255.
constexpr const char* kLatin1Names[95] = {
    "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",
    "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",
    "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",
    "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute",
    "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
    "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave",
    "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",    "ntilde",
    "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave", "uacute",
    "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

}  // namespace

const std::string* FindHTMLAttr(const TWPHTMLAttrs& attrs, std::string_view name) {
  // The first matching attribute wins, so later repeats are ignored. The pointer refers into attrs
  // and is valid only while attrs is unchanged.
  for (const TWPHTMLAttr& a : attrs)
    if (SameTextAscii(a.Name, name)) return &a.Value;
  return nullptr;
}

const char* HTMLEntityName(char32_t c) {
  // The markup characters, the dashes and 0xA0 come from the switch; 0xA0 lies just below the
  // table, which begins at 161.
  switch (c) {
    case U'"':
      return "quot";
    case U'&':
      return "amp";
    case U'<':
      return "lt";
    case U'>':
      return "gt";
    case 0xA0:
      return "nbsp";
    case 0x2013:
      return "ndash";
    case 0x2014:
      return "mdash";
    default:
      break;
  }
  // The table index is c - 161: 'é' (233) maps to index 72, "eacute".
  if (c >= 161 && c <= 255) return kLatin1Names[c - 161];
  return nullptr;
}

void AppendHTMLChar(std::string& out, char32_t c) {
  // Printable ASCII other than the four markup characters is copied as is; everything else goes
  // through the steps below in order.
  if (c >= 0x20 && c < 0x7F && c != U'"' && c != U'&' && c != U'<' && c != U'>') {
    out += static_cast<char>(c);
    return;
  }
  if (const char* name = HTMLEntityName(c)) {
    out += '&';
    out += name;
    out += ';';
    return;
  }
  // Control characters other than white space have no place in HTML text.
  if (c < 0x20 && c != U'\t' && c != U'\n' && c != U'\r') return;
  // Tab, LF and CR stay literal bytes; they are the only characters below 0x20 that get this far.
  if (c == U'\t' || c == U'\n' || c == U'\r') {
    out += static_cast<char>(c);
    return;
  }
  // Surrogate halves and values past U+10FFFF become U+FFFD before being written. Other characters
  // are written as decimal references, so the euro sign U+20AC becomes "&#8364;" and DEL 0x7F
  // becomes "&#127;".
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  out += "&#";
  out += std::to_string(static_cast<uint32_t>(c));
  out += ';';
}

void AppendHTMLEscaped(std::string& out, std::u32string_view text) {
  for (char32_t c : text) AppendHTMLChar(out, c);
}

void AppendHTMLEscaped(std::string& out, std::string_view utf8) {
  // The whole string is checked first, so one bad byte makes the entire string be read as
  // Windows-1252, including parts that were valid multi-byte UTF-8.
  if (IsValidUtf8(utf8)) {
    AppendHTMLEscaped(out, Utf8ToU32(utf8));
  } else {
    AppendHTMLEscaped(out, Cp1252ToU32(utf8));
  }
}

std::string HTMLEscaped(std::string_view utf8) {
  std::string out;
  AppendHTMLEscaped(out, utf8);
  return out;
}

}  // namespace lumaro
