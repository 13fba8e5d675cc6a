// Page pictures for the converter: the same painting code as screen and print,
// on a QImage through QtCanvas.
#include "app/ConvertPng.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>
#include <memory>

#include "layout/WPRtfPA.h"
#include "platform/WPAtomicFile.h"
#include "qt/QtCanvas.h"

namespace lumaro {

// Returns at once when any application object exists, GUI or not; otherwise it builds one whose
// arguments select the offscreen platform. The argument count and strings are static because the
// application keeps referring to them. The application itself lives in a static pointer, so it
// lasts until the program exits.
void EnsureOffscreenGuiApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 3;
  static char name[] = "lumaro";
  static char platformOpt[] = "-platform";
  static char platform[] = "offscreen";
  static char* argv[] = {name, platformOpt, platform, nullptr};
  static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

QImage RenderPage(TWPRTFTextPaint& doc, int page, int dpi) {
  const TWPPageInfo* info = doc.PageInfo(page);
  const double upiX = doc.Measurer().UnitsPerInchX();
  const double upiY = doc.Measurer().UnitsPerInchY();
  const double twipsW = doc.Header().LayoutWidth();
  const int32_t pageH = info ? info->PageHeight : doc.Formatter().ToY(doc.Header().LayoutHeight());
  // The width comes from the layout width in twips (1440 per inch), and the height from the page's
  // own height in the measurer's vertical units. When the page has no info, the height falls back
  // to the layout height passed through the formatter. For example, 12240 twips at 96 dpi gives
  // 816 pixels. Both sides are at least 1 pixel.
  const int w = std::max(1, static_cast<int>(std::lround(twipsW * dpi / 1440.0)));
  const int h = std::max(1, static_cast<int>(std::lround(pageH * dpi / upiY)));
  QImage image(w, h, QImage::Format_RGB32);
  // Dots per metre are dpi / 0.0254; for example, 96 dpi gives 3780.
  image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
  image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  {
    // The canvas lives in its own block, so it is gone before painter.end() below.
    QtCanvas canvas(painter);
    // Scaling by dpi over units per inch maps the document's units to pixels on each axis.
    canvas.Scale(dpi / upiX, dpi / upiY);
    canvas.SetUnitsPerInch(static_cast<int32_t>(upiY));
    TWPPaintOptions options;
    options.Printing = true;
    doc.PaintPage(canvas, page, options);
  }
  painter.end();
  return image;
}

int WritePagePngs(TWPRTFTextPaint& doc, const std::filesystem::path& dir, const std::string& stem,
                  int dpi, std::string* error) {
  EnsureOffscreenGuiApplication();
  const int pages = doc.PageCount();
  // Each page is encoded into memory before its file is opened, so a failed encode opens no file
  // for that page. Files already written for earlier pages stay, and the answer is then 0.
  for (int k = 0; k < pages; ++k) {
    const QImage image = RenderPage(doc, k, dpi);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
      if (error) *error = "page " + std::to_string(k + 1) + " could not be encoded as PNG";
      return 0;
    }
    TWPAtomicFile file(dir / (stem + "-" + std::to_string(k + 1) + ".png"));
    file.Write(bytes.constData(), static_cast<size_t>(bytes.size()));
    file.Commit();
  }
  return pages;
}

}  // namespace lumaro
