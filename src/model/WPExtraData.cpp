// Document variables.
#include "model/WPExtraData.h"

#include <algorithm>

#include "model/WPObj.h"

namespace lumaro {

bool IsDocumentInformationName(std::string_view name) {
  for (const char* n : {"Title", "Subject", "Author", "Keywords", "Operator", "DocComm", "Manager",
                        "Company", "Category", "HLinkBase"})
    if (SameTextAscii(name, n)) return true;
  return false;
}

void TWPRTFExtraDataItem::ClearValue() {
  Text.clear();
  Data.clear();
}

std::string TWPRTFExtraDataItem::DisplayName() const {
  // Mode decides which member is shown: Mode 1 with 3 bytes gives "Name (3 Bytes)", and a Mode
  // other than 0 or 1 always falls through to "<empty>" even when Text or Data hold something.
  if (Mode == 1 && !Data.empty()) return Name + " (" + std::to_string(Data.size()) + " Bytes)";
  if (Mode == 0 && !Text.empty()) return Name + "= \"" + Text + "\"";
  return Name + " <empty>";
}

bool TWPRTFExtraDataItem::IsDocumentInformation() const {
  return IsDocumentInformationName(Name);
}

// Names are not checked for duplicates, so a second item of the same name is appended after the
// first, and Find and FindText then return only the earlier one.
TWPRTFExtraDataItem* TWPRTFExtraDataCollection::Add(std::string_view name) {
  items_.push_back(std::make_unique<TWPRTFExtraDataItem>());
  items_.back()->Name = std::string(name);
  return items_.back().get();
}

void TWPRTFExtraDataCollection::Delete(int32_t index) {
  // Out-of-range indexes are ignored. Erasing shifts every later item down by one, and the
  // unique_ptr frees the item, so pointers to it obtained from Add or Find must not be used
  // afterwards.
  if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
}

TWPRTFExtraDataItem* TWPRTFExtraDataCollection::Find(std::string_view name) const {
  for (const auto& i : items_)
    if (SameTextAscii(i->Name, name)) return i.get();
  return nullptr;
}

TWPRTFExtraDataItem* TWPRTFExtraDataCollection::FindText(std::string_view name) const {
  // Binary items (Mode 1) are skipped, so a binary item named "Author" does not hide a text item
  // of the same name that comes after it.
  for (const auto& i : items_)
    if (i->Mode == 0 && SameTextAscii(i->Name, name)) return i.get();
  return nullptr;
}

std::string TWPRTFExtraDataCollection::GetVariable(std::string_view name) const {
  const TWPRTFExtraDataItem* item = FindText(name);
  return item ? item->Text : std::string();
}

void TWPRTFExtraDataCollection::SetVariable(std::string_view name, std::string_view value) {
  // An existing item is overwritten even with an empty value; it is not removed.
  if (TWPRTFExtraDataItem* item = FindText(name)) {
    item->Text = std::string(value);
    return;
  }
  if (!value.empty()) Add(name)->Text = std::string(value);
}

void TWPRTFExtraDataCollection::AppendVariable(std::string_view name, std::string_view value,
                                               bool append) {
  TWPRTFExtraDataItem* item = FindText(name);
  // Unlike SetVariable, this adds the item even when value is empty.
  if (!item) item = Add(name);
  if (append)
    item->Text += value;
  else
    item->Text = std::string(value);
}

void TWPRTFExtraDataCollection::ClearForDocument() {
  // Runs backward so that Delete(i), which shifts later items down, never moves an item not yet
  // visited. An item with wpxDoNotClear but without wpxDoNotRemoveOnClear is still removed.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    TWPRTFExtraDataItem* item = Item(i);
    if (!(item->Options & wpxDoNotClear)) item->ClearValue();
    if (!(item->Options & wpxDoNotRemoveOnClear)) Delete(i);
  }
}

}  // namespace lumaro
