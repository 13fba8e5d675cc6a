// Import converters for foreign document formats (.doc, .docx, .odt, …): the filter
// entries they add to the open dialog, the choice by extension, and the conversion to
// RTF. On Linux the one converter is LibreOffice's headless conversion (app/LibreOffice.h),
// offered when `soffice` is on the PATH.
#pragma once

#include <QString>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lumaro {

struct TTextConverter {
  QString Name;                     // shown in the open dialog's filter
  std::vector<QString> Extensions;  // without dots, lower case
  // "Name (*.a;*.b)|*.a;*.b", cut to 255 characters.
  QString FilterEntry() const;
  // Whether the extension (".DOC", any case, with its dot) is one of Extensions.
  bool Handles(const QString& dottedExtension) const;
};

class ITextConverters {
 public:
  virtual ~ITextConverters() = default;
  // The import converters in the order they are tried.
  virtual std::vector<TTextConverter> ImportConverters() = 0;
  // Converts `file` to RTF. False on any failure, with `message` saying why; the shell
  // does not show it.
  virtual bool ForeignToRtf(const TTextConverter& converter, const std::filesystem::path& file,
                            std::string& rtf, QString& message) = 0;
};

// LibreOffice through SofficeToRtf.
class TLibreOfficeConverters : public ITextConverters {
 public:
  // `program` empty: `soffice` looked up on the PATH.
  explicit TLibreOfficeConverters(QString program = {},
                                  std::chrono::milliseconds timeLimit = std::chrono::seconds(60));
  std::vector<TTextConverter> ImportConverters() override;
  bool ForeignToRtf(const TTextConverter& converter, const std::filesystem::path& file,
                    std::string& rtf, QString& message) override;

 private:
  QString Program() const;
  QString program_;
  std::chrono::milliseconds timeLimit_;
};

}  // namespace lumaro
