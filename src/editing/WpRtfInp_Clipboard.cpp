// The editing engine's clipboard: copy, cut and paste.
#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "editing/WPCaret.h"
#include "editing/WPClipboard.h"
#include "editing/WPEditOps.h"
#include "editing/WPHitTest.h"
#include "editing/WPSelection.h"
#include "editing/WPTablesUndo.h"
#include "editing/WpRtfInp.h"
#include "formats/WPReadHT.h"
#include "model/WPDocumentUndo.h"
#include "model/WPEmObj.h"
#include "model/WPNalvetUndo.h"
#include "model/WPNumbering.h"
#include "model/WPParStyle.h"
#include "model/WPStyCol.h"
#include "model/WPTables.h"
#include "model/WPTextObj.h"
#include "platform/WPCodePage.h"
#include "platform/WPPicture.h"
#include "platform/WPStream.h"

namespace lumaro {

// ---------------------------------------------------------------------------
// clipboard

bool TWPRTFTextInput::CopyToClipboard() {
  if (!clipboard_ || !HasSelection()) return false;
  auto blocks = SelectionToClipboardBlocks(*this);
  if (blocks.empty()) return false;
  if (const int32_t id = SelectedObject()) AddObjectClipboardBlocks(*this, id, blocks);
  clipboard_->SetBlocks(blocks);
  return true;
}

bool TWPRTFTextInput::CutToClipboard() {
  if (ReadOnly || ObjectDeletionRefused()) return false;
  if (!CopyToClipboard()) return false;
  return DeleteSelection();
}

bool TWPRTFTextInput::PasteFromClipboard() {
  if (ReadOnly || !clipboard_) return false;
  const auto& names = TDefaultReaderWriter::Instance();
  const TWPClipboardOptions o = ClipboardOptions;
  if (o & wpcoPasteHTMLWhenAvailable)
    if (auto html = clipboard_->Get(kMimeHtml))
      return PasteData(TWPHTMLReader::ClipboardPage(*html), names.HTMLReader);
  if (!(o & wpcoDontPasteRTF)) {
    if (auto rtf = clipboard_->Get(kMimeRtf)) return PasteData(*rtf, names.RTFReader);
    if (auto rtf = clipboard_->Get(kMimeRtfApp)) return PasteData(*rtf, names.RTFReader);
  }
  if (!(o & wpcoDontPasteANSI)) {
    if (auto text = clipboard_->Get(kMimeText)) return PasteData(*text, names.ANSIReader);
    if (auto text = clipboard_->Get("text/plain")) return PasteData(*text, names.ANSIReader);
  }
  if (!(o & wpcoDontPasteGraphics))
    for (const auto& [mime, type] : kMimePictures)
      if (auto bytes = clipboard_->Get(mime)) return PastePicture(*bytes, type);
  return false;
}

bool TWPRTFTextInput::PastePicture(std::string_view bytes, const std::string& type) {
  if (ReadOnly || !Cursor.Par) return false;
  LastError.clear();
  auto image = std::make_shared<TWPOImage>();
  const TWPByteSpan span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  std::string error;
  // Bitmaps are checked by their header (size limits, a known format).
  if (SniffPictureFormat(span) == TWPPictureFormat::Unknown && type != "WMF" && type != "EMF") {
    error = "The pasted picture could not be read.";
  } else if (auto info = ReadPictureInfo(span); !info.Ok() && type != "WMF" && type != "EMF") {
    error = info.Error();
  }
  if (!error.empty() || !image->LoadData(type, span, &error)) {
    LastError = error.empty() ? "The pasted picture could not be read." : error;
    if (OnError) OnError(LastError);
    return false;
  }
  auto [w, h] = PictureInsertSizeTW(image->Picture());
  if (w <= 0 || h <= 0) {
    w = image->DefaultWidth();
    h = image->DefaultHeight();
  }
  return InsertObject(image, w, h) != 0 && LastError.empty();
}

bool TWPRTFTextInput::PasteData(std::string_view data, const std::string& readerClass) {
  if (ReadOnly || !Cursor.Par) return false;
  LastError.clear();

  // The block ends at its first zero byte and never beyond its own size.
  const size_t nul = data.find('\0');
  if (nul != std::string_view::npos) data = data.substr(0, nul);
  EnsureStandardFormats();
  auto& registry = TWPIOClassRegistry::Instance();
  if (!registry.HasReader(readerClass)) {
    LastError = "Wrong Arguments!" + readerClass;
    if (OnError) OnError(LastError);
    return false;
  }
  // The styles the data defines join the shared collection while it is read;
  // they belong to the paste's step, and go again when nothing is pasted.
  TablesScope tables(*this, true);
  bool pasted = false;
  struct DropUnlessPasted {
    TablesScope& t;
    const bool& pasted;
    ~DropUnlessPasted() {
      try {
        if (!pasted) t.Drop();
      } catch (...) {
        // The styles stay; the document itself is unchanged.
      }
    }
  } dropUnlessPasted{tables, pasted};
  TWPRTFTextIo fragment;
  // Paragraph styles the data defines join the shared collection; the
  // definitions already there stay as they are.
  fragment.Header().LoadOptions =
      (Header().LoadOptions | loAddReadParagraphStyles) & ~loOverwriteParagraphStyleAttr;
  if (TWPCustomStyleCollection* col = StyleLink.Collection()) fragment.StyleLink.Attach(col);
  fragment.AttachedReader = [&] { return registry.CreateReader(readerClass); };
  TWPSpanStream stream(data);
  int result = wpioFailed;
  try {
    result = fragment.LoadFromStream(stream);
  } catch (const std::exception& ex) {
    fragment.LastReadMessage = ex.what();
  }
  if (result != wpioOK) {
    LastError = fragment.LastReadMessage.empty() ? "The pasted data could not be read."
                                                 : fragment.LastReadMessage;
    if (OnError) OnError(LastError);
    return false;
  }
  if (fragment.Body().Empty() || (fragment.Body().Count() == 1 && fragment.Body().First()->Empty()))
    return false;
  if (MaxLength > 0 &&
      TextLength() + fragment.Active().TotalLength() + fragment.Active().Count() >= MaxLength)
    return false;  // would not fit: dropped as typing beyond the limit is
  // In edit-field mode text goes only into the field at the caret, as one run.
  auto mode = TWPEditOperations::TFragmentMode::Structure;
  if (EditFieldsOnly) {
    TWPPosition a, b;
    const bool sel = SelectionBounds(a, b);
    if (!sel) a = b = Cursor;
    if (a.Par != b.Par || !InEditField(*a.Par, a.Offset) || !InEditField(*b.Par, b.Offset) ||
        !MayDeleteInField(a.Par, a.Offset, b.Offset))
      return false;
    mode = TWPEditOperations::TFragmentMode::Inline;
  }
  const TWPRepaint r = RunEdit(wpuaPaste, [&]() -> TWPRepaint {
    TWPRepaint rr;
    if (HasSelection() || cellSelection_) DeleteSelectionCore(rr);
    TWPEditOperations ops(*this);
    const TWPPosition end = ops.InsertFragment(fragment, Cursor, ClipboardOptions, mode);
    if (OnEditStep) OnEditStep("paste");
    SetCaret(end.Par, end.Offset);
    // Numbers, tables and styles may have changed anywhere: everything is
    // formatted and paginated again.
    Renumber(*this);
    ReformatAll();
    rr.Code = 3;
    rr.Add(0, DocumentHeight());
    return rr;
  });
  pasted = r.Code > 0;
  return r.Code > 0 && LastError.empty();
}

}  // namespace lumaro
