// Header and footer texts.
#include "model/WPHeaderFooter.h"

#include <algorithm>
#include <atomic>

namespace lumaro {
namespace {
// Shared by all TWPSpecialTextProperty objects; the atomic counter gives each new item a distinct
// id even when items are made on different threads.
std::atomic<int32_t> gNextTextId{0};
}

// Pre-increment starts ids at 1, so a header or footer id differs from 0, which undo records use
// for the body.
TWPSpecialTextProperty::TWPSpecialTextProperty() : textId_(++gNextTextId) {}

// Empty paragraphs do not count, so a chain made only of empty paragraphs has no text.
bool TWPSpecialTextProperty::HasText() const {
  for (int32_t i = 0; i < chain_.Count(); ++i)
    if (!chain_.At(i)->Empty()) return true;
  return false;
}

TWPSpecialTextProperty* TWPHeaderFooterCollection::Add() {
  items_.push_back(std::make_unique<TWPSpecialTextProperty>());
  return items_.back().get();
}

// Compares addresses; the matching item is destroyed with its unique_ptr, so `item` dangles
// afterwards. A pointer not in the collection changes nothing.
void TWPHeaderFooterCollection::Remove(TWPSpecialTextProperty* item) {
  items_.erase(std::remove_if(items_.begin(), items_.end(),
                              [item](const auto& p) { return p.get() == item; }),
               items_.end());
}

// Linear search; null when no item has this id.
TWPSpecialTextProperty* TWPHeaderFooterCollection::FindById(int32_t id) const {
  for (const auto& p : items_)
    if (p->TextId() == id) return p.get();
  return nullptr;
}

}  // namespace lumaro
