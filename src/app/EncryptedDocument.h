// The encrypted document file (".ert"): the document's RTF text enciphered with Twofish in
// cipher block chaining mode under the SHA-1 digest of a key phrase, with no header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/WPExceptions.h"

namespace lumaro {

// The texts the shell shows for any failure of an encrypted open or save.
inline constexpr std::string_view kErtDecryptionFailed = "File I/O error! Decryption failed";
inline constexpr std::string_view kErtEncryptionFailed = "File I/O error! Encryption failed";

inline constexpr size_t kErtBlockSize = 16;
// Data is enciphered in pieces of this size; the chaining runs on from piece to piece.
inline constexpr size_t kErtPieceSize = 8192;

// A failed encrypted open or save. what() is exactly kErtDecryptionFailed or
// kErtEncryptionFailed, for the message box; Detail() says why, for logs and the
// command-line converter.
class EErtError : public EWPFileError {
 public:
  EErtError(std::string_view message, std::string detail)
      : EWPFileError(std::string(message)), detail_(std::move(detail)) {}
  const std::string& Detail() const { return detail_; }

 private:
  std::string detail_;
};

// The bytes a key phrase is keyed with, held where no copy is left behind and wiped on
// destruction. They are the phrase in Windows-1252, so files keyed on such systems open
// with the same phrase; a phrase with a character Windows-1252 lacks is taken as UTF-8
// instead, rather than losing that character to "?".
class TErtKeyPhrase {
 public:
  explicit TErtKeyPhrase(std::u32string_view phrase);
  ~TErtKeyPhrase();
  TErtKeyPhrase(TErtKeyPhrase&&) = default;
  TErtKeyPhrase(const TErtKeyPhrase&) = delete;
  TErtKeyPhrase& operator=(const TErtKeyPhrase&) = delete;

  std::string_view Bytes() const { return bytes_; }

 private:
  std::string bytes_;  // reserved once: no reallocation leaves a copy on the heap
};

// The cipher of the format, applied in place piece by piece. The key is the SHA-1 digest of
// the key bytes (20 bytes, zero-filled to a 192-bit Twofish key); the initial vector is the
// encryption of a zero block. Whole blocks are chained (CBC); a final partial block of n
// bytes is XORed with the first n bytes of the encryption of the last ciphertext block (of
// the initial vector when there is none), so the output is exactly as long as the input.
// The key schedule and the chaining value are wiped when the cipher is destroyed.
class TErtCipher {
 public:
  enum class Direction { Encrypt, Decrypt };

  TErtCipher(std::string_view keyBytes, Direction direction);
  ~TErtCipher();
  TErtCipher(const TErtCipher&) = delete;
  TErtCipher& operator=(const TErtCipher&) = delete;

  // Enciphers or deciphers `size` bytes in place. Every piece but the last must be a whole
  // number of blocks: a piece ending in a partial block ends the data, and a further
  // non-empty piece raises std::logic_error.
  void Process(uint8_t* data, size_t size);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The format's transform of any bytes, of any length (no check of the content).
std::string ErtEncryptBytes(std::string_view plain, std::string_view keyBytes);
std::string ErtDecryptBytes(std::string_view cipher, std::string_view keyBytes);

// Whether `text` is what an encrypted document holds: it starts with "{\rtf" and its last
// byte other than blanks, line ends and NULs is "}". Deciphering with a wrong key phrase
// or a cut file fails this test.
bool IsErtPlainText(std::string_view text);

// The .ert bytes of `rtf`. Raises EErtError(kErtEncryptionFailed) when `rtf` fails
// IsErtPlainText, since such a file could not be opened again.
std::string EncryptDocument(std::string_view rtf, std::string_view keyBytes);
// The RTF text of .ert bytes. Raises EErtError(kErtDecryptionFailed) when the result fails
// IsErtPlainText (wrong key phrase, damaged or cut file); nothing is returned then.
std::string DecryptDocument(std::string_view ert, std::string_view keyBytes);

// Writes the encrypted document to `path` through a temporary file in the same folder and
// a rename, so a failure leaves any previous file as it was. Raises
// EErtError(kErtEncryptionFailed).
void SaveEncryptedDocument(const std::filesystem::path& path, std::string_view rtf,
                           std::string_view keyBytes);
// Reads and deciphers an encrypted document. Raises EErtError(kErtDecryptionFailed) when
// the file cannot be read or does not decipher to RTF text.
std::string LoadEncryptedDocument(const std::filesystem::path& path, std::string_view keyBytes);

}  // namespace lumaro
