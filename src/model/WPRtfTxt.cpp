// The document: paragraph store, text blocks, queries, clearing and copying.
#include "model/WPRtfTxt.h"

#include <algorithm>
#include <climits>

#include "model/WPDocumentUndo.h"
#include "platform/WPExceptions.h"
#include "platform/WPStrings.h"
#include "platform/WPUnits.h"

namespace lumaro {
namespace {

// Unicode characters above '@' that separate words like ASCII punctuation does.
bool IsWordSeparator(char32_t c) {
  // In ASCII every code up to '@' separates words, digits included, so "abc 123" counts one word;
  // letters and codes such as '[' do not separate.
  if (c < 0x80) return c <= 64;
  // The Latin-1 punctuation range separates words, except 0xAA, 0xB5 and 0xBA, which count as word
  // characters.
  if (c == 0xA0 || (c >= 0xA1 && c <= 0xBF && c != 0xAA && c != 0xB5 && c != 0xBA)) return true;
  if (c == 0xD7 || c == 0xF7) return true;
  if (c >= 0x2000 && c <= 0x206F) return true;  // spaces, dashes, quotes, punctuation
  if (c >= 0x3000 && c <= 0x3003) return true;  // ideographic space and marks
  if (c == 0xFEFF || c == 0xFFFC || c == 0xFFFD) return true;
  return false;
}

}  // namespace

int64_t CountWords(std::u32string_view text) {
  int64_t words = 0;
  // A word is counted at each switch from separator to non-separator; starting as if after a
  // separator counts a leading word, so "  hi there" gives 2 and an empty text gives 0.
  bool prevSeparator = true;
  for (char32_t c : text) {
    bool sep = IsWordSeparator(c);
    if (!sep && prevSeparator) ++words;
    prevSeparator = sep;
  }
  return words;
}

TWPRTFText::TWPRTFText() {
  header_.UsedUnit = UnitIn;
  header_.RichText = true;
  // A full tab table triggers PurgeTabs to free unused slots.
  header_.OnTabTableFull = [this] { PurgeTabs(); };
  CurAttr.Size = 10;
  InitAttrKinds();
  NumberStyles.ResetDefaults(true);
  // A new document starts with one empty body paragraph and the cursor at its start.
  auto p = CreateParagraph();
  p->SetEndAttr(CurAttr);
  body_.Append(std::move(p));
  Cursor = {body_.First(), 0};
}

TWPRTFText::~TWPRTFText() = default;

void TWPRTFText::InitAttrKinds() {
  InsertPointAttr.SetTextColor(WPRGB(255, 0, 0));
  HiddenTextAttr.SetHidden(true);
  HyperlinkTextAttr.SetUnderline(tsTRUE);
  HyperlinkTextAttr.SetUnderlineColor(WPRGB(0, 0, 255));
  BookmarkTextAttr.SetUnderline(tsTRUE);
  BookmarkTextAttr.SetUnderlineColor(WPRGB(0, 128, 0));
}

void TWPRTFText::RequestReformat() {
  if (Owner) Owner->RequestReformat();
}

// ---------------------------------------------------------------------------
// Paragraph store

std::unique_ptr<TParagraph> TWPRTFText::CreateParagraph() {
  auto p = std::make_unique<TParagraph>();
  // Ids count up from nextParId_, which Clear resets to 0.
  p->Id = ++nextParId_;
  p->Flags |= pfReformat;
  return p;
}

int32_t TWPRTFText::NewParagraph(TParagraph*& after) {
  auto p = CreateParagraph();
  // With no predecessor the paragraph goes first in the active block with CurAttr as its end
  // attribute; after is updated to point at it.
  if (!after) {
    p->SetEndAttr(CurAttr);
    after = active_->InsertAt(0, std::move(p));
    return after->SeqNr;
  }
  TParagraph& a = *after;
  // The new paragraph inherits the predecessor's layout, numbering and style.
  p->IndentFirst = a.IndentFirst;
  p->IndentLeft = a.IndentLeft;
  p->IndentRight = a.IndentRight;
  p->SpaceBefore = a.SpaceBefore;
  p->SpaceAfter = a.SpaceAfter;
  p->SpaceBetween = a.SpaceBetween;
  p->OutlineLevel = a.OutlineLevel;
  p->ParId = a.ParId;
  p->Alignment = a.Alignment;
  p->ParColor = a.ParColor;
  p->ParShading = a.ParShading;
  p->Flags = a.Flags | pfReformat;
  p->NumberStyle = a.NumberStyle;
  p->NumberLevel = a.NumberLevel;
  p->StyleNr = a.StyleNr;
  p->ExplicitAttr = a.ExplicitAttr;
  // Cell paragraphs don't pass their tab set on.
  if (!a.IsCell()) p->TabSet = a.TabSet;
  // Saturates: list numbers never wrap to negative values.
  if (p->NumberStyle != 0)
    p->ListNumber = a.ListNumber < INT32_MAX ? a.ListNumber + 1 : a.ListNumber;
  p->SetEndAttrIndex(a.LastAttrIndex());
  // Outline and no-word-wrap flags are not inherited.
  p->Flags &= ~(pfOutline | pfNoWordWrap);
  // After a merged cell the merge markers, outline flag and paragraph colour are cleared.
  if (a.Flags & (pfMergeStart | pfMergeEnd)) {
    p->Flags &= ~(pfMergeStart | pfMergeEnd | pfOutline);
    p->ParColor = 0;
  }
  // A border continues unless BorderStopOnce is set; the group-closing line moves to the new
  // paragraph, so only the last paragraph of the group closes it. BorderStopOnce holds for one
  // call only.
  if (a.Border.Present() && !BorderStopOnce) {
    p->Border = a.Border;
    if (a.Border.Lines & brdClosesGroup) {
      a.Border.Lines &= static_cast<uint8_t>(~brdClosesGroup);
      p->Border.Lines |= brdClosesGroup;
    }
  }
  BorderStopOnce = false;
  if (a.Cell) {
    // A new cell of the same table: copy the cell record.
    p->Cell = std::make_unique<TWPCell>(*a.Cell);
  }
  // Inserting into the predecessor's own chain keeps new cells and header paragraphs in their
  // block; a paragraph without a chain falls back to the active block.
  TWPParagraphChain* chain = a.Chain() ? a.Chain() : active_;
  after = chain->InsertAfter(&a, std::move(p));
  return after->SeqNr;
}

void TWPRTFText::DeleteParagraph(TParagraph*& par) {
  if (!par) return;
  TWPParagraphChain* chain = par->Chain();
  if (!chain) return;
  TParagraph* next = par->Next();
  // The sole paragraph of a block is emptied instead of removed, and par becomes nullptr.
  if (chain->Count() == 1) {
    // A block never has no paragraph: empty the last one instead.
    par->Erase(0, par->Length());
    par->ResetLines();
    par = nullptr;
    return;
  }
  OnParagraphRemoved(par);
  int32_t at = par->SeqNr;
  // Cursor and selection ends inside the removed paragraph move to the start of the next
  // paragraph, or to the one before when it was the last; this runs before Detach.
  for (TWPPosition* pos : {&Cursor, &SelStart, &SelEnd})
    if (pos->Par == par) *pos = {next ? next : chain->At(at - 1), 0};
  chain->Detach(par);
  par = next;
}

void TWPRTFText::JoinWithNext(TParagraph* par) {
  if (!par) return;
  TParagraph* next = par->Next();
  if (!next) return;
  int32_t oldLen = par->Length();
  // Text and attribute indexes of next are appended, and par takes next's end attribute.
  par->Insert(oldLen, next->Text(), next->AttrIndexes());
  par->SetEndAttrIndex(next->EndAttrIndex());
  par->ResetLines();
  for (TWPPosition* pos : {&Cursor, &SelStart, &SelEnd})
    if (pos->Par == next) *pos = {par, pos->Offset + oldLen};
  OnParagraphRemoved(next);
  next->Chain()->Detach(next);
  par->MarkReformat();
}

TParagraph* TWPRTFText::SplitParagraph(TParagraph* par, int32_t offset) {
  // Out-of-range offsets are clamped to the paragraph's length.
  offset = std::clamp(offset, 0, par->Length());
  TParagraph* after = par;
  NewParagraph(after);
  TParagraph* p = after;
  // The new paragraph gets par's list number instead of the incremented one.
  p->ListNumber = par->ListNumber;  // renumbering decides the numbers
  int32_t tail = par->Length() - offset;
  if (tail > 0) {
    p->Insert(0, par->Text(offset, tail), par->AttrIndexes() + offset);
    par->Erase(offset, tail);
  }
  p->SetEndAttrIndex(par->EndAttrIndex());
  // par's end attribute becomes that of its last remaining character; a split at 0 leaves it
  // unchanged.
  if (offset > 0) par->SetEndAttrIndex(par->AttrIndex(offset - 1));
  p->ResetLines();
  for (TWPPosition* pos : {&Cursor, &SelStart, &SelEnd})
    if (pos->Par == par && pos->Offset > offset) *pos = {p, pos->Offset - offset};
  return p;
}

void TWPRTFText::DeleteLine(TParagraph* par, int32_t lineIndex) {
  if (!par || lineIndex < 0 || lineIndex >= par->LineCount()) return;
  const TLine line = par->Line(lineIndex);
  // A line after the first loses only its characters.
  if (lineIndex > 0) {
    par->Erase(line.Start, line.Len);
    return;
  }
  TParagraph* prev = par->Prev();
  // The first line with a paragraph before it: its text is erased and what remains joins the
  // previous paragraph.
  if (prev) {
    // The rest of the paragraph joins the previous one.
    par->Erase(line.Start, line.Len);
    JoinWithNext(prev);
    return;
  }
  // A first line without a previous paragraph: erase it if more lines follow, otherwise remove the
  // paragraph if another follows, otherwise empty it.
  if (par->LineCount() > 1) {
    par->Erase(line.Start, line.Len);
    return;
  }
  if (par->Next()) {
    TParagraph* p = par;
    DeleteParagraph(p);
    return;
  }
  par->Erase(0, par->Length());
  par->ResetLines();
}

TWPCell& TWPRTFText::GetCell(TParagraph* par) {
  // The cell record is created on first access.
  if (!par->Cell) par->Cell = std::make_unique<TWPCell>();
  return *par->Cell;
}

bool TWPRTFText::InsertChar(TParagraph* par, int32_t pos, const TAttr* attr, char32_t ch) {
  if (!par) return false;
  pos = std::clamp(pos, 0, par->Length());
  // Protection may veto the insert, and so can a cell whose MergeCount has reached 240, which also
  // beeps.
  if (Protection && !Protection->MayInsert(*par, pos)) return false;
  if (par->IsCell() && par->Cell && par->Cell->MergeCount >= 240) {
    if (Owner) Owner->Beep();
    return false;
  }
  uint32_t a = InternAttr(attr ? *attr : CurAttr);
  // In overwrite mode the character at pos is replaced, except at the end of the paragraph, where
  // it is appended.
  if (!InsertMode && pos < par->Length())
    par->ReplaceChar(pos, ch, a);
  else
    par->Insert(pos, std::u32string_view(&ch, 1), a);
  return true;
}

int32_t TWPRTFText::ReplaceText(TParagraph* par, int32_t pos, int32_t oldLen,
                                std::u32string_view text, const TAttr* attr) {
  if (!par) return 0;
  pos = std::clamp(pos, 0, par->Length());
  // oldLen is clamped to what follows pos; for example length 10, pos 8 and oldLen 5 give 2.
  oldLen = std::clamp(oldLen, 0, par->Length() - pos);
  uint32_t a;
  // The attribute comes from the argument, else from the character at pos, else from the
  // paragraph's last attribute.
  if (attr)
    a = InternAttr(*attr);
  else if (pos < par->Length())
    a = par->AttrIndex(pos);
  else
    a = par->LastAttrIndex();
  par->Erase(pos, oldLen);
  par->Insert(pos, text, a);
  par->MarkReformat();
  // Answers the change in length; for example 3 characters replacing 5 give -2.
  return static_cast<int32_t>(text.size()) - oldLen;
}

void TWPRTFText::AppendAtCursor(std::u32string_view text, const TAttr& attr) {
  // Without a cursor paragraph the text goes to the last paragraph of the active block.
  TParagraph* par = Cursor.Par ? Cursor.Par : active_->Last();
  if (!par) return;
  par->Insert(Cursor.Offset, text, InternAttr(attr));
  Cursor = {par, Cursor.Offset + static_cast<int32_t>(text.size())};
}

void TWPRTFText::SetCharAttr(TParagraph* par, int32_t pos, const TAttr& attr) {
  if (par) par->SetAttr(pos, attr);
}

int32_t TWPRTFText::CursorLine() const {
  return Cursor.Par ? Cursor.Par->LineOfOffset(Cursor.Offset) : 0;
}

// ---------------------------------------------------------------------------
// Queries

bool TWPRTFText::IsEmpty() const {
  const TWPParagraphChain& c = *active_;
  // A block holding a single empty paragraph counts as empty.
  return c.Empty() || (c.Count() == 1 && c.First()->Empty());
}

int32_t TWPRTFText::ParagraphCount() const {
  return IsEmpty() ? 0 : active_->Count();
}

std::u32string TWPRTFText::ParagraphText(int32_t index) const {
  const TParagraph* p = active_->At(index);
  return p ? std::u32string(p->Text()) : std::u32string();
}

int64_t TWPRTFText::WordCount() const {
  if (IsEmpty()) return 0;
  int64_t n = 0;
  for (int32_t i = 0; i < active_->Count(); ++i) n += CountWords(active_->At(i)->Text());
  return n;
}

int32_t TWPRTFText::PageCount() const {
  if (IsEmpty()) return 0;
  // Counts the body only, whatever block is active: one page plus one for each paragraph page
  // break after the first paragraph and each line flagged as a page break.
  int32_t pages = 1;
  for (int32_t i = 0; i < body_.Count(); ++i) {
    const TParagraph* p = body_.At(i);
    if ((p->Flags & pfPageBreak) && i > 0) ++pages;
    for (const TLine& l : p->Lines())
      if (l.LineFlags & lfPageBreak) ++pages;
  }
  return pages;
}

bool TWPRTFText::IsLastPage(int32_t pageIndex) const {
  // A CachedPageCount of 0 or more is used as it stands; Clear sets it to -1, which forces a
  // count.
  int32_t count = CachedPageCount >= 0 ? CachedPageCount : PageCount();
  return pageIndex == count - 1;
}

int64_t TWPRTFText::GetAbsPos(const TParagraph* par, int32_t offset) const {
  if (!par || !par->Chain()) return 0;
  // The offset is clamped into the paragraph before it is added to the paragraph's start.
  return par->Chain()->StartOf(par->SeqNr) + std::clamp(offset, 0, par->Length());
}

void TWPRTFText::SetAbsPos(int64_t pos) {
  int32_t offset = 0;
  TParagraph* p = active_->FindPosition(pos, offset);
  Cursor = {p, offset};
}

TColor TWPRTFText::ShadeColor(int index, int percent) const {
  TColor c = header_.ColorOf(index);
  auto shade = [percent](int ch) {
    // Each channel moves toward white in proportion: percent 100 keeps the colour, percent 0 gives
    // 255.
    return static_cast<uint8_t>(255 - MulDiv(255 - ch, percent, 100));
  };
  return WPRGB(shade(GetRValue(c)), shade(GetGValue(c)), shade(GetBValue(c)));
}

std::u32string TWPRTFText::PlainText() const {
  std::u32string out;
  for (int32_t i = 0; i < active_->Count(); ++i) {
    // Paragraphs are joined by '\n' with none after the last.
    if (i) out += U'\n';
    out += active_->At(i)->Text();
  }
  return out;
}

// ---------------------------------------------------------------------------
// Text blocks

TWPSpecialTextProperty* TWPRTFText::FindHeaderFooter(TWPPagePropertyRange range,
                                                     TWPPagePropertyKind kind) const {
  for (int32_t i = 0; i < headerFooters_.Count(); ++i) {
    auto* item = headerFooters_.Item(i);
    if (item->Kind == kind && item->Range == range) return item;
  }
  return nullptr;
}

TWPSpecialTextProperty* TWPRTFText::AddHeaderFooter(TWPPagePropertyRange range,
                                                    TWPPagePropertyKind kind) {
  // Always adds, even when an item of that kind and range exists; FindHeaderFooter then returns
  // the first one.
  auto* item = headerFooters_.Add();
  item->Kind = kind;
  item->Range = range;
  return item;
}

TWPSpecialTextProperty* TWPRTFText::GetHeaderFooter(TWPPagePropertyRange range,
                                                    TWPPagePropertyKind kind) {
  auto* item = FindHeaderFooter(range, kind);
  return item ? item : AddHeaderFooter(range, kind);
}

bool TWPRTFText::HasHeaderFooterText() const {
  for (int32_t i = 0; i < headerFooters_.Count(); ++i) {
    auto* item = headerFooters_.Item(i);
    // Items with the wpraIgnored range don't count.
    if (item->Range != wpraIgnored && item->HasText()) return true;
  }
  return false;
}

TWPSpecialTextProperty* TWPRTFText::HeaderFooterForPage(int32_t pageIndex, TWPPagePropertyKind kind,
                                                        bool isLastPage) const {
  const int32_t pages = CachedPageCount >= 0 ? CachedPageCount : PageCount();
  // When a last-page footer exists and the document has at most one page, page 0 takes the
  // first-page item.
  if (FindHeaderFooter(wpraOnLastPage, wpIsFooter) && pages - 1 <= 0 && pageIndex == 0)
    return FindHeaderFooter(wpraOnFirstPage, kind);
  TWPSpecialTextProperty* item = nullptr;
  // The exact range wins, then the odd or even item (the zero-based page 0 counts as odd), then
  // the first item whose range covers the page.
  if (pageIndex == 0)
    item = FindHeaderFooter(wpraOnFirstPage, kind);
  else if (isLastPage)
    item = FindHeaderFooter(wpraOnLastPage, kind);
  else
    item = FindHeaderFooter(wpraNotOnFirstAndLastPages, kind);
  if (item) return item;
  item = FindHeaderFooter(pageIndex % 2 == 0 ? wpraOnOddPages : wpraOnEvenPages, kind);
  if (item) return item;
  for (int32_t i = 0; i < headerFooters_.Count(); ++i) {
    auto* it = headerFooters_.Item(i);
    if (it->Kind != kind) continue;
    if (it->Range == wpraOnAllPages || (it->Range == wpraOnOddPages && pageIndex % 2 == 0) ||
        (it->Range == wpraOnEvenPages && pageIndex % 2 == 1) ||
        (it->Range == wpraOnFirstPage && pageIndex == 0))
      return it;
  }
  return nullptr;
}

bool TWPRTFText::ActivateBlock(int kind, TWPPagePropertyRange range) {
  // No switch while switching is disabled or an item is locked for editing.
  if (DisableBlockSwitch || lockedItem_) return false;
  if (kind == 0 && activeBlock_ == 0) return false;
  // Switching to the block already active is refused.
  if (kind != 0 && activeBlock_ == kind && activeItem_ && activeItem_->Range == range) return false;
  // The body cursor is saved only when leaving the body.
  if (activeBlock_ == 0) savedBodyCursor_ = {Cursor.Par, Cursor.Offset};
  if (kind == 0) {
    active_ = &body_;
    activeItem_ = nullptr;
    activeBlock_ = 0;
    Cursor = {savedBodyCursor_.Par ? savedBodyCursor_.Par : body_.First(), savedBodyCursor_.Offset};
    // The saved paragraph may have left the body since; the cursor then falls back to the start of
    // the body.
    if (!Cursor.Par || Cursor.Par->Chain() != &body_) Cursor = {body_.First(), 0};
  } else {
    ClearSelection();
    auto* item = GetHeaderFooter(range, kind == 1 ? wpIsHeader : wpIsFooter);
    // A header or footer block never stays empty once activated.
    if (item->Chain().Empty()) {
      auto p = CreateParagraph();
      p->SetEndAttr(CurAttr);
      p->Reserve(40);
      item->Chain().Append(std::move(p));
    }
    active_ = &item->Chain();
    activeItem_ = item;
    activeBlock_ = kind;
    Cursor = {active_->First(), 0};
    for (int32_t i = 0; i < active_->Count(); ++i) active_->At(i)->MarkReformat();
  }
  RequestReformat();
  if (Owner) Owner->BlockActivated(activeBlock_);
  return true;
}

bool TWPRTFText::ActivateBlockById(int32_t id) {
  if (id == 0) return ActivateBlock(0);
  auto* item = headerFooters_.FindById(id);
  if (!item) return false;
  // Headers map to block kind 1 and everything else to 2.
  return ActivateBlock(item->Kind == wpIsHeader ? 1 : 2, item->Range);
}

void TWPRTFText::LockForEditing(TWPSpecialTextProperty* item, bool on) {
  if (!item) return;
  if (on) {
    // Only one item may be locked at a time.
    if (lockedItem_) throw EWPEngineModeError(WPLoadStr("meEditorAlreadyLocked"));
    item->SavedCursor = {Cursor.Par, Cursor.Offset};
    item->SavedBlock = activeBlock_;
    item->EditLocked = true;
    lockedSavedChain_ = active_;
    lockedItem_ = item;
    if (item->Chain().Empty()) {
      auto p = CreateParagraph();
      p->SetEndAttr(CurAttr);
      item->Chain().Append(std::move(p));
    }
    active_ = &item->Chain();
    ClearSelection();
    Cursor = {active_->First(), 0};
  } else {
    // Unlocking an item other than the locked one is ignored.
    if (lockedItem_ != item) return;
    // Restores the chain active at lock time, or the body; activeBlock_ is not changed by either
    // branch.
    active_ = lockedSavedChain_ ? lockedSavedChain_ : &body_;
    Cursor = {item->SavedCursor.Par, item->SavedCursor.Offset};
    if (!Cursor.Par) Cursor = {active_->First(), 0};
    item->EditLocked = false;
    lockedItem_ = nullptr;
    lockedSavedChain_ = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Memory format, tabs

void TWPRTFText::SetMemoryFormat(TWPMemoryFormat f) {
  // Ignored while Busy or when the format is unchanged.
  if (Busy || f == memoryFormat_) return;
  // Switching to plain text stamps one attribute from CurAttr, with size 10 when it has none, over
  // every character and paragraph end in every block.
  if (f == fmPlainText) {
    TAttr a = CurAttr;
    if (a.Size == 0) a.Size = 10;
    uint32_t idx = InternAttr(a);
    for (TWPParagraphChain* c : AllChains())
      for (int32_t i = 0; i < c->Count(); ++i) {
        TParagraph* p = c->At(i);
        p->SetAttrRange(0, p->Length(), idx);
        p->SetEndAttrIndex(idx);
      }
  }
  memoryFormat_ = f;
  header_.RichText = f == fmRichText;
  for (TWPParagraphChain* c : AllChains())
    for (int32_t i = 0; i < c->Count(); ++i) c->At(i)->MarkReformat();
  RequestReformat();
}

std::vector<TWPParagraphChain*> TWPRTFText::AllChains() {
  // The body comes first, then each header and footer block in stored order.
  std::vector<TWPParagraphChain*> chains{&body_};
  for (int32_t i = 0; i < headerFooters_.Count(); ++i)
    chains.push_back(&headerFooters_.Item(i)->Chain());
  return chains;
}

// Frees every tab slot that no paragraph of any text block uses.
void TWPRTFText::PurgeTabs() {
  // Slots with a non-zero position are occupied; used collects the current tab set and every
  // paragraph's set. Once every occupied slot is in use nothing can be freed, so the scan stops
  // early and reports condition 2.
  TWPTabSet used;
  TWPTabSet occupied;
  for (int i = 0; i < kMaxTabs; ++i)
    if (header_.TabPos(i) != 0) occupied.Add(i);
  used.Bits |= header_.CurrentTabSet.Bits;
  for (TWPParagraphChain* c : AllChains()) {
    for (int32_t i = 0; i < c->Count(); ++i) {
      used.Bits |= c->At(i)->TabSet.Bits;
      if ((used.Bits & occupied.Bits) == occupied.Bits) {
        if (Owner) Owner->ReportCondition(2);
        return;
      }
    }
  }
  bool freed = false;
  // Free each occupied slot no paragraph uses; sort when something was freed, otherwise report
  // condition 2.
  for (int i = 0; i < kMaxTabs; ++i)
    if (occupied.Has(i) && !used.Has(i)) {
      header_.FreeTab(i);
      freed = true;
    }
  if (freed)
    header_.SortTabs();
  else if (Owner)
    Owner->ReportCondition(2);
}

// ---------------------------------------------------------------------------
// Whole document

void TWPRTFText::Clear() {
  // Does nothing while Busy, for example during a save.
  if (Busy) return;
  // Unlocking and returning to the body come first, so the block pointers never refer to cleared
  // chains.
  if (lockedItem_) LockForEditing(lockedItem_, false);
  ActivateBlock(0);
  Tables.Clear();
  Footnotes.Clear();
  NumberStyles.ResetDefaults(true);
  // With KeepFonts the header and footer items and the fonts survive.
  if (!KeepFonts) {
    headerFooters_.Clear();
    header_.ClearFonts();
  }
  RTFVariables.ClearForDocument();
  Insertpoints.Clear();
  ObjectRefs.Clear();
  // Read before DocumentCleared runs; while an undo is applied, the header settings are kept.
  const bool applyingUndo = undo_ && undo_->Applying();
  if (undo_) undo_->DocumentCleared();
  body_.Clear();
  OnCleared();
  CurAttr.Font = 0;
  CurAttr.Size = 10;
  nextParId_ = 0;
  if (!applyingUndo) header_.Reset();
  header_.RichText = memoryFormat_ == fmRichText;
  header_.ClearTabs();
  // A fresh single paragraph with CurAttr as end attribute keeps the body from being empty.
  auto p = CreateParagraph();
  p->SetEndAttr(CurAttr);
  p->Reserve(100);
  body_.Append(std::move(p));
  active_ = &body_;
  activeBlock_ = 0;
  activeItem_ = nullptr;
  savedBodyCursor_ = {};
  Cursor = {body_.First(), 0};
  ClearSelection();
  StyleNames.clear();
  CachedPageCount = -1;
  RequestReformat();
}

void TWPRTFText::Assign(const TWPRTFText& s) {
  Clear();
  // The LoadOptions tested belong to this document's header as left by Clear.
  if (!(header_.LoadOptions & loIgnorePageSize)) header_.Assign(s.header_);
  Insertpoints.Assign(s.Insertpoints);
  ObjectRefs.AssignFrom(s.ObjectRefs);
  Tables.Assign(s.Tables);
  Footnotes.Assign(s.Footnotes);
  // The copied paragraphs refer to the source's numbering styles by number.
  NumberStyles.Assign(s.NumberStyles);
  StyleNames = s.StyleNames;
  header_.RecalcTabs();
  body_.Clear();
  for (int32_t i = 0; i < s.body_.Count(); ++i) {
    // Clones get new Ids from this document's counter.
    auto p = s.body_.At(i)->Clone();
    p->Id = ++nextParId_;
    p->MarkReformat();
    body_.Append(std::move(p));
  }
  // An empty source still leaves one paragraph.
  if (body_.Empty()) body_.Append(CreateParagraph());
  if (!(header_.LoadOptions & loIgnoreHeaderFooter)) {
    headerFooters_.Clear();
    for (int32_t i = 0; i < s.headerFooters_.Count(); ++i) {
      const auto* src = s.headerFooters_.Item(i);
      // Header and footer items without text are not copied.
      if (!src->HasText()) continue;
      auto* item = AddHeaderFooter(src->Range, src->Kind);
      item->Name = src->Name;
      for (int32_t k = 0; k < src->Chain().Count(); ++k) {
        auto p = src->Chain().At(k)->Clone();
        p->Id = ++nextParId_;
        p->MarkReformat();
        item->Chain().Append(std::move(p));
      }
    }
  }
  TParagraph* last = body_.Last();
  // The cursor lands at the end of the last body paragraph.
  Cursor = {last, last->Length()};
  CurAttr = s.CurAttr;
  RequestReformat();
}

bool TWPRTFText::CheckInvariants(std::string* why) const {
  // Every checked chain must be non-empty and pass its own check and each paragraph's check; the
  // first failure's reason goes to why when given.
  auto check = [&](const TWPParagraphChain& c) {
    if (c.Empty()) {
      if (why) *why = "empty chain";
      return false;
    }
    if (!c.CheckInvariants(why)) return false;
    for (const TParagraph* p = c.First(); p; p = p->Next())
      if (!p->CheckInvariants(why)) return false;
    return true;
  };
  if (!check(body_)) return false;
  for (int32_t i = 0; i < headerFooters_.Count(); ++i) {
    const auto& c = headerFooters_.Item(i)->Chain();
    // Empty header and footer chains are allowed.
    if (!c.Empty() && !check(c)) return false;
  }
  return true;
}

size_t TWPRTFText::MemoryUsage() const {
  // An estimate that counts body paragraphs only, each with a pointer and an int64 of overhead.
  size_t n = sizeof(*this);
  for (int32_t i = 0; i < body_.Count(); ++i)
    n += body_.At(i)->MemoryUsage() + sizeof(void*) + sizeof(int64_t);
  return n;
}

}  // namespace lumaro
