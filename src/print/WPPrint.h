// Printing: the print parameters of an editor (TWPPrinterEngine), the page ranges
// they describe, job titles, and the printer wrapper every printer access goes
// through (the Qt Print Support one for real printers, a recording one for tests).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "layout/WPLayoutTypes.h"
#include "platform/WPCanvas.h"
#include "platform/WPRecordingCanvas.h"

namespace lumaro {

class TWPRTFTextPaint;

enum TWPPageRange : uint8_t { wprAllPages, wprPageList };
enum TWPPageSides : uint8_t { wpsAll, wpsEven, wpsOdd };
// PrintHeaderFooterOnLastPage bits.
inline constexpr uint8_t wprHeader = 1;
inline constexpr uint8_t wprFooter = 2;
// PrintOptions bits.
inline constexpr uint32_t wpIgnoreBorders = 1u << 0;
inline constexpr uint32_t wpIgnoreShading = 1u << 1;
inline constexpr uint32_t wpIgnoreText = 1u << 2;
inline constexpr uint32_t wpIgnoreGraphics = 1u << 3;
inline constexpr uint32_t wpDoNotChangePrinterDefaults = 1u << 4;
inline constexpr uint32_t wpDontPrintWatermark = 1u << 5;
inline constexpr uint32_t wpDontReadPapernamesFromPrinter = 1u << 6;

// First and last page number of a range; a Last of 0 means the single page First;
// a First of 0 means an empty range.
struct TWPPageRangePair {
  int32_t First = 0;
  int32_t Last = 0;
  friend bool operator==(const TWPPageRangePair&, const TWPPageRangePair&) = default;
};
inline constexpr size_t kWPPageRangeCount = 20;
using TWPPageRanges = std::array<TWPPageRangePair, kWPPageRangeCount>;

// The ranges of a print run for pages first..last: the page list ("5-3,8": entries
// separated by commas, a from-to pair with "-"; at most twenty) or the one range
// first..last. Reversed pairs are swapped and every range is cut to first..last.
TWPPageRanges WPBuildPageRanges(TWPPageRange mode, std::string_view list, int32_t first,
                                int32_t last);

// The only way printing reaches a printer.
class TWPPrinterWrapper {
 public:
  virtual ~TWPPrinterWrapper() = default;
  virtual void SetTitle(const std::string& title) = 0;
  virtual std::string Title() const = 0;
  virtual int Copies() const = 0;
  virtual void SetCopies(int copies) = 0;
  // The driver makes the copies itself (else each page is sent as often as asked).
  virtual bool DriverMakesCopies() const = 0;
  // The printer's name without its port.
  virtual std::string PrinterName() const = 0;
  // Selects a printer by name, compared without regard to case; false when none has it.
  virtual bool SelectPrinter(std::string_view name) = 0;
  virtual bool Landscape() const = 0;
  virtual void SetLandscape(bool landscape) = 0;
  // Paper size in twips, portrait.
  virtual void SetPaperSize(int32_t widthTwips, int32_t heightTwips) = 0;
  virtual bool Printing() const = 0;
  virtual bool Aborted() const = 0;
  // Device pixels per inch.
  virtual int ResolutionX() const = 0;
  virtual int ResolutionY() const = 0;
  virtual void BeginDoc() = 0;
  virtual void NewPage() = 0;
  virtual void EndDoc() = 0;
  // The canvas of the current page between BeginDoc and EndDoc: device pixels, the
  // origin at the paper's top-left corner.
  virtual Canvas& PageCanvas() = 0;
};

// Records what would be printed, one recording canvas per page.
class TWPRecordingPrinter : public TWPPrinterWrapper {
 public:
  struct TJob {
    std::string Title;
    int Copies = 1;
    bool Landscape = false;
    int32_t PaperWidth = 0, PaperHeight = 0;
    std::vector<std::unique_ptr<TWPRecordingCanvas>> Pages;
  };

  bool MakesCopies = false;
  int Resolution = 600;
  std::vector<std::string> Printers = {"Recorder"};
  // The job aborts after this many pages (0: never).
  size_t AbortAfter = 0;

  const std::vector<TJob>& Jobs() const { return jobs_; }
  // The text drawn on a page of the last job, runs joined in drawing order.
  std::u32string PageText(size_t page) const;

  void SetTitle(const std::string& title) override { title_ = title; }
  std::string Title() const override { return title_; }
  int Copies() const override { return copies_; }
  void SetCopies(int copies) override { copies_ = copies; }
  bool DriverMakesCopies() const override { return MakesCopies; }
  std::string PrinterName() const override { return Printers.at(printer_); }
  bool SelectPrinter(std::string_view name) override;
  bool Landscape() const override { return landscape_; }
  void SetLandscape(bool landscape) override { landscape_ = landscape; }
  void SetPaperSize(int32_t widthTwips, int32_t heightTwips) override;
  bool Printing() const override { return printing_; }
  bool Aborted() const override;
  int ResolutionX() const override { return Resolution; }
  int ResolutionY() const override { return Resolution; }
  void BeginDoc() override;
  void NewPage() override;
  void EndDoc() override;
  Canvas& PageCanvas() override;

 private:
  std::vector<TJob> jobs_;
  std::string title_;
  int copies_ = 1;
  size_t printer_ = 0;
  bool landscape_ = false;
  bool printing_ = false;
  int32_t paperWidth_ = 12240, paperHeight_ = 15840;
};

// The print parameters of one editor and the print run.
class TWPPrinterEngine {
 public:
  int32_t NumberOfCopies = 0;  // 0: one copy
  std::string PrintTitle;      // empty: made from the file name or "Printing N"
  bool PageMirror = false;
  TWPPageRange PageRange = wprAllPages;
  std::string PageList;
  TWPPageSides PageSides = wpsAll;
  TWPPrintHeaderFooter PrintHeaderFooter = wprOnAllPages;
  uint8_t PrintHeaderFooterOnLastPage = wprHeader | wprFooter;
  bool RespectPhysicalMargins = true;
  uint32_t PrintOptions = 0;
  // Paper bins, 0 = the printer's own.
  uint16_t FirstPageBin = 0, OtherPagesBin = 0;
  // Set to stop a run between pages.
  bool Abort = false;
  // The document's file name, for the job title; empty for an untitled document.
  std::string FileName;

  // Prints the pages first..last (numbers from 1; a first of 0 means 1) of `doc`.
  // Pages a range names that the document lacks are skipped. Answers the number of
  // pages sent (copies counted once). The printer document is ended also when an
  // error passes.
  int Print(TWPRTFTextPaint& doc, TWPPrinterWrapper& printer, int32_t first = 0,
            int32_t last = 16777215);

  // A job title: PrintTitle, else the file name and the next title number, else
  // "Printing " and the next title number (process-wide, from 0; a print run makes
  // two titles and its job keeps the second, so untitled jobs are 1, 3, 5, ...).
  std::string MakeJobTitle();

 private:
  void PrintPage(TWPRTFTextPaint& doc, TWPPrinterWrapper& printer, int32_t index);
  bool pagePrinted_ = false;
};

}  // namespace lumaro
