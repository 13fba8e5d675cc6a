// The one QApplication of the Qt test program (offscreen unless QT_QPA_PLATFORM
// says otherwise). Tests that need Qt's GUI classes call QtTestApp() first.
#pragma once

#include <QApplication>
#include <cstdlib>

namespace lumaro::test {

inline QApplication& QtTestApp() {
  static QApplication* app = [] {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
      return existing;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "lumaro-tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);  // lives until the program ends
  }();
  return *app;
}

}  // namespace lumaro::test
