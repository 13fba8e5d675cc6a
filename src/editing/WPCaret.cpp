// Caret movement over paragraphs and their display lines.
#include "editing/WPCaret.h"

#include <algorithm>

#include "editing/WpRtfInp.h"

namespace lumaro {

TParagraph* TWPCaretMover::PrevVisible(TParagraph* p) const {
  for (p = p ? p->Prev() : nullptr; p && e_.IsHiddenPar(p); p = p->Prev()) {
  }
  return p;
}

TParagraph* TWPCaretMover::NextVisible(TParagraph* p) const {
  for (p = p ? p->Next() : nullptr; p && e_.IsHiddenPar(p); p = p->Next()) {
  }
  return p;
}

// At offset 0 the caret jumps to the end of the previous visible paragraph, or stays put at the
// document start. Otherwise it steps back and keeps stepping while it lands on a hidden character.
// Example with text "aXb", X hidden, caret at 2: the offset becomes 1, which is hidden, then 0, so
// one press passes X as well as a.
TWPPosition TWPCaretMover::CharLeft(TWPPosition p) const {
  if (!p.Par) return p;
  // One press passes one visible character: hidden ones go along.
  do {
    if (p.Offset > 0) {
      --p.Offset;
    } else {
      TParagraph* prev = PrevVisible(p.Par);
      if (!prev) return p;
      return {prev, prev->Length()};
    }
  } while (p.Offset > 0 && e_.IsHiddenChar(p.Par, p.Offset));
  return p;
}

// After the step, the first loop skips hidden characters just passed and the second skips hidden
// ones ahead; both stop at Length. Example with "aXb", X hidden, caret at 0: the offset becomes 1,
// 'a' is visible, X at 1 is hidden so it becomes 2, and it stops before 'b'.
TWPPosition TWPCaretMover::CharRight(TWPPosition p) const {
  if (!p.Par) return p;
  if (p.Offset >= p.Par->Length()) {
    TParagraph* next = NextVisible(p.Par);
    return next ? TWPPosition{next, 0} : p;
  }
  ++p.Offset;
  while (p.Offset < p.Par->Length() && e_.IsHiddenChar(p.Par, p.Offset - 1)) ++p.Offset;
  while (p.Offset < p.Par->Length() && e_.IsHiddenChar(p.Par, p.Offset)) ++p.Offset;
  return p;
}

namespace {
bool IsBlank(char32_t c) {
  return c == U' ' || c == U'\t';
}
}  // namespace

// Skips blanks backwards, then one run of characters of the same class (delimiter or not). Example
// with "foo, bar": from 8 it goes to 5, and from 5 it passes the blank and the comma and stops at
// 3. At offset 0 it leaves the paragraph as CharLeft does.
TWPPosition TWPCaretMover::WordLeft(TWPPosition p) const {
  if (!p.Par) return p;
  if (p.Offset == 0) return CharLeft(p);
  const TParagraph* par = p.Par;
  int32_t i = p.Offset;
  while (i > 0 && IsBlank(par->Char(i - 1))) --i;
  if (i > 0) {
    const bool delim = IsWordDelimiter(par->Char(i - 1));
    while (i > 0 && !IsBlank(par->Char(i - 1)) && IsWordDelimiter(par->Char(i - 1)) == delim) --i;
  }
  return {p.Par, i};
}

// The mirror of WordLeft: one run of the same class, then the blanks after it. Only at the
// paragraph end does it cross into the next visible paragraph.
TWPPosition TWPCaretMover::WordRight(TWPPosition p) const {
  if (!p.Par) return p;
  const TParagraph* par = p.Par;
  if (p.Offset >= par->Length()) return CharRight(p);
  int32_t i = p.Offset;
  const int32_t n = par->Length();
  if (!IsBlank(par->Char(i))) {
    const bool delim = IsWordDelimiter(par->Char(i));
    while (i < n && !IsBlank(par->Char(i)) && IsWordDelimiter(par->Char(i)) == delim) ++i;
  }
  while (i < n && IsBlank(par->Char(i))) ++i;
  return {p.Par, i};
}

// The search begins one character past (or before) `p`, so a field starting at `p` is not found
// again. A null paragraph never enters the loop.
TWPPosition TWPCaretMover::Field(TWPPosition p, bool forward) const {
  // A field starts where a run of insert-point characters with one reference begins.
  auto starts = [](const TParagraph* par, int32_t i) {
    const TAttr& a = par->Attr(i);
    if (!a.Has(afsIsInsertpoint)) return false;
    return i == 0 || !par->Attr(i - 1).Has(afsIsInsertpoint) || par->Attr(i - 1).Tag != a.Tag;
  };
  TParagraph* par = p.Par;
  int32_t i = forward ? p.Offset + 1 : p.Offset - 1;
  while (par) {
    if (forward) {
      for (; i < par->Length(); ++i)
        if (starts(par, i)) return {par, i};
      par = NextVisible(par);
      i = 0;
    } else {
      // The min clamps the first backward scan; an empty paragraph gives -1, so it is skipped.
      for (i = std::min(i, par->Length() - 1); i >= 0; --i)
        if (starts(par, i)) return {par, i};
      par = PrevVisible(par);
      i = par ? par->Length() - 1 : 0;
    }
  }
  return p;
}

// An unformatted paragraph has no lines, so the end of its text is used. Example: a line with
// Start 0 and End 6 that is not the last line gives 5.
int32_t TWPCaretMover::LineLastOffset(const TParagraph* par, int32_t line) {
  if (par->LineCount() == 0) return par->Length();
  const TLine& l = par->Line(line);
  int32_t end = l.End();
  const bool last = line + 1 >= par->LineCount();
  if (end > l.Start && (par->Char(end - 1) == U'\n' || !last)) --end;
  return end;
}

// XToChar answers relative to the line start, so Start is added, and the clamp keeps the offset
// within [Start, LineLastOffset].
int32_t TWPCaretMover::OffsetAtX(TParagraph* par, int32_t line, int32_t x) const {
  if (par->LineCount() == 0) return 0;
  const TLine& l = par->Line(line);
  const int32_t last = LineLastOffset(par, line);
  if (x == kWPDesiredXEnd) return last;
  const int32_t off = l.Start + e_.XToChar(par, line, x);
  return std::clamp(off, l.Start, last);
}

// The neighbour paragraph is formatted first so that its LineCount is valid before a line is
// picked in it. The desired x is read but never changed here, so repeated vertical moves keep
// their column.
bool TWPCaretMover::Vertical(int dir) {
  TParagraph* par = e_.Cursor.Par;
  if (!par) return false;
  int32_t line = e_.CaretLine() + dir;
  if (line < 0) {
    par = PrevVisible(par);
    if (!par) return false;
    e_.EnsureFormatted(e_.ParBottom(par));
    line = par->LineCount() - 1;
  } else if (line >= par->LineCount()) {
    par = NextVisible(par);
    if (!par) return false;
    e_.EnsureFormatted(e_.ParBottom(par) + 1);
    line = 0;
  }
  line = std::clamp(line, 0, std::max(0, par->LineCount() - 1));
  const int32_t off = OffsetAtX(par, line, e_.DesiredX());
  const bool atEnd =
      par->LineCount() > 0 && off == par->Line(line).End() && off > par->Line(line).Start;
  e_.SetCaret(par, off, atEnd);
  return true;
}

bool TWPCaretMover::Page(int dir) {
  if (!e_.MoveCaretOnPageUpDown) return false;
  int64_t budget = e_.Settings().WindowHeight;
  if (budget <= 0) budget = e_.Formatter().ToY(e_.Header().PageHeight());
  int64_t sum = 0;
  bool moved = false;
  for (;;) {
    TParagraph* par = e_.Cursor.Par;
    const int32_t line = e_.CaretLine();
    if (!par || par->LineCount() == 0) break;
    const int32_t h = par->Line(line).Height;
    if (moved && sum + h > budget) break;
    // A line starting a page stops the movement (the page boundary is reached).
    if (moved && (par->Line(line).LineFlags & lfPageBreak)) break;
    const TWPCaretPos before = e_.Caret();
    if (!Vertical(dir)) break;
    // An unchanged caret would otherwise loop forever.
    if (e_.Caret() == before) break;
    sum += h;
    moved = true;
  }
  return moved;
}

// Position moves compute `n` and then set the caret and its desired x. Line and page moves return
// directly. Answers false when the position does not change.
bool TWPCaretMover::Step(TWPMove move) {
  TWPPosition c = e_.Cursor;
  if (!c.Par) return false;
  TWPPosition n = c;
  switch (move) {
    case TWPMove::CharLeft:
      n = CharLeft(c);
      break;
    case TWPMove::CharRight:
      n = CharRight(c);
      break;
    case TWPMove::WordLeft:
      n = WordLeft(c);
      break;
    case TWPMove::WordRight:
      n = WordRight(c);
      break;
    case TWPMove::LineUp:
      return Vertical(-1);
    case TWPMove::LineDown:
      return Vertical(1);
    case TWPMove::PageUp:
      return Page(-1);
    case TWPMove::PageDown:
      return Page(1);
    case TWPMove::LineStart: {
      const int32_t line = e_.CaretLine();
      e_.SetCaret(c.Par, c.Par->LineCount() ? c.Par->Line(line).Start : 0);
      e_.SetDesiredX(0);
      return true;
    }
    case TWPMove::LineEnd: {
      const int32_t line = e_.CaretLine();
      int32_t off = c.Par->Length();
      bool atEnd = false;
      if (c.Par->LineCount()) {
        const TLine& l = c.Par->Line(line);
        off = l.End();
        if (off > l.Start && c.Par->Char(off - 1) == U'\n') --off;
        // atEnd is passed only for a line that is not the last and has no trailing line feed,
        // where the offset equals the line's End.
        atEnd = off == l.End() && line + 1 < c.Par->LineCount();
      }
      e_.SetCaret(c.Par, off, atEnd);
      e_.SetDesiredX(kWPDesiredXEnd);
      return true;
    }
    case TWPMove::ParStart:
      n = {c.Par, 0};
      break;
    case TWPMove::ParEnd:
      n = {c.Par, c.Par->Length()};
      break;
    case TWPMove::DocStart:
      n = {e_.Active().First(), 0};
      break;
    case TWPMove::DocEnd: {
      TParagraph* last = e_.Active().Last();
      n = {last, last ? last->Length() : 0};
      break;
    }
    case TWPMove::PrevField:
    case TWPMove::NextField:
      n = Field(c, move == TWPMove::NextField);
      break;
    case TWPMove::SelectionStart:
    case TWPMove::SelectionEnd: {
      TWPPosition a, b;
      if (!e_.SelectionBounds(a, b)) return false;
      n = move == TWPMove::SelectionStart ? a : b;
      break;
    }
  }
  if (n == c) return false;
  e_.SetCaret(n.Par, n.Offset);
  // An unformatted paragraph has no line to measure, so the desired x is kept.
  if (n.Par->LineCount()) {
    const int32_t line = e_.CaretLine();
    e_.SetDesiredX(e_.CharToX(n.Par, line, n.Offset - n.Par->Line(line).Start));
  }
  return true;
}

}  // namespace lumaro
