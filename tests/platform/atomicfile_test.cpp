// Tests of replacing a file through a temporary file: the old file survives every failure.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/WPAtomicFile.h"
#include "platform/WPExceptions.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

// Counts only the top-level entries of dir, so any temporary or backup file left behind shows up
// as an extra entry.
size_t FileCount(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(AtomicFile, ReplacesKeepingPermissionsAndSymlinks) {
  auto dir = ScratchDir();
  WriteFile(dir / "doc.rtf", "old");
  ::chmod((dir / "doc.rtf").c_str(), 0640);
  // The link target is relative, so it resolves against dir; saving through the link must replace
  // doc.rtf and leave the link itself in place.
  fs::create_symlink("doc.rtf", dir / "link.rtf");
  WPWriteFileAtomic(dir / "link.rtf", "new");
  EXPECT_TRUE(fs::is_symlink(dir / "link.rtf"));
  EXPECT_EQ(ReadFile(dir / "doc.rtf"), "new");
  // The 0640 set above (owner read/write, group read) must carry over to the replaced file.
  EXPECT_EQ(fs::status(dir / "doc.rtf").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Only doc.rtf and link.rtf may remain.
  EXPECT_EQ(FileCount(dir), 2u);
}

TEST(AtomicFile, UncommittedWriterLeavesTargetAndNoTemporaryFile) {
  auto dir = ScratchDir();
  WriteFile(dir / "doc.rtf", "old");
  {
    // The writer is destroyed without a commit, which must discard the partial data and its
    // temporary file.
    TWPAtomicFile file(dir / "doc.rtf");
    file.Write("half of the new");
  }
  EXPECT_EQ(ReadFile(dir / "doc.rtf"), "old");
  EXPECT_EQ(FileCount(dir), 1u);
}

TEST(AtomicFile, FailedWriteKeepsTheOldFile) {
  auto dir = ScratchDir();
  WriteFile(dir / "doc.rtf", "old");
  // A file size limit makes the write fail part way, whatever the user's privileges.
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // 4096 bytes is far below the 64 KiB written below, so the write fails part way.
  small.rlim_cur = 4096;
  // SIGXFSZ is ignored before the limit is lowered; otherwise exceeding the limit would kill the
  // test process instead of making the write return an error.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &small);
  std::string message;
  try {
    WPWriteFileAtomic(dir / "doc.rtf", std::string(64 * 1024, 'n'));
  } catch (const EWPFileError& e) {
    message = e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  // The error message must name the file being saved.
  EXPECT_NE(message.find("doc.rtf"), std::string::npos) << message;
  EXPECT_EQ(ReadFile(dir / "doc.rtf"), "old");
  EXPECT_EQ(FileCount(dir), 1u);
}

TEST(AtomicFile, RefusesFoldersMissingFoldersAndReadOnlyTargets) {
  auto dir = ScratchDir();
  fs::create_directory(dir / "sub");
  WriteFile(dir / "sub" / "inside", "x");
  // A folder as the target is refused and its contents stay untouched.
  EXPECT_THROW(WPWriteFileAtomic(dir / "sub", "new"), EWPFileError);
  EXPECT_EQ(ReadFile(dir / "sub" / "inside"), "x");
  EXPECT_THROW(WPWriteFileAtomic(dir / "missing" / "doc.rtf", "new"), EWPFileError);
  // Only "sub" remains: neither failed call may create anything in dir.
  EXPECT_EQ(FileCount(dir), 1u);

  WriteFile(dir / "ro.rtf", "old");
  ::chmod((dir / "ro.rtf").c_str(), 0444);
  // A privileged user can write despite mode 0444, in which case the read-only check proves
  // nothing and is skipped.
  if (::access((dir / "ro.rtf").c_str(), W_OK) == 0)
    GTEST_SKIP() << "permissions do not stop this user from writing";
  EXPECT_THROW(WPWriteFileAtomic(dir / "ro.rtf", "new"), EWPFileError);
  EXPECT_EQ(ReadFile(dir / "ro.rtf"), "old");
}

// A file size limit makes writes fail part way, whatever the user's privileges.
class FileSizeLimit {
 public:
  // Same order as the test above: ignore SIGXFSZ first, then lower the limit; the destructor
  // undoes both when the scope ends.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit small = saved_;
    small.rlim_cur = bytes;
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit saved_{};
  void (*oldHandler_)(int) = nullptr;
};

TEST(AtomicFile, FailedStreamWriteKeepsTheOldFileAndTellsWhy) {
  auto dir = ScratchDir();
  WriteFile(dir / "doc.rtf", "old");
  std::string message;
  {
    FileSizeLimit limit(4096);
    // 300 writes of 1000 bytes far exceed 4096; the writes are not guarded, so the test expects
    // the failure to surface at Commit and through Error().
    TWPAtomicFileStream out(dir / "doc.rtf", {.Backup = TWPBackup::WhileSaving});
    const std::string piece(1000, 'n');
    for (int i = 0; i < 300; ++i) out.Write(piece.data(), piece.size());
    try {
      out.Commit();
    } catch (const EWPFileError& e) {
      message = e.what();
    }
    EXPECT_EQ(out.Error(), EFBIG);
  }
  // The message combines the full path with the system text for EFBIG.
  EXPECT_EQ(message,
            "Error writing file " + (dir / "doc.rtf").string() + ": " + std::strerror(EFBIG));
  EXPECT_EQ(ReadFile(dir / "doc.rtf"), "old");
  // The WhileSaving backup must be removed as well after the failure.
  EXPECT_EQ(FileCount(dir), 1u) << "neither a temporary file nor a backup is left";
}

// Each case saves "new" over "old"; a backup is named letter.BAK, replacing the extension, and an
// empty bakAfter means that file must not exist.
TEST(AtomicFile, BackupRules) {
  struct Case {
    const char* name;
    TWPBackup backup;
    bool bakExists;        // a NAME.BAK is there before the save
    bool commits;          // the save succeeds
    const char* bakAfter;  // NAME.BAK afterwards ("" = absent)
    size_t filesAfter;
  } cases[] = {
      {"none", TWPBackup::None, false, true, "", 1},
      {"while saving", TWPBackup::WhileSaving, false, true, "", 1},
      {"while saving, .BAK taken", TWPBackup::WhileSaving, true, true, "older", 2},
      {"keep", TWPBackup::Keep, false, true, "old", 2},
      {"keep, .BAK taken", TWPBackup::Keep, true, false, "older", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own scratch folder so the file counts stay independent.
    auto dir = ScratchDir();
    const fs::path file = dir / "letter.txt";
    WriteFile(file, "old");
    ::chmod(file.c_str(), 0600);
    if (c.bakExists) WriteFile(dir / "letter.BAK", "older");
    std::string message;
    try {
      WPWriteFileAtomic(file, "new", {.Backup = c.backup});
    } catch (const EWPFileError& e) {
      message = e.what();
    }
    if (c.commits) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(ReadFile(file), "new");
    } else {
      EXPECT_EQ(message, "Cannot rename file " + file.string() + "!");
      EXPECT_EQ(ReadFile(file), "old");
    }
    // Mode 0600 survives in every case, including the failed save.
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    if (*c.bakAfter)
      EXPECT_EQ(ReadFile(dir / "letter.BAK"), c.bakAfter);
    else
      EXPECT_FALSE(fs::exists(dir / "letter.BAK"));
    EXPECT_EQ(FileCount(dir), c.filesAfter) << "no numbered backup or temporary file stays";
  }
}

TEST(AtomicFile, NewFileHasNoBackupAndUmaskPermissions) {
  auto dir = ScratchDir();
  // With umask 022 a new file gets 0644; the previous mask is restored right after the save.
  const mode_t mask = ::umask(022);
  // Keep asks for a backup, but a file that did not exist has nothing to back up, so only new.txt
  // is left.
  WPWriteFileAtomic(dir / "new.txt", "x", {.Backup = TWPBackup::Keep});
  ::umask(mask);
  EXPECT_EQ(ReadFile(dir / "new.txt"), "x");
  EXPECT_EQ(fs::status(dir / "new.txt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  EXPECT_EQ(FileCount(dir), 1u);
}

TEST(AtomicFile, NoReplaceNeverTouchesAnExistingName) {
  auto dir = ScratchDir();
  WriteFile(dir / "PIC1.png", "theirs");
  // With NoReplace an existing name makes the save throw EWPFileExistsError instead of overwriting
  // it.
  EXPECT_THROW(WPWriteFileAtomic(dir / "PIC1.png", "ours", {.NoReplace = true}),
               EWPFileExistsError);
  EXPECT_EQ(ReadFile(dir / "PIC1.png"), "theirs");
  // A link of that name counts as taken, even one that points nowhere.
  fs::create_symlink(dir / "elsewhere.png", dir / "PIC2.png");
  EXPECT_THROW(WPWriteFileAtomic(dir / "PIC2.png", "ours", {.NoReplace = true}),
               EWPFileExistsError);
  // Nothing may be created through the dangling link.
  EXPECT_FALSE(fs::exists(dir / "elsewhere.png"));
  WPWriteFileAtomic(dir / "PIC3.png", "ours", {.NoReplace = true});
  EXPECT_EQ(ReadFile(dir / "PIC3.png"), "ours");
  // PIC1, the PIC2 link and the newly written PIC3.
  EXPECT_EQ(FileCount(dir), 3u);
}

TEST(AtomicFile, WritesThroughADanglingLinkAndKeepsTheLink) {
  auto dir = ScratchDir();
  fs::create_directory(dir / "real");
  // The link points into an existing folder but at a missing file; saving must create real/doc.rtf
  // and keep the link.
  fs::create_symlink("real/doc.rtf", dir / "link.rtf");
  WPWriteFileAtomic(dir / "link.rtf", "new", {.Backup = TWPBackup::WhileSaving});
  EXPECT_TRUE(fs::is_symlink(dir / "link.rtf"));
  EXPECT_EQ(ReadFile(dir / "real" / "doc.rtf"), "new");
}

TEST(AtomicFile, KeepsOwnerAndGroup) {
  // Handing a file to another owner takes root, so other users skip the test.
  if (::geteuid() != 0) GTEST_SKIP() << "only a privileged user can give a file away";
  auto dir = ScratchDir();
  WriteFile(dir / "doc.rtf", "old");
  // The file is given fixed ids, and the replacement must carry the same owner and group over.
  ASSERT_EQ(::chown((dir / "doc.rtf").c_str(), 4321, 4322), 0);
  WPWriteFileAtomic(dir / "doc.rtf", "new");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "doc.rtf").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
}

}  // namespace
}  // namespace lumaro
