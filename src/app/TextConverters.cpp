// Import converters through LibreOffice.
#include "app/TextConverters.h"

#include <sys/types.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <csignal>

namespace lumaro {

QString TTextConverter::FilterEntry() const {
  QStringList patterns;
  for (const QString& e : Extensions) patterns << "*." + e;
  const QString p = patterns.join(';');
  return (Name + " (" + p + ")|" + p).left(255);
}

bool TTextConverter::Handles(const QString& dottedExtension) const {
  if (!dottedExtension.startsWith('.')) return false;
  const QString ext = dottedExtension.mid(1).toLower();
  for (const QString& e : Extensions)
    if (e == ext) return true;
  return false;
}

TLibreOfficeConverters::TLibreOfficeConverters(QString program, std::chrono::milliseconds timeLimit)
    : program_(std::move(program)), timeLimit_(timeLimit) {}

QString TLibreOfficeConverters::Program() const {
  if (!program_.isEmpty()) return program_;
  return QStandardPaths::findExecutable("soffice");
}

std::vector<TTextConverter> TLibreOfficeConverters::ImportConverters() {
  if (Program().isEmpty()) return {};
  return {
      {"Word documents", {"doc", "docx", "dot", "dotx"}},
      {"OpenDocument text", {"odt", "ott", "fodt"}},
      {"WordPerfect and Works documents", {"wpd", "wps"}},
  };
}

bool TLibreOfficeConverters::ForeignToRtf(const TTextConverter& converter,
                                          const std::filesystem::path& file, std::string& rtf,
                                          QString& message) {
  const QString program = Program();
  if (program.isEmpty()) {
    message = "no converter installed";
    return false;
  }
  const QFileInfo input(QString::fromStdString(file.string()));
  if (!input.isFile()) {
    message = "Could not open user file";
    return false;
  }
  QTemporaryDir dir;  // private (mode 0700), removed with everything in it
  if (!dir.isValid()) {
    message = "Error opening conversion file";
    return false;
  }
  const QString outDir = dir.filePath("out");
  QDir().mkpath(outDir);
  QProcess process;
  process.setProgram(program);
  // An absolute input path never starts with "-", so it cannot be taken for an option.
  process.setArguments(
      {"-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("profile")).toString(),
       "--headless", "--norestore", "--convert-to", "rtf", "--outdir", outDir,
       input.absoluteFilePath()});
  // Its output is not used; a pipe nobody reads could stall it.
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  // Its own process group: soffice starts helper processes that must die with it when
  // the time limit runs out, before the temporary folder they work in is removed.
  process.setChildProcessModifier([] { ::setpgid(0, 0); });
  process.start();
  if (!process.waitForStarted(5000)) {
    message = "Error opening conversion file";
    return false;
  }
  if (!process.waitForFinished(static_cast<int>(timeLimit_.count()))) {
    // Not yet reaped, so the group id is still this conversion's own.
    if (const qint64 pid = process.processId(); pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
    process.kill();
    process.waitForFinished(5000);
    message = "Conversion canceled by user";  // the time limit ran out
    return false;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    message = "Invalid document";
    return false;
  }
  QFile out(QDir(outDir).filePath(input.completeBaseName() + ".rtf"));
  if (!out.exists() || out.size() > kMaxConvertedSize || !out.open(QIODevice::ReadOnly)) {
    message = out.exists() ? "Conversion file too large for target" : "Unknown Fileformat";
    return false;
  }
  const QByteArray bytes = out.readAll();
  if (!bytes.startsWith("{\\rtf")) {
    message = "Invalid data in conversion file";
    return false;
  }
  rtf.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
  return true;
}

}  // namespace lumaro
