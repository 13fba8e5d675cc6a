// The printer wrapper over Qt Print Support (CUPS on Linux): a QPrinter in full-page
// mode, so the page canvas's origin is the paper's corner.
#pragma once

#include <QPainter>
#include <QPrinter>
#include <memory>

#include "print/WPPrint.h"
#include "qt/QtCanvas.h"

namespace lumaro {

class TWPQtPrinterWrapper : public TWPPrinterWrapper {
 public:
  // Uses `printer` (the one the print dialog set up) or a printer of its own.
  explicit TWPQtPrinterWrapper(QPrinter* printer = nullptr);
  ~TWPQtPrinterWrapper() override;

  QPrinter& Printer() { return *printer_; }

  void SetTitle(const std::string& title) override;
  std::string Title() const override;
  int Copies() const override;
  void SetCopies(int copies) override;
  bool DriverMakesCopies() const override;
  std::string PrinterName() const override;
  bool SelectPrinter(std::string_view name) override;
  bool Landscape() const override;
  void SetLandscape(bool landscape) override;
  void SetPaperSize(int32_t widthTwips, int32_t heightTwips) override;
  bool Printing() const override { return painter_ != nullptr; }
  bool Aborted() const override;
  int ResolutionX() const override;
  int ResolutionY() const override;
  void BeginDoc() override;
  void NewPage() override;
  void EndDoc() override;
  Canvas& PageCanvas() override;

 private:
  std::unique_ptr<QPrinter> own_;
  QPrinter* printer_;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<QtCanvas> canvas_;
};

}  // namespace lumaro
