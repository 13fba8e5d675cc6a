// Tests of replacing a file through a temporary file: the old file survives every failure.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "platform/WPAtomicFile.h"
#include "platform/WPExceptions.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

size_t FileCount(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(AtomicFile, ReplacesKeepingPermissionsAndSymlinks) {
  auto dir = ScratchDir();
  WriteFile(dir / "doc.rtf", "old");
  ::chmod((dir / "doc.rtf").c_str(), 0640);
  fs::create_symlink("doc.rtf", dir / "link.rtf");
  WPWriteFileAtomic(dir / "link.rtf", "new");
  EXPECT_TRUE(fs::is_symlink(dir / "link.rtf"));
  EXPECT_EQ(ReadFile(dir / "doc.rtf"), "new");
  EXPECT_EQ(fs::status(dir / "doc.rtf").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(FileCount(dir), 2u);
}

TEST(AtomicFile, UncommittedWriterLeavesTargetAndNoTemporaryFile) {
  auto dir = ScratchDir();
  WriteFile(dir / "doc.rtf", "old");
  {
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
  small.rlim_cur = 4096;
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
  EXPECT_NE(message.find("doc.rtf"), std::string::npos) << message;
  EXPECT_EQ(ReadFile(dir / "doc.rtf"), "old");
  EXPECT_EQ(FileCount(dir), 1u);
}

TEST(AtomicFile, RefusesFoldersMissingFoldersAndReadOnlyTargets) {
  auto dir = ScratchDir();
  fs::create_directory(dir / "sub");
  WriteFile(dir / "sub" / "inside", "x");
  EXPECT_THROW(WPWriteFileAtomic(dir / "sub", "new"), EWPFileError);
  EXPECT_EQ(ReadFile(dir / "sub" / "inside"), "x");
  EXPECT_THROW(WPWriteFileAtomic(dir / "missing" / "doc.rtf", "new"), EWPFileError);
  EXPECT_EQ(FileCount(dir), 1u);

  WriteFile(dir / "ro.rtf", "old");
  ::chmod((dir / "ro.rtf").c_str(), 0444);
  if (::access((dir / "ro.rtf").c_str(), W_OK) == 0)
    GTEST_SKIP() << "permissions do not stop this user from writing";
  EXPECT_THROW(WPWriteFileAtomic(dir / "ro.rtf", "new"), EWPFileError);
  EXPECT_EQ(ReadFile(dir / "ro.rtf"), "old");
}

}  // namespace
}  // namespace lumaro
