// The program in a real window: lumaro runs under a virtual X server with a document named
// on its command line and saves what the screen shows of its editor; the document's text
// must be there in the document's own colour.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include "qt/QtTestApp.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;
using test::WriteFile;

TEST(RealWindow, CommandLineDocumentIsPaintedOnTheScreen) {
  test::QtTestApp();
  const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
  if (xvfb.isEmpty()) GTEST_SKIP() << "xvfb-run is not installed";
  const QString program = QCoreApplication::applicationDirPath() + "/../lumaro";
  if (!QFileInfo(program).isExecutable()) GTEST_SKIP() << "no lumaro program beside the tests";

  const fs::path dir = test::ScratchDir();
  fs::create_directories(dir / "config");
  // No new-version question: it would wait for an answer.
  WriteFile(dir / "config/lumaro.ini", "[Dialogs]\nNewVersion=1\n");
  // Large red text: nothing else on the screen is red.
  const fs::path doc = dir / "red words.rtf";
  WriteFile(doc,
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
            "\\f0\\fs48\\cf1 Lumaro paints these red words\\par}");
  const fs::path shot = dir / "editor.png";

  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("QT_QPA_PLATFORM");
  env.insert("LUMARO_CONFIG_DIR", QString::fromStdString((dir / "config").string()));
  env.insert("LUMARO_GRAB_WINDOW", QString::fromStdString(shot.string()));
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  // A group of its own, so the X server and the program go too if it has to be stopped.
  process.setChildProcessModifier([] { ::setpgid(0, 0); });
  process.start(xvfb, {"-a", "-s", "-screen 0 1280x1024x24", program, "open",
                       QString::fromStdString(doc.string())});
  if (!process.waitForFinished(120000)) {
    ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
    process.waitForFinished();
    FAIL() << "lumaro did not finish";
  }
  const QString output = QString::fromLocal8Bit(process.readAll());
  ASSERT_EQ(process.exitCode(), 0) << output.toStdString();

  QImage image(QString::fromStdString(shot.string()));
  ASSERT_FALSE(image.isNull()) << output.toStdString();
  EXPECT_GT(image.width(), 300);
  EXPECT_GT(image.height(), 200);
  int red = 0, white = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      red += c.red() > 150 && c.green() < 90 && c.blue() < 90;
      white += c.red() > 245 && c.green() > 245 && c.blue() > 245;
    }
  // The page is painted, and the words on it: 28 characters at 24 points are thousands
  // of pixels.
  EXPECT_GT(white, image.width() * image.height() / 10);
  EXPECT_GT(red, 1000);
}

}  // namespace
}  // namespace lumaro
