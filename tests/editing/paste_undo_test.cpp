// Undo of what edits add to the document's tables: a paste's fonts, colours,
// numbering styles, tables, style names and collection styles go with its
// undo and come back with its redo; a refused paste and a font command leave
// nothing behind.
#include <gtest/gtest.h>

#include "editing/EditTestDoc.h"
#include "editing/WPClipboard.h"
#include "model/WPNumbering.h"
#include "model/WPStyCol.h"
#include "model/WPTables.h"

namespace lumaro::test {
namespace {

// What the tables of a document hold, as one comparable text.
std::string Tables(EditDoc& d, const TWPStyleCollection& styles) {
  std::string s;
  auto& h = d.doc->Header();
  for (int i = 0; i < 256; ++i)
    if (!h.Font(i).Name.empty()) s += "f" + std::to_string(i) + "=" + h.Font(i).Name + ";";
  for (int i = 0; i < kMaxColors; ++i)
    if (h.ColorEntry(i).Used)
      s += "c" + std::to_string(i) + "=" + std::to_string(h.ColorOf(i)) + ";";
  for (int32_t i = 0; i < d.doc->NumberStyles.Count(); ++i)
    s += "n" + std::to_string(d.doc->NumberStyles.Item(i)->Number) + ";";
  for (int32_t i = 0; i < d.doc->Tables.Count(); ++i)
    s += "t" + std::to_string(d.doc->Tables.Item(i)->Id) + ";";
  for (const auto& n : d.doc->StyleNames) s += "s=" + n + ";";
  return s + styles.SaveToString(wpSaveINIFormat);
}

// The snapshots taken before the paste are the targets for every undo, and the snapshots taken
// after it are the targets for every redo, so tables and text are checked together.
TEST(PasteUndo, UndoTakesAwayWhatThePasteAddedAndRedoBringsItBack) {
  EditDoc d({U"x"});
  TWPStyleCollection styles;
  // Attaching the collection gives pasted paragraph styles a place to land; without it the "[style
  // 7]" check below would have nothing to find.
  d.doc->StyleLink.Attach(&styles);
  TWPMemoryClipboard clip;
  d.doc->SetClipboard(&clip);
  clip.SetBlocks({{kMimeRtf, FragmentWithNewTables(7, true)}});
  // Both snapshots are taken before the paste so that undo can be compared to them byte for byte.
  const std::string rtf = d.Rtf(), tables = Tables(d, styles);
  ASSERT_TRUE(d.doc->PasteFromClipboard()) << d.doc->LastError;
  const std::string pastedRtf = d.Rtf(), pastedTables = Tables(d, styles);
  // Each table gained something.
  for (const char* part : {"Font 7", "c17=", "s=style 7", "[style 7]", "t1;"})
    EXPECT_NE(pastedTables.find(part), std::string::npos) << part;
  // The paste must leave a named undo step, one whose hint is not the bare "Undo".
  EXPECT_NE(d.doc->UndoLink().UndoStack().UndoHint(), "Undo");
  // Two rounds show that a redone paste can be undone again and still gives back exactly the same
  // tables and RTF.
  for (int round = 0; round < 2; ++round) {
    d.doc->Undo();
    EXPECT_EQ(Tables(d, styles), tables);
    EXPECT_EQ(d.Rtf(), rtf);
    d.doc->Redo();
    EXPECT_EQ(Tables(d, styles), pastedTables);
    EXPECT_EQ(d.Rtf(), pastedRtf);
  }
}

TEST(PasteUndo, PastesThatDoNotHappenLeaveNoTablesBehind) {
  struct Case {
    const char* name;
    std::function<void(EditDoc&)> set;
  };
  // Each case makes the same paste refuse or fail in a different way. MaxLength 5 is too small for
  // "x" plus the fragment, and wpNoEditOutsideTable refuses a caret that is not in a table.
  const Case cases[] = {
      {"too long", [](EditDoc& d) { d.doc->MaxLength = 5; }},
      {"outside the table", [](EditDoc& d) { d.doc->EditOptions |= wpNoEditOutsideTable; }},
      {"fails part-way",
       [](EditDoc& d) {
         // Throwing at the "paste" step stops the paste after it has started, so anything it
         // already added to the tables must be taken back.
         d.doc->OnEditStep = [](const char* step) {
           if (std::string(step) == "paste") throw std::runtime_error("no room");
         };
       }},
  };
  const std::string fragment = FragmentWithNewTables(7, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditDoc d({U"x"});
    TWPStyleCollection styles;
    d.doc->StyleLink.Attach(&styles);
    TWPMemoryClipboard clip;
    d.doc->SetClipboard(&clip);
    clip.SetBlocks({{kMimeRtf, fragment}});
    c.set(d);
    const std::string rtf = d.Rtf(), tables = Tables(d, styles);
    // A refused or failed paste returns false, must leave tables and RTF unchanged, and must leave
    // no undo step behind.
    EXPECT_FALSE(d.doc->PasteFromClipboard());
    EXPECT_EQ(Tables(d, styles), tables);
    EXPECT_EQ(d.Rtf(), rtf);
    EXPECT_FALSE(d.doc->CanUndo());
  }
}

TEST(PasteUndo, NewFontOfAFormattingCommandGoesWithItsUndo) {
  EditDoc d({U"hello"});
  // The collection is not attached here; it is only passed so that Tables has something to print.
  TWPStyleCollection styles;
  const std::string tables = Tables(d, styles);
  d.doc->SelectRange(0, 3);
  // "Zapfino" is not in the font table of a fresh document, so setting it on "hel" adds a font
  // entry, which the find below confirms.
  d.doc->Attributes().SetFontName("Zapfino");
  const std::string formatted = Tables(d, styles);
  EXPECT_NE(formatted.find("Zapfino"), std::string::npos);
  // Undo must take the added font out of the header as well as off the text, so the tables compare
  // equal to the state before formatting.
  d.doc->Undo();
  EXPECT_EQ(Tables(d, styles), tables);
  d.doc->Redo();
  EXPECT_EQ(Tables(d, styles), formatted);
}

}  // namespace
}  // namespace lumaro::test
