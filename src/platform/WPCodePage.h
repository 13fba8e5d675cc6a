// Character encodings at the edges of the engine: Windows-1252, other Windows code pages
// (through iconv), RTF \fcharset numbers, UTF-8/16/32, and text-file encoding detection.
// The model holds Unicode code points (char32_t); readers decode with these, writers encode.
//
// Invalid input never vanishes: a bad UTF sequence or a bad multi-byte sequence becomes
// U+FFFD (one per maximal invalid subpart), a byte a single-byte code page leaves undefined
// is read as in Windows-1252, and every decoder remembers that it met such input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lumaro {

inline constexpr char32_t kReplacementChar = 0xFFFD;
inline constexpr char32_t kMaxCodePoint = 0x10FFFF;

// ---- Windows-1252 -------------------------------------------------------------------------

// Every byte has a character; the five bytes Windows leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) stand for the C1 controls of the same value, so bytes survive a round trip.
char32_t Cp1252ToUnicode(uint8_t byte);
// The byte for `c`, or -1 when Windows-1252 has none.
int UnicodeToCp1252(char32_t c);
bool FitsCp1252(std::u32string_view text);
// Appends the characters of `bytes` to `out`.
void DecodeCp1252(std::string_view bytes, std::u32string& out);
std::u32string Cp1252ToU32(std::string_view bytes);
// Appends `text` to `out`, writing `replacement` for characters without a byte; answers
// whether every character had one.
bool EncodeCp1252(std::u32string_view text, std::string& out, char replacement = '?');

// ---- RTF \fcharset ------------------------------------------------------------------------

// The code page of a symbol font: its bytes are glyph indexes, not characters. A decoder
// for it reads bytes as Windows-1252, so UnicodeToCp1252 gives each byte back unchanged.
inline constexpr int kSymbolCodePage = 0;

// The Windows code page of an RTF \fcharset: 0 and 1 give 1252, 2 gives kSymbolCodePage,
// 77 gives 10000, 128 gives 932, ...; -1 for a charset with no known code page (a reader then
// keeps the document's \ansicpg).
int CharsetToCodePage(int charset);
// The \fcharset for a code page (1252 gives 0, kSymbolCodePage gives 2); -1 when none.
int CodePageToCharset(int codePage);

// ---- UTF-8, UTF-16 ------------------------------------------------------------------------

// Strict: no overlong forms, no surrogates, nothing above U+10FFFF, no cut sequence.
bool IsValidUtf8(std::string_view bytes);
// As IsValidUtf8, but a sequence cut by the end of `bytes` passes when it is valid so far
// (for checking the first block of a longer file).
bool IsValidUtf8Prefix(std::string_view bytes);
std::u32string Utf8ToU32(std::string_view bytes);
// Appends the UTF-8 form of `c`; a surrogate or a value above U+10FFFF writes U+FFFD.
void AppendUtf8(char32_t c, std::string& out);
std::string U32ToUtf8(std::u32string_view text);
// UTF-16 from bytes in the given order; an unpaired surrogate or an odd last byte is U+FFFD.
std::u32string Utf16ToU32(std::string_view bytes, bool bigEndian);
std::u32string Utf16ToU32(std::u16string_view units);

// Streaming decoders for data that arrives in blocks: a sequence split between two calls
// to Decode is joined; Finish turns a sequence still cut at the end into U+FFFD.
// Decode and Finish append to `out`.
class TWPUtf8Decoder {
 public:
  void Decode(std::string_view bytes, std::u32string& out);
  void Finish(std::u32string& out);
  void Reset() { *this = TWPUtf8Decoder(); }
  bool HadInvalid() const { return hadInvalid_; }
  bool HasPending() const { return pendingLength_ > 0; }

 private:
  uint8_t pending_[4] = {};
  uint8_t pendingLength_ = 0;
  bool hadInvalid_ = false;
};

class TWPUtf16Decoder {
 public:
  explicit TWPUtf16Decoder(bool bigEndian) : bigEndian_(bigEndian) {}
  void Decode(std::string_view bytes, std::u32string& out);
  // Continues with 16-bit units already in host order (a surrogate pair may span calls).
  void DecodeUnits(std::u16string_view units, std::u32string& out);
  void Finish(std::u32string& out);
  void Reset() { *this = TWPUtf16Decoder(bigEndian_); }
  bool HadInvalid() const { return hadInvalid_; }
  bool HasPending() const { return hasOddByte_ || highSurrogate_ != 0; }

 private:
  void Unit(char16_t unit, std::u32string& out);
  bool bigEndian_;
  bool hasOddByte_ = false;
  uint8_t oddByte_ = 0;
  char16_t highSurrogate_ = 0;  // a high surrogate waiting for its low half, or 0
  bool hadInvalid_ = false;
};

class TWPUtf32Decoder {
 public:
  explicit TWPUtf32Decoder(bool bigEndian) : bigEndian_(bigEndian) {}
  void Decode(std::string_view bytes, std::u32string& out);
  void Finish(std::u32string& out);
  void Reset() { *this = TWPUtf32Decoder(bigEndian_); }
  bool HadInvalid() const { return hadInvalid_; }
  bool HasPending() const { return pendingLength_ > 0; }

 private:
  bool bigEndian_;
  uint8_t pending_[4] = {};
  uint8_t pendingLength_ = 0;
  bool hadInvalid_ = false;
};

// ---- Text files ---------------------------------------------------------------------------

enum class TWPTextEncoding { Cp1252, Utf8, Utf8Bom, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

// Chooses the encoding of a text file from its first bytes: a byte order mark first (UTF-32
// before UTF-16, whose mark begins the same way), else UTF-8 when the bytes are valid UTF-8
// (plain ASCII and empty input included), else Windows-1252. `head` is the whole file when
// `isWholeFile`, else its first block (at least 4 bytes when the file has them); then a
// sequence cut by the block's end does not count against UTF-8. `bomLength` receives the
// number of mark bytes to skip.
TWPTextEncoding DetectTextEncoding(std::string_view head, bool isWholeFile, size_t& bomLength);

// Decodes a text file block by block in the chosen encoding (the mark already skipped).
// For Utf8 chosen without a mark from the first block only, a later byte that is not UTF-8
// while everything before was ASCII switches the rest of the file to Windows-1252, so a
// long ASCII start does not turn Latin text further on into U+FFFD.
class TWPTextDecoder {
 public:
  explicit TWPTextDecoder(TWPTextEncoding encoding);
  void Decode(std::string_view bytes, std::u32string& out);
  void Finish(std::u32string& out);
  // The encoding in use now (Cp1252 after a switch).
  TWPTextEncoding Encoding() const { return encoding_; }
  bool HadInvalid() const;

 private:
  void DecodeGuessedUtf8(std::string_view bytes, std::u32string& out);
  TWPTextEncoding encoding_;
  bool confirmedUtf8_ = false;  // a valid multi-byte sequence was seen (guessed Utf8)
  std::string undecided_;       // the first non-ASCII sequence, cut by a block's end
  TWPUtf8Decoder utf8_;
  TWPUtf16Decoder utf16_;
  TWPUtf32Decoder utf32_;
};

// Detects and decodes a whole text file; `encoding` receives what was used.
std::u32string DecodeTextFile(std::string_view bytes, TWPTextEncoding& encoding);

// ---- Windows code pages -------------------------------------------------------------------

struct TWPCodePageTable;
class TWPIconvHandle;

// Decodes bytes of a Windows code page. Single-byte pages decode through a table built once
// per process; multi-byte pages (932, 936, 949, 950, 1361, ...) through iconv; UTF-8, -16
// and -32 (65001, 1200, 1201, 12000, 12001) natively. A code page iconv does not know falls
// back to Windows-1252 and FellBack() says so. One decoder serves one reader at a time.
class TWPCodePageDecoder {
 public:
  explicit TWPCodePageDecoder(int codePage);
  ~TWPCodePageDecoder();
  TWPCodePageDecoder(TWPCodePageDecoder&&) noexcept;
  TWPCodePageDecoder& operator=(TWPCodePageDecoder&&) noexcept;

  // The code page asked for, and the one in use (1252 after a fallback).
  int RequestedCodePage() const { return requested_; }
  int CodePage() const { return codePage_; }
  bool FellBack() const { return fellBack_; }
  // Whether one character may take more than one byte (a lead byte then waits for more).
  bool IsMultiByte() const { return kind_ != Kind::kTable; }

  // Feeds one byte (an RTF \'hh); appends the characters it completes (usually none or
  // one) and answers how many were appended.
  size_t Feed(uint8_t byte, std::u32string& out);
  // Appends the characters of `bytes`, continuing any sequence left open before.
  void Decode(std::string_view bytes, std::u32string& out);
  // Ends the byte run: a sequence still open becomes U+FFFD. Answers characters appended.
  size_t Flush(std::u32string& out);
  bool HasPending() const;
  // Whether invalid or undefined bytes were met since construction.
  bool HadInvalid() const;

  // Decodes a complete byte string and flushes. A sequence left open by earlier calls ends
  // first, as U+FFFD at the start of the result.
  std::u32string DecodeString(std::string_view bytes);

 private:
  enum class Kind { kTable, kUtf8, kUtf16, kUtf32, kIconv };
  void DecodeIconv(std::string_view bytes, std::u32string& out);

  int requested_;
  int codePage_;
  bool fellBack_ = false;
  Kind kind_ = Kind::kTable;
  bool hadInvalid_ = false;
  std::shared_ptr<const TWPCodePageTable> table_;
  std::unique_ptr<TWPIconvHandle> iconv_;
  std::string pending_;  // bytes of an open multi-byte sequence (iconv pages)
  std::string joined_;   // scratch: pending bytes followed by new ones
  TWPUtf8Decoder utf8_;
  TWPUtf16Decoder utf16_{false};  // byte order set by the code page
  TWPUtf32Decoder utf32_{false};
};

// Encodes characters into a Windows code page for writers. A code page iconv does not know
// falls back to Windows-1252 and FellBack() says so.
class TWPCodePageEncoder {
 public:
  explicit TWPCodePageEncoder(int codePage);
  ~TWPCodePageEncoder();
  TWPCodePageEncoder(TWPCodePageEncoder&&) noexcept;
  TWPCodePageEncoder& operator=(TWPCodePageEncoder&&) noexcept;

  int RequestedCodePage() const { return requested_; }
  int CodePage() const { return codePage_; }
  bool FellBack() const { return fellBack_; }

  // Appends the bytes of `c`; answers false and appends nothing when the code page has none
  // (the writer then uses its own escape, such as \uN or &#N;).
  bool Encode(char32_t c, std::string& out);
  // Appends `text`, writing `replacement` for characters without bytes; answers whether
  // every character had bytes.
  bool Encode(std::u32string_view text, std::string& out, char replacement = '?');
  // Returns a stateful code page (ISO-2022) to its initial state; call at the end of output.
  void Finish(std::string& out);

 private:
  enum class Kind { kTable, kCp1252, kUtf8, kIconv };
  int requested_;
  int codePage_;
  bool fellBack_ = false;
  Kind kind_ = Kind::kCp1252;
  std::shared_ptr<const TWPCodePageTable> table_;
  std::unique_ptr<TWPIconvHandle> iconv_;
};

}  // namespace lumaro
