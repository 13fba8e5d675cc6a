// Replacing a file through a temporary file in the same folder and a rename.
#include "platform/WPAtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "platform/WPExceptions.h"
#include "platform/WPStrings.h"

namespace lumaro {
namespace {

[[noreturn]] void Fail(const char* entry, const std::filesystem::path& path, int error) {
  throw EWPFileError(WPFormat(WPLoadStr(entry), path.string()) + ": " + std::strerror(error));
}

// A name for the temporary file: hidden, beside the target, unlikely to exist.
std::filesystem::path TempName(const std::filesystem::path& target) {
  thread_local std::mt19937 random{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix(8, '0');
  for (char& c : suffix) c = kDigits[random() % (sizeof kDigits - 1)];
  std::string name(1, '.');
  name += target.filename().string();
  name += '.';
  name += suffix;
  name += ".tmp";
  return target.parent_path() / name;
}

}  // namespace

TWPAtomicFile::TWPAtomicFile(const std::filesystem::path& target) : target_(target) {
  std::error_code ec;
  if (std::filesystem::is_symlink(target_, ec)) {
    auto resolved = std::filesystem::canonical(target_, ec);
    if (!ec) target_ = resolved;
  }
  if (target_.filename().empty()) Fail("meCannotCreateFile", target_, EISDIR);
  if (target_.parent_path().empty()) target_ = std::filesystem::path(".") / target_;

  struct stat existing {};
  const bool exists = ::stat(target_.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) Fail("meCannotCreateFile", target_, EISDIR);
  if (exists && ::access(target_.c_str(), W_OK) != 0) Fail("meCannotCreateFile", target_, errno);

  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_ = TempName(target_);
    // Mode 0666 lets the umask decide, as for any newly created file.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) Fail("meCannotCreateFile", target_, errno);
  }
  if (fd_ < 0) Fail("meCannotCreateFile", target_, EEXIST);
  // The replacement keeps the permissions of the file it replaces.
  if (exists) (void)::fchmod(fd_, existing.st_mode & 07777);
}

TWPAtomicFile::~TWPAtomicFile() {
  if (!committed_) Discard();
}

void TWPAtomicFile::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

void TWPAtomicFile::Write(const void* data, size_t size) {
  if (fd_ < 0) Fail("meWriteError", target_, EBADF);
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd_, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int error = n < 0 ? errno : EIO;
      Discard();
      Fail("meWriteError", target_, error);
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

void TWPAtomicFile::Commit() {
  if (fd_ < 0) Fail("meWriteError", target_, EBADF);
  if (::fsync(fd_) != 0) {
    int error = errno;
    Discard();
    Fail("meWriteError", target_, error);
  }
  int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) {
    int error = errno;
    Discard();
    Fail("meWriteError", target_, error);
  }
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
    int error = errno;
    Discard();
    Fail("meCannotRenameFile", target_, error);
  }
  committed_ = true;
  // Makes the rename itself durable; a failure here cannot undo it, so it is not reported.
  int dir = ::open(target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
}

void WPWriteFileAtomic(const std::filesystem::path& target, std::string_view bytes) {
  TWPAtomicFile file(target);
  file.Write(bytes);
  file.Commit();
}

}  // namespace lumaro
