// Interned character attributes: every distinct TAttr is stored once per process
// and characters keep a 32-bit index into this table. Index 0 is the all-zero
// record. Records are never removed, so an index stays valid everywhere (copies
// between documents, undo records, the clipboard) without remapping.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "model/WPDefs.h"

namespace lumaro {

class TWPAttrTable {
 public:
  static TWPAttrTable& Global();

  // The index of `a`, adding it when new.
  uint32_t Intern(const TAttr& a);
  // The record of an index; reads need no lock (chunks never move).
  const TAttr& Get(uint32_t index) const {
    return chunks_[index >> kChunkBits][index & (kChunkSize - 1)];
  }
  size_t Count() const;

 private:
  TWPAttrTable();
  static constexpr uint32_t kChunkBits = 12;
  static constexpr uint32_t kChunkSize = 1u << kChunkBits;
  static constexpr uint32_t kMaxChunks = 1u << 16;

  mutable std::mutex lock_;
  std::unique_ptr<std::unique_ptr<TAttr[]>[]> chunks_;
  uint32_t count_ = 0;
  std::unordered_map<TAttr, uint32_t, TAttrHash> index_;
  // The last interned record, a cheap hit for runs of equal attributes.
  TAttr last_{};
  uint32_t lastIndex_ = 0;
};

inline TWPAttrTable& TWPAttrTable::Global() {
  static TWPAttrTable table;
  return table;
}

inline uint32_t InternAttr(const TAttr& a) {
  return TWPAttrTable::Global().Intern(a);
}
inline const TAttr& AttrOf(uint32_t index) {
  return TWPAttrTable::Global().Get(index);
}

}  // namespace lumaro
