// What a document window needs of its editor: loading and saving with the file rules,
// the modified flag, the remembered file name, the start settings and the figures of
// the status bar. The window talks to its editor only through this interface.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/Settings.h"
#include "model/WPRtfIO.h"

class QWidget;

namespace lumaro {

// The figures the status bar shows for the active editor.
struct TEditorStatus {
  int32_t Line = 1, Column = 1;  // caret line within its page and position in the line, from 1
  int32_t Page = 1, Pages = 1;   // caret page from 1; page count (at least 1)
  int32_t Zoom = 100;            // percent
  int64_t Words = 0;
  bool Modified = false;
};

class IEditorHost {
 public:
  virtual ~IEditorHost() = default;

  virtual QWidget* Widget() = 0;
  virtual TWPRTFTextIo& Document() = 0;

  // Reads a file with the reader the extension and content choose. An empty document is
  // replaced (page settings included); otherwise the text goes in at the caret. Sets the
  // remembered file name. A damaged file shows what could be read, marked modified, and
  // LastLoad() tells what was mended or lost. Raises EWPFileError when the file cannot
  // be read or the reader failed; the document is then as it was before.
  virtual void LoadFromFile(const std::filesystem::path& path) = 0;
  // The same from memory (replacing an empty document, else inserting at the caret); the
  // format is chosen by the content (and `nameForFormat`'s extension when given); the
  // remembered file name is left alone.
  virtual void LoadFromBytes(std::string_view bytes,
                             const std::filesystem::path& nameForFormat = {}) = 0;
  // How the last load into an empty document went (clean for insertions).
  virtual const TWPLoadReport& LastLoad() const = 0;
  // Writes with the writer the extension chooses, through a temporary file and a rename.
  // Sets the remembered file name on success. Raises on failure; the old file stays.
  virtual void SaveToFile(const std::filesystem::path& path) = 0;
  // The document as RTF, as an .rtf save would write it.
  virtual std::string SaveToRtf() = 0;

  virtual bool Modified() const = 0;
  virtual void SetModified(bool modified) = 0;
  virtual std::filesystem::path FileName() const = 0;
  virtual void SetFileName(const std::filesystem::path& path) = 0;
  // Starts an empty document; forgets the file name.
  virtual void NewDocument() = 0;
  virtual void CaretToStart() = 0;

  // The start settings of a new document window ([Editor]).
  virtual void ApplyStartSettings(const TEditorSettings& settings) = 0;
  // The view settings applied on every activation.
  virtual void SetViewFlags(bool grayLines, bool endOfDocumentLine) = 0;
  virtual bool WordWrap() const = 0;
  virtual void SetWordWrap(bool on) = 0;

  virtual TEditorStatus Status() = 0;

  // Called when the caret, the attributes or the modified flag changed.
  std::function<void()> OnChange;
};

// The editor every new document window gets.
std::unique_ptr<IEditorHost> CreateEditorHost(QWidget* parent);

}  // namespace lumaro
