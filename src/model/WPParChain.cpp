// Paragraph chains and their position index.
#include "model/WPParChain.h"

#include <algorithm>

namespace lumaro {

TWPParagraphChain::~TWPParagraphChain() = default;

TParagraph* TWPParagraphChain::InsertAfter(TParagraph* after, std::unique_ptr<TParagraph> par) {
  int32_t at = after ? after->SeqNr + 1 : 0;
  return InsertAt(at, std::move(par));
}

TParagraph* TWPParagraphChain::InsertAt(int32_t seqNr, std::unique_ptr<TParagraph> par) {
  seqNr = std::clamp(seqNr, 0, Count());
  TParagraph* p = par.get();
  p->chain_ = this;
  pars_.insert(pars_.begin() + seqNr, std::move(par));
  Renumber(seqNr);
  return p;
}

std::unique_ptr<TParagraph> TWPParagraphChain::Detach(TParagraph* par) {
  if (!par || par->chain_ != this) return nullptr;
  int32_t at = par->SeqNr;
  std::unique_ptr<TParagraph> owned = std::move(pars_[static_cast<size_t>(at)]);
  pars_.erase(pars_.begin() + at);
  owned->chain_ = nullptr;
  Renumber(at);
  return owned;
}

void TWPParagraphChain::EraseRange(int32_t from, int32_t count) {
  from = std::clamp(from, 0, Count());
  count = std::clamp(count, 0, Count() - from);
  if (count == 0) return;
  pars_.erase(pars_.begin() + from, pars_.begin() + from + count);
  Renumber(from);
}

void TWPParagraphChain::Clear() {
  pars_.clear();
  starts_.clear();
  dirtyFrom_ = 0;
}

void TWPParagraphChain::TakeAll(TWPParagraphChain& other) {
  int32_t from = Count();
  for (auto& p : other.pars_) {
    p->chain_ = this;
    pars_.push_back(std::move(p));
  }
  other.Clear();
  Renumber(from);
}

void TWPParagraphChain::Renumber(int32_t from) {
  for (size_t i = static_cast<size_t>(std::max(0, from)); i < pars_.size(); ++i)
    pars_[i]->SeqNr = static_cast<int32_t>(i);
  dirtyFrom_ = std::min(dirtyFrom_, from);
}

void TWPParagraphChain::UpdateStarts() const {
  const int32_t n = Count();
  if (static_cast<int32_t>(starts_.size()) != n + 1) {
    starts_.resize(static_cast<size_t>(n) + 1);
    dirtyFrom_ = std::min(dirtyFrom_, n);
  }
  if (dirtyFrom_ > n) return;
  int32_t i = std::max(0, dirtyFrom_);
  if (i == 0) starts_[0] = 0;
  for (; i < n; ++i)
    starts_[static_cast<size_t>(i) + 1] = starts_[static_cast<size_t>(i)] + pars_[static_cast<size_t>(i)]->Length() + 1;
  dirtyFrom_ = n + 1;
}

int64_t TWPParagraphChain::StartOf(int32_t seqNr) const {
  UpdateStarts();
  seqNr = std::clamp(seqNr, 0, Count());
  return starts_[static_cast<size_t>(seqNr)];
}

int64_t TWPParagraphChain::TotalLength() const { return StartOf(Count()); }

TParagraph* TWPParagraphChain::FindPosition(int64_t pos, int32_t& offset) const {
  offset = 0;
  if (pars_.empty()) return nullptr;
  UpdateStarts();
  if (pos <= 0) return pars_.front().get();
  // The last paragraph whose start is <= pos.
  auto it = std::upper_bound(starts_.begin(), starts_.begin() + Count(), pos);
  size_t i = static_cast<size_t>(it - starts_.begin()) - 1;
  TParagraph* p = pars_[i].get();
  offset = static_cast<int32_t>(std::min<int64_t>(pos - starts_[i], p->Length()));
  return p;
}

}  // namespace lumaro
