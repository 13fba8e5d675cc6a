// Choosing and driving readers and writers; saving files safely.
#include "model/WPRtfIO.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/WPAtomicFile.h"
#include "platform/WPExceptions.h"
#include "platform/WPStrings.h"

namespace lumaro {
namespace {

// Case-insensitive equality that checks the lengths first, then compares byte by byte through
// tolower; the cast to unsigned char keeps bytes above 127 from reaching tolower as negative
// values.
bool IEquals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

void TWPCustomTextReader::Repaired(const std::string& note) {
  // A note already contained anywhere in repairs_, even as part of a longer note, is dropped, so a
  // repeated repair is listed once.
  if (repairs_.find(note) != std::string::npos) return;
  if (!repairs_.empty()) repairs_ += "; ";
  repairs_ += note;
}

// For example Warning "x" with a Recovered outcome and Loss "y" gives "repaired: x; text may be
// missing: y"; a Failed outcome appends Loss without that prefix.
std::string TWPLoadReport::Summary() const {
  std::string s;
  if (!Warning.empty()) s = "repaired: " + Warning;
  if (Outcome == TWPLoadOutcome::Recovered && !Loss.empty())
    s += (s.empty() ? "" : "; ") + std::string("text may be missing: ") + Loss;
  if (Outcome == TWPLoadOutcome::Failed) s += (s.empty() ? "" : "; ") + Loss;
  return s;
}

namespace {

// The user's view of a reader's result code and repair notes.
TWPLoadReport MakeLoadReport(int result, const std::string& message, const std::string& repairs) {
  TWPLoadReport report;
  report.Warning = repairs;
  // Success with repair notes counts as Repaired; every code other than wpioOK and wpioIncomplete,
  // wpioParagraphFailed included, maps to Failed.
  if (result == wpioOK) {
    report.Outcome = repairs.empty() ? TWPLoadOutcome::Clean : TWPLoadOutcome::Repaired;
  } else {
    report.Outcome = result == wpioIncomplete ? TWPLoadOutcome::Recovered : TWPLoadOutcome::Failed;
    report.Loss = message;
  }
  return report;
}

}  // namespace

std::string UpperExtension(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  // For example "a.rtf" gives ".RTF", and a path without an extension gives an empty string.
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

// ---------------------------------------------------------------------------
// Registry

TWPIOClassRegistry& TWPIOClassRegistry::Instance() {
  // A function-local static, created on first use and shared by every caller.
  static TWPIOClassRegistry registry;
  return registry;
}

const TWPIOClassRegistry::Entry* TWPIOClassRegistry::Find(std::string_view name,
                                                          bool reader) const {
  // A match needs both the name and a factory of the requested kind, so a name registered only as
  // a writer is not found when a reader is asked for.
  for (const Entry& e : entries_)
    if (IEquals(e.Name, name) &&
        (reader ? static_cast<bool>(e.Reader) : static_cast<bool>(e.Writer)))
      return &e;
  return nullptr;
}

bool TWPIOClassRegistry::RegisterReader(std::string_view name, TWPReaderFactory factory) {
  // A name already used in either role is refused, so one name never holds both a reader and a
  // writer.
  for (const Entry& e : entries_)
    if (IEquals(e.Name, name)) return false;
  entries_.push_back({std::string(name), std::move(factory), nullptr});
  return true;
}

bool TWPIOClassRegistry::RegisterWriter(std::string_view name, TWPWriterFactory factory) {
  for (const Entry& e : entries_)
    if (IEquals(e.Name, name)) return false;
  entries_.push_back({std::string(name), nullptr, std::move(factory)});
  return true;
}

std::unique_ptr<TWPCustomTextReader> TWPIOClassRegistry::CreateReader(std::string_view name) const {
  const Entry* e = Find(name, true);
  // Each call runs the factory, so every caller gets its own object.
  return e ? e->Reader() : nullptr;
}

std::unique_ptr<TWPCustomTextWriter> TWPIOClassRegistry::CreateWriter(std::string_view name) const {
  const Entry* e = Find(name, false);
  return e ? e->Writer() : nullptr;
}

bool TWPIOClassRegistry::HasReader(std::string_view name) const {
  return Find(name, true) != nullptr;
}
bool TWPIOClassRegistry::HasWriter(std::string_view name) const {
  return Find(name, false) != nullptr;
}

TDefaultReaderWriter& TDefaultReaderWriter::Instance() {
  static TDefaultReaderWriter names;
  return names;
}

// ---------------------------------------------------------------------------
// Choosing

std::string TWPRTFTextIo::SniffFormat(TWPStream& stream) {
  // Read ahead, then seek back to the remembered position so the chosen reader later sees the
  // stream from where it started.
  const int64_t start = stream.Position();
  uint8_t buf[2048];
  size_t n = stream.Read(buf, sizeof buf);
  stream.Seek(start);
  const auto& names = TDefaultReaderWriter::Instance();
  size_t i = 0;
  // Leading spaces, line ends, tabs and code 8 are skipped before the RTF signature is tested.
  while (i < n &&
         (buf[i] == ' ' || buf[i] == '\n' || buf[i] == '\r' || buf[i] == '\t' || buf[i] == 8))
    ++i;
  // i never passes n, so n - i cannot wrap.
  if (n - i >= 5 && std::memcmp(buf + i, "{\\rtf", 5) == 0) return names.RTFReader;
  // Look for a known tag in the first 2000 bytes.
  const size_t limit = std::min<size_t>(n, 2000);
  for (size_t k = 0; k < limit; ++k) {
    if (buf[k] == 0) break;
    if (buf[k] != '<') continue;
    // An XML declaration marks XHTML whatever its length.
    if (k + 5 <= limit && std::memcmp(buf + k + 1, "?xml", 4) == 0) return names.HTMLReader;
    size_t j = k + 1;
    while (j < n && j - k - 1 <= 9 && buf[j] != '>' && buf[j] != '\r' && buf[j] != 0) ++j;
    if (j >= n || buf[j] != '>') continue;
    size_t len = j - k - 1;
    if (len < 1 || len > 9) continue;
    std::string tag(reinterpret_cast<const char*>(buf + k + 1), len);
    for (const char* known : {"html", "b", "p", "br", "title", "body", "h1"})
      if (IEquals(tag, known)) return names.HTMLReader;
  }
  // Nothing recognised: read as plain text.
  return names.ANSIReader;
}

TWPForeignFormat TWPRTFTextIo::SniffForeignFormat(TWPStream& stream,
                                                  const std::filesystem::path& fileName) {
  const int64_t start = stream.Position();
  std::string head(kForeignSniffSize, '\0');
  // The buffer shrinks to the number of bytes actually read, so a short stream leaves no trailing
  // zeros.
  head.resize(stream.Read(head.data(), head.size()));
  stream.Seek(start);
  return ForeignFormatOf(head, fileName.empty() ? std::string() : UpperExtension(fileName));
}

std::string TWPRTFTextIo::ChooseReaderClass(TWPStream& stream, const std::string& ext) const {
  const auto& names = TDefaultReaderWriter::Instance();
  // An empty format setting counts the same as "AUTO".
  const bool autoFormat = TextLoadFormat.empty() || IEquals(TextLoadFormat, "AUTO");
  // In automatic mode a known extension decides before the content does; for example ".DOC" picks
  // the RTF reader.
  if (!ext.empty() && autoFormat) {
    if (ext == ".RTF" || ext == ".DOC") return names.RTFReader;
    if (ext == ".HTM" || ext == ".HTML") return names.HTMLReader;
    if (ext == ".TXT") return names.ANSIReader;
  }
  if (IEquals(TextLoadFormat, "RTF")) return names.RTFReader;
  if (IEquals(TextLoadFormat, "HTML")) return names.HTMLReader;
  if (IEquals(TextLoadFormat, "ANSI")) return names.ANSIReader;
  // Any other explicit setting is taken as a reader class name as it stands.
  if (!autoFormat) return TextLoadFormat;
  // Automatic mode with an unknown or missing extension falls back to sniffing the content.
  return SniffFormat(stream);
}

std::string TWPRTFTextIo::ChooseWriterClass(const std::string& ext) const {
  const auto& names = TDefaultReaderWriter::Instance();
  const bool autoFormat = TextSaveFormat.empty() || IEquals(TextSaveFormat, "AUTO");
  if (!ext.empty() && autoFormat) {
    if (ext == ".RTF" || ext == ".DOC") return names.RTFWriter;
    if (ext == ".HTM" || ext == ".HTML") return names.HTMLWriter;
    if (ext == ".TXT") return names.ANSIWriter;
  }
  if (IEquals(TextSaveFormat, "RTF")) return names.RTFWriter;
  if (IEquals(TextSaveFormat, "HTML")) return names.HTMLWriter;
  if (IEquals(TextSaveFormat, "ANSI")) return names.ANSIWriter;
  if (!autoFormat) return TextSaveFormat;
  // Styles count only when the options ask for all styles, the style table is not suppressed and a
  // style collection is attached.
  const bool styles = (Header().StoreOptions & soAllStylesInCollection) &&
                      !(Header().StoreOptions & soNoStyleTable) && HasStyleCollection;
  // Without a deciding extension, rich text with body text, header or footer text, or styles goes
  // to RTF; everything else goes to plain text.
  if (MemoryFormat() == fmRichText && (!IsEmpty() || HasHeaderFooterText() || styles))
    return names.RTFWriter;
  return names.ANSIWriter;
}

// ---------------------------------------------------------------------------
// Loading

int TWPRTFTextIo::LoadFromStream(TWPStream& stream, const std::filesystem::path& fileName) {
  // Standard classes must be registered before any name is looked up.
  EnsureStandardFormats();
  std::unique_ptr<TWPCustomTextReader> reader;
  std::string name;
  LastForeignFormat = {};
  // The foreign-format check runs only in automatic mode without an attached reader; a hit returns
  // before Clear, so the document and LastLoad keep their previous state.
  if (!AttachedReader && (TextLoadFormat.empty() || IEquals(TextLoadFormat, "AUTO"))) {
    LastForeignFormat = SniffForeignFormat(stream, fileName);
    if (LastForeignFormat) {
      LastReadResult = wpioFailed;
      LastReadMessage = LastForeignFormat.Description + ", which cannot be read as text";
      return LastReadResult;
    }
  }
  if (AttachedReader) {
    reader = AttachedReader();
    name = "attached reader";
  } else {
    name = ChooseReaderClass(stream, fileName.empty() ? std::string() : UpperExtension(fileName));
    // A name known only as a writer is reported as the wrong kind of class; a name not registered
    // at all is reported as not found.
    if (!TWPIOClassRegistry::Instance().HasReader(name)) {
      if (TWPIOClassRegistry::Instance().HasWriter(name))
        throw EWPIOClassError(WPLoadStr("meIncorrectIOClass") + name);
      throw EWPIOClassError(WPLoadStr("meReaderClassNotFound") + name);
    }
    reader = TWPIOClassRegistry::Instance().CreateReader(name);
  }
  // A factory may return nullptr, the attached one included; that raises here, before the document
  // is cleared.
  if (!reader) throw EWPIOClassError(WPLoadStr("meIncorrectIOClass") + name);

  // Clear runs before the reader is set up, so ContinueIn and ParTemplate come from the fresh
  // empty first paragraph.
  Clear();
  TParagraph* first = Active().First();
  reader->Engine = this;
  reader->BasePath = fileName.empty() ? BasePath : fileName.parent_path();
  reader->ParTemplate = first->Format();
  reader->CurrentAttr = CurAttr;
  reader->ContinueIn = first;
  int result;
  LastLoad = {};
  // Exceptions from the reader become wpioFailed with a message, so reader failures never leave
  // this method; bad_alloc is caught before the general std::exception handler.
  try {
    result = reader->ReadFromStream(stream);
    LastReadMessage = reader->Message();
  } catch (const std::bad_alloc&) {
    result = wpioFailed;
    LastReadMessage = "out of memory";
  } catch (const std::exception& e) {
    result = wpioFailed;
    LastReadMessage = e.what();
  }
  LastReadResult = result;
  // Every non-OK result carries some message, even when the reader left none.
  if (result != wpioOK && LastReadMessage.empty()) LastReadMessage = WPLoadStr("meLoadIncomplete");
  LastLoad = MakeLoadReport(result, LastReadMessage, reader->Repairs());
  // Whatever the reader left, the document must stay usable.
  if (Active().Empty()) {
    auto p = CreateParagraph();
    p->SetEndAttr(CurAttr);
    Active().Append(std::move(p));
  }
  // The cursor returns to the start and the selection is dropped before the subclass hook and the
  // reformat request run.
  Cursor = {Active().First(), 0};
  ClearSelection();
  OnLoaded();
  RequestReformat();
  return result;
}

int TWPRTFTextIo::LoadFromFile(const std::filesystem::path& fileName) {
  TWPFileStream in(fileName, TWPFileStream::Mode::Read);
  LastFileName = fileName;
  FileExtension = UpperExtension(fileName);
  // The guard clears FileExtension on every exit, exceptions included.
  struct Restore {
    TWPRTFTextIo& io;
    ~Restore() { io.FileExtension.clear(); }
  } restore{*this};
  int r = LoadFromStream(in, fileName);
  // The reader succeeded but the file stream reported an error: the load is downgraded to
  // incomplete and LastLoad to Recovered, with the file error as the loss while Warning is kept.
  if (r == wpioOK && in.HadError()) {
    LastReadResult = r = wpioIncomplete;
    LastReadMessage = WPFileErrorText("meReadError", fileName.string(), in.ErrorNumber());
    LastLoad.Outcome = TWPLoadOutcome::Recovered;
    LastLoad.Loss = LastReadMessage;
  }
  return r;
}

// ---------------------------------------------------------------------------
// Saving

int TWPRTFTextIo::RunWriter(TWPCustomTextWriter& writer, TWPStream& stream) {
  // The writer is reset, then each phase runs only if the one before it succeeded; the first
  // non-OK code is returned.
  writer.Reset();
  int r = writer.BeginWrite(stream);
  if (r == wpioOK) r = writer.WriteBody(stream);
  if (r == wpioOK) r = writer.EndWrite(stream);
  return r;
}

int TWPRTFTextIo::SaveToStream(TWPStream& stream, const std::filesystem::path& fileName) {
  EnsureStandardFormats();
  std::unique_ptr<TWPCustomTextWriter> writer;
  std::string name;
  if (AttachedWriter) {
    writer = AttachedWriter();
    name = "attached writer";
  } else {
    // Without a file name the FileExtension member decides.
    name = ChooseWriterClass(fileName.empty() ? FileExtension : UpperExtension(fileName));
    if (!TWPIOClassRegistry::Instance().HasWriter(name)) {
      if (TWPIOClassRegistry::Instance().HasReader(name))
        throw EWPIOClassError(WPLoadStr("meIncorrectIOClass") + name);
      throw EWPIOClassError(WPLoadStr("meWriterClassNotFound") + name);
    }
    writer = TWPIOClassRegistry::Instance().CreateWriter(name);
  }
  if (!writer) throw EWPIOClassError(WPLoadStr("meIncorrectIOClass") + name);
  writer->Engine = this;
  // The trailing NUL is left out for every file-named save, or when the store options ask for it.
  writer->NoTrailingNul = !fileName.empty() || (Header().StoreOptions & soNoNULLChar);
  bool wasBusy = Busy;
  // Busy stays set while writing and gets its old value back on both normal and exceptional exit;
  // while it is set, Clear and SetMemoryFormat do nothing.
  Busy = true;
  int r;
  try {
    r = RunWriter(*writer, stream);
  } catch (...) {
    Busy = wasBusy;
    throw;
  }
  Busy = wasBusy;
  return r;
}

int TWPRTFTextIo::SaveRangeToStream(TWPStream& stream, TWPPosition from, TWPPosition to,
                                    const std::string& format) {
  EnsureStandardFormats();
  const auto& names = TDefaultReaderWriter::Instance();
  std::string name;
  // Unlike SaveToStream, automatic mode here picks ANSI for plain-text memory, or for an empty
  // body without header or footer text, and RTF otherwise, ignoring extensions and styles.
  if (IEquals(format, "RTF"))
    name = names.RTFWriter;
  else if (IEquals(format, "HTML"))
    name = names.HTMLWriter;
  else if (IEquals(format, "ANSI"))
    name = names.ANSIWriter;
  else if (format.empty() || IEquals(format, "AUTO"))
    name = (MemoryFormat() == fmPlainText || (IsEmpty() && !HasHeaderFooterText()))
               ? names.ANSIWriter
               : names.RTFWriter;
  else
    name = format;
  // An unknown name, or one registered only as a reader, raises "not found".
  auto writer = TWPIOClassRegistry::Instance().CreateWriter(name);
  if (!writer) throw EWPIOClassError(WPLoadStr("meWriterClassNotFound") + name);
  writer->Engine = this;
  writer->From = from;
  writer->To = to;
  writer->NoTrailingNul = true;
  return RunWriter(*writer, stream);
}

void TWPRTFTextIo::SaveToFile(const std::filesystem::path& fileName) {
  namespace fs = std::filesystem;
  const TStoreOptions opts = Header().StoreOptions;
  FileExtension = UpperExtension(fileName);
  LastFileName = fileName;
  // BasePath is filled from the target folder only when it was empty, and the guard clears it
  // afterwards only in that case.
  const bool setBase = BasePath.empty();
  if (setBase) BasePath = fileName.parent_path();
  struct Restore {
    TWPRTFTextIo& io;
    bool base;
    ~Restore() {
      io.FileExtension.clear();
      if (base) io.BasePath.clear();
    }
  } restore{*this, setBase};

  // The old file survives every failure: the writer fills a temporary file that
  // replaces the target only when all of it is on disk.
  TWPAtomicFileOptions options;
  // With soDontRenameToBAKFile the default backup options stay as they are; otherwise
  // soDontDeleteBAKFile chooses whether the backup is kept or only held while saving.
  if (!(opts & soDontRenameToBAKFile))
    options.Backup = (opts & soDontDeleteBAKFile) ? TWPBackup::Keep : TWPBackup::WhileSaving;
  TWPAtomicFileStream out(fileName, options);
  const int r = SaveToStream(out, fileName);
  // Raising before Commit leaves the target file untouched; a zero OS error together with
  // wpioNothingToWrite adds an explanation to the message.
  if (r != wpioOK) {
    std::string message = WPFileErrorText("meWriteError", fileName.string(), out.Error());
    if (out.Error() == 0 && r == wpioNothingToWrite) message += ": nothing to write";
    throw EWPFileError(message);
  }
  out.Commit();
}

}  // namespace lumaro
