// The document lists.
#include "model/WPLists.h"

#include <algorithm>

#include "platform/WPExceptions.h"
#include "platform/WPStrings.h"

namespace lumaro {

TWPCustomList::TWPCustomList(std::function<std::unique_ptr<TWPListItem>()> factory, bool autoDelete)
    : factory_(std::move(factory)), autoDelete_(autoDelete) {}

TWPCustomList::~TWPCustomList() = default;

// Ids count up from highestId_ and are not reused after Remove, so the first item of a new list
// gets 1. The item joins RestrictGroup, and ItemAdded runs once the item is in both the vector and
// the id map.
TWPListItem* TWPCustomList::Add() {
  auto item = factory_();
  item->Id = ++highestId_;
  item->Group = RestrictGroup;
  TWPListItem* p = item.get();
  byId_[p->Id] = p;
  items_.push_back(std::move(item));
  ItemAdded(*p);
  return p;
}

// Example: with highest id 5, a copy with id 9 keeps 9 and raises the highest to 9; a copy with id
// 3 that is already present gets 6. Group and the other fields stay as the clone has them.
TWPListItem* TWPCustomList::AddCopy(const TWPListItem& src) {
  auto item = src.Clone();
  if (item->Id <= 0 || byId_.count(item->Id)) item->Id = highestId_ + 1;
  highestId_ = std::max(highestId_, item->Id);
  TWPListItem* p = item.get();
  byId_[p->Id] = p;
  items_.push_back(std::move(item));
  ItemAdded(*p);
  return p;
}

TWPListItem* TWPCustomList::Find(int32_t id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

int32_t TWPCustomList::IndexOf(const TWPListItem* item) const {
  // From the end: the item asked for is most often the one just added, so that
  // adding many items (a reader placing objects) stays linear.
  for (size_t i = items_.size(); i-- > 0;)
    if (items_[i].get() == item) return static_cast<int32_t>(i);
  return -1;
}

// Returns false for an unknown id. The item is moved out before the erase so ItemRemoved still
// sees it alive; it is destroyed when `gone` leaves scope. A current index at or past the removed
// one moves back one, so removing the current item makes the one before it current, or -1 for the
// first.
bool TWPCustomList::Remove(int32_t id) {
  TWPListItem* item = Find(id);
  if (!item) return false;
  int32_t at = IndexOf(item);
  std::unique_ptr<TWPListItem> gone = std::move(items_[static_cast<size_t>(at)]);
  byId_.erase(id);
  items_.erase(items_.begin() + at);
  if (current_ >= at) --current_;
  ItemRemoved(*gone);
  return true;
}

void TWPCustomList::AddRef(int32_t id) {
  if (TWPListItem* item = Find(id)) ++item->RefCount;
}

// With autoDelete, an item is removed only when its count goes below 0, so an item that was never
// AddRef'd goes on its first Release.
void TWPCustomList::Release(int32_t id) {
  TWPListItem* item = Find(id);
  if (!item) return;
  --item->RefCount;
  if (autoDelete_ && item->RefCount < 0) Remove(id);
}

// Unrestricted: the vector is moved out first, so the hooks run against an already empty list, and
// ids restart at 1. Restricted: ids are collected first because Remove edits items_, and
// highestId_ stays.
void TWPCustomList::Clear() {
  if (RestrictGroup == 0) {
    std::vector<std::unique_ptr<TWPListItem>> gone = std::move(items_);
    items_.clear();
    byId_.clear();
    highestId_ = 0;
    current_ = -1;
    for (auto& item : gone) ItemRemoved(*item);
    return;
  }
  std::vector<int32_t> ids;
  for (const auto& i : items_)
    if (i->Group == RestrictGroup) ids.push_back(i->Id);
  for (int32_t id : ids) Remove(id);
}

// One throwaway item from each factory is built only to compare kinds. Existing items are dropped
// whatever RestrictGroup is. Copies keep the source ids, and highestId_ ends at least at the
// source's, so a later Add does not reuse an id the source already gave out.
void TWPCustomList::Assign(const TWPCustomList& source) {
  auto probe = factory_();
  auto other = source.factory_();
  if (probe->ItemKind() != other->ItemKind())
    throw EWPEngineModeError(WPLoadStr("meListItemSizeMismatch"));
  std::vector<std::unique_ptr<TWPListItem>> gone = std::move(items_);
  items_.clear();
  byId_.clear();
  highestId_ = 0;
  current_ = -1;
  for (auto& item : gone) ItemRemoved(*item);
  for (const auto& i : source.items_) AddCopy(*i);
  highestId_ = std::max(highestId_, source.highestId_);
}

TWPListItem* TWPCustomList::First() {
  current_ = items_.empty() ? -1 : 0;
  return Current();
}
TWPListItem* TWPCustomList::Last() {
  current_ = static_cast<int32_t>(items_.size()) - 1;
  return Current();
}
// Moves only from a valid current item; at the end, or with no current item, iteration ends with
// current_ at -1 and null returned.
TWPListItem* TWPCustomList::NextItem() {
  if (current_ >= 0 && current_ + 1 < Count()) {
    ++current_;
    return Current();
  }
  current_ = -1;
  return nullptr;
}
TWPListItem* TWPCustomList::PrevItem() {
  if (current_ > 0) {
    --current_;
    return Current();
  }
  current_ = -1;
  return nullptr;
}
TWPListItem* TWPCustomList::Current() const {
  return current_ >= 0 && current_ < Count() ? items_[static_cast<size_t>(current_)].get()
                                             : nullptr;
}
// An item that is not in this list gets IndexOf's -1, so no item is current.
void TWPCustomList::SetCurrent(TWPListItem* item) {
  current_ = item ? IndexOf(item) : -1;
}

}  // namespace lumaro
