// Import converters through LibreOffice.
#include "app/TextConverters.h"

#include <QStringList>

#include "app/LibreOffice.h"

namespace lumaro {

// Joins the extensions as *.ext patterns, so Extensions {"doc","rtf"} gives "Name
// (*.doc;*.rtf)|*.doc;*.rtf". The whole entry, not only the patterns, is cut to 255 characters.
QString TTextConverter::FilterEntry() const {
  QStringList patterns;
  for (const QString& e : Extensions) patterns << "*." + e;
  const QString p = patterns.join(';');
  return (Name + " (" + p + ")|" + p).left(255);
}

// Only the text after the leading dot is lower-cased, while Extensions are compared as stored, so
// they must already be lower case.
bool TTextConverter::Handles(const QString& dottedExtension) const {
  if (!dottedExtension.startsWith('.')) return false;
  const QString ext = dottedExtension.mid(1).toLower();
  for (const QString& e : Extensions)
    if (e == ext) return true;
  return false;
}

TLibreOfficeConverters::TLibreOfficeConverters(QString program, std::chrono::milliseconds timeLimit)
    : program_(std::move(program)), timeLimit_(timeLimit) {}

// With no program given, FindSoffice is asked again on every call; an empty result means soffice
// was not found.
QString TLibreOfficeConverters::Program() const {
  if (!program_.isEmpty()) return program_;
  return QString::fromStdString(FindSoffice().string());
}

// Each format from SofficeFormats becomes one converter in the same order; with no program found
// the list is empty.
std::vector<TTextConverter> TLibreOfficeConverters::ImportConverters() {
  if (Program().isEmpty()) return {};
  std::vector<TTextConverter> list;
  for (const TSofficeFormat& f : SofficeFormats()) {
    TTextConverter& c = list.emplace_back();
    c.Name = QString::fromUtf8(f.Name);
    for (const char* e : f.Extensions) c.Extensions.push_back(QString::fromUtf8(e));
  }
  return list;
}

bool TLibreOfficeConverters::ForeignToRtf(const TTextConverter& converter,
                                          const std::filesystem::path& file, std::string& rtf,
                                          QString& message) {
  std::string why;
  // `rtf` receives the converted text, and `message` is set only on failure.
  const bool ok = SofficeToRtf(Program().toStdString(), file, timeLimit_, rtf, why);
  if (!ok) message = QString::fromStdString(why);
  return ok;
}

}  // namespace lumaro
