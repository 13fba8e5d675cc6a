// Pagination: assigns the formatted lines of the body to pages (keep rules,
// table rows that never split, hard page breaks), chooses each page's header and
// footer, and in the page views inserts the room of margins, headers, footers and
// gaps above and below page boundaries. Results are written into the lines
// (PageIndex, lfPageBreak, SpaceAbove, SpaceBelow, Top) and kept as a page table.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "layout/WPLineFormatter.h"
#include "model/WPHeaderFooter.h"

namespace lumaro {

class TWPParagraphChain;

struct TWPPageInfo {
  int32_t FirstPar = 0;    // SeqNr of the paragraph holding the page's first line
  int32_t FirstLine = 0;   // line index in that paragraph
  bool HardBreak = false;  // the page starts at a paragraph with pfPageBreak
  // Layout units. BodyTop is the view y of the first line's top; PageTop the view
  // y of the paper's top edge (page views) or of the first line (other modes).
  int64_t BodyTop = 0;
  int64_t PageTop = 0;
  int32_t BodyHeight = 0;  // room for body text on this page
  int32_t BodyOffset = 0;  // distance from the paper's top edge to the first line
  int32_t PageHeight = 0;  // paper height (after OnMeasurePage)
  int32_t TopMargin = 0, BottomMargin = 0;
  TWPSpecialTextProperty* Header = nullptr;
  TWPSpecialTextProperty* Footer = nullptr;
  // Where a later pass may pick up: the first line's continuous top (before any
  // inserted room), the room inserted above the page, the manual page number.
  int64_t ContTop = 0;
  int64_t ShiftBefore = 0;
  int32_t ManualIndex = 0;
};

// A table row as laid out: its cells share one top and the height of the
// tallest cell.
struct TWPRowInfo {
  int32_t FirstPar = 0, LastPar = 0;  // SeqNr range of the row's cells
  int64_t Top = 0;
  int32_t Height = 0;
};

class TWPPaginator {
 public:
  explicit TWPPaginator(TWPLineFormatter& formatter) : f_(formatter) {}

  // Called at the start of every page with the page index and the page height
  // and top and bottom margins in twips; may change them for that page.
  std::function<void(int32_t page, int32_t& pageHeight, int32_t& topMargin, int32_t& bottomMargin)>
      OnMeasurePage;

  // Paginates paragraphs [0, end) of the chain (end = Count() for the whole
  // body; less while formatting is pending). Answers the document height.
  // `changedFrom`, the SeqNr of the first paragraph changed since the last pass
  // over the same chain and settings, lets the pass start at an earlier page that
  // the change cannot move; paragraphs must not have been removed since (-1:
  // from the start).
  int64_t Paginate(TWPParagraphChain& chain, int32_t end, int32_t changedFrom = -1);

  const std::vector<TWPPageInfo>& Pages() const { return pages_; }
  const std::vector<TWPRowInfo>& Rows() const { return rows_; }
  // Every paragraph took part in the last pass.
  bool Complete() const { return complete_; }
  int64_t DocumentHeight() const { return height_; }
  int32_t Gap() const;  // layout units between two pages in the gap modes
  // The page holding line `line` of paragraph `seqNr` (0 when there are no pages).
  int32_t PageOf(int32_t seqNr, int32_t line) const;
  // The row holding paragraph `seqNr`, or nullptr.
  const TWPRowInfo* RowOf(int32_t seqNr) const;

  // The header or footer a page shows, subject to the print setting; `isLast`
  // picks the last-page texts.
  TWPSpecialTextProperty* HeaderFooterFor(int32_t page, TWPPagePropertyKind kind,
                                          bool isLast) const;
  // Formats every header and footer text that needs it and keeps its height.
  void FormatHeaderFooters();
  // Room a header or footer takes from the body on its page.
  int32_t HeaderTaken(const TWPSpecialTextProperty* item) const;
  int32_t FooterTaken(const TWPSpecialTextProperty* item) const;

 private:
  void StartPage(TWPPageInfo& page, int32_t index);
  void Positions(TWPParagraphChain& chain, int32_t end, size_t startPage);
  // The page a pass after a change from paragraph `changedFrom` can start at
  // (0: from the start).
  size_t RestartPage(const TWPParagraphChain& chain, int32_t end, int32_t changedFrom) const;

  TWPLineFormatter& f_;
  std::vector<TWPPageInfo> pages_;
  std::vector<TWPRowInfo> rows_;
  bool complete_ = false;
  const TWPParagraphChain* chain_ = nullptr;  // of the last pass
  int64_t height_ = 0;
};

}  // namespace lumaro
