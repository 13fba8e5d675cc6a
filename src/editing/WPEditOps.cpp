// Edit operations on paragraphs with their undo records.
#include "editing/WPEditOps.h"

#include <algorithm>
#include <unordered_map>

#include "editing/WpRtfInp.h"
#include "model/WPAttrTable.h"
#include "model/WPDocumentUndo.h"
#include "model/WPNalvetUndo.h"
#include "model/WPObj.h"
#include "model/WPTables.h"
#include "model/WPTextObj.h"
#include "model/WPUndoMan.h"

namespace lumaro {

namespace {
// The model marks a paragraph for formatting when its text changes. A
// paragraph that was laid out keeps its line tops (the model adjusts the line
// ranges), so it is left unmarked: the engine formats it at once and the
// layout then compares the new height with the laid-out one instead of
// treating it as unknown and paginating everything behind it.
void KeepLaidOut(TParagraph* par, bool laidOut) {
  if (laidOut && par->LineCount() > 0)
    par->Flags &= ~pfReformat;
  else
    par->MarkReformat();
}

// Bits whose Tag points into a document's own lists.
constexpr WrtStyle kListBits = afsIsObject | afsIsInsertpoint | afsBookmark | afsIsFootnote;
}  // namespace

int32_t TWPEditOperations::InsertChars(TWPPosition at, std::u32string_view text, uint32_t attrIndex,
                                       bool overwrite) {
  TParagraph* par = at.Par;
  const int32_t off = std::clamp(at.Offset, 0, par->Length());
  const int32_t n = static_cast<int32_t>(text.size());
  e_.UndoLink().RecordChange(par, wpuText, wpuaInput);
  const bool laidOut = !(par->Flags & pfReformat);
  if (overwrite) {
    int32_t k = 0;
    // Overwriting stops at a line feed, the paragraph end and an edit field's
    // end marker.
    while (k < n && off + k < par->Length() && par->Char(off + k) != U'\n' &&
           !(e_.EditFieldsOnly && par->Char(off + k) == kEditFieldEnd)) {
      Release(par, off + k, off + k + 1);
      par->ReplaceChar(off + k, text[static_cast<size_t>(k)], attrIndex);
      ++k;
    }
    if (k < n) par->Insert(off + k, text.substr(static_cast<size_t>(k)), attrIndex);
  } else {
    par->Insert(off, text, attrIndex);
  }
  KeepLaidOut(par, laidOut);
  return off + n;
}

TWPPosition TWPEditOperations::DeleteRange(TWPPosition a, TWPPosition b) {
  TWPDocumentUndo& undo = e_.UndoLink();
  if (a.Par == b.Par) {
    if (b.Offset > a.Offset) {
      undo.RecordChange(a.Par, wpuText, wpuaDelete);
      Release(a.Par, a.Offset, b.Offset);
      const bool laidOut = !(a.Par->Flags & pfReformat);
      a.Par->Erase(a.Offset, b.Offset - a.Offset);
      KeepLaidOut(a.Par, laidOut);
    }
    return a;
  }
  bool cells = false;
  for (TParagraph* p = a.Par; p; p = p->Next()) {
    if (p->IsCell()) cells = true;
    if (p == b.Par) break;
  }
  if (cells) {
    // Table structure stays: every touched paragraph only loses its text.
    for (TParagraph* p = a.Par;; p = p->Next()) {
      const int32_t from = p == a.Par ? a.Offset : 0;
      const int32_t to = p == b.Par ? b.Offset : p->Length();
      if (to > from) {
        undo.RecordChange(p, wpuText, wpuaDelete);
        Release(p, from, to);
        p->Erase(from, to - from);
        p->MarkReformat();
      }
      if (p == b.Par) break;
    }
    return a;
  }
  const int32_t count = b.Par->SeqNr - a.Par->SeqNr;
  undo.RecordChange(a.Par, wpuText, wpuaDelete);
  undo.RecordRange(a.Par->Next(), count, wpuDeletedPar, wpuaDelete);
  TParagraph* first = a.Par;
  // The characters that go let their objects go; the tail of the last
  // paragraph moves into the first and keeps its references.
  Release(first, a.Offset, first->Length());
  for (TParagraph* p = first->Next(); p && p != b.Par; p = p->Next()) Release(p, 0, p->Length());
  Release(b.Par, 0, b.Offset);
  first->Erase(a.Offset, first->Length() - a.Offset);
  const int32_t tail = b.Par->Length() - b.Offset;
  if (tail > 0)
    first->Insert(a.Offset, b.Par->Text(b.Offset, tail), b.Par->AttrIndexes() + b.Offset);
  first->SetEndAttrIndex(b.Par->EndAttrIndex());
  e_.RemoveParagraphs(first->SeqNr + 1, count);
  first->ResetLines();
  first->MarkReformat();
  return a;
}

TParagraph* TWPEditOperations::Split(TWPPosition at, TParFlags newFlags) {
  TWPDocumentUndo& undo = e_.UndoLink();
  undo.RecordChange(at.Par, wpuText, wpuaInput);
  TParagraph* p = e_.SplitParagraph(at.Par, at.Offset);
  // A new empty paragraph takes the writing attribute as its own.
  if (p->Empty()) p->SetEndAttr(e_.CurAttr);
  p->Flags = (p->Flags & ~(pfPageBreak | pfCellSelected)) | newFlags;
  at.Par->MarkReformat();
  p->MarkReformat();
  undo.RecordChange(p, wpuInsertedPar, wpuaInput);
  return p;
}

TParagraph* TWPEditOperations::InsertBeforeFirst() {
  TParagraph* first = e_.Active().First();
  TParagraph* after = nullptr;
  e_.NewParagraph(after);
  TParagraph* p = after;
  p->IndentFirst = first->IndentFirst;
  p->IndentLeft = first->IndentLeft;
  p->IndentRight = first->IndentRight;
  p->SpaceBefore = first->SpaceBefore;
  p->SpaceAfter = first->SpaceAfter;
  p->SpaceBetween = first->SpaceBetween;
  p->Flags |= first->Flags & pfMultSpace;
  p->TabSet = first->TabSet;
  p->Alignment = first->Alignment;
  p->ParId = first->ParId;
  p->SetEndAttr(e_.CurAttr);
  p->MarkReformat();
  e_.UndoLink().RecordChange(p, wpuInsertedPar, wpuaInput);
  return p;
}

bool TWPEditOperations::JoinNext(TParagraph* par) {
  TParagraph* next = par ? par->Next() : nullptr;
  if (!next || par->IsCell() || next->IsCell()) return false;
  TWPDocumentUndo& undo = e_.UndoLink();
  undo.RecordChange(par, wpuText, wpuaDelete);
  undo.RecordChange(next, wpuDeletedPar, wpuaDelete);
  e_.JoinWithNext(par);
  par->MarkReformat();
  return true;
}

bool TWPEditOperations::JoinInto(TParagraph* into, TParagraph* from) {
  if (!into || !from || into == from || into->IsCell() || from->IsCell()) return false;
  if (from->SeqNr == into->SeqNr + 1) return JoinNext(into);
  TWPDocumentUndo& undo = e_.UndoLink();
  undo.RecordChange(into, wpuText, wpuaDelete);
  undo.RecordChange(from, wpuDeletedPar, wpuaDelete);
  // The characters move; their object references go with them.
  into->Insert(into->Length(), from->Text(), from->AttrIndexes());
  e_.RemoveParagraphs(from->SeqNr, 1);
  into->ResetLines();
  into->MarkReformat();
  return true;
}

void TWPEditOperations::Release(TParagraph* par, int32_t from, int32_t to) {
  if (par && to > from) ReleaseObjectRefs(e_.ObjectRefs, *par, from, to - from);
}

uint32_t TWPEditOperations::MapAttr(TWPRTFText& fragment, uint32_t index,
                                    std::vector<int64_t>& cache) {
  if (index < cache.size() && cache[index] >= 0) return static_cast<uint32_t>(cache[index]);
  TAttr a = AttrOf(index);
  // Fonts and colours are indexes into the fragment's tables: look them up by
  // name and value in this document's tables.
  const std::string& name = fragment.Header().Font(a.Font).Name;
  if (!name.empty()) {
    const int nr = e_.Header().FindFont(name, fragment.Header().Font(a.Font).Charset);
    a.Font = static_cast<uint8_t>(std::clamp(nr, 0, 255));
  }
  if (a.Color)
    a.Color = static_cast<uint8_t>(e_.Header().ColorIndex(fragment.Header().ColorOf(a.Color)));
  if (a.BGColor)
    a.BGColor = static_cast<uint8_t>(e_.Header().ColorIndex(fragment.Header().ColorOf(a.BGColor)));
  // References into the fragment's lists do not carry over (objects are
  // copied one by one, see FragmentMap::Char).
  if (a.Has(kListBits | afsHyperLink)) a.Tag = 0;
  a.Style &= ~kListBits;
  const uint32_t mapped = InternAttr(a);
  if (index >= cache.size()) cache.resize(index + 1, -1);
  cache[index] = mapped;
  return mapped;
}

namespace {

constexpr TParFlags kCellFlags =
    pfCell | pfCellPrev | pfCellNext | pfMergeStart | pfMergeEnd | pfCellVCenter | pfCellVBottom;

// One paragraph of a fragment, translated into the target document: mapped
// attributes and format, the object characters holding new references.
struct PastedPar {
  const TParagraph* Src = nullptr;
  std::u32string Text;
  std::vector<uint32_t> Attrs;
  uint32_t EndAttr = 0;
  TWPParFormat Format;
  bool Cell = false;
  int32_t TableNr = 0;  // the target's table (cells only)
  bool Empty() const { return Text.empty(); }
};

}  // namespace

TWPPosition TWPEditOperations::InsertFragment(TWPRTFText& fragment, TWPPosition at,
                                              TWPClipboardOptions options, TFragmentMode mode) {
  TWPParagraphChain& src = fragment.Body();
  TParagraph* par = at.Par;
  if (!par || src.Empty()) return at;
  const bool inCell = par->IsCell();
  std::vector<int64_t> cache;
  std::unordered_map<int32_t, int32_t> numbers, tables;

  // Numbering styles: the same definition in this document, added when missing.
  auto numberStyle = [&](int32_t n) -> int32_t {
    if (n <= 0) return n;  // 0 none; negative: outline group 1 of any document
    auto it = numbers.find(n);
    if (it != numbers.end()) return it->second;
    int32_t mapped = 0;
    if (const TWPRTFNumberingStyle* s = fragment.NumberStyles.Find(n))
      mapped =
          e_.NumberStyles.FindOrAddNumberStyle(s->Style, s->TextB, s->LevelInGroup, s->Group,
                                               s->UsePrev, s->Size, s->Indent, s->Font, s->TextA);
    numbers.emplace(n, mapped);
    return mapped;
  };
  // Tables: every table of the fragment becomes a new table here.
  auto tableNr = [&](int32_t n) -> int32_t {
    auto it = tables.find(n);
    if (it != tables.end()) return it->second;
    const auto* t = dynamic_cast<const TWPTable*>(fragment.Tables.Find(n));
    const int32_t mapped =
        t ? AddTable(e_, t->Name, t->Extra, t->LeftIndent, t->RightIndent, t->Value)
          : AddTable(e_, "", "", 0, 0, 0);
    tables.emplace(n, mapped);
    return mapped;
  };
  // A character's attribute; object characters get a reference of their own
  // to a copy of the object. Answers false for characters that are left out.
  auto charAttr = [&](const TParagraph& p, int32_t i, uint32_t& out) -> bool {
    const TAttr& a = p.Attr(i);
    if (!a.Has(afsIsObject)) {
      out = MapAttr(fragment, p.AttrIndex(i), cache);
      return true;
    }
    const TTextObj* ref = fragment.ObjectRefs.Ref(a.Tag);
    // Codes (bookmarks, spans) name places of the fragment: left out.
    if (!ref || !ref->Obj || ref->IsPaired()) return false;
    std::shared_ptr<TWPObject> obj = CloneObject(*ref->Obj, &e_);
    if (!obj) return false;
    obj->SetReference(nullptr);
    TTextObj* mine = e_.ObjectRefs.AddForObject(std::move(obj));
    if (!mine) return false;
    mine->ObjType = ref->ObjType;
    mine->SubType = ref->SubType;
    mine->PlaceValue = ref->PlaceValue;
    mine->ObjText = ref->ObjText;
    mine->WidthTW = ref->WidthTW;
    mine->HeightTW = ref->HeightTW;
    mine->PlaceMode = ref->PlaceMode;
    mine->Wrap = ref->Wrap;
    mine->RelX = ref->RelX;
    mine->RelY = ref->RelY;
    TAttr m = AttrOf(MapAttr(fragment, p.AttrIndex(i), cache));
    m.Style |= afsIsObject;
    m.Tag = mine->Id;
    out = InternAttr(m);
    return true;
  };

  std::vector<PastedPar> parts;
  for (const TParagraph* p = src.First(); p; p = p->Next()) {
    PastedPar part;
    part.Src = p;
    for (int32_t i = 0; i < p->Length(); ++i) {
      const char32_t c = p->Char(i);
      if (mode == TFragmentMode::Inline && (c == kEditFieldStart || c == kEditFieldEnd)) continue;
      uint32_t a = 0;
      if (!charAttr(*p, i, a)) continue;
      part.Text.push_back(c);
      part.Attrs.push_back(a);
    }
    part.EndAttr = MapAttr(fragment, p->EndAttrIndex(), cache);
    part.Cell = p->IsCell();
    TWPParFormat f = p->Format();
    f.Flags &= ~(pfCellSelected | pfReformat | pfOutlineHidden | pfOutlineCollapsed);
    if (!part.Cell) f.Flags &= ~kCellFlags;
    f.NumberStyle = numberStyle(f.NumberStyle);
    if (f.NumberStyle == 0) f.NumberLevel = 0;
    f.StyleNr = f.StyleNr > 0 ? e_.StyleNumber(fragment.StyleNameOf(f.StyleNr)) : 0;
    if (!part.Cell) {
      // Plain paragraphs take the look of the place they go to unless asked
      // to keep their own.
      if (!(options & wpcoPreserveIndents)) {
        f.IndentFirst = par->IndentFirst;
        f.IndentLeft = par->IndentLeft;
        f.IndentRight = par->IndentRight;
      }
      if (!(options & wpcoPreserveBorders)) f.Border = par->Border;
      if (!(options & wpcoPreserveShading)) {
        f.ParShading = par->ParShading;
        f.ParColor = par->ParColor;
      }
    }
    part.Format = f;
    parts.push_back(std::move(part));
  }
  if (parts.empty()) return at;

  TWPDocumentUndo& undo = e_.UndoLink();
  auto make = [&](PastedPar& part) {
    auto p = e_.CreateParagraph();
    p->SetFormat(part.Format);
    if (part.Cell) {
      p->Cell = part.Src->Cell ? std::make_unique<TWPCell>(*part.Src->Cell) : nullptr;
      const int32_t nr =
          part.TableNr ? part.TableNr : tableNr(part.Src->Cell ? part.Src->Cell->TableNr : 0);
      e_.GetCell(p.get()).TableNr = nr;
    }
    p->Insert(0, part.Text, part.Attrs.data());
    p->SetEndAttrIndex(part.EndAttr);
    p->ResetLines();
    p->MarkReformat();
    return p;
  };
  auto insertInline = [&](const std::u32string& text, const std::vector<uint32_t>& attrs) {
    if (text.empty()) return at;
    undo.RecordChange(par, wpuText, wpuaPaste);
    par->Insert(at.Offset, text, attrs.data());
    par->MarkReformat();
    return TWPPosition{par, at.Offset + static_cast<int32_t>(text.size())};
  };

  // Leading and trailing empty paragraphs around a table copy carry nothing
  // when the table goes into a table.
  size_t from = 0, to = parts.size();
  if (inCell && mode == TFragmentMode::Structure) {
    while (from < to && !parts[from].Cell && parts[from].Empty()) ++from;
    while (to > from && !parts[to - 1].Cell && parts[to - 1].Empty()) --to;
    const bool rows = from < to && std::all_of(parts.begin() + static_cast<ptrdiff_t>(from),
                                               parts.begin() + static_cast<ptrdiff_t>(to),
                                               [](const PastedPar& p) { return p.Cell; });
    // One row of fewer cells than the caret's row (some cells of a row) fills
    // the caret's cell and those to its right, when it fits: their text is
    // replaced, as in other word processors.
    const int32_t n = static_cast<int32_t>(to - from);
    const int32_t column = CellIndex(par);
    const int32_t rowCells = CellIndex(RowLastCell(par)) + 1;
    bool oneRow = rows;
    for (size_t k = from + 1; oneRow && k < to; ++k)
      oneRow = (parts[k].Format.Flags & pfCellPrev) != 0;
    if (oneRow && n < rowCells && column + n <= rowCells) {
      TParagraph* cell = par;
      for (size_t k = from; k < to; ++k) {
        if (k > from) cell = CellInRow(par, column + static_cast<int32_t>(k - from));
        undo.RecordChange(cell, wpuText, wpuaPaste);
        Release(cell, 0, cell->Length());
        cell->Erase(0, cell->Length());
        cell->Insert(0, parts[k].Text, parts[k].Attrs.data());
        cell->SetEndAttrIndex(parts[k].EndAttr);
        cell->ResetLines();
        cell->MarkReformat();
      }
      return {cell, cell->Length()};
    }
    if (rows) {
      // Whole rows become rows of this table above the caret's row.
      TParagraph* rowStart = RowFirstCell(par);
      const int32_t table = par->Cell ? par->Cell->TableNr : 0;
      const int32_t first = rowStart->SeqNr;
      for (size_t k = from; k < to; ++k) {
        parts[k].TableNr = table;
        e_.Active().InsertAt(first + static_cast<int32_t>(k - from), make(parts[k]));
      }
      undo.RecordRange(e_.Active().At(first), static_cast<int32_t>(to - from), wpuInsertedPar,
                       wpuaPaste);
      return at;
    }
  }
  if (inCell || mode == TFragmentMode::Inline || (parts.size() == 1 && !parts[0].Cell)) {
    // One run of text: cells of a row apart by tabs, everything else by line feeds.
    std::u32string text;
    std::vector<uint32_t> attrs;
    for (size_t k = from; k < to; ++k) {
      if (k > from) {
        text.push_back(parts[k].Cell && (parts[k].Format.Flags & pfCellPrev) ? U'\t' : U'\n');
        attrs.push_back(attrs.empty() ? parts[k].EndAttr : attrs.back());
      }
      text += parts[k].Text;
      attrs.insert(attrs.end(), parts[k].Attrs.begin(), parts[k].Attrs.end());
    }
    return insertInline(text, attrs);
  }

  // Paragraphs: the first plain paragraph joins the text before the caret, the
  // last plain one the text behind it; tables and everything between go in
  // as paragraphs of their own.
  const bool headMerge = !parts.front().Cell;
  const bool tailMerge = parts.size() > 1 && !parts.back().Cell;
  const size_t midFrom = headMerge ? 1 : 0;
  const size_t midTo = tailMerge ? parts.size() - 1 : parts.size();
  if (at.Offset == 0 && !headMerge) {
    // A table at a paragraph's start goes in before it; no empty paragraph is left.
    // Recorded before the paragraphs go in: the record names its place by number.
    const bool prepend = tailMerge && !parts.back().Empty();
    if (prepend) undo.RecordChange(par, wpuText, wpuaPaste);
    const int32_t first = par->SeqNr;
    for (size_t k = midFrom; k < midTo; ++k)
      e_.Active().InsertAt(first + static_cast<int32_t>(k - midFrom), make(parts[k]));
    int32_t behind = 0;
    if (prepend) {
      par->Insert(0, parts.back().Text, parts.back().Attrs.data());
      par->ResetLines();
      par->MarkReformat();
      behind = static_cast<int32_t>(parts.back().Text.size());
    }
    undo.RecordRange(e_.Active().At(first), static_cast<int32_t>(midTo - midFrom), wpuInsertedPar,
                     wpuaPaste);
    return {par, behind};
  }
  const bool tailEmpty = at.Offset >= par->Length();
  // The caret paragraph changes its format when the paste starts at its start.
  undo.RecordChange(par, at.Offset == 0 ? wpuParagraph : wpuText, wpuaPaste);
  TParagraph* tail = e_.SplitParagraph(par, at.Offset);
  tail->Flags &= ~(pfPageBreak | pfCellSelected);
  if (headMerge) {
    PastedPar& head = parts.front();
    if (at.Offset == 0) {
      const TParFlags keep = par->Flags & (pfPageBreak | pfReformat);
      par->SetFormat(head.Format);
      par->Flags |= keep;
    }
    par->Insert(par->Length(), head.Text, head.Attrs.data());
    par->SetEndAttrIndex(head.EndAttr);
    par->ResetLines();
    par->MarkReformat();
  }
  TParagraph* after = par;
  for (size_t k = midFrom; k < midTo; ++k) after = e_.Active().InsertAfter(after, make(parts[k]));
  int32_t behind = 0;
  if (tailMerge) {
    PastedPar& last = parts.back();
    tail->Insert(0, last.Text, last.Attrs.data());
    if (tailEmpty && !last.Empty()) {
      // Nothing of the old paragraph follows: the pasted one keeps its look.
      tail->SetFormat(last.Format);
      tail->SetEndAttrIndex(last.EndAttr);
    }
    behind = static_cast<int32_t>(last.Text.size());
  }
  tail->ResetLines();
  tail->MarkReformat();
  undo.RecordRange(par->Next(), tail->SeqNr - par->SeqNr, wpuInsertedPar, wpuaPaste);
  return {tail, behind};
}

std::vector<TParagraph*> TWPEditOperations::ApplyCharAttr(TWPPosition a, TWPPosition b,
                                                          TAttrChange mask, const TAttr& values) {
  std::vector<TParagraph*> touched;
  std::unordered_map<uint32_t, uint32_t> map;
  TWPDocumentUndo& undo = e_.UndoLink();
  for (TParagraph* p = a.Par; p; p = p->Next()) {
    const int32_t from = p == a.Par ? a.Offset : 0;
    const int32_t to = p == b.Par ? b.Offset : p->Length();
    if (to > from) {
      bool recorded = false;
      for (int32_t i = from; i < to; ++i) {
        const uint32_t old = p->AttrIndex(i);
        auto it = map.find(old);
        if (it == map.end()) {
          TAttr t = AttrOf(old);
          ApplyAttrChange(t, mask, values, e_.WideColors);
          it = map.emplace(old, InternAttr(t)).first;
        }
        if (it->second == old) continue;
        if (!recorded) {
          undo.RecordChange(p, wpuCharAttrs, wpuaAttributes);
          recorded = true;
        }
        p->SetAttrIndex(i, it->second);
      }
      if (recorded) {
        p->MarkReformat();
        touched.push_back(p);
      }
    }
    if (p == b.Par) break;
  }
  return touched;
}

bool TWPEditOperations::ApplyParChange(const std::vector<TParagraph*>& pars,
                                       const TWPParChange& c) {
  TWPDocumentUndo& undo = e_.UndoLink();
  const TWPParFormat& v = c.Values;
  for (TParagraph* p : pars) {
    undo.RecordChange(p, wpuParAttrsAndCell, wpuaChanges);
    if (c.Mask & TWPParChange::Alignment) p->Alignment = v.Alignment;
    if (c.Mask & TWPParChange::IndentLeft) p->IndentLeft = v.IndentLeft;
    if (c.Mask & TWPParChange::IndentRight) p->IndentRight = v.IndentRight;
    if (c.Mask & TWPParChange::IndentFirst) p->IndentFirst = v.IndentFirst;
    if (c.Mask & TWPParChange::SpaceBefore) p->SpaceBefore = v.SpaceBefore;
    if (c.Mask & TWPParChange::SpaceAfter) p->SpaceAfter = v.SpaceAfter;
    if (c.Mask & TWPParChange::SpaceBetween) p->SpaceBetween = v.SpaceBetween;
    if (c.Mask & TWPParChange::ParColor) p->ParColor = v.ParColor;
    if (c.Mask & TWPParChange::ParShading) p->ParShading = v.ParShading;
    if (c.Mask & TWPParChange::Numbering) {
      p->NumberStyle = v.NumberStyle;
      p->NumberLevel = v.NumberLevel;
    }
    if (c.Mask & TWPParChange::OutlineLevel) p->OutlineLevel = v.OutlineLevel;
    if (c.Mask & TWPParChange::StyleNr) p->StyleNr = v.StyleNr;
    if (c.Mask & TWPParChange::Flags) p->Flags = (p->Flags | c.FlagsOn) & ~c.FlagsOff;
    if (c.Mask & TWPParChange::Borders) SetBorderSides(*p, c.BordersOn, c.BordersOff);
    if (c.Mask & TWPParChange::Tabs) {
      if (c.TabsClear) p->TabSet = TWPTabSet{};
      for (const TWPTabStop& t : c.TabsRemove) RemoveParagraphTab(e_.Header(), *p, t.Pos, t.Kind);
      for (const TWPTabStop& t : c.TabsAdd) AddParagraphTab(e_.Header(), *p, t);
    }
    p->MarkReformat();
  }
  if ((c.Mask & TWPParChange::DefaultTab) && c.DefaultTabstop > 0 &&
      c.DefaultTabstop != e_.Header().DefaultTabstop()) {
    TWPUndoStack& stack = undo.UndoStack();
    if (undo.CanRecord())
      stack.Add(stack.Undoing(), MakeDefaultTabUndo(e_, e_.Header().DefaultTabstop()));
    e_.Header().SetDefaultTabstop(c.DefaultTabstop);
  }
  return c.Mask & (TWPParChange::IndentLeft | TWPParChange::IndentFirst | TWPParChange::Numbering |
                   TWPParChange::OutlineLevel);
}

}  // namespace lumaro
