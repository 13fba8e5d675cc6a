// Random sequences of edits, formats, pastes and undos: the model's invariants
// hold after each, undoing everything gives back the original RTF byte for
// byte and redoing everything gives the final one.
#include <gtest/gtest.h>

#include <random>

#include "editing/EditTestDoc.h"
#include "editing/WPClipboard.h"
#include "model/WPEmObj.h"
#include "model/WPNumbering.h"
#include "model/WPStyCol.h"
#include "model/WPTables.h"

namespace lumaro::test {
namespace {

// Builds a document with formatting, a table, numbering, a hidden paragraph and an object. It then
// runs `steps` operations drawn from `seed` and checks invariants and the caret after each one.
// Finally it redoes all, undoes all back to the original, and redoes all again to reach the final
// state.
void RandomEdits(uint32_t seed, int steps) {
  EditDoc d({U"The quick brown fox", U"jumps over", U"the lazy dog. And more text here.", U""});
  TAttr red = EditDoc::Attr(afsItalic);
  d.P(2)->SetAttrRange(4, 4, InternAttr(red));
  d.doc->InsertTable(2, 2);
  // A numbered paragraph, a hidden one and an object go along with the edits.
  d.P(1)->NumberStyle = 1;
  d.P(2)->Flags |= pfHidden;
  d.At(0, 4);
  d.doc->InsertObject(std::make_shared<TWPOHorzLine>(), 300, 100);
  d.doc->ReformatAll();
  // Pasted paragraph styles join this collection.
  TWPStyleCollection styles;
  d.doc->StyleLink.Attach(&styles);
  // Clearing the history makes the setup above permanent, so undoing everything stops at
  // `original`, taken below, and not at the bare texts.
  d.doc->UndoLink().ClearUndo();
  TWPMemoryClipboard clip;
  d.doc->SetClipboard(&clip);
  std::mt19937 rng(seed);
  // pick(n) gives 0..n-1 by modulo; for example rng() = 1234 and n = 12 give 1234 % 12 = 10.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  const std::string original = d.Rtf();
  const std::string originalStyles = styles.SaveToString(wpSaveINIFormat);
  int pastes = 0, newTables = 0;
  // Texts for InputString mix plain words with single control characters and runs of them, so
  // typing also covers those characters.
  static const std::u32string kTexts[] = {U"a",     U"xyz",    U" ",  U"\r",
                                          U"\b",    U"\x7f",   U"\n", U"\t",
                                          U"ab\rc", U"\b\b\b", U"\f", U"Hello, world"};
  static const TWPMove kMoves[] = {TWPMove::CharLeft,  TWPMove::CharRight, TWPMove::WordLeft,
                                   TWPMove::WordRight, TWPMove::LineUp,    TWPMove::LineDown,
                                   TWPMove::LineStart, TWPMove::LineEnd,   TWPMove::DocStart,
                                   TWPMove::DocEnd,    TWPMove::PageDown,  TWPMove::PageUp};
  for (int step = 0; step < steps; ++step) {
    // op in 0..99 sets the mix: 22 moves, 3 table-fragment pastes, 25 typing, 8 select and maybe
    // delete, 8 style toggles, 4 paragraph formats, 8 copy and paste, 3 plain-text pastes, 3 cuts,
    // 10 undos, 3 redos and 3 mouse placements.
    const int op = pick(100);
    // Positions are drawn from the length before the step, and selection lengths are added on top
    // without further limits.
    const int64_t total = d.doc->Body().TotalLength();
    if (op < 22) {
      // The count is 1..3, and the extend flag is set one time in four.
      d.doc->Move(kMoves[pick(12)], 1 + pick(3), pick(4) == 0);
    } else if (op < 25) {
      clip.SetBlocks({{kMimeRtf, FragmentWithNewTables(step, pick(3) == 0)}});
      d.doc->SetCaretPosition(pick(static_cast<int>(total)));
      // Only pastes that succeed are counted; they must exceed steps / 100 below, which is 15 for
      // 1500 steps.
      if (d.doc->PasteFromClipboard()) ++newTables;
    } else if (op < 50) {
      d.doc->InputString(kTexts[pick(12)]);
    } else if (op < 58) {
      d.doc->SelectRange(pick(static_cast<int>(total)), pick(30));
      if (pick(2)) d.doc->DeleteSelection();
    } else if (op < 66) {
      d.doc->SelectRange(pick(static_cast<int>(total)), pick(40));
      const WrtStyle bits[] = {afsBold, afsItalic, afsUnderline, afsStrikeOut};
      d.doc->ToggleStyle(bits[pick(4)]);
    } else if (op < 70) {
      TWPParChange c;
      c.Mask = TWPParChange::Alignment | TWPParChange::IndentLeft;
      c.Values.Alignment = static_cast<uint8_t>(pick(4));
      // Left indent is 0, 360 or 720.
      c.Values.IndentLeft = pick(3) * 360;
      d.doc->ApplyParFormat(c);
    } else if (op < 78) {
      d.doc->SelectRange(pick(static_cast<int>(total)), 1 + pick(40));
      d.doc->CopyToClipboard();
      d.doc->SetCaretPosition(pick(static_cast<int>(total)));
      if (d.doc->PasteFromClipboard()) ++pastes;
    } else if (op < 81) {
      clip.SetBlocks({{kMimeText, pick(2) ? "pasted\ntext" : "one line"}});
      d.doc->PasteFromClipboard();
    } else if (op < 84) {
      d.doc->SelectRange(pick(static_cast<int>(total)), pick(20));
      d.doc->CutToClipboard();
    } else if (op < 94) {
      d.doc->Undo();
    } else if (op < 97) {
      d.doc->Redo();
    } else {
      d.doc->PlaceCaretAt(pick(1200), pick(static_cast<int>(d.doc->DocumentHeight() + 400)),
                          pick(3) == 0);
    }
    std::string why;
    // After every operation the model must pass its own check; on failure the message carries the
    // step, the op and the reason CheckInvariants wrote.
    ASSERT_TRUE(d.doc->CheckInvariants(&why)) << "step " << step << " op " << op << ": " << why;
    // The caret must sit in a paragraph of the body chain, and its offset may equal the length,
    // meaning the paragraph end.
    ASSERT_TRUE(d.doc->Cursor.Par && d.doc->Cursor.Par->Chain() == &d.doc->Body()) << step;
    ASSERT_LE(d.doc->Cursor.Offset, d.doc->Cursor.Par->Length()) << step;
    // Only errors whose text contains "could not" are tolerated; any other message fails the run.
    ASSERT_TRUE(d.doc->LastError.empty() || d.doc->LastError.find("could not") != std::string::npos)
        << d.doc->LastError;
  }
  // For 1500 steps, more than 30 copy-and-paste pairs must succeed, so the run really exercises
  // pasting.
  EXPECT_GT(pastes, steps / 50);
  EXPECT_GT(newTables, steps / 100);
  // Steps the sequence ended by undoing come back first: redoing everything
  // later brings them back too.
  while (d.doc->CanRedo()) d.doc->Redo();
  const std::string final = d.Rtf();
  const std::string finalStyles = styles.SaveToString(wpSaveINIFormat);
  // The final RTF must differ from the original, or the undo check below would prove nothing.
  EXPECT_NE(final, original);
  int undone = 0;
  while (d.doc->CanUndo()) {
    ++undone;
    d.doc->Undo();
    ASSERT_TRUE(d.doc->CheckInvariants());
  }
  // More than steps / 10 undo steps, which is 150 for 1500, must exist, and each undo is followed
  // by an invariant check.
  EXPECT_GT(undone, steps / 10);
  // Undoing all must restore the RTF and the style collection exactly; the seed is printed to
  // replay a failure.
  EXPECT_EQ(d.Rtf(), original) << "seed " << seed;
  EXPECT_EQ(styles.SaveToString(wpSaveINIFormat), originalStyles) << "seed " << seed;
  while (d.doc->CanRedo()) {
    d.doc->Redo();
    ASSERT_TRUE(d.doc->CheckInvariants());
  }
  // Redoing all must reach exactly the state that was captured after the first redo loop.
  EXPECT_EQ(d.Rtf(), final) << "seed " << seed;
  EXPECT_EQ(styles.SaveToString(wpSaveINIFormat), finalStyles) << "seed " << seed;
}

TEST(RandomEdits, UndoAllAndRedoAllRestoreTheDocument) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    RandomEdits(seed, 1500);
    // An ASSERT inside RandomEdits only returns from that helper, so HasFatalFailure stops the
    // remaining seeds after the first fatal failure.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace lumaro::test
