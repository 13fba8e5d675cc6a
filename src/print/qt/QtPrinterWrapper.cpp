/*
 * Drives a QPrinter for the print engine. Settings are read and written on the printer directly. A
 * run opens a QPainter on it and wraps it in a QtCanvas, which PageCanvas hands out; EndDoc closes
 * both. A borrowed printer must outlive the wrapper; without one, a high-resolution printer is
 * created and owned. Failures to begin a document or to start a page throw EWPError.
 */
#include "print/qt/QtPrinterWrapper.h"

#include <QPageSize>
#include <QPrinterInfo>

#include "platform/WPExceptions.h"

namespace lumaro {

TWPQtPrinterWrapper::TWPQtPrinterWrapper(QPrinter* printer) {
  if (!printer) {
    own_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer = own_.get();
  }
  printer_ = printer;
  // Full-page mode puts drawing coordinates at the paper's corner rather than at the printable
  // area.
  printer_->setFullPage(true);
}

TWPQtPrinterWrapper::~TWPQtPrinterWrapper() {
  // An open run is ended here, so the painter never stays active on the printer.
  if (painter_) EndDoc();
}

void TWPQtPrinterWrapper::SetTitle(const std::string& title) {
  printer_->setDocName(QString::fromStdString(title));
}

std::string TWPQtPrinterWrapper::Title() const {
  return printer_->docName().toStdString();
}

int TWPQtPrinterWrapper::Copies() const {
  return printer_->copyCount();
}

void TWPQtPrinterWrapper::SetCopies(int copies) {
  // Counts below one, such as 0 or -3, become 1.
  printer_->setCopyCount(std::max(1, copies));
}

bool TWPQtPrinterWrapper::DriverMakesCopies() const {
  return printer_->supportsMultipleCopies();
}

std::string TWPQtPrinterWrapper::PrinterName() const {
  return printer_->printerName().toStdString();
}

bool TWPQtPrinterWrapper::SelectPrinter(std::string_view name) {
  const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  for (const QString& p : QPrinterInfo::availablePrinterNames()) {
    if (p.compare(wanted, Qt::CaseInsensitive) == 0) {
      // The installed name is stored as the system spells it, and the first case-insensitive match
      // wins.
      printer_->setPrinterName(p);
      return true;
    }
  }
  return false;
}

bool TWPQtPrinterWrapper::Landscape() const {
  return printer_->pageLayout().orientation() == QPageLayout::Landscape;
}

void TWPQtPrinterWrapper::SetLandscape(bool landscape) {
  printer_->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void TWPQtPrinterWrapper::SetPaperSize(int32_t widthTwips, int32_t heightTwips) {
  // Points are twips / 20; QPageSize finds the printer's paper of that size.
  const QSize points(static_cast<int>(std::lround(widthTwips / 20.0)),
                     static_cast<int>(std::lround(heightTwips / 20.0)));
  printer_->setPageSize(QPageSize(points, QString(), QPageSize::FuzzyOrientationMatch));
  printer_->setPageMargins(QMarginsF(0, 0, 0, 0));
}

bool TWPQtPrinterWrapper::Aborted() const {
  // The error state counts as aborted too.
  return printer_->printerState() == QPrinter::Aborted ||
         printer_->printerState() == QPrinter::Error;
}

int TWPQtPrinterWrapper::ResolutionX() const {
  return printer_->logicalDpiX();
}

int TWPQtPrinterWrapper::ResolutionY() const {
  return printer_->logicalDpiY();
}

void TWPQtPrinterWrapper::BeginDoc() {
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(printer_)) {
    // On failure the painter is dropped before throwing, so Printing stays false.
    painter_.reset();
    throw EWPError("The printer " + PrinterName() + " cannot print now");
  }
  painter_->setRenderHint(QPainter::Antialiasing);
  painter_->setRenderHint(QPainter::TextAntialiasing);
  painter_->setRenderHint(QPainter::SmoothPixmapTransform);
  canvas_ = std::make_unique<QtCanvas>(*painter_);
}

void TWPQtPrinterWrapper::NewPage() {
  if (!printer_->newPage()) throw EWPError("The printer " + PrinterName() + " stopped");
}

void TWPQtPrinterWrapper::EndDoc() {
  // The canvas goes first because its destructor restores the painter state it saved, and that
  // needs the painter still active, before end().
  canvas_.reset();
  if (painter_) painter_->end();
  painter_.reset();
}

Canvas& TWPQtPrinterWrapper::PageCanvas() {
  if (!canvas_) throw EWPError("No printer document is open");
  return *canvas_;
}

}  // namespace lumaro
