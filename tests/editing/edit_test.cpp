// Edit operations with their undo and redo: typing, deleting, splitting and
// joining, breaks, limits, protection, formatting, and rollback on failure.
#include <gtest/gtest.h>

#include <stdexcept>

#include "editing/EditTestDoc.h"

namespace lumaro::test {
namespace {

// Runs `edit`, checks the text, then undo gives back the text before and redo
// the text after.
void CheckUndoRedo(EditDoc& d, const std::function<void()>& edit, const std::u32string& after) {
  const std::u32string before = d.Text();
  const std::string rtfBefore = d.Rtf();
  // Both plain text and RTF are compared, so a change to attributes or paragraph format that
  // leaves the text alone must still be undone and redone.
  edit();
  EXPECT_EQ(d.Text(), after);
  EXPECT_TRUE(d.doc->CheckInvariants());
  const std::string rtfAfter = d.Rtf();
  d.doc->Undo();
  EXPECT_EQ(d.Text(), before);
  EXPECT_EQ(d.Rtf(), rtfBefore);
  d.doc->Redo();
  EXPECT_EQ(d.Text(), after);
  EXPECT_EQ(d.Rtf(), rtfAfter);
  EXPECT_TRUE(d.doc->CheckInvariants());
}

struct KeyCase {
  const char* name;
  std::vector<std::u32string> pars;
  int32_t par, offset;
  std::u32string keys;
  std::u32string after;
  // Expected caret as (paragraph, offset) after the keys are typed a second time.
  std::pair<int32_t, int32_t> caret;
};

TEST(Edit, KeysWithUndoAndRedo) {
  // "\b" is Backspace, "\x7f" Delete, "\r" Enter, "\n" a line break in the paragraph, "\t" a tab;
  // Text() shows paragraph ends as line feeds, so "enter splits" and "line break" read alike but
  // differ in caret and paragraph count.
  const KeyCase cases[] = {
      {"type", {U"abc"}, 0, 1, U"XY", U"aXYbc", {0, 3}},
      {"backspace", {U"abc"}, 0, 2, U"\b", U"ac", {0, 1}},
      {"backspace joins", {U"ab", U"cd"}, 1, 0, U"\b", U"abcd", {0, 2}},
      {"backspace at start", {U"ab"}, 0, 0, U"\b", U"ab", {0, 0}},
      {"delete", {U"abc"}, 0, 1, U"\x7f", U"ac", {0, 1}},
      {"delete joins", {U"ab", U"cd"}, 0, 2, U"\x7f", U"abcd", {0, 2}},
      {"delete at the end", {U"ab", U"cd"}, 1, 2, U"\x7f", U"ab\ncd", {1, 2}},
      {"enter splits", {U"abcd"}, 0, 2, U"\r", U"ab\ncd", {1, 0}},
      {"enter at the start", {U"ab", U"cd"}, 0, 0, U"\r", U"\nab\ncd", {1, 0}},
      {"line break", {U"abcd"}, 0, 2, U"\n", U"ab\ncd", {0, 3}},
      {"tab", {U"ab"}, 0, 1, U"\t", U"a\tb", {0, 2}},
      {"typing then enter", {U"ab"}, 0, 2, U"x\ry", U"abx\ny", {1, 1}},
      {"enter keeps paragraphs apart", {U"ab"}, 0, 1, U"\r\r", U"a\n\nb", {2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditDoc d(c.pars);
    d.At(c.par, c.offset);
    CheckUndoRedo(
        d, [&] { d.doc->InputString(c.keys); }, c.after);
    // CheckUndoRedo leaves the edit redone; Undo goes back so the keys are typed again from the
    // same caret, and the caret is checked after a direct edit rather than after redo.
    d.doc->Undo();
    d.At(c.par, c.offset);
    d.doc->InputString(c.keys);
    EXPECT_EQ(d.Pos(), c.caret);
    // Paragraph ends and line feeds both read as U+000A: count the paragraphs.
    int32_t lf = 0;
    for (char32_t ch : c.keys) lf += ch == U'\r';
    // Backspace and Delete can join paragraphs, so they skip the count; for the others each Enter
    // adds one paragraph, e.g. "\r\r" on one paragraph gives 3.
    if (c.keys != U"\b" && c.keys != U"\x7f") {
      EXPECT_EQ(d.doc->Body().Count(), static_cast<int32_t>(c.pars.size()) + lf);
    }
  }
}

TEST(Edit, EnterAtTheStartCopiesTheParagraphFormat) {
  EditDoc d({U"ab"});
  d.P(0)->IndentLeft = 720;
  d.P(0)->Alignment = paralCenter;
  // Enter at (0, 0) leaves an empty paragraph 0 that carries the indent and alignment of "ab".
  d.doc->InputString(U"\r");
  ASSERT_EQ(d.doc->Body().Count(), 2);
  EXPECT_EQ(d.P(0)->IndentLeft, 720);
  EXPECT_EQ(d.P(0)->Alignment, paralCenter);
  EXPECT_EQ(d.Pos(), std::make_pair(1, 0));
}

TEST(Edit, OverwriteReplacesUpToTheEnd) {
  EditDoc d({U"abc"});
  d.doc->ToggleInsertMode();
  d.At(0, 1);
  // After ToggleInsertMode, "XY" replaces "bc" and "Z" is appended past the end.
  CheckUndoRedo(
      d, [&] { d.doc->InputString(U"XYZ"); }, U"aXYZ");
}

TEST(Edit, TypingOverASelectionIsOneStep) {
  EditDoc d({U"hello", U"world"});
  // From offset 3, five characters are "lo", the paragraph end and "wo", so typing "P" leaves one
  // paragraph "helPrld".
  d.doc->SelectRange(3, 5);
  CheckUndoRedo(
      d, [&] { d.doc->InputString(U"P"); }, U"helPrld");
  EXPECT_EQ(d.doc->UndoLink().UndoStack().UndoSteps(), 1);
}

TEST(Edit, DeleteSelectionAcrossParagraphs) {
  EditDoc d({U"one", U"two", U"three", U"four"});
  // From offset 1, ten characters are "ne", its end, "two", its end and "thr", leaving "o" joined
  // with "ee".
  d.doc->SelectRange(1, 10);  // "ne" .. "thr"
  CheckUndoRedo(
      d, [&] { EXPECT_TRUE(d.doc->DeleteSelection()); }, U"oee\nfour");
  EXPECT_EQ(d.doc->Body().Count(), 2);
}

TEST(Edit, BackspaceRemovesNumberingBeforeJoining) {
  EditDoc d({U"ab", U"cd"});
  d.P(1)->NumberStyle = 1;
  d.P(1)->IndentFirst = -360;
  d.At(1, 0);
  d.doc->InputString(U"\b");
  EXPECT_EQ(d.P(1)->NumberStyle, 0);
  // The default options clear the hanging indent with the numbering; the second Backspace joins,
  // and two undo steps restore both.
  EXPECT_EQ(d.P(1)->IndentFirst, 0);
  EXPECT_EQ(d.Text(), U"ab\ncd");
  d.doc->InputString(U"\b");
  EXPECT_EQ(d.Text(), U"abcd");
  d.doc->Undo();
  d.doc->Undo();
  EXPECT_EQ(d.P(1)->NumberStyle, 1);
  EXPECT_EQ(d.P(1)->IndentFirst, -360);
}

TEST(Edit, PageBreakSplitsAndStartsAPage) {
  EditDoc d({U"abcd"});
  d.At(0, 2);
  CheckUndoRedo(
      d, [&] { d.doc->InputString(U"\f"); }, U"ab\ncd");
  // The page-break flag goes on the new second paragraph, which starts the second page.
  EXPECT_TRUE(d.P(1)->Flags & pfPageBreak);
  EXPECT_FALSE(d.P(0)->Flags & pfPageBreak);
  EXPECT_EQ(d.doc->PageCount(), 2);
}

TEST(Edit, EnterInACellAddsALineBreak) {
  EditDoc d({U""});
  ASSERT_TRUE(d.doc->InsertTable(2, 1));
  TParagraph* cell = d.FirstCell();
  ASSERT_NE(cell, nullptr);
  const int32_t count = d.doc->Body().Count();
  d.doc->SetCaret(cell, 0);
  d.doc->InputString(U"a\rb");
  // Enter in a cell inserts a line feed instead of a paragraph.
  EXPECT_EQ(d.doc->Body().Count(), count);
  EXPECT_EQ(d.doc->Cursor.Par->Text(), U"a\nb");
}

TEST(Edit, MaxLengthAndProtectionDropInput) {
  EditDoc d({U"abc"});
  d.doc->MaxLength = 8;  // 3 characters + 2 for the end: room for 2 more
  d.At(0, 3);
  d.doc->InputString(U"12345");
  EXPECT_EQ(d.Text(), U"abc12");
  d.doc->InputString(U"\r");
  // Enter is refused at the limit as well.
  EXPECT_EQ(d.doc->Body().Count(), 1);

  EditDoc p({U"abcd"});
  for (int i = 0; i < 4; ++i) p.P(0)->SetAttr(i, EditDoc::Attr(afsProtected));
  p.At(0, 2);
  // All four characters are protected, so typing, Backspace and Delete at offset 2 are all
  // dropped.
  p.doc->InputString(U"x\b\x7f");
  EXPECT_EQ(p.Text(), U"abcd");
  p.doc->ReadOnly = true;
  p.At(0, 4);
  // A read-only editor returns repaint code 0 and leaves the text alone.
  EXPECT_EQ(p.doc->InputString(U"x").Code, 0);
  EXPECT_EQ(p.Text(), U"abcd");
}

TEST(Edit, BoldWithAndWithoutASelection) {
  EditDoc d({U"abcd"});
  d.At(0, 2);
  d.doc->ToggleStyle(afsBold);
  EXPECT_TRUE(d.doc->WritingAttr().Has(afsBold));
  EXPECT_FALSE(d.P(0)->Attr(1).Has(afsBold));
  // Without a selection ToggleStyle changes only the writing attribute: no character and no undo
  // step, but the next typed character is bold.
  EXPECT_FALSE(d.doc->CanUndo());
  d.doc->InputString(U"X");
  EXPECT_TRUE(d.P(0)->Attr(2).Has(afsBold));

  d.Set({U"abcd"});
  d.doc->SelectRange(1, 2);
  const std::string before = d.Rtf();
  d.doc->ToggleStyle(afsBold);
  EXPECT_FALSE(d.P(0)->Attr(0).Has(afsBold));
  EXPECT_TRUE(d.P(0)->Attr(1).Has(afsBold));
  EXPECT_TRUE(d.P(0)->Attr(2).Has(afsBold));
  EXPECT_FALSE(d.P(0)->Attr(3).Has(afsBold));
  d.doc->Undo();
  EXPECT_EQ(d.Rtf(), before);
  d.doc->Redo();
  EXPECT_TRUE(d.P(0)->Attr(2).Has(afsBold));
  // The attribute report follows.
  int chars = 0;
  d.doc->Attributes().OnCharacterAttrChange = [&](TWPSetModeControl&, const TAttr&) { ++chars; };
  d.At(0, 1);
  // The first Refresh at offset 1 reports the plain "a"; chars is reset so only the following
  // change counts.
  d.doc->Attributes().Refresh();
  chars = 0;
  d.At(0, 2);
  d.doc->Attributes().Refresh();
  // At offset 2 the attribute comes from the bold "b", so the event fires once.
  EXPECT_EQ(chars, 1);
  EXPECT_TRUE(d.doc->Attributes().Style() & afsBold);
  d.doc->Attributes().Refresh();
  EXPECT_EQ(chars, 1);  // no change: no event
}

TEST(Edit, ParagraphFormattingOverTheSelection) {
  EditDoc d({U"a", U"b", U"c"});
  // Three characters from 0 are "a", its end and "b", so the selection ends in paragraph 1 and
  // paragraph 2 keeps left alignment.
  d.doc->SelectRange(0, 3);
  const std::string before = d.Rtf();
  d.doc->Attributes().SetAlignment(paralRight);
  EXPECT_EQ(d.P(0)->Alignment, paralRight);
  EXPECT_EQ(d.P(1)->Alignment, paralRight);
  EXPECT_EQ(d.P(2)->Alignment, paralLeft);
  d.doc->Attributes().SetParFlag(pfKeepNext, true);
  EXPECT_TRUE(d.P(1)->Flags & pfKeepNext);
  d.doc->Undo();
  d.doc->Undo();
  EXPECT_EQ(d.Rtf(), before);
}

TEST(Edit, FailedEditsAreTakenBack) {
  for (const char* step : {"split", "join", "insert", "delete", "attr"}) {
    SCOPED_TRACE(step);
    EditDoc d({U"first line", U"second"});
    d.doc->InputString(U"zz");  // an earlier step that must survive
    d.At(1, 0);
    const std::string before = d.Rtf();
    const auto caret = d.Pos();
    std::string error;
    d.doc->OnError = [&](const std::string& e) { error = e; };
    // OnEditStep is called with the name of each internal step; throwing at the chosen one makes
    // the edit fail there.
    d.doc->OnEditStep = [&](const char* s) {
      if (std::string(s) == step) throw std::runtime_error("injected");
    };
    if (std::string(step) == "split") d.doc->InputString(U"\r");
    if (std::string(step) == "join") d.doc->InputString(U"\b");
    if (std::string(step) == "insert") d.doc->InputString(U"abc");
    if (std::string(step) == "delete") {
      d.doc->SelectRange(2, 10);
      d.doc->DeleteSelection();
    }
    if (std::string(step) == "attr") {
      d.doc->SelectRange(0, 12);
      d.doc->ToggleStyle(afsItalic);
    }
    // The failure reaches OnError and the RTF is back as before, with nothing left to redo.
    EXPECT_EQ(error, "injected");
    EXPECT_EQ(d.Rtf(), before);
    EXPECT_TRUE(d.doc->CheckInvariants());
    // The selections for "delete" and "attr" move the caret after it was saved, so those two skip
    // the caret check.
    if (std::string(step) != "delete" && std::string(step) != "attr") EXPECT_EQ(d.Pos(), caret);
    EXPECT_FALSE(d.doc->CanRedo());
    d.doc->OnEditStep = nullptr;
    // The earlier "zz" at the start of paragraph 0 stays a separate undoable step.
    d.doc->Undo();  // the earlier typing is still undoable
    EXPECT_EQ(d.P(0)->Text(), U"first line");
  }
}

}  // namespace
}  // namespace lumaro::test

namespace lumaro::test {
namespace {

TEST(Edit, RepaintCoversTheChangedLinesOnly) {
  std::vector<std::u32string> pars(30, U"abc def");
  EditDoc d(pars);
  d.At(15, 3);
  const int64_t top = d.P(15)->Line(0).Top;
  TWPRepaint r = d.doc->InputString(U"x");
  // Code 1 covers only the changed line, from its top to top + 200.
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Top, top);
  EXPECT_EQ(r.Bottom, top + 200);
  // A wrap adds a line: everything from the paragraph down.
  r = d.doc->InputString(U"yyyyy");
  // "abcxyyyyy def" has 13 characters and wraps into a second line, so code 3 covers from the
  // paragraph top to the document end.
  EXPECT_EQ(r.Code, 3);
  EXPECT_EQ(r.Top, top);
  EXPECT_EQ(r.Bottom, d.doc->DocumentHeight());
  EXPECT_EQ(d.P(16)->Line(0).Top, top + 400);  // later lines moved down
  // A hyperlink double click reports the link and its hidden target instead
  // of selecting.
  d.Set({U"x", U"see linkhttp://x here"});
  d.doc->ShowHiddenText = false;
  d.P(1)->SetAttrRange(4, 4, InternAttr(EditDoc::Attr(afsHyperLink)));
  d.P(1)->SetAttrRange(8, 8, InternAttr(EditDoc::Attr(afsHidden)));
  d.doc->ReformatAll();
  std::u32string text, target;
  int32_t line = -1;
  d.doc->OnHyperlink = [&](const std::u32string& t, const std::u32string& g, int32_t l) {
    text = t;
    target = g;
    line = l;
  };
  // x 550 lies within "link", at offsets 4 to 7, so the double click reports the link.
  d.doc->SelectWordAt(550, d.P(1)->Line(0).Top + 10);
  EXPECT_EQ(text, U"link");
  EXPECT_EQ(target, U"http://x");
  EXPECT_EQ(line, 1);
  EXPECT_FALSE(d.doc->HasSelection());
}

}  // namespace
}  // namespace lumaro::test

#include "model/WPEmObj.h"

namespace lumaro::test {
namespace {

TEST(Edit, ObjectsAreScaledIntoTheTextArea) {
  EditDoc d({U"ab"});  // text area 1000 x 2000 twips
  d.At(0, 1);
  // A 2000 x 400 object is halved to fit the 1000-wide text area, giving 1000 x 200.
  const int32_t id = d.doc->InsertObject(std::make_shared<TWPOHorzLine>(), 2000, 400);
  ASSERT_NE(id, 0);
  EXPECT_EQ(d.P(0)->Length(), 3);
  EXPECT_TRUE(d.P(0)->Attr(1).Has(afsIsObject));
  EXPECT_EQ(d.P(0)->Attr(1).Tag, id);
  const TTextObj* ref = d.doc->ObjectRefs.Ref(id);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->WidthTW, 1000);
  EXPECT_EQ(ref->HeightTW, 200);
  // The object takes one character at offset 1 and the caret follows it.
  EXPECT_EQ(d.Pos(), std::make_pair(0, 2));
  d.doc->Undo();
  EXPECT_EQ(d.P(0)->Text(), U"ab");
  EXPECT_TRUE(d.doc->CheckInvariants());
}

TEST(Edit, FailuresAreTakenBackWithUndoSwitchedOff) {
  EditDoc d({U"one", U"two"});
  d.doc->UndoLink().ActivateUndo = false;
  d.doc->InputString(U"x");
  EXPECT_FALSE(d.doc->CanUndo());  // nothing kept for the user
  const std::string before = d.Rtf();
  d.doc->OnEditStep = [](const char* s) {
    if (std::string(s) == "split") throw std::runtime_error("no memory");
  };
  d.At(0, 2);
  // The failed split is rolled back although undo is off, and neither an undo nor a redo step
  // appears.
  d.doc->InputString(U"\r");
  EXPECT_EQ(d.Rtf(), before);
  EXPECT_FALSE(d.doc->CanUndo());
  EXPECT_FALSE(d.doc->CanRedo());
  // The rollback leaves undo switched off as it was.
  EXPECT_FALSE(d.doc->UndoLink().ActivateUndo);
}

TEST(Edit, NumberingIsRecomputedAfterChanges) {
  EditDoc d({U"ab", U"b", U"c"});
  // Six characters from 0 are "ab", its end, "b", its end and "c", so all three paragraphs are
  // numbered.
  d.doc->SelectRange(0, 6);
  d.doc->Attributes().SetNumbering(1, 1);
  EXPECT_EQ(d.P(0)->NumberStyle, 1);
  EXPECT_EQ(d.P(2)->NumberStyle, 1);
  EXPECT_EQ(d.doc->Attributes().NumberStyle(), 1);
  const int32_t first = d.P(0)->ListNumber;
  EXPECT_EQ(d.P(1)->ListNumber, first + 1);
  EXPECT_EQ(d.P(2)->ListNumber, first + 2);
  d.doc->SetCaretPosition(1);  // removes the selection
  // Enter at offset 1 splits "ab" into two numbered paragraphs and the later ones are renumbered,
  // so the last gets first + 3.
  d.doc->InputString(U"\r");
  ASSERT_EQ(d.doc->Body().Count(), 4) << d.doc->LastError;
  EXPECT_EQ(d.P(3)->ListNumber, first + 3);
}

}  // namespace
}  // namespace lumaro::test

namespace lumaro::test {
namespace {

// Pages as (first paragraph, first line, body top).
std::vector<std::tuple<int32_t, int32_t, int64_t>> Pages(TWPRTFTextInput& doc) {
  std::vector<std::tuple<int32_t, int32_t, int64_t>> pages;
  for (int32_t i = 0; i < doc.PageCount(); ++i) {
    const TWPPageInfo* p = doc.PageInfo(i);
    // Each page gives its first paragraph, first line and body top for comparison.
    pages.emplace_back(p->FirstPar, p->FirstLine, p->BodyTop);
  }
  return pages;
}

TEST(Edit, PagesAfterJoinsAndSplitsMatchAFreshLayout) {
  std::vector<std::u32string> pars(35, U"line");
  pars[12] = U"abcd efgh ijkl mnop";
  EditDoc d(pars);
  d.doc->Settings().LayoutMode = wplayPageGap;
  d.doc->ReformatAll();
  d.doc->FormatPending();
  const std::u32string keys[] = {U"\b", U"\x7f", U"\r", U"\f", U"\b\b\b\b\b"};
  for (int i = 0; i < 10; ++i) {
    // Step i edits paragraph 3 + 2i at offset 2 for even i and 0 for odd i with keys i mod 5, e.g.
    // Backspace at (3, 2) for i = 0 and Delete at (5, 0) for i = 1.
    d.At(3 + i * 2, i % 2 ? 0 : 2);
    d.doc->InputString(keys[i % 5]);
    const auto incremental = Pages(*d.doc);
    d.doc->ReformatAll();
    d.doc->FormatPending();
    // The incremental page list must equal the one after a full relayout.
    EXPECT_EQ(incremental, Pages(*d.doc)) << i;
  }
}

}  // namespace
}  // namespace lumaro::test
