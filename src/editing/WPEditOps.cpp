// Edit operations on paragraphs with their undo records.
#include "editing/WPEditOps.h"

#include <algorithm>
#include <unordered_map>

#include "editing/WpRtfInp.h"
#include "model/WPAttrTable.h"
#include "model/WPDocumentUndo.h"
#include "model/WPNalvetUndo.h"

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
    // Overwriting stops at a line feed and at the paragraph end.
    int32_t k = 0;
    while (k < n && off + k < par->Length() && par->Char(off + k) != U'\n') {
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
  // References into the fragment's lists do not carry over.
  if (a.Has(kListBits | afsHyperLink)) a.Tag = 0;
  a.Style &= ~kListBits;
  const uint32_t mapped = InternAttr(a);
  if (index >= cache.size()) cache.resize(index + 1, -1);
  cache[index] = mapped;
  return mapped;
}

TWPPosition TWPEditOperations::InsertFragment(TWPRTFText& fragment, TWPPosition at) {
  TWPParagraphChain& src = fragment.Body();
  std::vector<int64_t> cache;
  // Texts and attributes of the fragment's paragraphs, object characters dropped.
  struct Part {
    std::u32string text;
    std::vector<uint32_t> attrs;
    const TParagraph* par;
  };
  std::vector<Part> parts;
  for (const TParagraph* p = src.First(); p; p = p->Next()) {
    Part part{{}, {}, p};
    for (int32_t i = 0; i < p->Length(); ++i) {
      if (p->Attr(i).Has(afsIsObject)) continue;
      part.text.push_back(p->Char(i));
      part.attrs.push_back(MapAttr(fragment, p->AttrIndex(i), cache));
    }
    parts.push_back(std::move(part));
  }
  if (parts.empty()) return at;
  TWPDocumentUndo& undo = e_.UndoLink();
  TParagraph* par = at.Par;
  if (parts.size() == 1 || par->IsCell()) {
    // One paragraph, or a table cell (which holds one paragraph): line feeds
    // separate the fragment's paragraphs.
    std::u32string text;
    std::vector<uint32_t> attrs;
    for (size_t k = 0; k < parts.size(); ++k) {
      if (k) {
        text.push_back(U'\n');
        attrs.push_back(attrs.empty() ? par->LastAttrIndex() : attrs.back());
      }
      text += parts[k].text;
      attrs.insert(attrs.end(), parts[k].attrs.begin(), parts[k].attrs.end());
    }
    if (text.empty()) return at;
    undo.RecordChange(par, wpuText, wpuaPaste);
    par->Insert(at.Offset, text, attrs.data());
    par->MarkReformat();
    return {par, at.Offset + static_cast<int32_t>(text.size())};
  }
  undo.RecordChange(par, wpuText, wpuaPaste);
  TParagraph* tail = e_.SplitParagraph(par, at.Offset);
  tail->Flags &= ~(pfPageBreak | pfCellSelected);
  par->Insert(par->Length(), parts.front().text, parts.front().attrs.data());
  if (!parts.front().attrs.empty()) par->SetEndAttrIndex(parts.front().attrs.back());
  par->MarkReformat();
  TParagraph* after = par;
  for (size_t k = 1; k + 1 < parts.size(); ++k) {
    auto p = e_.CreateParagraph();
    TWPParFormat f = parts[k].par->Format();
    // The pasted paragraphs take the target's indents, borders and shading;
    // styles, numbering and table structure of the source do not carry over.
    f.IndentFirst = par->IndentFirst;
    f.IndentLeft = par->IndentLeft;
    f.IndentRight = par->IndentRight;
    f.Border = par->Border;
    f.ParShading = par->ParShading;
    f.StyleNr = 0;
    f.NumberStyle = 0;
    f.NumberLevel = 0;
    f.Flags &= ~(pfCell | pfCellPrev | pfCellNext | pfCellSelected | pfMergeStart | pfMergeEnd |
                 pfHidden | pfOutlineHidden | pfOutlineCollapsed);
    p->SetFormat(f);
    p->Insert(0, parts[k].text, parts[k].attrs.data());
    p->SetEndAttrIndex(parts[k].attrs.empty() ? par->LastAttrIndex() : parts[k].attrs.back());
    p->ResetLines();
    p->MarkReformat();
    after = e_.Active().InsertAfter(after, std::move(p));
  }
  const Part& last = parts.back();
  tail->Insert(0, last.text, last.attrs.data());
  tail->ResetLines();
  tail->MarkReformat();
  undo.RecordRange(par->Next(), tail->SeqNr - par->SeqNr, wpuInsertedPar, wpuaPaste);
  return {tail, static_cast<int32_t>(last.text.size())};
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
    p->MarkReformat();
  }
  return c.Mask & (TWPParChange::IndentLeft | TWPParChange::IndentFirst | TWPParChange::Numbering |
                   TWPParChange::OutlineLevel);
}

}  // namespace lumaro
