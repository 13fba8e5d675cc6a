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

TWPRTFTextPaint& PaintDoc() {
  EnsureOffscreenGuiApplication();
  static std::unique_ptr<TWPRTFTextPaint> doc = [] {
    auto d = bench::MakeLongDocument(200'000);
    d->Header().SetPageSize(wp_DinA4);
    d->ReformatAll();
    d->PageInfo(4);
    return d;
  }();
  return *doc;
}

// A window's canvas lives as long as its painter: one per paint event.
void BM_PaintA4Page(benchmark::State& state) {
  TWPRTFTextPaint& doc = PaintDoc();
  QImage image(794, 1123, QImage::Format_RGB32);  // A4 at 96 dpi
  QPainter painter(&image);
  QtCanvas canvas(painter);
  canvas.Scale(96.0 / 1440, 96.0 / 1440);
  for (auto _ : state) {
    painter.fillRect(image.rect(), Qt::white);
    doc.PaintPage(canvas, 3, {.Printing = true});
  }
}
BENCHMARK(BM_PaintA4Page)->Unit(benchmark::kMillisecond);

// The same with a new painter and canvas each time (their font caches start empty).
void BM_PaintA4PageFreshCanvas(benchmark::State& state) {
  TWPRTFTextPaint& doc = PaintDoc();
  QImage image(794, 1123, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    QtCanvas canvas(painter);
    canvas.Scale(96.0 / 1440, 96.0 / 1440);
    doc.PaintPage(canvas, 3, {.Printing = true});
  }
}
BENCHMARK(BM_PaintA4PageFreshCanvas)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumaro
