// Start-up of the GUI program.
#include "app/AppMain.h"

#include <QApplication>
#include <QBuffer>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <exception>

#include "app/AppDialogs.h"
#include "app/Settings.h"
#include "app/TextConverters.h"
#include "app/child.h"
#include "app/mainform.h"
#include "platform/WPAtomicFile.h"
#include "platform/WPIniFile.h"
#include "spelling/WPSpellChecker.h"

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

// For checks of the real window: with LUMARO_GRAB_WINDOW=FILE.png the program saves, once
// it has started and painted, what the screen shows of the active document's editor, then
// quits (exit code 1 when the picture could not be saved).
void GrabWindowWhenAsked(TfrmMain& frame) {
  const QString file = qEnvironmentVariable("LUMARO_GRAB_WINDOW");
  if (file.isEmpty()) return;
  QTimer::singleShot(2000, &frame, [&frame, file] {
    TfrmChild* child = frame.ActiveChild();
    QWidget* area = child ? child->Editor().Widget() : frame.centralWidget();
    // The screen's own pixels, so what reached the display is checked, not a new rendering.
    const QPoint at = area->mapToGlobal(QPoint(0, 0));
    const QPixmap shot =
        area->screen()->grabWindow(0, at.x(), at.y(), area->width(), area->height());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    bool saved = !shot.isNull() && shot.save(&buffer, "PNG");
    try {
      if (saved)
        WPWriteFileAtomic(file.toStdString(),
                          std::string_view(png.constData(), static_cast<size_t>(png.size())));
    } catch (const EWPFileError&) {
      saved = false;
    }
    QCoreApplication::exit(saved ? 0 : 1);
  });
}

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
  frame.DictionaryFolders =
      DefaultDictionaryFolders(QCoreApplication::applicationDirPath().toStdString());
  frame.SetCommandLine(QApplication::arguments().mid(1));
  frame.show();
  GrabWindowWhenAsked(frame);
  return app.exec();
}

}  // namespace lumaro
