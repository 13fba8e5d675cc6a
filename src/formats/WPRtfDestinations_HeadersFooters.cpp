// The RTF reader's headers, footers and footnotes.
#include "formats/WpReader.h"
#include "formats/WpReader_Internal.h"

namespace lumaro {

using wpreader::Utf8;

// ---------------------------------------------------------------------------
// Headers and footers

bool TWPRTFReader::BeginHeaderFooter(bool footer, int32_t variant) {
  const bool hasText = footer ? footerHasText_ : headerHasText_;
  // A first-page header is kept apart whatever comes before or after it: other
  // programs write \titlepg after the header groups as well as before them.
  const bool firstPage = variant == 3;
  if ((Engine->Header().LoadOptions & loIgnoreHeaderFooter) || !savedTargets_.empty() ||
      Engine->ActiveBlock() != 0 ||
      (!firstPage && hasText && !titlePage_ && !facingPages_ && !specialHF_)) {
    SkipGroup();
    return false;
  }
  TWPPagePropertyRange range = wpraOnAllPages;
  switch (variant) {
    case 1:
      range = specialHF_     ? wpraNotOnFirstAndLastPages
              : facingPages_ ? wpraOnEvenPages
                             : wpraOnAllPages;
      break;
    case 2:
      range = specialHF_ ? wpraOnLastPage : facingPages_ ? wpraOnOddPages : wpraOnAllPages;
      break;
    case 3:
      range = wpraOnFirstPage;  // FinishRead settles it when \titlepg never came
      break;
    default:
      break;
  }
  FlushPending();
  savedTargets_.push_back(target_);
  savedTable_ = TSavedTable{lastCell_, cellIndex_, usedShare_, tableNr_, rowRedo_};
  savedOpenBookmarks_ = std::move(openBookmarks_);
  openBookmarks_.clear();
  lastCell_ = nullptr;
  cellIndex_ = usedShare_ = tableNr_ = 0;
  rowRedo_ = false;
  hfChain_ = std::make_unique<TWPParagraphChain>();
  hfFooter_ = footer;
  hfRange_ = range;
  hfStoredText_ = false;
  StartTarget(*hfChain_, nullptr);
  return true;
}

void TWPRTFReader::EndHeaderFooter() {
  if (savedTargets_.empty() || !hfChain_) return;
  FlushPending();
  FinishNested(target_.Par, 0);
  CloseRow();
  TWPParagraphChain& chain = *hfChain_;
  if (target_.Chain == &chain) DropLoneBookmarkEnds();
  if (chain.Count() > 1 && chain.Last()->Empty()) chain.EraseRange(chain.Count() - 1, 1);
  for (int32_t i = 0; i < chain.Count(); ++i) {
    TParagraph* p = chain.At(i);
    p->IndentRight = std::max(0, p->IndentRight);
    p->MarkReformat();
  }
  TWPSpecialTextProperty* item =
      Engine->GetHeaderFooter(hfRange_, hfFooter_ ? wpIsFooter : wpIsHeader);
  item->Chain().Clear();
  item->Chain().TakeAll(chain);
  hfChain_.reset();
  target_ = savedTargets_.back();
  savedTargets_.pop_back();
  lastCell_ = savedTable_.LastCell;
  cellIndex_ = savedTable_.CellIndex;
  usedShare_ = savedTable_.UsedShare;
  tableNr_ = savedTable_.TableNr;
  rowRedo_ = savedTable_.RowRedo;
  openBookmarks_ = std::move(savedOpenBookmarks_);
  savedOpenBookmarks_.clear();
  if (hfStoredText_ && hfRange_ != wpraOnFirstPage)
    (hfFooter_ ? footerHasText_ : headerHasText_) = true;
}

void TWPRTFReader::SettleFirstPageHeaders() {
  if (titlePage_) return;
  // Without \titlepg the first page shows the running header: a first-page one
  // beside it is not shown, and one alone serves every page.
  TWPHeaderFooterCollection& items = Engine->HeaderFooters();
  for (TWPPagePropertyKind kind : {wpIsHeader, wpIsFooter}) {
    TWPSpecialTextProperty* first = nullptr;
    bool others = false;
    for (int32_t i = 0; i < items.Count(); ++i) {
      TWPSpecialTextProperty* item = items.Item(i);
      if (item->Kind != kind) continue;
      if (item->Range == wpraOnFirstPage)
        first = item;
      else if (item->HasText())
        others = true;
    }
    if (!first) continue;
    if (others)
      items.Remove(first);
    else
      first->Range = wpraOnAllPages;
  }
}

// ---------------------------------------------------------------------------
// Footnotes

bool TWPRTFReader::BeginFootnote() {
  if (Engine->MemoryFormat() == fmPlainText || St().Dest == rdFootnote || !target_.Par) {
    SkipGroup();
    return false;
  }
  FlushPending();
  auto* item = static_cast<TWPFootnoteItem*>(Engine->Footnotes.Add());
  footnoteId_ = item->Id;
  ++footnoteCount_;
  TParagraph* p = target_.Par;
  footnoteAnchor_ = U'?';
  // The anchor is the last character before the footnote; line breaks and tabs
  // are passed over (written as an anchor they would read back as text).
  int32_t i = p->Length() - 1;
  while (i >= 0 && p->Char(i) < 32 && p->Char(i) > 3) --i;
  if (i >= 0) {
    TAttr a = p->Attr(i);
    if (!(a.Style & afsIsObject)) {
      a.Style = (a.Style | afsIsFootnote) & ~afsHidden;
      a.Tag = item->Id;
      p->SetAttr(i, a);
      footnoteAnchor_ = p->Char(i);
    }
  }
  destText_.clear();
  footnoteDepth_ = stack_.Depth();
  footnoteStarted_ = anchorSkipped_ = false;
  return true;
}

void TWPRTFReader::EndFootnote() {
  if (auto* item = static_cast<TWPFootnoteItem*>(Engine->Footnotes.Find(footnoteId_)))
    item->Text = Utf8(destText_);
  destText_.clear();
}

}  // namespace lumaro
