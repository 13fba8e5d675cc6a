// LibreOffice run as a child process through posix_spawn.
#include "app/LibreOffice.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/WPStream.h"

extern char** environ;

namespace lumaro {
namespace {

namespace fs = std::filesystem;

// A folder that only this user can enter, removed with everything in it.
class TPrivateFolder {
 public:
  TPrivateFolder() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "lumaro-soffice-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;  // mkdtemp makes it mode 0700
  }
  ~TPrivateFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  TPrivateFolder(const TPrivateFolder&) = delete;
  TPrivateFolder& operator=(const TPrivateFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// A file URL for a local path, with every byte outside the unreserved set escaped.
std::string FileUrl(const fs::path& path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : path.string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

enum class TRunEnd { Exited, Failed, TimedOut };

// Runs `argv` (argv[0] the program's path) in a process group of its own and waits for
// it; exitCode is its status when it exited normally, -1 otherwise.
TRunEnd RunWithTimeLimit(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                         int& exitCode) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&files);
  posix_spawnattr_init(&attr);
  // Its output is not used; a pipe nobody reads could stall it.
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  // Its own process group: soffice starts helper processes that must die with it when
  // the time limit runs out, before the temporary folder they work in is removed.
  posix_spawnattr_setpgroup(&attr, 0);
  short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, flags);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, args[0], &files, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  if (spawned != 0) return TRunEnd::Failed;

  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto pause = std::chrono::milliseconds(1);
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return TRunEnd::Failed;
    if (std::chrono::steady_clock::now() >= deadline) {
      // Not yet reaped, so the group id is still this conversion's own.
      ::kill(-pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return TRunEnd::TimedOut;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return TRunEnd::Exited;
}

}  // namespace

const std::vector<TSofficeFormat>& SofficeFormats() {
  static const std::vector<TSofficeFormat> formats = {
      {"Word documents", {"doc", "docx", "dot", "dotx"}},
      {"OpenDocument text", {"odt", "ott", "fodt"}},
      {"WordPerfect and Works documents", {"wpd", "wps"}},
  };
  return formats;
}

bool SofficeReadsExtension(std::string_view ext) {
  if (ext.size() < 2 || ext[0] != '.') return false;
  for (const TSofficeFormat& f : SofficeFormats())
    for (const char* e : f.Extensions)
      if (std::string_view(e).size() == ext.size() - 1 &&
          std::equal(ext.begin() + 1, ext.end(), e, [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
          }))
        return true;
  return false;
}

fs::path FindSoffice() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    start = end + 1;
    if (dir.empty() || dir[0] != '/') continue;  // a relative PATH entry is not trusted
    const fs::path candidate = fs::path(dir) / "soffice";
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

bool SofficeToRtf(const fs::path& program, const fs::path& file,
                  std::chrono::milliseconds timeLimit, std::string& rtf, std::string& message) {
  std::error_code ec;
  if (program.empty()) {
    message = "no converter installed";
    return false;
  }
  const fs::path input = fs::absolute(file, ec);
  if (ec || !fs::is_regular_file(input, ec)) {
    message = "Could not open user file";
    return false;
  }
  TPrivateFolder dir;
  if (dir.Path().empty()) {
    message = "Error opening conversion file";
    return false;
  }
  const fs::path outDir = dir.Path() / "out";
  fs::create_directory(outDir, ec);
  // An absolute input path never starts with "-", so it cannot be taken for an option.
  const std::vector<std::string> argv = {
      program.string(), "-env:UserInstallation=" + FileUrl(dir.Path() / "profile"),
      "--headless",     "--norestore",
      "--convert-to",   "rtf",
      "--outdir",       outDir.string(),
      input.string()};
  int exitCode = -1;
  switch (RunWithTimeLimit(argv, timeLimit, exitCode)) {
    case TRunEnd::Failed:
      message = "Error opening conversion file";
      return false;
    case TRunEnd::TimedOut:
      message = "Conversion canceled by user";  // the time limit ran out
      return false;
    case TRunEnd::Exited:
      break;
  }
  if (exitCode != 0) {
    message = "Invalid document";
    return false;
  }
  const fs::path out = outDir / (input.stem().string() + ".rtf");
  if (!fs::is_regular_file(out, ec)) {
    message = "Unknown Fileformat";
    return false;
  }
  if (fs::file_size(out, ec) > static_cast<uintmax_t>(kMaxConvertedSize)) {
    message = "Conversion file too large for target";
    return false;
  }
  std::string bytes;
  try {
    bytes = ReadWholeFile(out);
  } catch (const std::exception& e) {
    message = "Error during read";
    return false;
  }
  if (!bytes.starts_with("{\\rtf")) {
    message = "Invalid data in conversion file";
    return false;
  }
  rtf = std::move(bytes);
  return true;
}

}  // namespace lumaro
