// Scrolling the editor window over a long document: the content on screen is
// moved and only the strip that came into view is painted. Counters give the
// painted pixels per scroll against the window's area. Links the Qt side (see
// bench/CMakeLists.txt).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <cstdlib>

#include "LayoutBenchDoc.h"
#include "control/WPRich.h"

namespace lumaro {
namespace {

QApplication& App() {
  static QApplication* app = [] {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);  // lives until the program ends
  }();
  return *app;
}

TWPRichText& Editor() {
  App();
  static std::unique_ptr<TWPRichText> ed = [] {
    auto e = std::make_unique<TWPRichText>();
    e->ApplyDocumentWindowDefaults();
    e->resize(900, 700);
    auto doc = bench::MakeLongDocument(400'000);
    e->Engine().Assign(*doc);
    e->ReformatAll();
    e->show();
    QCoreApplication::processEvents();
    return e;
  }();
  return *ed;
}

// Scrolls down by `state.range(0)` pixels per step (a line, a quarter window,
// almost a window) and paints what the scroll uncovered.
void BM_ScrollDown(benchmark::State& state) {
  TWPRichText& ed = Editor();
  QScrollBar* bar = ed.verticalScrollBar();
  const int step = static_cast<int>(state.range(0));
  bar->setValue(0);
  QCoreApplication::processEvents();
  ed.Stats() = {};
  int64_t scrolls = 0;
  for (auto _ : state) {
    if (bar->value() + step > bar->maximum()) {
      state.PauseTiming();
      bar->setValue(0);
      QCoreApplication::processEvents();
      ed.Stats() = {};
      scrolls = 0;
      state.ResumeTiming();
    }
    bar->setValue(bar->value() + step);
    QCoreApplication::processEvents();
    ++scrolls;
  }
  const QSize size = ed.viewport()->size();
  const double window = static_cast<double>(size.width()) * size.height();
  const double perScroll = scrolls ? static_cast<double>(ed.Stats().Pixels) / scrolls : 0;
  state.counters["painted_px_per_scroll"] = perScroll;
  state.counters["painted_fraction_of_window"] = perScroll / window;
  state.counters["step_fraction_of_window"] = static_cast<double>(step) / size.height();
}
BENCHMARK(BM_ScrollDown)->Arg(16)->Arg(170)->Arg(600)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumaro
