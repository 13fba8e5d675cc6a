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
  const TWPClipboardOptions options = engine.ClipboardOptions;
  // A selection inside one table cell is text, not a table: the cell is
  // written as a plain paragraph (its flags are back before anything else runs).
  struct PlainCell {
    TParagraph* par = nullptr;
    TParFlags flags = 0;
    ~PlainCell() {
      if (par) par->Flags = flags;
    }
  } plain;
  if (a.Par == b.Par && a.Par->IsCell()) {
    plain.par = a.Par;
    plain.flags = a.Par->Flags;
    a.Par->Flags &= ~(pfCell | pfCellPrev | pfCellNext | pfMergeStart | pfMergeEnd |
                      pfCellSelected | pfCellVCenter | pfCellVBottom);
  }
  // Clipboard blocks end at their first zero byte: objects go as hex digits,
  // never as raw binary.
  struct StoreOptions {
    TStoreOptions& options;
    TStoreOptions saved;
    ~StoreOptions() { options = saved; }
  } store{engine.Header().StoreOptions, engine.Header().StoreOptions};
  store.options &= ~soWriteObjectsAsRTFBinary;
  const auto& names = TDefaultReaderWriter::Instance();
  auto write = [&](const std::string& writer) -> std::string {
    TWPMemoryStream stream;
    if (engine.SaveRangeToStream(stream, a, b, writer) != wpioOK) return {};
    return stream.ToString();
  };
  if (!(options & wpcoDontCopyRTF)) {
    std::string rtf = write(names.RTFWriter);
    if (!rtf.empty()) {
      blocks[kMimeRtf] = rtf;
      blocks[kMimeRtfApp] = std::move(rtf);
    }
  }
  std::string html = write(names.HTMLWriter);
  if (!html.empty()) blocks[kMimeHtml] = std::move(html);
  if (!(options & wpcoDontCopyANSI)) {
    // Plain text as UTF-8 without a byte order mark, paragraph ends as LF.
    std::string text;
    for (char32_t c : engine.SelectedText()) AppendUtf8(c, text);
    blocks[kMimeText] = std::move(text);
  }
  return blocks;
}

}  // namespace lumaro
