// The message table's entries and their English defaults.
#include "platform/WPStrings.h"

#include <cstring>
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
    // PDF export and its engine library.
    {"mePDFDllNotFound", "DLL \"%s\" was not found. PDF Export is not possible."},
    {"mePDFDllNotCompatible", "DLL \"%s\" is not compatible. PDF Export is not possible."},
    {"mePDFDllInUse", "DLL is in use. Cannot unload it"},
    {"mePDFInitFailed", "Initialization of PDF Engine failed"},
    {"mePDFEngineFailed", "The PDF engine failed"},
    {"mePDFNoSource", "No text source was specified!"},
    {"mePDFNoFilename", "No filename or memory stream was specified!"},
    {"meEditorAlreadyLocked", "Editor is already locked!"},
    {"meListItemSizeMismatch", "TWPList was not created with correct Item"},
    // Undo: captions of the generic operations, of the document's actions, the
    // command hints and the errors.
    {"meUndoOpChange", "Change"},
    {"meUndoOpCheckpoint", "Checkpoint"},
    {"meUndoOpDeletion", "Deletion"},
    {"meUndoOpInput", "Input"},
    {"meUndoOpTextChange", "Text Change"},
    {"meUndoOpDataChange", "Data Change"},
    {"meUndoChanges", "Changes"},
    {"meUndoInput", "Input"},
    {"meUndoDelete", "Delete"},
    {"meUndoAttributes", "Attribute Modification"},
    {"meUndoIndent", "Indent Modification"},
    {"meUndoSpacing", "Spacing Modification"},
    {"meUndoAlignment", "Alignment Modification"},
    {"meUndoTabs", "Tabs Modification"},
    {"meUndoBorder", "Border Modification"},
    {"meUndoDeletion", "Deletion"},
    {"meUndoDragDrop", "Drag and Drop"},
    {"meUndoPaste", "Paste"},
    {"meUndoGraphic", "Change Graphic"},
    {"meUndoTable", "Change Table"},
    {"meUndoUpdateStyle", "Update Style"},
    {"meUndoCode", "Change Code"},
    {"meUndoTemplate", "Change Template"},
    {"meUndoBookmark", "Insert Bookmark"},
    {"meUndoHyperlink", "Insert Hyperlink"},
    {"meUndoField", "Insert Field"},
    {"meUndoHint", "Undo: "},
    {"meRedoHint", "Redo: "},
    {"meUndoHintEmpty", "Undo"},
    {"meRedoHintEmpty", "Redo"},
    {"meUndoStackError", "Error - Undostack"},
    {"meRedoStackError", "Error - Redostack"},
    {"meUndoNotApplicable", "The change cannot be taken back: the document no longer matches it"},
    {"meCannotOpenFile", "Cannot open file %s"},
    {"meCannotCreateFile", "Cannot create file %s"},
    {"meWriteError", "Error writing file %s"},
    {"meReadError", "Error reading file %s"},
    {"meLoadIncomplete", "The file could only be read in part"},
    {"meSameFile", "The output file is the input file"},
    {"meNoEngine", "No text engine is bound to the reader"},
    {"meStyleSyntax", "Stylesyntax: Name=Value"},
    {"meStyleNoDestination", "Destination richtext unknown"},
    {"meStyleMissingUpdateStart", "Missing \"_InternUpdateStart()\""},
    {"meStyleNameTaken", "A paragraph style named \"%s\" already exists"},
    {"meStyleSheetTooLarge", "The style sheet is too large to be read"},
    {"meNumberingGroupLevel", "Group>0, LevelInGroup in [1..9] !"},
};

// The mutex guards texts. std::less<> lets find take a string_view without building a string.
// Reset clears the map first, so entries added by WPSetStr vanish, and emplace keeps the first
// default if a name repeated.
struct Table {
  std::mutex lock;
  std::map<std::string, std::string, std::less<>> texts;
  Table() { Reset(); }
  void Reset() {
    texts.clear();
    for (const auto& e : kDefaults) texts.emplace(e.Name, e.Default);
  }
};

// Built on first use; a function-local static is initialised once even when several threads get
// here together.
Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

// The text is copied out while the lock is held, so a concurrent WPSetStr cannot change it under
// the caller. An unknown name such as "meFoo" answers "meFoo".
std::string WPLoadStr(std::string_view name) {
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  auto it = t.texts.find(name);
  return it == t.texts.end() ? std::string(name) : it->second;
}

// operator[] inserts an unknown name, or overwrites an existing one.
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

// Only the first "%s" is replaced, and the search happens before the replacement, so "%s" inside
// arg is left alone. "Cannot open file %s" with "a.rtf" gives "Cannot open file a.rtf"; a pattern
// without "%s" comes back unchanged.
std::string WPFormat(std::string_view pattern, std::string_view arg) {
  std::string out(pattern);
  auto at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, arg);
  return out;
}

std::string WPSystemError(int error) {
  char buffer[256];
  // The GNU strerror_r answers a pointer to the text, which need not be `buffer`.
  return ::strerror_r(error, buffer, sizeof buffer);
}

// With error 0 only the formatted entry is answered: "meReadError" and "/x" give "Error reading
// file /x". An unknown entry formats its own name.
std::string WPFileErrorText(std::string_view entry, std::string_view path, int error) {
  std::string text = WPFormat(WPLoadStr(entry), path);
  if (error != 0) text += ": " + WPSystemError(error);
  return text;
}

}  // namespace lumaro
