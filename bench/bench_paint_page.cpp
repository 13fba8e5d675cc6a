// Painting one page of the long mixed document at 100 % (96 dpi) on a raster
// QtCanvas. Links the Qt side (see bench/CMakeLists.txt).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "LayoutBenchDoc.h"
#include "app/ConvertPng.h"
#include "qt/QtCanvas.h"

namespace lumaro {
namespace {

void BM_PaintA4Page(benchmark::State& state) {
  EnsureOffscreenGuiApplication();
  static std::unique_ptr<TWPRTFTextPaint> doc = [] {
    auto d = bench::MakeLongDocument(200'000);
    d->Header().SetPageSize(wp_DinA4);
    d->ReformatAll();
    return d;
  }();
  const int page = 3;
  doc->PageInfo(page + 1);
  QImage image(794, 1123, QImage::Format_RGB32);  // A4 at 96 dpi
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    QtCanvas canvas(painter);
    canvas.Scale(96.0 / 1440, 96.0 / 1440);
    doc->PaintPage(canvas, page, {.Printing = true});
  }
}
BENCHMARK(BM_PaintA4Page)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumaro
