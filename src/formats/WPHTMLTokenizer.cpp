// libxml2's HTML parser driven in push mode with a bounded element stack.
#include "formats/WPHTMLTokenizer.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/WPCodePage.h"

namespace lumaro {
namespace {

struct State {
  IWPHTMLListener* listener = nullptr;
  htmlParserCtxtPtr ctxt = nullptr;
  TWPHTMLAttrs attrs;  // reused between tags
  std::u32string text;
  std::exception_ptr error;
};

void Stop(State& s) {
  s.error = std::current_exception();
  xmlStopParser(s.ctxt);
}

const char* Str(const xmlChar* p) {
  return reinterpret_cast<const char*>(p);
}

// A paragraph the parser opens for loose text is not followed by '>' (the parser
// stands on the text, or on the next tag); a real start tag's attributes end at
// '>' or "/>".
bool LooksImplied(htmlParserCtxtPtr ctxt) {
  if (!ctxt->input || !ctxt->input->cur) return true;
  const xmlChar* cur = ctxt->input->cur;
  const xmlChar* end = ctxt->input->end;
  if (end && cur >= end) return true;
  if (*cur == '>') return false;
  return !(*cur == '/' && (!end || cur + 1 < end) && cur[1] == '>');
}

void OnStart(void* ctx, const xmlChar* name, const xmlChar** atts) {
  State& s = *static_cast<State*>(ctx);
  if (s.error) return;
  try {
    s.attrs.clear();
    if (atts) {
      for (size_t i = 0; atts[i]; i += 2) {
        TWPHTMLAttr a;
        a.Name = Str(atts[i]);
        if (atts[i + 1]) a.Value = Str(atts[i + 1]);
        s.attrs.push_back(std::move(a));
      }
    }
    std::string_view n(Str(name));
    const bool implied = n == "p" && !atts && LooksImplied(s.ctxt);
    s.listener->StartTag(n, s.attrs, implied);
  } catch (...) {
    Stop(s);
  }
}

void OnEnd(void* ctx, const xmlChar* name) {
  State& s = *static_cast<State*>(ctx);
  if (s.error) return;
  try {
    s.listener->EndTag(Str(name));
  } catch (...) {
    Stop(s);
  }
}

void OnChars(void* ctx, const xmlChar* ch, int len) {
  State& s = *static_cast<State*>(ctx);
  if (s.error || len <= 0) return;
  try {
    s.text.clear();
    const uint8_t* p = ch;
    const uint8_t* end = ch + len;
    // The parser hands over complete UTF-8 characters.
    while (p < end) {
      uint32_t c = *p;
      if (c < 0x80) {
        s.text += static_cast<char32_t>(c);
        ++p;
        continue;
      }
      int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
      c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : 0x1F;
      ++p;
      for (int k = 0; k < extra && p < end; ++k, ++p) c = (c << 6) | (*p & 0x3F);
      s.text += MapC1ToCp1252(static_cast<char32_t>(c));
    }
    s.listener->Text(s.text);
  } catch (...) {
    Stop(s);
  }
}

void OnComment(void* ctx, const xmlChar* value) {
  State& s = *static_cast<State*>(ctx);
  if (s.error || !value) return;
  try {
    s.listener->Comment(Str(value));
  } catch (...) {
    Stop(s);
  }
}

// Script and style contents are not text; the listener gets them apart.
void OnRawText(void* ctx, const xmlChar* value, int len) {
  State& s = *static_cast<State*>(ctx);
  if (s.error || !value || len <= 0) return;
  try {
    s.listener->RawText(std::string_view(Str(value), static_cast<size_t>(len)));
  } catch (...) {
    Stop(s);
  }
}

bool IsTagStart(std::string_view data, size_t i) {
  return i + 1 < data.size() && data[i] == '<' &&
         std::isalpha(static_cast<unsigned char>(data[i + 1]));
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The position behind the '>' that ends the tag starting at `i`; a value in quotes
// (a quote right after '=') may hold '>'. The end of the data when there is none.
size_t TagEnd(std::string_view data, size_t i) {
  bool afterEq = false;
  for (size_t k = i + 1; k < data.size(); ++k) {
    const char c = data[k];
    if (c == '>') return k + 1;
    if (c == '=') {
      afterEq = true;
    } else if ((c == '"' || c == '\'') && afterEq) {
      const size_t close = data.find(c, k + 1);
      if (close == std::string_view::npos) return data.size();
      k = close;
      afterEq = false;
    } else if (!IsSpace(c)) {
      afterEq = false;
    }
  }
  return data.size();
}

// Where the attribute after the first `max` attributes of the start tag
// [from, to) begins; npos when the tag has no more than `max`.
size_t AttributeCut(std::string_view data, size_t from, size_t to, int max) {
  size_t k = from + 1;
  while (k < to && !IsSpace(data[k]) && data[k] != '>' && data[k] != '/') ++k;  // the name
  int count = 0;
  while (k < to) {
    while (k < to && (IsSpace(data[k]) || data[k] == '/')) ++k;
    if (k >= to || data[k] == '>') return std::string_view::npos;
    if (++count > max) return k;
    while (k < to && !IsSpace(data[k]) && data[k] != '=' && data[k] != '>') ++k;
    size_t v = k;
    while (v < to && IsSpace(data[v])) ++v;
    if (v < to && data[v] == '=') {
      ++v;
      while (v < to && IsSpace(data[v])) ++v;
      if (v < to && (data[v] == '"' || data[v] == '\'')) {
        const size_t close = data.find(data[v], v + 1);
        k = close == std::string_view::npos || close >= to ? to : close + 1;
      } else {
        while (v < to && !IsSpace(data[v]) && data[v] != '>') ++v;
        k = v;
      }
    }
  }
  return std::string_view::npos;
}

bool HasCharsetDeclaration(std::string_view data) {
  std::string head(data.substr(0, 4096));
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (size_t at = head.find("charset"); at != std::string::npos;
       at = head.find("charset", at + 1)) {
    size_t k = at + 7;
    while (k < head.size() && (head[k] == ' ' || head[k] == '\t')) ++k;
    if (k < head.size() && head[k] == '=') return true;
  }
  return false;
}

std::once_flag initOnce;

}  // namespace

char32_t MapC1ToCp1252(char32_t c) {
  if (c >= 0x80 && c <= 0x9F) return Cp1252ToUnicode(static_cast<uint8_t>(c));
  return c;
}

bool TWPHTMLTokenizer::Parse(std::string_view data, IWPHTMLListener& listener,
                             TWPHTMLEncoding encoding,
                             const std::function<void(int64_t)>& progress) {
  std::call_once(initOnce, [] { xmlInitParser(); });

  // Choose the encoding. Text in UTF-16 or UTF-32 is turned into UTF-8 first so
  // that the parser is always fed an ASCII-compatible stream.
  std::string converted;
  std::string_view input = data;
  xmlCharEncoding enc = XML_CHAR_ENCODING_UTF8;
  int options = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;
  size_t bom = 0;
  const TWPTextEncoding found =
      DetectTextEncoding(input.substr(0, std::min<size_t>(input.size(), 4)), false, bom);
  if (bom > 0) {
    input.remove_prefix(bom);
    if (found != TWPTextEncoding::Utf8Bom) {
      TWPTextDecoder decoder(found);
      std::u32string chars;
      decoder.Decode(input, chars);
      decoder.Finish(chars);
      converted = U32ToUtf8(chars);
      input = converted;
    }
  }
  // A NUL character ends the text.
  nulAt_ = -1;
  dataAfterNul_ = false;
  if (const void* nul = std::memchr(input.data(), 0, input.size())) {
    const size_t at = static_cast<size_t>(static_cast<const char*>(nul) - input.data());
    nulAt_ = static_cast<int64_t>(at);
    dataAfterNul_ = input.find_first_not_of('\0', at) != std::string_view::npos;
    input = input.substr(0, at);
  }

  if (bom > 0 || encoding == TWPHTMLEncoding::Utf8) {
    options |= HTML_PARSE_IGNORE_ENC;
    encodingUsed_ = "UTF-8";
  } else if (IsValidUtf8(input)) {
    encodingUsed_ = "UTF-8";  // a declared charset still takes over
  } else if (HasCharsetDeclaration(input)) {
    encodingUsed_ = "declared";
  } else {
    enc = XML_CHAR_ENCODING_8859_1;
    encodingUsed_ = "ISO-8859-1";
  }

  htmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  sax.startElement = OnStart;
  sax.endElement = OnEnd;
  sax.characters = OnChars;
  sax.ignorableWhitespace = OnChars;
  sax.cdataBlock = OnRawText;
  sax.comment = OnComment;

  State state;
  state.listener = &listener;
  htmlParserCtxtPtr ctxt = htmlCreatePushParserCtxt(&sax, &state, nullptr, 0, nullptr, enc);
  if (!ctxt) return false;
  state.ctxt = ctxt;
  htmlCtxtUseOptions(ctxt, options);

  // Feed the input in pieces that end before a '<'. While the parser's element
  // stack is far from the limit, a piece may hold as many tags as keep it below
  // the limit (a tag can open a few implied elements besides itself); at the limit,
  // start tags are dropped. A start tag with very many attributes is cut down
  // first: the parser compares each attribute with all before it.
  constexpr size_t kPieceBytes = size_t{256} * 1024;
  constexpr int kLevelsPerTag = 4;
  const char* base = input.data();
  const size_t size = input.size();
  auto feed = [&](const char* bytes, size_t n) {
    if (n > 0) htmlParseChunk(ctxt, bytes, static_cast<int>(n), 0);
  };
  size_t pos = 0;
  while (pos < size && !state.error) {
    const int room = (kMaxDepth - ctxt->nameNr) / kLevelsPerTag;
    if (IsTagStart(input, pos)) {
      const size_t te = TagEnd(input, pos);
      if (room < 1) {
        pos = te;
        continue;
      }
      const size_t cut = te - pos > size_t{2} * kMaxAttributes
                             ? AttributeCut(input, pos, te, kMaxAttributes)
                             : std::string_view::npos;
      if (cut != std::string_view::npos) {
        std::string tag(input.substr(pos, cut - pos));
        tag += '>';
        feed(tag.data(), tag.size());
        pos = te;
        continue;
      }
    }
    const size_t limit = std::min(size, pos + kPieceBytes);
    int tags = 0;
    size_t end = limit;
    for (size_t at = pos; at < limit;) {
      const void* lt = std::memchr(base + at, '<', limit - at);
      if (!lt) break;
      const size_t q = static_cast<size_t>(static_cast<const char*>(lt) - base);
      if (!IsTagStart(input, q)) {
        ++tags;
        at = q + 1;
        continue;
      }
      const size_t te = TagEnd(input, q);
      const bool many = te - q > size_t{2} * kMaxAttributes &&
                        AttributeCut(input, q, te, kMaxAttributes) != std::string_view::npos;
      if (q > pos && (tags + 1 > room || many)) {
        end = q;
        break;
      }
      ++tags;
      if (te >= limit) {
        end = std::max(te, q + 1);  // a long tag goes in whole
        break;
      }
      at = te;
    }
    // Never cut a multi-byte character (at most three continuation bytes).
    if (end < size && base[end] != '<')
      for (int k = 0; k < 3 && end > pos + 1 && (static_cast<uint8_t>(base[end]) & 0xC0) == 0x80;
           ++k)
        --end;
    feed(base + pos, end - pos);
    pos = end;
    if (progress) progress(static_cast<int64_t>(pos));
  }
  if (!state.error) htmlParseChunk(ctxt, nullptr, 0, 1);
  htmlFreeParserCtxt(ctxt);
  if (state.error) std::rethrow_exception(state.error);
  return true;
}

}  // namespace lumaro
