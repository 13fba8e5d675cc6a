// Tests of the encrypted document file: the ciphers through nettle against published
// vectors, the format's rules against an independent one-pass implementation, wrong key
// phrases and cut files, and saving that never destroys the previous file.
#include <gtest/gtest.h>
#include <nettle/sha1.h>
#include <nettle/twofish.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "app/EncryptedDocument.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

// Turns each pair of hex digits into one byte, in either case. A lone trailing digit is ignored,
// so "ABC" gives one byte.
std::string FromHex(std::string_view hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return bytes;
}

// Writes upper-case digits, high nibble first, so byte 0x9F becomes "9F". The expected strings in
// these tests are upper case to match.
std::string ToHex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

const uint8_t* U8(std::string_view s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

// The format as its description reads, in one pass over the whole text, with nettle's
// variable-length key set-up doing the padding of the 160-bit key.
std::string ReferenceEncrypt(std::string_view plain, std::string_view keyBytes) {
  // The 20-byte SHA-1 digest of the key phrase's bytes becomes the Twofish key.
  uint8_t digest[SHA1_DIGEST_SIZE];
  sha1_ctx hash;
  sha1_init(&hash);
  sha1_update(&hash, keyBytes.size(), U8(keyBytes));
  sha1_digest(&hash, sizeof digest, digest);
  twofish_ctx ctx;
  twofish_set_key(&ctx, sizeof digest, digest);
  // Encrypting an all-zero block gives the initial vector. It depends only on the key, so the same
  // text under the same key always gives the same output.
  uint8_t prev[16] = {};
  twofish_encrypt(&ctx, 16, prev, prev);  // the initial vector
  std::string out(plain);
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  size_t i = 0;
  // Whole blocks are chained: each is XORed with the previous cipher block (the vector for the
  // first) and encrypted in place. prev ends as the last cipher block.
  for (; i + 16 <= out.size(); i += 16) {
    for (int k = 0; k < 16; ++k) p[i + k] ^= prev[k];
    twofish_encrypt(&ctx, 16, p + i, p + i);
    std::memcpy(prev, p + i, 16);
  }
  // The tail of fewer than 16 bytes is XORed with the encryption of prev, so the output is as long
  // as the input. With 17 bytes the one tail byte uses the encrypted first cipher block. Under 16
  // bytes it uses the encrypted vector. When the length is a multiple of 16 the loop below does
  // nothing.
  uint8_t stream[16];
  twofish_encrypt(&ctx, 16, stream, prev);
  for (size_t k = 0; i + k < out.size(); ++k) p[i + k] ^= stream[k];
  return out;
}

// Deterministic bytes that change from one position to the next: position 0 holds 7 and position 1
// holds 138.
std::string Filler(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) % 251);
  return s;
}

// A small RTF document with CRLF line ends, used as the text for the document and file tests.
const std::string kRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
    "\\pard\\plain\\f0\\fs22 Lumaro keeps this text secret\\par\r\n"
    "\\pard\\plain\\f0\\fs22 second paragraph\r\n}";

TEST(ErtCiphers, TwofishKnownAnswersThroughNettle) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"00000000000000000000000000000000", "00000000000000000000000000000000",
       "9F589F5CF6122C32B6BFEC2F2AE8C35A"},
      {"00000000000000000000000000000000", "9F589F5CF6122C32B6BFEC2F2AE8C35A",
       "D491DB16E7B1C39E86CB086B789F5419"},
      {"000000000000000000000000000000000000000000000000", "00000000000000000000000000000000",
       "EFA71F788965BD4453F860178FC19101"},
      {"0123456789ABCDEFFEDCBA98765432100011223344556677", "00000000000000000000000000000000",
       "CFD1D2E5A9BE9CDF501F13B892BD2248"},
      {"0000000000000000000000000000000000000000000000000000000000000000",
       "00000000000000000000000000000000", "57FF739D4DC92C1BD7FC01700CC8216F"},
      {"0123456789ABCDEFFEDCBA987654321000112233445566778899AABBCCDDEEFF",
       "00000000000000000000000000000000", "37527BE0052334B89F0CFCCAE87CFA20"},
  };
  // Each case is checked both ways: encryption must give the expected block and decryption must
  // return the plaintext. The key goes into failure messages to tell the 128-, 192- and 256-bit
  // keys apart.
  for (const auto& c : cases) {
    std::string key = FromHex(c.key), plain = FromHex(c.plain);
    twofish_ctx ctx;
    twofish_set_key(&ctx, key.size(), U8(key));
    uint8_t out[16], back[16];
    twofish_encrypt(&ctx, 16, out, U8(plain));
    EXPECT_EQ(ToHex(std::string_view(reinterpret_cast<char*>(out), 16)), c.cipher) << c.key;
    twofish_decrypt(&ctx, 16, back, out);
    EXPECT_EQ(std::string_view(reinterpret_cast<char*>(back), 16), plain) << c.key;
  }
}

// The empty string checks a digest over a zero-length update.
TEST(ErtCiphers, Sha1Digests) {
  for (auto [text, digest] : {std::pair{"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
                              std::pair{"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"}}) {
    uint8_t out[SHA1_DIGEST_SIZE];
    sha1_ctx hash;
    sha1_init(&hash);
    sha1_update(&hash, std::strlen(text), U8(text));
    sha1_digest(&hash, sizeof out, out);
    EXPECT_EQ(ToHex(std::string_view(reinterpret_cast<char*>(out), sizeof out)), digest);
  }
}

TEST(ErtFormat, LengthsAndPartialBlocksFollowTheFormat) {
  // Lengths lie on either side of one block (16) and of multiples of 8192, and include 0. Each
  // must give a ciphertext of the same length that matches the one-pass reference and decrypts
  // back.
  for (size_t n : {0, 1, 15, 16, 17, 31, 32, 8191, 8192, 8193, 3 * 8192 + 5}) {
    const std::string plain = Filler(n);
    const std::string cipher = ErtEncryptBytes(plain, "key phrase");
    ASSERT_EQ(cipher.size(), n);
    EXPECT_EQ(cipher, ReferenceEncrypt(plain, "key phrase")) << "length " << n;
    EXPECT_EQ(ErtDecryptBytes(cipher, "key phrase"), plain) << "length " << n;
  }
  // Fewer than 16 bytes: only the partial-block rule, against the initial vector.
  std::string a = ErtEncryptBytes(std::string(15, 'a'), "k");
  std::string b = ErtEncryptBytes(std::string(15, 'b'), "k");
  // Under 16 bytes encryption is a single XOR with one keystream block. XORing two ciphertexts
  // cancels that block and leaves the XOR of the two texts.
  for (size_t i = 0; i < 15; ++i) EXPECT_EQ(a[i] ^ b[i], 'a' ^ 'b');
  // The same text under the same key gives the same file (no random vector); pinned here.
  EXPECT_EQ(ToHex(ErtEncryptBytes("{\\rtf1 Lumaro}", "secret")), "925F0F37247C826C0AA17C9A01CD");
}

TEST(ErtFormat, PiecesChainLikeOnePass) {
  const std::string plain = Filler(3 * 8192 + 21);
  const std::string whole = ErtEncryptBytes(plain, "pieces");
  for (size_t piece : {16, 48, 4096, 8192, 16384}) {
    std::string data = plain;
    // Every piece size is a multiple of 16, so each call except the last feeds whole blocks. The
    // chaining state kept in TErtCipher between calls must make the pieces equal the one-pass
    // result.
    TErtCipher cipher("pieces", TErtCipher::Direction::Encrypt);
    auto* bytes = reinterpret_cast<uint8_t*>(data.data());
    for (size_t at = 0; at < data.size(); at += piece)
      cipher.Process(bytes + at, std::min(piece, data.size() - at));
    EXPECT_EQ(data, whole) << "pieces of " << piece;
  }
  // A 20-byte call ends in a partial block. After it the object takes no more data, and a further
  // call throws std::logic_error.
  TErtCipher cipher("pieces", TErtCipher::Direction::Decrypt);
  uint8_t block[20] = {};
  cipher.Process(block, 20);
  EXPECT_THROW(cipher.Process(block, 16), std::logic_error);
}

TEST(ErtKeyPhrase, BytesAreWindows1252UnlessACharacterIsMissing) {
  struct Case {
    std::u32string phrase;
    std::string bytes;
  } cases[] = {
      {U"", ""},
      {U"secret", "secret"},
      {U"caf\u00E9 \u20AC", "caf\xE9 \x80"},
      {U"\u043A\u043B\u044E\u0447", "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87"},
      {U"\u00E9\u0436", "\xC3\xA9\xD0\xB6"},
  };
  // A phrase is encoded as Windows-1252 when every character has a byte there (é is E9, € is 80).
  // If any character lacks one, as Cyrillic does, the whole phrase is taken as UTF-8, so é in the
  // last case becomes two bytes.
  for (const auto& c : cases) EXPECT_EQ(TErtKeyPhrase(c.phrase).Bytes(), c.bytes);
}

TEST(ErtDocument, RoundTripWrongKeyAndCutFiles) {
  const std::string ert = EncryptDocument(kRtf, "right");
  EXPECT_EQ(DecryptDocument(ert, "right"), kRtf);
  EXPECT_EQ(DecryptDocument(EncryptDocument(kRtf, ""), ""), kRtf);  // the empty phrase

  // Every failure, whatever its cause, must carry the same message kErtDecryptionFailed. The cause
  // appears only in a non-empty Detail().
  auto expectFailure = [](std::string_view data, std::string_view key, const char* what) {
    try {
      DecryptDocument(data, key);
      ADD_FAILURE() << what << ": decrypted";
    } catch (const EErtError& e) {
      EXPECT_EQ(std::string_view(e.what()), kErtDecryptionFailed) << what;
      EXPECT_FALSE(e.Detail().empty()) << what;
    }
  };
  // A change of case alone gives different phrase bytes, hence a different key, and must fail like
  // any wrong phrase.
  expectFailure(ert, "wrong", "wrong key phrase");
  expectFailure(ert, "Right", "key phrase in another case");
  for (size_t cut : {size_t{0}, size_t{4}, size_t{16}, size_t{17}, ert.size() - 16, ert.size() - 1})
    expectFailure(std::string_view(ert).substr(0, cut), "right", "cut file");

  // Encrypting plain text instead of RTF is refused with kErtEncryptionFailed rather than
  // producing a file.
  try {
    EncryptDocument("plain text, not RTF", "right");
    ADD_FAILURE() << "encrypted text that could never be opened again";
  } catch (const EErtError& e) {
    EXPECT_EQ(std::string_view(e.what()), kErtEncryptionFailed);
  }
}

TEST(ErtFile, SaveAndLoad) {
  auto dir = ScratchDir();
  SaveEncryptedDocument(dir / "doc.ert", kRtf, "right");
  // The saved file holds exactly the bytes EncryptDocument returns, with nothing before or after
  // them.
  EXPECT_EQ(ReadFile(dir / "doc.ert"), EncryptDocument(kRtf, "right"));
  EXPECT_EQ(LoadEncryptedDocument(dir / "doc.ert", "right"), kRtf);
  EXPECT_THROW(LoadEncryptedDocument(dir / "doc.ert", "wrong"), EErtError);
  try {
    // A missing file is reported as a decryption failure whose detail names the file.
    LoadEncryptedDocument(dir / "missing.ert", "right");
    ADD_FAILURE() << "loaded a missing file";
  } catch (const EErtError& e) {
    EXPECT_EQ(std::string_view(e.what()), kErtDecryptionFailed);
    EXPECT_NE(e.Detail().find("missing.ert"), std::string::npos) << e.Detail();
  }
}

TEST(ErtFile, FailedSaveKeepsThePreviousFile) {
  auto dir = ScratchDir();
  // A folder in the target's place cannot be replaced, whatever the user's privileges.
  fs::create_directory(dir / "folder.ert");
  // The save must fail with EErtError and leave the folder in place.
  EXPECT_THROW(SaveEncryptedDocument(dir / "folder.ert", kRtf, "k"), EErtError);
  EXPECT_TRUE(fs::is_directory(dir / "folder.ert"));

  WriteFile(dir / "doc.ert", "previous");
  ::chmod(dir.c_str(), 0555);
  // A user such as root can still write into a 0555 folder. Permissions are restored before
  // skipping so the scratch folder can still be removed.
  if (::access(dir.c_str(), W_OK) == 0) {
    ::chmod(dir.c_str(), 0755);
    GTEST_SKIP() << "permissions do not stop this user from writing";
  }
  try {
    // With the folder read-only no new file can be created in it, so the save must fail with
    // kErtEncryptionFailed.
    SaveEncryptedDocument(dir / "doc.ert", kRtf, "k");
    ADD_FAILURE() << "saved into a read-only folder";
  } catch (const EErtError& e) {
    EXPECT_EQ(std::string_view(e.what()), kErtEncryptionFailed);
  }
  ::chmod(dir.c_str(), 0755);
  // Permissions are restored before the checks. The old contents must be intact, and the folder
  // must hold only folder.ert and doc.ert, so no temporary file is left behind.
  EXPECT_EQ(ReadFile(dir / "doc.ert"), "previous");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace lumaro
