// A text block's chain of paragraphs (the body, or one header or footer text).
// Paragraphs are kept in order in one array, so SeqNr -> paragraph and next /
// previous are constant time; an index of running character totals (rebuilt
// lazily from the first changed paragraph) maps absolute positions.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/WPParagraph.h"

namespace lumaro {

class TWPParagraphChain {
 public:
  TWPParagraphChain() = default;
  ~TWPParagraphChain();
  TWPParagraphChain(const TWPParagraphChain&) = delete;
  TWPParagraphChain& operator=(const TWPParagraphChain&) = delete;

  int32_t Count() const { return static_cast<int32_t>(pars_.size()); }
  bool Empty() const { return pars_.empty(); }
  TParagraph* First() const { return pars_.empty() ? nullptr : pars_.front().get(); }
  TParagraph* Last() const { return pars_.empty() ? nullptr : pars_.back().get(); }
  TParagraph* At(int32_t seqNr) const {
    return seqNr >= 0 && seqNr < Count() ? pars_[static_cast<size_t>(seqNr)].get() : nullptr;
  }

  // Links `par` behind `after` (nullptr = at the front) and answers it.
  TParagraph* InsertAfter(TParagraph* after, std::unique_ptr<TParagraph> par);
  TParagraph* InsertAt(int32_t seqNr, std::unique_ptr<TParagraph> par);
  TParagraph* Append(std::unique_ptr<TParagraph> par) { return InsertAt(Count(), std::move(par)); }
  // Unlinks `par` and hands it back.
  std::unique_ptr<TParagraph> Detach(TParagraph* par);
  // Removes and frees paragraphs [from, from + count).
  void EraseRange(int32_t from, int32_t count);
  void Clear();
  // Moves every paragraph of `other` to the end of this chain.
  void TakeAll(TWPParagraphChain& other);

  // ---- absolute positions: one per character and one per paragraph end
  int64_t StartOf(int32_t seqNr) const;  // position of the paragraph's first character
  int64_t TotalLength() const;           // characters plus paragraph ends
  // The paragraph holding absolute position `pos` and the offset inside it.
  TParagraph* FindPosition(int64_t pos, int32_t& offset) const;

  // Called by paragraphs when their length changes.
  void LengthChanged(int32_t seqNr) {
    if (seqNr < dirtyFrom_) dirtyFrom_ = seqNr;
  }

 private:
  void Renumber(int32_t from);
  void UpdateStarts() const;

  std::vector<std::unique_ptr<TParagraph>> pars_;
  mutable std::vector<int64_t> starts_;  // starts_[i] = StartOf(i); size Count()+1
  mutable int32_t dirtyFrom_ = 0;
};

}  // namespace lumaro
