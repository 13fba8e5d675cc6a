// Qt's message boxes, file dialogs and the application's own small dialogs.
#include "app/AppDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>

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

QString TQtAppDialogs::OpenFileName(QWidget* parent, const QString& filter) {
  const QString qtFilter = MenuFilterToQt(filter);
  QFileDialog dlg(parent, QString(), openName_, qtFilter);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setFileMode(QFileDialog::ExistingFile);
  dlg.setDefaultSuffix("rtf");
  if (!openFilter_.isEmpty() && qtFilter.split(";;").contains(openFilter_))
    dlg.selectNameFilter(openFilter_);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  openFilter_ = dlg.selectedNameFilter();
  openName_ = dlg.selectedFiles().first();
  return openName_;
}

QString TQtAppDialogs::SaveFileName(QWidget* parent, const QString& filter) {
  const QString qtFilter = MenuFilterToQt(filter);
  QFileDialog dlg(parent, QString(), saveName_, qtFilter);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setDefaultSuffix("rtf");  // a name typed without extension is saved as RTF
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
  dialog.setMinMax(1, std::max(1, pages));
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  return dialog.exec() == QDialog::Accepted;
}

bool TQtAppDialogs::PdfExport(TfrmPDFExport& dialog) {
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace lumaro
