// Edit operations on the model: inserting and deleting text, splitting and
// joining paragraphs, inserting a document fragment, character and paragraph
// formatting. Each records its undo before it changes a paragraph; the engine
// wraps them in one undo step and reformats afterwards.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "editing/WPEditTypes.h"
#include "model/WPRtfTxt.h"

namespace lumaro {

class TWPRTFTextInput;
struct TWPParChange;

class TWPEditOperations {
 public:
  explicit TWPEditOperations(TWPRTFTextInput& engine) : e_(engine) {}

  // Inserts (overwrite: replaces up to the paragraph end) `text` without
  // paragraph breaks at `at`; answers the offset behind it.
  int32_t InsertChars(TWPPosition at, std::u32string_view text, uint32_t attrIndex, bool overwrite);
  // Removes [a, b) (a before b). Paragraphs inside are removed and the ends
  // joined; a range touching table cells only loses text. Answers where it began.
  TWPPosition DeleteRange(TWPPosition a, TWPPosition b);
  // Splits at `at`; answers the new paragraph (the part behind), which gets
  // `newFlags` (a hard page break) added.
  TParagraph* Split(TWPPosition at, TParFlags newFlags = 0);
  // A new empty paragraph before the first one, formatted like it.
  TParagraph* InsertBeforeFirst();
  // Joins the paragraph after `par` to it; false for cells and at the end.
  bool JoinNext(TParagraph* par);
  // Appends the text of `from` to `into` (an earlier paragraph; hidden
  // paragraphs may lie between) and removes `from`. False for cells.
  bool JoinInto(TParagraph* into, TParagraph* from);
  // How a fragment goes in.
  enum class TFragmentMode : uint8_t {
    Structure,  // paragraphs, tables, lists and styles stay what they are
    Inline,     // one run of text: paragraphs become line feeds, cells tabs
  };
  // Inserts the paragraphs of `fragment` at `at`: fonts, colours, objects,
  // numbering styles, paragraph style names and tables are taken into this
  // document. In a table cell, one row of fewer cells than the cell's row
  // fills the cell and those to its right (their text replaced) when it fits,
  // other whole rows become rows above the cell's row, and anything else goes
  // in as one run of text. Without the
  // wpcoPreserve... options the pasted paragraphs take the borders, shading
  // and indents of the paragraph at `at`. Answers the position behind the
  // inserted text.
  TWPPosition InsertFragment(TWPRTFText& fragment, TWPPosition at, TWPClipboardOptions options,
                             TFragmentMode mode = TFragmentMode::Structure);
  // Character formatting of [a, b); answers the touched paragraphs.
  std::vector<TParagraph*> ApplyCharAttr(TWPPosition a, TWPPosition b, TAttrChange mask,
                                         const TAttr& values);
  // Paragraph formatting of `pars`; answers whether numbering must be recomputed.
  bool ApplyParChange(const std::vector<TParagraph*>& pars, const TWPParChange& change);

 private:
  uint32_t MapAttr(TWPRTFText& fragment, uint32_t index, std::vector<int64_t>& cache);
  // Releases the object references of [from, to) of `par` before they go.
  void Release(TParagraph* par, int32_t from, int32_t to);

  TWPRTFTextInput& e_;
};

}  // namespace lumaro
