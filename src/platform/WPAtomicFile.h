// The one way the program writes a file: the new content goes to a temporary file in
// the target's folder, is flushed to disk, and is then renamed over the target, so the
// old file survives every failure and a power cut leaves either the old or the new file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/WPExceptions.h"
#include "platform/WPStream.h"

namespace lumaro {

// What happens to the file being replaced.
enum class TWPBackup : uint8_t {
  None,         // it is simply replaced
  WhileSaving,  // it gets a second name, NAME.BAK (or NAME.BAK1, NAME.BAK2, ... when that
                // one is taken), while the new file is put in place; the name goes after
  Keep,         // it stays as NAME.BAK; an existing NAME.BAK is never replaced, the
                // commit fails with "Cannot rename file %s!" instead
};

struct TWPAtomicFileOptions {
  TWPBackup Backup = TWPBackup::None;
  // The file must be new: an existing target raises EWPFileExistsError and is untouched.
  bool NoReplace = false;
};

// Raised when a TWPAtomicFileOptions::NoReplace target exists already.
class EWPFileExistsError : public EWPFileError {
 public:
  using EWPFileError::EWPFileError;
};

// One replacement of `target`. Until Commit() succeeds the target is untouched; the
// temporary file is removed when the writer is destroyed without a successful Commit().
// Every failure raises EWPFileError naming the path as given, with the system's reason.
class TWPAtomicFile {
 public:
  // Creates the temporary file. A symbolic link as target is followed, so the link stays
  // and its target is written. An existing target that is not writable is refused, as a
  // plain overwrite would be. The replacement gets the permissions of the file it
  // replaces and, where the system allows it, its owner and group; a new file gets the
  // permissions the umask leaves of 0666.
  explicit TWPAtomicFile(const std::filesystem::path& target, TWPAtomicFileOptions options = {});
  ~TWPAtomicFile();
  TWPAtomicFile(const TWPAtomicFile&) = delete;
  TWPAtomicFile& operator=(const TWPAtomicFile&) = delete;

  void Write(const void* data, size_t size);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
  // Writes like Write() but answers the system's error number (0 on success) instead of
  // raising; after a failure the temporary file is gone and Commit() fails.
  int TryWrite(const void* data, size_t size) noexcept;
  // Flushes the temporary file to disk, applies the backup rule, renames the temporary
  // file over the target and flushes the folder, so the rename survives a power cut.
  void Commit();

  // The file that is replaced (after following symbolic links).
  const std::filesystem::path& Target() const { return target_; }

 private:
  void Discard() noexcept;
  void PutInPlace();
  [[noreturn]] void Fail(const char* entry, int error);

  std::filesystem::path shown_;   // the name as the caller gave it, for messages
  std::filesystem::path target_;  // the file actually replaced
  std::filesystem::path temp_;
  TWPAtomicFileOptions options_;
  int fd_ = -1;
  int writeError_ = 0;
  bool committed_ = false;
};

// Replaces `target` by `bytes` through TWPAtomicFile.
void WPWriteFileAtomic(const std::filesystem::path& target, std::string_view bytes,
                       TWPAtomicFileOptions options = {});

// A write-only stream into a TWPAtomicFile, for the writers: it buffers, answers short
// counts on failure (as streams do) and keeps the system's reason for Commit().
class TWPAtomicFileStream final : public TWPStream {
 public:
  explicit TWPAtomicFileStream(const std::filesystem::path& target,
                               TWPAtomicFileOptions options = {});

  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void* buffer, size_t count) override;
  // Writing only goes forward: the one position it can move to is the current one.
  bool Seek(int64_t position) override { return position == Position(); }
  int64_t Position() const override { return written_ + static_cast<int64_t>(buffer_.size()); }
  int64_t Size() const override { return Position(); }
  bool SetSize(int64_t) override { return false; }

  // The system's error number of the first failed write, 0 while all went well.
  int Error() const { return error_; }
  // Writes what is buffered and replaces the target (TWPAtomicFile::Commit); a write that
  // failed earlier raises EWPFileError with its reason.
  void Commit();

 private:
  bool FlushBuffer();

  TWPAtomicFile file_;
  std::string buffer_;
  int64_t written_ = 0;
  int error_ = 0;
};

}  // namespace lumaro
