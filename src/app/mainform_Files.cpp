// The frame's file commands: New, Open, Save, Save as, Close, Insert file and the
// recent files, with encrypted documents and the import converters.
#include <QAction>
#include <QMdiSubWindow>
#include <QMenu>
#include <algorithm>

#include "app/AppDialogs.h"
#include "app/EncryptedDocument.h"
#include "app/TextConverters.h"
#include "app/child.h"
#include "app/mainform.h"
#include "app/mainform_Internal.h"
#include "model/WPRtfIO.h"

namespace lumaro {

namespace fs = std::filesystem;
using mainform::FileNamePart;
using mainform::ToPath;

namespace {

// Takes an upper-cased extension with its dot, as compared here; these four go straight to the
// editor, and every other one goes through the import converters.
bool IsNativeExtension(const std::string& upperExt) {
  return upperExt == ".RTF" || upperExt == ".TXT" || upperExt == ".HTM" || upperExt == ".HTML";
}

}  // namespace

// The counter only grows, so names stay distinct after windows close: the first two new documents
// are Noname1 and Noname2, and a third one after closing both is Noname3.
void TfrmMain::FileNew() {
  ++NonameCount;
  CreateChild(QString("Noname%1").arg(NonameCount));
}

// Entries are description|pattern pairs joined by '|'. Each import converter's entry goes between
// the base entries and the fixed encrypted and all-files entries, and with no converters the join
// is skipped so no empty pair appears.
QString TfrmMain::BuildOpenFilter() {
  QString filter = kBaseOpenFilter;
  QStringList entries;
  for (const TTextConverter& c : converters_.ImportConverters()) entries << c.FilterEntry();
  if (!entries.isEmpty()) filter += "|" + entries.join('|');
  filter += "|Encrypted richtext (*.ert)|*.ert|All files (*.*)|*.*";
  return filter;
}

void TfrmMain::LoadIntoWindow(TfrmChild* child, const fs::path& path, bool insert) {
  IEditorHost& ed = child->Editor();
  const std::string ext = UpperExtension(path);
  EnsureStandardFormats();
  if (IsNativeExtension(ext)) {
    ed.LoadFromFile(path);
    return;
  }
  // The first converter that handles the extension and converts without error wins, and a failing
  // one falls through to the next. If none succeeds, the window is left as it was and no error is
  // shown.
  const QString dotted = QString::fromStdString(ext);
  for (const TTextConverter& c : converters_.ImportConverters()) {
    if (!c.Handles(dotted)) continue;
    std::string rtf;
    QString message;  // collected, not shown
    if (!converters_.ForeignToRtf(c, path, rtf, message)) continue;
    // Only when opening is the document cleared first; when inserting, the existing document is
    // kept.
    if (!insert) ed.NewDocument();
    ed.LoadFromBytes(rtf, "converted.rtf");
    // The remembered name is the foreign file's own path, so a later Save asks for a name, because
    // that extension is not native.
    ed.SetFileName(path);
    return;
  }
}

void TfrmMain::ShowLoadResult(TfrmChild* child) {
  // A repaired or partly recovered document differs from its file: it stays modified,
  // so the user decides whether it goes over the file.
  const TWPLoadReport& report = child->Editor().LastLoad();
  // Any other outcome clears the flag, so a cleanly read file counts as unchanged.
  child->Editor().SetModified(report.Outcome == TWPLoadOutcome::Repaired ||
                              report.Outcome == TWPLoadOutcome::Recovered);
  child->ShowLoadNote(report);
}

void TfrmMain::FileOpen() {
  // The filter is rebuilt on each Open and kept, because Insert file reuses the last one built.
  openFilter_ = BuildOpenFilter();
  const QString chosen = dialogs_.OpenFileName(this, openFilter_);
  if (chosen.isEmpty()) return;
  const fs::path path = ToPath(chosen);
  // QPointer turns null if the window is deleted, so the error path touches the new window only
  // while it still exists.
  QPointer<TfrmChild> created;
  try {
    CreateChild(FileNamePart(path));
    created = ActiveChild();
    // An .ert file never goes through LoadIntoWindow. A cancelled key phrase closes the new window
    // again, and CloseApproved lets it close without a save question.
    if (UpperExtension(path) != ".ERT") {
      LoadIntoWindow(created, path, false);
      SetChildName(created, FileNamePart(path));
      ShowLoadResult(created);
      created->Editor().CaretToStart();
      created->Editor().SetFileName(path);
    } else if (!OpenEncrypted(created, path)) {
      created->CloseApproved = true;
      if (QMdiSubWindow* sw = SubWindowOf(created)) sw->close();
    }
    UpdateStatus();
  } catch (const std::exception&) {
    ReportError(kWrongConverter);
    if (created) {
      created->CloseApproved = true;
      created->Editor().SetFileName({});  // nothing was loaded: not a recent file
      if (QMdiSubWindow* sw = SubWindowOf(created)) sw->close();
    }
  }
}

// Returns false only when the key phrase dialog is cancelled, so a failed decryption keeps the
// window.
bool TfrmMain::OpenEncrypted(TfrmChild* child, const fs::path& path) {
  std::optional<QString> phrase = dialogs_.KeyPhrase(this);
  if (!phrase) return false;
  try {
    std::string rtf;
    {
      // The inner block ends the key and the phrase before the text reaches the editor; the
      // dialog's copy and the UTF-32 copy are overwritten with zeros as soon as the key exists.
      std::u32string text = phrase->toStdU32String();
      phrase->fill(QChar('\0'));
      TErtKeyPhrase key(text);
      std::fill(text.begin(), text.end(), U'\0');
      rtf = LoadEncryptedDocument(path, key.Bytes());
    }
    child->Editor().LoadFromBytes(rtf, "decrypted.rtf");
    // The decrypted RTF is zeroed once the editor holds it.
    std::fill(rtf.begin(), rtf.end(), '\0');
    dialogs_.Information(this, kDecrypted);
  } catch (const std::exception&) {
    // The window stays open and empty.
    ReportError(QString::fromUtf8(kErtDecryptionFailed.data(),
                                  static_cast<int>(kErtDecryptionFailed.size())));
  }
  return true;
}

// As in OpenEncrypted, the phrase copies are zeroed after the key is made. Success changes neither
// the modified flag nor the window's name, while a failed write reports the error and returns
// false.
bool TfrmMain::SaveEncrypted(TfrmChild* child, const fs::path& path) {
  std::optional<QString> phrase = dialogs_.KeyPhrase(this);
  if (!phrase) return false;
  try {
    std::u32string text = phrase->toStdU32String();
    phrase->fill(QChar('\0'));
    TErtKeyPhrase key(text);
    std::fill(text.begin(), text.end(), U'\0');
    std::string rtf = child->Editor().SaveToRtf();
    SaveEncryptedDocument(path, rtf, key.Bytes());
    std::fill(rtf.begin(), rtf.end(), '\0');
  } catch (const std::exception&) {
    ReportError(QString::fromUtf8(kErtEncryptionFailed.data(),
                                  static_cast<int>(kErtEncryptionFailed.size())));
    return false;
  }
  dialogs_.Information(this, kEncrypted);
  return true;
}

bool TfrmMain::SaveDocument(bool askForName) {
  TfrmChild* child = ActiveChild();
  if (!child) return false;
  IEditorHost& ed = child->Editor();
  // A name that is empty or only spaces and tabs counts as none. Without a request for a name,
  // only a remembered native name is saved to directly; an unnamed document, an .ert file or a
  // converted import such as a .doc file opens the Save dialog.
  const fs::path remembered = ed.FileName();
  const std::string rememberedText = remembered.string();
  const bool blank = rememberedText.find_first_not_of(" \t") == std::string::npos;
  try {
    EnsureStandardFormats();
    if (!askForName && !blank && IsNativeExtension(UpperExtension(remembered))) {
      ed.SaveToFile(remembered);
      ed.SetModified(false);
      UpdateStatus();
      return true;
    }
    const QString chosen = dialogs_.SaveFileName(this, kSaveFilter);
    if (chosen.isEmpty()) return false;
    const fs::path path = ToPath(chosen);
    // Encrypted saving returns its own result and does not rename the window.
    if (UpperExtension(path) == ".ERT") return SaveEncrypted(child, path);
    ed.SaveToFile(path);  // sets the remembered name only when the file was written
    SetChildName(child, FileNamePart(path));
    ed.SetModified(false);
    UpdateStatus();
    return true;
  } catch (const std::exception& e) {
    ReportError(QString::fromStdString(e.what()));
    return false;
  }
}

void TfrmMain::InsertFile() {
  TfrmChild* child = ActiveChild();
  if (!child) return;
  // Reuses the last Open's filter; the file goes through the same loading path with insert set,
  // and the window keeps its name.
  const QString chosen = dialogs_.OpenFileName(this, openFilter_);
  if (chosen.isEmpty()) return;
  try {
    LoadIntoWindow(child, ToPath(chosen), true);
    UpdateStatus();
  } catch (const std::exception& e) {
    ReportError(QString::fromStdString(e.what()));
  }
}

void TfrmMain::OpenRecent(const QString& path) {
  const fs::path p = ToPath(path);
  std::error_code ec;
  // The error_code overload reports trouble without throwing, and a path that cannot be checked
  // counts as missing.
  if (!fs::exists(p, ec)) {
    ReportError(path + "\n\r" + kFileNotFound, "Open");
    return;
  }
  QPointer<TfrmChild> created;
  try {
    CreateChild(FileNamePart(p));
    created = ActiveChild();
    LoadIntoWindow(created, p, false);
    ShowLoadResult(created);
    created->Editor().CaretToStart();
    created->Editor().SetFileName(p);
    UpdateStatus();
  } catch (const std::exception&) {
    ReportError(kErrorOpening);
    if (created) {
      created->CloseApproved = true;
      created->Editor().SetFileName({});
      if (QMdiSubWindow* sw = SubWindowOf(created)) sw->close();
    }
  }
}

// Old entries are removed, and deleteLater defers their deletion to the event loop. New ones go in
// front of the action that follows recentSeparator_, in ListMRU order and numbered from 1, so the
// first gets the accelerator &1. Each lambda holds its own copy of the path.
void TfrmMain::RebuildRecentMenu() {
  for (QAction* a : recentActions_) {
    fileMenu_->removeAction(a);
    a->deleteLater();
  }
  recentActions_.clear();
  QAction* before = fileMenu_->actions().at(fileMenu_->actions().indexOf(recentSeparator_) + 1);
  int n = 0;
  for (const std::string& item : ListMRU.Items()) {
    const QString path = QString::fromStdString(item);
    auto* a = new QAction(QString("&%1 %2").arg(++n).arg(path), this);
    a->setData(path);
    connect(a, &QAction::triggered, this, [this, path] { OpenRecent(path); });
    fileMenu_->insertAction(before, a);
    recentActions_.push_back(a);
  }
}

void TfrmMain::FileClose() {
  // Nothing happens when no document is active, or when the active one is already approved to
  // close, since ActiveChild then returns null.
  if (TfrmChild* child = ActiveChild())
    if (QMdiSubWindow* sw = SubWindowOf(child)) sw->close();
}

}  // namespace lumaro
