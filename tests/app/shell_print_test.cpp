// The frame's Print and Save as PDF commands: their actions, the Save as PDF dialog's
// start values and warnings, the export it runs, and a print run through Qt Print
// Support into a PDF file, compared page by page with the document.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QToolBar>

#include "ShellTestSupport.h"
#include "app/pdfexport.h"
#include "layout/WPRtfPA.h"

namespace lumaro {
namespace {

using test::TShellFixture;

// Reads a command's standard output in 4096-byte chunks until EOF. It returns whatever was read,
// which is empty if popen fails, and ignores the exit status.
std::string Capture(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

bool HavePoppler() {
  // pdftotext -v exits with 0 only when it can be run, and its output is discarded.
  return std::system("pdftotext -v >/dev/null 2>&1") == 0;
}

// Opens a two-page letter in a new window.
void OpenLetter(TShellFixture& f) {
  // The \page control word puts "Kind regards" on a second page.
  test::WriteFile(f.Dir / "letter.rtf",
                  "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 Dear reader,\\par\\page "
                  "Kind regards\\par}");
  f.Dialogs.OpenNames.push_back(f.Path("letter.rtf"));
  f.Frame->FileOpen();
  // Inside this helper, ASSERT_NE returns only from OpenLetter, and the calling test keeps running
  // after the failure.
  ASSERT_NE(f.Frame->ActiveChild(), nullptr);
}

TEST(ShellPrint, DialogChoicesBecomeExportOptions) {
  struct Case {
    int compression;
    TWPPDFCompression want;
    bool fast;
  } cases[] = {{0, wpCompressNone, false},
               {1, wpCompressRunlength, false},
               {2, wpCompressFlate, false},
               {3, wpCompressFlate, true}};
  for (const Case& c : cases) {
    TPdfSettings s;
    s.Compression = c.compression;
    const TWPPDFOptions o = PdfOptionsFrom(s, "", "");
    EXPECT_EQ(o.Compression, c.want) << c.compression;
    EXPECT_EQ(o.FastCompress, c.fast) << c.compression;
  }
  TPdfSettings s;
  s.Encrypt = true;
  s.Enables = 1 | 2 | 4 | 8;
  // With all four enable bits set, all four permissions follow file encryption. Bit 2 alone gives
  // copying only.
  EXPECT_EQ(PdfOptionsFrom(s, "o", "u").Encryption,
            wpEncryptFile | wpEnablePrinting | wpEnableCopying | wpEnableChanging | wpEnableForms);
  s.Enables = 2;
  EXPECT_EQ(PdfOptionsFrom(s, "o", "u").Encryption, wpEncryptFile | wpEnableCopying);
  // The proposal swaps the extension for ".pdf", and an empty name proposes nothing.
  EXPECT_EQ(ProposedPdfName("/home/a/report.rtf"), "/home/a/report.pdf");
  EXPECT_TRUE(ProposedPdfName("").isEmpty());
}

TEST(ShellPrint, CommandsFollowTheDocumentRule) {
  TShellFixture f;
  f.Frame->UpdateActions();
  EXPECT_FALSE(f.Frame->acFilePrint->isEnabled());
  EXPECT_FALSE(f.Frame->acFileSaveAsPDF->isEnabled());
  f.Frame->FileNew();
  f.Frame->UpdateActions();
  EXPECT_TRUE(f.Frame->acFilePrint->isEnabled());
  EXPECT_EQ(f.Frame->acFilePrint->shortcut(), QKeySequence("Ctrl+P"));
  EXPECT_EQ(f.Frame->acFileSaveAsPDF->text(), "Save as P&DF...");
  EXPECT_TRUE(f.Frame->StandardBar->actions().contains(f.Frame->acFilePrint));
}

TEST(ShellPrint, SaveAsPdfStartsFromTheStoredChoicesAndNeverStoresPasswords) {
  TShellFixture f;
  OpenLetter(f);
  bool shown = false;
  f.Dialogs.OnPdfExport = [&](TfrmPDFExport& d) {
    shown = true;
    // The document's name with ".pdf"; with no [PDF] section the documented defaults.
    EXPECT_EQ(d.FileName(), f.Path("letter.pdf"));
    // With no [PDF] section the dialog starts from these values. The encrypt box is unticked, and
    // the notes label warns about ASCII85.
    EXPECT_EQ(d.grpCompression->checkedId(), 2);
    EXPECT_EQ(d.grpEncoding->checkedId(), 1);
    EXPECT_EQ(d.cmbShowMode->currentText(), "Thumbnails");
    EXPECT_TRUE(d.chkCreateThumbs->isChecked());
    EXPECT_EQ(d.cmbFontsMode->currentIndex(), 0);
    EXPECT_EQ(d.cmbJpegQuality->currentText(), "50%");
    EXPECT_FALSE(d.chkEncrypt->isChecked());
    EXPECT_FALSE(d.lblNotes->text().isEmpty()) << "ASCII85 cannot be honoured and says so";

    d.edTitle->setText("Letter");
    d.chkEncrypt->setChecked(true);
    d.edUserPW->setText("reader");
    d.edOwnerPW->setText("owner");
    d.chkPrint->setChecked(true);
    // Set default stores the current choices, title and encryption included. The two passwords
    // must not appear anywhere in lumaro.ini.
    d.OnSetDefault(d.Choices());  // "Set default"
    return true;
  };
  f.Frame->FileSaveAsPdf();
  ASSERT_TRUE(shown);
  EXPECT_EQ(test::ReadFile(f.Dir / "letter.pdf").substr(0, 5), "%PDF-");
  const std::string ini = test::ReadFile(f.ConfigDir / "lumaro.ini");
  EXPECT_NE(ini.find("Title=Letter"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("reader"), std::string::npos) << "a password was stored";
  EXPECT_EQ(ini.find("owner"), std::string::npos) << "a password was stored";
  // A successful export shows no message box.
  EXPECT_TRUE(f.Dialogs.Shown.empty());
  if (HavePoppler()) {
    // pdftotext opens the encrypted file with the user password and must find the second page's
    // text.
    EXPECT_NE(Capture("pdftotext -upw reader '" + (f.Dir / "letter.pdf").string() + "' -")
                  .find("Kind regards"),
              std::string::npos);
  }
}

TEST(ShellPrint, SaveAsPdfWarnsOfAnEmptyNameAndReportsFailures) {
  TShellFixture f;
  f.Frame->FileNew();
  f.Dialogs.OnPdfExport = [&](TfrmPDFExport& d) {
    EXPECT_TRUE(d.FileName().isEmpty()) << "an untitled document proposes nothing";
    // Accepting with an empty name shows a warning and leaves the dialog open. The hook then fills
    // in a path inside a folder that does not exist.
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Rejected) << "the dialog stays open";
    d.edFilename->setText(f.Path("missing-folder/out.pdf"));
    return true;
  };
  f.Frame->FileSaveAsPdf();
  // Exactly two messages appear in order: the warning for the empty name, then the error from the
  // failed export.
  ASSERT_EQ(f.Dialogs.Shown.size(), 2u);
  EXPECT_EQ(f.Dialogs.Shown[0], "warning: Please enter a valid filename!");
  EXPECT_TRUE(f.Dialogs.Shown[1].startsWith("error: ")) << f.Dialogs.Shown[1].toStdString();
  // The failed export does not create the missing folder.
  EXPECT_FALSE(std::filesystem::exists(f.Dir / "missing-folder"));
}

// Qt Print Support prints into a PDF file here: the pages that reach the printer are
// the document's pages, on the document's paper.
TEST(ShellPrint, PrintSendsTheDocumentsPages) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  TShellFixture f;
  OpenLetter(f);
  const std::filesystem::path out = f.Dir / "printed.pdf";
  int offered = 0;
  // The hook receives the page count offered to the print dialog and redirects the printer into a
  // PDF file.
  f.Dialogs.OnPrint = [&](QPrinter& printer, int pages) {
    offered = pages;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(out.string()));
    return true;
  };
  f.Frame->acFilePrint->trigger();
  EXPECT_EQ(offered, 2);
  ASSERT_TRUE(std::filesystem::exists(out));
  const std::string info = Capture("pdfinfo '" + out.string() + "'");
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  // 612 x 792 points is US Letter.
  EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;
  // The printer's text is outlines, so each page is looked at as a picture: the first
  // holds one short line, the second one too, both near the top.
  for (int page = 1; page <= 2; ++page) {
    // Without an output name, pdftoppm writes the page to standard output as a binary grey PGM at
    // 20 dpi.
    const std::string pgm = Capture("pdftoppm -r 20 -gray -f " + std::to_string(page) + " -l " +
                                    std::to_string(page) + " '" + out.string() + "'");
    int w = 0, h = 0, max = 0, used = 0;
    // %n is not counted in the return value, so 3 means width, height and maximum were all read.
    // used holds the header length.
    ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &w, &h, &max, &used), 3);
    int inkTop = 0, inkBottom = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (static_cast<unsigned char>(pgm[static_cast<size_t>(used + 1 + y * w + x)]) < 160)
          ++(y < h / 4 ? inkTop : inkBottom);
    EXPECT_GT(inkTop, 0) << "page " << page;
    EXPECT_EQ(inkBottom, 0) << "page " << page;
  }
  EXPECT_TRUE(f.Dialogs.Shown.empty());
}

}  // namespace
}  // namespace lumaro
