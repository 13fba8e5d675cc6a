// A text block's chain of paragraphs (the body, or one header or footer text).
//
// The paragraphs are kept in order in blocks of a few hundred. Each paragraph knows its
// block and its place in it, and each block its first sequence number, so SeqNr, Next
// and Prev are constant time and sequence number -> paragraph is a binary search over
// the blocks. Inserting or removing a paragraph shifts and renumbers one block and
// moves the first numbers of the blocks after it: the cost grows with the block size
// and the number of blocks, never with the paragraphs after the edit.
//
// Absolute positions (one per character and one per paragraph end) are indexed the
// same way: every block caches its length and the starts of its paragraphs, and the
// chain the starts of the blocks; a length change marks one block, and only what was
// marked is summed again when a position is asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/WPParagraph.h"

namespace lumaro {

// One block of consecutive paragraphs (see the file comment).
struct TWPParBlock : TWPParBlockBase {
  int32_t Index = 0;  // place in the chain's block list
  std::vector<std::unique_ptr<TParagraph>> Pars;
  // Cached position data, valid while LengthsValid: the block's characters plus
  // paragraph ends, and each paragraph's start relative to the block's start.
  bool LengthsValid = false;
  int64_t Length = 0;
  std::vector<int64_t> Starts;
};

class TWPParagraphChain {
 public:
  TWPParagraphChain() = default;
  ~TWPParagraphChain();
  TWPParagraphChain(const TWPParagraphChain&) = delete;
  TWPParagraphChain& operator=(const TWPParagraphChain&) = delete;

  int32_t Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  TParagraph* First() const {
    return blocks_.empty() ? nullptr : blocks_.front()->Pars.front().get();
  }
  TParagraph* Last() const { return blocks_.empty() ? nullptr : blocks_.back()->Pars.back().get(); }
  // The paragraph with this SeqNr; nullptr outside 0 .. Count() - 1.
  TParagraph* At(int32_t seqNr) const;
  // Neighbours of a paragraph of this chain; nullptr at the ends.
  TParagraph* After(const TParagraph& par) const;
  TParagraph* Before(const TParagraph& par) const;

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
  void LengthChanged(const TParagraph& par);

  // Checks the block structure and the numbering against a plain count. For tests.
  bool CheckInvariants(std::string* why = nullptr) const;

 private:
  // Paragraphs a block holds at most; a fuller block is split in two halves, and a
  // block that falls below a quarter is merged with a neighbour when both fit.
  static constexpr size_t kBlockMax = 512;

  TWPParBlock* BlockOf(const TParagraph& par) const;
  // The block holding SeqNr `seqNr` (clamped): the last one found, its successor, or
  // a binary search over the blocks.
  size_t FindBlock(int32_t seqNr) const;
  TWPParBlock* NewBlock(size_t at);
  void RemoveBlock(size_t at);
  // Gives the paragraphs of a block from `from` on their block and place.
  static void Relink(TWPParBlock& block, size_t from);
  // Renumbers the first SeqNr and Index of the blocks from `at` on.
  void RenumberBlocks(size_t at);
  void SplitIfFull(size_t at);
  void MergeIfSmall(size_t at);
  void Changed(size_t block);
  void UpdatePositions() const;
  static void UpdateBlock(TWPParBlock& block);

  std::vector<std::unique_ptr<TWPParBlock>> blocks_;
  int32_t count_ = 0;
  // blockStarts_[i] is the absolute position of block i's first character; valid for
  // the blocks before positionsFrom_ (size: blocks + 1 once computed).
  mutable std::vector<int64_t> blockStarts_;
  mutable size_t positionsFrom_ = 0;
  mutable size_t hint_ = 0;  // the block FindBlock found last
};

}  // namespace lumaro
