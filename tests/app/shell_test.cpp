// Tests of the application shell: window naming, Open/Save paths with the format by
// extension, encrypted documents through the shell, the save questions on close and exit,
// recent files, converters and the start-up steps, with dialogs answered by doubles.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QLabel>
#include <QToolBar>
#include <QWindow>

#include "ShellTestSupport.h"
#include "app/EncryptedDocument.h"
#include "app/RichTextEditorHost.h"
#include "control/WPRich.h"
#include "model/WPRtfIO.h"
#include "platform/WPCodePage.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TShellFixture;
using test::WriteFile;

// The child's UTF-32 text is converted to UTF-8 so it can be searched for and compared with narrow
// literals.
std::string PlainText(TfrmChild* c) {
  return U32ToUtf8(c->Editor().Document().PlainText());
}

// Closing Noname1 does not free its number: the next new window is Noname3 with Tag 3, and MDI1
// disappears along with the window.
TEST(Shell, NewWindowsAreNumberedAndNeverReuseNumbers) {
  TShellFixture f;
  f.Frame->FileNew();
  f.Frame->FileNew();
  EXPECT_EQ(f.Captions(), (std::vector<QString>{"Noname1", "Noname2"}));
  EXPECT_EQ(f.Frame->ActiveChild()->Caption(), "Noname2");
  // Window-list actions are named "MDI" plus the window's number, and the action of the active
  // window is checked.
  ASSERT_NE(f.Frame->findChild<QAction*>("MDI2"), nullptr);
  EXPECT_TRUE(f.Frame->findChild<QAction*>("MDI2")->isChecked());

  f.Frame->ActivateChild(f.Frame->Children()[0]);
  f.Frame->FileClose();
  TShellFixture::Flush();
  EXPECT_EQ(f.Frame->findChild<QAction*>("MDI1"), nullptr);
  f.Frame->FileNew();
  EXPECT_EQ(f.Captions(), (std::vector<QString>{"Noname2", "Noname3"}));
  EXPECT_EQ(f.Frame->ActiveChild()->Tag, 3);
  EXPECT_EQ(f.Frame->StatusPanels[1]->text(), "Page 1 of 1");
}

// Triggering MDI1 activates the first window and moves the check mark to its action, so the Save
// as below renames that window, not the last one created.
TEST(Shell, BarButtonsAndTheWindowListActivateTheirWindow) {
  TShellFixture f;
  f.Frame->FileNew();
  f.Frame->FileNew();
  TfrmChild* first = f.Frame->Children()[0];
  f.Frame->findChild<QAction*>("MDI1")->trigger();
  EXPECT_EQ(f.Frame->ActiveChild(), first);
  EXPECT_TRUE(f.Frame->findChild<QAction*>("MDI1")->isChecked());
  EXPECT_FALSE(f.Frame->findChild<QAction*>("MDI2")->isChecked());
  // A new name after Save as reaches the caption, the list entry and the button.
  f.Dialogs.SaveNames = {f.Path("renamed.rtf")};
  ASSERT_TRUE(f.Frame->SaveDocument(true));
  EXPECT_EQ(f.Captions(), (std::vector<QString>{"renamed.rtf", "Noname2"}));
  EXPECT_EQ(f.Frame->findChild<QAction*>("MDI1")->text(), "renamed.rtf");
}

TEST(Shell, FrameTitleFollowsTheActiveDocument) {
  TShellFixture f;
  // windowHandle() is null until the frame has a native window, so the frame is shown first.
  f.Frame->show();  // the title the window system (task bar, window list) receives
  auto shown = [&f] { return f.Frame->windowHandle()->title(); };
  EXPECT_EQ(shown(), "Lumaro");
  f.Frame->FileNew();
  EXPECT_EQ(shown(), "Noname1 - Lumaro");
  f.Frame->ActiveChild()->Editor().SetModified(true);
  // A modified document gets "*" straight after its caption.
  EXPECT_EQ(shown(), "Noname1* - Lumaro");

  WriteFile(f.Dir / "Quarterly.rtf", test::kHelloRtf);
  f.Dialogs.OpenNames = {f.Path("Quarterly.rtf")};
  f.Frame->FileOpen();
  EXPECT_EQ(shown(), "Quarterly.rtf - Lumaro");
  // Typing marks it; Save clears the mark; Save as renames.
  auto* host = dynamic_cast<TRichTextEditorHost*>(&f.Frame->ActiveChild()->Editor());
  ASSERT_NE(host, nullptr);
  host->Control().InputString(U"x");
  EXPECT_EQ(shown(), "Quarterly.rtf* - Lumaro");
  ASSERT_TRUE(f.Frame->SaveDocument(false));
  EXPECT_EQ(shown(), "Quarterly.rtf - Lumaro");
  // "[*]" is Qt's modified placeholder in window titles; here it must appear literally, since it
  // belongs to the file name.
  f.Dialogs.SaveNames = {f.Path("Annual [*] report.rtf")};
  ASSERT_TRUE(f.Frame->SaveDocument(true));
  EXPECT_EQ(shown(), "Annual [*] report.rtf - Lumaro");

  // Another window activated, maximised, closed.
  f.Frame->ActivateChild(f.Frame->Children()[0]);
  EXPECT_EQ(shown(), "Noname1* - Lumaro");
  // Maximising the active window leaves the title as it was.
  f.Frame->acWindowsMaximize->trigger();
  TShellFixture::Flush();
  EXPECT_EQ(shown(), "Noname1* - Lumaro");
  // Noname1 is modified, so FileClose asks; with No it closes unsaved, the title falls back to the
  // other window, and then to the bare application name.
  f.Dialogs.Confirms = {TMsgAnswer::No};  // not saved
  f.Frame->FileClose();
  TShellFixture::Flush();
  EXPECT_EQ(shown(), "Annual [*] report.rtf - Lumaro");
  f.Frame->FileClose();
  TShellFixture::Flush();
  EXPECT_EQ(shown(), "Lumaro");
}

TEST(Shell, ClosingTheLastWindowEmptiesTheStatusPanels) {
  TShellFixture f;
  f.Frame->FileNew();
  // Panel 4 holds the word count, so it has text even for an empty new document.
  EXPECT_FALSE(f.Frame->StatusPanels[4]->text().isEmpty());
  f.Frame->FileClose();
  TShellFixture::Flush();
  EXPECT_EQ(f.Frame->ActiveChild(), nullptr);
  for (QLabel* p : f.Frame->StatusPanels) EXPECT_TRUE(p->text().isEmpty());
  // With no window left, Save is disabled while New stays enabled.
  EXPECT_FALSE(f.Frame->acFileSave->isEnabled());
  EXPECT_TRUE(f.Frame->acFileNew->isEnabled());
}

TEST(Shell, OpenLoadsIntoANewWindowNamedAfterTheFile) {
  TShellFixture f;
  WriteFile(f.Dir / "a.rtf", test::kHelloRtf);
  f.Dialogs.OpenNames = {f.Path("a.rtf")};
  f.Frame->FileOpen();
  TfrmChild* c = f.Frame->ActiveChild();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Caption(), "a.rtf");
  EXPECT_EQ(c->Editor().FileName(), f.Dir / "a.rtf");
  EXPECT_FALSE(c->Editor().Modified());
  // The loaded text is searched rather than compared in full.
  EXPECT_NE(PlainText(c).find("Hello shell world"), std::string::npos);
  // No converters: exactly the four entries.
  EXPECT_EQ(f.Dialogs.OpenFilters.back(),
            "Richtext document (*.rtf)|*.rtf|ANSI text (*.txt)|*.txt|Encrypted richtext "
            "(*.ert)|*.ert|All files (*.*)|*.*");
}

// A failed open leaves exactly the windows that were there before, keeps Noname1 active, and adds
// nothing to the recent files.
TEST(Shell, FailedOpenClosesOnlyTheWindowItCreated) {
  TShellFixture f;
  f.Frame->FileNew();
  f.Dialogs.OpenNames = {f.Path("missing.rtf")};
  f.Frame->FileOpen();
  TShellFixture::Flush();
  EXPECT_EQ(f.Captions(), (std::vector<QString>{"Noname1"}));
  EXPECT_EQ(f.Dialogs.Shown.back(), "error: Wrong converter or unknown file format!");
  EXPECT_TRUE(f.Frame->ListMRU.Items().empty());  // nothing was loaded
  EXPECT_EQ(f.Frame->ActiveChild()->Caption(), "Noname1");
}

// Each case writes raw bytes and opens them; no message may block, and any repair is reported
// through the window's LoadNote instead.
TEST(Shell, DamagedFilesOpenWithWhatWasReadAndANoteThatDoesNotBlock) {
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Text;
    const char* Note;  // part of the window's note; nullptr: no note
  };
  const Case cases[] = {
      {"clean.rtf", "{\\rtf1 fine}", "fine", nullptr},
      {"open.rtf", "{\\rtf1 {\\b unclosed", "unclosed", nullptr},
      {"early.rtf", "{\\rtf1 a}}b}", "ab", "repaired; no text was lost (an extra closing brace"},
      {"nul.rtf", std::string("{\\rtf1 a\0b}", 11), "ab",
       "text may be missing (the file holds NUL"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    TShellFixture f;
    WriteFile(f.Dir / k.Name, k.Bytes);
    f.Dialogs.OpenNames = {f.Path(k.Name)};
    f.Frame->FileOpen();
    TfrmChild* c = f.Frame->ActiveChild();
    ASSERT_NE(c, nullptr);
    // Shown.back() is only streamed when the expectation fails, that is, when Shown is not empty.
    EXPECT_TRUE(f.Dialogs.Shown.empty()) << f.Dialogs.Shown.back().toStdString();
    EXPECT_EQ(c->Caption(), k.Name);
    EXPECT_EQ(c->Editor().FileName(), f.Dir / k.Name);
    EXPECT_EQ(PlainText(c), k.Text);
    // A mended document differs from its file: modified, and saved only when asked.
    EXPECT_EQ(c->Editor().Modified(), k.Note != nullptr);
    if (k.Note)
      EXPECT_TRUE(c->LoadNote().contains(k.Note)) << c->LoadNote().toStdString();
    else
      EXPECT_TRUE(c->LoadNote().isEmpty()) << c->LoadNote().toStdString();
    // Opening must never rewrite the file, even when the text had to be mended.
    EXPECT_EQ(ReadFile(f.Dir / k.Name), k.Bytes);
    if (!k.Note) continue;
    // Save writes the mended document over the damaged one.
    EXPECT_TRUE(f.Frame->SaveDocument(false));
    EXPECT_FALSE(c->Editor().Modified());
    // A fresh RTF reader reads the saved file back: its outcome must be Clean and its text the one
    // the window showed.
    TWPRTFTextIo again;
    EXPECT_EQ(again.LoadFromFile(f.Dir / k.Name), wpioOK);
    EXPECT_EQ(again.LastLoad.Outcome, TWPLoadOutcome::Clean) << again.LastLoad.Summary();
    EXPECT_EQ(U32ToUtf8(again.PlainText()), k.Text);
  }
}

// Every .rtf in the corpus's rtf folder opens into a window of one frame and must show some text
// other than newlines; fewer than 30 files counts as a failure.
TEST(Shell, EveryCorpusDocumentOpensWithItsText) {
  const fs::path corpus = test::CorpusDir();
  // An empty path from CorpusDir means no corpus was found, and the test is skipped rather than
  // failed.
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is not beside the checkout";
  TShellFixture f;
  int opened = 0;
  for (const auto& entry : fs::directory_iterator(corpus / "rtf")) {
    if (entry.path().extension() != ".rtf") continue;
    SCOPED_TRACE(entry.path().filename().string());
    f.Dialogs.OpenNames = {QString::fromStdString(entry.path().string())};
    f.Frame->FileOpen();
    EXPECT_TRUE(f.Dialogs.Shown.empty()) << f.Dialogs.Shown.back().toStdString();
    // Messages are cleared for each file so that one bad document does not fail every file after
    // it.
    f.Dialogs.Shown.clear();
    TfrmChild* c = f.Frame->ActiveChild();
    ASSERT_NE(c, nullptr);
    EXPECT_NE(PlainText(c).find_first_not_of("\n"), std::string::npos);
    ++opened;
  }
  EXPECT_GE(opened, 30);
}

TEST(Shell, SaveAsksForANameOnceThenWritesAtOnce) {
  TShellFixture f;
  WriteFile(f.Dir / "src.rtf", test::kHelloRtf);
  f.Dialogs.OpenNames = {f.Path("src.rtf")};
  f.Frame->FileOpen();
  TfrmChild* c = f.Frame->ActiveChild();

  // Save as with each native extension writes that format.
  struct Case {
    const char* Name;
    const char* Starts;
  } cases[] = {{"out.rtf", "{\\rtf"}, {"out.html", "<"}, {"out.txt", "Hello shell world"}};
  // Before each Save as the flag is set, and the written bytes must hold a marker of the format:
  // the RTF header, an opening "<" for HTML, or the text itself for .txt.
  for (const Case& k : cases) {
    c->Editor().SetModified(true);
    f.Dialogs.SaveNames = {f.Path(k.Name)};
    ASSERT_TRUE(f.Frame->SaveDocument(true)) << k.Name;
    EXPECT_EQ(c->Caption(), k.Name);
    EXPECT_FALSE(c->Editor().Modified());
    const std::string bytes = ReadFile(f.Dir / k.Name);
    EXPECT_NE(bytes.find(k.Starts), std::string::npos) << k.Name << ": " << bytes.substr(0, 60);
  }
  // A remembered native name saves without a dialog.
  const int dialogs = f.Dialogs.SaveDialogs;
  c->Editor().SetModified(true);
  EXPECT_TRUE(f.Frame->SaveDocument(false));
  EXPECT_EQ(f.Dialogs.SaveDialogs, dialogs);
  EXPECT_FALSE(c->Editor().Modified());
  // Cancelling the dialog changes nothing.
  c->Editor().SetModified(true);
  // No name is queued in SaveNames here, and the dialog double answers that as a cancel.
  EXPECT_FALSE(f.Frame->SaveDocument(true));
  EXPECT_EQ(c->Caption(), "out.txt");
  EXPECT_TRUE(c->Editor().Modified());
}

TEST(Shell, WindowsKeepTheStyleSheetOfTheirFiles) {
  // Without the frame's style collection a saved file kept only the style names.
  TShellFixture f;
  WriteFile(f.Dir / "styled.rtf",
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}"
            "{\\s1\\b\\fs32\\sbasedon0\\snext0 heading 1;}}\\pard\\s1\\b\\fs32 Title\\par}");
  f.Dialogs.OpenNames = {f.Path("styled.rtf")};
  f.Frame->FileOpen();
  TfrmChild* c = f.Frame->ActiveChild();
  ASSERT_NE(c, nullptr);
  c->Editor().SetModified(true);
  f.Dialogs.SaveNames = {f.Path("saved.rtf")};
  ASSERT_TRUE(f.Frame->SaveDocument(true));
  const std::string rtf = ReadFile(f.Dir / "saved.rtf");
  // The heading style must be written with its bold, size and based-on properties, not as a bare
  // name.
  EXPECT_NE(rtf.find("\\b1\\fs32\\sbasedon"), std::string::npos) << rtf;
}

TEST(Shell, AFailedSaveKeepsCaptionNameAndFlag) {
  TShellFixture f;
  f.Frame->FileNew();
  TfrmChild* c = f.Frame->ActiveChild();
  c->Editor().SetModified(true);
  // The queued name points into a missing folder, so the write fails, and caption, empty file name
  // and flag stay as they were.
  f.Dialogs.SaveNames = {f.Path("no-such-folder/x.rtf")};
  EXPECT_FALSE(f.Frame->SaveDocument(false));
  EXPECT_EQ(c->Caption(), "Noname1");
  EXPECT_TRUE(c->Editor().FileName().empty());
  EXPECT_TRUE(c->Editor().Modified());
  ASSERT_FALSE(f.Dialogs.Shown.empty());
  EXPECT_TRUE(f.Dialogs.Shown.back().startsWith("error: "));
}

// Runs `f` with files limited to `bytes`, so a write fails part-way, for root as well.
template <class F>
auto WithFileSizeLimit(rlim_t bytes, F&& f) {
  // The old limit and SIGXFSZ handler are kept so that both are restored once f returns.
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of the program
  rlimit limited = old;
  // Only the soft limit is lowered and rlim_max is kept, so the later setrlimit may raise it again
  // without privilege.
  limited.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limited);
  auto result = f();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  return result;
}

TEST(Shell, SavesThatFailPartWayKeepThePreviousFile) {
  TShellFixture f;
  std::string text;
  // 400 lines of 39 bytes make 15600 bytes, well over the 4096-byte limit, so each save is cut off
  // part-way.
  for (int i = 0; i < 400; ++i) text += "A line of the document that is saved.\r\n";
  WriteFile(f.Dir / "big.txt", text);
  f.Dialogs.OpenNames = {f.Path("big.txt")};
  f.Frame->FileOpen();
  TfrmChild* c = f.Frame->ActiveChild();
  ASSERT_NE(c, nullptr);
  WriteFile(f.Dir / "old.rtf", "previous rtf");
  WriteFile(f.Dir / "old.ert", "previous ert");
  struct Case {
    const char* target;  // nullptr: Save at once to the remembered name
    bool encrypted;
  } cases[] = {{nullptr, false}, {"old.rtf", false}, {"old.ert", true}};
  for (const Case& k : cases) {
    const fs::path target = f.Dir / (k.target ? k.target : "big.txt");
    const std::string before = ReadFile(target);
    c->Editor().SetModified(true);
    if (k.target) f.Dialogs.SaveNames = {f.Path(k.target)};
    if (k.encrypted) f.Dialogs.KeyPhrases = {QString("k")};
    // The pointer converts to bool: nullptr asks for a plain Save, any name for Save as.
    const bool saved = WithFileSizeLimit(4096, [&] { return f.Frame->SaveDocument(k.target); });
    EXPECT_FALSE(saved) << target;
    EXPECT_EQ(ReadFile(target), before) << target;
    EXPECT_TRUE(f.Dialogs.Shown.back().startsWith("error: ")) << target;
    EXPECT_EQ(c->Caption(), "big.txt") << target;
    EXPECT_EQ(c->Editor().FileName(), f.Dir / "big.txt") << target;
    EXPECT_TRUE(c->Editor().Modified()) << target;
  }
  // No temporary file is left behind.
  std::vector<std::string> names;
  // Only regular files are listed, so a temporary file from a broken save would show up here as an
  // extra name.
  for (const auto& e : fs::directory_iterator(f.Dir))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"big.txt", "old.ert", "old.rtf"}));
}

TEST(Shell, EncryptedRoundTripThroughTheShell) {
  TShellFixture f;
  WriteFile(f.Dir / "plain.rtf", test::kHelloRtf);
  f.Dialogs.OpenNames = {f.Path("plain.rtf")};
  f.Frame->FileOpen();
  TfrmChild* c = f.Frame->ActiveChild();
  // The RTF the editor would write is kept, to be compared byte for byte with what decryption
  // gives back.
  const std::string rtf = c->Editor().SaveToRtf();
  c->Editor().SetModified(true);

  f.Dialogs.SaveNames = {f.Path("secret.ert")};
  // The phrase contains a non-ASCII letter, so saving and opening must turn the same phrase into
  // the same key.
  f.Dialogs.KeyPhrases = {QString("K\u00e9y phrase")};
  ASSERT_TRUE(f.Frame->SaveDocument(true));
  EXPECT_EQ(f.Dialogs.Shown.back(), "info: File successfully encrypted!");
  // The window keeps its name, file and flag: a later Save asks again.
  EXPECT_EQ(c->Caption(), "plain.rtf");
  // The encrypted save does not take over secret.ert: caption, file name and modified flag stay
  // those of plain.rtf.
  EXPECT_TRUE(c->Editor().Modified());
  const std::string ert = ReadFile(f.Dir / "secret.ert");
  // The encrypted file is exactly as long as the RTF, and the word "Hello" does not appear in it.
  EXPECT_EQ(ert.size(), rtf.size());
  EXPECT_EQ(ert.find("Hello"), std::string::npos);
  // Save as notes.txt after the encrypted save writes plain text.
  f.Dialogs.SaveNames = {f.Path("notes.txt")};
  ASSERT_TRUE(f.Frame->SaveDocument(true));
  EXPECT_TRUE(ReadFile(f.Dir / "notes.txt").starts_with("Hello shell world"));
  EXPECT_EQ(c->Caption(), "notes.txt");

  // Right phrase: the same RTF, byte for byte.
  f.Dialogs.OpenNames = {f.Path("secret.ert")};
  f.Dialogs.KeyPhrases = {QString("K\u00e9y phrase")};
  f.Frame->FileOpen();
  TfrmChild* opened = f.Frame->ActiveChild();
  ASSERT_NE(opened, c);
  EXPECT_EQ(f.Dialogs.Shown.back(), "info: File successfully decrypted!");
  EXPECT_EQ(opened->Caption(), "secret.ert");
  // The decrypted window is captioned after the file but has no file name, so a Save has to ask
  // for one.
  EXPECT_TRUE(opened->Editor().FileName().empty());
  EXPECT_EQ(opened->Editor().SaveToRtf(), rtf);

  // Wrong phrase: an error, nothing loaded, the window stays.
  f.Dialogs.OpenNames = {f.Path("secret.ert")};
  f.Dialogs.KeyPhrases = {QString("wrong")};
  f.Frame->FileOpen();
  EXPECT_EQ(f.Dialogs.Shown.back(), "error: File I/O error! Decryption failed");
  // Three windows: the one saved as notes.txt, the decrypted one, and the empty one left by the
  // wrong phrase.
  EXPECT_EQ(f.Frame->ListWindows.size(), 3u);
  EXPECT_TRUE(f.Frame->ActiveChild()->Editor().Document().IsEmpty());

  // Cancelled key phrase: no new window.
  f.Dialogs.OpenNames = {f.Path("secret.ert")};
  f.Frame->FileOpen();
  TShellFixture::Flush();
  // No phrase is queued, so the prompt counts as cancelled and no window is added.
  EXPECT_EQ(f.Frame->ListWindows.size(), 3u);
}

// Two failing encrypted saves, into a missing folder and into a write-protected one; both report
// the same error, and old.ert keeps its bytes.
TEST(Shell, EncryptedSaveFailureKeepsTheOldFile) {
  TShellFixture f;
  f.Frame->FileNew();
  f.Dialogs.SaveNames = {f.Path("no-such-folder/x.ert")};
  f.Dialogs.KeyPhrases = {QString("k")};
  EXPECT_FALSE(f.Frame->SaveDocument(true));
  EXPECT_EQ(f.Dialogs.Shown.back(), "error: File I/O error! Encryption failed");
  // Root ignores folder permissions, so the second half could not fail for root and is skipped.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  WriteFile(f.Dir / "old.ert", "previous");
  fs::permissions(f.Dir, fs::perms::owner_write, fs::perm_options::remove);
  f.Dialogs.SaveNames = {f.Path("old.ert")};
  f.Dialogs.KeyPhrases = {QString("k")};
  const bool saved = f.Frame->SaveDocument(true);
  // Write permission is restored before the checks, so a failed expectation cannot leave the
  // folder read-only.
  fs::permissions(f.Dir, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_FALSE(saved);
  EXPECT_EQ(f.Dialogs.Shown.back(), "error: File I/O error! Encryption failed");
  EXPECT_EQ(ReadFile(f.Dir / "old.ert"), "previous");
}

// Each FileClose on the modified window asks the save question; Confirms supplies the answers in
// order.
TEST(Shell, CloseQuestionAnswers) {
  TShellFixture f;
  f.Frame->FileNew();
  TfrmChild* c = f.Frame->ActiveChild();
  c->Editor().SetModified(true);

  f.Dialogs.Confirms = {TMsgAnswer::Cancel};
  f.Frame->FileClose();
  TShellFixture::Flush();
  EXPECT_EQ(f.Frame->ListWindows.size(), 1u);
  EXPECT_EQ(f.Dialogs.Shown.back(),
            "confirm: Do you want to save latest changes to this document?");

  // Yes, then the save dialog is cancelled: the window stays.
  f.Dialogs.Confirms = {TMsgAnswer::Yes};
  f.Frame->FileClose();
  TShellFixture::Flush();
  EXPECT_EQ(f.Frame->ListWindows.size(), 1u);
  EXPECT_TRUE(c->Editor().Modified());

  // Yes and a name: saved, then closed, and listed as a recent file.
  f.Dialogs.Confirms = {TMsgAnswer::Yes};
  f.Dialogs.SaveNames = {f.Path("kept.rtf")};
  f.Frame->FileClose();
  TShellFixture::Flush();
  EXPECT_TRUE(f.Frame->ListWindows.empty());
  EXPECT_TRUE(fs::exists(f.Dir / "kept.rtf"));
  // The saved path becomes the only recent file once its window has closed.
  EXPECT_EQ(f.Frame->ListMRU.Items(), std::vector<std::string>{(f.Dir / "kept.rtf").string()});

  // No: closes without saving.
  f.Frame->FileNew();
  f.Frame->ActiveChild()->Editor().SetModified(true);
  f.Dialogs.Confirms = {TMsgAnswer::No};
  const int saves = f.Dialogs.SaveDialogs;
  f.Frame->FileClose();
  TShellFixture::Flush();
  EXPECT_TRUE(f.Frame->ListWindows.empty());
  EXPECT_EQ(f.Dialogs.SaveDialogs, saves);
}

// Three modified windows: exit asks about each in turn. Cancel on the second stops the whole
// close, so the third is never asked, and the first, answered No, keeps its flag and is not
// approved.
TEST(Shell, CancelledExitKeepsEveryWindowAndFlag) {
  TShellFixture f;
  for (int i = 0; i < 3; ++i) {
    f.Frame->FileNew();
    f.Frame->ActiveChild()->Editor().SetModified(true);
  }
  f.Dialogs.Confirms = {TMsgAnswer::No, TMsgAnswer::Cancel};
  EXPECT_FALSE(f.Frame->close());
  EXPECT_EQ(f.Dialogs.Shown.size(), 2u);  // asked about the first two only
  ASSERT_EQ(f.Frame->ListWindows.size(), 3u);
  for (TfrmChild* c : f.Frame->Children()) {
    EXPECT_TRUE(c->Editor().Modified()) << c->Caption().toStdString();
    EXPECT_FALSE(c->CloseApproved);
  }

  f.Dialogs.Shown.clear();
  // Three No answers close every window, with exactly one question each.
  f.Dialogs.Confirms = {TMsgAnswer::No, TMsgAnswer::No, TMsgAnswer::No};
  EXPECT_TRUE(f.Frame->close());
  TShellFixture::Flush();
  EXPECT_EQ(f.Dialogs.Shown.size(), 3u);  // no further questions while closing
  EXPECT_TRUE(f.Frame->ListWindows.empty());
}

TEST(Shell, RecentFilesSurviveARestart) {
  TShellFixture f;
  WriteFile(f.Dir / "one.rtf", test::kHelloRtf);
  WriteFile(f.Dir / "two.txt", "two");
  for (const char* name : {"one.rtf", "two.txt"}) {
    f.Dialogs.OpenNames = {f.Path(name)};
    f.Frame->FileOpen();
  }
  EXPECT_TRUE(f.Frame->close());
  TShellFixture::Flush();
  // Closed in creation order: two.txt was closed last and comes first.
  const std::vector<std::string> expected = {(f.Dir / "two.txt").string(),
                                             (f.Dir / "one.rtf").string()};
  EXPECT_EQ(f.Settings.RecentFiles(), expected);
  // Closing the frame also writes toolbars.ini into the config folder.
  EXPECT_TRUE(fs::exists(f.ConfigDir / "toolbars.ini"));

  // A second frame on the same settings, dialogs, converters and config folder stands for the
  // restarted program.
  TfrmMain again(f.Settings, f.Dialogs, f.Converters, f.ConfigDir);
  EXPECT_EQ(again.ListMRU.Items(), expected);
  again.OpenRecent(QString::fromStdString(expected[1]));
  ASSERT_NE(again.ActiveChild(), nullptr);
  EXPECT_EQ(again.ActiveChild()->Caption(), "one.rtf");
  EXPECT_EQ(again.ActiveChild()->Editor().FileName(), fs::path(expected[1]));

  fs::remove(expected[0]);
  // A recent file that no longer exists gives "File not found" under the caption "Open" and stays
  // in the list.
  again.OpenRecent(QString::fromStdString(expected[0]));
  EXPECT_EQ(f.Dialogs.Shown.back(),
            "error: " + QString::fromStdString(expected[0]) + "\n\rFile not found.");
  EXPECT_EQ(f.Dialogs.ErrorCaptions.back(), "Open");
  EXPECT_EQ(again.ListMRU.Items(), expected);
  for (TfrmChild* c : again.Children()) c->CloseApproved = true;
}

TEST(Shell, ForeignFormatsGoThroughTheConverters) {
  TShellFixture f;
  // Entries are tried in order for a .doc: the first has a false flag and no RTF, the second gives
  // kHelloRtf.
  f.Converters.Entries = {
      {{"Broken", {"doc"}}, false, ""},
      {{"Word documents", {"doc", "docx"}}, true, test::kHelloRtf},
  };
  WriteFile(f.Dir / "report.doc", "not really a doc");
  f.Dialogs.OpenNames = {f.Path("report.doc")};
  f.Frame->FileOpen();
  // Converter filters sit between the native RTF and TXT entries and the encrypted and all-files
  // ones, and several extensions are joined with ";".
  EXPECT_EQ(f.Dialogs.OpenFilters.back(),
            "Richtext document (*.rtf)|*.rtf|ANSI text (*.txt)|*.txt|Broken (*.doc)|*.doc|Word "
            "documents (*.doc;*.docx)|*.doc;*.docx|Encrypted richtext (*.ert)|*.ert|All files "
            "(*.*)|*.*");
  EXPECT_EQ(f.Converters.Calls, (std::vector<std::string>{"Broken", "Word documents"}));
  TfrmChild* c = f.Frame->ActiveChild();
  EXPECT_NE(PlainText(c).find("Hello shell world"), std::string::npos);
  EXPECT_TRUE(f.Dialogs.Shown.empty());  // the failing converter's message is not shown
  // Not a native extension: Save asks for a name.
  f.Frame->SaveDocument(false);
  EXPECT_EQ(f.Dialogs.SaveDialogs, 1);

  // No converter for the extension: an empty window with the remembered path, no message.
  WriteFile(f.Dir / "x.xyz", "data");
  f.Dialogs.OpenNames = {f.Path("x.xyz")};
  f.Frame->FileOpen();
  EXPECT_EQ(f.Frame->ActiveChild()->Caption(), "x.xyz");
  EXPECT_EQ(f.Frame->ActiveChild()->Editor().FileName(), f.Dir / "x.xyz");
  EXPECT_TRUE(f.Dialogs.Shown.empty());
}

TEST(Shell, ShowStepChecksTheVersionAndOpensTheCommandLineFile) {
  TShellFixture f;
  WriteFile(f.Dir / "a.rtf", test::kHelloRtf);
  // Option 1 with DontAsk set is the answer the version dialog double will give.
  f.Dialogs.NewVersionOption = 1;
  f.Dialogs.NewVersionDontAsk = true;
  // "OPEN" and a path open the file; the "open" below shows that case does not matter, and a path
  // alone opens nothing.
  f.Frame->SetCommandLine({"OPEN", f.Path("a.rtf")});
  f.Frame->StandardBar->removeAction(f.Frame->acFileSave);
  f.Frame->RunShowStep();
  // Option 1 puts the toolbars back as built.
  EXPECT_TRUE(f.Frame->StandardBar->actions().contains(f.Frame->acFileSave));
  // A fresh start: the version write creates the file, so the dialog is offered.
  EXPECT_EQ(f.Dialogs.NewVersionShown, 1);
  // After the show step the stored version is the program's own version string.
  EXPECT_EQ(QString::fromStdString(f.Settings.Version()), TfrmMain::GetVersionString({}));
  EXPECT_EQ(f.Settings.NewVersionOption(), 1);
  EXPECT_TRUE(f.Settings.NewVersionDontAsk());
  ASSERT_NE(f.Frame->ActiveChild(), nullptr);
  EXPECT_EQ(f.Frame->ActiveChild()->Caption(), "a.rtf");
  EXPECT_FALSE(f.Frame->ActiveChild()->Editor().Modified());

  // A path alone opens nothing; the same version asks nothing.
  TfrmMain again(f.Settings, f.Dialogs, f.Converters, f.ConfigDir);
  again.SetCommandLine({f.Path("a.rtf")});
  again.RunShowStep();
  EXPECT_EQ(f.Dialogs.NewVersionShown, 1);
  EXPECT_TRUE(again.ListWindows.empty());

  // A name relative to the starting folder is remembered with its full path.
  const fs::path started = fs::current_path();
  // The working folder is changed only while the frame starts and is restored before any assertion
  // can end the test.
  fs::current_path(f.Dir);
  TfrmMain relative(f.Settings, f.Dialogs, f.Converters, f.ConfigDir);
  relative.SetCommandLine({"open", "a.rtf"});
  relative.RunShowStep();
  fs::current_path(started);
  ASSERT_NE(relative.ActiveChild(), nullptr);
  EXPECT_EQ(relative.ActiveChild()->Caption(), "a.rtf");
  const fs::path remembered = relative.ActiveChild()->Editor().FileName();
  EXPECT_TRUE(remembered.is_absolute()) << remembered;
  // fs::equivalent compares the files themselves, so the two paths need not be spelled the same.
  EXPECT_TRUE(fs::equivalent(remembered, f.Dir / "a.rtf")) << remembered;
}

TEST(Shell, NewWindowsTakeTheEditorSettingsAndTypingMarksThemModified) {
  TShellFixture f;
  TEditorSettings ed;
  ed.DefaultFontSize = 14;
  ed.DefaultFontBold = true;
  ed.Scrollbars = 2;
  ed.Wordwrap = true;
  f.Settings.SetEditor(ed);
  f.Frame->FileNew();
  // The new window takes its font size, bold, scroll bars and word wrap from the editor settings,
  // and the Word wrap command is checked to match.
  TfrmChild* c = f.Frame->ActiveChild();
  auto& host = static_cast<TRichTextEditorHost&>(c->Editor());
  EXPECT_EQ(host.Document().CurAttr.Size, 14);
  EXPECT_TRUE(host.Document().CurAttr.Has(afsBold));
  EXPECT_EQ(host.Control().horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_TRUE(c->Editor().WordWrap());
  EXPECT_TRUE(f.Frame->acViewWordWrap->isChecked());
  EXPECT_FALSE(c->Editor().Modified());
  host.Control().InputString(U"typed words here");
  host.Control().FlushTyping();
  EXPECT_TRUE(c->Editor().Modified());
  EXPECT_EQ(f.Frame->StatusPanels[3]->text(), "Modified");
  // "typed words here" counts as three words, and panel 3 shows "Modified" until the next Save.
  EXPECT_EQ(f.Frame->StatusPanels[4]->text(), "Wordcount 3");
  // "\r" starts a new paragraph, so the caret ends in the third paragraph after "xy", at column 3
  // counting from 1.
  host.Control().InputString(U"\rsecond\rxy");
  host.Control().FlushTyping();
  // Lines are counted from the page's first line (word wrap may break the first paragraph).
  const TParagraph* first = host.Document().Body().First();
  // On a single page the caret's line is the wrapped lines of the first two paragraphs plus one: 1
  // + 1 + 1 = 3 when nothing wraps.
  const int lines = first->LineCount() + first->Next()->LineCount() + 1;
  EXPECT_EQ(f.Frame->StatusPanels[0]->text(), QString("Ln %1, Col 3").arg(lines));
  EXPECT_EQ(f.Frame->StatusPanels[1]->text(), "Page 1 of 1");
  // The typed text is what Save writes.
  f.Dialogs.SaveNames = {f.Path("typed.txt")};
  ASSERT_TRUE(f.Frame->SaveDocument(false));
  // The .txt writer ends each paragraph with "\r\n".
  EXPECT_NE(ReadFile(f.Dir / "typed.txt").find("typed words here\r\nsecond"), std::string::npos);
  EXPECT_EQ(f.Frame->StatusPanels[3]->text(), "");
}

TEST(Shell, InsertFileGoesInAtTheCaretAndStartWithNewDoc) {
  TShellFixture f;
  // StartWithNewDoc makes the show step open Noname1 by itself.
  f.Settings.SetStartWithNewDoc(true);
  f.Settings.SetNewVersionDontAsk(true);
  f.Frame->RunShowStep();
  ASSERT_EQ(f.Captions(), std::vector<QString>{"Noname1"});
  TfrmChild* c = f.Frame->ActiveChild();
  auto& host = static_cast<TRichTextEditorHost&>(c->Editor());
  host.Control().InputString(U"Before ");
  host.Control().FlushTyping();
  WriteFile(f.Dir / "part.txt", "inserted text");
  f.Dialogs.OpenNames = {f.Path("part.txt")};
  // InsertFile reads part.txt into the active window at the caret, after "Before ", and opens no
  // new window.
  f.Frame->InsertFile();
  const std::string text = PlainText(c);
  EXPECT_NE(text.find("Before"), std::string::npos) << text;
  EXPECT_NE(text.find("inserted text"), std::string::npos) << text;
  EXPECT_EQ(f.Captions(), std::vector<QString>{"Noname1"});
  // A missing file reports an error and changes nothing.
  f.Dialogs.OpenNames = {f.Path("gone.txt")};
  f.Frame->InsertFile();
  EXPECT_TRUE(f.Dialogs.Shown.back().startsWith("error: "));
  // The failed insert leaves the text exactly as it was.
  EXPECT_EQ(PlainText(c), text);
}

TEST(Shell, VersionText) {
  test::QtTestApp();
  // /bin/sh gives the fallback text, while an empty path gives a text that includes " (Build ".
  EXPECT_EQ(TfrmMain::GetVersionString("/bin/sh"), "No version specification");
  EXPECT_TRUE(TfrmMain::GetVersionString("").contains(" (Build "));
}

}  // namespace
}  // namespace lumaro
