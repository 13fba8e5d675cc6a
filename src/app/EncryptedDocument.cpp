// The encrypted document file: key derivation, the chained Twofish transform, and the
// checked, atomic file operations.
#include "app/EncryptedDocument.h"

#include <nettle/cbc.h>
#include <nettle/sha1.h>
#include <nettle/twofish.h>
#include <string.h>  // explicit_bzero

#include <algorithm>
#include <stdexcept>

#include "platform/WPAtomicFile.h"
#include "platform/WPCodePage.h"
#include "platform/WPStream.h"

namespace lumaro {
namespace {

// explicit_bzero is used so the compiler cannot drop the clearing as a dead store.
void Wipe(void* data, size_t size) {
  explicit_bzero(data, size);
}

// The block functions in the form nettle's CBC helpers call.
void EncryptBlocks(const void* ctx, size_t length, uint8_t* dst, const uint8_t* src) {
  twofish_encrypt(static_cast<const twofish_ctx*>(ctx), length, dst, src);
}
void DecryptBlocks(const void* ctx, size_t length, uint8_t* dst, const uint8_t* src) {
  twofish_decrypt(static_cast<const twofish_ctx*>(ctx), length, dst, src);
}

}  // namespace

TErtKeyPhrase::TErtKeyPhrase(std::u32string_view phrase) {
  // The phrase becomes cp1252 bytes when every character fits, and otherwise the whole phrase
  // becomes UTF-8; the two are never mixed. Reserving 4 bytes per character (the longest UTF-8
  // sequence) avoids reallocation, so no old buffer with phrase bytes is freed without being
  // wiped.
  const bool fits = FitsCp1252(phrase);
  bytes_.reserve(phrase.size() * 4);
  for (char32_t c : phrase) {
    if (fits)
      bytes_.push_back(static_cast<char>(UnicodeToCp1252(c)));
    else
      AppendUtf8(c, bytes_);
  }
}

TErtKeyPhrase::~TErtKeyPhrase() {
  // Also clears a short phrase's bytes left in the string's own buffer by a move.
  Wipe(bytes_.data(), bytes_.capacity());
}

struct TErtCipher::State {
  twofish_ctx cipher;
  uint8_t chain[kErtBlockSize];  // the last ciphertext block (the initial vector at first)
  Direction direction;
  bool finished = false;  // a partial block was processed
};

TErtCipher::TErtCipher(std::string_view keyBytes, Direction direction)
    : state_(std::make_unique<State>()) {
  state_->direction = direction;
  // The key is the SHA-1 digest of the phrase bytes. An empty phrase gives the digest of no input.
  sha1_ctx hash;
  sha1_init(&hash);
  if (!keyBytes.empty())
    sha1_update(&hash, keyBytes.size(), reinterpret_cast<const uint8_t*>(keyBytes.data()));
  // The 160-bit digest is the key; Twofish fills a key shorter than 192 bits with zeros.
  uint8_t key[TWOFISH192_KEY_SIZE] = {};
  sha1_digest(&hash, SHA1_DIGEST_SIZE, key);
  twofish192_set_key(&state_->cipher, key);
  Wipe(&hash, sizeof hash);
  Wipe(key, sizeof key);
  uint8_t zero[kErtBlockSize] = {};
  // The first chain value is the encryption of a zero block under this key, so the initial vector
  // depends only on the key.
  twofish_encrypt(&state_->cipher, kErtBlockSize, state_->chain, zero);
}

TErtCipher::~TErtCipher() {
  Wipe(state_.get(), sizeof(State));
}

// Whole blocks go through CBC in place, and nettle leaves the last ciphertext block in chain. A
// trailing partial block is XORed with the encryption of chain, so the output is as long as the
// input. For example, 37 bytes in 16-byte blocks gives 32 through CBC and 5 XORed. After a partial
// block, any further non-empty call throws.
void TErtCipher::Process(uint8_t* data, size_t size) {
  if (size == 0) return;
  State& s = *state_;
  if (s.finished) throw std::logic_error("TErtCipher: data after a partial block");
  const size_t whole = size - size % kErtBlockSize;
  if (s.direction == Direction::Encrypt)
    cbc_encrypt(&s.cipher, EncryptBlocks, kErtBlockSize, s.chain, whole, data, data);
  else
    cbc_decrypt(&s.cipher, DecryptBlocks, kErtBlockSize, s.chain, whole, data, data);
  if (whole == size) return;
  // The partial block: XOR with the encryption of the last ciphertext block, both ways.
  uint8_t stream[kErtBlockSize];
  twofish_encrypt(&s.cipher, kErtBlockSize, stream, s.chain);
  // The keystream depends only on chain, which after either direction holds the last ciphertext
  // block, so the same XOR reverses itself.
  for (size_t i = whole; i < size; ++i) data[i] ^= stream[i - whole];
  Wipe(stream, sizeof stream);
  s.finished = true;
}

namespace {

std::string Transform(std::string_view input, std::string_view keyBytes,
                      TErtCipher::Direction direction) {
  std::string output(input);
  TErtCipher cipher(keyBytes, direction);
  auto* bytes = reinterpret_cast<uint8_t*>(output.data());
  // Every piece but the last must be whole blocks; otherwise the next call to Process throws.
  for (size_t at = 0; at < output.size(); at += kErtPieceSize)
    cipher.Process(bytes + at, std::min(kErtPieceSize, output.size() - at));
  return output;
}

}  // namespace

std::string ErtEncryptBytes(std::string_view plain, std::string_view keyBytes) {
  return Transform(plain, keyBytes, TErtCipher::Direction::Encrypt);
}

std::string ErtDecryptBytes(std::string_view cipher, std::string_view keyBytes) {
  return Transform(cipher, keyBytes, TErtCipher::Direction::Decrypt);
}

bool IsErtPlainText(std::string_view text) {
  // Encryption has no other check, so this is what tells a right key from a wrong one. The text
  // must start with "{\rtf" and its last character that is not a blank or NUL must be '}'. For
  // example, "{\rtf1 x}\r\n" passes.
  if (!text.starts_with("{\\rtf")) return false;
  // The explicit length 5 puts the NUL into the set.
  size_t last = text.find_last_not_of(std::string_view(" \t\r\n\0", 5));
  return last != text.npos && text[last] == '}';
}

std::string EncryptDocument(std::string_view rtf, std::string_view keyBytes) {
  if (!IsErtPlainText(rtf))
    throw EErtError(kErtEncryptionFailed, "the text to encrypt is not a complete RTF document");
  return ErtEncryptBytes(rtf, keyBytes);
}

std::string DecryptDocument(std::string_view ert, std::string_view keyBytes) {
  std::string plain = ErtDecryptBytes(ert, keyBytes);
  if (!IsErtPlainText(plain))
    throw EErtError(kErtDecryptionFailed, "wrong key phrase, or the file is damaged or cut");
  return plain;
}

void SaveEncryptedDocument(const std::filesystem::path& path, std::string_view rtf,
                           std::string_view keyBytes) {
  // The check comes before the file is opened, so a rejected text creates nothing.
  if (!IsErtPlainText(rtf))
    throw EErtError(kErtEncryptionFailed, "the text to encrypt is not a complete RTF document");
  try {
    TWPAtomicFile file(path);
    TErtCipher cipher(keyBytes, TErtCipher::Direction::Encrypt);
    uint8_t piece[kErtPieceSize];
    // Each piece is copied into a local buffer, so the caller's text is never changed in place.
    for (size_t at = 0; at < rtf.size(); at += kErtPieceSize) {
      const size_t n = std::min(kErtPieceSize, rtf.size() - at);
      std::copy_n(rtf.data() + at, n, piece);
      cipher.Process(piece, n);
      file.Write(piece, n);
    }
    file.Commit();
  } catch (const EWPError& e) {
    // File errors become encryption failures and keep their message.
    throw EErtError(kErtEncryptionFailed, e.what());
  }
}

std::string LoadEncryptedDocument(const std::filesystem::path& path, std::string_view keyBytes) {
  std::string ert;
  try {
    ert = ReadWholeFile(path);
  } catch (const EWPError& e) {
    // Read errors are reported as decryption failures, so callers handle one error type.
    throw EErtError(kErtDecryptionFailed, e.what());
  }
  return DecryptDocument(ert, keyBytes);
}

}  // namespace lumaro
