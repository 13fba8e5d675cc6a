// The editor window's keyboard: editor keys, typing bursts, focus and input methods.
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <algorithm>
#include <cmath>

#include "control/WpWinCtr.h"
#include "control/WpWinCtr_Internal.h"

namespace lumaro {
namespace {

// A burst of up to this many typed characters is inserted as one edit; the tenth character flushes
// the buffer at once.
constexpr int kTypingBufferSize = 10;  // characters collected from a burst of keys

// Every code up to 64 except the digits counts as a word end: space, controls and ASCII
// punctuation up to '@'. For example, '.' (46) is a delimiter, while '5' (53) and 'A' (65) are
// not.
bool IsDelimiter(char32_t c) {
  return c <= 64 && !(c >= U'0' && c <= U'9');
}

}  // namespace

// ---------------------------------------------------------------------------
// keyboard

bool TWPCustomRtfEdit::IsEditorKey(const QKeyEvent* ev) const {
  // The keypad flag is masked off so that keypad arrows, Enter and digits are judged like the main
  // keys.
  const Qt::KeyboardModifiers m = ev->modifiers() & ~Qt::KeypadModifier;
  const bool ctrl = m & Qt::ControlModifier, shift = m & Qt::ShiftModifier,
             alt = m & Qt::AltModifier;
  switch (ev->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Delete:
    case Qt::Key_Insert:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return !alt;
    case Qt::Key_Backspace:
      if (alt) return (editOptions_ & (shift ? wpActivateRedoHotkey : wpActivateUndoHotkey)) != 0;
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return WantTabs && !alt;
    // Escape is claimed only while there is a selection to clear, so that without one it still
    // reaches dialogs and the window.
    case Qt::Key_Escape:
      return HasSelection();
    default:
      break;
  }
  if (ctrl && !alt) {
    switch (ev->key()) {
      case Qt::Key_A:
      case Qt::Key_C:
      case Qt::Key_V:
      case Qt::Key_X:
        return !shift;
      case Qt::Key_Z:
        return (editOptions_ & wpActivateUndoHotkey) != 0;
      case Qt::Key_Y:
        return (editOptions_ & wpActivateRedoHotkey) != 0;
      default:
        return false;
    }
  }
  // Printable text belongs to the editor; Alt with a letter is the window's (menu
  // access keys). AltGr is no Alt here: its characters are typed.
  const QString t = ev->text();
  return !ctrl && !alt && !t.isEmpty() && t.at(0).unicode() >= 32 && t.at(0).unicode() != 127;
}

bool TWPCustomRtfEdit::event(QEvent* ev) {
  // Claiming a key on ShortcutOverride keeps window shortcuts (menu accelerators such as Ctrl+C)
  // from taking keys the editor handles itself.
  if (ev->type() == QEvent::ShortcutOverride) {
    auto* ke = static_cast<QKeyEvent*>(ev);
    if (IsEditorKey(ke)) {
      ke->accept();
      return true;
    }
    return QAbstractScrollArea::event(ev);
  }
  // Tab is input here, not focus movement (when WantTabs).
  if (ev->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(ev);
    // The base event handler would move focus on Tab before keyPressEvent ever saw it, so Tab is
    // handed straight to the key handler.
    if ((ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) && WantTabs) {
      keyPressEvent(ke);
      return true;
    }
  }
  return QAbstractScrollArea::event(ev);
}

void TWPCustomRtfEdit::keyPressEvent(QKeyEvent* ev) {
  bool handled = false;
  try {
    handled = HandleKey(ev);
  } catch (const std::exception& ex) {
    Report(ex.what());
    handled = true;
  }
  if (handled)
    ev->accept();
  else
    ev->ignore();
}

void TWPCustomRtfEdit::MoveCaret(TWPMove move, bool extend) {
  // Buffered characters are inserted at the old caret before it moves, or they would land at the
  // new place.
  FlushTyping();
  const int64_t before = edit_->CaretRect().Top;
  Guard([&] { edit_->Move(move, extend); });
  if (move == TWPMove::PageUp || move == TWPMove::PageDown) {
    // The view moves with the caret.
    ScrollBy(static_cast<int64_t>(std::llround((edit_->CaretRect().Top - before) * Scale())));
  }
  SelectionChanged();
}

void TWPCustomRtfEdit::TypeChar(char32_t c) {
  if (!Editable()) return;
  // The callback takes the character by reference, so whatever it leaves in `c` is what gets
  // buffered.
  if (IsDelimiter(c) && AfterCompleteWord) AfterCompleteWord(c);
  typing_.push_back(c);
  // A burst of keys already waiting is inserted in one step: the flush runs
  // once the queued events are handled.
  if (typing_.size() >= static_cast<size_t>(kTypingBufferSize))
    FlushTyping();
  else
    typingTimer_.start();
}

bool TWPCustomRtfEdit::HandleKey(QKeyEvent* ev) {
  const Qt::KeyboardModifiers m = ev->modifiers() & ~Qt::KeypadModifier;
  const bool ctrl = m & Qt::ControlModifier, shift = m & Qt::ShiftModifier,
             alt = m & Qt::AltModifier;
  // Several Tab decisions below depend on whether the caret paragraph is a table cell.
  const bool inTable = engine_->Cursor.Par && engine_->Cursor.Par->IsCell();
  switch (ev->key()) {
    case Qt::Key_Left:
      MoveCaret(ctrl ? TWPMove::WordLeft : TWPMove::CharLeft, shift);
      return true;
    case Qt::Key_Right:
      MoveCaret(ctrl ? TWPMove::WordRight : TWPMove::CharRight, shift);
      return true;
    case Qt::Key_Up:
      MoveCaret(TWPMove::LineUp, shift);
      return true;
    case Qt::Key_Down:
      MoveCaret(TWPMove::LineDown, shift);
      return true;
    case Qt::Key_Home:
      MoveCaret(ctrl ? TWPMove::DocStart : TWPMove::LineStart, shift);
      return true;
    case Qt::Key_End:
      MoveCaret(ctrl ? TWPMove::DocEnd : TWPMove::LineEnd, shift);
      return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      FlushTyping();
      const bool up = ev->key() == Qt::Key_PageUp;
      // With Ctrl, or without wpMoveCPOnPageUpDown, only the view scrolls by one viewport height,
      // and the caret stays where it is.
      if (ctrl || !(editOptions_ & wpMoveCPOnPageUpDown)) {
        ScrollBy(up ? -viewport()->height() : viewport()->height());
      } else {
        MoveCaret(up ? TWPMove::PageUp : TWPMove::PageDown, shift);
      }
      return true;
    }
    case Qt::Key_Insert:
      // Shift+Insert pastes, Ctrl+Insert copies, and Insert alone toggles between inserting and
      // overwriting.
      if (shift)
        PasteFromClipboard();
      else if (ctrl)
        CopyToClipboard();
      else
        SetInserting(!Inserting());
      return true;
    case Qt::Key_Delete:
      FlushTyping();
      if (shift) {
        CutToClipboard();
      } else if (Editable()) {
        // edited_ is cleared so that, after the edit, it shows whether the engine really reported
        // a change. Changed relies on it to set the modified flag.
        edited_ = false;
        TWPRepaint r;
        // Code 127 deletes forward; Ctrl deletes the word to the right instead.
        Guard([&] { r = ctrl ? edit_->DeleteWord(true) : edit_->InputString(U"\x7f"); });
        Changed(r);
      }
      return true;
    case Qt::Key_Backspace:
      FlushTyping();
      if (alt && shift) {
        if (editOptions_ & wpActivateRedoHotkey) Redo();
        // Returning false when the hotkey option is off leaves Alt+Backspace unhandled, so it can
        // go elsewhere.
        return (editOptions_ & wpActivateRedoHotkey) != 0;
      }
      if (alt) {
        if (editOptions_ & wpActivateUndoHotkey) Undo();
        return (editOptions_ & wpActivateUndoHotkey) != 0;
      }
      if (Editable()) {
        edited_ = false;
        TWPRepaint r;
        // Code 8 deletes backward; Ctrl deletes the word to the left.
        Guard([&] { r = ctrl ? edit_->DeleteWord(false) : edit_->InputString(U"\x08"); });
        Changed(r);
      }
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
      FlushTyping();
      const bool back = shift || ev->key() == Qt::Key_Backtab;
      // Outside a table, Ctrl+Tab and Shift+Tab are only reported by signal and insert nothing.
      if (ctrl && !inTable) {
        emit CtrlTabPressed();
        return true;
      }
      if (back && !inTable) {
        emit ShiftTabPressed();
        return true;
      }
      if (inTable && !ctrl && (editOptions_ & wpSpreadsheetCursorMovement)) {
        // With wpAutoInsertRow a Tab in the last cell adds a row: an edit.
        edited_ = false;
        bool moved = false;
        Guard([&] { moved = edit_->MoveToCell(!back); });
        // A row was added, so everything is repainted (code 3); a plain cell move only updates the
        // selection.
        if (edited_)
          Changed(TWPRepaint{3});
        else if (moved)
          SelectionChanged();
        return true;
      }
      // With WantTabs off and the caret outside a table, the Tab is left for focus handling.
      if (!WantTabs && !inTable) return false;
      {
        // A tab ends a word like any typed delimiter.
        char32_t tab = U'\t';
        if (AfterCompleteWord && Editable()) AfterCompleteWord(tab);
        InputString(std::u32string(1, tab));
      }
      return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Ctrl+Enter inserts code 12, Shift+Enter code 10, and a plain Enter code 13.
      InputString(ctrl ? U"\x0c" : shift ? U"\n" : U"\r");
      return true;
    case Qt::Key_Menu:
      FlushTyping();
      // The menu opens below the caret, as if the caret had been right-clicked.
      emit ContextMenuRequested(CaretPixelRect().bottomLeft());
      return true;
    case Qt::Key_Escape:
      FlushTyping();
      if (!HasSelection()) return false;
      edit_->ClearSelection();
      SelectionChanged();
      return true;
    default:
      break;
  }
  if (ctrl && !alt) {
    switch (ev->key()) {
      case Qt::Key_A:
        if (shift) return false;
        SelectAll();
        return true;
      case Qt::Key_C:
        if (shift) return false;
        CopyToClipboard();
        return true;
      case Qt::Key_V:
        if (shift) return false;
        PasteFromClipboard();
        return true;
      case Qt::Key_X:
        if (shift) return false;
        CutToClipboard();
        return true;
      case Qt::Key_Z:
        if (!(editOptions_ & wpActivateUndoHotkey)) return false;
        Undo();
        return true;
      case Qt::Key_Y:
        if (!(editOptions_ & wpActivateRedoHotkey)) return false;
        Redo();
        return true;
      default:
        return false;
    }
  }
  // Alt with a key no menu took types nothing (as the desktop's other editors).
  if ((ev->modifiers() & Qt::AltModifier) && !(ev->modifiers() & Qt::ControlModifier)) return false;
  // One key event can carry several characters; control codes among them are skipped, and the key
  // counts as handled only if something was typed.
  const std::u32string text = ev->text().toStdU32String();
  bool typed = false;
  for (char32_t c : text) {
    if (c < 32 || c == 127) continue;
    TypeChar(c);
    typed = true;
  }
  return typed;
}

void TWPCustomRtfEdit::focusInEvent(QFocusEvent* ev) {
  QAbstractScrollArea::focusInEvent(ev);
  RestartBlink();
  // On focus the caret blinks again and the attribute report is refreshed for this editor's caret.
  engine_->Attributes().Force();
  engine_->Attributes().Refresh();
}

void TWPCustomRtfEdit::focusOutEvent(QFocusEvent* ev) {
  QAbstractScrollArea::focusOutEvent(ev);
  // Pending characters are inserted now, so nothing waits in the buffer while another widget has
  // focus.
  FlushTyping();
  blinkTimer_.stop();
  caretOn_ = false;
  // Only the last drawn caret rectangle needs repainting to remove it.
  viewport()->update(caretShown_);
}

// ---------------------------------------------------------------------------
// input methods

void TWPCustomRtfEdit::inputMethodEvent(QInputMethodEvent* ev) {
  if (!Editable()) {
    ev->ignore();
    return;
  }
  FlushTyping();
  const QString commit = ev->commitString();
  // replacementStart is relative to the caret. With the caret at 12, start -1 and length 1,
  // character 11 is selected and the committed text replaces it; the start is clamped to 0.
  if (ev->replacementLength() > 0 || ev->replacementStart() != 0) {
    // The input method replaces text around the caret (dead keys, corrections).
    const int64_t at = CaretPosition() + ev->replacementStart();
    edit_->SelectRange(std::max<int64_t>(0, at), ev->replacementLength());
  }
  if (!commit.isEmpty())
    InputString(commit.toStdU32String());
  else if (HasSelection() && ev->replacementLength() > 0)
    DeleteSelection();
  // This rectangle is taken before preedit_ changes. It runs from the caret to beyond the
  // viewport's width, so it covers the old composition text as well as the new.
  const QRect before = CaretPixelRect().adjusted(0, 0, viewport()->width(), 0);
  preedit_ = ev->preeditString();
  viewport()->update(before);
  ev->accept();
}

QVariant TWPCustomRtfEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
  // CaretPixelRect is not const, and this query must be.
  auto* self = const_cast<TWPCustomRtfEdit*>(this);
  const TWPPosition cur = engine_->Cursor;
  switch (query) {
    case Qt::ImEnabled:
      return Editable();
    case Qt::ImCursorRectangle:
      // The rectangle is shifted from viewport to widget coordinates, which the input method
      // expects.
      return QRectF(self->CaretPixelRect().translated(viewport()->pos()));
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition:
      return cur.Offset;
    case Qt::ImAnchorPosition: {
      const TWPPosition a = engine_->SelStart;
      // Offsets are relative to the caret paragraph. An anchor in another paragraph cannot be
      // expressed, so the input method is then shown no selection.
      return engine_->HasSelection() && a.Par == cur.Par ? a.Offset : cur.Offset;
    }
    case Qt::ImSurroundingText:
      // The surrounding text is only the caret paragraph, which matches the paragraph-relative
      // offsets above.
      return cur.Par ? QString::fromStdU32String(std::u32string(cur.Par->Text())) : QString();
    case Qt::ImCurrentSelection:
      return QString::fromStdU32String(edit_->SelectedText());
    case Qt::ImHints:
      return static_cast<int>(Qt::ImhMultiLine);
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

}  // namespace lumaro
