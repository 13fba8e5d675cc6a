/*
 * Turns a page-range choice into a fixed array of ranges, records printed pages for a test
 * printer, and prints a document page by page. Print builds the ranges and applies the engine's
 * header and footer setting for the run. It begins the printer document only in the outermost of
 * nested calls. For each page of each range it calls PrintPage, which paints that page once per
 * copy on the printer's canvas. A process-wide title counter and document count are shared by all
 * engines.
 */
#include "print/WPPrint.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>

#include "layout/WPRtfPA.h"

namespace lumaro {
namespace {

// The number a page-list part holds, 0 when it holds none.
int32_t PageNumber(std::string_view part) {
  // Surrounding whitespace is trimmed, and what remains must be a non-negative decimal in full, so
  // "12a", "-3" and "" all give 0.
  while (!part.empty() && std::isspace(static_cast<unsigned char>(part.front())))
    part.remove_prefix(1);
  while (!part.empty() && std::isspace(static_cast<unsigned char>(part.back())))
    part.remove_suffix(1);
  int32_t n = 0;
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
  if (ec != std::errc() || end != part.data() + part.size() || n < 0) return 0;
  return n;
}

// The title number is process-wide.
std::atomic<int> gTitleNumber{0};
// Nesting of open printer documents, process-wide.
int gOpenDocuments = 0;

}  // namespace

TWPPageRanges WPBuildPageRanges(TWPPageRange mode, std::string_view list, int32_t first,
                                int32_t last) {
  TWPPageRanges ranges{};
  if (mode == wprPageList) {
    size_t count = 0;
    // Entries past kWPPageRangeCount are ignored, and unused slots stay {0, 0}.
    while (count < kWPPageRangeCount) {
      const size_t comma = list.find(',');
      const std::string_view entry = list.substr(0, comma);
      // Example: "2-4, 7" yields {2, 4} and {7, 0}, since a single page has Last 0. A dash entry
      // is kept even when one side fails to parse, leaving 0 on that side.
      if (const size_t dash = entry.find('-'); dash != std::string_view::npos) {
        // At most 20 characters after the dash are read.
        ranges[count++] = {PageNumber(entry.substr(0, dash)),
                           PageNumber(entry.substr(dash + 1, 20))};
      } else if (const int32_t page = PageNumber(entry); page > 0) {
        ranges[count++] = {page, 0};
      }
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
  } else {
    ranges[0] = {first, last};
  }
  // Each range is put in order and narrowed to first..last where those bounds fall inside it, so
  // 3-10 with last 5 becomes 3-5. A single page outside first..last is cleared.
  for (TWPPageRangePair& r : ranges) {
    if (r.First != 0 && r.Last != 0) {
      if (r.Last < r.First) std::swap(r.First, r.Last);
      if (r.First <= last && last <= r.Last) r.Last = last;
      if (r.First <= first && first <= r.Last) r.First = first;
    } else if (r.First != 0 && r.Last == 0 && (r.First < first || r.First > last)) {
      r = {};
    }
  }
  return ranges;
}

std::u32string TWPRecordingPrinter::PageText(size_t page) const {
  std::u32string text;
  // Only the latest job is read; with no job, or a page past its end, the text is empty.
  if (jobs_.empty() || page >= jobs_.back().Pages.size()) return text;
  for (const TWPCanvasOp& op : jobs_.back().Pages[page]->OpsOf(TWPCanvasOpKind::DrawText))
    text += op.Text;
  return text;
}

bool TWPRecordingPrinter::SelectPrinter(std::string_view name) {
  for (size_t i = 0; i < Printers.size(); ++i) {
    const std::string& p = Printers[i];
    // Names are compared ignoring ASCII case, and the first match is selected.
    if (p.size() == name.size() && std::equal(p.begin(), p.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      printer_ = i;
      return true;
    }
  }
  return false;
}

void TWPRecordingPrinter::SetPaperSize(int32_t widthTwips, int32_t heightTwips) {
  paperWidth_ = widthTwips;
  paperHeight_ = heightTwips;
}

bool TWPRecordingPrinter::Aborted() const {
  // AbortAfter 0 never aborts; otherwise the latest job aborts once it holds that many pages.
  return AbortAfter > 0 && !jobs_.empty() && jobs_.back().Pages.size() >= AbortAfter;
}

void TWPRecordingPrinter::BeginDoc() {
  TJob job;
  job.Title = title_;
  job.Copies = copies_;
  job.Landscape = landscape_;
  job.PaperWidth = paperWidth_;
  job.PaperHeight = paperHeight_;
  // The first page's canvas exists as soon as the document begins, so PageCanvas works before any
  // NewPage; NewPage and PageCanvas need BeginDoc first.
  job.Pages.push_back(std::make_unique<TWPRecordingCanvas>());
  jobs_.push_back(std::move(job));
  printing_ = true;
}

void TWPRecordingPrinter::NewPage() {
  jobs_.back().Pages.push_back(std::make_unique<TWPRecordingCanvas>());
}

void TWPRecordingPrinter::EndDoc() {
  printing_ = false;
}

Canvas& TWPRecordingPrinter::PageCanvas() {
  return *jobs_.back().Pages.back();
}

std::string TWPPrinterEngine::MakeJobTitle() {
  // Every call takes a number, even when PrintTitle is returned, so later titles in the process
  // count on from there.
  const int number = gTitleNumber++;
  if (!PrintTitle.empty()) return PrintTitle;
  if (!FileName.empty()) return FileName + " " + std::to_string(number);
  return "Printing " + std::to_string(number);
}

void TWPPrinterEngine::PrintPage(TWPRTFTextPaint& doc, TWPPrinterWrapper& printer, int32_t index) {
  // When the driver makes the copies, the page is painted once; otherwise it is painted once per
  // copy, and at least once.
  const int copies = printer.DriverMakesCopies() ? 1 : std::max(1, NumberOfCopies);
  const double upiX = doc.Measurer().UnitsPerInchX();
  const double upiY = doc.Measurer().UnitsPerInchY();
  for (int c = 0; c < copies; ++c) {
    // Every page after the document's first starts a new printer page.
    if (pagePrinted_) printer.NewPage();
    Canvas& canvas = printer.PageCanvas();
    // Save and Restore keep the scale from building up across copies and pages. Example: a 600 dpi
    // printer with 96 layout units per inch scales by 6.25.
    canvas.Save();
    canvas.Scale(printer.ResolutionX() / upiX, printer.ResolutionY() / upiY);
    canvas.SetUnitsPerInch(static_cast<int32_t>(upiY));
    TWPPaintOptions options;
    options.Printing = true;
    doc.PaintPage(canvas, index, options);
    canvas.Restore();
    pagePrinted_ = true;
  }
}

int TWPPrinterEngine::Print(TWPRTFTextPaint& doc, TWPPrinterWrapper& printer, int32_t first,
                            int32_t last) {
  Abort = false;
  // Page numbers here are 1-based, and PrintPage receives j - 1.
  if (first <= 0) first = 1;
  const TWPPageRanges ranges = WPBuildPageRanges(PageRange, PageList, first, last);
  MakeJobTitle();  // the run's own title; the printer document below makes the one it keeps
  // Where headers and footers print is a layout setting: the run paginates with this
  // engine's choice and puts the editor's back afterwards.
  struct LayoutGuard {
    TWPRTFTextPaint& doc;
    TWPPrintHeaderFooter saved;
    // Runs on every exit and calls SettingsChanged only when the value differs.
    ~LayoutGuard() {
      if (doc.Settings().PrintHeaderFooter == saved) return;
      doc.Settings().PrintHeaderFooter = saved;
      doc.SettingsChanged();
    }
  } layout{doc, doc.Settings().PrintHeaderFooter};
  if (doc.Settings().PrintHeaderFooter != PrintHeaderFooter) {
    doc.Settings().PrintHeaderFooter = PrintHeaderFooter;
    doc.SettingsChanged();
  }
  const int32_t pages = doc.PageCount();

  // Begin the printer document (nested documents only count).
  if (gOpenDocuments++ == 0) {
    if (!(PrintOptions & wpDoNotChangePrinterDefaults)) {
      printer.SetPaperSize(doc.Header().PageWidth(), doc.Header().PageHeight());
      printer.SetLandscape(doc.Header().Landscape());
    }
    // A printer that is already printing is not begun again, but page counting restarts.
    if (!printer.Printing()) {
      printer.SetTitle(MakeJobTitle());
      printer.SetCopies(NumberOfCopies > 0 && printer.DriverMakesCopies() ? NumberOfCopies : 1);
      printer.BeginDoc();
    }
    pagePrinted_ = false;
  }
  struct EndGuard {
    TWPPrinterWrapper& printer;
    ~EndGuard() {
      // Only the outermost call ends the document.
      if (--gOpenDocuments == 0) printer.EndDoc();
    }
  } end{printer};

  int sent = 0;
  for (const TWPPageRangePair& r : ranges) {
    if (r.First == 0) continue;
    const int32_t to = r.Last == 0 ? r.First : r.Last;
    for (int32_t j = r.First; j <= to; ++j) {
      // Parity is tested on the 1-based page number.
      if ((PageSides == wpsOdd && j % 2 == 0) || (PageSides == wpsEven && j % 2 != 0)) continue;
      if (Abort || printer.Aborted()) return sent;
      // A page the document lacks ends this range only; later ranges still print.
      if (j - 1 >= pages) break;
      PrintPage(doc, printer, j - 1);
      ++sent;
    }
  }
  return sent;
}

}  // namespace lumaro
