// The editor control driven as a user would: keys, mouse, input methods, drops,
// scrolling, zoom, loading and saving, and what it paints.
#include <gtest/gtest.h>

#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "control/WPRich.h"
#include "model/WPObj.h"
#include "model/WPTables.h"
#include "model/WPTextObj.h"
#include "platform/WPPicture.h"
#include "qt/QtTestApp.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

// Joins the body's paragraphs with '|' after flushing keys still held for the typing step, so
// "Hello |world" means two paragraphs and a trailing '|' an empty last one; without FlushTyping,
// keys sent with no event loop turn between them could be missing.
std::u32string Text(TWPCustomRtfEdit& ed) {
  ed.FlushTyping();
  std::u32string out;
  const TWPParagraphChain& chain = ed.Engine().Body();
  for (int32_t k = 0; k < chain.Count(); ++k) {
    if (k) out += U'|';
    out += chain.At(k)->Text();
  }
  return out;
}

// Each test gets its own control with the document window defaults, shown at 640 x 480 and
// focused, so key and mouse events reach it as on screen.
class RichTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::QtTestApp();
    ed = std::make_unique<TWPRichText>();
    ed->ApplyDocumentWindowDefaults();
    ed->resize(640, 480);
    ed->show();
    ed->setFocus();
    // Events are processed once so the show, resize and focus have taken effect before the first
    // key.
    QCoreApplication::processEvents();
  }
  // The event loop turn after the keys ends the key burst, so separate Type calls make separate
  // undo steps.
  void Type(const QString& s) {
    QTest::keyClicks(ed.get(), s);
    QCoreApplication::processEvents();
  }
  // The viewport pixel of the caret's middle.
  QPoint CaretPoint() {
    // Left edge and vertical middle of the caret rectangle; callers add a few pixels of x to land
    // inside the character after the caret.
    const QRect c = ed->CaretPixelRect();
    return QPoint(c.left(), c.center().y());
  }
  QImage Render() { return ed->viewport()->grab().toImage(); }
  // Drags `mime` in and drops it (a drop goes to the widget that took the drag).
  bool Drop(QMimeData* mime, QPointF at = QPointF(30, 30)) {
    // The three events go in order through sendEvent, which runs the editor's handlers before
    // returning; they are built on the stack around mime data the caller keeps owning.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(ed->viewport(), &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(ed->viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(ed->viewport(), &drop);
    // The drop's accepted flag is the answer: true when the editor took the data.
    return drop.isAccepted();
  }
  std::unique_ptr<TWPRichText> ed;
};

// Spies count from here on; ChangeModified must fire once for all eleven characters, when the
// document first becomes modified, while Change may fire several times.
TEST_F(RichTextTest, TypingEditsAndMarksTheDocumentModified) {
  QSignalSpy changes(ed.get(), &TWPCustomRtfEdit::Change);
  QSignalSpy modified(ed.get(), &TWPCustomRtfEdit::ChangeModified);
  Type("Hello world");
  EXPECT_EQ(Text(*ed), U"Hello world");
  EXPECT_TRUE(ed->Modified());
  EXPECT_EQ(modified.count(), 1);
  EXPECT_GE(changes.count(), 1);
  // Enter splits, Backspace and Delete remove, Ctrl+Backspace takes a word.
  QTest::keyClick(ed.get(), Qt::Key_Left, Qt::ControlModifier);
  // Ctrl+Left went to the start of "world" (offset 6); Return splits there, Backspace joins the
  // halves again, Delete removes the 'w', and Ctrl+Backspace from the end takes "orld", leaving
  // "Hello ".
  QTest::keyClick(ed.get(), Qt::Key_Return);
  EXPECT_EQ(Text(*ed), U"Hello |world");
  QTest::keyClick(ed.get(), Qt::Key_Backspace);
  EXPECT_EQ(Text(*ed), U"Hello world");
  QTest::keyClick(ed.get(), Qt::Key_Delete);
  EXPECT_EQ(Text(*ed), U"Hello orld");
  QTest::keyClick(ed.get(), Qt::Key_End);
  QTest::keyClick(ed.get(), Qt::Key_Backspace, Qt::ControlModifier);
  EXPECT_EQ(Text(*ed), U"Hello ");
  // Shift+Enter is a line break, Ctrl+Enter a page break.
  Type("x");
  // The line break stays inside the paragraph as "\n"; the page break instead starts a second
  // paragraph carrying pfPageBreak.
  QTest::keyClick(ed.get(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(Text(*ed), U"Hello x\n");
  QTest::keyClick(ed.get(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_EQ(ed->Engine().Body().Count(), 2);
  EXPECT_TRUE(ed->Engine().Body().At(1)->Flags & pfPageBreak);
}

TEST_F(RichTextTest, AKeyBurstIsOneUndoStep) {
  // "one" and the space are each followed by an event loop turn, while "two" is sent as one
  // unbroken burst; Undo must take only "two" back and Redo put it back whole.
  Type("one");
  QTest::keyClick(ed.get(), Qt::Key_Space);
  QCoreApplication::processEvents();
  // Keys that arrive before the event loop runs again are inserted together.
  QTest::keyClicks(ed.get(), "two");
  // Text() flushes the held burst, so "two" is already in the document here.
  EXPECT_EQ(Text(*ed), U"one two");
  ASSERT_TRUE(ed->CanUndo());
  ed->Undo();
  EXPECT_EQ(Text(*ed), U"one ");
  ed->Redo();
  EXPECT_EQ(Text(*ed), U"one two");
}

TEST_F(RichTextTest, SelectionByKeysAndOverwrite) {
  Type("abcdef");
  QTest::keyClick(ed.get(), Qt::Key_Home);
  // Home then two Shift+Right select the first two characters; typing over a selection replaces it
  // and leaves none.
  QTest::keyClick(ed.get(), Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(ed.get(), Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(ed->SelectedText(), U"ab");
  Type("X");
  EXPECT_EQ(Text(*ed), U"Xcdef");
  EXPECT_FALSE(ed->HasSelection());
  // Insert switches to overwrite mode, so "YZ" replaces "cd" rather than pushing it right.
  QTest::keyClick(ed.get(), Qt::Key_Insert);
  EXPECT_FALSE(ed->Inserting());
  Type("YZ");
  EXPECT_EQ(Text(*ed), U"XYZef");
  QTest::keyClick(ed.get(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(ed->SelectedText(), U"XYZef");
  QTest::keyClick(ed.get(), Qt::Key_Escape);
  EXPECT_FALSE(ed->HasSelection());
  // Tab is input, not focus movement; Shift+Tab outside a table is reported.
  QSignalSpy shiftTabs(ed.get(), &TWPCustomRtfEdit::ShiftTabPressed);
  // Insert mode is turned back on so Tab adds a character instead of overwriting 'X'; Shift+Tab
  // outside a table only emits ShiftTabPressed and the text stays.
  ed->SetInserting(true);
  QTest::keyClick(ed.get(), Qt::Key_Home);
  QTest::keyClick(ed.get(), Qt::Key_Tab);
  EXPECT_EQ(Text(*ed), U"\tXYZef");
  QTest::keyClick(ed.get(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(shiftTabs.count(), 1);
  EXPECT_EQ(Text(*ed), U"\tXYZef");
}

// Which keys the editor takes before window shortcuts see them.
TEST_F(RichTextTest, EditorKeysWinOverWindowShortcuts) {
  // Each case sends a ShortcutOverride event; the editor accepting it means it keeps the key,
  // refusing lets the window's shortcut run.
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    TWPEditOptions options;
    bool editor;
  };
  const TWPEditOptions window = ed->EditOptions();  // no undo hot key
  // Copy, paste, select all and Ctrl+Home stay with the editor; Ctrl+Z does only with
  // wpActivateUndoHotkey; Ctrl+Y, Ctrl+S, Ctrl+O, Alt+Backspace and F4 go to the window.
  const Case cases[] = {
      {Qt::Key_C, Qt::ControlModifier, window, true},
      {Qt::Key_V, Qt::ControlModifier, window, true},
      {Qt::Key_A, Qt::ControlModifier, window, true},
      {Qt::Key_Z, Qt::ControlModifier, window, false},
      {Qt::Key_Z, Qt::ControlModifier, window | wpActivateUndoHotkey, true},
      {Qt::Key_Y, Qt::ControlModifier, window, false},
      {Qt::Key_S, Qt::ControlModifier, window, false},
      {Qt::Key_O, Qt::ControlModifier, window, false},
      {Qt::Key_Home, Qt::ControlModifier, window, true},
      {Qt::Key_Backspace, Qt::AltModifier, window, false},
      {Qt::Key_F4, Qt::NoModifier, window, false},
  };
  for (const Case& c : cases) {
    ed->SetEditOptions(c.options);
    QKeyEvent ev(QEvent::ShortcutOverride, c.key, c.mods);
    // A QKeyEvent is created accepted, so it is ignored first; otherwise isAccepted would be true
    // whatever the editor did.
    ev.ignore();
    QCoreApplication::sendEvent(ed.get(), &ev);
    EXPECT_EQ(ev.isAccepted(), c.editor) << "key " << c.key << " mods " << c.mods.toInt();
  }
  // A printable key without Ctrl is text.
  QKeyEvent text(QEvent::ShortcutOverride, Qt::Key_Q, Qt::NoModifier, "q");
  // Ignored first for the same reason; a plain "q" must be claimed as text.
  text.ignore();
  QCoreApplication::sendEvent(ed.get(), &text);
  EXPECT_TRUE(text.isAccepted());
}

TEST_F(RichTextTest, MouseClickDragDoubleAndTripleClick) {
  ed->InputString(U"alpha beta gamma");
  // Offset 6 is the start of "beta"; two pixels right of the caret hits its 'b', and the click
  // must bring the caret there from 0.
  ed->SetCaretPosition(6);  // before "beta"
  const QPoint beta = CaretPoint() + QPoint(2, 0);
  ed->SetCaretPosition(0);
  QTest::mouseClick(ed->viewport(), Qt::LeftButton, {}, beta);
  EXPECT_EQ(ed->CaretPosition(), 6);
  // A drag from "beta" to the end of "gamma" selects it.
  ed->SetCaretPosition(16);
  // Offset 16 is the end of the 16-character text, so the drag covers "beta gamma".
  const QPoint end = CaretPoint();
  QTest::mousePress(ed->viewport(), Qt::LeftButton, {}, beta);
  QTest::mouseMove(ed->viewport(), end);
  QTest::mouseRelease(ed->viewport(), Qt::LeftButton, {}, end);
  EXPECT_EQ(ed->SelectedText(), U"beta gamma");
  // Double click: the word and one following space.
  QTest::mouseDClick(ed->viewport(), Qt::LeftButton, {}, beta + QPoint(8, 0));
  // The double click lands 8 pixels into "beta"; the word comes with its trailing blank but not
  // the next word.
  EXPECT_EQ(ed->SelectedText(), U"beta ");
  // A third click soon after selects the paragraph.
  QTest::mousePress(ed->viewport(), Qt::LeftButton, {}, beta + QPoint(8, 0));
  // This press follows the double click at the same point, so the editor counts it as a third
  // click.
  QTest::mouseRelease(ed->viewport(), Qt::LeftButton, {}, beta + QPoint(8, 0));
  EXPECT_EQ(ed->SelectedText(), U"alpha beta gamma");
}

TEST_F(RichTextTest, AClickSelectsAPictureWhichDeleteRemovesWithUndo) {
  ed->InputString(U"ab");
  TWPImage image;
  // A 40 x 30 single-colour picture, encoded as PNG, goes between 'a' and 'b' as one object
  // character at offset 1; its Tag is the id SelectedObject reports.
  image.width = 40;
  image.height = 30;
  image.dpiX = image.dpiY = 96;
  image.pixels.assign(40 * 30, 0xFF336699u);
  const auto png = EncodePng(image);
  ASSERT_TRUE(png.Ok());
  ed->SetCaretPosition(1);
  const std::string bytes(png.Value().begin(), png.Value().end());
  ASSERT_TRUE(ed->Engine().PastePicture(bytes, "PNG"));
  ed->SetCaretPosition(1);
  const QPoint picture = CaretPoint() + QPoint(4, 0);
  ed->SetCaretPosition(0);
  // Clicking four pixels right of offset 1 hits the picture itself, which selects it as an object.
  QTest::mouseClick(ed->viewport(), Qt::LeftButton, {}, picture);
  const int32_t id = ed->Engine().Body().First()->Attr(1).Tag;
  EXPECT_EQ(ed->Engine().SelectedObject(), id);
  // Delete removes the selected object character; Undo brings back a three-character paragraph
  // with the object flag at offset 1.
  QTest::keyClick(ed.get(), Qt::Key_Delete);
  EXPECT_EQ(Text(*ed), U"ab");
  ed->Undo();
  ASSERT_EQ(ed->Engine().Body().First()->Length(), 3);
  EXPECT_TRUE(ed->Engine().Body().First()->Attr(1).Has(afsIsObject));
  // A click on text selects no object.
  ed->SetCaretPosition(0);
  // After a click on 'a', SelectedObject must be 0.
  const QPoint a = CaretPoint() + QPoint(1, 0);
  QTest::mouseClick(ed->viewport(), Qt::LeftButton, {}, a);
  EXPECT_EQ(ed->Engine().SelectedObject(), 0);
}

TEST_F(RichTextTest, HyperlinksAnswerDoubleOrSingleClicks) {
  ed->InputString(U"see home page");
  // Offsets 4 to 7 are "home", made a hyperlink; the caret at 5 gives a point inside it.
  ed->SelectRange(4, 4);
  ed->Engine().ToggleStyle(afsHyperLink);
  ed->SetCaretPosition(5);
  const QPoint link = CaretPoint() + QPoint(2, 0);
  QSignalSpy links(ed.get(), &TWPCustomRtfEdit::HyperLinkEvent);
  // By default a single click sends no HyperLinkEvent and a double click sends one, carrying the
  // link text and the target and leaving no selection.
  QTest::mouseClick(ed->viewport(), Qt::LeftButton, {}, link);
  EXPECT_EQ(links.count(), 0);
  QTest::mouseDClick(ed->viewport(), Qt::LeftButton, {}, link);
  ASSERT_EQ(links.count(), 1);
  EXPECT_EQ(links.at(0).at(0).toString(), "home");
  EXPECT_EQ(links.at(0).at(1).toString(), "home");  // no hidden target: the text is the target
  EXPECT_FALSE(ed->HasSelection());
  // With OneClickHyperlink set, the next single click raises the count to 2.
  ed->OneClickHyperlink = true;
  QTest::mouseClick(ed->viewport(), Qt::LeftButton, {}, link);
  EXPECT_EQ(links.count(), 2);
}

TEST_F(RichTextTest, InputMethodCommitsComposedCharacters) {
  Type("caf");
  // A pre-edit string is only a composition; the document keeps "caf" until a commit string
  // arrives.
  QInputMethodEvent compose(QString::fromUtf8("\u00b4"), {});
  QCoreApplication::sendEvent(ed.get(), &compose);
  EXPECT_EQ(Text(*ed), U"caf");  // a composition is not text yet
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("\u00e9"));
  QCoreApplication::sendEvent(ed.get(), &commit);
  EXPECT_EQ(Text(*ed), U"caf\u00e9");
  // Replacing the character before the caret (as dead-key input methods do).
  QInputMethodEvent replace;
  replace.setCommitString("e", -1, 1);
  QCoreApplication::sendEvent(ed.get(), &replace);
  EXPECT_EQ(Text(*ed), U"cafe");
  EXPECT_TRUE(ed->inputMethodQuery(Qt::ImEnabled).toBool());
  EXPECT_EQ(ed->inputMethodQuery(Qt::ImSurroundingText).toString(), "cafe");
  // Read-only also tells input methods that input is off.
  ed->SetReadOnly(true);
  EXPECT_FALSE(ed->inputMethodQuery(Qt::ImEnabled).toBool());
}

TEST_F(RichTextTest, ReadOnlyRefusesTypingPasteAndDrops) {
  Type("keep");
  ed->SetReadOnly(true);
  // Typing, Backspace, a clipboard paste and a drop all run against the read-only control; the
  // text must still be "keep" after all four.
  Type("x");
  QTest::keyClick(ed.get(), Qt::Key_Backspace);
  QMimeData mime;
  mime.setText("pasted");
  // The clipboard is emptied before the text is set, so nothing from an earlier test lingers in
  // it.
  QGuiApplication::clipboard()->setMimeData(new QMimeData);
  QGuiApplication::clipboard()->setText("pasted");
  ed->PasteFromClipboard();
  EXPECT_FALSE(Drop(&mime));
  EXPECT_EQ(Text(*ed), U"keep");
}

TEST_F(RichTextTest, DroppedFiles) {
  const auto dir = test::ScratchDir() / "drops";
  std::filesystem::create_directories(dir);
  test::WriteFile(dir / "first.txt", "from file");
  test::WriteFile(dir / "second.txt", "not taken");
  test::WriteFile(dir / "junk.bin", std::string("\x01\x02garbage", 9));
  // ErrorReported is counted from here, so the refused junk.bin must give exactly one message
  // naming the file.
  QSignalSpy errors(ed.get(), &TWPCustomRtfEdit::ErrorReported);
  // Wraps the URLs in mime data that lives only for the one drop.
  auto dropFiles = [&](const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    return Drop(&mime);
  };
  // Only the first of two files is inserted.
  EXPECT_TRUE(
      dropFiles({QUrl::fromLocalFile(QString::fromStdString((dir / "first.txt").string())),
                 QUrl::fromLocalFile(QString::fromStdString((dir / "second.txt").string()))}));
  EXPECT_EQ(Text(*ed), U"from file");
  // A file no reader or picture codec takes is refused with a message.
  EXPECT_FALSE(
      dropFiles({QUrl::fromLocalFile(QString::fromStdString((dir / "junk.bin").string()))}));
  EXPECT_EQ(Text(*ed), U"from file");
  ASSERT_EQ(errors.count(), 1);
  EXPECT_TRUE(errors.at(0).at(0).toString().contains("junk.bin"));
  // The application may refuse a file.
  ed->OnDropFile = [](const QString&) { return false; };
  // OnDropFile returning false refuses even the file accepted before, and the text stays.
  EXPECT_FALSE(
      dropFiles({QUrl::fromLocalFile(QString::fromStdString((dir / "first.txt").string()))}));
  EXPECT_EQ(Text(*ed), U"from file");
}

TEST_F(RichTextTest, ClipboardRoundTripKeepsFormatting) {
  Type("bold text");
  ed->SelectRange(0, 4);
  // Only "bold" (offsets 0 to 3) is made bold, so the pasted copy shows whether formatting came
  // through.
  ed->Engine().ToggleStyle(afsBold);
  ed->SelectRange(0, 9);
  // Ctrl+C must put RTF under both MIME names and the plain text on the clipboard.
  QTest::keyClick(ed.get(), Qt::Key_C, Qt::ControlModifier);
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasFormat("text/rtf"));
  EXPECT_TRUE(mime->hasFormat("application/rtf"));
  EXPECT_EQ(mime->text(), "bold text");
  QTest::keyClick(ed.get(), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(ed.get(), Qt::Key_Return);
  // Ctrl+End and Return open an empty second paragraph; the paste must keep bold on offset 0 and
  // leave offset 6, inside "text", plain.
  QTest::keyClick(ed.get(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Text(*ed), U"bold text|bold text");
  const TParagraph* second = ed->Engine().Body().At(1);
  EXPECT_TRUE(second->Attr(0).Has(afsBold));
  EXPECT_FALSE(second->Attr(6).Has(afsBold));
  // Text offered by another program as plain UTF-8 only.
  QGuiApplication::clipboard()->setText(QString::fromUtf8("\u00fcber"));
  // The plain text lands at the caret, right after the pasted copy in the same paragraph.
  ed->PasteFromClipboard();
  EXPECT_EQ(Text(*ed), U"bold text|bold text\u00fcber");
}

TEST_F(RichTextTest, TabMovesBetweenTableCells) {
  ASSERT_TRUE(ed->Engine().InsertTable(2, 2));
  ed->ReformatAll();
  // InsertTable(2, 2) leaves the caret in a cell paragraph, checked before typing; ReformatAll
  // runs before the first key.
  TParagraph* cell = ed->Engine().Cursor.Par;
  ASSERT_TRUE(cell && cell->IsCell());
  Type("a");
  // Tab moves to the next cell paragraph and Shift+Tab back; each cell keeps only what was typed
  // in it.
  QTest::keyClick(ed.get(), Qt::Key_Tab);
  EXPECT_EQ(ed->Engine().Cursor.Par, cell->Next());
  Type("b");
  QTest::keyClick(ed.get(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(ed->Engine().Cursor.Par, cell);
  EXPECT_EQ(std::u32string(cell->Text()), U"a");
  EXPECT_EQ(std::u32string(cell->Next()->Text()), U"b");
  // Ctrl+Tab types a tab inside a table.
  QTest::keyClick(ed.get(), Qt::Key_Tab, Qt::ControlModifier);
  // The expected "\ta" shows the caret was at the cell's start after Shift+Tab.
  EXPECT_EQ(std::u32string(cell->Text()), U"\ta");
  // Tab in the last cell adds a row only with wpAutoInsertRow.
  ed->Engine().SetCaret(TableLastCell(cell), 0);
  // In the last cell Tab adds nothing without wpAutoInsertRow; with it, the two cells of a new row
  // add two paragraphs, the document becomes modified, and the caret goes to the new row's first
  // cell, the Prev of the new last cell.
  const int32_t count = ed->Engine().Body().Count();
  QTest::keyClick(ed.get(), Qt::Key_Tab);
  EXPECT_EQ(ed->Engine().Body().Count(), count);
  ed->SetEditOptions(ed->EditOptions() | wpAutoInsertRow);
  ed->SetModified(false);
  QTest::keyClick(ed.get(), Qt::Key_Tab);
  EXPECT_EQ(ed->Engine().Body().Count(), count + 2);
  EXPECT_TRUE(ed->Modified());
  EXPECT_EQ(ed->Engine().Cursor.Par, TableLastCell(cell)->Prev());
}

TEST_F(RichTextTest, WordEndNewParagraphAndParagraphUpdateEvents) {
  // The word-end event may change the delimiter that ends a word.
  ed->AfterCompleteWord = [](char32_t& c) {
    // c is a reference, so the handler can change the delimiter that ended the word; the space
    // between "ab" and "cd" becomes '_'.
    if (c == U' ') c = U'_';
  };
  // Return makes one new paragraph, reported once by NewParCreated.
  QSignalSpy created(ed.get(), &TWPCustomRtfEdit::NewParCreated);
  QSignalSpy updated(ed.get(), &TWPCustomRtfEdit::UpdateParAttr);
  Type("ab cd");
  QTest::keyClick(ed.get(), Qt::Key_Return);
  EXPECT_EQ(Text(*ed), U"ab_cd|");
  EXPECT_EQ(created.count(), 1);
  // The new paragraph is made numbered by hand; Backspace at its start must then clear the number
  // style and report UpdateParAttr once.
  ed->Engine().Cursor.Par->NumberStyle = 1;
  QTest::keyClick(ed.get(), Qt::Key_Backspace);
  EXPECT_EQ(updated.count(), 1);
  EXPECT_EQ(ed->Engine().Cursor.Par->NumberStyle, 0);
}

TEST_F(RichTextTest, PicturesComeInAtTheirOwnSizeAndProportions) {
  // A dropped picture file used to come in at 1001 x 721 twips whatever its size.
  const auto dir = test::ScratchDir() / "pictures";
  std::filesystem::create_directories(dir);
  // Builds a w x h PNG with the given resolution; an encoding failure gives an empty string, which
  // the loop asserts against.
  auto pngBytes = [](int w, int h, double dpiX, double dpiY) {
    TWPImage image;
    image.width = w;
    image.height = h;
    image.dpiX = dpiX;
    image.dpiY = dpiY;
    image.pixels.assign(static_cast<size_t>(w) * h, 0xFF336699u);
    const auto png = EncodePng(image);
    return png.Ok() ? std::string(png.Value().begin(), png.Value().end()) : std::string();
  };
  // The size of the object character the document starts with.
  auto firstObjectSize = [this] {
    // Returns {-1, -1} when the document does not start with an object character and {-2, -2} when
    // the object has no reference, so a failure shows which step went wrong.
    const TParagraph* par = ed->Engine().Body().First();
    if (par->Length() == 0 || !par->Attr(0).Has(afsIsObject)) return std::pair{-1, -1};
    const TTextObj* ref = ed->Engine().ObjectRefs.Ref(par->Attr(0).Tag);
    return ref ? std::pair{ref->WidthTW, ref->HeightTW} : std::pair{-2, -2};
  };
  const TTextHeader& header = ed->Engine().Header();
  // The width between the margins, in twips like the expected sizes.
  const int32_t textWidth = header.PageWidth() - header.LeftMargin() - header.RightMargin();
  const int32_t screen = ScreenPixelsPerInch();
  // Sizes are in twips, 1440 per inch: 200 pixels at 96 dpi give 200 * 1440 / 96 = 3000, 300
  // pixels at 300 dpi give 1440, and 48 dpi vertically doubles the height to 3000. A resolution of
  // 0 falls back to the screen's pixels per inch; the 2000-pixel banner, 30000 twips at 96 dpi, is
  // scaled to the text width with its height a twentieth of that.
  struct Case {
    const char* Name;
    int W, H;
    double DpiX, DpiY;
    int32_t WantW, WantH;
  } cases[] = {
      {"screen.png", 200, 100, 96, 96, 3000, 1500},
      {"unstated.png", 200, 100, 0, 0, 200 * 1440 / screen, 100 * 1440 / screen},
      {"print.png", 300, 600, 300, 300, 1440, 2880},
      {"non-square-pixels.png", 100, 100, 96, 48, 1500, 3000},
      // Wider than the text area: scaled down into it, keeping the ratio 20:1.
      {"banner.png", 2000, 100, 96, 96, textWidth, textWidth / 20},
  };
  // Each picture is checked twice, dropped as a file and pasted as data, and must come out the
  // same size both ways; Clear empties the document before each.
  for (const Case& c : cases) {
    const std::string bytes = pngBytes(c.W, c.H, c.DpiX, c.DpiY);
    ASSERT_FALSE(bytes.empty()) << c.Name;
    const auto file = dir / c.Name;
    test::WriteFile(file, bytes);
    // Dropped as a file.
    ed->Clear();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    ASSERT_TRUE(Drop(&mime)) << c.Name;
    EXPECT_EQ(firstObjectSize(), std::pair(c.WantW, c.WantH)) << "dropped " << c.Name;
    // Pasted as picture data.
    ed->Clear();
    ASSERT_TRUE(ed->Engine().PastePicture(bytes, "PNG")) << c.Name;
    EXPECT_EQ(firstObjectSize(), std::pair(c.WantW, c.WantH)) << "pasted " << c.Name;
  }
  // A picture from another program's clipboard (Qt offers it at 96 dpi).
  ed->Clear();
  // Qt offers the 40 x 20 image at 96 dpi, so the object comes to 40 * 1440 / 96 = 600 by 300
  // twips.
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::red);
  QGuiApplication::clipboard()->setImage(image);
  ed->PasteFromClipboard();
  EXPECT_EQ(firstObjectSize(), std::pair(600, 300));
}

TEST_F(RichTextTest, AttributeSignalsSendWhatTheReportHolds) {
  std::vector<WrtStyle> styles;
  std::vector<uint8_t> alignments;
  QObject::connect(ed.get(), &TWPCustomRtfEdit::CharacterAttrChange,
                   [&](const TAttr& a) { styles.push_back(a.Style); });
  QObject::connect(ed.get(), &TWPCustomRtfEdit::ParagraphAttrChange,
                   [&](const TWPParFormat& p) { alignments.push_back(p.Alignment); });
  // Each signal's value must equal what the engine's attribute report returns afterwards.
  TWPSetModeControl& report = ed->Engine().Attributes();
  ed->InputString(U"ab");
  // A selection reports its first character.
  ed->SelectRange(1, 1);
  // With "b" selected, bold set through the report shows at once in CharacterAttrChange.
  report.SetStyle(afsBold);
  ASSERT_FALSE(styles.empty());
  EXPECT_EQ(styles.back(), afsBold);
  ed->SetCaretPosition(1);  // behind the plain "a"
  EXPECT_EQ(styles.back(), 0);
  EXPECT_EQ(styles.back(), report.Style());
  // Alignment set on the report comes back through ParagraphAttrChange with the value Alignment()
  // returns.
  report.SetAlignment(paralCenter);
  ASSERT_FALSE(alignments.empty());
  EXPECT_EQ(alignments.back(), paralCenter);
  EXPECT_EQ(alignments.back(), report.Alignment());
}

TEST_F(RichTextTest, DraggedSelectionMovesAndPicturesPaste) {
  ed->InputString(U"one two three");
  ed->SetCaretPosition(13);
  // Offset 13 is the end of "one two three"; the point three pixels past it is where the selection
  // goes.
  const QPoint end = CaretPoint() + QPoint(3, 0);
  ed->SelectRange(0, 4);
  TWPEditAdapter& edit = ed->Editing();
  // MoveSelectionTo takes positions in the document's own units, so viewport pixels are divided by
  // the zoom scale; the casts truncate.
  const double s = ed->Scale();
  EXPECT_TRUE(
      edit.MoveSelectionTo(static_cast<int32_t>(end.x() / s), static_cast<int64_t>(end.y() / s)));
  // Moving "one " to the end leaves "two three" in front of it.
  EXPECT_EQ(Text(*ed), U"two threeone ");
  // A drop inside the selection itself does nothing.
  ed->SelectRange(0, 3);
  // The point is taken at offset 1, inside the reselected "two"; moving a selection onto itself
  // returns false and leaves the text.
  ed->SetCaretPosition(1);
  const QPoint inside = CaretPoint();
  ed->SelectRange(0, 3);
  EXPECT_FALSE(edit.MoveSelectionTo(static_cast<int32_t>(inside.x() / s),
                                    static_cast<int64_t>(inside.y() / s)));
  EXPECT_EQ(Text(*ed), U"two threeone ");
  // A picture on the clipboard, with no text, becomes an object character.
  QImage image(40, 20, QImage::Format_RGB32);
  // The clipboard holds only an image, so the paste at offset 0 inserts one object character: 13
  // characters become 14, and CheckInvariants must still hold.
  image.fill(Qt::red);
  QGuiApplication::clipboard()->setImage(image);
  ed->SetCaretPosition(0);
  ed->PasteFromClipboard();
  const TParagraph* par = ed->Engine().Body().First();
  ASSERT_EQ(par->Length(), 14);
  EXPECT_TRUE(par->Attr(0).Has(afsIsObject));
  EXPECT_TRUE(ed->Engine().CheckInvariants());
}

TEST_F(RichTextTest, ZoomLimitsAndAutoZoomFollowsResize) {
  QSignalSpy zooms(ed.get(), &TWPCustomRtfEdit::ChangeZooming);
  // 5 is below the lowest zoom, so it is raised to 10, and ChangeZooming fires once.
  ed->SetZooming(5);
  EXPECT_EQ(ed->Zooming(), 10);
  EXPECT_EQ(zooms.count(), 1);
  ed->SetAutoZoom(wpAutoZoomWidth);
  const int before = ed->Zooming();
  ed->resize(1200, 480);
  // Events are processed twice before reading the zoom, which must then exceed its value before
  // the resize.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_GT(ed->Zooming(), before);
  EXPECT_EQ(ed->AutoZoom(), wpAutoZoomWidth);
  // Setting a zoom by hand switches auto zoom off.
  ed->SetZooming(100);
  EXPECT_EQ(ed->AutoZoom(), wpAutoZoomOff);
}

TEST_F(RichTextTest, LoadSaveAndFailedLoadKeepsTheDocument) {
  const auto dir = test::ScratchDir() / "loadsave";
  std::filesystem::create_directories(dir);
  Type("Saved text");
  // Saving clears Modified; Clear empties the document and loading brings the text back.
  ASSERT_TRUE(ed->SaveToFile(dir / "doc.rtf"));
  EXPECT_FALSE(ed->Modified());
  ed->Clear();
  EXPECT_EQ(Text(*ed), U"");
  EXPECT_EQ(ed->LoadFromFile(dir / "doc.rtf"), wpioOK);
  EXPECT_EQ(Text(*ed), U"Saved text");
  QSignalSpy errors(ed.get(), &TWPCustomRtfEdit::ErrorReported);
  // Loading a missing file returns an error code, reports one ErrorReported and keeps "Saved
  // text".
  EXPECT_NE(ed->LoadFromFile(dir / "missing.rtf"), wpioOK);
  EXPECT_EQ(errors.count(), 1);
  EXPECT_EQ(Text(*ed), U"Saved text");
}

TEST_F(RichTextTest, ShortDocumentHidesTheScrollBarAndLongOneScrolls) {
  Type("short");
  // A maximum of 0 means the short document has nothing to scroll.
  EXPECT_EQ(ed->verticalScrollBar()->maximum(), 0);
  std::u32string many;
  for (int k = 0; k < 200; ++k) many += U"A line of text that fills the page.\r";
  ed->InputString(many);
  EXPECT_GT(ed->verticalScrollBar()->maximum(), 0);
  // Ctrl+PageDown scrolls a window without moving the caret.
  ed->SetCaretPosition(0);
  // Ctrl+PageDown must scroll exactly one viewport height and leave the caret at 0.
  const int64_t caret = ed->CaretPosition();
  QTest::keyClick(ed.get(), Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(ed->verticalScrollBar()->value(), ed->viewport()->height());
  EXPECT_EQ(ed->CaretPosition(), caret);
  // PageDown moves the caret a window down.
  ed->verticalScrollBar()->setValue(0);
  // PageDown from the top must move the caret more than 200 positions, past five of the
  // 36-character lines.
  QTest::keyClick(ed.get(), Qt::Key_PageDown);
  EXPECT_GT(ed->CaretPosition(), caret + 200);
}

// Scrolling moves what is on screen and paints only the strip that came in.
TEST_F(RichTextTest, ScrollingPaintsOnlyWhatBecameVisible) {
  std::u32string many;
  for (int k = 0; k < 300; ++k) many += U"Scrolling paints only the uncovered strip.\r";
  ed->InputString(many);
  ed->SetCaretPosition(0);
  ed->clearFocus();  // no blinking caret in the measurement
  QCoreApplication::processEvents();
  // Focus was cleared so no caret blink paints during the measurement; a full repaint first
  // settles the screen, and Stats is reset so it counts only the scroll's painting.
  ed->viewport()->repaint();
  const QSize size = ed->viewport()->size();
  ed->Stats() = {};
  // Scrolling 40 pixels may paint at most a full-width strip 40 pixels high, width * 40 pixels,
  // and must cause at least one paint event.
  ed->verticalScrollBar()->setValue(ed->verticalScrollBar()->value() + 40);
  QCoreApplication::processEvents();
  EXPECT_GE(ed->Stats().Events, 1);
  EXPECT_LE(ed->Stats().Pixels, int64_t{size.width()} * 40) << "painted " << ed->Stats().Pixels;
}

TEST_F(RichTextTest, PaintsTextSelectionAndCaret) {
  const auto dir = test::ScratchDir();
  ed->SetLayoutMode(wplayNormal);
  Type("Painted text");
  const QImage plain = Render();
  plain.save(QString::fromStdString((dir / "richtext_plain.png").string()));
  // Normal layout puts the text at the top left; more than 50 dark pixels in the 300 x 60 corner
  // show it was painted.
  int dark = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 300; ++x) dark += qGray(plain.pixel(x, y)) < 100;
  EXPECT_GT(dark, 50);
  ed->SelectAll();
  const QImage selected = Render();
  selected.save(QString::fromStdString((dir / "richtext_selected.png").string()));
  // After SelectAll, more than 200 pixels in the same area must be exactly HighLightColor.
  int highlight = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 300; ++x) highlight += selected.pixelColor(x, y) == ed->HighLightColor;
  EXPECT_GT(highlight, 200);
  // Page views show the desktop around the page.
  ed->SetLayoutMode(wplayLayout);
  // In page layout the pixel 2 from the left edge lies outside the page and shows ColorDesktop.
  const QImage page = Render();
  page.save(QString::fromStdString((dir / "richtext_layout.png").string()));
  EXPECT_EQ(page.pixelColor(2, 200), ed->ColorDesktop);
}

}  // namespace
}  // namespace lumaro

namespace lumaro {
namespace {

// Real documents open, paint, take typing at a click and scroll to their end.
TEST_F(RichTextTest, CorpusDocumentsOpenPaintAndEdit) {
  // Without the corpus folder the test is skipped, not failed.
  const auto corpus = test::CorpusDir() / "rtf";
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  const auto dir = test::ScratchDir();
  for (const char* name : {"msword.rtf", "table-word.rtf", "king.rtf"}) {
    SCOPED_TRACE(name);
    // Loading must leave the document unmodified and paint more than 100 dark pixels, sampling
    // every second pixel each way.
    ASSERT_EQ(ed->LoadFromFile(corpus / name), wpioOK) << ed->LastError();
    EXPECT_FALSE(ed->Modified());
    const QImage image = Render();
    image.save(QString::fromStdString((dir / (std::string(name) + ".png")).string()));
    int dark = 0;
    for (int y = 0; y < image.height(); y += 2)
      for (int x = 0; x < image.width(); x += 2) dark += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(dark, 100);
    // XOffset plus 120 pixels and 60 down is taken as a point in the text; typing there must add
    // exactly one character and keep the engine's invariants.
    const QPoint inText(ed->XOffset() + 120, 60);
    QTest::mouseClick(ed->viewport(), Qt::LeftButton, {}, inText);
    const size_t before = ed->Engine().PlainText().size();
    Type("Z");
    EXPECT_EQ(ed->Engine().PlainText().size(), before + 1);
    EXPECT_TRUE(ed->Engine().CheckInvariants());
    // Ctrl+End puts the caret at TotalLength() - 1 and must scroll so the caret rectangle overlaps
    // the viewport.
    QTest::keyClick(ed.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(ed->CaretPosition(), ed->Engine().Body().TotalLength() - 1);
    EXPECT_TRUE(ed->CaretPixelRect().intersects(ed->viewport()->rect()));
  }
}

}  // namespace
}  // namespace lumaro
