// Undo stack and document undo records: steps, groups, merging, trimming,
// locks, captions, every change kind, failed steps, and a random edit oracle.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "model/WPAttrTable.h"
#include "model/WPDocumentUndo.h"
#include "model/WPRtfTxt.h"
#include "platform/WPExceptions.h"

namespace lumaro {
namespace {

// ---------------------------------------------------------------------------
// Helpers

TAttr MakeAttr(WrtStyle style, uint8_t size = 10, uint8_t font = 0) {
  // Only Style, Size and Font are set and every other field keeps its default, so the attributes
  // built here differ from each other only in these three fields.
  TAttr a;
  a.Style = style;
  a.Size = size;
  a.Font = font;
  return a;
}
// Interned once for the whole file, so every test compares paragraphs by these same indexes and a
// change of attribute shows up as a changed index in ParState::Attrs.
const uint32_t kPlain = InternAttr(MakeAttr(0));
const uint32_t kBold = InternAttr(MakeAttr(afsBold));
const uint32_t kItalic = InternAttr(MakeAttr(afsItalic, 12));

// Replaces the body by paragraphs with these texts (plain attribute).
void Fill(TWPRTFText& doc, const std::vector<std::u32string>& texts) {
  // The code relies on Clear leaving one empty first paragraph, which receives the first text. An
  // empty vector makes texts.at(0) throw std::out_of_range.
  doc.Clear();
  TParagraph* p = doc.Body().First();
  p->Append(texts.at(0), kPlain);
  for (size_t i = 1; i < texts.size(); ++i) {
    // NewParagraph moves `after` onto the paragraph it creates, so the Append below fills the new
    // paragraph and the next round appends after it. The insertion tests further down depend on
    // the same behaviour.
    TParagraph* after = doc.Body().Last();
    doc.NewParagraph(after);
    after->Append(texts[i], kPlain);
  }
  // The cursor is put back at the start of the body so each test and each re-run of SetUp begins
  // from the same position.
  doc.Cursor = {doc.Body().First(), 0};
}

// A comparable copy of one paragraph: id, text, one attribute index per character, the end
// attribute, format and optional cell. The defaulted operator== makes two states equal only when
// every field matches.
struct ParState {
  int32_t Id = 0;
  std::u32string Text;
  std::vector<uint32_t> Attrs;
  uint32_t End = 0;
  TWPParFormat Format;
  std::optional<TWPCell> Cell;
  bool operator==(const ParState&) const = default;
};
struct DocState {
  // The body always comes first under id 0, followed by each header or footer in list order with
  // its own text id.
  std::vector<std::pair<int32_t, std::vector<ParState>>> Blocks;  // text id 0 = body
  bool operator==(const DocState&) const = default;
};

// Takes Length() attribute indexes from the paragraph's array, so it assumes exactly one index per
// character.
std::vector<ParState> SnapChain(const TWPParagraphChain& c) {
  std::vector<ParState> out;
  for (int32_t i = 0; i < c.Count(); ++i) {
    const TParagraph& p = *c.At(i);
    ParState s;
    s.Id = p.Id;
    s.Text = p.Text();
    s.Attrs.assign(p.AttrIndexes(), p.AttrIndexes() + p.Length());
    s.End = p.EndAttrIndex();
    s.Format = p.Format();
    // Without masking these flags, a paragraph marked for reformatting or selection after an undo
    // would compare unequal to its recorded twin even though its content matches.
    s.Format.Flags &= ~(pfReformat | pfCellSelected);  // layout and selection marks
    if (p.Cell) s.Cell = *p.Cell;
    out.push_back(std::move(s));
  }
  return out;
}

// Covers the body and every header and footer, not just the active block, so a record that touches
// the wrong block is caught.
DocState Snap(TWPRTFText& doc) {
  DocState d;
  d.Blocks.emplace_back(0, SnapChain(doc.Body()));
  for (int32_t i = 0; i < doc.HeaderFooters().Count(); ++i) {
    auto* item = doc.HeaderFooters().Item(i);
    d.Blocks.emplace_back(item->TextId(), SnapChain(item->Chain()));
  }
  return d;
}

// For failure messages only. It prints the texts of each block, separated by " |", with non-ASCII
// characters as '?' and no attributes, so two different states can print alike.
std::string Dump(const DocState& d) {
  std::string out;
  for (const auto& [id, pars] : d.Blocks) {
    out += "[" + std::to_string(id) + "]";
    for (const auto& p : pars) {
      out += " |";
      for (char32_t c : p.Text) out += c < 128 ? static_cast<char>(c) : '?';
    }
    out += "\n";
  }
  return out;
}

// Compares whole snapshots and, on failure, prints both. Snap is taken twice, once for the
// comparison and once for the message.
#define EXPECT_STATE(doc, state) \
  EXPECT_TRUE(Snap(doc) == (state)) << "have:\n" << Dump(Snap(doc)) << "want:\n" << Dump(state)

// Resolves the paragraph by its index in the active chain at the moment of the call, so comparing
// it with doc.Cursor checks the cursor against whatever paragraph now sits at that index.
TWPPosition CursorAt(TWPRTFText& doc, int32_t seq, int32_t offset) {
  return {doc.Active().At(seq), offset};
}

// A record with its own class, for the merge rule on classes.
class OtherRecord : public TWPUndoObject {};

// Sets the operation and the three fields MergeRules varies; Source, Element and ID are the values
// a later record must match for the two to merge.
TWPUndoObjectPtr Generic(uint8_t op, const void* source = nullptr, int32_t element = 0,
                         int32_t id = 0) {
  auto r = std::make_unique<TWPUndoObject>(op);
  r->Source = source;
  r->Element = element;
  r->ID = id;
  return r;
}

// ---------------------------------------------------------------------------
// The stack with generic records

TEST(UndoStack, MergeRules) {
  // Each case starts a fresh stack with an input record (&a, 1, 2), then adds a second record that
  // differs from it in at most one property. Add returns true when it pushed a new record and
  // false when it merged into the newest one, which the record count of 1 or 2 confirms.
  int a = 0, b = 0;
  struct Case {
    const char* name;
    uint8_t op;
    const void* source;
    int32_t element, id;
    bool other;
    bool merges;
  };
  const Case cases[] = {
      {"all equal", wpuoInput, &a, 1, 2, false, true},
      {"operation differs", wpuoDeletion, &a, 1, 2, false, false},
      {"source differs", wpuoInput, &b, 1, 2, false, false},
      {"element differs", wpuoInput, &a, 9, 2, false, false},
      {"ID differs", wpuoInput, &a, 1, 9, false, false},
      {"class differs", wpuoInput, &a, 1, 2, true, false},
  };
  for (const Case& c : cases) {
    TWPUndoStack s;
    EXPECT_TRUE(s.Add(false, Generic(wpuoInput, &a, 1, 2)));
    // Fields are assigned after construction for both kinds of record, because OtherRecord only
    // has a default constructor.
    TWPUndoObjectPtr r = c.other ? std::make_unique<OtherRecord>() : Generic(c.op);
    r->Operation = c.op;
    r->Source = c.source;
    r->Element = c.element;
    r->ID = c.id;
    EXPECT_EQ(s.Add(false, std::move(r)), !c.merges) << c.name;
    EXPECT_EQ(s.UndoCount(), c.merges ? 1 : 2) << c.name;
  }
  TWPUndoStack s;
  s.Add(false, Generic(wpuoInput, &a, 1, 2));
  // NoMergeNext blocks merging for one Add only. The next identical record is pushed, the flag is
  // then cleared, and the record after that merges again.
  s.NoMergeNext();
  EXPECT_TRUE(s.Add(false, Generic(wpuoInput, &a, 1, 2)));
  EXPECT_FALSE(s.NoMerge());
  EXPECT_FALSE(s.Add(false, Generic(wpuoInput, &a, 1, 2)));  // merging again after one
  // With a group open, NoMergeNextIfNoGroup leaves the flag unset.
  s.BeginGroup();
  s.NoMergeNextIfNoGroup();
  EXPECT_FALSE(s.NoMerge());
}

TEST(UndoStack, Captions) {
  const std::pair<uint8_t, const char*> ops[] = {
      {wpuoChange, "Change"},
      {wpuoCheckpoint, "Checkpoint"},
      {wpuoChange2, "Change"},
      {wpuoDeletion, "Deletion"},
      {wpuoInput, "Input"},
      {wpuoStringValue, "Text Change"},
      {wpuoIntegerValue, "Data Change"},
      {wpuoStreamValue, "Data Change"},
  };
  // wpuoChange and wpuoChange2 share the caption "Change", and the integer and stream values both
  // show "Data Change".
  for (auto [op, caption] : ops) EXPECT_EQ(TWPUndoObject(op).Caption(), caption) << int(op);
  // Action captions by number: 0 is empty, 13 to 15 share "Change Graphic", and anything outside
  // the table, here 18 and -5, falls back to "Changes", the same as 1.
  const std::pair<int32_t, const char*> actions[] = {
      {0, ""},
      {1, "Changes"},
      {2, "Input"},
      {3, "Delete"},
      {4, "Attribute Modification"},
      {5, "Indent Modification"},
      {6, "Spacing Modification"},
      {7, "Alignment Modification"},
      {8, "Tabs Modification"},
      {9, "Border Modification"},
      {10, "Deletion"},
      {11, "Drag and Drop"},
      {12, "Paste"},
      {13, "Change Graphic"},
      {14, "Change Graphic"},
      {15, "Change Graphic"},
      {16, "Change Table"},
      {17, "Update Style"},
      {18, "Changes"},
      {-5, "Changes"},
  };
  for (auto [action, caption] : actions) EXPECT_EQ(WPUndoActionCaption(action), caption) << action;

  // With nothing to undo or redo the hints are the bare words. Otherwise the caption of the newest
  // real record follows ": ". Undoing the deletion also takes the checkpoint above it, so the hint
  // goes back to plain "Undo".
  TWPUndoStack s;
  EXPECT_EQ(s.UndoHint(), "Undo");
  EXPECT_EQ(s.RedoHint(), "Redo");
  s.Add(false, Generic(wpuoDeletion));
  s.Add(false, Generic(wpuoCheckpoint));
  EXPECT_EQ(s.UndoHint(), "Undo: Deletion");  // a checkpoint is never what Undo takes back
  s.Undo();
  EXPECT_EQ(s.UndoHint(), "Undo");
}

// Four records with different operations and IDs make four steps, undone newest first. The
// expected list shows the order per record: the type-specific event, then OnApplyUndoAction. A
// record whose own OnApply nulls the pointer stops there.
TEST(UndoStack, PayloadEventsAndCancelling) {
  TWPUndoStack s;
  std::vector<std::string> calls;
  s.OnUndoStringAction = [&](TWPUndoStack&, const void*, TWPUndoObject*&, int32_t id,
                             const std::string& v) {
    calls.push_back("string " + std::to_string(id) + " " + v);
  };
  s.OnUndoIntegerAction = [&](TWPUndoStack&, const void*, TWPUndoObject*&, int32_t id, int32_t v) {
    calls.push_back("int " + std::to_string(id) + " " + std::to_string(v));
  };
  s.OnUndoStreamAction = [&](TWPUndoStack&, const void*, TWPUndoObject*&, int32_t id,
                             TWPMemoryStream& v) {
    calls.push_back("stream " + std::to_string(id) + " " +
                    v.ToString().substr(size_t(v.Position())));
  };
  s.OnApplyUndoAction = [&](TWPUndoStack&, const void*, TWPUndoObject*& r) {
    calls.push_back("apply " + std::to_string(r->ID));
  };
  auto str = Generic(wpuoStringValue, nullptr, 0, 1);
  str->Text = "abc";
  auto num = Generic(wpuoIntegerValue, nullptr, 0, 2);
  num->Value = 42;
  auto stream = Generic(wpuoStreamValue, nullptr, 0, 3);
  stream->Stream().WriteString("bytes");  // left at its end: applying rewinds it
  auto cancelled = Generic(wpuoChange, nullptr, 0, 4);
  cancelled->OnApply = [&](TWPUndoStack&, TWPUndoObject*& r) {
    calls.push_back("cancel");
    // Clearing the pointer through the reference cancels the rest of this record's application,
    // which is why no "apply 4" follows "cancel".
    r = nullptr;
  };
  s.Add(false, std::move(str));
  s.Add(false, std::move(num));
  s.Add(false, std::move(stream));
  s.Add(false, std::move(cancelled));
  while (s.HasUndo()) s.Undo();
  const std::vector<std::string> want = {"cancel",  "stream 3 bytes", "apply 3", "int 2 42",
                                         "apply 2", "string 1 abc",   "apply 1"};
  EXPECT_EQ(calls, want);
  // Generic records put nothing on the redo list themselves; the application has to do that in its
  // events.
  EXPECT_FALSE(s.HasRedo());  // generic records leave their redo to the application
}

// Two checkpoints on top of one real record: UndoSteps counts only the real record,
// CheckpointCount counts the markers, and a single Undo removes all three while running OnApply
// once.
TEST(UndoStack, CheckpointsAreMarkersOnly) {
  TWPUndoStack s;
  int applied = 0;
  auto real = Generic(wpuoInput);
  real->OnApply = [&](TWPUndoStack&, TWPUndoObject*&) { ++applied; };
  s.Add(false, std::move(real));
  s.Add(false, Generic(wpuoCheckpoint, nullptr, 1));
  s.Add(false, Generic(wpuoCheckpoint, nullptr, 2));
  EXPECT_TRUE(s.HasUndo());
  EXPECT_EQ(s.UndoSteps(), 1);
  EXPECT_EQ(s.CheckpointCount(), 2);
  EXPECT_FALSE(s.Undo());  // both checkpoints and the record go in one Undo
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(s.UndoCount(), 0);
  // A checkpoint alone is not a step: HasUndo stays false and the hint names nothing.
  s.Add(false, Generic(wpuoCheckpoint));
  EXPECT_FALSE(s.HasUndo());
  EXPECT_EQ(s.UndoHint(), "Undo");
}

// The group is opened twice. The thirty records differ in Element, so none merge, yet together
// they make one step. The first EndGroup returns true and the second returns false, after which no
// group is open.
TEST(UndoStack, NestedGroupOfThirtyIsOneStepWithHourglass) {
  TWPUndoStack s;
  std::vector<bool> hourglass;
  s.OnHourglass = [&](bool on) { hourglass.push_back(on); };
  int applied = 0;
  s.BeginGroup();
  const int32_t nr = s.GroupNr();
  s.BeginGroup();
  EXPECT_EQ(s.GroupNr(), nr);  // only the outermost group advances the number
  for (int i = 0; i < 30; ++i) {
    auto r = Generic(wpuoInput, nullptr, i);
    r->OnApply = [&](TWPUndoStack&, TWPUndoObject*&) { ++applied; };
    s.Add(false, std::move(r));
  }
  EXPECT_TRUE(s.EndGroup());
  EXPECT_FALSE(s.EndGroup());
  EXPECT_FALSE(s.GroupOpen());
  // Undoing the one-record step fires no hourglass and applies none of the group. Undoing the
  // thirty-record group applies all of them between a single on and off call.
  s.Add(false, Generic(wpuoDeletion));  // outside the group: a step of its own
  EXPECT_EQ(s.UndoSteps(), 2);
  s.Undo();
  EXPECT_EQ(applied, 0);
  EXPECT_TRUE(hourglass.empty());
  EXPECT_FALSE(s.Undo());
  EXPECT_EQ(applied, 30);
  EXPECT_EQ(hourglass, (std::vector<bool>{true, false}));
}

// MaxCount limits steps, not records. With max 2 and steps {1,4,1}, the oldest single record is
// dropped and 4+1=5 records remain in 2 steps. With {3,1,1}, the whole three-record step goes,
// leaving 2 records. The limit -1 keeps everything.
TEST(UndoStack, MaxCountTrimsWholeSteps) {
  // Steps given as group sizes (1 = an ungrouped record).
  struct Case {
    int32_t maxCount;
    std::vector<int> steps;
    int32_t wantSteps, wantRecords;
  };
  const Case cases[] = {
      {3, {1, 1, 1, 1}, 3, 3}, {2, {3, 1, 1}, 2, 2},   // the three-record step goes whole
      {2, {1, 4, 1}, 2, 5},                            // a big newer step stays whole
      {1, {5, 5}, 1, 5},       {-1, {1, 2, 3}, 3, 6},  // unlimited
  };
  for (const Case& c : cases) {
    TWPUndoStack s;
    s.SetMaxCount(c.maxCount);
    int element = 0;
    for (int n : c.steps) {
      if (n > 1) s.BeginGroup();
      // Each record gets a new Element so no two records merge; every ungrouped record is its own
      // step.
      for (int i = 0; i < n; ++i) s.Add(false, Generic(wpuoInput, nullptr, ++element));
      if (n > 1) s.EndGroup();
    }
    EXPECT_EQ(s.UndoSteps(), c.wantSteps) << c.maxCount;
    EXPECT_EQ(s.UndoCount(), c.wantRecords) << c.maxCount;
  }
  // The oldest go first, and lowering the limit trims at once.
  TWPUndoStack s;
  // Elements 0 to 3 are added. After SetMaxCount(2), index 0 holds Element 2, so UndoAt(0) is the
  // oldest record left and 0 and 1 were dropped.
  for (int i = 0; i < 4; ++i) s.Add(false, Generic(wpuoInput, nullptr, i));
  s.SetMaxCount(2);
  ASSERT_EQ(s.UndoCount(), 2);
  EXPECT_EQ(s.UndoAt(0)->Element, 2);
}

// With both lists empty, Undo and Redo return false and OnChange is not fired.
TEST(UndoStack, EmptyUndoAndRedoListBehaviour) {
  TWPUndoStack s;
  int changes = 0;
  s.OnChange = [&] { ++changes; };
  EXPECT_FALSE(s.Undo());
  EXPECT_FALSE(s.Redo());
  EXPECT_EQ(changes, 0);
}

// ClearFor(&a) removes both records of &a wherever they sit and keeps the one of &b. Lock and
// Unlock act on the whole stack, so while locked any source reports locked.
TEST(UndoStack, ClearForLocksAndLinks) {
  int a = 0, b = 0;
  TWPUndoStack s;
  s.Add(false, Generic(wpuoInput, &a));
  s.Add(false, Generic(wpuoDeletion, &b));
  s.Add(false, Generic(wpuoChange, &a));
  s.LockSource(&a);
  EXPECT_TRUE(s.IsLocked(&a));
  EXPECT_FALSE(s.IsLocked(&b));
  s.ClearFor(&a);
  EXPECT_EQ(s.UndoCount(), 1);
  EXPECT_EQ(s.UndoAt(0)->Source, &b);
  EXPECT_FALSE(s.IsLocked(&a));  // ClearFor unlocks the source
  s.Lock();
  EXPECT_TRUE(s.IsLocked(&b));
  s.Unlock();
  EXPECT_FALSE(s.IsLocked(&b));
  // Clear resets everything set up here: the lock count, the source lock, the open group, the
  // group number (back to 1) and the records.
  s.Lock();
  s.LockSource(&b);
  s.BeginGroup();
  s.Clear();
  EXPECT_EQ(s.LockCount(), 0);
  EXPECT_FALSE(s.IsLocked(&b));
  EXPECT_FALSE(s.GroupOpen());
  EXPECT_EQ(s.GroupNr(), 1);
  EXPECT_EQ(s.UndoCount(), 0);

  // One link per source; a new one replaces the old.
  int first = 0, second = 0;
  // AddLink returns the link for the source by reference. The second call replaces the first link,
  // so only the second handler runs when a record of &a is undone.
  s.AddLink(&a).BeforeApply = [&](TWPUndoStack&, const void*) { ++first; };
  s.AddLink(&a).BeforeApply = [&](TWPUndoStack&, const void*) { ++second; };
  s.Add(false, Generic(wpuoInput, &a));
  s.Undo();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  s.RemoveLinks(&a);
  EXPECT_EQ(s.FindLink(&a), nullptr);
}

// A group of five records alternating between two sources. Undoing it calls each handler once per
// source, not once per record: a before b. For a, the stack's AfterApply runs before the link's
// AfterApply.
TEST(UndoStack, BeforeAndAfterApplyOncePerSource) {
  int a = 0, b = 0;
  TWPUndoStack s;
  std::vector<std::string> calls;
  auto name = [&](const void* src) { return std::string(src == &a ? "a" : "b"); };
  s.BeforeApply = [&](TWPUndoStack&, const void* src) { calls.push_back("before " + name(src)); };
  s.AfterApply = [&](TWPUndoStack&, const void* src) { calls.push_back("after " + name(src)); };
  s.AddLink(&a).AfterApply = [&](TWPUndoStack&, const void*) { calls.push_back("link after a"); };
  s.BeginGroup();
  for (const void* src : {&a, &b, &a, &b, &a}) s.Add(false, Generic(wpuoInput, src));
  s.EndGroup();
  s.Undo();
  const std::vector<std::string> want = {"before a", "before b", "after a", "link after a",
                                         "after b"};
  EXPECT_EQ(calls, want);
}

// Two records hold one object: the stack lists it once, keeps it alive after the test drops its
// own reference, and lets it go only when the last holding record is deleted.
TEST(UndoStack, SharedObjectsLiveWhileARecordHoldsThem) {
  TWPUndoStack s;
  auto object = std::make_shared<int>(7);
  std::weak_ptr<int> watch = object;
  auto r1 = Generic(wpuoInput, nullptr, 1);
  auto r2 = Generic(wpuoInput, nullptr, 2);
  r1->SetSharedObject(object);
  r2->SetSharedObject(object);
  s.Add(false, std::move(r1));
  s.Add(false, std::move(r2));
  object.reset();
  EXPECT_EQ(s.SharedObjectCount(), 1u);
  // UndoAt(1) is r2, the newer record; deleting it leaves r1 still holding the object.
  s.Delete(s.UndoAt(1));
  EXPECT_FALSE(watch.expired());
  s.Delete(s.UndoAt(0));
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(s.SharedObjectCount(), 0u);
}

// Add(true, ...) puts the second record on the redo list. Deleting either record through a stack
// that does not hold it throws, with a message naming the list it came from.
TEST(UndoStack, DeletingARecordFromTheWrongListRaises) {
  TWPUndoStack s, other;
  s.Add(false, Generic(wpuoInput));
  s.Add(true, Generic(wpuoInput));
  try {
    other.Delete(s.UndoAt(0));
    FAIL();
  } catch (const EWPEngineError& e) {
    EXPECT_STREQ(e.what(), "Error - Undostack");
  }
  try {
    other.Delete(s.RedoAt(0));
    FAIL();
  } catch (const EWPEngineError& e) {
    EXPECT_STREQ(e.what(), "Error - Redostack");
  }
}

// ---------------------------------------------------------------------------
// Document records

class DocUndo : public ::testing::Test {
 protected:
  // Three body paragraphs, the first four characters of "beta gamma" bold, so attribute changes
  // have something to alter. Looping tests call SetUp again to start each case fresh, since Fill
  // clears the document.
  void SetUp() override {
    Fill(doc, {U"alpha", U"beta gamma", U"delta"});
    doc.Body().At(1)->SetAttrRange(0, 4, kBold);
  }
  // The document's undo link; S() is the stack it records to, and P() looks paragraphs up by index
  // in the active chain on each call.
  TWPDocumentUndo& U() { return doc.UndoLink(); }
  TWPUndoStack& S() { return doc.UndoLink().UndoStack(); }
  TParagraph* P(int32_t i) { return doc.Active().At(i); }

  TWPRTFText doc;
};

// Each change kind: record, change, then undo, redo and undo again, checking
// the document and the cursor each time.
TEST_F(DocUndo, EveryKindUndoesAndRedoes) {
  // kind is the record kind under test and count the number of paragraphs recorded, starting from
  // paragraph 1. Each change alters fields that kind is meant to cover.
  struct Case {
    const char* name;
    int kind;
    int32_t count;  // paragraphs from paragraph 1
    std::function<void(TWPRTFText&)> change;
  };
  const Case cases[] = {
      {"1 whole paragraph", wpuParagraph, 1,
       [](TWPRTFText& d) {
         TParagraph* p = d.Body().At(1);
         p->Insert(2, U"XY", kItalic);
         p->IndentLeft = 720;
         p->Alignment = paralRight;
         p->Cell = std::make_unique<TWPCell>();
       }},
      {"2 text", wpuText, 1,
       [](TWPRTFText& d) {
         d.Body().At(1)->Erase(0, 5);
         d.Body().At(1)->SetEndAttrIndex(kItalic);
       }},
      {"3 indents", wpuIndents, 1,
       [](TWPRTFText& d) {
         TParagraph* p = d.Body().At(1);
         p->IndentFirst = -200;
         p->IndentLeft = 400;
         p->IndentRight = 100;
         p->ExplicitAttr |= ExplicitBit(eaIndentLeft);
       }},
      {"4 spacing", wpuSpacing, 1,
       [](TWPRTFText& d) {
         TParagraph* p = d.Body().At(1);
         p->SpaceBefore = 120;
         p->SpaceAfter = 60;
         p->SpaceBetween = 2;
         p->Flags |= pfMultSpace;
       }},
      {"5 style", wpuStyleNr, 1,
       [](TWPRTFText& d) {
         d.Body().At(1)->StyleNr = 3;
         d.Body().At(1)->ExplicitAttr = 0x55;
       }},
      {"6 alignment", wpuAlignment, 1,
       [](TWPRTFText& d) { d.Body().At(1)->Alignment = paralBlock; }},
      {"7 border", wpuBorder, 1,
       [](TWPRTFText& d) { d.Body().At(1)->Border = {brdPresent | brdBox, 0, 15, 1, 2, 3, 4, 2}; }},
      {"8 tabs", wpuTabs, 1,
       [](TWPRTFText& d) {
         d.Body().At(1)->TabSet.Add(5);
         d.Body().At(1)->ExplicitAttr |= ExplicitBit(eaTabs);
       }},
      {"11 attributes and cell", wpuParAttrsAndCell, 2,
       [](TWPRTFText& d) {
         for (int i = 1; i <= 2; ++i) {
           TParagraph* p = d.Body().At(i);
           p->Flags |= pfCell | pfKeep;
           p->ParShading = 50;
           d.GetCell(p).Width = 100;
         }
       }},
      {"12 cell", wpuCell, 1, [](TWPRTFText& d) { d.GetCell(d.Body().At(1)).CellName = "A1"; }},
      {"18 attributes of all", wpuCharAttrs, 2,
       [](TWPRTFText& d) {
         for (int i = 1; i <= 2; ++i) {
           TParagraph* p = d.Body().At(i);
           p->SetAttrRange(0, p->Length(), kItalic);
           p->SetEndAttrIndex(kItalic);
         }
       }},
      {"9 inserted paragraphs", wpuInsertedPar, 2,
       [](TWPRTFText& d) {
         TParagraph* after = d.Body().At(0);
         d.NewParagraph(after);
         after->Append(U"new one", kBold);
         d.NewParagraph(after);
         after->Append(U"new two", kPlain);
       }},
      {"10 deleted paragraphs", wpuDeletedPar, 2,
       [](TWPRTFText& d) {
         TParagraph* p = d.Body().At(1);
         d.DeleteParagraph(p);
         d.DeleteParagraph(p);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    U().ClearUndo();
    const DocState before = Snap(doc);
    // Inserted paragraphs are recorded after they exist, with wpuaInput. Every other kind is
    // recorded before its change, with wpuaChanges. In both cases the cursor at paragraph 1,
    // offset 3 is captured at record time.
    if (c.kind == wpuInsertedPar) {
      c.change(doc);
      doc.Cursor = {P(1), 3};
      ASSERT_TRUE(U().RecordRange(P(1), c.count, c.kind, wpuaInput));
    } else {
      doc.Cursor = {P(1), 3};
      ASSERT_TRUE(U().RecordRange(P(1), c.count, c.kind, wpuaChanges));
      c.change(doc);
    }
    const DocState after = Snap(doc);
    // Guards against a change that alters nothing, which would make the undo and redo checks below
    // pass trivially.
    ASSERT_FALSE(before == after);
    // Moving the cursor away lets the checks tell which cursor each direction restores.
    doc.Cursor = {P(0), 1};

    // Undo restores the cursor captured when the record was made; Redo below restores the cursor
    // from the moment of the Undo.
    EXPECT_FALSE(S().Undo());
    EXPECT_STATE(doc, before);
    EXPECT_EQ(doc.Cursor, CursorAt(doc, 1, 3));
    EXPECT_TRUE(doc.CheckInvariants());
    EXPECT_TRUE(S().HasRedo());

    EXPECT_FALSE(S().Redo());
    EXPECT_STATE(doc, after);
    EXPECT_EQ(doc.Cursor, CursorAt(doc, 0, 1));  // where it was when Undo was pressed
    EXPECT_TRUE(S().HasUndo());

    // A second undo and redo round checks that redo left a record that still applies.
    S().Undo();
    EXPECT_STATE(doc, before);
    S().Redo();
    EXPECT_STATE(doc, after);
  }
}

// One record covers the cell of paragraph 1 and the table its TableNr names. Undo restores the
// table's name, indents and value; RightIndent and Value go back to their defaults of 0 because
// that is what was recorded.
TEST_F(DocUndo, CellAndTableValuesComeBack) {
  auto* t = static_cast<TWPTable*>(doc.Tables.Add());
  t->Name = "T";
  t->LeftIndent = 10;
  doc.GetCell(P(1)).TableNr = t->Id;
  const DocState before = Snap(doc);
  U().RecordChange(P(1), wpuCellAndTable, wpuaTable);
  doc.GetCell(P(1)).Width = 77;
  t->Name = "Renamed";
  t->LeftIndent = 99;
  t->RightIndent = 5;
  t->Value = 3;
  S().Undo();
  EXPECT_STATE(doc, before);
  EXPECT_EQ(t->Name, "T");
  EXPECT_EQ(t->LeftIndent, 10);
  EXPECT_EQ(t->RightIndent, 0);
  EXPECT_EQ(t->Value, 0);
  S().Redo();
  EXPECT_EQ(t->Name, "Renamed");
  // A table item removed meanwhile comes back with its id.
  doc.Tables.Remove(t->Id);
  S().Undo();
  auto* back = static_cast<TWPTable*>(doc.Tables.Find(doc.Body().At(1)->Cell->TableNr));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Name, "T");
}

// Undoing the insertion of both paragraphs would leave the body empty. Instead one empty paragraph
// stays and the invariants hold, and redo still brings back both paragraphs exactly.
TEST_F(DocUndo, DeletingEveryParagraphKeepsOneAndRedoRestoresIt) {
  // Paragraphs inserted into a block that then holds nothing else.
  Fill(doc, {U"first"});
  U().ClearUndo();
  TParagraph* after = P(0);
  doc.NewParagraph(after);
  after->Append(U"second", kBold);
  U().RecordRange(P(0), 2, wpuInsertedPar, wpuaPaste);
  const DocState both = Snap(doc);
  S().Undo();
  ASSERT_EQ(doc.Body().Count(), 1);
  EXPECT_TRUE(P(0)->Empty());
  EXPECT_TRUE(doc.CheckInvariants());
  S().Redo();
  EXPECT_STATE(doc, both);
}

// Three keystrokes recorded for the same paragraph with the same kind and action merge into one
// record. Undo restores the text from before the first keystroke with the cursor at 5; redo
// restores the cursor at 8, where it was when Undo ran.
TEST_F(DocUndo, TypingMergesIntoOneStep) {
  doc.Cursor = {P(0), 5};
  for (char32_t c : std::u32string(U"xyz")) {
    ASSERT_TRUE(U().RecordChange(P(0), wpuText, wpuaInput));
    doc.InsertChar(P(0), doc.Cursor.Offset, nullptr, c);
    ++doc.Cursor.Offset;
  }
  EXPECT_EQ(S().UndoCount(), 1);
  EXPECT_EQ(S().UndoHint(), "Undo: Input");
  S().Undo();
  EXPECT_EQ(P(0)->Text(), U"alpha");
  EXPECT_EQ(doc.Cursor, CursorAt(doc, 0, 5));
  EXPECT_EQ(S().UndoHint(), "Undo");
  EXPECT_EQ(S().RedoHint(), "Redo: Input");
  S().Redo();
  EXPECT_EQ(P(0)->Text(), U"alphaxyz");
  EXPECT_EQ(doc.Cursor, CursorAt(doc, 0, 8));

  // Typing in another paragraph is another step; after an undo a new change
  // empties the redo list.
  U().RecordChange(P(2), wpuText, wpuaInput);
  P(2)->Append(U"!", kPlain);
  EXPECT_EQ(S().UndoSteps(), 2);
  S().Undo();
  EXPECT_TRUE(S().HasRedo());
  U().RecordChange(P(1), wpuAlignment, wpuaAlignment);
  P(1)->Alignment = paralCenter;
  EXPECT_FALSE(S().HasRedo());
}

// A group holding a single text record for the same paragraph still merges with the previous step,
// so the three keystrokes stay one step.
TEST_F(DocUndo, BracketedKeystrokesMergeAndASplitMergesWhole) {
  const DocState start = Snap(doc);
  // The editor wraps every keystroke in a group: the typing still merges.
  for (int i = 0; i < 3; ++i) {
    TWPUndoGroupScope group(U());
    U().RecordChange(P(0), wpuText, wpuaInput);
    P(0)->Insert(5, U"k", kPlain);
  }
  EXPECT_EQ(S().UndoSteps(), 1);
  // Enter in the middle: text of the first part and the new paragraph. The
  // text record merges, so the typing and the split are undone together and
  // no state that never existed (text lost from both halves) can appear.
  {
    TWPUndoGroupScope group(U());
    U().RecordChange(P(0), wpuText, wpuaInput);
    // SplitParagraph cuts P(0) at offset 2 and returns the new tail paragraph, which is then
    // recorded as inserted.
    TParagraph* tail = doc.SplitParagraph(P(0), 2);
    U().RecordChange(tail, wpuInsertedPar, wpuaInput);
  }
  EXPECT_EQ(S().UndoSteps(), 1);
  EXPECT_FALSE(S().Undo());
  EXPECT_STATE(doc, start);

  // With merging blocked the split is a step of its own.
  S().Redo();
  S().NoMergeNext();
  const DocState split = Snap(doc);
  {
    TWPUndoGroupScope group(U());
    U().RecordChange(P(0), wpuText, wpuaInput);
    P(0)->Append(U"!", kPlain);
  }
  EXPECT_EQ(S().UndoSteps(), 2);
  S().Undo();
  EXPECT_STATE(doc, split);
}

// Worked times: the snapshot is taken at 1000, and the changes at 1300 add no record, so the count
// stays 1. The change at 2300 adds a second record. Two undos return to the state before the
// snapshot.
TEST_F(DocUndo, SnapshotAbsorbsChangesWithinHalfASecond) {
  int64_t now = 1000;
  U().Clock = [&] { return now; };
  ASSERT_TRUE(U().RecordSnapshot(wpuaChanges));
  const DocState before = Snap(doc);
  now += 300;
  U().RecordChange(P(0), wpuText, wpuaInput);
  P(0)->Append(U"1", kPlain);
  U().RecordChange(P(2), wpuAlignment, wpuaAlignment);
  P(2)->Alignment = paralRight;
  EXPECT_EQ(S().UndoCount(), 1);
  now += 1000;
  U().RecordChange(P(1), wpuText, wpuaInput);
  P(1)->Append(U"2", kPlain);
  EXPECT_EQ(S().UndoCount(), 2);
  S().Undo();
  S().Undo();
  EXPECT_STATE(doc, before);

  // The forcing flag makes a change right after a snapshot a record of its own.
  U().ClearUndo();
  // With ForceSnapshot set, the change made at the same clock time as the snapshot becomes a
  // record of its own.
  U().ForceSnapshot = true;
  U().RecordSnapshot(wpuaChanges);
  U().RecordChange(P(0), wpuText, wpuaInput);
  EXPECT_EQ(S().UndoCount(), 2);
}

// ActivateBlock(1) makes the first header active, and it returns true here because the header can
// be activated. The snapshot taken through the stack is a wpuDocument record covering body,
// headers, style names and the table list.
TEST_F(DocUndo, WholeDocumentSnapshotWithHeaderAndLists) {
  ASSERT_TRUE(doc.ActivateBlock(1));
  doc.Active().First()->Append(U"Header", kPlain);
  doc.ActivateBlock(0);
  doc.Tables.Add();
  doc.StyleNames = {"a"};
  const DocState start = Snap(doc);
  // The stack asks the document's link for the snapshot.
  ASSERT_TRUE(S().TakeSnapshot(U().Source()));
  // TakeSnapshot asks the link registered for this source to build the record, so the newest
  // record is the link's own type.
  EXPECT_EQ(static_cast<const TNalvetUndoObject*>(S().LastUndo())->Kind(), wpuDocument);
  P(0)->Append(U"more", kPlain);
  doc.HeaderFooters().Item(0)->Chain().First()->Append(U"!", kBold);
  doc.StyleNames.push_back("b");
  doc.Tables.Add();
  TParagraph* after = P(0);
  doc.NewParagraph(after);
  const DocState changed = Snap(doc);
  S().Undo();
  EXPECT_STATE(doc, start);
  EXPECT_EQ(doc.StyleNames, std::vector<std::string>{"a"});
  EXPECT_EQ(doc.Tables.Count(), 1);
  S().Redo();
  EXPECT_STATE(doc, changed);
  EXPECT_EQ(doc.Tables.Count(), 2);
}

// The record is made in header block 1 and undone while the body is active. Applying it switches
// back to block 1, restores the text and places the cursor in the same paragraph object h.
TEST_F(DocUndo, RecordsInAHeaderActivateItWhenApplied) {
  ASSERT_TRUE(doc.ActivateBlock(1));
  TParagraph* h = doc.Active().First();
  h->Append(U"head", kPlain);
  const DocState before = Snap(doc);
  doc.Cursor = {h, 2};
  U().RecordChange(h, wpuText, wpuaInput);
  h->Append(U"er", kPlain);
  doc.ActivateBlock(0);
  S().Undo();
  EXPECT_EQ(doc.ActiveBlock(), 1);
  EXPECT_STATE(doc, before);
  EXPECT_EQ(doc.Cursor, (TWPPosition{h, 2}));
}

// Four ways to stop recording, each switched off again before the group is closed. While off,
// neither RecordChange nor RecordSnapshot records. EndUndoGroup still closes the group begun
// before, nothing reaches the stack, and recording works again afterwards.
TEST_F(DocUndo, NothingIsRecordedWhileLockedOrOff) {
  struct Case {
    const char* name;
    std::function<void(TWPRTFText&)> on, off;
  };
  const Case cases[] = {
      {"source locked",
       [](TWPRTFText& d) { d.UndoLink().UndoStack().LockSource(d.UndoLink().Source()); },
       [](TWPRTFText& d) { d.UndoLink().UndoStack().UnlockSource(d.UndoLink().Source()); }},
      {"stack locked", [](TWPRTFText& d) { d.UndoLink().UndoStack().Lock(); },
       [](TWPRTFText& d) { d.UndoLink().UndoStack().Unlock(); }},
      {"undo off", [](TWPRTFText& d) { d.UndoLink().ActivateUndo = false; },
       [](TWPRTFText& d) { d.UndoLink().ActivateUndo = true; }},
      {"no-undo section", [](TWPRTFText& d) { d.UndoLink().BeginNoUndo(); },
       [](TWPRTFText& d) { d.UndoLink().EndNoUndo(); }},
  };
  for (const Case& c : cases) {
    c.on(doc);
    U().BeginUndoGroup();
    EXPECT_FALSE(U().RecordChange(P(0), wpuText, wpuaInput)) << c.name;
    EXPECT_FALSE(U().RecordSnapshot(wpuaChanges)) << c.name;
    c.off(doc);
    U().EndUndoGroup();  // balanced even though the lock changed in between
    EXPECT_FALSE(S().GroupOpen()) << c.name;
    EXPECT_EQ(S().UndoCount(), 0) << c.name;
    EXPECT_TRUE(U().RecordChange(P(0), wpuText, wpuaInput)) << c.name;
    U().ClearUndo();
  }
  // Without wpActivateRedo an undo leaves nothing to redo.
  U().ActivateRedo = false;
  U().RecordChange(P(0), wpuText, wpuaInput);
  S().Undo();
  EXPECT_FALSE(S().HasRedo());
}

// Each case records inside a group, then changes the document in a no-undo section so the records
// no longer match it. The step must then throw an error containing "cannot be taken back" and
// leave the document, both lists and the applying state exactly as before.
TEST_F(DocUndo, FailingStepLeavesDocumentAndListsAsTheyWere) {
  struct Case {
    const char* name;
    bool redo;
    // Records (in a group) and changes; then breaks the document behind undo's back.
    std::function<void(TWPRTFText&)> record, diverge;
  };
  const Case cases[] = {
      {"attributes of a paragraph whose text changed", false,
       [](TWPRTFText& d) {
         d.UndoLink().RecordRange(d.Body().At(0), 3, wpuCharAttrs, wpuaAttributes);
         d.Body().At(2)->SetAttrRange(0, 5, kBold);
       },
       [](TWPRTFText& d) { d.Body().At(2)->Erase(0, 1); }},
      {"second record of a step fails after the first applied", false,
       [](TWPRTFText& d) {
         d.UndoLink().RecordChange(d.Body().At(2), wpuCharAttrs, wpuaAttributes);
         d.Body().At(2)->SetAttrRange(0, 5, kBold);
         // The newer record, P(0)'s text, applies first on undo. The older attribute record then
         // fails because P(2)'s text grew, so the text change that was already applied must be
         // rolled back.
         d.UndoLink().RecordChange(d.Body().At(0), wpuText, wpuaInput);
         d.Body().At(0)->Append(U"++", kPlain);
       },
       [](TWPRTFText& d) { d.Body().At(2)->Append(U"?", kPlain); }},
      {"paragraph gone", false,
       [](TWPRTFText& d) {
         d.UndoLink().RecordChange(d.Body().At(2), wpuIndents, wpuaIndent);
         d.Body().At(2)->IndentLeft = 5;
       },
       [](TWPRTFText& d) {
         TParagraph* p = d.Body().At(2);
         d.DeleteParagraph(p);
       }},
      {"another paragraph at the place", false,
       [](TWPRTFText& d) {
         d.UndoLink().RecordChange(d.Body().At(1), wpuText, wpuaInput);
         d.Body().At(1)->Append(U"x", kPlain);
       },
       [](TWPRTFText& d) {
         TParagraph* p = d.Body().At(1);
         d.DeleteParagraph(p);
         TParagraph* after = d.Body().At(0);
         d.NewParagraph(after);
         d.NewParagraph(after);
       }},
      {"deleted paragraph's neighbour gone", false,
       [](TWPRTFText& d) {
         d.UndoLink().RecordChange(d.Body().At(2), wpuDeletedPar, wpuaDelete);
         TParagraph* p = d.Body().At(2);
         d.DeleteParagraph(p);
       },
       [](TWPRTFText& d) {
         TParagraph* p = d.Body().At(1);
         d.DeleteParagraph(p);
         TParagraph* after = d.Body().At(0);
         d.NewParagraph(after);
       }},
      {"redo of a formatting step", true,
       [](TWPRTFText& d) {
         d.UndoLink().RecordChange(d.Body().At(2), wpuCharAttrs, wpuaAttributes);
         d.Body().At(2)->SetAttrRange(0, 2, kBold);
         // Undo inside the recording group moves the step to the redo list; the later change to
         // P(2) makes the Redo fail.
         d.UndoLink().UndoStack().Undo();
       },
       [](TWPRTFText& d) { d.Body().At(2)->Append(U"?", kPlain); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    U().ClearUndo();
    {
      TWPUndoGroupScope group(U());
      c.record(doc);
    }
    {
      TWPNoUndoScope quiet(U());
      c.diverge(doc);
    }
    const DocState state = Snap(doc);
    // Captured so the checks can show that a failed step moves no record between the lists.
    const int32_t undoCount = S().UndoCount(), redoCount = S().RedoCount();
    try {
      c.redo ? S().Redo() : S().Undo();
      FAIL() << "no error";
    } catch (const EWPEngineError& e) {
      EXPECT_NE(std::string(e.what()).find("cannot be taken back"), std::string::npos);
    }
    EXPECT_STATE(doc, state);
    EXPECT_EQ(S().UndoCount(), undoCount);
    EXPECT_EQ(S().RedoCount(), redoCount);
    EXPECT_FALSE(S().Applying());
    EXPECT_TRUE(doc.CheckInvariants());
  }
}

// Clearing the document empties its undo list and reports that once through OnUndoChange.
TEST_F(DocUndo, ClearDropsUndoUnlessAStepIsApplied) {
  int reports = 0;
  U().OnUndoChange = [&](TWPUndoStack&) { ++reports; };
  U().RecordChange(P(0), wpuText, wpuaInput);
  doc.Clear();
  EXPECT_EQ(S().UndoCount(), 0);
  EXPECT_EQ(reports, 1);

  // A record whose application clears the document: the rest stays.
  Fill(doc, {U"a", U"b"});
  U().RecordChange(P(0), wpuText, wpuaInput);
  auto clearing = std::make_unique<TWPUndoObject>(wpuoChange);
  clearing->OnApply = [&](TWPUndoStack&, TWPUndoObject*&) { doc.Clear(); };
  S().Add(false, std::move(clearing));
  S().Undo();
  EXPECT_EQ(S().UndoCount(), 1);
}

// One external stack records for two documents as separate steps. Undo takes the newest step,
// which belongs to the other document.
TEST_F(DocUndo, ExternalStackServesTwoDocuments) {
  TWPRTFText other;
  Fill(other, {U"other"});
  auto shared = std::make_unique<TWPUndoStack>();
  U().SetUndoStack(shared.get());
  other.UndoLink().SetUndoStack(shared.get());
  U().RecordChange(P(0), wpuText, wpuaInput);
  P(0)->Append(U"1", kPlain);
  other.UndoLink().RecordChange(other.Body().At(0), wpuText, wpuaInput);
  other.Body().At(0)->Append(U"2", kPlain);
  EXPECT_EQ(shared->UndoSteps(), 2);
  shared->Undo();
  EXPECT_EQ(other.Body().At(0)->Text(), U"other");
  EXPECT_EQ(P(0)->Text(), U"alpha1");
  // Only the other document's records go, including its undone record on the redo list; this
  // document's record stays.
  other.UndoLink().ClearUndo();  // ClearFor: only the other document's records
  EXPECT_EQ(shared->UndoCount(), 1);
  EXPECT_EQ(shared->RedoCount(), 0);
  {
    TWPRTFText temporary;
    temporary.UndoLink().SetUndoStack(shared.get());
    temporary.UndoLink().RecordChange(temporary.Body().At(0), wpuText, wpuaInput);
    EXPECT_EQ(shared->UndoCount(), 2);
  }
  EXPECT_EQ(shared->UndoCount(), 1);  // a document that goes takes its records along
  shared.reset();                     // the stack goes first: the document keeps working
  EXPECT_EQ(U().ExternalStack(), nullptr);
  EXPECT_TRUE(U().RecordChange(P(0), wpuText, wpuaInput));
}

// An in-memory object store keyed by id. refs counts AddRef and Release per id, and GetUndoValues
// fails for unknown ids. SetUndoValues writes only width and height for wpuObjectSize and only
// type, placement, wrap and position otherwise, so a test can see which fields a record kind
// restores.
class FakeObjects : public IWPUndoObjectAccess {
 public:
  std::map<int32_t, int> refs;
  std::map<int32_t, TWPObjectUndoValues> values;
  void AddRef(int32_t id) override { ++refs[id]; }
  void Release(int32_t id) override { --refs[id]; }
  bool GetUndoValues(int32_t id, TWPObjectUndoValues& v) override {
    auto it = values.find(id);
    if (it == values.end()) return false;
    v = it->second;
    return true;
  }
  bool SetUndoValues(int32_t id, int kind, const TWPObjectUndoValues& v) override {
    auto it = values.find(id);
    if (it == values.end()) return false;
    if (kind == wpuObjectSize) {
      it->second.WidthTW = v.WidthTW;
      it->second.HeightTW = v.HeightTW;
    } else {
      it->second.ObjType = v.ObjType;
      it->second.PlaceMode = v.PlaceMode;
      it->second.Wrap = v.Wrap;
      it->second.RelX = v.RelX;
      it->second.RelY = v.RelY;
    }
    return true;
  }
};

// Recording refuses an id the store does not know. A size record restores WidthTW but leaves RelX,
// which it does not cover, at 33.
TEST_F(DocUndo, ObjectSizeAndPlacement) {
  FakeObjects objects;
  objects.values[5] = {1440, 720, 0, 0, 0, 0, 0};
  U().Objects = &objects;
  EXPECT_FALSE(U().RecordObjectChange(6, wpuaGraphic, wpuObjectSize));  // unknown object
  ASSERT_TRUE(U().RecordObjectChange(5, wpuaGraphic, wpuObjectSize));
  objects.values[5].WidthTW = 2000;
  objects.values[5].RelX = 33;  // not part of kind 15
  S().Undo();
  EXPECT_EQ(objects.values[5].WidthTW, 1440);
  EXPECT_EQ(objects.values[5].RelX, 33);
  S().Redo();
  EXPECT_EQ(objects.values[5].WidthTW, 2000);

  // A placement record restores type and position. Once the object is gone from the store, Redo
  // throws instead of applying.
  ASSERT_TRUE(U().RecordObjectChange(5, wpuaGraphic2, wpuObjectPlacement));
  objects.values[5].ObjType = 1;
  objects.values[5].RelY = 400;
  EXPECT_EQ(S().LastUndo()->Caption(), "Change Graphic");
  S().Undo();
  EXPECT_EQ(objects.values[5].ObjType, 0);
  EXPECT_EQ(objects.values[5].RelY, 0);
  objects.values.erase(5);  // the object went: redo reports instead of guessing
  EXPECT_THROW(S().Redo(), EWPEngineError);
  U().Objects = nullptr;
}

// An object character with Tag 9 is inserted into P(0); the store starts with one reference for
// the character itself.
TEST_F(DocUndo, ObjectCharactersKeepTheirReferencesBalanced) {
  FakeObjects objects;
  U().Objects = &objects;
  TAttr o = MakeAttr(afsIsObject);
  o.Tag = 9;
  P(0)->Insert(1, std::u32string(1, kObjSingle), InternAttr(o));
  objects.refs[9] = 1;  // the character's own reference
  // Counts the characters in the body whose attribute has afsIsObject set, the number of
  // references the text itself should hold.
  auto textRefs = [&] {
    int n = 0;
    for (int32_t i = 0; i < doc.Body().Count(); ++i)
      for (int32_t k = 0; k < doc.Body().At(i)->Length(); ++k)
        n += (doc.Body().At(i)->Attr(k).Style & afsIsObject) != 0;
    return n;
  };
  U().RecordChange(P(0), wpuText, wpuaDelete);
  EXPECT_EQ(objects.refs[9], 2);  // the record's copy holds one
  P(0)->Erase(1, 1);
  objects.Release(9);  // the deletion releases the character's
  U().RecordRange(P(0), 2, wpuDeletedPar, wpuaDelete);
  {
    TParagraph* p = P(0);
    doc.DeleteParagraph(p);
    doc.DeleteParagraph(p);
  }
  S().Undo();
  S().Undo();
  // After undoing both steps, the paragraphs and the single object character are back.
  EXPECT_EQ(textRefs(), 1);
  S().Redo();
  S().Redo();
  S().Undo();
  U().ClearUndo();
  // After redo, undo and ClearUndo, the store's count must equal the references the text holds, so
  // every reference a record took was released.
  EXPECT_EQ(objects.refs[9], textRefs());
  U().Objects = nullptr;
}

// Holds a style collection as INI text; setting refuse makes each load fail without changing the
// text.
class FakeStyles : public IWPUndoStyleStore {
 public:
  std::string text = "[NALVET-STYLES]\r\n[Heading]\r\nBold=1\r\n";
  bool refuse = false;
  std::string SaveUndoText() const override { return text; }
  bool LoadUndoText(std::string_view t) override {
    if (refuse) return false;
    text = t;
    return true;
  }
};

// With no store attached nothing is recorded. The record saves the store's text and applies by
// loading it back. A refused load throws and leaves the text unchanged, and a different store
// attached to the link makes the record throw without touching the first store.
TEST_F(DocUndo, StyleCollectionFromItsIniText) {
  FakeStyles styles;
  EXPECT_FALSE(U().RecordObjectChange(0, wpuaUpdateStyle, wpuStyleCollection));  // none attached
  U().Styles = &styles;
  const std::string before = styles.text;
  ASSERT_TRUE(U().RecordObjectChange(0, wpuaUpdateStyle, wpuStyleCollection));
  styles.text += "Size=14\r\n";
  const std::string after = styles.text;
  EXPECT_EQ(S().UndoHint(), "Undo: Update Style");
  S().Undo();
  EXPECT_EQ(styles.text, before);
  styles.refuse = true;
  EXPECT_THROW(S().Redo(), EWPEngineError);
  EXPECT_EQ(styles.text, before);
  styles.refuse = false;
  S().Redo();
  EXPECT_EQ(styles.text, after);
  FakeStyles replacement;
  U().Styles = &replacement;  // another collection: the record no longer applies
  EXPECT_THROW(S().Undo(), EWPEngineError);
  EXPECT_EQ(styles.text, after);
  U().Styles = nullptr;
}

// 200 paragraphs of 300 characters, with three-character runs every seventh position alternating
// bold and italic. One attribute record for all of them must use no more memory than the text as
// UTF-32: 200*300*4 = 240000 bytes where char32_t is four bytes.
TEST_F(DocUndo, SelectAllFormattingStepIsCompact) {
  std::vector<std::u32string> texts(200, std::u32string(300, U'w'));
  Fill(doc, texts);
  for (int32_t i = 0; i < doc.Body().Count(); ++i)
    for (int32_t k = 0; k < 300; k += 7) P(i)->SetAttrRange(k, 3, k % 2 ? kBold : kItalic);
  U().RecordRange(P(0), doc.Body().Count(), wpuCharAttrs, wpuaAttributes);
  const size_t textBytes = 200 * 300 * sizeof(char32_t);
  EXPECT_LE(S().LastUndo()->MemoryUsage(), textBytes);
}

// ---------------------------------------------------------------------------
// Random edits recorded the way the editing layer does, checked against
// snapshots of every step through undo and redo.

class RandomEditor {
 public:
  // A seeded mt19937, so each seed replays the same sequence of edits.
  RandomEditor(TWPRTFText& doc, uint32_t seed) : doc_(doc), rng_(seed) {}

  // Returns 0 to n-1 evenly; n must be at least 1, so Par relies on the active chain never being
  // empty.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  TWPDocumentUndo& U() { return doc_.UndoLink(); }
  TWPParagraphChain& C() { return doc_.Active(); }
  TParagraph* Par() { return C().At(Pick(C().Count())); }
  uint32_t Attr() {
    static const uint32_t attrs[] = {kPlain, kBold, kItalic, InternAttr(MakeAttr(afsUnderline, 8))};
    return attrs[Pick(4)];
  }
  std::u32string Word() {
    std::u32string w;
    // A word of 1 to 4 random lowercase letters.
    for (int i = 1 + Pick(4); i > 0; --i) w += static_cast<char32_t>(U'a' + Pick(26));
    return w;
  }

  // One random edit operation, recorded before it changes anything.
  void Edit() {
    // A third of the edits get an extra group around them and a tenth block merging with the
    // previous step, so both paths are mixed into the run.
    std::optional<TWPUndoGroupScope> group;
    if (Pick(3) == 0) group.emplace(U());
    if (Pick(10) == 0) U().UndoStack().NoMergeNext();
    switch (Pick(12)) {
      case 0:
      case 1: {  // typing
        TParagraph* p = Par();
        U().RecordChange(p, wpuText, wpuaInput);
        // The position may equal Length(), so inserting at the end of a paragraph is covered.
        p->Insert(Pick(p->Length() + 1), Word(), Attr());
        break;
      }
      case 2: {  // deleting characters
        TParagraph* p = Par();
        U().RecordChange(p, wpuText, wpuaDelete);
        int32_t at = Pick(p->Length() + 1);
        // Erases up to three characters from a position up to Length(). A count of 0 changes
        // nothing, which the caller treats as an edit that may record nothing.
        p->Erase(at, Pick(4));
        break;
      }
      case 3: {  // split
        // Recorded the same way as Enter in BracketedKeystrokesMergeAndASplitMergesWhole: p's
        // text, then the new tail as inserted, inside one group.
        TWPUndoGroupScope g(U());
        TParagraph* p = Par();
        U().RecordChange(p, wpuText, wpuaInput);
        TParagraph* tail = doc_.SplitParagraph(p, Pick(p->Length() + 1));
        U().RecordChange(tail, wpuInsertedPar, wpuaInput);
        break;
      }
      case 4: {  // join
        if (C().Count() < 2) break;
        // Only a paragraph that has a successor is picked. Both the joined paragraph's text and
        // the successor it swallows are recorded before JoinWithNext.
        TParagraph* p = C().At(Pick(C().Count() - 1));
        TWPUndoGroupScope g(U());
        U().RecordChange(p, wpuText, wpuaDelete);
        U().RecordChange(p->Next(), wpuDeletedPar, wpuaDelete);
        doc_.JoinWithNext(p);
        break;
      }
      case 5: {  // character formatting of a run of paragraphs
        int32_t from = Pick(C().Count());
        // n ranges from 1 to Count()-from, so the recorded range never runs past the end of the
        // chain.
        int32_t n = 1 + Pick(C().Count() - from);
        U().RecordRange(C().At(from), n, wpuCharAttrs, wpuaAttributes);
        uint32_t a = Attr();
        for (int32_t i = from; i < from + n; ++i) {
          TParagraph* p = C().At(i);
          int32_t at = Pick(p->Length() + 1);
          // The run starts anywhere up to the end of the paragraph and may be empty.
          p->SetAttrRange(at, Pick(p->Length() - at + 1), a);
        }
        break;
      }
      case 6: {  // paragraph formatting
        TParagraph* p = Par();
        const int kinds[] = {wpuIndents, wpuSpacing, wpuStyleNr,         wpuAlignment,
                             wpuBorder,  wpuTabs,    wpuParAttrsAndCell, wpuCell};
        int kind = kinds[Pick(8)];
        U().RecordChange(p, kind, wpuaChanges);
        // Each line changes its field only when kind matches, so only the chosen kind's part of
        // the paragraph is altered. A random alignment can equal the old one and change nothing.
        p->IndentLeft += kind == wpuIndents || kind == wpuParAttrsAndCell ? 10 : 0;
        p->SpaceAfter += kind == wpuSpacing ? 20 : 0;
        p->StyleNr += kind == wpuStyleNr ? 1 : 0;
        p->Alignment = kind == wpuAlignment ? static_cast<uint8_t>(Pick(4)) : p->Alignment;
        p->Border.Width += kind == wpuBorder ? 1 : 0;
        if (kind == wpuTabs) p->TabSet.Add(Pick(64));
        if (kind == wpuParAttrsAndCell) p->Flags ^= pfKeep;
        if (kind == wpuCell || kind == wpuParAttrsAndCell) doc_.GetCell(p).Width += 3;
        break;
      }
      case 7: {  // inserting paragraphs
        TParagraph* after = Par();
        int32_t n = 1 + Pick(3);
        TParagraph* first = nullptr;
        for (int32_t i = 0; i < n; ++i) {
          doc_.NewParagraph(after);
          after->Append(Word(), Attr());
          if (!first) first = after;
        }
        // As in the DocUndo tests, inserted paragraphs are recorded after they exist, starting at
        // the first new one.
        U().RecordRange(first, n, wpuInsertedPar, wpuaPaste);
        break;
      }
      case 8: {  // deleting paragraphs
        if (C().Count() < 2) break;
        int32_t from = Pick(C().Count());
        int32_t n = 1 + Pick(std::min(3, C().Count() - from));
        // At least one paragraph always stays in the chain: n is capped below Count().
        if (n >= C().Count()) n = C().Count() - 1;
        if (n < 1) break;
        U().RecordRange(C().At(from), n, wpuDeletedPar, wpuaDeletion);
        TParagraph* p = C().At(from);
        for (int32_t i = 0; i < n; ++i) doc_.DeleteParagraph(p);
        break;
      }
      case 9: {  // whole paragraph
        TParagraph* p = Par();
        U().RecordChange(p, wpuParagraph, wpuaChanges);
        p->Append(Word(), Attr());
        p->SpaceBefore += 5;
        break;
      }
      case 10: {  // a snapshot, then a change it covers
        // The text change right after the snapshot happens at the same clock time, so it is
        // absorbed into the snapshot unless forcing is on.
        U().RecordSnapshot(wpuaChanges);
        TParagraph* p = Par();
        U().RecordChange(p, wpuText, wpuaInput);
        p->Append(Word(), Attr());
        break;
      }
      case 11: {  // switch between the body and a header
        // Switches between the body and header 1, then types at the start of a paragraph in
        // whichever block is now active.
        doc_.ActivateBlock(doc_.ActiveBlock() == 0 ? 1 : 0);
        TParagraph* p = Par();
        U().RecordChange(p, wpuText, wpuaInput);
        p->Insert(0, Word(), Attr());
        break;
      }
    }
  }

 private:
  TWPRTFText& doc_;
  std::mt19937 rng_;
};

// An oracle for the undo stack. states[k] is the snapshot after k steps and k is the current
// position. After every undo or redo the document must equal states[k]. An edit either adds a
// step, merges into the newest one, or records nothing.
void RunRandomEdits(uint32_t seed, int operations) {
  SCOPED_TRACE(seed);
  TWPRTFText doc;
  Fill(doc, {U"one two", U"three", U"four five six"});
  doc.ActivateBlock(1);  // the header exists from the start; edits switch to it
  doc.Active().First()->Append(U"head", kPlain);
  doc.ActivateBlock(0);
  int64_t now = 0;
  doc.UndoLink().Clock = [&] { return now; };
  TWPUndoStack& stack = doc.UndoLink().UndoStack();
  RandomEditor ed(doc, seed);

  std::vector<DocState> states{Snap(doc)};  // states[k]: after k steps
  size_t k = 0;
  auto check = [&](const char* what, int step) {
    ASSERT_TRUE(doc.CheckInvariants()) << what << " " << step;
    ASSERT_TRUE(Snap(doc) == states[k]) << what << " at step " << step << "\nhave:\n"
                                        << Dump(Snap(doc)) << "want:\n"
                                        << Dump(states[k]);
  };
  int undos = 0, redos = 0, merged = 0;
  for (int i = 0; i < operations; ++i) {
    // Steps of 150 keep the edits right after a snapshot within the 300 that
    // SnapshotAbsorbsChangesWithinHalfASecond shows is absorbed.
    now += 150;  // some edits fall within half a second of a snapshot
    const int roll = ed.Pick(10);
    // Roll 0 undoes and rolls 1 and 2 redo, each only when possible; every other roll, including
    // an undo or redo with nothing to take, becomes an edit.
    if (roll == 0 && k > 0) {
      stack.Undo();
      --k;
      ++undos;
      check("undo", i);
    } else if (roll <= 2 && k + 1 < states.size()) {
      stack.Redo();
      ++k;
      ++redos;
      check("redo", i);
    } else {
      ed.Edit();
      // Any recorded change empties the redo list, so a redo list that survives the edit means
      // nothing was recorded and the document must be unchanged.
      if (stack.RedoCount() > 0) {  // the edit found nothing to do
        check("no-op edit", i);
        continue;
      }
      const size_t steps = static_cast<size_t>(stack.UndoSteps());
      // One edit, even a grouped one, may add at most one step.
      ASSERT_TRUE(steps == k || steps == k + 1) << "step count " << steps << " at " << i;
      // The states past k belonged to the redo list the edit just emptied.
      states.resize(k + 1);
      if (steps == k + 1) {
        states.push_back(Snap(doc));
        ++k;
      } else {
        states[k] = Snap(doc);  // merged into the newest step
        ++merged;
      }
    }
  }
  // Undoing every step must pass back through each stored state to the first one, and redoing must
  // then reach the last one again.
  while (k > 0) {
    stack.Undo();
    --k;
    check("final undo", -1);
  }
  EXPECT_FALSE(stack.HasUndo());
  while (k + 1 < states.size()) {
    stack.Redo();
    ++k;
    check("final redo", -1);
  }
  // Every path was taken: new steps, merged changes, undo and redo.
  EXPECT_GT(states.size(), 100u);
  EXPECT_GT(merged, 10);
  EXPECT_GT(undos, 10);
  EXPECT_GT(redos, 10);
}

TEST(UndoRandom, EditsUndoAndRedoMatchSnapshots) {
  // Four seeds of 1000 operations each; a failure's trace names the seed to replay.
  for (uint32_t seed : {20240611u, 7u, 99u, 12345u}) RunRandomEdits(seed, 1000);
}

}  // namespace
}  // namespace lumaro
