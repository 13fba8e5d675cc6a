// The editing engine's typing: inserting text, deleting, splitting and joining paragraphs.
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
// typing

namespace {

// Returns true in a protected paragraph, or between two protected characters. At offset 0 and at
// the paragraph end only the paragraph flag counts, so text may go in at the edge of a protected
// run.
bool Protected(const TWPRTFTextInput& e, const TParagraph* par, int32_t off) {
  if (par->Flags & pfProtected) return true;
  if (off > 0 && off < par->Length() && par->Attr(off - 1).Has(afsProtected) &&
      par->Attr(off).Has(afsProtected))
    return true;
  return false;
}

}  // namespace

// Scans back to the nearest marker and then forward to the next one. With markers written as [ and
// ], offsets 2 to 4 in a[bc]d are inside and offsets 1 and 5 are outside.
bool TWPRTFTextInput::InEditField(const TParagraph& par, int32_t offset) {
  offset = std::clamp(offset, 0, par.Length());
  bool open = false;
  for (int32_t i = offset - 1; i >= 0 && !open; --i) {
    if (par.Char(i) == kEditFieldEnd) return false;
    open = par.Char(i) == kEditFieldStart;
  }
  if (!open) return false;
  for (int32_t i = offset; i < par.Length(); ++i) {
    if (par.Char(i) == kEditFieldStart) return false;
    if (par.Char(i) == kEditFieldEnd) return true;
  }
  return false;
}

bool TWPRTFTextInput::MayDeleteInField(const TParagraph* par, int32_t from, int32_t to) const {
  // Both ends must lie in a field and no marker may lie between them, so a deletion never removes
  // or crosses a field boundary.
  if (!par || from > to || !InEditField(*par, from) || !InEditField(*par, to)) return false;
  for (int32_t i = from; i < to; ++i)
    if (par->Char(i) == kEditFieldStart || par->Char(i) == kEditFieldEnd) return false;
  return true;
}

bool TWPRTFTextInput::FieldKeyAllowed(char32_t c) const {
  // Markers, Enter (13) and page break (12) are always refused here.
  if (c == kEditFieldStart || c == kEditFieldEnd || c == 13 || c == 12) return false;
  TWPPosition a, b;
  // Typing replaces the selection, so the selection must be deletable inside one field.
  if (SelectionBounds(a, b)) return a.Par == b.Par && MayDeleteInField(a.Par, a.Offset, b.Offset);
  if (cellSelection_) return false;
  if (c == 8 || c == 127) return true;  // the keys check what they delete
  return Cursor.Par && InEditField(*Cursor.Par, Cursor.Offset);
}

void TWPRTFTextInput::KeepCaretInField(TWPPosition before, bool forward) {
  // A caret already inside a field stays put.
  if (!Cursor.Par || InEditField(*Cursor.Par, Cursor.Offset)) return;
  // The nearest field in the direction of the move: behind the next start
  // marker, or before the previous end marker.
  auto search = [&](bool ahead) -> TWPPosition {
    TParagraph* p = Cursor.Par;
    int32_t i = Cursor.Offset;
    while (p) {
      if (ahead) {
        for (; i < p->Length(); ++i)
          if (p->Char(i) == kEditFieldStart && InEditField(*p, i + 1)) return {p, i + 1};
        p = p->Next();
        i = 0;
      } else {
        // The backward scan starts at the character before i, clamped to the paragraph length.
        for (i = std::min(i, p->Length()) - 1; i >= 0; --i)
          if (p->Char(i) == kEditFieldEnd && InEditField(*p, i)) return {p, i};
        p = p->Prev();
        i = p ? p->Length() : 0;
      }
    }
    return {};
  };
  // Preference order: the nearest field in the direction of the move, then the position before the
  // move if it was in a field, then the nearest field the other way. With none of these, the caret
  // stays.
  TWPPosition to = search(forward);
  if (!to.Par && before.Par && InEditField(*before.Par, before.Offset)) to = before;
  if (!to.Par) to = search(!forward);
  if (to.Par) SetCaret(to.Par, to.Offset);
}

TWPRepaint TWPRTFTextInput::InputString(std::u32string_view text) {
  if (text.empty()) return {};
  // Without a caret, typing starts at the start of the active chain.
  if (!Cursor.Par) SetCaret(Active().First(), 0);
  if (ObjectDeletionRefused()) {
    // The object stays: deleting keys do nothing, text goes in behind it.
    if (text.find_first_not_of(U"\b\x7f") == std::u32string_view::npos) return {};
    // The caret moves behind the object (the later end) and the selection is dropped, so the text
    // goes in after the object.
    TWPPosition a, b;
    SelectionBounds(a, b);
    RemoveSelection();
    SetCaret(b.Par, b.Offset);
  }
  // The whole string is one undoable step. Keys are handled one at a time, and runs of plain
  // characters are inserted together.
  return RunEdit(wpuaInput, [&]() -> TWPRepaint {
    TWPEditOperations ops(*this);
    TWPRepaint r;
    size_t i = 0;
    while (i < text.size()) {
      const char32_t c = text[i];
      // Characters not allowed in field-only mode are skipped one by one.
      if (EditFieldsOnly && !FieldKeyAllowed(c)) {
        ++i;
        continue;
      }
      // A selection is deleted first. A following backspace or delete key is used up by that
      // deletion.
      if (HasSelection() || cellSelection_) {
        DeleteSelectionCore(r);
        if (c == 8 || c == 127) {
          ++i;
          continue;
        }
      }
      TParagraph* par = Cursor.Par;
      if (c == 8) {
        r.Merge(Backspace(ops));
        ++i;
      } else if (c == 127) {
        r.Merge(DeleteKey(ops));
        ++i;
      } else if (c == 12) {
        r.Merge(PageBreak(ops));
        ++i;
      } else if (c == 13 && !(par->IsCell() && !(par == Active().First() && Cursor.Offset == 0))) {
        r.Merge(Enter(ops));
        ++i;
      } else {
        // A run of plain characters goes in at once (a cell turns Enter into
        // a line break).
        std::u32string run;
        while (i < text.size()) {
          char32_t ch = text[i];
          if (ch == 8 || ch == 127 || ch == 12 || ch == 0) break;
          if (EditFieldsOnly && (ch == kEditFieldStart || ch == kEditFieldEnd || ch == 13)) break;
          if (ch == 13) {
            if (!par->IsCell()) break;
            ch = U'\n';
          }
          run.push_back(ch);
          ++i;
        }
        if (run.empty()) {
          ++i;  // a NUL is never inserted
          continue;
        }
        // One unit of MaxLength is kept back. For example, MaxLength 100 and TextLength 97 leave
        // room 2, so a run of 5 is cut to 2. With no room the run is dropped.
        if (MaxLength > 0) {
          const int64_t room = MaxLength - 1 - TextLength();
          if (room <= 0) continue;
          if (static_cast<int64_t>(run.size()) > room) run.resize(static_cast<size_t>(room));
        }
        // A protected position, a refusal from Protection, or a caret outside a field drops the
        // run. Its characters are already consumed.
        if (Protected(*this, par, Cursor.Offset) ||
            (Protection && !Protection->MayInsert(*par, Cursor.Offset)) ||
            (EditFieldsOnly && !InEditField(*par, Cursor.Offset)))
          continue;
        // The current attribute loses its object, insert point and spelling marks, and also hidden
        // unless hidden text is shown. The Tag is cleared for object and insert-point attributes.
        TAttr a = CurAttr;
        if (a.Has(afsIsInsertpoint | afsIsObject)) a.Tag = 0;
        a.Style &= ~(afsIsInsertpoint | afsIsObject | afsMisSpelled | afsWasChecked);
        if (!ShowHiddenText) a.Style &= ~afsHidden;
        // The last argument is true when not inserting, which means the run overwrites. The
        // returned offset becomes the caret offset.
        const int32_t off = ops.InsertChars(Cursor, run, InternAttr(a), !Inserting());
        Cursor.Offset = off;
        caretAtLineEnd_ = false;
        if (OnEditStep) OnEditStep("insert");
        r.Merge(Reformat(par));
      }
      if (OnEditStep) OnEditStep("key");
    }
    r.CaretMoved = true;
    if (r.Code == 0 && !r.Empty()) r.Code = 1;
    return r;
  });
}

void TWPRTFTextInput::DeleteSelectionCore(TWPRepaint& r) {
  TWPEditOperations ops(*this);
  // With a cell selection, each selected cell is emptied but kept, and the caret goes to the first
  // cell.
  if (cellSelection_) {
    const std::vector<TParagraph*> cells = SelectedCells(*this);
    for (TParagraph* p : cells) ops.DeleteRange({p, 0}, {p, p->Length()});
    ClearCellSelection(*this);
    cellSelection_ = false;
    ClearSelection();
    anchor_ = false;
    if (!cells.empty()) {
      SetCaret(cells.front(), 0);
      r.Merge(ReformatMany(cells.front(), cells.back()));
    }
    return;
  }
  TWPPosition a, b;
  if (!SelectionBounds(a, b)) return;
  // Whether the deletion spans paragraphs is taken before the selection is cleared.
  const bool multi = a.Par != b.Par;
  ClearSelection();
  anchor_ = false;
  const TWPPosition at = ops.DeleteRange(a, b);
  if (OnEditStep) OnEditStep("delete");
  SetCaret(at.Par, at.Offset);
  if (multi) {
    // Cells keep their paragraphs: format up to the former end.
    TParagraph* last = at.Par;
    // Formatting runs from the caret's paragraph over the following paragraphs still flagged
    // pfReformat.
    for (TParagraph* p = at.Par; p && (p->Flags & pfReformat); p = p->Next()) last = p;
    r.Merge(ReformatMany(at.Par, last));
  } else {
    r.Merge(Reformat(at.Par));
  }
}

bool TWPRTFTextInput::DeleteSelection() {
  // Refused when nothing is selected, or when a selected object may not be deleted.
  if ((!HasSelection() && !cellSelection_) || ObjectDeletionRefused()) return false;
  const TWPRepaint r = RunEdit(wpuaDeletion, [&] {
    TWPRepaint rr;
    DeleteSelectionCore(rr);
    // The code is at least 1, so a deletion with nothing to repaint still counts as done.
    if (rr.Code == 0) rr.Code = 1;
    return rr;
  });
  return r.Code > 0 && LastError.empty();
}

TParagraph* TWPRTFTextInput::VisibleNext(TParagraph* par) const {
  TParagraph* p = par ? par->Next() : nullptr;
  while (p && IsHiddenPar(p) && !p->IsCell()) p = p->Next();
  return p;
}

TParagraph* TWPRTFTextInput::VisiblePrev(TParagraph* par) const {
  TParagraph* p = par ? par->Prev() : nullptr;
  while (p && IsHiddenPar(p) && !p->IsCell()) p = p->Prev();
  return p;
}

TWPRepaint TWPRTFTextInput::Backspace(TWPEditOperations& ops) {
  TParagraph* par = Cursor.Par;
  if (Cursor.Offset > 0) {
    TWPCaretMover mover(*this);
    const TWPPosition left = mover.CharLeft(Cursor);
    // Refused only when the character left of the caret is protected and either the paragraph or
    // the character before it is protected too. At offset 1 in an unprotected paragraph it never
    // refuses.
    if (Protected(*this, par, Cursor.Offset - 1) && par->Attr(Cursor.Offset - 1).Has(afsProtected))
      return {};
    if (EditFieldsOnly && !MayDeleteInField(par, left.Offset, Cursor.Offset)) return {};
    const TWPPosition at = ops.DeleteRange(left, Cursor);
    SetCaret(at.Par, at.Offset);
    return Reformat(par);
  }
  // At a paragraph start in field-only mode nothing happens.
  if (EditFieldsOnly) return {};
  if (par->NumberStyle != 0) {
    // At the start of a numbered paragraph the numbering goes first, with its
    // hanging indent unless automatic hanging indents are off.
    UndoLink().RecordChange(par, wpuParAttrsAndCell, wpuaDelete);
    par->NumberStyle = 0;
    par->NumberLevel = 0;
    if (par->IndentFirst < 0 && !(EditOptions & wpNoAutomaticHangingBulletsAndNumbers))
      par->IndentFirst = 0;
    par->MarkReformat();
    Renumber(*this);
    if (OnUpdateParAttr) OnUpdateParAttr(par);
    setMode_->Force();
    TWPRepaint r = Reformat(par);
    // Removing a number renumbers the list, so the repaint reaches the document end.
    r.Code = 3;
    r.Add(ParTop(par), DocumentHeight());
    return r;
  }
  // Hidden paragraphs before this one are passed over.
  TParagraph* prev = VisiblePrev(par);
  // No join happens across a cell boundary or without an earlier visible paragraph.
  if (!prev || prev->IsCell() || par->IsCell()) return {};
  // The old length of prev is where the caret lands after the join.
  const int32_t len = prev->Length();
  if (!JoinPars(ops, prev, par)) return {};
  if (OnEditStep) OnEditStep("join");
  SetCaret(prev, len);
  TWPRepaint r = Reformat(prev);
  r.Code = 3;
  r.Add(ParTop(prev), std::max(DocumentHeight(), ParBottom(prev)));
  return r;
}

bool TWPRTFTextInput::JoinPars(TWPEditOperations& ops, TParagraph* into, TParagraph* from) {
  // The destructor resets joinPagination_ on every exit, including a false return or an exception.
  struct Scope {
    bool& flag;
    ~Scope() { flag = false; }
  } scope{joinPagination_};
  joinPagination_ = true;
  if (!ops.JoinInto(into, from)) return false;
  // Unknown laid-out height: the reformat answers code 3 and paginates from here.
  into->MarkReformat();
  return true;
}

TWPRepaint TWPRTFTextInput::DeleteKey(TWPEditOperations& ops) {
  TParagraph* par = Cursor.Par;
  if (Cursor.Offset < par->Length()) {
    if (par->Attr(Cursor.Offset).Has(afsProtected) || (par->Flags & pfProtected)) return {};
    TWPCaretMover mover(*this);
    TWPPosition right = mover.CharRight(Cursor);
    // A move that leaves the paragraph is cut at the paragraph end.
    if (right.Par != par) right = {par, par->Length()};
    if (EditFieldsOnly && !MayDeleteInField(par, Cursor.Offset, right.Offset)) return {};
    ops.DeleteRange(Cursor, right);
    return Reformat(par);
  }
  if (EditFieldsOnly) return {};
  // Hidden paragraphs behind this one are passed over.
  TParagraph* next = VisibleNext(par);
  if (!next) return {};
  // Delete before a table moves the caret into its first cell instead of joining.
  if (next->IsCell() && !par->IsCell()) {
    SetCaret(next, 0);
    TWPRepaint r;
    r.CaretMoved = true;
    return r;
  }
  // The last line is empty when the paragraph is empty or ends in a line break.
  const bool emptyLastLine = par->Empty() || par->Char(par->Length() - 1) == U'\n';
  if ((EditOptions & wpDontJoinParsWithDifferentStyles) && emptyLastLine &&
      next->StyleNr != par->StyleNr) {
    // Not joined: the empty paragraph loses its own look instead.
    UndoLink().RecordChange(par, wpuParAttrsAndCell, wpuaDelete);
    par->Border = TWPBorder{};
    par->ParShading = 0;
    par->ParColor = 0;
    par->NumberStyle = 0;
    par->NumberLevel = 0;
    par->TabSet = TWPTabSet{};
    par->MarkReformat();
    Renumber(*this);
    if (OnUpdateParAttr) OnUpdateParAttr(par);
    setMode_->Force();
    TWPRepaint r = Reformat(par);
    r.Code = 3;
    r.Add(ParTop(par), DocumentHeight());
    return r;
  }
  if (!JoinPars(ops, par, next)) return {};
  if (OnEditStep) OnEditStep("join");
  TWPRepaint r = Reformat(par);
  r.Code = 3;
  r.Add(ParTop(par), std::max(DocumentHeight(), ParBottom(par)));
  return r;
}

TWPRepaint TWPRTFTextInput::Enter(TWPEditOperations& ops, TParFlags newFlags) {
  TParagraph* par = Cursor.Par;
  // Refused when two more units would reach MaxLength. For example, MaxLength 100 and TextLength
  // 98 refuse.
  if (MaxLength > 0 && TextLength() + 2 >= MaxLength) return {};
  // A plain Enter at the very start inserts a paragraph before the first one, and the caret stays
  // at the start of par.
  if (par == Active().First() && Cursor.Offset == 0 && newFlags == 0) {
    TParagraph* p = ops.InsertBeforeFirst();
    SetCaret(par, 0);
    FormatParagraph(p, false);
    TWPRepaint r = Reformat(par);
    r.Code = 3;
    r.Add(0, std::max(DocumentHeight(), ParBottom(par)));
    return r;
  }
  TParagraph* p = ops.Split(Cursor, newFlags);
  if (OnEditStep) OnEditStep("split");
  // A new empty paragraph follows its style's next style.
  if (p->Empty() && StyleLink.Collection() && p->StyleNr > 0)
    StyleLink.Collection()->ApplyNextStyle(*this, *p);
  // Only a numbered new paragraph triggers renumbering.
  if (p->NumberStyle != 0) Renumber(*this);
  SetCaret(p, 0);
  if (OnNewParCreated) OnNewParCreated();
  // The old paragraph is formatted directly. The new one goes through Reformat to get the repaint
  // band.
  FormatParagraph(par, false);
  TWPRepaint r = Reformat(p);
  r.Code = 3;
  r.Add(ParTop(par), std::max(DocumentHeight(), ParBottom(p)));
  return r;
}

TWPRepaint TWPRTFTextInput::PageBreak(TWPEditOperations& ops) {
  TParagraph* par = Cursor.Par;
  // In a cell the flag on the row's first cell is toggled, so a second page break removes it.
  if (par->IsCell()) {
    TParagraph* first = RowFirstCell(par);
    UndoLink().RecordChange(first, wpuParAttrsAndCell, wpuaInput);
    first->Flags ^= pfPageBreak;
    first->MarkReformat();
    TWPRepaint r = Reformat(first);
    r.Code = 3;
    Paginate();
    r.Add(ParTop(first), DocumentHeight());
    return r;
  }
  // A space goes in first, so the split at offset 1 leaves it in the old paragraph instead of
  // inserting before the first paragraph or splitting at offset 0.
  if (Cursor.Offset == 0 && (par == Active().First() || (par->Flags & pfPageBreak))) {
    ops.InsertChars(Cursor, U" ", InternAttr(CurAttr), false);
    Cursor.Offset = 1;
  }
  return Enter(ops, pfPageBreak);
}

}  // namespace lumaro
