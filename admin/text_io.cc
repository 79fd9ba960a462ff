/*
 * Moves bytes between the administration commands and the current file system. Output gathers in
 * memory and goes to the part file once 64 KiB or more is waiting, with the rest written by
 * Finish. A sink has to be created, filled and finished in that order, and its first write error
 * sticks: Put then refuses text and Finish returns the code. ByteReader pulls input from a
 * ByteSource one block at a time.
 */
#include "admin/text_io.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"
#include "platform/files/dos_errors.h"

namespace tarno::admin {
namespace {

constexpr size_t kSinkBuffer = 1 << 16;
constexpr size_t kReadBuffer = 1 << 16;

platform::FileSystem* Fs() { return platform::CurrentFileSystem(); }

}  // namespace

int StringSource::Read(char* buffer, size_t size, size_t* got) {
  // at_ never passes the size, so the subtraction cannot wrap.
  const size_t n = std::min(size, bytes_.size() - at_);
  std::memcpy(buffer, bytes_.data() + at_, n);
  at_ += n;
  *got = n;
  return 0;
}

FileSource::~FileSource() {
  if (handle_ != platform::kNoHandle) Fs()->Close(handle_);
}

int FileSource::Open(const std::string& path) {
  return Fs()->Open(path, platform::FileAccess::kRead, platform::FileSharing::kDenyNone, &handle_);
}

int FileSource::Read(char* buffer, size_t size, size_t* got) {
  *got = 0;
  return Fs()->Read(handle_, buffer, size, got);
}

FileSink::~FileSink() {
  // Finish clears the handle whether it succeeds or fails, so a handle still held here means an
  // unfinished file.
  if (handle_ == platform::kNoHandle) return;
  Fs()->Close(handle_);
  Fs()->Delete(part_);
}

int FileSink::Create(const std::string& path) {
  path_ = path;
  part_ = path + ".part";
  return Fs()->Create(part_, &handle_);
}

int FileSink::Flush() {
  if (error_ == 0 && !buffer_.empty()) {
    size_t moved = 0;
    error_ = Fs()->Write(handle_, buffer_.data(), buffer_.size(), &moved);
    // A write that reports success but moves too few bytes counts as failed.
    if (error_ == 0 && moved != buffer_.size()) error_ = platform::kDosGeneralFailure;
  }
  buffer_.clear();
  return error_;
}

bool FileSink::Put(std::string_view text) {
  if (handle_ == platform::kNoHandle || error_ != 0) return false;
  buffer_.append(text);
  if (buffer_.size() >= kSinkBuffer) Flush();
  return error_ == 0;
}

int FileSink::Finish() {
  if (handle_ == platform::kNoHandle) return platform::kDosInvalidHandle;
  int code = Flush();
  // Synced before the rename, so that the name never stands for text still on its way to the disk.
  if (code == 0) code = Fs()->Sync(handle_);
  const int closed = Fs()->Close(handle_);
  handle_ = platform::kNoHandle;
  if (code == 0) code = closed;
  if (code == 0) code = Fs()->ReplaceFile(part_, path_);
  if (code != 0) {
    Fs()->Delete(part_);
    return code;
  }
  const size_t slash = path_.find_last_of('/');
  return Fs()->SyncDirectory(slash == std::string::npos ? "" : path_.substr(0, slash + 1));
}

bool ByteReader::Fill() {
  if (error_ != 0) return false;
  buffer_.resize(kReadBuffer);
  // Emptied before the read, so that after a failure Get finds no stale bytes.
  at_ = end_ = 0;
  size_t got = 0;
  error_ = source_.Read(buffer_.data(), buffer_.size(), &got);
  end_ = error_ == 0 ? got : 0;
  return end_ > 0;
}

bool DecodeUtf8(std::string_view text, std::u32string* out, size_t* bad_at) {
  out->clear();
  for (size_t i = 0; i < text.size();) {
    const platform::Utf8Char c = platform::DecodeUtf8(text, i);
    if (c.fault != platform::Utf8Fault::kNone) {
      *bad_at = i;
      return false;
    }
    out->push_back(c.code);
    i += c.length;
  }
  return true;
}

}  // namespace tarno::admin
