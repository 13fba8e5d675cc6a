/*
 * Loads the PDF engine's shared library, binds its entry points and drives one export through
 * them. Export sets the integer and string properties and opens the document. For each page it
 * starts the page, lets the painter draw on a TWPPDFCanvas and ends the page; it then closes,
 * writes and releases, in that order. The engine hands its output bytes and messages to
 * TWPEngineSink's callback, which writes into a TWPAtomicFile. That file is committed only after
 * every step succeeded, and each step goes through check, which turns a nonzero result or any
 * engine message into EWPPDFError.
 */
#include "print/WPPDFR1.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <type_traits>

#include "layout/WPRtfPA.h"
#include "pdfexport.h"
#include "platform/WPAtomicFile.h"
#include "platform/WPStrings.h"
#include "print/WPPDFCanvas.h"

namespace lumaro {
namespace {

// Sizes of the model's records as the engine interface counts them.
constexpr int kAttrRecordSize = 20;
constexpr int kParRecordSize = 114;
constexpr int kLineRecordSize = 46;

// LoadEngine either binds every one of these entry points by name or throws.
struct TWPPDFEngineLibrary {
  decltype(&WPPDF_Initialize) Initialize = nullptr;
  decltype(&WPPDF_Finalize) Finalize = nullptr;
  decltype(&WPPDF_SetSProp) SetSProp = nullptr;
  decltype(&WPPDF_SetIProp) SetIProp = nullptr;
  decltype(&WPPDF_Action) Action = nullptr;
  decltype(&WPPDF_StartNalvetPage) StartPage = nullptr;
  decltype(&WPPDF_XPOS) XPos = nullptr;
  decltype(&WPPDF_YPOS) YPos = nullptr;
  decltype(&_WPPDF_NALVETEXEC) Text = nullptr;
};

// Loads a library once; it stays loaded until the program ends.
const TWPPDFEngineLibrary& LoadEngine(const std::filesystem::path& file) {
  // One record is cached per path string; handing out references into the map is sound because
  // std::map never moves its elements on insert.
  static std::mutex lock;
  static std::map<std::string, TWPPDFEngineLibrary> loaded;
  std::lock_guard<std::mutex> guard(lock);
  const std::string path = file.string();
  if (auto it = loaded.find(path); it != loaded.end()) return it->second;
  // Only an absolute path: a bare name would make the loader search the system.
  void* handle = file.is_absolute() ? ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
  // Failure to load, including a relative path, is reported with the path; nothing is cached, so a
  // later call tries again.
  if (!handle) throw EWPPDFError(WPFormat(WPLoadStr("mePDFDllNotFound"), path));
  TWPPDFEngineLibrary lib;
  bool complete = true;
  auto bind = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(handle, name));
    // complete turns false at the first missing symbol, but every bind still runs.
    complete = complete && fn;
  };
  bind(lib.Initialize, "WPPDF_Initialize");
  bind(lib.Finalize, "WPPDF_Finalize");
  bind(lib.SetSProp, "WPPDF_SetSProp");
  bind(lib.SetIProp, "WPPDF_SetIProp");
  bind(lib.Action, "WPPDF_Action");
  bind(lib.StartPage, "WPPDF_StartNalvetPage");
  bind(lib.XPos, "WPPDF_XPOS");
  bind(lib.YPos, "WPPDF_YPOS");
  bind(lib.Text, "_WPPDF_NALVETEXEC");
  // An incomplete library is closed again and not cached.
  if (!complete) {
    ::dlclose(handle);
    throw EWPPDFError(WPFormat(WPLoadStr("mePDFDllNotCompatible"), path));
  }
  return loaded.emplace(path, lib).first->second;
}

// "D:YYYYMMDDHHMMSS" of the local time now.
std::string PdfDateNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "D:%Y%m%d%H%M%S", &local);
  return buf;
}

// Overwrites the characters before clearing, since clear keeps the buffer and the bytes in it.
void Wipe(std::string& secret) {
  std::fill(secret.begin(), secret.end(), '\0');
  secret.clear();
}

// What the engine reports while it runs.
struct TWPEngineSink {
  TWPAtomicFile* Out = nullptr;
  std::string Message;
  int WriteError = 0;

  static void Callback(void* owner, int kind, int value, const void* data) {
    auto* sink = static_cast<TWPEngineSink*>(owner);
    if (kind == WPPDF_CB_MESSAGE && data) {
      // Only the first message is kept; check throws with it.
      if (sink->Message.empty()) sink->Message = static_cast<const char*>(data);
    } else if (kind == WPPDF_CB_OUTPUT && data && value > 0 && sink->WriteError == 0) {
      sink->WriteError = sink->Out->TryWrite(data, static_cast<size_t>(value));
    }
  }
};

}  // namespace

std::filesystem::path WPDefaultPDFEngineFile() {
  std::error_code ec;
  // /proc/self/exe links to the running executable. If it can't be read, the working directory is
  // used; if that fails too, the result is the bare name, which LoadEngine refuses because it is
  // not absolute.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (ec ? std::filesystem::current_path(ec) : exe.parent_path()) / "libpdfexport.so";
}

TWPPDFOptions PDFDefaultOptions() {
  // Differs from TWPPDFOptions' member defaults in encoding, page mode, thumbnails and font mode.
  TWPPDFOptions o;
  o.Compression = wpCompressFlate;
  o.Encoding = wpASCII85Encode;
  o.PageMode = wpUseThumbs;
  o.CreateThumbnails = true;
  o.FontMode = wpUseTrueTypeFonts;
  o.JpegQuality = wpJPEG_50;
  return o;
}

std::string PDFOptionNotes(const TWPPDFOptions& o) {
  // Each option honoured only in part adds one sentence, separated by single spaces.
  std::string notes;
  auto add = [&](const char* text) {
    if (!notes.empty()) notes += ' ';
    notes += text;
  };
  if (o.Encoding != wpEncodeNone)
    add("Streams are written as binary data: ASCII85 and hex encoding would only make the file "
        "larger.");
  if (o.Compression == wpCompressRunlength) add("Run-length compression is written as deflate.");
  if (o.FontMode != wpEmbedTrueTypeFonts)
    add("Fonts are always embedded as subsets, so the text looks the same everywhere.");
  if (o.JpegQuality != wpJPEG_100 && o.JpegQuality != wpNoJPEG)
    add("Pictures keep their own quality: JPEG pictures are embedded as they are, others "
        "without loss.");
  if (o.PageMode == wpUseOutlines)
    add("The PDF has no outline; the viewer opens it with its outline panel.");
  return notes;
}

int TWPPDFExport::Export(TWPRTFTextPaint* doc, const std::filesystem::path& file, int first,
                         int last) {
  // Its destructor runs on every exit, thrown or returned, so both passwords in Options are
  // cleared.
  struct PasswordGuard {
    TWPPDFOptions& o;
    ~PasswordGuard() {
      Wipe(o.OwnerPassword);
      Wipe(o.UserPassword);
    }
  } passwords{Options};
  if (!doc) throw EWPPDFError(WPLoadStr("mePDFNoSource"));
  if (file.empty()) throw EWPPDFError(WPLoadStr("mePDFNoFilename"));
  const TWPPDFEngineLibrary& lib = LoadEngine(EngineFile);

  const int pages = doc->PageCount();
  first = std::max(first, 0);
  // 0-based clamp to the document. With no pages last becomes -1; then no page is written, but the
  // file is still produced.
  last = std::min(last, pages - 1);

  TWPAtomicFile out(file);
  TWPEngineSink sink;
  sink.Out = &out;
  // The sink is registered before any property is set, so a message from any later call reaches
  // check.
  WPPDF_Handle engine = lib.Initialize(kAttrRecordSize, kParRecordSize, kLineRecordSize, 1,
                                       &TWPEngineSink::Callback, &sink);
  if (!engine) throw EWPPDFError(WPLoadStr("mePDFInitFailed"));
  // Finalize runs on every exit after a successful Initialize, including when check throws.
  struct EngineGuard {
    const TWPPDFEngineLibrary& lib;
    WPPDF_Handle engine;
    ~EngineGuard() { lib.Finalize(engine); }
  } engineGuard{lib, engine};
  // A message counts as failure even when the call itself answered 0.
  auto check = [&](int result) {
    if (result != 0 || !sink.Message.empty())
      throw EWPPDFError(sink.Message.empty() ? WPLoadStr("mePDFEngineFailed") : sink.Message);
  };
  auto gauge = [&](int position) {
    if (OnUpdateGauge) OnUpdateGauge(position);
  };
  gauge(0);

  const TWPPDFOptions& o = Options;
  // Run-length streams are written as deflate; the engine knows no other.
  const int compression = o.Compression == wpCompressNone ? 0 : 1;
  const std::pair<int, int> iprops[] = {
      {WPPDF_I_ENCODING, o.Encoding},
      {WPPDF_I_COMPRESSION, compression},
      {WPPDF_I_PAGEMODE, o.PageMode},
      {WPPDF_I_ZOOMMODE, o.ZoomMode},
      {WPPDF_I_FONTMODE, o.FontMode},
      {WPPDF_I_FASTCOMPRESS, o.FastCompress ? 1 : 0},
      {WPPDF_I_ENCRYPTION, static_cast<int>(o.Encryption)},
      {WPPDF_I_JPEGQUALITY, o.JpegQuality},
      {WPPDF_I_THUMBNAILS, o.CreateThumbnails ? 1 : 0},
  };
  for (const auto& [id, value] : iprops) check(lib.SetIProp(engine, id, value));
  // Dates are those of the export itself.
  const std::string now = PdfDateNow();
  // An empty Producer becomes Lumaro; the creator is always Lumaro.
  const std::string producer = o.Info.Producer.empty() ? "Lumaro" : o.Info.Producer;
  const std::pair<int, const std::string*> sprops[] = {
      {WPPDF_S_AUTHOR, &o.Info.Author},
      {WPPDF_S_DATE, &now},
      {WPPDF_S_MODDATE, &now},
      {WPPDF_S_PRODUCER, &producer},
      {WPPDF_S_TITLE, &o.Info.Title},
      {WPPDF_S_SUBJECT, &o.Info.Subject},
      {WPPDF_S_KEYWORDS, &o.Info.Keywords},
      {WPPDF_S_USERPW, &o.UserPassword},
      {WPPDF_S_OWNERPW, &o.OwnerPassword},
  };
  for (const auto& [id, value] : sprops) check(lib.SetSProp(engine, id, value->c_str()));
  check(lib.SetSProp(engine, WPPDF_S_CREATOR, "Lumaro"));
  // The engine gets only the file's name; the bytes reach the file through the sink.
  check(lib.Action(engine, WPPDF_ACTION_OPEN, nullptr, file.filename().c_str()));

  const double upiX = doc->Measurer().UnitsPerInchX();
  const double upiY = doc->Measurer().UnitsPerInchY();
  // At least 1, so the gauge never divides by zero; with 3 pages it reports 33, 66 and 100.
  const int total = std::max(1, last - first + 1);
  int written = 0;
  for (int page = first; page <= last; ++page) {
    const TWPPageInfo* info = doc->PageInfo(page);
    // A page the document can't describe ends the export early, and written counts only the pages
    // before it.
    if (!info) break;
    WPPDF_PageSetup setup{};
    // The page as laid out: a landscape page is wider than high.
    setup.width = doc->Header().LayoutWidth() / 20.0;
    // Layout units become twips (× 1440 / upiY) and then points (/ 20). Example: 1056 units at 96
    // per inch give 15840 twips, which is 792 points.
    setup.height = info->PageHeight * 1440.0 / upiY / 20.0;
    setup.xres = setup.yres = 72;
    setup.thumbnails = o.CreateThumbnails ? 1 : 0;
    check(lib.StartPage(engine, 0, &setup));
    check(lib.Action(engine, WPPDF_ACTION_START_PAGE, nullptr, nullptr));
    {
      // The canvas has its own scope, so its destructor closes open clips before END_PAGE.
      TWPPDFCanvas canvas({engine, lib.Action, lib.Text});
      bool failed = false;
      canvas.OnFailure = [&] { failed = true; };
      // Scales layout units to page twips, for example by 15 at 96 units per inch, while the
      // measurer keeps the layout's own resolution.
      canvas.Scale(1440.0 / upiX, 1440.0 / upiY);
      canvas.SetUnitsPerInch(static_cast<int32_t>(upiY));
      TWPPaintOptions paint;
      paint.Printing = true;
      doc->PaintPage(canvas, page, paint);
      // Draw failures don't stop painting; after the page they become one exception, carrying the
      // engine's message if it sent one.
      if (failed) check(1);
    }
    check(lib.Action(engine, WPPDF_ACTION_END_PAGE, nullptr, nullptr));
    ++written;
    gauge(written * 100 / total);
  }
  check(lib.Action(engine, WPPDF_ACTION_CLOSE, nullptr, nullptr));
  check(lib.Action(engine, WPPDF_ACTION_WRITE, nullptr, file.filename().c_str()));
  check(lib.Action(engine, WPPDF_ACTION_RELEASE, nullptr, nullptr));
  // Write errors are checked after the release, so Commit is reached only when every byte reached
  // the file.
  if (sink.WriteError != 0)
    throw EWPFileError(file.string() + ": " + std::strerror(sink.WriteError));
  out.Commit();
  return written;
}

}  // namespace lumaro
