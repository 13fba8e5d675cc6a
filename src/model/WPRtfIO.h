// Loading and saving: the abstract reader and writer, the registry of reader and
// writer classes by name, and the document layer that chooses and drives them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/WPRtfTxt.h"
#include "platform/WPForeignFormat.h"
#include "platform/WPStream.h"

namespace lumaro {

// Result codes of readers and writers.
enum TWPIOResult : int {
  wpioOK = 0,
  wpioParagraphFailed = 3,  // creating a paragraph failed
  wpioIncomplete = 4,       // stopped early; the document holds what was read
  wpioFailed = 5,           // read or write failure
  wpioNothingToWrite = 6,
};

// What a load achieved, from the user's side.
enum class TWPLoadOutcome {
  Clean,      // read as it stands
  Repaired,   // damage mended without losing text (Warning says what was mended)
  Recovered,  // the document holds what could be read; text may be missing (Loss says why)
  Failed,     // nothing usable was read (Loss says why)
};

struct TWPLoadReport {
  TWPLoadOutcome Outcome = TWPLoadOutcome::Clean;
  std::string Warning;  // the repairs made, one sentence each, for Repaired and Recovered
  std::string Loss;     // what may be missing (Recovered) or why the load failed (Failed)

  // Text may be missing, or nothing was read.
  bool Lossy() const {
    return Outcome == TWPLoadOutcome::Recovered || Outcome == TWPLoadOutcome::Failed;
  }
  // "repaired: ...; text may be missing: ..." in one line, empty for a clean load.
  std::string Summary() const;
};

class TWPCustomTextReader {
 public:
  virtual ~TWPCustomTextReader() = default;
  // Reads the whole stream into the engine's active text block. Answers a result
  // code; on anything but wpioOK, Message() says why.
  virtual int ReadFromStream(TWPStream& stream) = 0;

  // Set by the load driver before reading.
  TWPRTFText* Engine = nullptr;
  std::filesystem::path BasePath;    // folder of the file, for relative names
  TWPParFormat ParTemplate;          // properties each new paragraph copies
  TAttr CurrentAttr;                 // attribute stamped on every character
  TParagraph* ContinueIn = nullptr;  // paragraph to continue in (an empty document's)

  int Result() const { return result_; }
  const std::string& Message() const { return message_; }
  // The damage the reader mended without losing text, one sentence each ("; "
  // between them); empty for a clean read. Independent of Result().
  const std::string& Repairs() const { return repairs_; }

 protected:
  void Fail(int code, std::string message) {
    result_ = code;
    message_ = std::move(message);
  }
  // Notes a repair that lost no text (each distinct note once).
  void Repaired(const std::string& note);
  int result_ = wpioOK;
  std::string message_;
  std::string repairs_;
};

class TWPCustomTextWriter {
 public:
  virtual ~TWPCustomTextWriter() = default;
  virtual void Reset() {
    result_ = wpioOK;
    message_.clear();
  }
  virtual int BeginWrite(TWPStream& stream) = 0;
  virtual int WriteBody(TWPStream& stream) = 0;
  virtual int EndWrite(TWPStream& stream) = 0;

  // Set by the save driver.
  TWPRTFText* Engine = nullptr;
  // The range to write; an unset From writes from the start, an unset To to the end.
  TWPPosition From, To;
  bool NoInsertpointText = false;
  bool NoAutomaticText = false;
  bool NoHiddenText = false;
  bool NoTrailingNul = false;

  int Result() const { return result_; }
  const std::string& Message() const { return message_; }

 protected:
  int result_ = wpioOK;
  std::string message_;
};

using TWPReaderFactory = std::function<std::unique_ptr<TWPCustomTextReader>()>;
using TWPWriterFactory = std::function<std::unique_ptr<TWPCustomTextWriter>()>;

// Reader and writer classes by name, compared without regard to case. A
// registration never replaces an existing one.
class TWPIOClassRegistry {
 public:
  static TWPIOClassRegistry& Instance();
  bool RegisterReader(std::string_view name, TWPReaderFactory factory);
  bool RegisterWriter(std::string_view name, TWPWriterFactory factory);
  // nullptr when unknown.
  std::unique_ptr<TWPCustomTextReader> CreateReader(std::string_view name) const;
  std::unique_ptr<TWPCustomTextWriter> CreateWriter(std::string_view name) const;
  bool HasReader(std::string_view name) const;
  bool HasWriter(std::string_view name) const;

 private:
  struct Entry {
    std::string Name;
    TWPReaderFactory Reader;
    TWPWriterFactory Writer;
  };
  const Entry* Find(std::string_view name, bool reader) const;
  std::vector<Entry> entries_;
};

// Registers the standard readers and writers (defined by the formats layer).
void EnsureStandardFormats();

// The class names used for the three formats.
struct TDefaultReaderWriter {
  std::string ANSIWriter = "TWPTextWriter";
  std::string RTFWriter = "TWPRTFWriter";
  std::string HTMLWriter = "TWPHTMLWriter";
  std::string ANSIReader = "TWPTextReader";
  std::string RTFReader = "TWPRTFReader";
  std::string HTMLReader = "TWPHTMLReader";
  static TDefaultReaderWriter& Instance();
};

class TWPRTFTextIo : public TWPRTFText {
 public:
  TWPRTFTextIo() = default;

  std::string TextLoadFormat = "AUTO";
  std::string TextSaveFormat = "AUTO";
  // A fixed reader or writer to use instead of choosing one.
  TWPReaderFactory AttachedReader;
  TWPWriterFactory AttachedWriter;
  // Whether a style collection is attached to the editor (affects the AUTO save).
  bool HasStyleCollection = false;

  // Replaces the document by the stream's content. `fileName` only supplies the
  // extension and base path. Answers the read result (also kept in
  // LastReadResult / LastReadMessage); reader failures never raise.
  int LoadFromStream(TWPStream& stream, const std::filesystem::path& fileName = {});
  // Raises EWPFileError when the file cannot be opened.
  int LoadFromFile(const std::filesystem::path& fileName);
  int LastReadResult = wpioOK;
  std::string LastReadMessage;
  // Set when an AUTO load met a file of a foreign format (a DOCX, a PDF, a picture):
  // such a file is never read as text; the load fails and the document stays as it was.
  TWPForeignFormat LastForeignFormat;
  // The last load told as clean, repaired, recovered with loss, or failed.
  TWPLoadReport LastLoad;

  // Writes the document (or the range From..To) to the stream; answers the writer's
  // result. Raises EWPIOClassError for an unknown class.
  int SaveToStream(TWPStream& stream, const std::filesystem::path& fileName = {});
  int SaveRangeToStream(TWPStream& stream, TWPPosition from, TWPPosition to,
                        const std::string& format);
  // Saves through a temporary file renamed over the target, with the backup
  // rules of the store options. Raises on any failure; the old file stays.
  void SaveToFile(const std::filesystem::path& fileName);

  // The reader class the AUTO rules pick for this stream (position restored).
  static std::string SniffFormat(TWPStream& stream);
  // The foreign format of the stream's content (position restored); `fileName` only
  // supplies the extension.
  static TWPForeignFormat SniffForeignFormat(TWPStream& stream,
                                             const std::filesystem::path& fileName = {});
  std::string ChooseReaderClass(TWPStream& stream, const std::string& upperExt) const;
  std::string ChooseWriterClass(const std::string& upperExt) const;

  // Set while a file is loaded or saved.
  std::filesystem::path LastFileName, BasePath;
  std::string FileExtension;

 protected:
  virtual void OnLoaded() {}
  int RunWriter(TWPCustomTextWriter& writer, TWPStream& stream);
};

// The upper-cased extension of a path, with its dot (".RTF"), or empty.
std::string UpperExtension(const std::filesystem::path& p);

}  // namespace lumaro
