// The system clipboard and drag data as the editing engine's clipboard: RTF
// (text/rtf and application/rtf), HTML, UTF-8 plain text and images (offered
// to the engine as PNG bytes under image/png).
#pragma once

#include <QClipboard>
#include <QMimeData>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "editing/WPClipboard.h"

namespace lumaro {

inline constexpr const char* kMimePng = "image/png";

// Reads blocks from mime data. Each block is read within its own size and up to
// its first zero byte; HTML in UTF-16 (behind a byte order mark) becomes UTF-8.
class QtMimeReader : public IWPClipboard {
 public:
  explicit QtMimeReader(const QMimeData* mime) : mime_(mime) {}
  // Read-only: setting is ignored.
  void SetBlocks(const std::map<std::string, std::string>&) override {}
  std::optional<std::string> Get(const std::string& mime) const override;
  // Whether the data holds anything the editor can paste.
  bool CanPaste() const;

 private:
  const QMimeData* mime_;
};

// Mime data offering every block (the plain text also as the text the system uses).
std::unique_ptr<QMimeData> BlocksToMime(const std::map<std::string, std::string>& blocks);

class QtClipboard : public IWPClipboard {
 public:
  explicit QtClipboard(QClipboard::Mode mode = QClipboard::Clipboard) : mode_(mode) {}
  void SetBlocks(const std::map<std::string, std::string>& blocks) override;
  std::optional<std::string> Get(const std::string& mime) const override;
  bool HasContent() const;

 private:
  const QMimeData* Mime() const;
  QClipboard::Mode mode_;
};

}  // namespace lumaro
