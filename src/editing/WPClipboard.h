// The clipboard the editing engine copies to and pastes from: an interface with
// MIME-typed byte blocks (the editor control supplies the system one), an
// in-memory implementation, and the transfer of a selection to and from it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumaro {

class TWPRTFTextInput;

inline constexpr const char* kMimeRtf = "text/rtf";
inline constexpr const char* kMimeRtfApp = "application/rtf";
inline constexpr const char* kMimeHtml = "text/html";
inline constexpr const char* kMimeText = "text/plain;charset=utf-8";
// Pictures offered when no text is: MIME type and the picture type name.
inline constexpr std::pair<const char*, const char*> kMimePictures[] = {
    {"image/png", "PNG"}, {"image/bmp", "BMP"}, {"image/jpeg", "JPG"}, {"image/gif", "GIF"}};

class IWPClipboard {
 public:
  virtual ~IWPClipboard() = default;
  // Replaces the whole content by `blocks` (MIME type -> bytes).
  virtual void SetBlocks(const std::map<std::string, std::string>& blocks) = 0;
  // The bytes offered as `mime`, if any.
  virtual std::optional<std::string> Get(const std::string& mime) const = 0;
};

class TWPMemoryClipboard : public IWPClipboard {
 public:
  void SetBlocks(const std::map<std::string, std::string>& blocks) override { blocks_ = blocks; }
  std::optional<std::string> Get(const std::string& mime) const override {
    auto it = blocks_.find(mime);
    if (it == blocks_.end()) return std::nullopt;
    return it->second;
  }
  void Clear() { blocks_.clear(); }
  const std::map<std::string, std::string>& Blocks() const { return blocks_; }

 private:
  std::map<std::string, std::string> blocks_;
};

// Writes the selection as RTF, HTML and UTF-8 text. Empty without a selection.
std::map<std::string, std::string> SelectionToClipboardBlocks(TWPRTFTextInput& engine);

// A selected object copies itself: a picture with data of a type in
// kMimePictures offers that data in place of the HTML and text blocks (which
// would only name it), so other programs take the picture; the RTF blocks keep
// the object for documents.
void AddObjectClipboardBlocks(TWPRTFTextInput& engine, int32_t refId,
                              std::map<std::string, std::string>& blocks);

}  // namespace lumaro
