// Copy and paste of structure: tables (whole, rows into tables, text of one
// cell), numbered paragraphs, paragraph styles, objects, and what pasted
// paragraphs keep of their own look.
#include <gtest/gtest.h>

#include "editing/EditTestDoc.h"
#include "editing/WPClipboard.h"
#include "model/WPEmObj.h"
#include "model/WPNumbering.h"
#include "model/WPStyCol.h"
#include "model/WPTables.h"
#include "model/WPTextObj.h"

namespace lumaro::test {
namespace {

// "before", a table of 2 x 2 cells "a" "b" / "c" "d", "after".
void MakeTable(EditDoc& d) {
  d.Set({U"before", U"after"});
  d.At(0, 6);
  // The caret sits at the end of "before", so the 2 x 2 table goes in after that paragraph and
  // ahead of "after".
  ASSERT_TRUE(d.doc->InsertTable(2, 2));
  const char32_t* texts[] = {U"a", U"b", U"c", U"d"};
  int k = 0;
  // Cells are consecutive paragraphs; the loop fills them row by row and stops at the first
  // paragraph that is not a cell.
  for (TParagraph* p = d.FirstCell(); p && p->IsCell(); p = p->Next())
    p->Insert(0, texts[k++], InternAttr(EditDoc::Attr()));
  // Reformatting, then clearing undo, means each test starts from a laid-out document whose only
  // undo step is the one the test makes.
  d.doc->ReformatAll();
  d.doc->UndoLink().ClearUndo();
}

// Gathers cell paragraphs of every table in body order; paragraphs outside tables are skipped.
std::vector<TParagraph*> Cells(EditDoc& d) {
  std::vector<TParagraph*> cells;
  for (TParagraph* p = d.doc->Body().First(); p; p = p->Next())
    if (p->IsCell()) cells.push_back(p);
  return cells;
}

// Each cell's text is followed by "|", so the 2 x 2 table reads "a|b|c|d|", and a document without
// cells reads as an empty string.
std::u32string CellTexts(EditDoc& d) {
  std::u32string s;
  for (TParagraph* p : Cells(d)) s += std::u32string(p->Text()) + U"|";
  return s;
}

TEST(PasteStructure, TablesGoInAsTablesAndUndoCleanly) {
  EditDoc src;
  MakeTable(src);
  TWPMemoryClipboard clip;
  src.doc->SetClipboard(&clip);
  src.doc->SelectAll();
  ASSERT_TRUE(src.doc->CopyToClipboard());
  // The RTF on the clipboard contains \cell, so the table travels as a table.
  EXPECT_NE(clip.Get(kMimeRtf).value_or("").find("\\cell"), std::string::npos);

  // Into the middle of a paragraph: the table stands between its two halves.
  EditDoc dst({U"[]"});
  dst.doc->SetClipboard(&clip);
  // The caret stands between "[" and "]".
  dst.At(0, 1);
  const std::string before = dst.Rtf();
  ASSERT_TRUE(dst.doc->PasteFromClipboard()) << dst.doc->LastError;
  EXPECT_TRUE(dst.doc->CheckInvariants());
  EXPECT_EQ(CellTexts(dst), U"a|b|c|d|");
  // The first copied paragraph joins the text before the caret, and the last one joins the text
  // after it.
  EXPECT_EQ(dst.P(0)->Text(), U"[before");
  EXPECT_EQ(dst.doc->Body().Last()->Text(), U"after]");
  const std::vector<TParagraph*> cells = Cells(dst);
  ASSERT_EQ(cells.size(), 4u);
  // RowFirstCell shows the grouping: cells 0 and 1 form one row, cells 2 and 3 the other.
  EXPECT_EQ(RowFirstCell(cells[1]), cells[0]);
  EXPECT_EQ(RowFirstCell(cells[3]), cells[2]);
  ASSERT_TRUE(cells[0]->Cell);
  // The pasted table is registered in Tables, and both rows carry its number.
  EXPECT_NE(dst.doc->Tables.Find(cells[0]->Cell->TableNr), nullptr);
  EXPECT_EQ(cells[0]->Cell->TableNr, cells[3]->Cell->TableNr);
  const std::string after = dst.Rtf();
  dst.doc->Undo();
  EXPECT_EQ(dst.Rtf(), before);
  dst.doc->Redo();
  EXPECT_EQ(dst.Rtf(), after);
  // A paste that fails part-way leaves nothing behind.
  dst.doc->Undo();
  dst.At(0, 1);
  // The hook throws at the "paste" step. PasteFromClipboard must catch it, return false, copy the
  // message into LastError and put back both the document and the caret.
  dst.doc->OnEditStep = [](const char* step) {
    if (std::string(step) == "paste") throw std::runtime_error("no room");
  };
  EXPECT_FALSE(dst.doc->PasteFromClipboard());
  EXPECT_EQ(dst.doc->LastError, "no room");
  EXPECT_EQ(dst.Rtf(), before);
  EXPECT_EQ(dst.Pos(), std::make_pair(0, 1));
  dst.doc->OnEditStep = nullptr;

  // At a paragraph's start the table goes in before it, no empty paragraph left.
  EditDoc top({U"x"});
  top.doc->SetClipboard(&clip);
  // The selection runs from the start of the first cell to the end of the last, so only the table
  // is copied, without "before" and "after".
  src.doc->SetSelectionPoint(Cells(src)[0], 0, false);
  TParagraph* last = Cells(src)[3];
  src.doc->SetSelectionPoint(last, last->Length(), true);
  ASSERT_TRUE(src.doc->CopyToClipboard());
  ASSERT_TRUE(top.doc->PasteFromClipboard()) << top.doc->LastError;
  EXPECT_EQ(CellTexts(top), U"a|b|c|d|");
  EXPECT_TRUE(top.P(0)->IsCell());
  EXPECT_EQ(top.doc->Body().Last()->Text(), U"x");
  // Five paragraphs: the four cells plus "x".
  EXPECT_EQ(top.doc->Body().Count(), 5);
}

TEST(PasteStructure, RowsIntoATableAndTextIntoACell) {
  EditDoc src;
  MakeTable(src);
  TWPMemoryClipboard clip;
  src.doc->SetClipboard(&clip);
  // A whole row.
  TParagraph* c = Cells(src)[2];
  src.doc->SetSelectionPoint(c, 0, false);
  src.doc->SetSelectionPoint(RowLastCell(c), 1, true);
  ASSERT_TRUE(src.doc->CopyToClipboard());

  EditDoc dst;
  MakeTable(dst);
  dst.doc->SetClipboard(&clip);
  dst.doc->SetCaret(Cells(dst)[3], 1);  // second row, cell "d"
  const std::string before = dst.Rtf();
  ASSERT_TRUE(dst.doc->PasteFromClipboard()) << dst.doc->LastError;
  EXPECT_TRUE(dst.doc->CheckInvariants());
  // The row goes in above the caret's row, as part of the same table.
  EXPECT_EQ(CellTexts(dst), U"a|b|c|d|c|d|");
  const std::vector<TParagraph*> cells = Cells(dst);
  for (TParagraph* p : cells) EXPECT_EQ(p->Cell->TableNr, cells[0]->Cell->TableNr);
  EXPECT_EQ(RowFirstCell(cells[3]), cells[2]);
  // The caret stays in the "d" it was in, which now comes sixth because two cells were inserted
  // ahead of it.
  EXPECT_EQ(dst.doc->Cursor.Par, cells[5]);
  dst.doc->Undo();
  EXPECT_EQ(dst.Rtf(), before);

  // Text inside one cell is copied as text: no table comes with it.
  src.doc->SetSelectionPoint(Cells(src)[0], 0, false);
  // One character inside a single cell; the RTF then carries no \intbl, so the text comes without
  // a table.
  src.doc->SetSelectionPoint(Cells(src)[0], 1, true);
  ASSERT_TRUE(src.doc->CopyToClipboard());
  EXPECT_EQ(clip.Get(kMimeRtf).value_or("").find("\\intbl"), std::string::npos);
  EXPECT_TRUE(Cells(src)[0]->IsCell());  // the cell stays a cell
  EditDoc plain({U"xy"});
  plain.doc->SetClipboard(&clip);
  plain.At(0, 1);
  ASSERT_TRUE(plain.doc->PasteFromClipboard());
  // "a" lands between "x" and "y".
  EXPECT_EQ(plain.Text(), U"xay");
  EXPECT_EQ(plain.FirstCell(), nullptr);

  // Paragraphs and cells pasted into a cell stay in the cell: cells of a row
  // apart by tabs, rows and paragraphs by line feeds.
  src.doc->SelectAll();
  ASSERT_TRUE(src.doc->CopyToClipboard());
  EditDoc cell;
  MakeTable(cell);
  cell.doc->SetClipboard(&clip);
  const int32_t count = cell.doc->Body().Count();
  cell.doc->SetCaret(Cells(cell)[0], 1);
  ASSERT_TRUE(cell.doc->PasteFromClipboard());
  // The paragraph count is unchanged, so nothing was split out of the cell.
  EXPECT_EQ(cell.doc->Body().Count(), count);
  // The cell's own "a" comes first, then "before", the rows with tabs between their cells, and
  // "after", all joined by line feeds.
  EXPECT_EQ(Cells(cell)[0]->Text(), U"abefore\na\tb\nc\td\nafter");
}

// "before", a table of `columns` columns whose cells hold `texts`, "after".
void MakeTableOf(EditDoc& d, int32_t columns, const std::vector<std::u32string>& texts) {
  d.Set({U"before", U"after"});
  d.At(0, 6);
  // The row count is texts.size() / columns, so six texts in three columns make two rows.
  ASSERT_TRUE(d.doc->InsertTable(columns, static_cast<int32_t>(texts.size()) / columns));
  size_t k = 0;
  for (TParagraph* p = d.FirstCell(); p && p->IsCell(); p = p->Next())
    p->Insert(0, texts[k++], InternAttr(EditDoc::Attr()));
  d.doc->ReformatAll();
  d.doc->UndoLink().ClearUndo();
}

TEST(PasteStructure, SomeCellsOfARowFillTheCellsFromTheCaretRightwards) {
  EditDoc src;
  MakeTableOf(src, 3, {U"1", U"2", U"3"});
  TWPMemoryClipboard clip;
  src.doc->SetClipboard(&clip);
  src.doc->SetSelectionPoint(Cells(src)[0], 0, false);
  src.doc->SetSelectionPoint(Cells(src)[1], 1, true);
  // Cells "1" and "2" of one row form a cell selection rather than a text range.
  ASSERT_TRUE(src.doc->CellSelection());
  ASSERT_TRUE(src.doc->CopyToClipboard());
  struct Case {
    int32_t column;
    std::u32string cells;  // afterwards
    int32_t caretCell;     // index into the cells afterwards
  };
  // In column 0, "1" and "2" overwrite "a" and "b"; in column 1 they overwrite "b" and "c". In
  // each case the caret ends in the last cell that was filled.
  const Case cases[] = {
      {0, U"1|2|c|d|e|f|", 1},
      {1, U"a|1|2|d|e|f|", 2},
      // No room to the right: the cells go in as a row above.
      {2, U"1|2|a|b|c|d|e|f|", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    EditDoc dst;
    MakeTableOf(dst, 3, {U"a", U"b", U"c", U"d", U"e", U"f"});
    dst.doc->SetClipboard(&clip);
    dst.doc->SetCaret(Cells(dst)[static_cast<size_t>(c.column)], 1);
    const std::string before = dst.Rtf();
    ASSERT_TRUE(dst.doc->PasteFromClipboard()) << dst.doc->LastError;
    EXPECT_TRUE(dst.doc->CheckInvariants());
    EXPECT_EQ(CellTexts(dst), c.cells);
    EXPECT_EQ(dst.doc->Cursor.Par, Cells(dst)[static_cast<size_t>(c.caretCell)]);
    const std::string after = dst.Rtf();
    dst.doc->Undo();
    EXPECT_EQ(dst.Rtf(), before);
    dst.doc->Redo();
    EXPECT_EQ(dst.Rtf(), after);
  }
}

TEST(PasteStructure, ACellSelectionCopiesItsCellsOnly) {
  EditDoc src;
  MakeTable(src);
  TWPMemoryClipboard clip;
  src.doc->SetClipboard(&clip);
  // With the caret in "b", SelectTableColumn takes the second column, "b" and "d".
  src.doc->SetCaret(Cells(src)[1], 0);  // "b"
  src.doc->SelectTableColumn();
  ASSERT_TRUE(src.doc->CellSelection());
  ASSERT_TRUE(src.doc->CopyToClipboard());
  // In plain text, rows are separated by a line feed.
  EXPECT_EQ(clip.Get(kMimeText).value_or(""), "b\nd");
  EditDoc dst({U""});
  dst.doc->SetClipboard(&clip);
  ASSERT_TRUE(dst.doc->PasteFromClipboard()) << dst.doc->LastError;
  EXPECT_EQ(CellTexts(dst), U"b|d|");
  const std::vector<TParagraph*> cells = Cells(dst);
  ASSERT_EQ(cells.size(), 2u);
  // Each pasted cell is the first cell of its own row.
  EXPECT_EQ(RowFirstCell(cells[1]), cells[1]);  // one cell per row
  // Two cells of one row stay one row.
  src.doc->RemoveSelection();
  src.doc->SetSelectionPoint(Cells(src)[0], 0, false);
  src.doc->SetSelectionPoint(Cells(src)[1], 1, true);
  ASSERT_TRUE(src.doc->CellSelection());
  ASSERT_TRUE(src.doc->CopyToClipboard());
  // Cells within one row are separated by a tab.
  EXPECT_EQ(clip.Get(kMimeText).value_or(""), "a\tb");
}

TEST(PasteStructure, NumberingAndStylesComeAlong) {
  EditDoc src({U"one", U"two", U"three"});
  // This numbering style gives the numbers "A)", "B)" and "C)" that the paste is expected to
  // reproduce.
  const int32_t n =
      src.doc->NumberStyles.FindOrAddNumberStyle(wp_lg_a, "", 0, 0, false, 0, 0, "", ")");
  const int32_t styleNr = src.doc->StyleNumber("quote");
  for (int i = 0; i < 3; ++i) {
    src.P(i)->NumberStyle = n;
    src.P(i)->StyleNr = styleNr;
  }
  // Numbers are worked out in the source before copying.
  Renumber(*src.doc);
  TWPMemoryClipboard clip;
  src.doc->SetClipboard(&clip);
  src.doc->SelectAll();
  ASSERT_TRUE(src.doc->CopyToClipboard());

  EditDoc dst({U""});
  TWPStyleCollection styles;
  // The destination shares an empty style collection; the closing check finds "quote" added to it
  // by the paste.
  dst.doc->StyleLink.Attach(&styles);
  dst.doc->SetClipboard(&clip);
  ASSERT_TRUE(dst.doc->PasteFromClipboard()) << dst.doc->LastError;
  ASSERT_EQ(dst.doc->Body().Count(), 3);
  const char* numbers[] = {"A)", "B)", "C)"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The style is looked up by the number the pasted paragraph holds in the destination.
    const TWPRTFNumberingStyle* s = dst.doc->NumberStyles.Find(dst.P(i)->NumberStyle);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Style, wp_lg_a);
    EXPECT_EQ(ParagraphNumberText(*dst.P(i), dst.doc->NumberStyles), numbers[i]);
    EXPECT_EQ(dst.doc->StyleNameOf(dst.P(i)->StyleNr), "quote");
  }
  // The style the data defines joined the shared collection.
  EXPECT_NE(styles.FindStyle("quote"), nullptr);
}

TEST(PasteStructure, HtmlTablesAndListsComeAsStructure) {
  EditDoc d({U""});
  TWPMemoryClipboard clip;
  d.doc->SetClipboard(&clip);
  // With this option set, the HTML block is read as HTML; it is the only block on the clipboard.
  d.doc->ClipboardOptions = wpcoPasteHTMLWhenAvailable;
  clip.SetBlocks({{kMimeHtml,
                   "<html><body><ol><li>first</li><li>second</li></ol>"
                   "<table><tr><td>a</td><td>b</td></tr></table></body></html>"}});
  ASSERT_TRUE(d.doc->PasteFromClipboard()) << d.doc->LastError;
  EXPECT_EQ(CellTexts(d), U"a|b|");
  int numbered = 0;
  for (TParagraph* p = d.doc->Body().First(); p; p = p->Next()) numbered += p->NumberStyle != 0;
  // The two list items become numbered paragraphs, and the second reads "2.".
  EXPECT_EQ(numbered, 2);
  EXPECT_EQ(ParagraphNumberText(*d.P(1), d.doc->NumberStyles), "2.");
}

TEST(PasteStructure, PreserveOptionsKeepTheSourceLook) {
  EditDoc src({U"one", U"two", U"three"});
  // Every source paragraph has an indent, shading and a box border, so each preserve option can be
  // seen on its own.
  for (int i = 0; i < 3; ++i) {
    src.P(i)->IndentLeft = 720;
    src.P(i)->ParShading = 20;
    src.P(i)->Border.Lines = brdPresent | brdBox;
    src.P(i)->Border.Width = 15;
  }
  TWPMemoryClipboard clip;
  src.doc->SetClipboard(&clip);
  src.doc->SelectAll();
  ASSERT_TRUE(src.doc->CopyToClipboard());
  struct Case {
    TWPClipboardOptions options;
    int32_t indent;
    int shading;
    bool border;
  };
  // Each wpcoPreserve flag keeps only its own attribute; without it the pasted paragraph gets 0 or
  // no border.
  const Case cases[] = {
      {0, 0, 0, false},
      {wpcoPreserveIndents, 720, 0, false},
      {wpcoPreserveShading, 0, 20, false},
      {wpcoPreserveBorders, 0, 0, true},
      {wpcoPreserveIndents | wpcoPreserveShading | wpcoPreserveBorders, 720, 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    EditDoc dst({U"x"});
    dst.doc->SetClipboard(&clip);
    dst.doc->ClipboardOptions = c.options;
    dst.At(0, 1);
    ASSERT_TRUE(dst.doc->PasteFromClipboard()) << dst.doc->LastError;
    ASSERT_EQ(dst.doc->Body().Count(), 3);
    const TParagraph* middle = dst.P(1);  // a paragraph of its own
    EXPECT_EQ(middle->IndentLeft, c.indent);
    EXPECT_EQ(middle->ParShading, c.shading);
    EXPECT_EQ(middle->Border.Present(), c.border);
    EXPECT_EQ(dst.P(0)->IndentLeft, 0);  // the caret paragraph keeps its own
  }
}

TEST(PasteStructure, ClipboardOptionsChooseTheFormats) {
  EditDoc src({U"one"});
  TWPMemoryClipboard clip;
  src.doc->SetClipboard(&clip);
  src.doc->SelectAll();
  // With RTF and plain text both switched off, only HTML is put on the clipboard.
  src.doc->ClipboardOptions = wpcoDontCopyRTF | wpcoDontCopyANSI;
  ASSERT_TRUE(src.doc->CopyToClipboard());
  EXPECT_FALSE(clip.Get(kMimeRtf));
  EXPECT_FALSE(clip.Get(kMimeText));
  EXPECT_TRUE(clip.Get(kMimeHtml));

  EditDoc dst({U""});
  dst.doc->SetClipboard(&clip);
  // The clipboard now holds RTF and plain text. RTF is used by default; wpcoDontPasteRTF falls
  // back to the text; with both off the paste fails and leaves the document empty.
  clip.SetBlocks({{kMimeRtf, "{\\rtf1 rtf}"}, {kMimeText, "text"}});
  struct Case {
    TWPClipboardOptions options;
    std::u32string text;
  };
  const Case cases[] = {
      {0, U"rtf"}, {wpcoDontPasteRTF, U"text"}, {wpcoDontPasteRTF | wpcoDontPasteANSI, U""}};
  for (const Case& c : cases) {
    // The document is emptied again for each case.
    dst.Set({U""});
    dst.doc->ClipboardOptions = c.options;
    EXPECT_EQ(dst.doc->PasteFromClipboard(), !c.text.empty());
    EXPECT_EQ(dst.Text(), c.text);
  }
}

TEST(PasteStructure, PastedObjectsAreCopiesWithTheirOwnReference) {
  EditDoc src({U"ab"});
  src.At(0, 1);
  // The 600 given here comes back as the pasted reference's WidthTW.
  const int32_t id = src.doc->InsertObject(std::make_shared<TWPOHorzLine>(), 600, 100);
  ASSERT_NE(id, 0);
  TWPMemoryClipboard clip;
  src.doc->SetClipboard(&clip);
  src.doc->SelectAll();
  ASSERT_TRUE(src.doc->CopyToClipboard());

  EditDoc dst({U""});
  dst.doc->SetClipboard(&clip);
  ASSERT_TRUE(dst.doc->PasteFromClipboard()) << dst.doc->LastError;
  ASSERT_EQ(dst.P(0)->Length(), 3);
  ASSERT_TRUE(dst.P(0)->Attr(1).Has(afsIsObject));
  const TTextObj* ref = dst.doc->ObjectRefs.Ref(dst.P(0)->Attr(1).Tag);
  ASSERT_NE(ref, nullptr);
  ASSERT_NE(ref->Obj, nullptr);
  // The pasted reference points to a different object, and that object's owner is the destination
  // document.
  EXPECT_NE(ref->Obj.get(), src.doc->ObjectRefs.Ref(id)->Obj.get());
  EXPECT_EQ(ref->WidthTW, 600);
  EXPECT_EQ(ref->Obj->OwnerDocument(), dst.doc.get());
}

}  // namespace
}  // namespace lumaro::test

#include <filesystem>

#include "support/TestSupport.h"

namespace lumaro::test {
namespace {

// Real documents copied whole and pasted into an empty document keep their
// paragraphs, cells, numbering and objects; the paste undoes cleanly.
TEST(PasteStructure, CorpusDocumentsCopyWhole) {
  const auto dir = CorpusDir() / "rtf";
  // Without the corpus directory the test is skipped rather than failed.
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no corpus at " << dir;
  int tried = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    // Only .rtf files of at most 200000 bytes are used.
    if (entry.path().extension() != ".rtf" || entry.file_size() > 200000) continue;
    SCOPED_TRACE(entry.path().filename().string());
    EditDoc src;
    // Files that fail to load are skipped and not counted.
    if (src.doc->LoadFromFile(entry.path()) != wpioOK) continue;
    ++tried;
    src.doc->ReformatAll();
    TWPMemoryClipboard clip;
    src.doc->SetClipboard(&clip);
    src.doc->SelectAll();
    // Documents with nothing to select are skipped after being counted.
    if (!src.doc->HasSelection()) continue;
    ASSERT_TRUE(src.doc->CopyToClipboard());
    EditDoc dst({U""});
    dst.doc->SetClipboard(&clip);
    // All three preserve options are set, so the pasted paragraphs keep their source look.
    dst.doc->ClipboardOptions = wpcoPreserveIndents | wpcoPreserveBorders | wpcoPreserveShading;
    const std::string before = dst.Rtf();
    ASSERT_TRUE(dst.doc->PasteFromClipboard()) << dst.doc->LastError;
    std::string why;
    ASSERT_TRUE(dst.doc->CheckInvariants(&why)) << why;
    // Counts the body paragraphs for which pred returns 1.
    auto count = [](TWPRTFText& d, auto pred) {
      int n = 0;
      for (TParagraph* p = d.Body().First(); p; p = p->Next()) n += pred(*p);
      return n;
    };
    auto cells = [](const TParagraph& p) { return p.IsCell() ? 1 : 0; };
    auto numbered = [](const TParagraph& p) { return p.NumberStyle != 0 ? 1 : 0; };
    auto objects = [](const TParagraph& p) {
      int n = 0;
      for (int32_t i = 0; i < p.Length(); ++i) n += p.Attr(i).Has(afsIsObject);
      return n;
    };
    // The text without object characters (codes such as bookmarks stay
    // behind) and without the empty paragraphs at the end.
    auto text = [](TWPRTFText& d) {
      std::u32string t;
      for (TParagraph* p = d.Body().First(); p; p = p->Next()) {
        for (int32_t i = 0; i < p->Length(); ++i)
          if (!p->Attr(i).Has(afsIsObject)) t += p->Char(i);
        t += U'\n';
      }
      while (!t.empty() && t.back() == U'\n') t.pop_back();
      return t;
    };
    EXPECT_EQ(count(*dst.doc, cells), count(*src.doc, cells));
    EXPECT_EQ(count(*dst.doc, numbered), count(*src.doc, numbered));
    EXPECT_TRUE(text(*dst.doc) == text(*src.doc));
    // Objects may be fewer after the paste but never more.
    EXPECT_LE(count(*dst.doc, objects), count(*src.doc, objects));
    // Fonts the paste added stay in the font table; the rest is as before.
    dst.doc->Undo();
    const std::string after = dst.Rtf();
    // Comparison starts at \paperw, skipping the font table that comes before it; that table may
    // still hold fonts the paste added.
    EXPECT_EQ(after.substr(after.find("\\paperw")), before.substr(before.find("\\paperw")));
  }
  // At least one corpus file must have loaded; otherwise the loop checked nothing.
  EXPECT_GT(tried, 0);
}

}  // namespace
}  // namespace lumaro::test
