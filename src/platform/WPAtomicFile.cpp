// Replacing a file through a temporary file in the same folder and a rename, with the
// backup rules and the no-replace renames the document saves need.
#include "platform/WPAtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "platform/WPStrings.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

std::string Reason(int error) {
  return WPSystemError(error);
}

// A name for the temporary file: hidden, beside the target, unlikely to exist, and short
// enough for the folder even when the target's own name is at the system's limit.
fs::path TempName(const fs::path& target) {
  thread_local std::mt19937 random{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix(8, '0');
  for (char& c : suffix) c = kDigits[random() % (sizeof kDigits - 1)];
  std::string name(1, '.');
  name += target.filename().string().substr(0, 200);
  name += '.';
  name += suffix;
  name += ".tmp";
  return target.parent_path() / name;
}

// Follows symbolic links, also dangling ones (their target is created), up to the
// system's usual limit of 40 steps.
fs::path ResolveLinks(fs::path path) {
  std::error_code ec;
  for (int step = 0; step < 40 && fs::is_symlink(path, ec); ++step) {
    fs::path link = fs::read_symlink(path, ec);
    if (ec) break;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return path.lexically_normal();
}

// Renames without ever replacing an existing `to`; answers 0 or the error number
// (EEXIST when `to` exists). File systems without RENAME_NOREPLACE get a hard link and
// an unlink; those without hard links either get a check and a plain rename.
int RenameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Flushes a folder, which makes renames and new names in it durable. A failure cannot
// undo what was renamed, so it is not reported.
void SyncFolder(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// The name the backup rule gives the old file, the n-th try counted from 0.
fs::path BackupName(const fs::path& target, int n) {
  fs::path name = target;
  name.replace_extension(n == 0 ? std::string(".BAK") : ".BAK" + std::to_string(n));
  return name;
}

}  // namespace

TWPAtomicFile::TWPAtomicFile(const fs::path& target, TWPAtomicFileOptions options)
    : shown_(target),
      // A new file takes the name itself: a link of that name is an existing file.
      target_(options.NoReplace ? target : ResolveLinks(target)),
      options_(options) {
  if (target_.filename().empty()) Fail("meCannotCreateFile", EISDIR);
  if (target_.parent_path().empty()) target_ = fs::path(".") / target_;

  struct stat existing {};
  const bool exists = options_.NoReplace ? ::lstat(target_.c_str(), &existing) == 0
                                         : ::stat(target_.c_str(), &existing) == 0;
  if (exists && options_.NoReplace)
    throw EWPFileExistsError(WPFormat(WPLoadStr("meCannotCreateFile"), shown_.string()) + ": " +
                             Reason(EEXIST));
  if (exists && S_ISDIR(existing.st_mode)) Fail("meCannotCreateFile", EISDIR);
  if (exists && ::access(target_.c_str(), W_OK) != 0) Fail("meCannotCreateFile", errno);

  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_ = TempName(target_);
    // Mode 0666 lets the umask decide, as for any newly created file.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) {
      temp_.clear();
      Fail("meCannotCreateFile", errno);
    }
  }
  if (fd_ < 0) {
    temp_.clear();
    Fail("meCannotCreateFile", EEXIST);
  }
  if (exists) {
    // Owner first: changing it clears set-user-id bits, which the mode then restores.
    // Only a privileged user may give a file away; a group of one's own is still kept.
    if (::fchown(fd_, existing.st_uid, existing.st_gid) != 0)
      (void)::fchown(fd_, static_cast<uid_t>(-1), existing.st_gid);
    (void)::fchmod(fd_, existing.st_mode & 07777);
  }
}

TWPAtomicFile::~TWPAtomicFile() {
  if (!committed_) Discard();
}

void TWPAtomicFile::Fail(const char* entry, int error) {
  throw EWPFileError(WPFormat(WPLoadStr(entry), shown_.string()) + ": " + Reason(error));
}

void TWPAtomicFile::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

int TWPAtomicFile::TryWrite(const void* data, size_t size) noexcept {
  if (fd_ < 0) return writeError_ ? writeError_ : EBADF;
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd_, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      writeError_ = n < 0 ? errno : EIO;
      Discard();
      return writeError_;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

void TWPAtomicFile::Write(const void* data, size_t size) {
  if (int error = TryWrite(data, size)) Fail("meWriteError", error);
}

void TWPAtomicFile::Commit() {
  if (fd_ < 0) Fail("meWriteError", writeError_ ? writeError_ : EBADF);
  if (::fsync(fd_) != 0) {
    int error = errno;
    Discard();
    Fail("meWriteError", error);
  }
  int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) {
    int error = errno;
    Discard();
    Fail("meWriteError", error);
  }
  PutInPlace();
  committed_ = true;
  SyncFolder(target_.parent_path());
}

// Moves the flushed temporary file to the target's name under the options' rules.
// Every failure removes the temporary file and leaves the target as it was.
void TWPAtomicFile::PutInPlace() {
  if (options_.NoReplace) {
    if (int error = RenameNoReplace(temp_, target_)) {
      Discard();
      if (error == EEXIST)
        throw EWPFileExistsError(WPFormat(WPLoadStr("meCannotCreateFile"), shown_.string()) + ": " +
                                 Reason(EEXIST));
      Fail("meCannotCreateFile", error);
    }
    temp_.clear();
    return;
  }

  struct stat st {};
  const bool exists = ::lstat(target_.c_str(), &st) == 0;
  fs::path backup;
  bool movedAway = false;  // the old file left its name (no hard links here)
  if (exists && options_.Backup != TWPBackup::None) {
    // The backup is a second name for the old file, made without ever replacing a file
    // of that name; where hard links are not supported the old file moves to it.
    int error = EEXIST;
    for (int n = 0; error == EEXIST && n < 100000; ++n) {
      backup = BackupName(target_, n);
      error = ::link(target_.c_str(), backup.c_str()) == 0 ? 0 : errno;
      if (error != 0 && error != EEXIST) {
        error = RenameNoReplace(target_, backup);
        movedAway = error == 0;
      }
      if (options_.Backup == TWPBackup::Keep) break;
    }
    if (error != 0) {
      Discard();
      // A backup name that is taken is what the message itself says.
      std::string message = WPFormat(WPLoadStr("meCannotRenameFile"), shown_.string());
      if (error != EEXIST) message += ": " + Reason(error);
      throw EWPFileError(message);
    }
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    int error = errno;
    if (movedAway)
      ::rename(backup.c_str(), target_.c_str());
    else if (!backup.empty())
      ::unlink(backup.c_str());
    Discard();
    Fail("meWriteError", error);
  }
  temp_.clear();
  if (!backup.empty() && options_.Backup == TWPBackup::WhileSaving) ::unlink(backup.c_str());
}

void WPWriteFileAtomic(const fs::path& target, std::string_view bytes,
                       TWPAtomicFileOptions options) {
  TWPAtomicFile file(target, options);
  file.Write(bytes);
  file.Commit();
}

// ---------------------------------------------------------------------------
// TWPAtomicFileStream

namespace {
constexpr size_t kStreamBuffer = size_t{64} * 1024;
}

TWPAtomicFileStream::TWPAtomicFileStream(const fs::path& target, TWPAtomicFileOptions options)
    : file_(target, options) {
  buffer_.reserve(kStreamBuffer);
}

bool TWPAtomicFileStream::FlushBuffer() {
  if (error_ != 0) return false;
  if (buffer_.empty()) return true;
  error_ = file_.TryWrite(buffer_.data(), buffer_.size());
  if (error_ != 0) return false;
  written_ += static_cast<int64_t>(buffer_.size());
  buffer_.clear();
  return true;
}

size_t TWPAtomicFileStream::Write(const void* buffer, size_t count) {
  if (error_ != 0) return 0;
  if (buffer_.size() + count > kStreamBuffer && !FlushBuffer()) return 0;
  if (count >= kStreamBuffer) {
    error_ = file_.TryWrite(buffer, count);
    if (error_ != 0) return 0;
    written_ += static_cast<int64_t>(count);
    return count;
  }
  buffer_.append(static_cast<const char*>(buffer), count);
  return count;
}

void TWPAtomicFileStream::Commit() {
  FlushBuffer();
  file_.Commit();  // after a failed write this raises with that write's reason
}

}  // namespace lumaro
