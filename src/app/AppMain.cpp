// Start-up of the GUI program.
#include "app/AppMain.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "app/AppDialogs.h"
#include "app/Settings.h"
#include "app/TextConverters.h"
#include "app/mainform.h"
#include "platform/WPIniFile.h"

namespace lumaro {

namespace {

// An error that escapes a command is shown in a message box and the program goes on.
class TLumaroApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      QMessageBox::critical(activeWindow(), applicationName(), QString::fromStdString(e.what()));
    } catch (...) {
      QMessageBox::critical(activeWindow(), applicationName(), "Unknown error");
    }
    return false;
  }
};

}  // namespace

int RunGui(int argc, char** argv) {
  TLumaroApplication app(argc, argv);
  QApplication::setApplicationName("Lumaro");
  // The settings file is bound before the frame is created.
  const std::filesystem::path configDir = WPConfigDir();
  TLumaroSettings settings(
      TWPIniFile(configDir.empty() ? std::filesystem::path() : configDir / "lumaro.ini"));
  TQtAppDialogs dialogs;
  TLibreOfficeConverters converters;
  TfrmMain frame(settings, dialogs, converters, configDir);
  frame.SetCommandLine(QApplication::arguments().mid(1));
  frame.show();
  return app.exec();
}

}  // namespace lumaro
