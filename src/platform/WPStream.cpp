// Byte streams: memory, borrowed span and file.
#include "platform/WPStream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/WPExceptions.h"
#include "platform/WPStrings.h"

namespace lumaro {

TWPMemoryStream::TWPMemoryStream(std::string_view bytes) : data_(bytes.begin(), bytes.end()) {}

// A Seek may leave pos_ beyond the end; reading there gives 0 bytes.
size_t TWPMemoryStream::Read(void* buffer, size_t count) {
  if (pos_ >= Size()) return 0;
  size_t n = std::min(count, static_cast<size_t>(Size() - pos_));
  std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += static_cast<int64_t>(n);
  return n;
}

// Writing past the end grows the buffer and zero-fills any gap: at pos_ 10 on 4 bytes, writing 2
// leaves 12 bytes with 4..9 zero. A write of 0 bytes returns early, so it never grows the buffer.
size_t TWPMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  size_t end = static_cast<size_t>(pos_) + count;
  if (end > data_.size()) data_.resize(end);
  std::memcpy(data_.data() + pos_, buffer, count);
  pos_ = static_cast<int64_t>(end);
  return count;
}

// Any non-negative position is accepted, including one past the end.
bool TWPMemoryStream::Seek(int64_t position) {
  if (position < 0) return false;
  pos_ = position;
  return true;
}

// Pulls the position back to the new end when it would lie beyond it.
bool TWPMemoryStream::SetSize(int64_t size) {
  if (size < 0) return false;
  data_.resize(static_cast<size_t>(size));
  if (pos_ > size) pos_ = size;
  return true;
}

size_t TWPSpanStream::Read(void* buffer, size_t count) {
  if (pos_ >= size_) return 0;
  size_t n = std::min(count, static_cast<size_t>(size_ - pos_));
  std::memcpy(buffer, data_ + pos_, n);
  pos_ += static_cast<int64_t>(n);
  return n;
}

bool TWPSpanStream::Seek(int64_t position) {
  if (position < 0) return false;
  pos_ = position;
  return true;
}

// Create truncates or makes the file ("wb"), and ReadWrite needs an existing one ("r+b"). For
// reading, a directory is reported as EISDIR before fopen is tried.
TWPFileStream::TWPFileStream(const std::filesystem::path& path, Mode mode) : path_(path) {
  const char* how = mode == Mode::Read ? "rb" : mode == Mode::Create ? "wb" : "r+b";
  const char* entry = mode == Mode::Create ? "meCannotCreateFile" : "meCannotOpenFile";
  std::error_code ec;
  if (mode == Mode::Read && std::filesystem::is_directory(path, ec))
    throw EWPFileError(WPFileErrorText(entry, path.string(), EISDIR));
  file_ = std::fopen(path.c_str(), how);
  if (!file_) throw EWPFileError(WPFileErrorText(entry, path.string(), errno));
}

// Falls back to EIO when errno holds nothing, so HadError is true after any noted failure.
void TWPFileStream::NoteError() {
  // The first failure is the cause; later ones follow from it.
  if (error_ == 0) error_ = errno != 0 ? errno : EIO;
}

TWPFileStream::~TWPFileStream() {
  if (file_) std::fclose(file_);
}

// A short count at end of file is not an error; only ferror marks one.
size_t TWPFileStream::Read(void* buffer, size_t count) {
  if (!file_) return 0;
  size_t n = std::fread(buffer, 1, count, file_);
  if (n < count && std::ferror(file_)) NoteError();
  return n;
}

size_t TWPFileStream::Write(const void* buffer, size_t count) {
  if (!file_) return 0;
  size_t n = std::fwrite(buffer, 1, count, file_);
  if (n < count) NoteError();
  return n;
}

bool TWPFileStream::Seek(int64_t position) {
  return file_ && position >= 0 && fseeko(file_, position, SEEK_SET) == 0;
}

int64_t TWPFileStream::Position() const {
  return file_ ? ftello(file_) : 0;
}

// Flushes first so buffered writes count. The size is then taken from the path, and any error
// gives 0.
int64_t TWPFileStream::Size() const {
  if (!file_) return 0;
  std::fflush(file_);
  std::error_code ec;
  auto size = std::filesystem::file_size(path_, ec);
  return ec ? 0 : static_cast<int64_t>(size);
}

// Flushes first so buffered bytes are not written after the truncation. The stream position is not
// moved.
bool TWPFileStream::SetSize(int64_t size) {
  if (!file_ || size < 0) return false;
  std::fflush(file_);
  return ftruncate(fileno(file_), size) == 0;
}

bool TWPFileStream::Flush(bool sync) {
  if (!file_) return false;
  if (std::fflush(file_) != 0) NoteError();
  if (sync && fsync(fileno(file_)) != 0) NoteError();
  return !HadError();
}

// Closing twice is harmless: the second call only reports the error state kept from before.
bool TWPFileStream::Close() {
  if (!file_) return !HadError();
  if (std::fclose(file_) != 0) NoteError();
  file_ = nullptr;
  return !HadError();
}

// Reads in 64 KiB chunks until a read gives 0. A failure also ends the loop that way, so HadError
// is checked afterwards to tell it from end of file.
std::string ReadWholeFile(const std::filesystem::path& path) {
  TWPFileStream in(path, TWPFileStream::Mode::Read);
  std::string bytes;
  char buffer[65536];
  size_t n;
  while ((n = in.Read(buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
  if (in.HadError())
    throw EWPFileError(WPFileErrorText("meReadError", path.string(), in.ErrorNumber()));
  return bytes;
}

}  // namespace lumaro
