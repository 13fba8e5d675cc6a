// Writing a selection into clipboard blocks through the registered writers.
#include "editing/WPClipboard.h"

#include "editing/WpRtfInp.h"
#include "model/WPEmObj.h"
#include "model/WPTables.h"
#include "model/WPTextObj.h"
#include "platform/WPCodePage.h"
#include "platform/WPStream.h"

namespace lumaro {

namespace {

constexpr TParFlags kRowFlags = pfCellPrev | pfCellNext | pfCellSelected;

// The selected cells of a cell selection as a document of their own: the
// selected cells of each row form a row, the rest of the rows stays behind.
std::unique_ptr<TWPRTFTextIo> SelectedCellsDocument(TWPRTFTextInput& engine) {
  const std::vector<TParagraph*> cells = SelectedCells(engine);
  if (cells.empty()) return nullptr;
  auto doc = std::make_unique<TWPRTFTextIo>();
  doc->Header().Assign(engine.Header());
  doc->Tables.Assign(engine.Tables);
  doc->NumberStyles.Assign(engine.NumberStyles);
  doc->StyleNames = engine.StyleNames;
  doc->StyleLink.Attach(engine.StyleLink.Collection());  // the style sheet's definitions
  doc->Body().Clear();
  bool objects = false;
  TParagraph* prevRow = nullptr;
  TParagraph* last = nullptr;
  for (TParagraph* cell : cells) {
    auto p = cell->Clone();
    p->Flags &= ~kRowFlags;
    p->ResetLines();
    TParagraph* row = RowFirstCell(cell);
    if (last) {
      if (row == prevRow) {
        last->Flags |= pfCellNext;
        p->Flags |= pfCellPrev;
      }
    }
    for (int32_t i = 0; i < cell->Length() && !objects; ++i)
      objects = cell->Attr(i).Has(afsIsObject);
    prevRow = row;
    last = doc->Body().Append(std::move(p));
  }
  if (objects) doc->ObjectRefs.AssignFrom(engine.ObjectRefs);
  return doc;
}

// The text writer's bytes (Windows-1252, or UTF-8 after a byte order mark, with
// CR LF paragraph ends) as the clipboard's UTF-8 text with LF paragraph ends.
std::string PlainTextForClipboard(std::string_view written) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  std::string utf8;
  if (written.substr(0, kBom.size()) == kBom)
    utf8 = written.substr(kBom.size());
  else
    utf8 = U32ToUtf8(Cp1252ToU32(written));
  std::string text;
  text.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i)
    if (!(utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')) text += utf8[i];
  return text;
}

}  // namespace

std::map<std::string, std::string> SelectionToClipboardBlocks(TWPRTFTextInput& engine) {
  std::map<std::string, std::string> blocks;
  TWPPosition a, b;
  if (!engine.SelectionBounds(a, b)) return blocks;
  const TWPClipboardOptions options = engine.ClipboardOptions;
  // A cell selection copies its cells only.
  std::unique_ptr<TWPRTFTextIo> cells =
      engine.CellSelection() ? SelectedCellsDocument(engine) : nullptr;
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
  if (cells) cells->Header().StoreOptions &= ~soWriteObjectsAsRTFBinary;
  const auto& names = TDefaultReaderWriter::Instance();
  auto write = [&](const std::string& writer) -> std::string {
    TWPMemoryStream stream;
    const int result = cells ? cells->SaveRangeToStream(stream, {}, {}, writer)
                             : engine.SaveRangeToStream(stream, a, b, writer);
    if (result != wpioOK) return {};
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
    // The text writer's text (hidden text and object markers left out, fields as
    // their text, cells separated by tabs), as UTF-8 without a byte order mark
    // and with LF paragraph ends.
    blocks[kMimeText] = PlainTextForClipboard(write(names.ANSIWriter));
  }
  return blocks;
}

void AddObjectClipboardBlocks(TWPRTFTextInput& engine, int32_t refId,
                              std::map<std::string, std::string>& blocks) {
  const TTextObj* ref = engine.ObjectRefs.Ref(refId);
  const auto* image = ref ? dynamic_cast<const TWPOImageObject*>(ref->Obj.get()) : nullptr;
  if (!image || !image->HasData()) return;
  std::string type = image->DataTypeName();
  if (type == "JPEG") type = "JPG";
  for (const auto& [mime, name] : kMimePictures) {
    if (type != name) continue;
    TWPBytes bytes;
    if (!image->SaveData(bytes) || bytes.empty()) return;
    blocks.erase(kMimeHtml);
    blocks.erase(kMimeText);
    blocks[mime] = std::string(bytes.begin(), bytes.end());
    return;
  }
}

}  // namespace lumaro
