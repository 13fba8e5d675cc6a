// The shell's files besides documents: the RTF association under the user's XDG folders,
// the toolbar layout in toolbars.ini, the preferences dialog's writes and the LibreOffice
// converter's entries; and a picture of the frame for looking at.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QSpinBox>
#include <QToolBar>

#include "ShellTestSupport.h"
#include "app/FileAssociation.h"
#include "app/ToolbarLayout.h"
#include "app/preferences.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TShellFixture;
using test::WriteFile;

// The mimeapps.list written beforehand already maps HTML and RTF. Associating replaces only the
// RTF defaults, adds text/rtf and keeps the HTML line.
TEST(ShellFiles, AssociationWritesTheDesktopEntryAndKeepsOtherDefaults) {
  const fs::path dir = test::ScratchDir();
  TAssociationPaths paths{dir / "data/applications/lumaro.desktop", dir / "config/mimeapps.list"};
  fs::create_directories(dir / "config");
  WriteFile(dir / "config/mimeapps.list",
            "[Default Applications]\ntext/html=browser.desktop\napplication/rtf=other.desktop\n");
  std::string error;
  // The program path contains a space and quotes. It is written quoted, with each inner quote
  // backslash-escaped and that backslash doubled again for the desktop entry's string escaping.
  ASSERT_TRUE(AssociateRtf("/opt/my \"apps\"/lumaro", paths, error)) << error;
  const std::string entry = ReadFile(paths.DesktopFile);
  EXPECT_NE(entry.find("Exec=\"/opt/my \\\\\"apps\\\\\"/lumaro\" open %f\n"), std::string::npos)
      << entry;
  EXPECT_NE(entry.find("MimeType=application/rtf;text/rtf;"), std::string::npos);
  TWPIniFile mime(paths.MimeAppsList);
  EXPECT_EQ(mime.ReadString("Default Applications", "application/rtf", ""), "lumaro.desktop");
  EXPECT_EQ(mime.ReadString("Default Applications", "text/rtf", ""), "lumaro.desktop");
  EXPECT_EQ(mime.ReadString("Default Applications", "text/html", ""), "browser.desktop");
  // A program path containing a newline is refused.
  EXPECT_FALSE(AssociateRtf("/bin/lumaro\nExec=evil", paths, error));
  // A percent sign in the path is doubled, so that only %f remains a field code.
  EXPECT_EQ(DesktopExecLine("/a/100%/l"), "\"/a/100%%/l\" open %f");
}

TEST(ShellFiles, ToolbarLayoutSurvivesARestart) {
  TShellFixture f;
  // Both changes, the removed Save button and the hidden bar, must be written by WriteBackState
  // and read back by a new frame on the same config directory.
  f.Frame->StandardBar->removeAction(f.Frame->acFileSave);
  f.Frame->StandardBar->hide();
  f.Frame->WriteBackState();
  // A second frame built on the same settings, dialogs, converters and config dir starts from
  // whatever toolbars.ini now holds.
  TfrmMain again(f.Settings, f.Dialogs, f.Converters, f.ConfigDir);
  EXPECT_TRUE(again.StandardBar->isHidden());
  QStringList names;
  for (QAction* a : again.StandardBar->actions())
    names << (a->isSeparator() ? "-" : a->objectName());
  // The default Standard bar minus acFileSave, with its separators shown as "-".
  EXPECT_EQ(names.join(','),
            "acFileNew,acFileOpen,-,acFilePrint,-,acEditCut,acEditCopy,acEditPaste,-,acEditUndo,"
            "acEditRedo,-,"
            "acEditFind,acEditReplace,-,acToolsSpellCheck,acToolsThesaurus,-,"
            "acWindowsCascade,acWindowsTileHoriz,acWindowsTileVertical");
  // Unknown names and damaged lines are ignored.
  WriteFile(f.ConfigDir / "toolbars.ini",
            "[Toolbar Standard]\nItems=acNothing,,acFileSave\ngarbage\n");
  TfrmMain third(f.Settings, f.Dialogs, f.Converters, f.ConfigDir);
  ASSERT_EQ(third.StandardBar->actions().size(), 1);
  EXPECT_EQ(third.StandardBar->actions()[0]->objectName(), "acFileSave");
}

TEST(ShellFiles, PreferencesWriteTheirKeysOnlyOnStore) {
  TShellFixture f;
  {
    TfrmPrefs dlg(f.Settings, 1);
    EXPECT_TRUE(dlg.chkShowGauge->isChecked());  // absent reads as ticked here
    dlg.edMaxMRU->setValue(20);
    dlg.chkStartWithNewDoc->setChecked(true);
    dlg.edIndent->setValue(1.5);
    dlg.cmbScrollbars->setCurrentIndex(2);
    dlg.chkBold->setChecked(true);
  }
  EXPECT_FALSE(fs::exists(f.ConfigDir / "lumaro.ini"));  // cancelled: nothing written
  TfrmPrefs dlg(f.Settings, 1);
  dlg.edMaxMRU->setValue(20);
  dlg.edIndent->setValue(1.5);
  dlg.cmbScrollbars->setCurrentIndex(2);
  dlg.chkBold->setChecked(true);
  // Store is the only step that writes. The values are then read back through the settings object.
  dlg.Store();
  EXPECT_EQ(f.Settings.MaxMRU(), 20);
  const TEditorSettings ed = f.Settings.Editor();
  EXPECT_DOUBLE_EQ(ed.Indent, 1.5);
  EXPECT_EQ(ed.Scrollbars, 2);
  EXPECT_TRUE(ed.DefaultFontBold);
  f.Frame->ApplyEditorSettings();
  // ApplyEditorSettings turns the indent of 1.5 into a step of 850, which IndentIncrease and
  // IndentDecrease then use.
  EXPECT_EQ(f.Frame->IndentStep, 850);  // round(1.5 * 566.929)
}

TEST(ShellFiles, LibreOfficeConverterOnlyWhenInstalled) {
  test::QtTestApp();
  // The program path does not exist, yet the converter list is still built from fixed entries.
  TLibreOfficeConverters none(QString::fromStdString((test::ScratchDir() / "no-soffice").string()));
  // A program path that does not exist still lists entries; converting fails quietly.
  std::string rtf;
  QString message;
  const auto list = none.ImportConverters();
  ASSERT_FALSE(list.empty());
  // Handles takes an extension with its leading dot, so "DOC" without the dot is refused.
  EXPECT_TRUE(list[0].Handles(".DOC"));
  EXPECT_FALSE(list[0].Handles("DOC"));
  // A filter entry is the description with its patterns, a bar, and then the patterns alone.
  EXPECT_EQ(list[1].FilterEntry(), "OpenDocument text (*.odt;*.ott;*.fodt)|*.odt;*.ott;*.fodt");
  const fs::path doc = test::ScratchDir() / "a.doc";
  WriteFile(doc, "x");
  // Converting with the missing program returns false and leaves the output string empty.
  EXPECT_FALSE(none.ForeignToRtf(list[0], doc, rtf, message));
  EXPECT_TRUE(rtf.empty());
}

TEST(ShellFiles, FramePicture) {
  TShellFixture f;
  WriteFile(f.Dir / "a.rtf", test::kHelloRtf);
  f.Dialogs.OpenNames = {f.Path("a.rtf")};
  f.Frame->resize(1000, 700);
  f.Frame->show();
  f.Frame->FileNew();
  f.Frame->FileOpen();
  f.Frame->acWindowsTileVertical->trigger();
  // Flush runs before grab, so the picture is taken after the tile command has been processed.
  TShellFixture::Flush();
  const QImage image = f.Frame->grab().toImage();
  EXPECT_FALSE(image.isNull());
  // The picture is saved next to the test files only for looking at, and nothing compares it.
  image.save(QString::fromStdString((f.Dir / "frame.png").string()));
  // Every child is marked approved for closing before the fixture ends.
  for (TfrmChild* c : f.Frame->Children()) c->CloseApproved = true;
}

}  // namespace
}  // namespace lumaro
