// Paragraph chains: blocks of paragraphs and their number and position index.
#include "model/WPParChain.h"

#include <algorithm>
#include <string>

namespace lumaro {

TWPParagraphChain::~TWPParagraphChain() = default;

TWPParBlock* TWPParagraphChain::BlockOf(const TParagraph& par) const {
  // Relink stores the block pointer in the paragraph's SeqNr. When it is null, After and Before
  // return nullptr.
  return static_cast<TWPParBlock*>(par.SeqNr.block_);
}

size_t TWPParagraphChain::FindBlock(int32_t seqNr) const {
  // Walks through the chain ask for neighbouring numbers: try the last block found and
  // the one after it before searching.
  auto holds = [&](size_t i) {
    const TWPParBlock& b = *blocks_[i];
    return seqNr >= b.Start && seqNr - b.Start < static_cast<int32_t>(b.Pars.size());
  };
  if (hint_ < blocks_.size() && holds(hint_)) return hint_;
  if (hint_ + 1 < blocks_.size() && holds(hint_ + 1)) return ++hint_;
  // The last block whose first number is <= seqNr.
  auto it = std::upper_bound(
      blocks_.begin(), blocks_.end(), seqNr,
      [](int32_t s, const std::unique_ptr<TWPParBlock>& b) { return s < b->Start; });
  // upper_bound gives the first block starting after seqNr, and the block before it holds seqNr.
  // Callers keep seqNr below count_, and At checks this.
  hint_ = it == blocks_.begin() ? 0 : static_cast<size_t>(it - blocks_.begin()) - 1;
  return hint_;
}

TParagraph* TWPParagraphChain::At(int32_t seqNr) const {
  if (seqNr < 0 || seqNr >= count_) return nullptr;
  const TWPParBlock& b = *blocks_[FindBlock(seqNr)];
  return b.Pars[static_cast<size_t>(seqNr - b.Start)].get();
}

TParagraph* TWPParagraphChain::After(const TParagraph& par) const {
  const TWPParBlock* b = BlockOf(par);
  if (!b) return nullptr;
  const size_t next = static_cast<size_t>(par.SeqNr.local_) + 1;
  // After the last paragraph of a block comes the front of the next block by Index. This relies on
  // no block being empty.
  if (next < b->Pars.size()) return b->Pars[next].get();
  const size_t nb = static_cast<size_t>(b->Index) + 1;
  return nb < blocks_.size() ? blocks_[nb]->Pars.front().get() : nullptr;
}

TParagraph* TWPParagraphChain::Before(const TParagraph& par) const {
  const TWPParBlock* b = BlockOf(par);
  if (!b) return nullptr;
  if (par.SeqNr.local_ > 0) return b->Pars[static_cast<size_t>(par.SeqNr.local_) - 1].get();
  return b->Index > 0 ? blocks_[static_cast<size_t>(b->Index) - 1]->Pars.back().get() : nullptr;
}

// ---------------------------------------------------------------------------
// Blocks

TWPParBlock* TWPParagraphChain::NewBlock(size_t at) {
  // The new block has no Index or Start yet. Every caller runs RenumberBlocks afterwards.
  auto block = std::make_unique<TWPParBlock>();
  TWPParBlock* b = block.get();
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(at), std::move(block));
  return b;
}

void TWPParagraphChain::RemoveBlock(size_t at) {
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(at));
}

void TWPParagraphChain::Relink(TWPParBlock& block, size_t from) {
  // Paragraphs before `from` keep their places. The block's position table is made stale, so
  // UpdateBlock rebuilds it.
  for (size_t i = from; i < block.Pars.size(); ++i) {
    TParagraph& p = *block.Pars[i];
    p.SeqNr.block_ = &block;
    p.SeqNr.local_ = static_cast<int32_t>(i);
  }
  block.LengthsValid = false;
}

void TWPParagraphChain::RenumberBlocks(size_t at) {
  int32_t start = 0;
  if (at > 0) {
    const TWPParBlock& prev = *blocks_[at - 1];
    // Each block starts where the previous one ends: Start 100 with 80 paragraphs puts the next
    // block at 180.
    start = prev.Start + static_cast<int32_t>(prev.Pars.size());
  }
  for (size_t i = at; i < blocks_.size(); ++i) {
    TWPParBlock& b = *blocks_[i];
    b.Index = static_cast<int32_t>(i);
    b.Start = start;
    start += static_cast<int32_t>(b.Pars.size());
  }
}

void TWPParagraphChain::SplitIfFull(size_t at) {
  TWPParBlock& full = *blocks_[at];
  if (full.Pars.size() <= kBlockMax) return;
  // For 2n+1 paragraphs, n stay and n+1 move to the new block. The paragraphs that stay keep their
  // local numbers, so only the second block is relinked.
  const size_t half = full.Pars.size() / 2;
  TWPParBlock* second = NewBlock(at + 1);
  TWPParBlock& first = *blocks_[at];
  second->Pars.assign(
      std::make_move_iterator(first.Pars.begin() + static_cast<std::ptrdiff_t>(half)),
      std::make_move_iterator(first.Pars.end()));
  first.Pars.resize(half);
  first.LengthsValid = false;
  Relink(*second, 0);
}

void TWPParagraphChain::MergeIfSmall(size_t at) {
  if (at >= blocks_.size()) return;
  if (blocks_[at]->Pars.empty()) {
    RemoveBlock(at);
    return;
  }
  // Blocks below a quarter of kBlockMax are joined with a neighbour. When at is 0, at - 1 wraps to
  // the largest size_t, fails the size test and is skipped.
  if (blocks_[at]->Pars.size() >= kBlockMax / 4) return;
  // Into the following block, or the preceding one, when the two fit in one.
  for (size_t other : {at + 1, at - 1}) {
    if (other >= blocks_.size()) continue;
    const size_t into = std::min(at, other), from = std::max(at, other);
    TWPParBlock& a = *blocks_[into];
    TWPParBlock& b = *blocks_[from];
    if (a.Pars.size() + b.Pars.size() > kBlockMax) continue;
    const size_t was = a.Pars.size();
    a.Pars.insert(a.Pars.end(), std::make_move_iterator(b.Pars.begin()),
                  std::make_move_iterator(b.Pars.end()));
    // Only the moved paragraphs, from position `was` onwards, get new local numbers.
    Relink(a, was);
    RemoveBlock(from);
    return;
  }
}

void TWPParagraphChain::Changed(size_t block) {
  if (block < blocks_.size()) blocks_[block]->LengthsValid = false;
  // positionsFrom_ only ever moves down here, so UpdatePositions recomputes from the earliest
  // changed block.
  positionsFrom_ = std::min(positionsFrom_, block);
}

// ---------------------------------------------------------------------------
// Changes

TParagraph* TWPParagraphChain::InsertAfter(TParagraph* after, std::unique_ptr<TParagraph> par) {
  // The fast path is taken only when `after` belongs to this chain. Otherwise the paragraph is
  // inserted at after's number plus one, or at 0.
  if (after && after->chain_ == this) {
    // Behind `after` in its own block: no search.
    TWPParBlock& b = *BlockOf(*after);
    const size_t at = static_cast<size_t>(after->SeqNr.local_) + 1;
    TParagraph* p = par.get();
    p->chain_ = this;
    b.Pars.insert(b.Pars.begin() + static_cast<std::ptrdiff_t>(at), std::move(par));
    Relink(b, at);
    ++count_;
    const size_t index = static_cast<size_t>(b.Index);
    SplitIfFull(index);
    RenumberBlocks(index);
    Changed(index);
    return p;
  }
  return InsertAt(after ? after->SeqNr + 1 : 0, std::move(par));
}

TParagraph* TWPParagraphChain::InsertAt(int32_t seqNr, std::unique_ptr<TParagraph> par) {
  // A number out of range inserts at the front or appends at the end.
  seqNr = std::clamp(seqNr, 0, count_);
  TParagraph* p = par.get();
  p->chain_ = this;
  if (blocks_.empty()) NewBlock(0);
  // At the end the last block takes it; elsewhere the block holding that number.
  const size_t index = seqNr == count_ ? blocks_.size() - 1 : FindBlock(seqNr);
  TWPParBlock& b = *blocks_[index];
  const size_t at = static_cast<size_t>(seqNr - b.Start);
  b.Pars.insert(b.Pars.begin() + static_cast<std::ptrdiff_t>(at), std::move(par));
  Relink(b, at);
  ++count_;
  SplitIfFull(index);
  RenumberBlocks(index);
  Changed(index);
  return p;
}

std::unique_ptr<TParagraph> TWPParagraphChain::Detach(TParagraph* par) {
  if (!par || par->chain_ != this) return nullptr;
  TWPParBlock& b = *BlockOf(*par);
  const size_t index = static_cast<size_t>(b.Index);
  const size_t at = static_cast<size_t>(par->SeqNr.local_);
  std::unique_ptr<TParagraph> owned = std::move(b.Pars[at]);
  b.Pars.erase(b.Pars.begin() + static_cast<std::ptrdiff_t>(at));
  Relink(b, at);
  --count_;
  owned->chain_ = nullptr;
  // A detached paragraph keeps the number it had, as a plain value.
  owned->SeqNr = static_cast<int32_t>(b.Start + static_cast<int32_t>(at));
  MergeIfSmall(index);
  // The renumbering starts one block earlier because a merge may have moved paragraphs into the
  // preceding block.
  const size_t from = index > 0 ? index - 1 : 0;
  RenumberBlocks(from);
  Changed(from);
  return owned;
}

void TWPParagraphChain::EraseRange(int32_t from, int32_t count) {
  from = std::clamp(from, 0, count_);
  // Example: with count_ 10, erasing 5 from 8 erases 2.
  count = std::clamp(count, 0, count_ - from);
  if (count == 0) return;
  size_t index = FindBlock(from);
  const size_t first = index;
  int32_t left = count;
  while (left > 0 && index < blocks_.size()) {
    TWPParBlock& b = *blocks_[index];
    // Blocks after the first still carry their old Start, which is at least `from`, so the erase
    // starts at their offset 0.
    const size_t at = static_cast<size_t>(std::max(0, from - b.Start));
    const size_t n = std::min(b.Pars.size() - at, static_cast<size_t>(left));
    b.Pars.erase(b.Pars.begin() + static_cast<std::ptrdiff_t>(at),
                 b.Pars.begin() + static_cast<std::ptrdiff_t>(at + n));
    Relink(b, at);
    left -= static_cast<int32_t>(n);
    // When a block is removed, the next block moves into the same index, so the index is not
    // advanced.
    if (b.Pars.empty())
      RemoveBlock(index);
    else
      ++index;
  }
  count_ -= count;
  MergeIfSmall(first);
  const size_t renumber = first > 0 ? first - 1 : 0;
  RenumberBlocks(renumber);
  Changed(renumber);
}

void TWPParagraphChain::Clear() {
  blocks_.clear();
  count_ = 0;
  blockStarts_.clear();
  positionsFrom_ = 0;
}

void TWPParagraphChain::TakeAll(TWPParagraphChain& other) {
  const size_t from = blocks_.size();
  for (auto& block : other.blocks_) {
    // The paragraphs are pointed at this chain. Their block pointers and local numbers stay valid
    // because the blocks themselves are moved.
    for (auto& p : block->Pars) p->chain_ = this;
    blocks_.push_back(std::move(block));
  }
  count_ += other.count_;
  other.blocks_.clear();
  other.Clear();
  const size_t renumber = from > 0 ? from - 1 : 0;
  RenumberBlocks(renumber);
  Changed(renumber);
  if (from > 0) MergeIfSmall(from - 1);
  // Renumbered again because the merge may have removed a block.
  RenumberBlocks(renumber);
}

// ---------------------------------------------------------------------------
// Positions

void TWPParagraphChain::LengthChanged(const TParagraph& par) {
  if (const TWPParBlock* b = BlockOf(par)) Changed(static_cast<size_t>(b->Index));
}

void TWPParagraphChain::UpdateBlock(TWPParBlock& block) {
  if (block.LengthsValid) return;
  block.Starts.resize(block.Pars.size());
  int64_t at = 0;
  for (size_t i = 0; i < block.Pars.size(); ++i) {
    block.Starts[i] = at;
    // The + 1 counts each paragraph's end. Lengths 5, 0 and 3 give starts 0, 6 and 7, and a block
    // length of 11.
    at += block.Pars[i]->Length() + 1;
  }
  block.Length = at;
  block.LengthsValid = true;
}

void TWPParagraphChain::UpdatePositions() const {
  const size_t n = blocks_.size();
  // blockStarts_ holds one entry per block plus a final total. When the block count changes, the
  // entries from n onwards are rebuilt at least.
  if (blockStarts_.size() != n + 1) {
    blockStarts_.resize(n + 1);
    positionsFrom_ = std::min(positionsFrom_, n);
  }
  if (positionsFrom_ > n) return;
  size_t i = positionsFrom_;
  if (i == 0) blockStarts_[0] = 0;
  for (; i < n; ++i) {
    UpdateBlock(*blocks_[i]);
    blockStarts_[i + 1] = blockStarts_[i] + blocks_[i]->Length;
  }
  // n + 1 marks every entry as current until Changed lowers it.
  positionsFrom_ = n + 1;
}

int64_t TWPParagraphChain::StartOf(int32_t seqNr) const {
  UpdatePositions();
  // A number past the end gives the total length, and a negative number gives 0.
  if (seqNr >= count_ || blocks_.empty()) return blockStarts_.back();
  if (seqNr < 0) return 0;
  const size_t index = FindBlock(seqNr);
  TWPParBlock& b = *blocks_[index];
  UpdateBlock(b);
  return blockStarts_[index] + b.Starts[static_cast<size_t>(seqNr - b.Start)];
}

int64_t TWPParagraphChain::TotalLength() const {
  UpdatePositions();
  return blockStarts_.back();
}

TParagraph* TWPParagraphChain::FindPosition(int64_t pos, int32_t& offset) const {
  offset = 0;
  if (blocks_.empty()) return nullptr;
  if (pos <= 0) return First();
  UpdatePositions();
  // The last block, then the last paragraph in it, whose start is <= pos.
  auto bit = std::upper_bound(blockStarts_.begin(), blockStarts_.end() - 1, pos);
  const size_t index = static_cast<size_t>(bit - blockStarts_.begin()) - 1;
  TWPParBlock& b = *blocks_[index];
  UpdateBlock(b);
  const int64_t rel = pos - blockStarts_[index];
  auto pit = std::upper_bound(b.Starts.begin(), b.Starts.end(), rel);
  const size_t at = static_cast<size_t>(pit - b.Starts.begin()) - 1;
  TParagraph* p = b.Pars[at].get();
  // With starts 0, 6 and 7, position 5 gives paragraph 0 at offset 5, its end, and position 6
  // gives paragraph 1 at offset 0.
  offset = static_cast<int32_t>(std::min<int64_t>(rel - b.Starts[at], p->Length()));
  return p;
}

bool TWPParagraphChain::CheckInvariants(std::string* why) const {
  auto fail = [&](std::string m) {
    if (why) *why = std::move(m);
    return false;
  };
  int32_t seq = 0;
  int64_t pos = 0;
  for (size_t i = 0; i < blocks_.size(); ++i) {
    const TWPParBlock& b = *blocks_[i];
    if (b.Pars.empty()) return fail("empty block " + std::to_string(i));
    if (b.Pars.size() > kBlockMax) return fail("overfull block " + std::to_string(i));
    if (b.Index != static_cast<int32_t>(i) || b.Start != seq) return fail("block numbers wrong");
    for (size_t k = 0; k < b.Pars.size(); ++k, ++seq) {
      const TParagraph& p = *b.Pars[k];
      if (p.chain_ != this || BlockOf(p) != &b || p.SeqNr != seq)
        return fail("paragraph " + std::to_string(seq) + " has a wrong place");
      // Each paragraph's start is checked through StartOf against a running sum, so a stale
      // position table is found as well as wrong numbers.
      if (StartOf(seq) != pos) return fail("start of paragraph " + std::to_string(seq) + " wrong");
      pos += p.Length() + 1;
    }
  }
  if (seq != count_) return fail("count wrong");
  if (TotalLength() != pos) return fail("total length wrong");
  return true;
}

}  // namespace lumaro
