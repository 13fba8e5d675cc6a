// The document: paragraph store, positions, counts, text blocks, lists, progress.
#include <gtest/gtest.h>

#include <random>

#include "model/WPRtfTxt.h"
#include "platform/WPExceptions.h"

namespace lumaro {
namespace {

// Builds a body from lines separated by '\n'.
void SetText(TWPRTFText& doc, std::u32string_view text) {
  // Clears the document and appends each '\n'-separated piece to its own paragraph. NewParagraph
  // moves par to the new paragraph, and an empty piece still makes an empty paragraph.
  doc.Clear();
  TParagraph* par = doc.FirstPar();
  size_t start = 0;
  for (;;) {
    size_t end = text.find(U'\n', start);
    auto piece = text.substr(start, end == std::u32string_view::npos ? text.npos : end - start);
    par->Append(piece, InternAttr(doc.CurAttr));
    if (end == std::u32string_view::npos) break;
    doc.NewParagraph(par);
    start = end + 1;
  }
}

TEST(Document, NewDocumentIsOneEmptyParagraph) {
  // A new document holds one empty body paragraph but counts no paragraphs, words or pages. Ids
  // start at 1 and the size at 10.
  TWPRTFText doc;
  EXPECT_TRUE(doc.IsEmpty());
  EXPECT_EQ(doc.Body().Count(), 1);
  EXPECT_EQ(doc.ParagraphCount(), 0);
  EXPECT_EQ(doc.WordCount(), 0);
  EXPECT_EQ(doc.PageCount(), 0);
  EXPECT_EQ(doc.FirstPar()->LineCount(), 1);
  EXPECT_EQ(doc.CurAttr.Size, 10);
  EXPECT_EQ(doc.FirstPar()->Id, 1);
  EXPECT_TRUE(doc.CheckInvariants());
}

TEST(Document, WordCountRules) {
  struct Case {
    std::u32string text;
    int64_t words;
  };
  const Case cases[] = {
      {U"abc 123 def", 2}, {U"well-known", 2},           {U"one\ntwo three", 3},
      {U"  ...  ", 0},     {U"caf\u00e9 na\u00efve", 2}, {U"\u201cquoted\u201d\u00a0word", 2},
  };
  for (const Case& c : cases) {
    TWPRTFText doc;
    SetText(doc, c.text);
    EXPECT_EQ(doc.WordCount(), c.words);
  }
}

TEST(Document, AbsolutePositionsCountParagraphEnds) {
  TWPRTFText doc;
  SetText(doc, U"hello\nworld\n\nend");
  TParagraph* second = doc.Body().At(1);
  // Each paragraph end counts as one position: "hello" takes 0..5, so "world" starts at 6, the
  // empty paragraph at 12 and "end" at 13, making offset 2 of it 15.
  EXPECT_EQ(doc.GetAbsPos(second, 0), 6);
  EXPECT_EQ(doc.GetAbsPos(doc.Body().At(3), 2), 15);
  doc.SetAbsPos(6);
  EXPECT_EQ(doc.Cursor.Par, second);
  EXPECT_EQ(doc.Cursor.Offset, 0);
  doc.SetAbsPos(12);
  EXPECT_EQ(doc.Cursor.Par, doc.Body().At(2));
  // Past the end, the cursor clamps to the last paragraph's end, offset 3.
  doc.SetAbsPos(1000);
  EXPECT_EQ(doc.Cursor.Par, doc.Body().At(3));
  EXPECT_EQ(doc.Cursor.Offset, 3);
  // Edits keep the index right.
  doc.Body().At(0)->Insert(0, U"xx", 0u);
  EXPECT_EQ(doc.GetAbsPos(second, 0), 8);
}

TEST(Document, NewParagraphInherits) {
  TWPRTFText doc;
  TParagraph* a = doc.FirstPar();
  a->IndentLeft = 720;
  a->Alignment = paralCenter;
  a->NumberStyle = 3;
  a->ListNumber = 4;
  a->Flags |= pfOutline | pfNoWordWrap | pfKeep;
  a->Border.Lines = brdPresent | brdClosesGroup | brdBox;
  TAttr bold = doc.CurAttr;
  bold.Style |= afsBold;
  a->Append(U"x", InternAttr(bold));
  TParagraph* b = a;
  // NewParagraph returns 1 and moves b to the new paragraph. Indent, alignment and keep carry
  // over, the list number goes up by one (4 to 5), and outline and no-wrap are dropped.
  EXPECT_EQ(doc.NewParagraph(b), 1);
  EXPECT_EQ(b->IndentLeft, 720);
  EXPECT_EQ(b->Alignment, paralCenter);
  EXPECT_EQ(b->ListNumber, 5);
  EXPECT_TRUE(b->Flags & pfKeep);
  EXPECT_FALSE(b->Flags & (pfOutline | pfNoWordWrap));
  EXPECT_TRUE(b->EndAttr().Has(afsBold)) << "end attribute from the last character";
  EXPECT_TRUE(b->Border.Lines & brdClosesGroup) << "the closing mark moves on";
  EXPECT_FALSE(a->Border.Lines & brdClosesGroup);
  EXPECT_GT(b->Id, a->Id);
}

TEST(Document, DeleteLineAndParagraphKeepAChain) {
  TWPRTFText doc;
  SetText(doc, U"one\ntwo");
  TParagraph* two = doc.Body().At(1);
  // Deleting a first line that has a paragraph before it joins the two. Deleting the only line
  // empties it instead.
  doc.DeleteLine(two, 0);  // first line of a paragraph with a predecessor: join
  EXPECT_EQ(doc.Body().Count(), 1);
  EXPECT_EQ(doc.PlainText(), U"one");
  doc.DeleteLine(doc.FirstPar(), 0);
  EXPECT_EQ(doc.Body().Count(), 1);
  EXPECT_TRUE(doc.IsEmpty());
  TParagraph* p = doc.FirstPar();
  doc.DeleteParagraph(p);
  EXPECT_EQ(doc.Body().Count(), 1) << "the only paragraph is emptied, not removed";
  EXPECT_TRUE(doc.CheckInvariants());
}

TEST(Document, SplitAndJoinMoveTextAttributesAndCursor) {
  TWPRTFText doc;
  SetText(doc, U"hello world");
  TParagraph* p = doc.FirstPar();
  TAttr bold = doc.CurAttr;
  bold.Style |= afsBold;
  p->SetAttr(6, bold);
  doc.Cursor = {p, 8};
  // Splitting at 5 moves " world" into q. The bold at 6 becomes q's offset 1, and cursor 8 becomes
  // q offset 3. Joining maps it back to 5 + 3.
  TParagraph* q = doc.SplitParagraph(p, 5);
  EXPECT_EQ(doc.PlainText(), U"hello\n world");
  EXPECT_TRUE(q->Attr(1).Has(afsBold));
  EXPECT_EQ(doc.Cursor.Par, q);
  EXPECT_EQ(doc.Cursor.Offset, 3);
  doc.JoinWithNext(p);
  EXPECT_EQ(doc.PlainText(), U"hello world");
  EXPECT_EQ(doc.Cursor.Par, p);
  EXPECT_EQ(doc.Cursor.Offset, 8);
  EXPECT_TRUE(p->Attr(6).Has(afsBold));
  EXPECT_TRUE(doc.CheckInvariants());
}

TEST(Document, InsertCharHonoursModesAndFullCells) {
  struct Beeper : IWPDocumentOwner {
    int beeps = 0;
    void ReportCondition(int) override {}
    void RequestReformat() override {}
    void BlockActivated(int) override {}
    void Beep() override { ++beeps; }
  } owner;
  TWPRTFText doc;
  doc.Owner = &owner;
  SetText(doc, U"abc");
  TParagraph* p = doc.FirstPar();
  // Insert mode puts X before offset 1.
  EXPECT_TRUE(doc.InsertChar(p, 1, nullptr, U'X'));
  EXPECT_EQ(doc.PlainText(), U"aXbc");
  doc.InsertMode = false;
  // Overwrite mode replaces the character at the offset.
  EXPECT_TRUE(doc.InsertChar(p, 0, nullptr, U'Y'));
  EXPECT_EQ(doc.PlainText(), U"YXbc");
  EXPECT_TRUE(doc.InsertChar(p, 4, nullptr, U'!')) << "overwrite at the end appends";
  EXPECT_EQ(doc.PlainText(), U"YXbc!");
  p->Flags |= pfCell;
  // A cell with a large MergeCount refuses input and beeps through the owner, once.
  doc.GetCell(p).MergeCount = 240;
  EXPECT_FALSE(doc.InsertChar(p, 0, nullptr, U'Z'));
  EXPECT_EQ(owner.beeps, 1);

  struct NoInsert : IWPProtectionCheck {
    bool MayInsert(const TParagraph&, int32_t) override { return false; }
  } guard;
  // When the protection check refuses, InsertChar returns false even outside a cell.
  doc.Protection = &guard;
  p->Flags &= ~pfCell;
  EXPECT_FALSE(doc.InsertChar(p, 0, nullptr, U'Z'));
}

TEST(Document, LinesStayConsistentUnderRandomEdits) {
  TWPRTFText doc;
  TParagraph* p = doc.FirstPar();
  std::mt19937 rng(7);
  std::u32string model;
  // 3000 random steps mirror every insert and erase on a plain string. An empty model always gets
  // an insert, so erase never picks a position in an empty text.
  for (int i = 0; i < 3000; ++i) {
    int op = rng() % 3;
    if (op == 0 || model.empty()) {
      int32_t at = static_cast<int32_t>(rng() % (model.size() + 1));
      std::u32string s(1 + rng() % 5, static_cast<char32_t>(U'a' + rng() % 26));
      p->Insert(at, s, 0u);
      model.insert(static_cast<size_t>(at), s);
    } else if (op == 1) {
      int32_t at = static_cast<int32_t>(rng() % model.size());
      int32_t n = static_cast<int32_t>(rng() % 6);
      // The erase count may run past the end; the text must still match the string, whose erase
      // clips at the end.
      p->Erase(at, n);
      model.erase(static_cast<size_t>(at), static_cast<size_t>(n));
    } else {
      // Re-wrap into lines of random lengths, as the layout would.
      std::vector<TLine> lines;
      int32_t at = 0;
      // The do-while makes at least one line, of length 0 when the paragraph is empty, and the
      // lines cover the whole text.
      do {
        TLine l;
        l.Start = at;
        l.Len = std::min<int32_t>(1 + static_cast<int32_t>(rng() % 9), p->Length() - at);
        at += l.Len;
        lines.push_back(l);
      } while (at < p->Length());
      p->SetLines(lines);
    }
    std::string why;
    ASSERT_TRUE(p->CheckInvariants(&why)) << why << " at step " << i;
    ASSERT_EQ(std::u32string(p->Text()), model);
  }
}

TEST(Document, HeaderFooterChoicePerPage) {
  TWPRTFText doc;
  auto* all = doc.AddHeaderFooter(wpraOnAllPages, wpIsHeader);
  auto* first = doc.AddHeaderFooter(wpraOnFirstPage, wpIsHeader);
  auto* odd = doc.AddHeaderFooter(wpraOnOddPages, wpIsHeader);
  doc.CachedPageCount = 5;
  // The first page prefers the first-page header, and the third page (index 2) the odd-pages
  // header. Other pages fall back to the all-pages one, and null means none fits.
  EXPECT_EQ(doc.HeaderFooterForPage(0, wpIsHeader, false), first);
  EXPECT_EQ(doc.HeaderFooterForPage(2, wpIsHeader, false), odd) << "page index 2 is page 3";
  EXPECT_EQ(doc.HeaderFooterForPage(1, wpIsHeader, false), all);
  EXPECT_EQ(doc.HeaderFooterForPage(1, wpIsFooter, false), nullptr);

  TWPRTFText single;
  auto* firstFooter = single.AddHeaderFooter(wpraOnFirstPage, wpIsFooter);
  single.AddHeaderFooter(wpraOnLastPage, wpIsFooter);
  single.CachedPageCount = 1;
  // A one-page document has a page that is both first and last, and here the first-page footer is
  // chosen.
  EXPECT_EQ(single.HeaderFooterForPage(0, wpIsFooter, true), firstFooter);
}

TEST(Document, ActivatingBlocksSwapsChainsAndCursor) {
  TWPRTFText doc;
  SetText(doc, U"body text");
  doc.Cursor = {doc.FirstPar(), 4};
  // Switching to block 1 shows an empty chain and saves the body cursor, which returns (offset 4)
  // when block 0 is activated again.
  ASSERT_TRUE(doc.ActivateBlock(1));
  EXPECT_EQ(doc.ActiveBlock(), 1);
  EXPECT_TRUE(doc.IsEmpty());
  doc.FirstPar()->Append(U"header", 0);
  EXPECT_FALSE(doc.ActivateBlock(1)) << "already active";
  ASSERT_TRUE(doc.ActivateBlock(0));
  EXPECT_EQ(doc.PlainText(), U"body text");
  EXPECT_EQ(doc.Cursor.Offset, 4);
  // Text written while block 1 was active becomes the all-pages header, which can then be found
  // and activated by its text id. Id 0 returns to the body.
  EXPECT_TRUE(doc.HasHeaderFooterText());
  auto* item = doc.FindHeaderFooter(wpraOnAllPages, wpIsHeader);
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(doc.ActivateBlockById(item->TextId()));
  EXPECT_EQ(doc.PlainText(), U"header");
  ASSERT_TRUE(doc.ActivateBlockById(0));
  EXPECT_EQ(doc.ActiveBlock(), 0);
}

TEST(Document, LockForEditingTwiceRaises) {
  TWPRTFText doc;
  auto* item = doc.AddHeaderFooter(wpraOnAllPages, wpIsFooter);
  doc.LockForEditing(item, true);
  EXPECT_TRUE(doc.IsEmpty());
  // Locking an item that is already locked throws. Unlocking makes the body active again.
  EXPECT_THROW(doc.LockForEditing(item, true), EWPEngineModeError);
  doc.LockForEditing(item, false);
  EXPECT_EQ(doc.Active().First(), doc.Body().First());
}

TEST(Document, TabPurgeSeesEveryTextBlock) {
  struct Owner : IWPDocumentOwner {
    std::vector<int> conditions;
    void ReportCondition(int c) override { conditions.push_back(c); }
    void RequestReformat() override {}
    void BlockActivated(int) override {}
    void Beep() override {}
  } owner;
  TWPRTFText doc;
  doc.Owner = &owner;
  TTextHeader& h = doc.Header();
  // These 64 tabs fill every slot, all unused by paragraphs.
  for (int i = 1; i <= 64; ++i) ASSERT_GE(h.AddTab(i * 100 + 10000, 0), 0);
  // A header paragraph uses slot 5; the body uses nothing else.
  auto* item = doc.AddHeaderFooter(wpraOnAllPages, wpIsHeader);
  item->Chain().Append(doc.CreateParagraph())->TabSet.Add(5);
  h.CurrentTabSet = TWPTabSet{};
  // With the current set cleared, adding a tab first purges the unused slots. Slot 5 is kept
  // because a header paragraph uses it.
  int slot = h.AddTab(50000, 0);
  EXPECT_GE(slot, 0);
  EXPECT_NE(h.TabPos(5), 0) << "the header's tab survives the purge";
  // Now every slot is used by a paragraph: the purge reports and the tab is refused.
  for (int i = 0; i < 62; ++i) ASSERT_GE(h.AddTab(70000 + i * 10, 0), 0);
  TWPTabSet all = h.AllTabsSet();
  doc.FirstPar()->TabSet = all;
  h.CurrentTabSet = TWPTabSet{};
  // Once every slot is used by the body, the purge frees nothing: AddTab returns -1 and the owner
  // receives condition 2.
  EXPECT_EQ(h.AddTab(60000, 0), -1);
  ASSERT_FALSE(owner.conditions.empty());
  EXPECT_EQ(owner.conditions.back(), 2);
}

TEST(Document, ClearResetsAndAssignCopies) {
  TWPRTFText a;
  SetText(a, U"first\nsecond");
  a.Header().FindFont("Times New Roman", 0);
  a.Header().SetLeftMargin(2000);
  auto* h = a.AddHeaderFooter(wpraOnAllPages, wpIsHeader);
  h->Chain().Append(a.CreateParagraph())->Append(U"head", 0);
  a.Tables.Add();

  TWPRTFText b;
  // Assign copies the text, margins, header and footer text, and tables.
  b.Assign(a);
  EXPECT_EQ(b.PlainText(), U"first\nsecond");
  EXPECT_EQ(b.Header().LeftMargin(), 2000);
  EXPECT_TRUE(b.HasHeaderFooterText());
  EXPECT_EQ(b.Tables.Count(), 1);
  EXPECT_TRUE(b.CheckInvariants());

  // Clear empties the lists and restarts paragraph ids at 1, and leaves the copy untouched.
  a.Clear();
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.Tables.Count(), 0);
  EXPECT_EQ(a.HeaderFooters().Count(), 0);
  EXPECT_EQ(a.FirstPar()->Id, 1);
  EXPECT_EQ(b.PlainText(), U"first\nsecond") << "copies are independent";
}

TEST(Document, MemoryFormatSwitch) {
  TWPRTFText doc;
  SetText(doc, U"ab");
  TAttr bold = doc.CurAttr;
  bold.Style = afsBold;
  doc.FirstPar()->SetAttr(0, bold);
  // Plain-text format strips character styles and clears the header's RichText.
  doc.SetMemoryFormat(fmPlainText);
  EXPECT_FALSE(doc.FirstPar()->Attr(0).Has(afsBold));
  EXPECT_FALSE(doc.Header().RichText);
  doc.Busy = true;
  doc.SetMemoryFormat(fmRichText);
  EXPECT_EQ(doc.MemoryFormat(), fmPlainText) << "ignored while busy";
}

TEST(Document, ShadeColor) {
  TWPRTFText doc;
  // The colour index is mixed with white by percent: 100 gives the colour itself, 0 gives white,
  // and 50 gives 255 × 50 / 100, which rounds down to 127, for each channel the colour lacks.
  EXPECT_EQ(doc.ShadeColor(0, 100), WPRGB(0, 0, 0));
  EXPECT_EQ(doc.ShadeColor(0, 0), WPRGB(255, 255, 255));
  EXPECT_EQ(doc.ShadeColor(3, 50), WPRGB(127, 127, 255));
}

TEST(Lists, IdsRefcountsAndAssign) {
  TWPInsertpointList list;
  auto* a = list.Add();
  auto* b = list.Add();
  // Ids are given from 1 upward. A copy keeps its own id 10, and the next Add continues after the
  // highest id, at 11.
  EXPECT_EQ(a->Id, 1);
  EXPECT_EQ(b->Id, 2);
  EXPECT_EQ(list.Find(2), b);
  TWPInsertpointItem copy;
  copy.Id = 10;
  copy.Name = "x";
  list.AddCopy(copy);
  EXPECT_EQ(list.Add()->Id, 11);
  EXPECT_TRUE(list.Remove(1));
  EXPECT_EQ(list.Find(1), nullptr);

  TWPInsertpointList other;
  other.Assign(list);
  EXPECT_EQ(other.Count(), list.Count());
  EXPECT_EQ(static_cast<TWPInsertpointItem*>(other.Find(10))->Name, "x");
  TWPTableList tables;
  // Assigning a list of another item kind throws.
  EXPECT_THROW(tables.Assign(list), EWPEngineModeError);

  // With counting on, each Release lowers the reference count, and the item disappears only on the
  // second Release.
  TWPCustomList autoList([] { return std::make_unique<TWPFootnoteItem>(); }, true);
  int32_t id = autoList.Add()->Id;
  autoList.AddRef(id);
  autoList.Release(id);
  EXPECT_NE(autoList.Find(id), nullptr);
  autoList.Release(id);
  EXPECT_EQ(autoList.Find(id), nullptr) << "removed when the count drops below 0";
}

TEST(Progress, NestedRangesMapOntoOneGauge) {
  TWPProgress p;
  std::vector<int> seen;
  p.OnSetGaugeValue = [&](int v) { seen.push_back(v); };
  EXPECT_EQ(p.Begin(200), 2);
  // Weight(50) and Step(100) out of 200 put the gauge at half, 50. The weight also sets the
  // quarter of the range (50 of 200) that the nested Begin covers.
  p.Weight(50);
  p.Step(100);
  EXPECT_EQ(seen.back(), 50);
  p.Begin(10);  // runs from 50 to 75
  p.Step(10);
  EXPECT_EQ(seen.back(), 75);
  p.End();
  EXPECT_EQ(seen.back(), 75);
  // Ending the outer range resets the gauge to 0. Begin(0) returns -1.
  p.End();
  EXPECT_EQ(seen.back(), 0);
  EXPECT_EQ(p.Begin(0), -1);
  p.Reset();
  EXPECT_EQ(p.Depth(), 0);
}

}  // namespace
}  // namespace lumaro
