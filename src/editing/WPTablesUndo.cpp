// Undo of additions to the document's font, colour, numbering, table, style
// name and style collection tables.
#include "editing/WPTablesUndo.h"

#include <memory>
#include <utility>

#include "model/WPDocumentUndo.h"
#include "model/WPLists.h"
#include "model/WPNumbering.h"
#include "model/WPParStyle.h"
#include "model/WPRtfTxt.h"
#include "model/WPStyCol.h"
#include "model/WPUndoMan.h"

namespace lumaro {

namespace {

// Only name, family and charset are compared, so a slot that changed in other fields alone is not
// counted as added.
bool SameFont(const TWPFontSlot& a, const TWPFontSlot& b) {
  return a.Name == b.Name && a.Family == b.Family && a.Charset == b.Charset;
}
bool SameColor(const TWPColorEntry& a, const TWPColorEntry& b) {
  return a.R == b.R && a.G == b.G && a.B == b.B && a.Used == b.Used;
}

// Null when the document has no collection or when it is not a TWPStyleCollection. Every caller
// then skips the collection part.
TWPStyleCollection* CollectionOf(TWPRTFText& doc) {
  return dynamic_cast<TWPStyleCollection*>(doc.StyleLink.Collection());
}

// What an edit added. Every part is taken away only while the document still
// holds exactly what the edit left there, and brought back only while the
// document is as it was before the edit; so a part that changed in some other
// way (a whole-document record restored it, another editor removed a shared
// style) is left alone instead of being damaged.
struct AddedTables {
  struct Font {
    int Slot = 0;
    TWPFontSlot Before, After;
  };
  struct Color {
    int Index = 0;
    TWPColorEntry Before, After;
  };
  struct Style {
    std::string Name;
    std::vector<std::string> Lines;
  };
  std::vector<Font> Fonts;
  std::vector<Color> Colors;
  // The count before the edit. Removal checks the current count against this plus the added ones.
  int32_t NumberStylesBefore = 0;
  TWPRTFNumberingStyleCollection NumberStyles{nullptr};  // copies of the added styles
  // Kept apart from the copies, because Restore sets each ListId again after Assign.
  std::vector<int32_t> ListIds;
  // Table ids, with 0 meaning no current item, as CurrentTableId answers.
  int32_t TablesBefore = 0, CurrentBefore = 0, CurrentAfter = 0;
  std::vector<std::unique_ptr<TWPListItem>> Tables;  // copies of the added entries
  size_t StyleNamesBefore = 0;
  std::vector<std::string> StyleNames;
  std::vector<Style> CollectionStyles;

  // A change of the current table alone already makes the record worth keeping.
  bool Empty() const {
    return Fonts.empty() && Colors.empty() && NumberStyles.Count() == 0 && Tables.empty() &&
           StyleNames.empty() && CollectionStyles.empty() && CurrentBefore == CurrentAfter;
  }
  // An estimate: numbering styles and table entries are counted at fixed sizes, 160 and 96, and
  // strings at their capacity.
  size_t MemoryUsage() const {
    size_t n = sizeof(*this) + Fonts.size() * sizeof(Font) + Colors.size() * sizeof(Color) +
               NumberStyles.Count() * size_t{160} + Tables.size() * 96u;
    // A string's own record counts besides its characters.
    // NOLINTNEXTLINE(bugprone-sizeof-container)
    for (const auto& s : StyleNames) n += s.capacity() + sizeof s;
    for (const auto& s : CollectionStyles)
      for (const auto& l : s.Lines)
        n += l.capacity() + sizeof l;  // NOLINT(bugprone-sizeof-container)
    return n;
  }
};

int32_t CurrentTableId(const TWPRTFText& doc) {
  const TWPListItem* cur = doc.Tables.Current();
  return cur ? cur->Id : 0;
}

// Font and colour tables are compared slot by slot against the mark's copies. The lists are cut at
// the mark's counts, so everything past them counts as added. For example, a mark of 3 numbering
// styles with 5 now copies items 3 and 4.
std::unique_ptr<AddedTables> Collect(TWPRTFText& doc, const TWPTablesMark& mark) {
  auto a = std::make_unique<AddedTables>();
  const TTextHeader& h = doc.Header();
  for (int i = 0; i < 256; ++i)
    if (!SameFont(h.Font(i), mark.Fonts[static_cast<size_t>(i)]))
      a->Fonts.push_back({i, mark.Fonts[static_cast<size_t>(i)], h.Font(i)});
  for (int i = 0; i < kMaxColors; ++i)
    if (!SameColor(h.ColorEntry(i), mark.Colors[static_cast<size_t>(i)]))
      a->Colors.push_back({i, mark.Colors[static_cast<size_t>(i)], h.ColorEntry(i)});
  a->NumberStylesBefore = mark.NumberStyles;
  for (int32_t i = mark.NumberStyles; i < doc.NumberStyles.Count(); ++i) {
    const TWPRTFNumberingStyle* s = doc.NumberStyles.Item(i);
    a->NumberStyles.Add()->Assign(*s);
    a->ListIds.push_back(s->ListId);
  }
  a->TablesBefore = mark.Tables;
  for (int32_t i = mark.Tables; i < doc.Tables.Count(); ++i)
    a->Tables.push_back(doc.Tables.Item(i)->Clone());
  a->CurrentBefore = mark.CurrentTable;
  a->CurrentAfter = CurrentTableId(doc);
  a->StyleNamesBefore = mark.StyleNames;
  if (doc.StyleNames.size() > mark.StyleNames)
    a->StyleNames.assign(doc.StyleNames.begin() + static_cast<std::ptrdiff_t>(mark.StyleNames),
                         doc.StyleNames.end());
  // Collection styles are diffed only when the mark recorded the collection. A style whose name is
  // not in the mark's list counts as added, together with its value lines.
  if (TWPStyleCollection* col = mark.HasCollection ? CollectionOf(doc) : nullptr) {
    for (const auto& s : col->Styles()) {
      bool known = false;
      for (const auto& name : mark.CollectionStyles) known = known || name == s->Name();
      if (!known) a->CollectionStyles.push_back({s->Name(), s->Values().Lines()});
    }
  }
  return a;
}

// Takes away what `a` added (undo direction).
void Remove(TWPRTFText& doc, const AddedTables& a) {
  TTextHeader& h = doc.Header();
  for (const auto& f : a.Fonts)
    if (SameFont(h.Font(f.Slot), f.After)) h.FontSlot(f.Slot) = f.Before;
  for (const auto& c : a.Colors)
    if (SameColor(h.ColorEntry(c.Index), c.After)) h.ColorEntryRef(c.Index) = c.Before;

  TWPRTFNumberingStyleCollection& ns = doc.NumberStyles;
  const int32_t added = a.NumberStyles.Count();
  // The added styles are freed only when the count is exactly the old count plus the added ones
  // and each tail style's Number matches its copy.
  if (added > 0 && ns.Count() == a.NumberStylesBefore + added) {
    bool same = true;
    for (int32_t k = 0; k < added; ++k)
      same = same && ns.Item(a.NumberStylesBefore + k)->Number == a.NumberStyles.Item(k)->Number;
    if (same) {
      // The collection frees only unlocked styles: the kept ones are locked
      // for the moment, so they stay where they are.
      std::vector<TWPRTFNumberingStyleLocked> locks;
      // Every lock is saved before the flag is changed. The kept styles are the first
      // NumberStylesBefore entries, so restoring by index after the clear gives each one its own
      // saved value back.
      for (int32_t i = 0; i < ns.Count(); ++i) {
        TWPRTFNumberingStyle* s = ns.Item(i);
        locks.push_back(s->Locked);
        if (i < a.NumberStylesBefore)
          s->Locked |= wpClearDoesNotDelete;
        else
          s->Locked &= ~wpClearDoesNotDelete;
      }
      ns.ClearUnlocked();
      for (int32_t i = 0; i < ns.Count(); ++i) ns.Item(i)->Locked = locks[static_cast<size_t>(i)];
    }
  }

  const auto tables = static_cast<int32_t>(a.Tables.size());
  // Table entries are matched by Id at the same tail positions before any of them is removed.
  if (tables > 0 && doc.Tables.Count() == a.TablesBefore + tables) {
    bool same = true;
    for (int32_t k = 0; k < tables; ++k)
      same =
          same && doc.Tables.Item(a.TablesBefore + k)->Id == a.Tables[static_cast<size_t>(k)]->Id;
    if (same)
      for (const auto& t : a.Tables) doc.Tables.Remove(t->Id);
  }
  // The current item is reset only while it is still the one the edit left. A recorded 0 sets no
  // current item.
  if (CurrentTableId(doc) == a.CurrentAfter)
    doc.Tables.SetCurrent(a.CurrentBefore ? doc.Tables.Find(a.CurrentBefore) : nullptr);

  const size_t names = a.StyleNames.size();
  // The names are cut back only when the document's tail equals the recorded names exactly.
  if (names > 0 && doc.StyleNames.size() == a.StyleNamesBefore + names &&
      std::equal(a.StyleNames.begin(), a.StyleNames.end(),
                 doc.StyleNames.begin() + static_cast<std::ptrdiff_t>(a.StyleNamesBefore)))
    doc.StyleNames.resize(a.StyleNamesBefore);

  if (TWPStyleCollection* col = a.CollectionStyles.empty() ? nullptr : CollectionOf(doc)) {
    // A style is deleted only when its name is found and its lines still equal the recorded ones.
    for (auto it = a.CollectionStyles.rbegin(); it != a.CollectionStyles.rend(); ++it) {
      TWPParStyle* s = col->FindStyle(it->Name);
      if (s && s->Values().Lines() == it->Lines) col->Styles().Delete(col->Styles().IndexOf(s));
    }
  }
}

// Brings back what `a` added (redo direction).
void Restore(TWPRTFText& doc, const AddedTables& a) {
  TTextHeader& h = doc.Header();
  for (const auto& f : a.Fonts)
    if (SameFont(h.Font(f.Slot), f.Before)) h.FontSlot(f.Slot) = f.After;
  for (const auto& c : a.Colors)
    if (SameColor(h.ColorEntry(c.Index), c.Before)) h.ColorEntryRef(c.Index) = c.After;
  // The styles are added again only when the list is back at its old length, so a repeated redo
  // does not add them twice.
  if (a.NumberStyles.Count() > 0 && doc.NumberStyles.Count() == a.NumberStylesBefore) {
    for (int32_t k = 0; k < a.NumberStyles.Count(); ++k) {
      TWPRTFNumberingStyle* s = doc.NumberStyles.Add();
      s->Assign(*a.NumberStyles.Item(k));
      s->ListId = a.ListIds[static_cast<size_t>(k)];
    }
  }
  if (!a.Tables.empty() && doc.Tables.Count() == a.TablesBefore)
    for (const auto& t : a.Tables) doc.Tables.AddCopy(*t);
  if (CurrentTableId(doc) == a.CurrentBefore)
    doc.Tables.SetCurrent(a.CurrentAfter ? doc.Tables.Find(a.CurrentAfter) : nullptr);
  if (!a.StyleNames.empty() && doc.StyleNames.size() == a.StyleNamesBefore)
    doc.StyleNames.insert(doc.StyleNames.end(), a.StyleNames.begin(), a.StyleNames.end());
  if (TWPStyleCollection* col = a.CollectionStyles.empty() ? nullptr : CollectionOf(doc)) {
    for (const auto& st : a.CollectionStyles) {
      // A name already present is skipped, so a style added again by other means is not
      // duplicated.
      if (col->FindStyle(st.Name)) continue;
      TWPParStyle& s = col->Styles().Add(st.Name);
      TWPValueList lines;
      for (const auto& l : st.Lines) lines.Add(l);
      s.SetValues(lines);
    }
  }
}

// The record: `forward` false takes the additions away (the undo record),
// true brings them back (its inverse, the redo record). Both share the data.
class TWPAddedTablesUndo final : public TWPUndoObject {
 public:
  // Source is taken from the document's undo link at creation. Apply later checks the stack lock
  // against it.
  TWPAddedTablesUndo(TWPRTFText& doc, std::shared_ptr<const AddedTables> added, int32_t action,
                     bool forward)
      : doc_(doc), added_(std::move(added)), action_(action), forward_(forward) {
    Source = doc.UndoLink().Source();
  }
  std::string Caption() const override { return WPUndoActionCaption(action_); }
  // Never merged, so each edit's table additions stay a record of their own.
  bool AcceptsMerge(const TWPUndoObject&) const override { return false; }
  size_t MemoryUsage() const override { return sizeof(*this) + added_->MemoryUsage(); }

 protected:
  // Every run produces its inverse with the direction flipped, sharing the same AddedTables. Undo
  // and redo can therefore alternate without copying the data. The inverse is kept only when
  // ActivateRedo is set and the stack is not locked for this source.
  TWPUndoApplied Apply(TWPUndoStack& stack) override {
    TWPUndoApplied result;
    if (forward_)
      Restore(doc_, *added_);
    else
      Remove(doc_, *added_);
    result.Inverses.push_back(
        std::make_unique<TWPAddedTablesUndo>(doc_, added_, action_, !forward_));
    result.KeepInverses = doc_.UndoLink().ActivateRedo && !stack.IsLocked(Source);
    return result;
  }

 private:
  TWPRTFText& doc_;
  std::shared_ptr<const AddedTables> added_;
  int32_t action_;
  bool forward_;
};

}  // namespace

// HasCollection and the name list are reset on each call, so one mark can be captured again before
// another edit.
void TWPTablesMark::Capture(TWPRTFText& doc, bool withCollection) {
  const TTextHeader& h = doc.Header();
  for (int i = 0; i < 256; ++i) Fonts[static_cast<size_t>(i)] = h.Font(i);
  for (int i = 0; i < kMaxColors; ++i) Colors[static_cast<size_t>(i)] = h.ColorEntry(i);
  NumberStyles = doc.NumberStyles.Count();
  Tables = doc.Tables.Count();
  CurrentTable = CurrentTableId(doc);
  StyleNames = doc.StyleNames.size();
  CollectionStyles.clear();
  HasCollection = false;
  if (TWPStyleCollection* col = withCollection ? CollectionOf(doc) : nullptr) {
    HasCollection = true;
    for (const auto& s : col->Styles()) CollectionStyles.push_back(s->Name());
  }
}

bool RecordAddedTables(TWPRTFText& doc, TWPUndoStack& stack, const TWPTablesMark& mark,
                       int32_t action) {
  std::shared_ptr<const AddedTables> added = Collect(doc, mark);
  // No record when the edit added nothing, so undo steps hold no empty entries.
  if (added->Empty()) return false;
  stack.Add(stack.Undoing(),
            std::make_unique<TWPAddedTablesUndo>(doc, std::move(added), action, false));
  return true;
}

// Works like undoing at once, with the same checks, but leaves nothing on the stack.
void DropAddedTables(TWPRTFText& doc, const TWPTablesMark& mark) {
  const std::unique_ptr<AddedTables> added = Collect(doc, mark);
  if (!added->Empty()) Remove(doc, *added);
}

}  // namespace lumaro
