// The document lists (tables, footnotes, insert points, object references):
// items with positive ids that characters refer to, reference counts, groups,
// and a current item for iteration. Lookup by id is a hash lookup.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace lumaro {

class TWPListItem {
 public:
  virtual ~TWPListItem() = default;
  // A copy of the same item kind.
  virtual std::unique_ptr<TWPListItem> Clone() const = 0;
  // Item kinds must match for list assignment.
  virtual int ItemKind() const = 0;

  int32_t Id = 0;
  void* Object = nullptr;  // associated object, not owned
  int32_t RefCount = 0;
  uint8_t Mark = 0;
  int32_t Group = 0;
};

class TWPCustomList {
 public:
  // `autoDelete`: an item whose reference count drops below 0 is removed.
  TWPCustomList(std::function<std::unique_ptr<TWPListItem>()> factory, bool autoDelete = false);
  virtual ~TWPCustomList();
  TWPCustomList(const TWPCustomList&) = delete;
  TWPCustomList& operator=(const TWPCustomList&) = delete;

  // A new item with id = highest id + 1, appended.
  TWPListItem* Add();
  // Appends a copy of `item` keeping its id (the highest id grows when larger);
  // an id already present is replaced by a new one.
  TWPListItem* AddCopy(const TWPListItem& item);
  TWPListItem* Find(int32_t id) const;
  bool Remove(int32_t id);
  void AddRef(int32_t id);
  void Release(int32_t id);
  // Removes every item, or only those of `group` when the list is restricted.
  void Clear();
  // Copies all items; raises EWPEngineModeError when item kinds differ.
  void Assign(const TWPCustomList& source);

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  TWPListItem* Item(int32_t i) const { return items_[static_cast<size_t>(i)].get(); }
  int32_t HighestId() const { return highestId_; }

  // Iteration with a current item.
  TWPListItem* First();
  TWPListItem* Last();
  TWPListItem* NextItem();
  TWPListItem* PrevItem();
  TWPListItem* Current() const;
  void SetCurrent(TWPListItem* item);

  // When not 0, the list works only on items of this group.
  int32_t RestrictGroup = 0;

 protected:
  int32_t IndexOf(const TWPListItem* item) const;
  // Called after an item joined the list, and after one left it (it is destroyed
  // when the hook returns). Lists whose items hold resources keep them here.
  virtual void ItemAdded(TWPListItem& item) {}
  virtual void ItemRemoved(TWPListItem& item) {}
  std::function<std::unique_ptr<TWPListItem>()> factory_;

 private:
  bool autoDelete_;
  std::vector<std::unique_ptr<TWPListItem>> items_;
  std::unordered_map<int32_t, TWPListItem*> byId_;
  int32_t highestId_ = 0;
  int32_t current_ = -1;
};

// An insert point (merge field) entry.
class TWPInsertpointItem : public TWPListItem {
 public:
  std::string Name, Text, Extra;
  int32_t Value = 0;
  std::unique_ptr<TWPListItem> Clone() const override {
    return std::make_unique<TWPInsertpointItem>(*this);
  }
  int ItemKind() const override { return 1; }
};

// A table entry: name, indents from the text edges (twips), application values.
class TWPTable : public TWPListItem {
 public:
  std::string Name, Extra;
  int32_t LeftIndent = 0, RightIndent = 0, Value = 0;
  std::unique_ptr<TWPListItem> Clone() const override { return std::make_unique<TWPTable>(*this); }
  int ItemKind() const override { return 2; }
};

// A footnote entry; its text is an RTF fragment.
class TWPFootnoteItem : public TWPListItem {
 public:
  std::string Text;
  std::unique_ptr<TWPListItem> Clone() const override {
    return std::make_unique<TWPFootnoteItem>(*this);
  }
  int ItemKind() const override { return 3; }
};

class TWPInsertpointList : public TWPCustomList {
 public:
  TWPInsertpointList() : TWPCustomList([] { return std::make_unique<TWPInsertpointItem>(); }) {}
};
class TWPTableList : public TWPCustomList {
 public:
  TWPTableList() : TWPCustomList([] { return std::make_unique<TWPTable>(); }) {}
  // AddTable answers the current table instead of adding one while this is set.
  bool ReuseCurrent = false;
  // New rows keep the given cell widths even when they do not fill the table.
  bool ExactCellWidths = false;
};
class TWPFootnoteList : public TWPCustomList {
 public:
  TWPFootnoteList() : TWPCustomList([] { return std::make_unique<TWPFootnoteItem>(); }) {}
};

}  // namespace lumaro
