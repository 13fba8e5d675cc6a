// Writing a selection into clipboard blocks through the registered writers.
#include "editing/WPClipboard.h"

#include "editing/WpRtfInp.h"
#include "platform/WPCodePage.h"
#include "platform/WPStream.h"

namespace lumaro {

std::map<std::string, std::string> SelectionToClipboardBlocks(TWPRTFTextInput& engine) {
  std::map<std::string, std::string> blocks;
  TWPPosition a, b;
  if (!engine.SelectionBounds(a, b)) return blocks;
  const auto& names = TDefaultReaderWriter::Instance();
  auto write = [&](const std::string& writer) -> std::string {
    TWPMemoryStream stream;
    if (engine.SaveRangeToStream(stream, a, b, writer) != wpioOK) return {};
    return stream.ToString();
  };
  std::string rtf = write(names.RTFWriter);
  if (!rtf.empty()) {
    blocks[kMimeRtf] = rtf;
    blocks[kMimeRtfApp] = std::move(rtf);
  }
  std::string html = write(names.HTMLWriter);
  if (!html.empty()) blocks[kMimeHtml] = std::move(html);
  // Plain text as UTF-8 without a byte order mark, paragraph ends as LF.
  std::string text;
  for (char32_t c : engine.SelectedText()) AppendUtf8(c, text);
  blocks[kMimeText] = std::move(text);
  return blocks;
}

}  // namespace lumaro
