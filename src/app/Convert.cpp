// The headless converter: reads each file as the editor's AUTO load would and
// writes it in the requested format beside or into --outdir.
#include "app/Convert.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <cstdlib>
#include <unistd.h>

#include "app/ConvertPng.h"
#include "layout/WPRtfPA.h"
#include "model/WPRtfIO.h"
#include "platform/WPExceptions.h"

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
    {"txt", ".txt", "ANSI"},
    {"rtf", ".rtf", "RTF"},
    {"html", ".html", "HTML"},
    {"png", ".png", nullptr},  // one picture per page: NAME-N.png
};

const OutputFormat* FindFormat(const std::string& name) {
  for (const auto& f : kFormats)
    if (name == f.Name) return &f;
  return nullptr;
}

void Usage(std::FILE* err) {
  std::fprintf(err,
               "usage: lumaro --convert-to FORMAT [--outdir DIR] [--dpi N] FILE...\n"
               "       FORMAT is one of: txt rtf html png (--dpi: png resolution, 96)\n");
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

}  // namespace

bool WantsConverter(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) {
    return a == "--convert-to" || a.rfind("--convert-to=", 0) == 0;
  });
}

int RunConverter(const std::vector<std::string>& args, std::FILE* err) {
  std::string format;
  fs::path outdir = ".";
  int dpi = 96;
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
        return 2;
      }
      dpi = static_cast<int>(n);
    } else if (a == "--") {
      for (++i; i < args.size(); ++i) inputs.emplace_back(args[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(err, "lumaro: unknown option %s\n", a.c_str());
      Usage(err);
      return 2;
    } else {
      inputs.emplace_back(a);
    }
  }
  for (char& c : format) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const OutputFormat* out = FindFormat(format);
  if (!out) {
    std::fprintf(err, "lumaro: unknown or unsupported format '%s'\n", format.c_str());
    Usage(err);
    return 2;
  }
  if (inputs.empty()) {
    std::fprintf(err, "lumaro: no input files\n");
    Usage(err);
    return 2;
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
    return 2;
  }
  std::error_code ec;
  if (!fs::is_directory(outdir, ec)) {
    fs::create_directories(outdir, ec);
    if (ec || !fs::is_directory(outdir)) {
      std::fprintf(err, "lumaro: %s: cannot create the output folder: %s\n", outdir.c_str(),
                   ec.message().c_str());
      return 2;
    }
  }

  int failures = 0;
  const bool tty = ::isatty(::fileno(err));
  for (const fs::path& in : inputs) {
    auto fail = [&](const std::string& reason) {
      std::fprintf(err, "lumaro: %s: %s\n", in.c_str(), reason.c_str());
      ++failures;
    };
    fs::path target = outdir / in.filename();
    if (pictures)
      target.replace_filename(in.stem().string() + "-1" + out->Extension);
    else
      target.replace_extension(out->Extension);
    if (std::any_of(inputs.begin(), inputs.end(), [&](const fs::path& p) { return SameFile(p, target); })) {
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
      int r = doc.LoadFromFile(in);
      if (lastShown >= 0 && tty) std::fprintf(err, "\n");
      if (r != wpioOK) {
        fail(doc.LastReadMessage.empty() ? "the file could not be read" : doc.LastReadMessage);
        continue;
      }
      if (pictures) {
        std::string why;
        if (WritePagePngs(static_cast<TWPRTFTextPaint&>(doc), outdir, in.stem().string(), dpi, &why) == 0)
          fail(why);
        continue;
      }
      doc.TextSaveFormat = out->WriterFormat;
      doc.Header().StoreOptions |= soDontRenameToBAKFile;
      doc.SaveToFile(target);
    } catch (const std::bad_alloc&) {
      fail("out of memory");
    } catch (const std::exception& e) {
      fail(e.what());
    }
  }
  return failures ? 1 : 0;
}

}  // namespace lumaro
