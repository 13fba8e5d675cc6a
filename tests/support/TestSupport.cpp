// Helpers shared by the test programs.
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace lumaro::test {

// The error_code overload makes a missing or unreadable configured folder return an empty path
// instead of throwing.
std::filesystem::path CorpusDir() {
  std::filesystem::path dir = LUMARO_CORPUS_DIR;
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return dir;
  return {};
}

std::filesystem::path DataDir() {
  return LUMARO_TEST_DATA_DIR;
}

// The folder is named Suite.Test plus the process id. Parameterised test names contain '/', which
// is replaced so the name stays one path element, and any leftover contents from an earlier run
// are removed before the folder is recreated.
std::filesystem::path ScratchDir() {
  std::filesystem::path base;
  if (const char* env = std::getenv("LUMARO_TEST_TMP"); env && *env)
    base = env;
  else
    base = std::filesystem::temp_directory_path() / "lumaro-tests";
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "scratch";
  for (char& c : name)
    if (c == '/') c = '_';
  auto dir = base / (name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Reads the whole file as raw bytes and throws when it cannot be opened.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncates any existing file and throws if opening or writing failed, since std::ofstream does
// not create missing parent folders.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace lumaro::test
