// Byte streams the readers and writers work on: an abstract stream with seeking,
// an in-memory stream, and a file stream. Reads and writes answer the number of
// bytes moved; a short count is how a failure shows (readers and writers turn it
// into their result codes). Opening a file that cannot be opened raises EWPFileError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

class TWPStream {
 public:
  virtual ~TWPStream() = default;
  TWPStream() = default;
  TWPStream(const TWPStream&) = delete;
  TWPStream& operator=(const TWPStream&) = delete;

  virtual size_t Read(void* buffer, size_t count) = 0;
  virtual size_t Write(const void* buffer, size_t count) = 0;
  // Moves to an absolute position; answers false when that is not possible.
  virtual bool Seek(int64_t position) = 0;
  virtual int64_t Position() const = 0;
  virtual int64_t Size() const = 0;
  // Changes the size (memory streams; files where supported).
  virtual bool SetSize(int64_t size) = 0;

  bool WriteString(std::string_view s) { return Write(s.data(), s.size()) == s.size(); }
  bool SeekBy(int64_t delta) { return Seek(Position() + delta); }
};

// A stream over a growable byte buffer it owns.
class TWPMemoryStream final : public TWPStream {
 public:
  TWPMemoryStream() = default;
  explicit TWPMemoryStream(std::string_view bytes);
  explicit TWPMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  bool Seek(int64_t position) override;
  int64_t Position() const override { return pos_; }
  int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
  bool SetSize(int64_t size) override;

  const std::vector<uint8_t>& Data() const { return data_; }
  std::string ToString() const { return std::string(data_.begin(), data_.end()); }
  void Clear() {
    data_.clear();
    pos_ = 0;
  }

 private:
  std::vector<uint8_t> data_;
  int64_t pos_ = 0;
};

// A read-only stream over bytes owned by someone else.
class TWPSpanStream final : public TWPStream {
 public:
  TWPSpanStream(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(static_cast<int64_t>(size)) {}
  explicit TWPSpanStream(std::string_view bytes) : TWPSpanStream(bytes.data(), bytes.size()) {}

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void*, size_t) override { return 0; }
  bool Seek(int64_t position) override;
  int64_t Position() const override { return pos_; }
  int64_t Size() const override { return size_; }
  bool SetSize(int64_t) override { return false; }

 private:
  const uint8_t* data_;
  int64_t size_;
  int64_t pos_ = 0;
};

// A stream over a file.
class TWPFileStream final : public TWPStream {
 public:
  enum class Mode { Read, Create, ReadWrite };
  // Raises EWPFileError with a clear message when the file cannot be opened.
  TWPFileStream(const std::filesystem::path& path, Mode mode);
  ~TWPFileStream() override;

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  bool Seek(int64_t position) override;
  int64_t Position() const override;
  int64_t Size() const override;
  bool SetSize(int64_t size) override;

  // Flushes buffered data and the file to disk; answers false on failure.
  bool Flush(bool sync);
  // Closes the file; answers false when a write error shows up on closing.
  bool Close();
  bool HadError() const { return error_ != 0; }
  // The errno value of the first failed read, write, flush or close (0: none).
  int ErrorNumber() const { return error_; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  void NoteError();

  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  int error_ = 0;
};

// Reads a whole file; raises EWPFileError, with the system's reason, when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace lumaro
