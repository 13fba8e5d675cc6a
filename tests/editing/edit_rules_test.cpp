// The rules of the edit keys around hidden paragraphs, numbering and styles,
// edit-field documents, object references, colours, style names and table
// navigation.
#include <gtest/gtest.h>

#include "editing/EditTestDoc.h"
#include "editing/WPClipboard.h"
#include "model/WPEmObj.h"
#include "model/WPStyCol.h"
#include "model/WPTables.h"
#include "model/WPTextObj.h"

namespace lumaro::test {
namespace {

TEST(EditRules, JoinsPassOverHiddenParagraphs) {
  struct Case {
    const char* name;
    int32_t par, offset;
    const char32_t* key;
  };
  // Backspace at the start of "two" and Delete at the end of "one" both reach across the hidden
  // "gone".
  const Case cases[] = {{"backspace", 2, 0, U"\b"}, {"delete", 0, 3, U"\x7f"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditDoc d({U"one", U"gone", U"two"});
    d.P(1)->Flags |= pfHidden;
    d.doc->ReformatAll();
    d.At(c.par, c.offset);
    const std::string before = d.Rtf();
    d.doc->InputString(c.key);
    ASSERT_EQ(d.doc->Body().Count(), 2);
    // The joined text takes paragraph 0 and the caret stays at the join, offset 3.
    EXPECT_EQ(d.P(0)->Text(), U"onetwo");
    EXPECT_EQ(d.P(1)->Text(), U"gone");  // the hidden paragraph stays
    EXPECT_EQ(d.Pos(), std::make_pair(0, 3));
    EXPECT_TRUE(d.doc->CheckInvariants());
    d.doc->Undo();
    EXPECT_EQ(d.Rtf(), before);
  }
}

TEST(EditRules, BackspaceRemovesNumberingAndMaybeTheHangingIndent) {
  struct Case {
    TWPEditOptions options;
    int32_t indentFirst;
  };
  // By default the first Backspace also clears the hanging first-line indent of -360;
  // wpNoAutomaticHangingBulletsAndNumbers keeps it.
  for (const Case& c : {Case{0, 0}, Case{wpNoAutomaticHangingBulletsAndNumbers, -360}}) {
    EditDoc d({U"a", U"b"});
    d.P(1)->NumberStyle = 1;
    d.P(1)->IndentFirst = -360;
    d.doc->EditOptions = c.options;
    TParagraph* updated = nullptr;
    d.doc->OnUpdateParAttr = [&](TParagraph* p) { updated = p; };
    d.At(1, 0);
    d.doc->InputString(U"\b");
    EXPECT_EQ(d.P(1)->NumberStyle, 0);
    EXPECT_EQ(d.P(1)->IndentFirst, c.indentFirst);
    // OnUpdateParAttr receives the paragraph whose numbering was removed.
    EXPECT_EQ(updated, d.P(1));
    EXPECT_EQ(d.doc->Body().Count(), 2);  // a second Backspace joins
    d.doc->InputString(U"\b");
    EXPECT_EQ(d.Text(), U"ab");
  }
}

TEST(EditRules, DeleteDoesNotJoinParagraphsOfDifferentStyles) {
  for (bool option : {false, true}) {
    SCOPED_TRACE(option);
    EditDoc d({U"", U"next"});
    d.P(0)->StyleNr = d.doc->StyleNumber("heading");
    d.P(0)->NumberStyle = 1;
    d.P(0)->ParShading = 30;
    d.P(0)->Border.Lines = brdPresent | brdBox;
    d.P(0)->TabSet.Bits = 1;
    d.doc->EditOptions = option ? wpDontJoinParsWithDifferentStyles : 0;
    TParagraph* updated = nullptr;
    d.doc->OnUpdateParAttr = [&](TParagraph* p) { updated = p; };
    d.At(0, 0);
    const std::string before = d.Rtf();
    d.doc->InputString(U"\x7f");
    if (!option) {
      // Without the option, Delete at the start of the empty paragraph joins it with "next".
      EXPECT_EQ(d.doc->Body().Count(), 1);
      continue;
    }
    // With the option the paragraphs stay apart; instead paragraph 0 loses numbering, shading,
    // border and tabs, OnUpdateParAttr reports it, and one Undo restores it.
    ASSERT_EQ(d.doc->Body().Count(), 2);
    EXPECT_EQ(updated, d.P(0));
    EXPECT_EQ(d.P(0)->NumberStyle, 0);
    EXPECT_EQ(d.P(0)->ParShading, 0);
    EXPECT_FALSE(d.P(0)->Border.Present());
    EXPECT_EQ(d.P(0)->TabSet.Bits, 0u);
    d.doc->Undo();
    EXPECT_EQ(d.Rtf(), before);
  }
}

TEST(EditRules, EditFieldsAreTheOnlyPlacesToEdit) {
  // Offsets: 0 'n', 6 '«', 7..9 "Bob", 10 '»', 17 '«', 18 '»'.
  const std::u32string text = U"name: \u00abBob\u00bb age: \u00ab\u00bb";
  struct Case {
    const char* name;
    int32_t offset;
    std::u32string keys;
    std::u32string expect;
  };
  // Only text between the markers can change: typing outside or typing the markers is dropped,
  // Backspace at 7 and Delete at 10 would remove a marker and do nothing, Enter does nothing, and
  // Backspace at 9 removes the "o" at 8.
  const Case cases[] = {
      {"outside", 2, U"x", text},
      {"inside", 8, U"x", U"name: \u00abBxob\u00bb age: \u00ab\u00bb"},
      {"empty field", 18, U"42", U"name: \u00abBob\u00bb age: \u00ab42\u00bb"},
      {"markers never typed", 8, U"\u00ab\u00bb", text},
      {"backspace at the field start", 7, U"\b", text},
      {"backspace inside", 9, U"\b", U"name: \u00abBb\u00bb age: \u00ab\u00bb"},
      {"delete at the field end", 10, U"\x7f", text},
      {"enter", 8, U"\r", text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditDoc d({text});
    d.doc->EditFieldsOnly = true;
    d.At(0, c.offset);
    d.doc->InputString(c.keys);
    EXPECT_EQ(d.P(0)->Text(), c.expect);
  }
  // Movements land in the nearest field in their direction.
  EditDoc d({text, U"plain"});
  d.doc->EditFieldsOnly = true;
  d.At(0, 0);
  d.doc->Move(TWPMove::CharRight);
  // From offset 0 the caret jumps into the first field, just after its opening marker at 6.
  EXPECT_EQ(d.Pos(), std::make_pair(0, 7));
  d.At(0, 10);
  d.doc->Move(TWPMove::CharRight);
  // From the end of the first field's text (10) the next place inside a field is 18, between the
  // markers of the empty field.
  EXPECT_EQ(d.Pos(), std::make_pair(0, 18));
  d.doc->Move(TWPMove::CharRight);  // no field behind: back into the last one
  EXPECT_EQ(d.Pos(), std::make_pair(0, 18));
  d.At(0, 17);
  d.doc->Move(TWPMove::CharLeft);
  // Left from 17, before the second field's opening marker, lands at 10, the end of the first
  // field's text.
  EXPECT_EQ(d.Pos(), std::make_pair(0, 10));
  // A selection reaching out of a field is not typed over.
  d.doc->SelectRange(8, 5);
  d.doc->InputString(U"z");
  EXPECT_EQ(d.P(0)->Text(), text);
  // Pastes go only into a field, as one run without markers.
  TWPMemoryClipboard clip;
  clip.SetBlocks({{kMimeText, "1\u00ab2\n3"}});
  d.doc->SetClipboard(&clip);
  d.doc->RemoveSelection();
  d.At(0, 2);
  // Offset 2 lies outside any field, so the paste is refused.
  EXPECT_FALSE(d.doc->PasteFromClipboard());
  d.At(0, 18);
  ASSERT_TRUE(d.doc->PasteFromClipboard()) << d.doc->LastError;
  // The marker in the clip is dropped and its line feed stays inside the field, so the paragraph
  // count stays at 2.
  EXPECT_EQ(d.P(0)->Text(), U"name: \u00abBob\u00bb age: \u00ab12\n3\u00bb");
  EXPECT_EQ(d.doc->Body().Count(), 2);
}

TEST(EditRules, DeletedObjectsLetGoOfTheirReference) {
  for (bool undo : {false, true}) {
    SCOPED_TRACE(undo);
    EditDoc d({U"ab"});
    d.doc->UndoLink().ActivateUndo = undo;
    d.At(0, 1);
    const int32_t id = d.doc->InsertObject(std::make_shared<TWPOHorzLine>(), 500, 100);
    ASSERT_NE(id, 0);
    d.At(0, 2);
    // The caret at 2 is just after the object character, so Backspace deletes the object and
    // leaves "ab".
    d.doc->InputString(U"\b");
    EXPECT_EQ(d.P(0)->Text(), U"ab");
    if (!undo) {
      EXPECT_EQ(d.doc->ObjectRefs.Ref(id), nullptr);
      continue;
    }
    // The undo step still holds the object; taking the deletion back brings
    // the same reference back; dropping the steps lets it go.
    EXPECT_NE(d.doc->ObjectRefs.Ref(id), nullptr);
    d.doc->Undo();
    ASSERT_EQ(d.P(0)->Length(), 3);
    EXPECT_EQ(d.P(0)->Attr(1).Tag, id);
    d.doc->SelectRange(0, 3);
    // Deleting the paragraph puts the object into an undo step again; only clearing the steps
    // releases the reference.
    ASSERT_TRUE(d.doc->DeleteSelection());
    d.doc->UndoLink().ClearUndo();
    EXPECT_EQ(d.doc->ObjectRefs.Ref(id), nullptr);
  }
}

TEST(EditRules, ColoursMustBeInTheColourTable) {
  EditDoc d({U"ab"});
  d.doc->SelectRange(0, 2);
  EXPECT_NO_THROW(d.doc->Attributes().SetColor(2));
  EXPECT_EQ(d.P(0)->Attr(0).Color, 2);
  EXPECT_THROW(d.doc->Attributes().SetColor(200), EInvalidWPColor);
  EXPECT_THROW(d.doc->Attributes().SetBKColor(-1), EInvalidWPColor);
  EXPECT_THROW(d.doc->Attributes().SetColor(256), EInvalidWPColor);
  // Refused indexes throw EInvalidWPColor and leave the colour at 2.
  EXPECT_EQ(d.P(0)->Attr(0).Color, 2);
  // The header's ColorIndex gives the table index of an RGB value, and that index is accepted.
  const int defined = d.doc->Header().ColorIndex(WPRGB(1, 2, 3));
  EXPECT_NO_THROW(d.doc->Attributes().SetColor(defined));
  EXPECT_EQ(d.P(0)->Attr(1).Color, defined);
}

TEST(EditRules, StyleNameAppliesTheStyle) {
  EditDoc d({U"one", U"two"});
  TWPStyleCollection styles;
  d.doc->StyleLink.Attach(&styles);
  TWPParStyle& quote = styles.Styles().Add("Quote");
  quote.SetValue("IndentLeft", "720");
  quote.SetValue("Bold", "1");
  quote.SetNextStyle("Body");
  styles.Styles().Add("Body").SetValue("IndentLeft", "100");
  d.At(0, 3);
  const std::string before = d.Rtf();
  d.doc->Attributes().SetStyleName("Quote");
  EXPECT_EQ(d.P(0)->IndentLeft, 720);
  // With no selection only the caret's paragraph takes the style; paragraph 1 keeps indent 0.
  EXPECT_EQ(d.P(1)->IndentLeft, 0);
  // Style names come back lowercase.
  EXPECT_EQ(d.doc->Attributes().StyleName(), "quote");
  EXPECT_TRUE(d.doc->WritingAttr().Has(afsBold));  // no selection: typing takes the look
  // Enter at the end gives the new paragraph the next style; the event fires.
  int created = 0;
  d.doc->OnNewParCreated = [&] { ++created; };
  d.doc->InputString(U"\r");
  EXPECT_EQ(created, 1);
  // Quote names Body as its next style, so the paragraph made by Enter gets Body and its indent of
  // 100.
  EXPECT_EQ(d.doc->StyleNameOf(d.P(1)->StyleNr), "body");
  EXPECT_EQ(d.P(1)->IndentLeft, 100);
  // Two undo steps, the Enter and the style change, restore the RTF.
  d.doc->Undo();
  d.doc->Undo();
  EXPECT_EQ(d.Rtf(), before);
}

TEST(EditRules, EnterFollowsTheNextStyleOfAReadStyleSheet) {
  // \\snext of a file's style sheet: Enter after a heading gives body text.
  EditDoc d;
  TWPStyleCollection styles;
  d.doc->StyleLink.Attach(&styles);
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0\\fs20 Normal;}"
      "{\\s1\\b\\fs32\\sbasedon0\\snext2 heading 1;}{\\s2\\li360\\fs20\\sbasedon0\\snext2 body "
      "text;}}"
      "\\pard\\s1\\b\\fs32 Heading\\par}";
  // Style 1 is bold with \fs32 and \snext2; style 2, "body text", has \li360 and \fs20.
  TWPSpanStream in(rtf);
  ASSERT_EQ(d.doc->LoadFromStream(in), wpioOK);
  d.doc->ReformatAll();
  const int32_t count = d.doc->Body().Count();
  d.At(0, 7);
  d.doc->InputString(U"\r");
  // Enter at offset 7, the end of "Heading", adds one paragraph whose style comes from \snext2.
  ASSERT_EQ(d.doc->Body().Count(), count + 1);
  EXPECT_EQ(d.doc->StyleNameOf(d.P(1)->StyleNr), "body text");
  EXPECT_EQ(d.P(1)->IndentLeft, 360);
  d.doc->InputString(U"x");
  EXPECT_FALSE(d.P(1)->Attr(0).Has(afsBold)) << "the heading's bold ends with it";
  // \fs20 is 20 half points, so typed text has size 10.
  EXPECT_EQ(d.P(1)->Attr(0).Size, 10);
}

TEST(EditRules, TabInTheLastCellAddsARowWhenAsked) {
  for (bool autoRow : {false, true}) {
    SCOPED_TRACE(autoRow);
    EditDoc d({U"x"});
    ASSERT_TRUE(d.doc->InsertTable(2, 1));
    d.doc->EditOptions = autoRow ? wpAutoInsertRow : 0;
    TParagraph* first = d.FirstCell();
    d.doc->SetCaret(first, 0);
    ASSERT_TRUE(d.doc->MoveToCell(true));
    EXPECT_EQ(d.doc->Cursor.Par, first->Next());
    // From the last cell MoveToCell(true) succeeds only with wpAutoInsertRow, which adds a row and
    // takes the table from 2 to 4 cells.
    EXPECT_EQ(d.doc->MoveToCell(true), autoRow);
    int cells = 0;
    for (TParagraph* p = d.doc->Body().First(); p; p = p->Next()) cells += p->IsCell();
    EXPECT_EQ(cells, autoRow ? 4 : 2);
    EXPECT_TRUE(d.doc->MoveToCell(false));
    if (autoRow) {
      // After the row is added, moving back lands in the last cell of the first row, and Undo
      // removes that row again.
      EXPECT_EQ(d.doc->Cursor.Par, RowLastCell(first));
      d.doc->Undo();
      cells = 0;
      for (TParagraph* p = d.doc->Body().First(); p; p = p->Next()) cells += p->IsCell();
      EXPECT_EQ(cells, 2);
    }
  }
}

}  // namespace
}  // namespace lumaro::test

namespace lumaro::test {
namespace {

TEST(EditRules, OnlyCellsAreEditedWhenAsked) {
  EditDoc d({U"x"});
  ASSERT_TRUE(d.doc->InsertTable(1, 1));
  d.doc->EditOptions = wpNoEditOutsideTable;
  TWPMemoryClipboard clip;
  clip.SetBlocks({{kMimeText, "p"}});
  d.doc->SetClipboard(&clip);
  d.At(0, 1);
  // Under wpNoEditOutsideTable, typing, pasting and deleting at (0, 1), outside the table, are all
  // refused.
  d.doc->InputString(U"a");
  EXPECT_FALSE(d.doc->PasteFromClipboard());
  d.doc->SelectRange(0, 1);
  EXPECT_FALSE(d.doc->DeleteSelection());
  EXPECT_EQ(d.P(0)->Text(), U"x");
  d.doc->SetCaret(d.FirstCell(), 0);
  d.doc->InputString(U"a");  // the selection outside the cell stays untouched
  EXPECT_EQ(d.P(0)->Text(), U"x");
  d.doc->RemoveSelection();
  // With the selection removed, typing and pasting in the cell work, giving "ap".
  d.doc->InputString(U"a");
  EXPECT_TRUE(d.doc->PasteFromClipboard());
  EXPECT_EQ(d.FirstCell()->Text(), U"ap");
}

TEST(EditRules, TableCommandsChangeTheTableWithUndoAndRedo) {
  struct Case {
    int command;
    int cellsAfter;  // of the 2 x 2 table, the caret in its first cell
  };
  // 1 add row, 2 delete row, 3 add column, 4 delete column, 5 split,
  // 6 combine (one cell: nothing to combine), 7 delete cell.
  const Case cases[] = {{1, 6}, {2, 2}, {3, 6}, {4, 2}, {5, 5}, {7, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EditDoc d({U"x"});
    ASSERT_TRUE(d.doc->InsertTable(2, 2));
    // Undo is cleared after the insert so that one Undo takes back just the table command.
    d.doc->UndoLink().ClearUndo();
    d.doc->SetCaret(d.FirstCell(), 0);
    const std::string before = d.Rtf();
    ASSERT_TRUE(d.doc->TableCommand(c.command));
    int cells = 0;
    for (TParagraph* p = d.doc->Body().First(); p; p = p->Next()) cells += p->IsCell();
    EXPECT_EQ(cells, c.cellsAfter);
    EXPECT_TRUE(d.doc->CheckInvariants());
    const std::string after = d.Rtf();
    d.doc->Undo();
    EXPECT_EQ(d.Rtf(), before);
    d.doc->Redo();
    EXPECT_EQ(d.Rtf(), after);
  }
  // Outside a table the commands do nothing.
  EditDoc plain({U"x"});
  EXPECT_FALSE(plain.doc->TableCommand(1));
  // A refused command leaves no undo step.
  EXPECT_FALSE(plain.doc->CanUndo());
}

}  // namespace
}  // namespace lumaro::test
