// Where the administration commands read their input from and write their output and
// reports to, and the exit codes they end with.
#ifndef TARNO_ADMIN_TEXT_IO_H_
#define TARNO_ADMIN_TEXT_IO_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace tarno::admin {

// 0: done (verify: no problem found). 1: the command failed, or verify found damage.
// 2: bad usage, or a folder or file that cannot be used at all; nothing was attempted.
// 3: another program has the set open (the start-up refusal); nothing was attempted.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUnusable = 2;
inline constexpr int kExitInUse = 3;

// The longest record (a CSV record, a JSON line) an import reads: a longer one is refused
// and passed over without being kept.
inline constexpr size_t kMaxRecordBytes = 65536;

// Text going out: an export, a report, a message.
class TextSink {
 public:
  virtual ~TextSink() = default;
  // False when the text could not be written (the disk full, the pipe closed).
  virtual bool Put(std::string_view text) = 0;
};

// Keeps everything in memory (tests).
class StringSink : public TextSink {
 public:
  bool Put(std::string_view text) override {
    text_.append(text);
    return true;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Bytes coming in: a file to import.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `buffer`, their count in *got (0 at the end). A DOS error
  // code when the input cannot be read, 0 otherwise.
  virtual int Read(char* buffer, size_t size, size_t* got) = 0;
};

class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
  int Read(char* buffer, size_t size, size_t* got) override;

 private:
  std::string bytes_;
  size_t at_ = 0;
};

// A file read through the current file system.
class FileSource : public ByteSource {
 public:
  FileSource() = default;
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  // 0, or the DOS code of the failed open.
  int Open(const std::string& path);
  int Read(char* buffer, size_t size, size_t* got) override;

 private:
  platform::FileHandle handle_ = platform::kNoHandle;
};

// A file written through the current file system, whole or not at all: the text goes to
// a file beside it ("NAME.part"), which Finish syncs and then renames over NAME in one
// step. A file that is dropped unfinished is deleted again.
class FileSink : public TextSink {
 public:
  FileSink() = default;
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  // 0, or the DOS code of the failed create.
  int Create(const std::string& path);
  bool Put(std::string_view text) override;
  // 0 once the file stands under its name, else the DOS code of what failed.
  int Finish();

 private:
  int Flush();

  platform::FileHandle handle_ = platform::kNoHandle;
  std::string path_;
  std::string part_;
  std::string buffer_;
  int error_ = 0;
};

// Reads a ByteSource a byte at a time through a buffer.
class ByteReader {
 public:
  explicit ByteReader(ByteSource& source) : source_(source) {}
  // The next byte (0 ... 255), or -1 at the end of the input and when it cannot be read
  // (error() then tells why).
  int Get() { return at_ < end_ || Fill() ? static_cast<uint8_t>(buffer_[at_++]) : -1; }
  int Peek() { return at_ < end_ || Fill() ? static_cast<uint8_t>(buffer_[at_]) : -1; }
  // The DOS code of a failed read, 0 when none failed.
  int error() const { return error_; }

 private:
  bool Fill();

  ByteSource& source_;
  std::string buffer_;
  size_t at_ = 0;
  size_t end_ = 0;
  int error_ = 0;
};

// The code points of UTF-8 text, decoded as strictly as platform::DecodeUtf8 decodes
// (a stray or cut-short sequence, an overlong form, a surrogate, anything above
// U+10FFFF are refused); false with the offset of the first bad byte in *bad_at.
bool DecodeUtf8(std::string_view text, std::u32string* out, size_t* bad_at);

}  // namespace tarno::admin

#endif  // TARNO_ADMIN_TEXT_IO_H_
