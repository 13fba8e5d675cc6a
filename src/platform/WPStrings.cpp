// The message table's entries and their English defaults.
#include "platform/WPStrings.h"

#include <map>
#include <mutex>
#include <string>

namespace lumaro {
namespace {

// Keep names stable: applications address entries by them.
constexpr TWPVCLString kDefaults[] = {
    {"meReaderClassNotFound", "Text-Reader class not found "},
    {"meWriterClassNotFound", "Text-Writer class not found "},
    {"meIncorrectIOClass", "Incorrect IO Class :"},
    {"meCannotRenameFile", "Cannot rename file %s!"},
    {"meEditorAlreadyLocked", "Editor is already locked!"},
    {"meListItemSizeMismatch", "TWPList was not created with correct Item"},
    {"meCannotOpenFile", "Cannot open file %s"},
    {"meCannotCreateFile", "Cannot create file %s"},
    {"meWriteError", "Error writing file %s"},
    {"meReadError", "Error reading file %s"},
    {"meLoadIncomplete", "The file could only be read in part"},
    {"meSameFile", "The output file is the input file"},
    {"meNoEngine", "No text engine is bound to the reader"},
    {"meNumberingGroupLevel", "Group>0, LevelInGroup in [1..9] !"},
};

struct Table {
  std::mutex lock;
  std::map<std::string, std::string, std::less<>> texts;
  Table() { Reset(); }
  void Reset() {
    texts.clear();
    for (const auto& e : kDefaults) texts.emplace(e.Name, e.Default);
  }
};

Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

std::string WPLoadStr(std::string_view name) {
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  auto it = t.texts.find(name);
  return it == t.texts.end() ? std::string(name) : it->second;
}

void WPSetStr(std::string_view name, std::string_view text) {
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  t.texts[std::string(name)] = std::string(text);
}

void WPResetStrings() {
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  t.Reset();
}

std::string WPFormat(std::string_view pattern, std::string_view arg) {
  std::string out(pattern);
  auto at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, arg);
  return out;
}

}  // namespace lumaro
