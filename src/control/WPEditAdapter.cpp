// The editor control's calls into the editing engine, and the window's compound
// commands built from them.
#include "control/WPEditAdapter.h"

#include <algorithm>

#include "editing/WPHitTest.h"
#include "model/WPEmObj.h"
#include "model/WPObj.h"
#include "model/WPTables.h"
#include "model/WPTextObj.h"
#include "platform/WPPicture.h"

namespace lumaro {

// The engine measures x from the text area, and this is that area's left edge in view x. It is the
// left text offset plus, in page view, the header's left margin converted to layout x. For
// example, an offset of 10 and a margin converting to 100 give 110.
int32_t TWPEditAdapter::TextLeft() {
  const TWPLayoutSettings& s = e_.Settings();
  int32_t x = s.LeftTextOffset;
  if (s.PageView()) x += e_.Formatter().ToX(e_.Header().LeftMargin());
  return x;
}

// Shifts the engine's caret rectangle into view x and gives it a height of at least 1. Width stays
// 0, a thin caret, unless the covering case below applies.
TWPCaretBox TWPEditAdapter::CaretRect() {
  const TWPRect r = e_.CaretRect();
  TWPCaretBox box;
  box.X = TextLeft() + r.Left;
  box.Top = r.Top;
  box.Height = std::max(1, r.Bottom - r.Top);
  // In overwrite mode the caret covers the character it would replace.
  const TWPPosition c = e_.Cursor;
  // The caret covers a character only in overwrite mode, before a real character that is not a
  // line break, and in a paragraph that has been laid out.
  if (!e_.Inserting() && c.Par && c.Offset < c.Par->Length() && c.Par->Char(c.Offset) != U'\n' &&
      c.Par->LineCount() > 0) {
    const int32_t li = e_.CaretLine();
    const int32_t start = c.Par->Line(li).Start;
    // The width runs from the caret's x to the x after the covered character. For a caret at
    // offset 5 in a line starting at 3, CharToX gets column 3, and the left edge of the engine
    // rectangle is subtracted.
    box.Width = std::max(1, e_.CharToX(c.Par, li, c.Offset + 1 - start) - r.Left);
  }
  return box;
}

// Hit-tests without moving the caret. If no paragraph is hit, or the line index falls outside the
// paragraph's lines, it returns an all-zero box.
TWPCaretBox TWPEditAdapter::CaretBoxAt(int32_t x, int64_t y) {
  TWPCaretBox box;
  const TWPCaretPos p = TWPHitTester(e_).Hit(x - TextLeft(), y);
  if (!p.Par || p.Line < 0 || p.Line >= p.Par->LineCount()) return box;
  const TLine& line = p.Par->Line(p.Line);
  box.X = TextLeft() + e_.CharToX(p.Par, p.Line, p.Offset - line.Start);
  box.Top = line.Top;
  box.Height = std::max(1, line.Height);
  return box;
}

bool TWPEditAdapter::HyperlinkAt(int32_t x, int64_t y, std::u32string* text, std::u32string* target,
                                 int32_t* line) {
  const TWPCaretPos p = TWPHitTester(e_).Hit(x - TextLeft(), y);
  if (!p.Par) return false;
  // The hit is a caret place: the character under the point stands after it,
  // or before it when the point lies on that character's right half.
  int32_t at = -1;
  // With the hit at offset 4, a linked character 4 is taken first, and otherwise a linked
  // character 3.
  if (p.Offset < p.Par->Length() && p.Par->Attr(p.Offset).Has(afsHyperLink))
    at = p.Offset;
  else if (p.Offset > 0 && p.Par->Attr(p.Offset - 1).Has(afsHyperLink))
    at = p.Offset - 1;
  if (at < 0) return false;
  const auto link = lumaro::HyperlinkAt(*p.Par, at);
  if (!link) return false;
  if (text) *text = link->Text;
  // Without a hidden target run the visible text is the target.
  if (target) *target = link->Target.empty() ? link->Text : link->Target;
  if (line) {
    // Counted through the document, from 0.
    *line = p.Line;
    for (const TParagraph* q = p.Par->Prev(); q; q = q->Prev())
      *line += std::max(1, q->LineCount());
  }
  return true;
}

bool TWPEditAdapter::MoveToCell(bool next) {
  return e_.MoveToCell(next);
}

// The selection is treated as half-open, from a up to but not including b, ordered by paragraph
// sequence number and then offset. A point in a different paragraph chain counts as outside.
bool TWPEditAdapter::InSelection(int32_t x, int64_t y) {
  TWPPosition a, b;
  if (!e_.SelectionBounds(a, b)) return false;
  const TWPCaretPos p = TWPHitTester(e_).Hit(x - TextLeft(), y);
  if (!p.Par) return false;
  auto before = [](TParagraph* par, int32_t off, const TWPPosition& v) {
    return par->SeqNr < v.Par->SeqNr || (par == v.Par && off < v.Offset);
  };
  if (p.Par->Chain() != a.Par->Chain()) return false;
  return !before(p.Par, p.Offset, a) && before(p.Par, p.Offset, b);
}

// With a selection, it deletes the selection just as the Delete character does. Otherwise it moves
// the caret one word, selects the distance covered and deletes it. For example, a caret at 10
// moving left to 4 selects 4 with length 6. If the caret did not move, nothing is repainted.
TWPRepaint TWPEditAdapter::DeleteWord(bool right) {
  if (e_.HasSelection()) return e_.InputString(U"\x7f");
  const int64_t start = e_.CaretAbsPos();
  e_.Move(right ? TWPMove::WordRight : TWPMove::WordLeft, 1, false);
  const int64_t end = e_.CaretAbsPos();
  if (start == end) return {};
  e_.SelectRange(std::min(start, end), std::abs(end - start));
  return e_.InputString(U"\x7f");
}

// Metafile formats are accepted without decoding. Any other recognised format must decode, and an
// unknown format is refused at once.
bool TWPEditAdapter::InsertPicture(TWPByteSpan bytes, std::string* error) {
  const TWPPictureFormat format = SniffPictureFormat(bytes);
  bool readable = format == TWPPictureFormat::Wmf || format == TWPPictureFormat::Emf;
  if (!readable && format != TWPPictureFormat::Unknown)
    readable = static_cast<bool>(DecodePicture(bytes));
  if (!readable) {
    if (error) *error = "The data is not a picture that can be inserted.";
    return false;
  }
  std::shared_ptr<TWPObject> obj = CreateObjectForExtension(PictureDataType(format));
  std::string why;
  if (!obj || !obj->LoadData(PictureDataType(format), bytes, &why)) {
    if (error) *error = why.empty() ? "The picture cannot be inserted." : why;
    return false;
  }
  // The object's own size is still that of the empty object: the picture decides.
  std::pair<int32_t, int32_t> size{obj->DefaultWidth(), obj->DefaultHeight()};
  if (auto* image = dynamic_cast<TWPOImageObject*>(obj.get())) {
    const auto declared = PictureInsertSizeTW(image->Picture());
    if (declared.first > 0 && declared.second > 0) size = declared;
  }
  // A return of 0 means the engine refused the object; its last error, when it has one, explains
  // why.
  if (e_.InsertObject(std::move(obj), size.first, size.second) == 0) {
    if (error)
      *error = e_.LastError.empty() ? "The picture cannot be inserted here." : e_.LastError;
    return false;
  }
  return true;
}

// Without a clipboard, or when read-only, it returns false and leaves the error untouched.
// Clearing LastError first keeps an old message from being taken for this paste's failure.
bool TWPEditAdapter::Paste(std::string* error) {
  if (e_.ReadOnly || !e_.Clipboard()) return false;
  e_.LastError.clear();
  if (e_.PasteFromClipboard()) return true;
  if (!e_.LastError.empty()) {
    if (error) *error = e_.LastError;
    return false;
  }
  // No text on offer: a picture, when there is one.
  if (auto png = e_.Clipboard()->Get(kMimePng)) {
    return InsertPicture(TWPByteSpan(reinterpret_cast<const uint8_t*>(png->data()), png->size()),
                         error);
  }
  return false;
}

// Points the engine at a reader over the mime data only for the duration of the paste. The
// previous clipboard is restored on both the normal and the throwing path, so the engine never
// keeps a pointer to the reader, which dies at return.
bool TWPEditAdapter::PasteMime(const QMimeData* mime, std::string* error) {
  QtMimeReader reader(mime);
  IWPClipboard* saved = e_.Clipboard();
  e_.SetClipboard(&reader);
  bool ok = false;
  try {
    ok = Paste(error);
  } catch (...) {
    e_.SetClipboard(saved);
    throw;
  }
  e_.SetClipboard(saved);
  return ok;
}

// The extension chooses the reader. An extension without a reader leaves the name empty and sends
// the bytes to the picture path.
bool TWPEditAdapter::InsertFile(const std::filesystem::path& file, std::string* error) {
  if (e_.ReadOnly) return false;
  const std::string ext = UpperExtension(file);
  const std::string name = file.filename().string();
  const auto& names = TDefaultReaderWriter::Instance();
  std::string reader;
  if (ext == ".RTF")
    reader = names.RTFReader;
  else if (ext == ".HTM" || ext == ".HTML")
    reader = names.HTMLReader;
  else if (ext == ".TXT")
    reader = names.ANSIReader;
  // Documents and pictures alike are read whole, within the picture size cap.
  auto bytes = LoadPictureFile(file);
  // A file that cannot be loaded is reported together with the loader's reason.
  if (!bytes) {
    if (error) *error = "\"" + name + "\" cannot be read: " + bytes.Error();
    return false;
  }
  if (!reader.empty()) {
    const std::string_view data(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    e_.LastError.clear();
    if (e_.PasteData(data, reader)) return true;
    if (error)
      *error = "\"" + name + "\" cannot be inserted: " +
               (e_.LastError.empty() ? std::string("the file is empty.") : e_.LastError);
    return false;
  }
  std::string why;
  // The picture's specific reason is dropped in favour of a single message covering both failed
  // readings.
  if (InsertPicture(*bytes, &why)) return true;
  if (error) *error = "\"" + name + "\" is neither a document nor a picture that can be inserted.";
  return false;
}

// Refuses when read-only, when nothing is selected, or when the drop point lies inside the
// selection.
bool TWPEditAdapter::MoveSelectionTo(int32_t x, int64_t y) {
  if (e_.ReadOnly || !e_.HasSelection() || InSelection(x, y)) return false;
  TWPMemoryClipboard moved;
  IWPClipboard* saved = e_.Clipboard();
  const TWPCaretPos drop = TWPHitTester(e_).Hit(x - TextLeft(), y);
  if (!drop.Par) return false;
  // Positions behind the removed text shift by its length.
  int64_t at = e_.GetAbsPos(drop.Par, drop.Offset);
  const int64_t start = e_.SelStartAbs(), length = e_.SelLength();
  // The cut removes the text before the paste. With a selection at 20 of length 5, a drop at 40
  // becomes 35, while a drop at 10 stays at 10.
  if (at >= start + length) at -= length;
  // Moved text goes back through RTF, which keeps everything (HTML would
  // fold white space).
  // The moved text keeps its own look.
  const TWPClipboardOptions options = e_.ClipboardOptions;
  e_.ClipboardOptions =
      (options & ~(wpcoPasteHTMLWhenAvailable | wpcoDontCopyRTF | wpcoDontPasteRTF)) |
      wpcoPreserveBorders | wpcoPreserveShading | wpcoPreserveIndents;
  // A private memory clipboard keeps the move away from the system clipboard. Its options and the
  // saved clipboard are restored on every path.
  e_.SetClipboard(&moved);
  bool ok = false;
  try {
    ok = e_.CutToClipboard();
    if (ok) {
      // The caret goes to the adjusted place only after a successful cut; if the cut fails,
      // nothing is pasted.
      e_.SetCaretPosition(at);
      ok = e_.PasteFromClipboard();
    }
  } catch (...) {
    e_.SetClipboard(saved);
    e_.ClipboardOptions = options;
    throw;
  }
  e_.SetClipboard(saved);
  e_.ClipboardOptions = options;
  return ok;
}

}  // namespace lumaro
