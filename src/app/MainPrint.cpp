// The frame's Print and Save as PDF commands on the active document window.
#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QPrinter>
#include <QProgressDialog>
#include <QUrl>

#include "app/AppDialogs.h"
#include "app/child.h"
#include "app/mainform.h"
#include "app/pdfexport.h"
#include "layout/WPRtfPA.h"
#include "print/WPPrint.h"
#include "print/qt/QtPrinterWrapper.h"

namespace lumaro {
namespace {

// The child's document as the paint type both commands need, or null when there is no active child
// or its document is of another type; callers return early on null.
TWPRTFTextPaint* DocumentOf(TfrmChild* child) {
  return child ? dynamic_cast<TWPRTFTextPaint*>(&child->Editor().Document()) : nullptr;
}

// "Exporting to PDF (Estimated time left : hh:nn:ss)" once a part is done.
QString ProgressText(qint64 elapsedMs, int position) {
  // The remaining time is extrapolated linearly from the time spent so far and the percentage
  // done.
  QString text = "Exporting to PDF";
  // At 0 no rate is known (and the division below would fail); at 100 nothing is left, so only the
  // plain text is shown.
  if (position <= 0 || position >= 100) return text;
  // E.g. 30000 ms elapsed at 25 %: 30000 * 100 / 25 = 120000 ms in total, minus 30000 leaves 90000
  // ms, which is 90 s.
  const qint64 left = (elapsedMs * 100 / position - elapsedMs) / 1000;
  const qint64 days = left / 86400;
  // 90 s formats as "00:01:30"; hours wrap each day, so 90000 s gives "1 day(s) 01:00:00".
  const QString time = QString("%1:%2:%3")
                           .arg(left % 86400 / 3600, 2, 10, QChar('0'))
                           .arg(left % 3600 / 60, 2, 10, QChar('0'))
                           .arg(left % 60, 2, 10, QChar('0'));
  text += " (Estimated time left : ";
  if (days > 0) text += QString::number(days) + " day(s) ";
  return text + time + ")";
}

}  // namespace

void TfrmMain::FilePrint() {
  TfrmChild* child = ActiveChild();
  TWPRTFTextPaint* doc = DocumentOf(child);
  if (!doc) return;
  // Printing runs only after the print dialog accepts; its page count bounds the range the user
  // can pick.
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(child->Caption());
  if (!dialogs_.Print(this, printer, doc->PageCount())) return;
  TWPPrinterEngine engine;
  engine.FileName = child->Editor().FileName().string();
  engine.NumberOfCopies = printer.copyCount();
  // Unless the user picked a page range, these bounds are passed to the engine unchanged.
  int32_t first = 0, last = 16777215;
  if (printer.printRange() == QPrinter::PageRange) {
    first = printer.fromPage();
    last = printer.toPage();
  }
  // The wrapper only refers to printer, which lives on the stack for the whole function.
  TWPQtPrinterWrapper wrapper(&printer);
  try {
    // Failures thrown as std::exception are shown to the user; other exception types are not
    // caught here.
    engine.Print(*doc, wrapper, first, last);
  } catch (const std::exception& e) {
    ReportError(QString::fromUtf8(e.what()));
  }
}

void TfrmMain::FileSaveAsPdf() {
  TfrmChild* child = ActiveChild();
  TWPRTFTextPaint* doc = DocumentOf(child);
  if (!doc) return;
  TfrmPDFExport dialog(this);
  // The dialog starts from the stored PDF settings and a proposed file name derived from the
  // editor's file.
  dialog.Load(settings_.Pdf(), ProposedPdfName(child->Editor().FileName()));
  // Saving as default stores the dialog's choices in the settings, so the next export starts from
  // them.
  dialog.OnSetDefault = [this](const TPdfSettings& choices) { settings_.SetPdf(choices); };
  // Warnings are parented to the export dialog so they appear over it rather than the frame.
  dialog.OnWarning = [this, &dialog](const QString& text) { dialogs_.Warning(&dialog, text); };
  // Cancelled: nothing is exported.
  if (!dialogs_.PdfExport(dialog)) return;
  const QString file = dialog.FileName();
  TWPPDFExport pdf;
  pdf.Options = dialog.Options();

  // The progress window is modal and cannot be closed: nothing else can be done to
  // the document, and no second export starts, while this one runs.
  std::unique_ptr<QProgressDialog> progress;
  QElapsedTimer clock;
  // The gauge is made only when this setting allows; each progress update checks the setting again
  // before drawing.
  if (settings_.ShowGaugeAtPDF(false)) {
    progress = std::make_unique<QProgressDialog>("Exporting to PDF", QString(), 0, 100, this);
    progress->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    progress->setWindowModality(Qt::ApplicationModal);
    progress->setCancelButton(nullptr);
    progress->setMinimumDuration(0);
    progress->show();
    clock.start();
    // Captures progress and clock by reference; both are locals that outlive the Export call that
    // invokes this callback.
    pdf.OnUpdateGauge = [&](int position) {
      if (!settings_.ShowGaugeAtPDF(true)) return;
      progress->setLabelText(ProgressText(clock.elapsed(), position));
      progress->setValue(position);
    };
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool written = false;
  try {
    pdf.Export(doc, file.toStdString());
    written = true;
  } catch (const std::exception& e) {
    // The modal, stay-on-top gauge is closed and the wait cursor restored before the error box, so
    // the message is not hidden behind it.
    progress.reset();
    QApplication::restoreOverrideCursor();
    ReportError(QString::fromUtf8(e.what()));
    return;
  }
  progress.reset();
  QApplication::restoreOverrideCursor();
  // Opens the written file with the desktop's default handler when the user asked to view it.
  if (written && dialog.ShowInViewer()) QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

}  // namespace lumaro
