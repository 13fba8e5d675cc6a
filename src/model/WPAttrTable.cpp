// Interned character attributes.
#include "model/WPAttrTable.h"

#include <new>

namespace lumaro {

// Every one of the kMaxChunks slots exists from the start but only chunk 0 is allocated, so index
// 0 can be read before anything is interned.
TWPAttrTable::TWPAttrTable() : chunks_(new std::unique_ptr<TAttr[]>[kMaxChunks]) {
  chunks_[0].reset(new TAttr[kChunkSize]);
  count_ = 1;  // index 0 is the zero record
  index_.emplace(TAttr{}, 0);
}

uint32_t TWPAttrTable::Intern(const TAttr& a) {
  std::lock_guard guard(lock_);
  if (a == last_) return lastIndex_;
  auto it = index_.find(a);
  uint32_t idx;
  if (it != index_.end()) {
    idx = it->second;
  } else {
    idx = count_;
    // Each chunk holds 4096 records, so index 4097 lands in chunk 1, slot 1; a chunk is created on
    // first use and never replaced, which keeps records at fixed addresses.
    uint32_t chunk = idx >> kChunkBits;
    if (chunk >= kMaxChunks) throw std::bad_alloc();
    if (!chunks_[chunk]) chunks_[chunk].reset(new TAttr[kChunkSize]);
    chunks_[chunk][idx & (kChunkSize - 1)] = a;
    index_.emplace(a, idx);
    ++count_;
  }
  last_ = a;
  lastIndex_ = idx;
  return idx;
}

size_t TWPAttrTable::Count() const {
  std::lock_guard guard(lock_);
  return count_;
}

}  // namespace lumaro
