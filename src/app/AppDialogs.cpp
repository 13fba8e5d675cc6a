// Qt's message boxes, file dialogs and the application's own small dialogs.
#include "app/AppDialogs.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>
#include <algorithm>

#include "app/keyphrase.h"
#include "app/newversion.h"
#include "app/pdfexport.h"

namespace lumaro {

QString MenuFilterToQt(const QString& filter) {
  const QStringList parts = filter.split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i];
    const int paren = name.lastIndexOf(" (");
    if (paren >= 0) name.truncate(paren);
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    out << name + " (" + patterns + ")";
  }
  return out.join(";;");
}

TMsgAnswer TQtAppDialogs::Confirm(QWidget* parent, const QString& text) {
  // Yes is the default button. Any answer other than Yes or No, such as Escape, comes back as
  // Cancel.
  const auto r = QMessageBox::question(parent, QStringLiteral("Confirm"), text,
                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                       QMessageBox::Yes);
  if (r == QMessageBox::Yes) return TMsgAnswer::Yes;
  if (r == QMessageBox::No) return TMsgAnswer::No;
  return TMsgAnswer::Cancel;
}

void TQtAppDialogs::Information(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, QStringLiteral("Information"), text);
}

void TQtAppDialogs::Error(QWidget* parent, const QString& text, const QString& caption) {
  QMessageBox::critical(parent, caption.isEmpty() ? QStringLiteral("Error") : caption, text);
}

void TQtAppDialogs::Warning(QWidget* parent, const QString& text) {
  QMessageBox::warning(parent, QStringLiteral("Warning"), text);
}

// The document path only counts when it is absolute, so a relative one falls through to
// `lastUsed`. `lastUsed` may itself name a folder, which is returned as it is. For example, an
// untitled document with `lastUsed` "/home/a/x.rtf", whose folder exists, gives "/home/a".
QString FileDialogFolder(const QString& document, const QString& lastUsed) {
  if (!document.isEmpty()) {
    const QFileInfo doc(document);
    if (doc.isAbsolute() && doc.absoluteDir().exists()) return doc.absolutePath();
  }
  if (!lastUsed.isEmpty()) {
    const QFileInfo last(lastUsed);
    if (last.isDir()) return last.absoluteFilePath();
    if (last.absoluteDir().exists() && last.isAbsolute()) return last.absolutePath();
  }
  return QDir::homePath();
}

QString TQtAppDialogs::OpenFileName(QWidget* parent, const QString& filter) {
  const QString qtFilter = MenuFilterToQt(filter);
  // Starts in the document's folder, else the folder of the file opened last.
  QFileDialog dlg(parent, QString(), FileDialogFolder(document_, openName_), qtFilter);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setFileMode(QFileDialog::ExistingFile);
  dlg.setDefaultSuffix("rtf");
  // The filter lists differ between callers, so the remembered entry is reselected only when this
  // list still offers it. Otherwise Qt's first entry stays selected.
  if (!openFilter_.isEmpty() && qtFilter.split(";;").contains(openFilter_))
    dlg.selectNameFilter(openFilter_);
  // A cancel answers an empty string and leaves the remembered filter and name as they were.
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  openFilter_ = dlg.selectedNameFilter();
  openName_ = dlg.selectedFiles().first();
  return openName_;
}

QString TQtAppDialogs::SaveFileName(QWidget* parent, const QString& filter) {
  const QString qtFilter = MenuFilterToQt(filter);
  // The document's own name in its folder; an untitled one starts where the last save
  // went.
  const QString folder = FileDialogFolder(document_, saveName_);
  // For "/d/a.rtf" the dialog is pre-filled with "/d/a.rtf". For an untitled document after a save
  // to "/e/b.txt", it is pre-filled with "/e/b.txt".
  const QString name = QFileInfo(document_.isEmpty() ? saveName_ : document_).fileName();
  QFileDialog dlg(parent, QString(), name.isEmpty() ? folder : QDir(folder).filePath(name),
                  qtFilter);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setDefaultSuffix("rtf");  // a name typed without extension is saved as RTF
  // The remembered save filter is handed to Qt as it is, without checking it against this list.
  if (!saveFilter_.isEmpty()) dlg.selectNameFilter(saveFilter_);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  saveFilter_ = dlg.selectedNameFilter();
  saveName_ = dlg.selectedFiles().first();
  return saveName_;
}

std::optional<QString> TQtAppDialogs::KeyPhrase(QWidget* parent) {
  TfrmKeyphrase dlg(parent);
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return dlg.KeyPhrase();
}

// `option` and `dontAskAgain` are in/out. They seed the dialog and are written back only on OK, so
// a cancel leaves the caller's values untouched.
bool TQtAppDialogs::NewVersion(QWidget* parent, int& option, bool& dontAskAgain) {
  TfrmNewVersion dlg(parent);
  dlg.SetOption(option);
  dlg.SetDontAskAgain(dontAskAgain);
  if (dlg.exec() != QDialog::Accepted) return false;
  option = dlg.Option();
  dontAskAgain = dlg.DontAskAgain();
  return true;
}

bool TQtAppDialogs::Print(QWidget* parent, QPrinter& printer, int pages) {
  QPrintDialog dialog(&printer, parent);
  // The page count is raised to at least 1, so an empty document still offers the range 1 to 1.
  dialog.setMinMax(1, std::max(1, pages));
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  return dialog.exec() == QDialog::Accepted;
}

bool TQtAppDialogs::PdfExport(TfrmPDFExport& dialog) {
  return dialog.exec() == QDialog::Accepted;
}

std::optional<TFontChoice> TQtAppDialogs::ChooseFont(QWidget* parent, const TFontChoice& start) {
  // A stored size below 1 starts the dialog at 1 point.
  QFont font(QString::fromStdString(start.Name), std::max(1, start.Size));
  font.setBold(start.Bold);
  font.setItalic(start.Italic);
  font.setUnderline(start.Underline);
  font.setStrikeOut(start.StrikeOut);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, font, parent, QStringLiteral("Font"));
  if (!ok) return std::nullopt;
  // Starting from a copy of `start` keeps any fields the dialogs do not set.
  TFontChoice c = start;
  c.Name = chosen.family().toStdString();
  // A pixel-sized font reports a point size of -1, so the starting size is kept instead.
  c.Size = chosen.pointSize() > 0 ? chosen.pointSize() : start.Size;
  c.Bold = chosen.bold();
  c.Italic = chosen.italic();
  c.Underline = chosen.underline();
  c.StrikeOut = chosen.strikeOut();
  // Qt's font dialog has no colour: the colour dialog follows.
  const QColor colour = QColorDialog::getColor(
      QColor(GetRValue(start.Color), GetGValue(start.Color), GetBValue(start.Color)), parent,
      QStringLiteral("Font color"));
  // A cancelled colour dialog gives an invalid colour. The font choice is still returned, with the
  // starting colour.
  if (colour.isValid())
    c.Color = WPRGB(static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
                    static_cast<uint8_t>(colour.blue()));
  return c;
}

std::optional<QColor> TQtAppDialogs::ChooseColor(QWidget* parent, const QColor& start) {
  const QColor c = QColorDialog::getColor(start, parent);
  // An invalid colour is how QColorDialog reports a cancel.
  if (!c.isValid()) return std::nullopt;
  return c;
}

std::optional<QString> TQtAppDialogs::InputText(QWidget* parent, const QString& caption,
                                                const QString& prompt, const QString& text) {
  bool ok = false;
  const QString answer =
      QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, text, &ok);
  // Only a cancel gives nothing. An accepted empty field is returned as an empty string.
  if (!ok) return std::nullopt;
  return answer;
}

std::optional<QString> TQtAppDialogs::PickItem(QWidget* parent, const QString& caption,
                                               const QStringList& items) {
  QDialog dlg(parent);
  dlg.setWindowTitle(caption);
  dlg.resize(280, 270);
  // The list, buttons and layout are children of `dlg` and are destroyed with it when the function
  // returns.
  auto* list = new QListWidget(&dlg);
  list->addItems(items);
  // Row 0 is preselected, so OK without a click picks the first item.
  list->setCurrentRow(0);
  auto* buttons =
      new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, &dlg);
  auto* layout = new QHBoxLayout(&dlg);
  layout->addWidget(list);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  // A double click picks the item and closes the dialog in one step.
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
  // With an empty list there is no current item, so even OK answers nothing.
  if (dlg.exec() != QDialog::Accepted || !list->currentItem()) return std::nullopt;
  return list->currentItem()->text();
}

}  // namespace lumaro
