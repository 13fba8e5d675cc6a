// Helpers shared by the test programs: fixture paths, scratch folders, file I/O.
#pragma once

#include <filesystem>
#include <string>

namespace lumaro::test {

// Folder of the shared real-world corpus beside the checkout; empty when absent.
std::filesystem::path CorpusDir();

// Folder of fixtures next to the running test program's sources.
std::filesystem::path DataDir();

// A fresh, empty scratch folder unique to the calling test.
std::filesystem::path ScratchDir();

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace lumaro::test
