// The headless converter: reads each file as the editor's AUTO load would and
// writes it in the requested format beside or into --outdir.
#include "app/Convert.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "app/EncryptedDocument.h"
#include "app/LibreOffice.h"
#include "layout/WPRtfPA.h"
#include "model/WPRtfIO.h"
#include "model/WPStyCol.h"
#include "platform/WPCodePage.h"
#include "platform/WPExceptions.h"
#include "platform/WPStream.h"
#include "platform/WPStrings.h"
#include "print/WPPDFR1.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

// How a format is produced: by a writer of the registry, or from the laid-out pages.
enum class OutputKind { Writer, PagePictures, Pdf };

struct OutputFormat {
  const char* Name;
  const char* Extension;
  const char* WriterFormat;  // TextSaveFormat for the writer
  OutputKind Kind = OutputKind::Writer;
};

// Formats whose writer is registered can be written; the rest say so.
constexpr OutputFormat kFormats[] = {
    {"txt", ".txt", "ANSI"},
    {"rtf", ".rtf", "RTF"},
    {"html", ".html", "HTML"},
    {"png", ".png", nullptr, OutputKind::PagePictures},  // one picture per page: NAME-N.png
    {"pdf", ".pdf", nullptr, OutputKind::Pdf},
    {"ert", ".ert", "RTF"},  // RTF enciphered under the key phrase
};

const OutputFormat* FindFormat(const std::string& name) {
  for (const auto& f : kFormats)
    if (name == f.Name) return &f;
  return nullptr;
}

void Usage(std::FILE* err) {
  std::fprintf(err,
               "usage: lumaro --convert-to FORMAT [--outdir DIR] [--jobs N] [--dpi N]\n"
               "              [--key-phrase-file FILE] [--pdf-password-file FILE] FILE...\n"
               "       FORMAT is one of: txt rtf html png pdf ert (--dpi: png resolution, 96)\n"
               "       --jobs (-j): files converted at once, one per processor by default\n"
               "       .ert files are read and written with the key phrase in FILE (its first\n"
               "       line), or asked for on the terminal\n"
               "       --pdf-password-file encrypts PDF output: its first line is the password\n"
               "       that opens the file, an optional second line the owner password\n");
}

// The passwords of an encrypted PDF: the first line of `file` opens the file, an
// optional second line is the owner password.
bool ReadPdfPasswords(const fs::path& file, TWPPDFOptions& options, std::string& error) {
  std::string bytes;
  try {
    bytes = ReadKeyPhraseFile(file);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  if (!IsValidUtf8(bytes)) {
    error = "the PDF password file is not UTF-8 text";
    return false;
  }
  auto line = [&bytes](size_t from, size_t& next) {
    const size_t end = std::min(bytes.find_first_of("\r\n", from), bytes.size());
    next = end;
    if (next < bytes.size() && bytes[next] == '\r') ++next;
    if (next < bytes.size() && bytes[next] == '\n') ++next;
    return bytes.substr(from, end - from);
  };
  size_t next = 0;
  options.UserPassword = line(0, next);
  options.OwnerPassword = next < bytes.size() ? line(next, next) : std::string();
  std::fill(bytes.begin(), bytes.end(), '\0');
  if (options.UserPassword.empty() && options.OwnerPassword.empty()) {
    error = "the PDF password file holds no password";
    return false;
  }
  options.Encryption |= wpEncryptFile;
  return true;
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
    throw EWPFileError(WPFileErrorText("meReadError", file.string(), stream.ErrorNumber()));
  return bytes;
}

bool WantsConverter(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) {
    return a == "--convert-to" || a.rfind("--convert-to=", 0) == 0;
  });
}

bool ConverterNeedsGui(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string format;
    if (args[i] == "--convert-to" && i + 1 < args.size())
      format = args[i + 1];
    else if (args[i].rfind("--convert-to=", 0) == 0)
      format = args[i].substr(13);
    for (char& c : format) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (format == "png") return true;
  }
  return false;
}

namespace {

// What the whole run needs to convert one file; shared read-only by the workers.
struct TConvertRun {
  TPagePictureWriter Pictures = nullptr;
  const OutputFormat* Out = nullptr;
  fs::path Outdir;
  int Dpi = 96;
  const TErtKeyPhrase* Key = nullptr;  // set when an .ert input or output needs it
  const TWPPDFOptions* Pdf = nullptr;  // the PDF export's options
  fs::path Soffice;                    // empty when LibreOffice is not installed
};

// One input and where it goes; Error set when it must not be converted at all.
struct TConvertItem {
  fs::path In;
  fs::path Target;
  std::string Error;
};

// TextMayBeMissing: written from a damaged file whose text may be incomplete.
enum class TFileStatus { Converted, TextMayBeMissing, Failed };

// What converting one file came to, with the lines to print for it.
struct TFileResult {
  TFileStatus Status = TFileStatus::Converted;
  std::vector<std::string> Lines;  // "lumaro: FILE: reason"

  void Fail(const fs::path& in, const std::string& reason) {
    Status = TFileStatus::Failed;
    Lines.push_back("lumaro: " + in.string() + ": " + reason);
  }
  void Warn(const fs::path& in, const std::string& what) {
    Lines.push_back("lumaro: " + in.string() + ": warning: " + what);
  }
};

// Says what a foreign file is and, when LibreOffice would read it, what to install.
std::string ForeignFormatAdvice(const TWPForeignFormat& format) {
  if (format.LibreOfficePackage.empty())
    return format.Description + ", which Lumaro cannot convert";
  return format.Description + "; install LibreOffice (Debian package " + format.LibreOfficePackage +
         ") to convert it";
}

// Loads `in` into `doc` as the editor's AUTO load would, through LibreOffice for the
// formats it reads. Answers false, with the reason in `result`, when nothing was read.
bool LoadInput(const TConvertRun& run, const fs::path& in, TWPRTFTextIo& doc, TFileResult& result) {
  const std::string ext = UpperExtension(in);
  auto viaSoffice = [&]() -> std::optional<int> {
    std::string rtf, why;
    if (!SofficeToRtf(run.Soffice, in, std::chrono::seconds(60), rtf, why)) {
      result.Fail(in, "LibreOffice could not convert it: " + why);
      return std::nullopt;
    }
    TWPSpanStream stream(rtf.data(), rtf.size());
    return doc.LoadFromStream(stream, "converted.rtf");
  };
  std::optional<int> r;
  if (ext == ".ERT") {
    std::string rtf;
    try {
      rtf = LoadEncryptedDocument(in, run.Key->Bytes());
    } catch (const EErtError& e) {
      result.Fail(in, std::string(e.what()) + " (" + e.Detail() + ")");
      return false;
    }
    TWPSpanStream stream(rtf.data(), rtf.size());
    r = doc.LoadFromStream(stream, "decrypted.rtf");
    std::fill(rtf.begin(), rtf.end(), '\0');
  } else if (!run.Soffice.empty() && SofficeReadsExtension(ext)) {
    if (!(r = viaSoffice())) return false;
  } else {
    r = doc.LoadFromFile(in);
    // A foreign file behind a native name (a .doc that is not RTF, a renamed .docx).
    if (*r != wpioOK && doc.LastForeignFormat) {
      if (run.Soffice.empty() || doc.LastForeignFormat.LibreOfficePackage.empty()) {
        result.Fail(in, ForeignFormatAdvice(doc.LastForeignFormat));
        return false;
      }
      if (!(r = viaSoffice())) return false;
    }
  }
  // What was recovered from a damaged file is written; a failed read writes nothing.
  const TWPLoadReport& load = doc.LastLoad;
  if (*r != wpioOK && load.Outcome == TWPLoadOutcome::Failed) {
    result.Fail(in,
                doc.LastReadMessage.empty() ? "the file could not be read" : doc.LastReadMessage);
    return false;
  }
  if (load.Outcome == TWPLoadOutcome::Repaired) result.Warn(in, "repaired: " + load.Warning);
  if (load.Outcome == TWPLoadOutcome::Recovered) {
    result.Warn(in, load.Summary());
    result.Status = TFileStatus::TextMayBeMissing;
  }
  return true;
}

TFileResult ConvertFile(const TConvertRun& run, const TConvertItem& item) {
  TFileResult result;
  const fs::path& in = item.In;
  if (!item.Error.empty()) {
    result.Fail(in, item.Error);
    return result;
  }
  const OutputFormat& out = *run.Out;
  const bool pictures = out.Kind == OutputKind::PagePictures;
  const bool paged = out.Kind != OutputKind::Writer;
  try {
    std::error_code ec;
    if (!fs::is_regular_file(in, ec)) {
      result.Fail(in, fs::exists(in, ec) ? "not a regular file" : "no such file");
      return result;
    }
    // Pictures need the layout; the text formats only the model.
    std::unique_ptr<TWPRTFTextIo> docPtr;
    if (paged)
      docPtr = std::make_unique<TWPRTFTextPaint>();
    else
      docPtr = std::make_unique<TWPRTFTextIo>();
    TWPRTFTextIo& doc = *docPtr;
    // The style sheet's definitions live in a style collection: without one a rewrite
    // keeps only the style names. One per file, so files do not mix.
    TWPStyleCollection styles;
    doc.StyleLink.Attach(&styles);
    doc.HasStyleCollection = true;
    if (!LoadInput(run, in, doc, result)) return result;
    if (pictures) {
      std::string why;
      if (run.Pictures(static_cast<TWPRTFTextPaint&>(doc), run.Outdir, in.stem().string(), run.Dpi,
                       &why) == 0)
        result.Fail(in, why);
      return result;
    }
    if (out.Kind == OutputKind::Pdf) {
      TWPPDFExport pdf;
      pdf.Options = *run.Pdf;
      pdf.Export(static_cast<TWPRTFTextPaint*>(&doc), item.Target);
      return result;
    }
    doc.TextSaveFormat = out.WriterFormat;
    if (std::string_view(out.Name) == "ert") {
      TWPMemoryStream rtf;
      if (doc.SaveToStream(rtf) != wpioOK) {
        result.Fail(in, "the document could not be written as RTF");
        return result;
      }
      std::string plain = rtf.ToString();
      try {
        SaveEncryptedDocument(item.Target, plain, run.Key->Bytes());
      } catch (const EErtError& e) {
        result.Fail(in, std::string(e.what()) + " (" + e.Detail() + ")");
      }
      std::fill(plain.begin(), plain.end(), '\0');
      return result;
    }
    doc.Header().StoreOptions |= soDontRenameToBAKFile;
    doc.SaveToFile(item.Target);
  } catch (const std::bad_alloc&) {
    result.Fail(in, "out of memory");
  } catch (const std::exception& e) {
    result.Fail(in, e.what());
  }
  return result;
}

// The output of every input, refusing an output that would overwrite an input or that
// an earlier input of the same run already writes (the first one named keeps it).
std::vector<TConvertItem> PlanOutputs(const std::vector<fs::path>& inputs, const OutputFormat& out,
                                      const fs::path& outdir) {
  // Inputs by identity (device and inode), so links and other spellings count too.
  std::set<std::pair<dev_t, ino_t>> inputIds;
  for (const fs::path& p : inputs) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) inputIds.emplace(st.st_dev, st.st_ino);
  }
  std::map<fs::path, const fs::path*> taken;  // output (absolute, normal) -> its input
  std::vector<TConvertItem> items;
  items.reserve(inputs.size());
  for (const fs::path& in : inputs) {
    TConvertItem& item = items.emplace_back();
    item.In = in;
    item.Target = outdir / in.filename();
    if (out.Kind == OutputKind::PagePictures)
      item.Target.replace_filename(in.stem().string() + "-1" + out.Extension);
    else
      item.Target.replace_extension(out.Extension);
    struct stat st {};
    if (::stat(item.Target.c_str(), &st) == 0 && inputIds.count({st.st_dev, st.st_ino})) {
      item.Error = "the output " + item.Target.string() +
                   " would overwrite an input; choose another --outdir";
      continue;
    }
    std::error_code ec;
    const fs::path key = fs::absolute(item.Target, ec).lexically_normal();
    auto [at, added] = taken.emplace(key, &in);
    if (!added)
      item.Error = "the output " + item.Target.string() + " is also the output of " +
                   at->second->string() + "; convert these files into different --outdir folders";
  }
  return items;
}

// The progress of a run on standard error: one line rewritten in place, shown only on
// a terminal; the lines of each file are printed whole, above it.
class TProgress {
 public:
  TProgress(std::FILE* err, size_t total)
      : err_(err), total_(total), show_(total > 1 && ::isatty(::fileno(err))) {}

  void FileDone(const TFileResult& r) {
    std::lock_guard guard(lock_);
    ++done_;
    if (r.Status == TFileStatus::Failed) ++failed_;
    if (!r.Lines.empty()) {
      if (shown_) std::fputs("\r\033[K", err_);
      for (const std::string& line : r.Lines) std::fprintf(err_, "%s\n", line.c_str());
      shown_ = false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (show_ && (!shown_ || done_ == total_ || now - drawn_ >= std::chrono::milliseconds(100))) {
      std::fprintf(err_, "\r\033[Klumaro: %zu of %zu files done, %zu failed", done_, total_,
                   failed_);
      shown_ = true;
      drawn_ = now;
    }
    std::fflush(err_);
  }

  void Finish() {
    std::lock_guard guard(lock_);
    if (shown_) std::fputc('\n', err_);
    shown_ = false;
    std::fflush(err_);
  }

 private:
  std::mutex lock_;
  std::FILE* err_;
  size_t total_;
  bool show_;
  bool shown_ = false;
  size_t done_ = 0, failed_ = 0;
  std::chrono::steady_clock::time_point drawn_{};
};

// The number of processors this process may run on.
int DefaultJobs() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

int RunConverter(const std::vector<std::string>& args, std::FILE* err,
                 TPagePictureWriter writePictures) {
  std::string format;
  fs::path outdir = ".";
  int dpi = 96;
  int jobs = 0;  // 0: one per processor
  fs::path keyPhraseFile;
  fs::path pdfPasswordFile;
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
    auto number = [&](const char* opt, const std::string& v, long low, long high) -> long {
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || n < low || n > high) {
        std::fprintf(err, "lumaro: %s needs a number from %ld to %ld\n", opt, low, high);
        return -1;
      }
      return n;
    };
    if (a == "--convert-to" || a.rfind("--convert-to=", 0) == 0) {
      format = value("--convert-to");
    } else if (a == "--outdir" || a.rfind("--outdir=", 0) == 0) {
      outdir = value("--outdir");
    } else if (a == "--dpi" || a.rfind("--dpi=", 0) == 0) {
      const long n = number("--dpi", value("--dpi"), 10, 2400);
      if (n < 0) return kConvertUsage;
      dpi = static_cast<int>(n);
    } else if (a == "--jobs" || a.rfind("--jobs=", 0) == 0 || a.rfind("-j", 0) == 0) {
      const std::string v = a.rfind("-j", 0) == 0 && a.size() > 2 ? a.substr(2)
                            : a == "-j"                           ? value("-j")
                                                                  : value("--jobs");
      const long n = number("--jobs", v, 1, 1024);
      if (n < 0) return kConvertUsage;
      jobs = static_cast<int>(n);
    } else if (a == "--key-phrase-file" || a.rfind("--key-phrase-file=", 0) == 0) {
      keyPhraseFile = value("--key-phrase-file");
      if (keyPhraseFile.empty()) return kConvertUsage;
    } else if (a == "--pdf-password-file" || a.rfind("--pdf-password-file=", 0) == 0) {
      pdfPasswordFile = value("--pdf-password-file");
      if (pdfPasswordFile.empty()) return kConvertUsage;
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
  const bool pictures = out->Kind == OutputKind::PagePictures;
  const bool paged = out->Kind != OutputKind::Writer;
  std::string writerClass;
  if (!paged) {
    TWPRTFTextIo probe;
    probe.TextSaveFormat = out->WriterFormat;
    writerClass = probe.ChooseWriterClass("");
  }
  if (pictures && !writePictures) {
    std::fprintf(err, "lumaro: the %s format is written by lumaro-gui\n", out->Name);
    return kConvertUsage;
  }
  if (!paged && !TWPIOClassRegistry::Instance().HasWriter(writerClass)) {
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

  TWPPDFOptions pdfOptions = PDFDefaultOptions();
  if (!pdfPasswordFile.empty()) {
    if (out->Kind != OutputKind::Pdf) {
      std::fprintf(err, "lumaro: --pdf-password-file only applies to --convert-to pdf\n");
      return kConvertUsage;
    }
    std::string why;
    if (!ReadPdfPasswords(pdfPasswordFile, pdfOptions, why)) {
      std::fprintf(err, "lumaro: %s\n", why.c_str());
      return kConvertUsage;
    }
  }

  TConvertRun run;
  run.Pictures = writePictures;
  run.Pdf = &pdfOptions;
  run.Out = out;
  run.Outdir = outdir;
  run.Dpi = dpi;
  run.Key = key ? &*key : nullptr;
  run.Soffice = FindSoffice();
  const std::vector<TConvertItem> items = PlanOutputs(inputs, *out, outdir);

  // Page pictures and PDF files are laid out with the process's one set of font faces,
  // on this thread, one file at a time; the text formats are converted by `jobs`
  // workers, each file by one of them on a document of its own.
  if (jobs == 0) jobs = DefaultJobs();
  if (paged) jobs = 1;
  jobs = static_cast<int>(std::min<size_t>(static_cast<size_t>(jobs), items.size()));
  TProgress progress(err, items.size());
  std::atomic<size_t> next{0};
  std::atomic<size_t> failures{0};
  std::atomic<size_t> lossy{0};  // written, but text may be missing
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < items.size();) {
      const TFileResult r = ConvertFile(run, items[i]);
      if (r.Status == TFileStatus::Failed) ++failures;
      if (r.Status == TFileStatus::TextMayBeMissing) ++lossy;
      progress.FileDone(r);
    }
  };
  if (jobs <= 1) {
    work();
  } else {
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j) workers.emplace_back(work);
    for (std::thread& t : workers) t.join();
  }
  progress.Finish();
  if (failures) return kConvertFailed;
  return lossy ? kConvertTextMayBeMissing : kConvertOK;
}

}  // namespace lumaro
