// Replacing a file without ever losing the old one: the new content goes to a temporary
// file in the target's folder, is flushed to disk, and is then renamed over the target.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace lumaro {

// One replacement of `target`. Until Commit() succeeds the target is untouched; the
// temporary file is removed when the writer is destroyed without a successful Commit().
// Every failure raises EWPFileError with the path and the system's reason.
class TWPAtomicFile {
 public:
  // Creates the temporary file. A symbolic link as target is followed, so the link stays.
  // An existing target that is not writable is refused, as a plain overwrite would be.
  explicit TWPAtomicFile(const std::filesystem::path& target);
  ~TWPAtomicFile();
  TWPAtomicFile(const TWPAtomicFile&) = delete;
  TWPAtomicFile& operator=(const TWPAtomicFile&) = delete;

  void Write(const void* data, size_t size);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
  // Flushes the temporary file to disk, closes it and renames it over the target.
  void Commit();

  // The file that is replaced (after following a symbolic link).
  const std::filesystem::path& Target() const { return target_; }

 private:
  void Discard() noexcept;

  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
  bool committed_ = false;
};

// Replaces `target` by `bytes` through TWPAtomicFile.
void WPWriteFileAtomic(const std::filesystem::path& target, std::string_view bytes);

}  // namespace lumaro
