// The one place where the editor control calls the editing engine: caret,
// selection, edit operations and clipboard of TWPRTFTextInput, plus the few
// compound commands of the window (word deletion, file drops, moving the
// selection by drag and drop, pasting pictures). Coordinates here are view
// coordinates (layout units, x from the window's left edge); the engine counts x
// from the text area's left edge.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "editing/WpRtfInp.h"
#include "qt/QtClipboard.h"

namespace lumaro {

// The caret rectangle in view coordinates (layout units).
struct TWPCaretBox {
  int32_t X = 0;
  int64_t Top = 0;
  int32_t Height = 0;
  int32_t Width = 0;  // 0: a thin caret; else the width of the character it covers
};

class TWPEditAdapter {
 public:
  explicit TWPEditAdapter(TWPRTFTextInput& engine) : e_(engine) {}

  TWPRTFTextInput& Engine() { return e_; }

  // ---- caret and selection
  TWPRepaint Move(TWPMove move, bool extend) { return e_.Move(move, 1, extend); }
  TWPRepaint PlaceCaretAt(int32_t x, int64_t y, bool extend) {
    return e_.PlaceCaretAt(x - TextLeft(), y, extend);
  }
  TWPRepaint SelectWordAt(int32_t x, int64_t y) { return e_.SelectWordAt(x - TextLeft(), y); }
  TWPRepaint SelectParagraph() { return e_.SelectParagraph(); }
  TWPRepaint SelectAll() { return e_.SelectAll(); }
  TWPRepaint SelectRange(int64_t start, int64_t length) { return e_.SelectRange(start, length); }
  TWPRepaint ClearSelection() { return e_.RemoveSelection(); }
  bool HasSelection() const { return e_.HasSelection(); }
  // The reference id of the object character under the view point (0: none),
  // and selecting it as an object.
  int32_t ObjectAt(int32_t x, int64_t y) { return e_.ObjectAt(x - TextLeft(), y); }
  bool SelectObjectAt(int32_t x, int64_t y) { return e_.SelectObjectAt(x - TextLeft(), y); }
  // Whether the view point lies inside the selection.
  bool InSelection(int32_t x, int64_t y);
  std::u32string SelectedText() const { return e_.SelectedText(); }
  // Whether a hyperlink character lies under the view point; its visible text,
  // its target and the line number (through the document) come back when asked for.
  bool HyperlinkAt(int32_t x, int64_t y, std::u32string* text, std::u32string* target,
                   int32_t* line);
  int64_t CaretPosition() const { return e_.CaretAbsPos(); }
  TWPRepaint SetCaretPosition(int64_t pos) { return e_.SetCaretPosition(pos); }
  TWPCaretBox CaretRect();
  // In a table: the caret goes to the start of the next (previous) cell of the
  // table (TWPRTFTextInput::MoveToCell; wpAutoInsertRow adds a row at the end).
  bool MoveToCell(bool next);
  // Where the caret would stand for a view point (the caret does not move).
  TWPCaretBox CaretBoxAt(int32_t x, int64_t y);
  // The view x of the text area's left edge.
  int32_t TextLeft();

  // ---- editing
  TWPRepaint InputString(std::u32string_view text) { return e_.InputString(text); }
  bool DeleteSelection() { return e_.DeleteSelection(); }
  // Deletes the word right (or left) of the caret.
  TWPRepaint DeleteWord(bool right);
  TWPRepaint Undo() { return e_.Undo(); }
  TWPRepaint Redo() { return e_.Redo(); }
  bool CanUndo() { return e_.CanUndo(); }
  bool CanRedo() { return e_.CanRedo(); }
  bool Inserting() const { return e_.Inserting(); }
  void SetInserting(bool on) { e_.InsertMode = on; }

  // ---- clipboard and files. Failures come back in `error`.
  bool Copy() { return e_.CopyToClipboard(); }
  bool Cut() { return e_.CutToClipboard(); }
  // Pastes what the attached clipboard offers; a picture when it offers no text.
  bool Paste(std::string* error);
  // Pastes mime data (a drop) at the caret.
  bool PasteMime(const QMimeData* mime, std::string* error);
  // Inserts a file at the caret: a text format the readers take, or a picture
  // one of the codecs reads. Anything else is refused with a message.
  bool InsertFile(const std::filesystem::path& file, std::string* error);
  // Moves the selected text to a view point (a drag inside the control).
  bool MoveSelectionTo(int32_t x, int64_t y);

 private:
  bool InsertPicture(TWPByteSpan bytes, std::string* error);

  TWPRTFTextInput& e_;
};

}  // namespace lumaro
