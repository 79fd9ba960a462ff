#include "admin/text_io.h"

#include <algorithm>
#include <cstring>

#include "platform/files/dos_errors.h"

namespace tarno::admin {
namespace {

constexpr size_t kSinkBuffer = 1 << 16;
constexpr size_t kReadBuffer = 1 << 16;

platform::FileSystem* Fs() { return platform::CurrentFileSystem(); }

}  // namespace

int StringSource::Read(char* buffer, size_t size, size_t* got) {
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
  at_ = end_ = 0;
  size_t got = 0;
  error_ = source_.Read(buffer_.data(), buffer_.size(), &got);
  end_ = error_ == 0 ? got : 0;
  return end_ > 0;
}

bool DecodeUtf8(std::string_view text, std::u32string* out, size_t* bad_at) {
  out->clear();
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b < 0x80) {
      out->push_back(b);
      ++i;
      continue;
    }
    int more = 0;
    char32_t u = 0;
    char32_t least = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      more = 1, u = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      more = 2, u = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      more = 3, u = b & 0x07, least = 0x10000;
    } else {
      *bad_at = i;  // a continuation byte without a lead, or a lead that is never valid
      return false;
    }
    if (text.size() - i <= static_cast<size_t>(more)) {
      *bad_at = i;  // cut short
      return false;
    }
    for (int k = 1; k <= more; ++k) {
      const auto c = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) {
        *bad_at = i;
        return false;
      }
      u = u << 6 | (c & 0x3F);
    }
    if (u < least || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
      *bad_at = i;
      return false;
    }
    out->push_back(u);
    i += static_cast<size_t>(more) + 1;
  }
  return true;
}

}  // namespace tarno::admin
