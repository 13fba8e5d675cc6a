// Import converters for foreign document formats (.doc, .docx, .odt, …): the filter
// entries they add to the open dialog, the choice by extension, and the conversion to
// RTF. On Linux the one converter is LibreOffice's headless conversion, offered when
// `soffice` is on the PATH.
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

// LibreOffice run as `soffice --headless --convert-to rtf --outdir DIR FILE` without a
// shell, into a private temporary folder (also holding its own user profile, so a running
// LibreOffice is not disturbed), killed after the time limit.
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

// Converted output larger than this is refused (bytes).
inline constexpr int64_t kMaxConvertedSize = int64_t{512} << 20;

}  // namespace lumaro
