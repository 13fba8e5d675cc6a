// The headless converter: reads each file as the editor's AUTO load would and
// writes it in the requested format beside or into --outdir.
#include "app/Convert.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/ConvertPng.h"
#include "app/EncryptedDocument.h"
#include "layout/WPRtfPA.h"
#include "model/WPRtfIO.h"
#include "model/WPStyCol.h"
#include "platform/WPCodePage.h"
#include "platform/WPExceptions.h"
#include "platform/WPStream.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

struct OutputFormat {
  const char* Name;
  const char* Extension;
  const char* WriterFormat;  // TextSaveFormat for the writer
};

// Formats whose writer is registered can be written; the rest say so.
constexpr OutputFormat kFormats[] = {
    {"txt", ".txt", "ANSI"},   {"rtf", ".rtf", "RTF"},
    {"html", ".html", "HTML"}, {"png", ".png", nullptr},  // one picture per page: NAME-N.png
    {"ert", ".ert", "RTF"},                               // RTF enciphered under the key phrase
};

const OutputFormat* FindFormat(const std::string& name) {
  for (const auto& f : kFormats)
    if (name == f.Name) return &f;
  return nullptr;
}

void Usage(std::FILE* err) {
  std::fprintf(
      err,
      "usage: lumaro --convert-to FORMAT [--outdir DIR] [--dpi N] [--key-phrase-file FILE] "
      "FILE...\n"
      "       FORMAT is one of: txt rtf html png ert (--dpi: png resolution, 96)\n"
      "       .ert files are read and written with the key phrase in FILE (its first\n"
      "       line), or asked for on the terminal\n");
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// The key phrase from the first line of `file` (UTF-8; the line end is not part of it).
std::optional<std::u32string> KeyPhraseFromFile(const fs::path& file, std::string& error) {
  std::string bytes;
  try {
    bytes = ReadKeyPhraseFile(file);
  } catch (const std::exception& e) {
    error = e.what();
    return std::nullopt;
  }
  const size_t end = bytes.find_first_of("\r\n");
  if (end != std::string::npos) bytes.resize(end);
  if (!IsValidUtf8(bytes)) {
    error = "the key phrase file is not UTF-8 text";
    return std::nullopt;
  }
  std::u32string phrase = Utf8ToU32(bytes);
  std::fill(bytes.begin(), bytes.end(), '\0');
  return phrase;
}

// Asks for the key phrase on the controlling terminal with echo off; nothing when there
// is no terminal.
std::optional<std::u32string> KeyPhraseFromTerminal(std::string& error) {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = "an .ert file needs --key-phrase-file when there is no terminal";
    return std::nullopt;
  }
  termios old{};
  const bool isTty = ::tcgetattr(fd, &old) == 0;
  if (!isTty) {
    ::close(fd);
    error = "an .ert file needs --key-phrase-file when there is no terminal";
    return std::nullopt;
  }
  termios quiet = old;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  ::tcsetattr(fd, TCSAFLUSH, &quiet);
  static const char prompt[] = "Key phrase: ";
  (void)!::write(fd, prompt, sizeof prompt - 1);
  std::string line;
  char c = 0;
  while (::read(fd, &c, 1) == 1 && c != '\n' && c != '\r') line += c;
  ::tcsetattr(fd, TCSAFLUSH, &old);
  (void)!::write(fd, "\n", 1);
  ::close(fd);
  if (!IsValidUtf8(line)) {
    error = "the key phrase is not UTF-8 text";
    return std::nullopt;
  }
  std::u32string phrase = Utf8ToU32(line);
  std::fill(line.begin(), line.end(), '\0');
  return phrase;
}

}  // namespace

std::string ReadKeyPhraseFile(const std::filesystem::path& file) {
  TWPFileStream stream(file, TWPFileStream::Mode::Read);
  const int64_t size = stream.Size();
  if (size > 64 * 1024) throw EWPFileError(file.string() + ": the key phrase file is too large");
  std::string bytes(static_cast<size_t>(size), '\0');
  if (size > 0 && stream.Read(bytes.data(), bytes.size()) != bytes.size())
    throw EWPFileError(file.string() + ": the key phrase file could not be read");
  return bytes;
}

bool WantsConverter(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) {
    return a == "--convert-to" || a.rfind("--convert-to=", 0) == 0;
  });
}

int RunConverter(const std::vector<std::string>& args, std::FILE* err) {
  std::string format;
  fs::path outdir = ".";
  int dpi = 96;
  fs::path keyPhraseFile;
  std::vector<fs::path> inputs;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const char* opt) -> std::string {
      std::string prefix = std::string(opt) + "=";
      if (a.rfind(prefix, 0) == 0) return a.substr(prefix.size());
      if (i + 1 >= args.size()) {
        std::fprintf(err, "lumaro: %s needs a value\n", opt);
        return {};
      }
      return args[++i];
    };
    if (a == "--convert-to" || a.rfind("--convert-to=", 0) == 0) {
      format = value("--convert-to");
    } else if (a == "--outdir" || a.rfind("--outdir=", 0) == 0) {
      outdir = value("--outdir");
    } else if (a == "--dpi" || a.rfind("--dpi=", 0) == 0) {
      const std::string v = value("--dpi");
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || n < 10 || n > 2400) {
        std::fprintf(err, "lumaro: --dpi needs a number from 10 to 2400\n");
        return kConvertUsage;
      }
      dpi = static_cast<int>(n);
    } else if (a == "--key-phrase-file" || a.rfind("--key-phrase-file=", 0) == 0) {
      keyPhraseFile = value("--key-phrase-file");
      if (keyPhraseFile.empty()) return kConvertUsage;
    } else if (a == "--key-phrase" || a.rfind("--key-phrase=", 0) == 0) {
      // A phrase on the command line would be visible to every user of the machine.
      std::fprintf(err,
                   "lumaro: a key phrase is never given on the command line; use "
                   "--key-phrase-file FILE or the terminal prompt\n");
      return kConvertUsage;
    } else if (a == "--") {
      for (++i; i < args.size(); ++i) inputs.emplace_back(args[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(err, "lumaro: unknown option %s\n", a.c_str());
      Usage(err);
      return kConvertUsage;
    } else {
      inputs.emplace_back(a);
    }
  }
  for (char& c : format) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const OutputFormat* out = FindFormat(format);
  if (!out) {
    std::fprintf(err, "lumaro: unknown or unsupported format '%s'\n", format.c_str());
    Usage(err);
    return kConvertUsage;
  }
  if (inputs.empty()) {
    std::fprintf(err, "lumaro: no input files\n");
    Usage(err);
    return kConvertUsage;
  }
  EnsureStandardFormats();
  const bool pictures = out->WriterFormat == nullptr;
  std::string writerClass;
  if (!pictures) {
    TWPRTFTextIo probe;
    probe.TextSaveFormat = out->WriterFormat;
    writerClass = probe.ChooseWriterClass("");
  }
  if (!pictures && !TWPIOClassRegistry::Instance().HasWriter(writerClass)) {
    std::fprintf(err, "lumaro: the %s format cannot be written yet\n", out->Name);
    return kConvertUsage;
  }
  std::error_code ec;
  if (!fs::is_directory(outdir, ec)) {
    fs::create_directories(outdir, ec);
    if (ec || !fs::is_directory(outdir)) {
      std::fprintf(err, "lumaro: %s: cannot create the output folder: %s\n", outdir.c_str(),
                   ec.message().c_str());
      return kConvertUsage;
    }
  }

  // One key phrase serves every .ert input and output of the run.
  std::optional<TErtKeyPhrase> key;
  const bool needKey = std::string(out->Name) == "ert" ||
                       std::any_of(inputs.begin(), inputs.end(),
                                   [](const fs::path& p) { return UpperExtension(p) == ".ERT"; });
  if (needKey) {
    std::string why;
    std::optional<std::u32string> phrase =
        keyPhraseFile.empty() ? KeyPhraseFromTerminal(why) : KeyPhraseFromFile(keyPhraseFile, why);
    if (!phrase) {
      std::fprintf(err, "lumaro: %s\n", why.c_str());
      return kConvertUsage;
    }
    key.emplace(*phrase);
    std::fill(phrase->begin(), phrase->end(), U'\0');
  }

  int failures = 0;
  int lossy = 0;  // written, but text may be missing
  const bool tty = ::isatty(::fileno(err));
  for (const fs::path& in : inputs) {
    auto fail = [&](const std::string& reason) {
      std::fprintf(err, "lumaro: %s: %s\n", in.c_str(), reason.c_str());
      ++failures;
    };
    auto warn = [&](const std::string& what) {
      std::fprintf(err, "lumaro: %s: warning: %s\n", in.c_str(), what.c_str());
    };
    fs::path target = outdir / in.filename();
    if (pictures)
      target.replace_filename(in.stem().string() + "-1" + out->Extension);
    else
      target.replace_extension(out->Extension);
    if (std::any_of(inputs.begin(), inputs.end(),
                    [&](const fs::path& p) { return SameFile(p, target); })) {
      fail("the output " + target.string() + " would overwrite an input; choose another --outdir");
      continue;
    }
    try {
      if (!fs::is_regular_file(in, ec)) {
        fail(fs::exists(in, ec) ? "not a regular file" : "no such file");
        continue;
      }
      // Pictures need the layout; the text formats only the model.
      std::unique_ptr<TWPRTFTextIo> docPtr;
      if (pictures)
        docPtr = std::make_unique<TWPRTFTextPaint>();
      else
        docPtr = std::make_unique<TWPRTFTextIo>();
      TWPRTFTextIo& doc = *docPtr;
      // The style sheet's definitions live in a style collection: without one a
      // rewrite keeps only the style names. One per file, so files do not mix.
      TWPStyleCollection styles;
      doc.StyleLink.Attach(&styles);
      doc.HasStyleCollection = true;
      const auto size = fs::file_size(in, ec);
      int lastShown = -1;
      if (!ec && size >= (8u << 20)) {
        doc.Progress.OnSetGaugeValue = [&](int v) {
          if (v / 10 == lastShown / 10 || v == 0) return;
          lastShown = v;
          std::fprintf(err, tty ? "\rlumaro: %s: %d%%" : "lumaro: %s: %d%%\n", in.c_str(), v);
          std::fflush(err);
        };
      }
      int r = wpioOK;
      if (UpperExtension(in) == ".ERT") {
        std::string rtf;
        try {
          rtf = LoadEncryptedDocument(in, key->Bytes());
        } catch (const EErtError& e) {
          fail(std::string(e.what()) + " (" + e.Detail() + ")");
          continue;
        }
        TWPSpanStream stream(rtf.data(), rtf.size());
        r = doc.LoadFromStream(stream, "decrypted.rtf");
        std::fill(rtf.begin(), rtf.end(), '\0');
      } else {
        r = doc.LoadFromFile(in);
      }
      if (lastShown >= 0 && tty) std::fprintf(err, "\n");
      // What was recovered from a damaged file is written; a failed read writes nothing.
      const TWPLoadReport& load = doc.LastLoad;
      if (r != wpioOK && load.Outcome == TWPLoadOutcome::Failed) {
        fail(doc.LastReadMessage.empty() ? "the file could not be read" : doc.LastReadMessage);
        continue;
      }
      if (load.Outcome == TWPLoadOutcome::Repaired) warn("repaired: " + load.Warning);
      if (load.Outcome == TWPLoadOutcome::Recovered) {
        warn(load.Summary());
        ++lossy;
      }
      if (pictures) {
        std::string why;
        if (WritePagePngs(static_cast<TWPRTFTextPaint&>(doc), outdir, in.stem().string(), dpi,
                          &why) == 0)
          fail(why);
        continue;
      }
      doc.TextSaveFormat = out->WriterFormat;
      if (key && std::string(out->Name) == "ert") {
        TWPMemoryStream rtf;
        if (doc.SaveToStream(rtf) != wpioOK) {
          fail("the document could not be written as RTF");
          continue;
        }
        std::string plain = rtf.ToString();
        try {
          SaveEncryptedDocument(target, plain, key->Bytes());
        } catch (const EErtError& e) {
          std::fill(plain.begin(), plain.end(), '\0');
          fail(std::string(e.what()) + " (" + e.Detail() + ")");
          continue;
        }
        std::fill(plain.begin(), plain.end(), '\0');
        continue;
      }
      doc.Header().StoreOptions |= soDontRenameToBAKFile;
      doc.SaveToFile(target);
    } catch (const std::bad_alloc&) {
      fail("out of memory");
    } catch (const std::exception& e) {
      fail(e.what());
    }
  }
  if (failures) return kConvertFailed;
  return lossy ? kConvertTextMayBeMissing : kConvertOK;
}

}  // namespace lumaro
