// HTML tokenizing through libxml2's HTML parser in SAX mode: character sets,
// entities and malformed markup are the library's; this class chooses the input
// encoding, keeps the parser's element stack bounded and hands start tags, end
// tags, text and comments to a listener.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "model/WPHTMLText.h"

namespace lumaro {

class IWPHTMLListener {
 public:
  virtual ~IWPHTMLListener() = default;
  // A start tag; `name` in lower case. `implied` is set for a paragraph the parser
  // opened on its own around loose text. Every start tag gets its end tag.
  virtual void StartTag(std::string_view name, const TWPHTMLAttrs& attrs, bool implied) = 0;
  virtual void EndTag(std::string_view name) = 0;
  // Text with entities and numeric references resolved. Script and style
  // contents are not text and never arrive here.
  virtual void Text(std::u32string_view text) = 0;
  // The content of a comment (UTF-8), without "<!--" and "-->".
  virtual void Comment(std::string_view text) = 0;
  // The raw content of a script or style element (UTF-8), perhaps in pieces.
  virtual void RawText(std::string_view) {}
};

// How the input bytes are taken.
enum class TWPHTMLEncoding {
  Detect,  // byte order mark, else the declared charset, else UTF-8 when valid,
           // else Windows-1252
  Utf8,    // always UTF-8 (clipboard data); declarations are ignored
};

class TWPHTMLTokenizer {
 public:
  // Elements the parser may have open at once. Start tags that would go deeper
  // are dropped (their text is kept), which keeps every step of the parser
  // bounded for hostile nesting.
  static constexpr int kMaxDepth = 256;
  // Attributes of one start tag the parser gets; the rest are dropped.
  static constexpr int kMaxAttributes = 100;

  // Tokenizes `data` completely. `progress`, when set, is called with the number
  // of bytes consumed so far. An exception thrown by the listener stops the parse
  // and is thrown again from here. Answers false when the parser could not be
  // created.
  bool Parse(std::string_view data, IWPHTMLListener& listener, TWPHTMLEncoding encoding,
             const std::function<void(int64_t)>& progress = {});

  // The encoding the input was handed to the parser in ("UTF-8", "ISO-8859-1"
  // with the C1 range read as Windows-1252, or "declared").
  const std::string& EncodingUsed() const { return encodingUsed_; }
  // A NUL character ends the text: its offset in the (decoded) input, or -1; and
  // whether anything but NUL characters followed it.
  int64_t NulAt() const { return nulAt_; }
  bool DataAfterNul() const { return dataAfterNul_; }

 private:
  std::string encodingUsed_;
  int64_t nulAt_ = -1;
  bool dataAfterNul_ = false;
};

// Characters of the C1 range (U+0080..U+009F) stand for the Windows-1252
// characters of those bytes, as browsers read them; other characters unchanged.
char32_t MapC1ToCp1252(char32_t c);

}  // namespace lumaro
