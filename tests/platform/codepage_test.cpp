// Tests of the character encodings: Windows-1252, \fcharset numbers, UTF-8/16/32, text-file
// detection, and the code-page decoder and encoder (whole buffers, byte by byte, split blocks).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/WPCodePage.h"

namespace lumaro {
namespace {

using namespace std::string_literals;

// Short name for the replacement character used in the expected strings below.
constexpr char32_t R = kReplacementChar;

// Decodes `bytes` through a streaming decoder in blocks cut at `cuts` (ascending offsets).
template <typename Decoder>
std::u32string DecodeInBlocks(Decoder decoder, std::string_view bytes,
                              const std::vector<size_t>& cuts) {
  // The decoder is taken by value, so each call starts from a fresh copy of the prototype. Cuts
  // must be ascending and no larger than the buffer size, because cut − from is unsigned.
  std::u32string out;
  size_t from = 0;
  for (size_t cut : cuts) {
    decoder.Decode(bytes.substr(from, cut - from), out);
    from = cut;
  }
  decoder.Decode(bytes.substr(from), out);
  // Finish emits whatever partial sequence is still held after the last block.
  decoder.Finish(out);
  return out;
}

// Checks that every single cut and many random sets of cuts give the whole-buffer result.
template <typename Decoder>
void ExpectSplitsAgree(const Decoder& prototype, std::string_view bytes) {
  // The whole-buffer result with no cuts is the reference every split is compared with.
  const std::u32string whole = DecodeInBlocks(prototype, bytes, {});
  // The loop includes cuts at 0 and at the full size, so empty first and last blocks are tested
  // too.
  for (size_t cut = 0; cut <= bytes.size(); ++cut)
    ASSERT_EQ(DecodeInBlocks(prototype, bytes, {cut}), whole) << "cut at " << cut;
  // A fixed seed keeps the random rounds the same on every run.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<size_t> cuts;
    // Gaps are 1 to 3 bytes. The first cut is at 0, so every round also starts with an empty
    // block.
    for (size_t at = 0; at < bytes.size(); at += 1 + rng() % 3) cuts.push_back(at);
    ASSERT_EQ(DecodeInBlocks(prototype, bytes, cuts), whole) << "round " << round;
  }
}

// Bytes go in one at a time through Feed. Flush then emits anything still pending, such as a lead
// byte left at the end.
std::u32string FeedBytes(TWPCodePageDecoder& decoder, std::string_view bytes) {
  std::u32string out;
  for (char b : bytes) decoder.Feed(static_cast<uint8_t>(b), out);
  decoder.Flush(out);
  return out;
}

// ---- Windows-1252 -------------------------------------------------------------------------

TEST(Cp1252, EveryByteRoundTripsAndTheTableMatchesWindows) {
  // Every byte value must survive the trip, including the undefined slots, which map to the C1
  // code point of the same value (0x81 → U+0081 below).
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(UnicodeToCp1252(Cp1252ToUnicode(static_cast<uint8_t>(b))), b) << b;
  const std::pair<uint8_t, char32_t> cases[] = {
      {0x41, U'A'},   {0x80, 0x20AC}, {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F},
      {0x90, 0x0090}, {0x9D, 0x009D}, {0x96, 0x2013}, {0x99, 0x2122}, {0x9F, 0x0178},
      {0xA0, 0x00A0}, {0xB6, 0x00B6}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
  };
  for (auto [byte, c] : cases) EXPECT_EQ(Cp1252ToUnicode(byte), c) << int(byte);
}

TEST(Cp1252, CharactersOutsideThePageHaveNoByte) {
  // Code point 0x80 has no byte because byte 0x80 already stands for U+20AC. U+FFFD and anything
  // at or above U+110000 are outside the page as well.
  for (char32_t c : {char32_t{0x80}, char32_t{0x9E}, char32_t{0x100}, char32_t{0x20AD},
                     char32_t{0xFFFD}, char32_t{0x1F600}, char32_t{0x110000}})
    EXPECT_EQ(UnicodeToCp1252(c), -1) << uint32_t(c);
  EXPECT_TRUE(FitsCp1252(U"Caf\u00E9 \u20AC5 \u2013 \u0178"));
  EXPECT_FALSE(FitsCp1252(U"Caf\u00E9 \u0100"));
  std::string out = "x";
  // The string form appends after the existing "x", writes '?' for each character without a byte,
  // carries on, and returns false if any were replaced.
  EXPECT_FALSE(EncodeCp1252(U"\u20AC\u3042a", out));
  EXPECT_EQ(out, "x\x80?a");
  EXPECT_EQ(Cp1252ToU32("\x80\xE9"), U"\u20AC\u00E9");
}

// ---- \fcharset ----------------------------------------------------------------------------

TEST(Charset, MapsBothWays) {
  // Each pair must map in both directions. kSymbolCodePage stands for charset 2, which has no
  // ordinary code page.
  const std::pair<int, int> cases[] = {
      {0, 1252},   {2, kSymbolCodePage}, {77, 10000}, {128, 932},  {129, 949},
      {130, 1361}, {134, 936},           {136, 950},  {161, 1253}, {162, 1254},
      {163, 1258}, {177, 1255},          {178, 1256}, {186, 1257}, {204, 1251},
      {222, 874},  {238, 1250},          {254, 437},  {255, 850},
  };
  for (auto [charset, codePage] : cases) {
    EXPECT_EQ(CharsetToCodePage(charset), codePage) << charset;
    EXPECT_EQ(CodePageToCharset(codePage), charset) << codePage;
  }
  // Charset 1 decodes as 1252 but is not in the table above, so 1252 still maps back to charset 0.
  // Charset 3 and negative numbers give −1.
  EXPECT_EQ(CharsetToCodePage(1), 1252);
  EXPECT_EQ(CharsetToCodePage(3), -1);
  EXPECT_EQ(CharsetToCodePage(-1), -1);
  EXPECT_EQ(CodePageToCharset(65001), -1);
}

// ---- UTF-8 --------------------------------------------------------------------------------

TEST(Utf8, StrictValidation) {
  // valid means the whole string is complete UTF-8. validPrefix means more bytes could still make
  // it valid, so a sequence cut at the end passes but a bad byte anywhere fails.
  const struct {
    std::string bytes;
    bool valid;
    bool validPrefix;
  } cases[] = {
      {"", true, true},
      {"plain ascii text", true, true},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true, true},
      {"\xF4\x8F\xBF\xBF", true, true},    // U+10FFFF
      {"ab\xC3", false, true},             // cut two-byte sequence
      {"ab\xF0\x9F\x98", false, true},     // cut four-byte sequence
      {"\xC3(", false, false},             // missing continuation
      {"\xC0\x80", false, false},          // overlong NUL
      {"\xC1\xBF", false, false},          // overlong
      {"\xE0\x80\xAF", false, false},      // overlong three-byte
      {"\xF0\x80\x80\xAF", false, false},  // overlong four-byte
      {"\xED\xA0\x80", false, false},      // surrogate
      {"\xF4\x90\x80\x80", false, false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", false, false},
      {"\x80", false, false},  // lone continuation
      {"\xFF", false, false},
      {"\xED", false, true},       // cut, still valid so far
      {"\xE0\x9F", false, false},  // overlong even though cut
      {"caf\xE9 ", false, false},  // Windows-1252 text
      {"caf\xE9", false, true},    // ... but cut there it might be UTF-8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
    EXPECT_EQ(IsValidUtf8Prefix(c.bytes), c.validPrefix) << testing::PrintToString(c.bytes);
  }
}

TEST(Utf8, EncodeDecodeRoundTripAtEveryLengthBoundary) {
  // Each pair brackets a change in encoded length (1→2, 2→3, 3→4 bytes) or the surrogate gap, up
  // to the last code point.
  const std::u32string text = {0x0,    0x7F,   0x80,   0x7FF,   0x800,    0xD7FF,
                               0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF, U'x'};
  EXPECT_EQ(Utf8ToU32(U32ToUtf8(text)), text);
  EXPECT_EQ(U32ToUtf8(U"\u00E9\u20AC\U0001F600"), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  // Characters that cannot be encoded become U+FFFD rather than invalid bytes.
  EXPECT_EQ(U32ToUtf8(std::u32string{0xD800, 0x110000}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf8, InvalidInputBecomesOneReplacementPerMaximalSubpart) {
  // The example of the Unicode standard's recommended practice (table 3-8).
  EXPECT_EQ(Utf8ToU32("\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64"),
            (std::u32string{U'a', R, R, R, U'b', R, U'c', R, R, U'd'}));
  // C0 can never start a sequence, and A0 after ED or 90 after F4 cannot continue one. Each byte
  // in those runs therefore gets its own R.
  EXPECT_EQ(Utf8ToU32("\xC0\xAF|\xED\xA0\x80|\xF4\x90\x80\x80"),
            (std::u32string{R, R, U'|', R, R, R, U'|', R, R, R, R}));
  // A sequence cut by the end of the buffer becomes a single R.
  EXPECT_EQ(Utf8ToU32("ab\xE2\x82"), (std::u32string{U'a', U'b', R}));
  TWPUtf8Decoder decoder;
  std::u32string out;
  decoder.Decode("ok", out);
  // HadInvalid stays set across later Decode calls once any bad input has been seen.
  EXPECT_FALSE(decoder.HadInvalid());
  decoder.Decode("\xFF", out);
  EXPECT_TRUE(decoder.HadInvalid());
}

TEST(Utf8, StreamingAgreesWithWholeBufferAtEverySplit) {
  // The buffer mixes valid multi-byte characters, a long ASCII run, cut and invalid sequences, and
  // a four-byte sequence cut at the very end. This makes split points land inside each kind of
  // case.
  const std::string text =
      "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 long ascii run for the fast path...."
      "\xE2\x82|\xF0\x9F|\xC3\xC3\xA9\x80\xED\xA0\x80\xF4\x90\x80\x80z\xF0\x9F\x98";
  ExpectSplitsAgree(TWPUtf8Decoder(), text);
}

// ---- UTF-16 and UTF-32 --------------------------------------------------------------------

TEST(Utf16, SurrogatePairsAndUnpairedHalves) {
  // The s suffix keeps the embedded NUL bytes in the std::string. false selects little-endian and
  // true selects big-endian.
  EXPECT_EQ(Utf16ToU32("a\0\x3D\xD8\x00\xDE"s, false), U"a\U0001F600");
  EXPECT_EQ(Utf16ToU32("\0a\xD8\x3D\xDE\x00"s, true), U"a\U0001F600");
  // A high half followed by a BMP character, a lone low half, a high half at the end.
  EXPECT_EQ(Utf16ToU32(u"\xD83Dx\xDE00y\xD83D"), (std::u32string{R, U'x', R, U'y', R}));
  // An odd last byte is never dropped silently.
  EXPECT_EQ(Utf16ToU32("a\0b"s, false), (std::u32string{U'a', R}));
}

TEST(Utf16, StreamingAgreesWithWholeBufferAtEverySplit) {
  // The buffer holds a pair, a high half followed by 'x', a lone low half, a BMP character and one
  // odd trailing byte.
  const std::string le = "a\0\x3D\xD8\x00\xDE\x3D\xD8x\0\x00\xDC\xE9\0\x3D"s;
  ExpectSplitsAgree(TWPUtf16Decoder(false), le);
  std::string be = le;
  // Swapping each complete byte pair gives the big-endian form. The odd last byte has no partner
  // and stays where it is.
  for (size_t i = 0; i + 1 < be.size(); i += 2) std::swap(be[i], be[i + 1]);
  ExpectSplitsAgree(TWPUtf16Decoder(true), be);
  EXPECT_EQ(DecodeInBlocks(TWPUtf16Decoder(true), be, {}),
            DecodeInBlocks(TWPUtf16Decoder(false), le, {}));
}

TEST(Utf32, DecodesBothOrdersAndRejectsNonCharacters) {
  // After 'A' and U+1F600 come a surrogate value, a value above U+10FFFF and two leftover bytes.
  // Each of the last three gives one R.
  const std::string le = "A\0\0\0\x00\xF6\x01\0\x00\xD8\0\0\0\0\x11\0z\0"s;
  EXPECT_EQ(DecodeInBlocks(TWPUtf32Decoder(false), le, {}),
            (std::u32string{U'A', 0x1F600, R, R, R}));
  ExpectSplitsAgree(TWPUtf32Decoder(false), le);
  EXPECT_EQ(DecodeInBlocks(TWPUtf32Decoder(true), "\0\x01\xF6\x00"s, {}), U"\U0001F600");
}

// ---- Text-file detection and decoding -----------------------------------------------------

TEST(TextEncoding, Detection) {
  using E = TWPTextEncoding;
  // whole = false means head is only the first block, so a sequence cut at its end may still be
  // UTF-8. bom receives the length of the byte-order mark that was found.
  const struct {
    std::string head;
    bool whole;
    E encoding;
    size_t bom;
  } cases[] = {
      {"", true, E::Utf8, 0},
      {"\xEF\xBB\xBF", true, E::Utf8Bom, 3},
      {"\xEF\xBB\xBF\xE9", true, E::Utf8Bom, 3},  // the mark wins over invalid content
      {"\xFF\xFE", true, E::Utf16LE, 2},
      {"\xFE\xFF", true, E::Utf16BE, 2},
      {"\xFF\xFE\x00\x00"s, true, E::Utf32LE, 4},
      {"\x00\x00\xFE\xFF"s, true, E::Utf32BE, 4},
      {"\xFF\xFEh\0i\0"s, true, E::Utf16LE, 2},
      {"\xFF\xFEh\0i"s, true, E::Utf16LE, 2},  // odd length
      {"Hello, world\r\n", true, E::Utf8, 0},
      {"Caf\xE9 cr\xE8me", true, E::Cp1252, 0},
      {"\x93quoted\x94", false, E::Cp1252, 0},
      {"Caf\xC3\xA9", true, E::Utf8, 0},
      {"Caf\xC3\xA9 \xE2\x82", false, E::Utf8, 0},   // cut by the block's end
      {"Caf\xC3\xA9 \xE2\x82", true, E::Cp1252, 0},  // the same bytes as a whole file
      {"\xC3", false, E::Utf8, 0},
      {"\xEF\xBB", true, E::Cp1252, 0},  // half a mark is not one
  };
  for (const auto& c : cases) {
    // The 99 sentinel proves DetectTextEncoding writes bom even when the answer is 0.
    size_t bom = 99;
    EXPECT_EQ(DetectTextEncoding(c.head, c.whole, bom), c.encoding)
        << testing::PrintToString(c.head);
    EXPECT_EQ(bom, c.bom) << testing::PrintToString(c.head);
  }
}

TEST(TextEncoding, WholeFileDecoding) {
  TWPTextEncoding encoding;
  // The byte-order mark is stripped and not returned as a character.
  EXPECT_EQ(DecodeTextFile("\xEF\xBB\xBFx\xC3\xA9", encoding), U"x\u00E9");
  EXPECT_EQ(encoding, TWPTextEncoding::Utf8Bom);
  // The high half at the end of the big-endian input has no partner, so it becomes R.
  EXPECT_EQ(DecodeTextFile("\xFE\xFF\0h\xD8\x3D"s, encoding), (std::u32string{U'h', R}));
  EXPECT_EQ(encoding, TWPTextEncoding::Utf16BE);
  EXPECT_EQ(DecodeTextFile("\x93Hi\x94", encoding), U"\u201CHi\u201D");
  EXPECT_EQ(encoding, TWPTextEncoding::Cp1252);
  EXPECT_EQ(DecodeTextFile("", encoding), U"");
}

// The reader detects from the first 8192 bytes and then decodes the file block by block.
TEST(TextEncoding, GuessedUtf8SwitchesToCp1252WhenLaterBytesAreNotUtf8) {
  // 10000 ASCII bytes fill the whole 8192-byte detection window, so detection can only guess
  // UTF-8.
  const std::string ascii(10000, 'a');
  const struct {
    std::string file;
    std::u32string expected;
    TWPTextEncoding after;
  } cases[] = {
      {ascii + "caf\xE9", std::u32string(ascii.begin(), ascii.end()) + U"caf\u00E9",
       TWPTextEncoding::Cp1252},
      {ascii + "\xC3\xA9 \xE9", std::u32string(ascii.begin(), ascii.end()) + U"\u00E9 " + R,
       TWPTextEncoding::Utf8},
      {ascii + "\xE2\x82", std::u32string(ascii.begin(), ascii.end()) + U"\u00E2\u201A",
       TWPTextEncoding::Cp1252},  // the file ends inside its first non-ASCII sequence
      {ascii + "\xE2\x82\xAC\x80", std::u32string(ascii.begin(), ascii.end()) + U"\u20AC" + R,
       TWPTextEncoding::Utf8},
  };
  for (const auto& c : cases) {
    size_t bom = 0;
    const TWPTextEncoding detected =
        DetectTextEncoding(std::string_view(c.file).substr(0, 8192), false, bom);
    // After the guess, the decoder itself decides. If the first non-ASCII bytes are not UTF-8, it
    // rereads them as Cp1252. Once a valid UTF-8 sequence has been seen, later bad bytes become R
    // and the encoding stays Utf8.
    ASSERT_EQ(detected, TWPTextEncoding::Utf8);
    // 10001 and 10002 put block edges inside the non-ASCII tail. 1 feeds byte by byte. The switch
    // must come out the same for every block size.
    for (size_t block : {size_t{8192}, size_t{10001}, size_t{10002}, size_t{1}}) {
      TWPTextDecoder decoder(detected);
      std::u32string out;
      for (size_t at = 0; at < c.file.size(); at += block)
        decoder.Decode(std::string_view(c.file).substr(at, block), out);
      decoder.Finish(out);
      EXPECT_EQ(out, c.expected) << "block " << block;
      EXPECT_EQ(decoder.Encoding(), c.after) << "block " << block;
    }
  }
}

// ---- Code pages ---------------------------------------------------------------------------

TEST(CodePageDecoder, DecodesEachPageWholeAndByteByByteAndEncodesBack) {
  // The same decoder is used for DecodeString and then for FeedBytes. DecodeString must therefore
  // leave no pending bytes behind.
  const struct {
    int codePage;
    std::string bytes;
    std::u32string text;
  } cases[] = {
      {437, "\x80\x81", U"\u00C7\u00FC"},
      {850, "\x9B", U"\u00F8"},
      {852, "\xA5", U"\u0105"},
      {866, "\x80", U"\u0410"},
      {874, "\xA1", U"\u0E01"},
      {932, "a\x82\xA0z\x88\x9F", U"a\u3042z\u4E9C"},
      {936, "\xC4\xE3\x80", U"\u4F60\u20AC"},
      {949, "\xB0\xA1", U"\uAC00"},
      {950, "\xA4\xA4", U"\u4E2D"},
      {1361, "\x88\x61", U"\uAC00"},
      {1250, "\x8A\xB9", U"\u0160\u0105"},
      {1251, "\xC0", U"\u0410"},
      {1252, "\x80\x81", U"\u20AC\u0081"},
      {1253, "\xC1", U"\u0391"},
      {1254, "\xD0", U"\u011E"},
      {1255, "\xE0", U"\u05D0"},
      {1256, "\xC7", U"\u0627"},
      {1257, "\xC0", U"\u0104"},
      {1258, "\xC3", U"\u0102"},
      {10000, "\x80\xA5", U"\u00C4\u2022"},
      {20127, "Az", U"Az"},
      {54936, "\x81\x30\x81\x30", U"\u0080"},
      {65001, "\xE2\x82\xAC", U"\u20AC"},
      {1200, "\xAC\x20", U"\u20AC"},
      {kSymbolCodePage, "\xB7", U"\u00B7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    TWPCodePageDecoder decoder(c.codePage);
    EXPECT_FALSE(decoder.FellBack());
    EXPECT_EQ(decoder.CodePage(), c.codePage);
    EXPECT_EQ(decoder.DecodeString(c.bytes), c.text);
    EXPECT_EQ(FeedBytes(decoder, c.bytes), c.text);
    EXPECT_FALSE(decoder.HadInvalid());
    TWPCodePageEncoder encoder(c.codePage);
    EXPECT_FALSE(encoder.FellBack());
    std::string bytes;
    EXPECT_TRUE(encoder.Encode(c.text, bytes));
    // Finish lets a stateful encoder end its output. For the other pages it adds nothing, since
    // the bytes must equal the input exactly.
    encoder.Finish(bytes);
    EXPECT_EQ(bytes, c.bytes);
  }
}

TEST(CodePageDecoder, LeadByteWaitsForItsTrailByte) {
  TWPCodePageDecoder decoder(932);
  EXPECT_TRUE(decoder.IsMultiByte());
  std::u32string out;
  // Feed returns how many characters it appended. A lead byte appends none and stays pending until
  // its trail byte arrives.
  EXPECT_EQ(decoder.Feed(0x82, out), 0u);
  EXPECT_TRUE(decoder.HasPending());
  EXPECT_EQ(decoder.Feed(0xA0, out), 1u);
  EXPECT_EQ(out, U"\u3042");
  // The same across whole-buffer calls.
  decoder.Decode("x\x82", out);
  decoder.Decode("\xA2y", out);
  EXPECT_EQ(out, U"\u3042x\u3044y");
  EXPECT_FALSE(TWPCodePageDecoder(1251).IsMultiByte());
}

TEST(CodePageDecoder, InvalidBytesAreReplacedNeverDropped) {
  // In every case HadInvalid must be set, even on single-byte pages where an undefined byte is
  // read with its 1252 meaning instead of becoming R.
  const struct {
    int codePage;
    std::string bytes;
    std::u32string text;
  } cases[] = {
      {932, "\x81", {R}},                // lead byte at the end
      {932, "\x81 a", {R, U' ', U'a'}},  // lead byte with a bad trail byte
      {932, "\x85\x40", {R, U'@'}},      // unassigned pair
      {932, "\xA0", {R}},                // byte that is never valid
      {949, "\xB0\xA1\xB0", {0xAC00, R}},
      {874, "\xDB", {U'\u00DB'}},  // undefined single byte: read as 1252
      {1253, "\xAA", {U'\u00AA'}},
      {20127, "\xE9", {U'\u00E9'}},
      {65001, "\xC3(", {R, U'('}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.codePage << " " << testing::PrintToString(c.bytes));
    TWPCodePageDecoder whole(c.codePage);
    EXPECT_EQ(whole.DecodeString(c.bytes), c.text);
    // A byte rejected as a trail is not swallowed with the lead. It is decoded again on its own,
    // which is why the space and 'a' survive.
    EXPECT_TRUE(whole.HadInvalid());
    TWPCodePageDecoder fed(c.codePage);
    EXPECT_EQ(FeedBytes(fed, c.bytes), c.text);
  }
  // Flush ends an open sequence, so the next byte starts afresh.
  TWPCodePageDecoder decoder(936);
  std::u32string out;
  decoder.Feed(0xC4, out);
  EXPECT_EQ(decoder.Flush(out), 1u);
  decoder.Feed('A', out);
  EXPECT_EQ(out, (std::u32string{R, U'A'}));
  EXPECT_FALSE(decoder.HasPending());
}

TEST(CodePageDecoder, UnknownPagesFallBackToCp1252AndSaySo) {
  // None of these numbers is a page the decoder supports. It reports FellBack, keeps the requested
  // number and otherwise behaves as 1252, and so does the encoder.
  for (int codePage : {9999, -3, 70000, 10001}) {
    TWPCodePageDecoder decoder(codePage);
    EXPECT_TRUE(decoder.FellBack()) << codePage;
    EXPECT_EQ(decoder.RequestedCodePage(), codePage);
    EXPECT_EQ(decoder.CodePage(), 1252);
    EXPECT_EQ(decoder.DecodeString("\x80\xE9"), U"\u20AC\u00E9");
    TWPCodePageEncoder encoder(codePage);
    EXPECT_TRUE(encoder.FellBack());
    std::string bytes;
    EXPECT_TRUE(encoder.Encode(U'\u20AC', bytes));
    EXPECT_EQ(bytes, "\x80");
  }
}

TEST(CodePageEncoder, CharactersWithoutBytesAreReportedAndNothingIsWritten) {
  // The single-character Encode returns false and writes nothing when the page has no bytes for
  // the character.
  const struct {
    int codePage;
    char32_t c;
  } cases[] = {{1252, 0x3042}, {1251, 0x00E9},  {874, 0x00DB},  {932, 0x0E01},
               {936, 0x1F600}, {65001, 0xD800}, {437, 0x110000}};
  for (auto [codePage, c] : cases) {
    TWPCodePageEncoder encoder(codePage);
    std::string bytes = "x";
    EXPECT_FALSE(encoder.Encode(c, bytes)) << codePage;
    EXPECT_EQ(bytes, "x") << codePage;
  }
  TWPCodePageEncoder encoder(1251);
  std::string bytes;
  // The string form instead writes '?' for the missing character and keeps going, as EncodeCp1252
  // does.
  EXPECT_FALSE(encoder.Encode(U"\u0410\u00E9", bytes));
  EXPECT_EQ(bytes, "\xC0?");
}

TEST(CodePageEncoder, StatefulPageReturnsToItsInitialState) {
  // 50220 is a stateful page. Output begins with an escape into a two-byte mode, and Finish
  // appends the escape back to the starting state so the decoder reads it as one character.
  TWPCodePageEncoder encoder(50220);
  std::string bytes;
  EXPECT_TRUE(encoder.Encode(U"\u3042", bytes));
  encoder.Finish(bytes);
  EXPECT_EQ(bytes, "\x1B$B$\"\x1B(B");
  EXPECT_EQ(TWPCodePageDecoder(50220).DecodeString(bytes), U"\u3042");
}

// Arbitrary bytes through every kind of decoder: no crash, and feeding byte by byte, whole
// buffers and random blocks all agree.
TEST(CodePageDecoder, RandomBytesDecodeTheSameHoweverTheyArrive) {
  std::mt19937 rng(12345);
  // The list covers double-byte, four-byte, stateful, UTF-7/UTF-8, UTF-16/UTF-32 and a single-byte
  // page. Each is fed random bytes.
  for (int codePage : {932, 936, 949, 950, 1361, 54936, 50220, 65000, 65001, 1200, 12001, 1255}) {
    SCOPED_TRACE(codePage);
    for (int round = 0; round < 20; ++round) {
      std::string bytes(1 + rng() % 200, '\0');
      // About one byte in four is an ASCII letter, so random sequences keep running into plain
      // bytes that restart decoding.
      for (char& b : bytes) b = static_cast<char>(rng() % 4 == 0 ? 'a' + rng() % 26 : rng());
      TWPCodePageDecoder whole(codePage);
      const std::u32string expected = whole.DecodeString(bytes);
      TWPCodePageDecoder fed(codePage);
      ASSERT_EQ(FeedBytes(fed, bytes), expected);
      TWPCodePageDecoder blocks(codePage);
      std::u32string out;
      for (size_t at = 0; at < bytes.size();) {
        // Blocks are 1 to 7 bytes, and substr stops at the end of the buffer. Flush plays the part
        // Finish plays for the text decoders.
        const size_t n = 1 + rng() % 7;
        blocks.Decode(std::string_view(bytes).substr(at, n), out);
        at += n;
      }
      blocks.Flush(out);
      ASSERT_EQ(out, expected);
    }
  }
}

// Each decoder owns its iconv handle, so readers on different threads do not share state.
TEST(CodePageDecoder, DecodersOnSeveralThreads) {
  const std::string bytes = "\x82\xA0\x82\xA2\x82\xA4";
  std::vector<std::thread> threads;
  // Each thread writes only its own slot, so the counters need no locking.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        TWPCodePageDecoder decoder(t % 2 ? 932 : 936);
        std::u32string out;
        for (char b : bytes) decoder.Feed(static_cast<uint8_t>(b), out);
        decoder.Flush(out);
        const std::u32string expected =
            t % 2 ? U"\u3042\u3044\u3046" : TWPCodePageDecoder(936).DecodeString(bytes);
        if (out != expected) ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace lumaro
