#include "platform/testing/fault_file_system.h"

#include <algorithm>

namespace tarno::platform {

FaultFileSystem::FaultFileSystem(FileSystem* base) : base_(base) {}

void FaultFileSystem::FailNth(FaultOp op, int64_t nth, int error, bool and_after) {
  faults_.push_back(Fault{op, nth, and_after, false, error, 0});
}

void FaultFileSystem::ShortNth(FaultOp op, int64_t nth, size_t count, bool and_after) {
  if (op != FaultOp::kRead && op != FaultOp::kWrite) return;
  faults_.push_back(Fault{op, nth, and_after, true, 0, count});
}

void FaultFileSystem::FailOpenOf(const std::string& path, int error) {
  failing_paths_[path] = error;
}

void FaultFileSystem::ClearFaults() {
  faults_.clear();
  failing_paths_.clear();
}

int64_t FaultFileSystem::Count(FaultOp op) const { return counts_[static_cast<size_t>(op)]; }

void FaultFileSystem::ResetCounters() {
  counts_.fill(0);
  injected_ = 0;
}

const FaultFileSystem::Fault* FaultFileSystem::Next(FaultOp op) {
  int64_t n = ++counts_[static_cast<size_t>(op)];
  for (const Fault& f : faults_) {
    if (f.op == op && (n == f.nth || (f.and_after && n > f.nth))) {
      ++injected_;
      return &f;
    }
  }
  return nullptr;
}

int FaultFileSystem::OpenFault(const std::string& path) {
  const Fault* f = Next(FaultOp::kOpen);
  if (f != nullptr) return f->error;
  auto it = failing_paths_.find(path);
  if (it == failing_paths_.end()) return 0;
  ++injected_;
  return it->second;
}

int FaultFileSystem::Create(const std::string& path, FileHandle* handle) {
  *handle = kNoHandle;
  if (int e = OpenFault(path); e != 0) return e;
  return base_->Create(path, handle);
}

int FaultFileSystem::Open(const std::string& path, FileAccess access, FileSharing sharing,
                          FileHandle* handle) {
  *handle = kNoHandle;
  if (int e = OpenFault(path); e != 0) return e;
  return base_->Open(path, access, sharing, handle);
}

int FaultFileSystem::Read(FileHandle handle, void* buffer, size_t count, size_t* moved) {
  *moved = 0;
  const Fault* f = Next(FaultOp::kRead);
  if (f != nullptr && !f->is_short) return f->error;
  if (f != nullptr) count = std::min(count, f->count);
  return base_->Read(handle, buffer, count, moved);
}

PositionedResult FaultFileSystem::ReadAt(FileHandle handle, int64_t offset, void* buffer,
                                         size_t count) {
  PositionedResult r;
  if (const Fault* f = Next(FaultOp::kSeek); f != nullptr) {
    r.seek_error = f->error;
    return r;
  }
  const Fault* f = Next(FaultOp::kRead);
  if (f != nullptr && !f->is_short) {
    r.error = f->error;
    return r;
  }
  if (f != nullptr) count = std::min(count, f->count);
  return base_->ReadAt(handle, offset, buffer, count);
}

PositionedResult FaultFileSystem::WriteAt(FileHandle handle, int64_t offset, const void* buffer,
                                          size_t count) {
  PositionedResult r;
  if (const Fault* f = Next(FaultOp::kSeek); f != nullptr) {
    r.seek_error = f->error;
    return r;
  }
  const Fault* f = Next(FaultOp::kWrite);
  if (f != nullptr && !f->is_short) {
    r.error = f->error;
    return r;
  }
  if (f != nullptr) count = std::min(count, f->count);
  return base_->WriteAt(handle, offset, buffer, count);
}

int FaultFileSystem::Write(FileHandle handle, const void* buffer, size_t count, size_t* moved) {
  *moved = 0;
  const Fault* f = Next(FaultOp::kWrite);
  if (f != nullptr && !f->is_short) return f->error;
  if (f != nullptr) count = std::min(count, f->count);
  return base_->Write(handle, buffer, count, moved);
}

int FaultFileSystem::Seek(FileHandle handle, int64_t offset, SeekOrigin origin, int64_t* position) {
  *position = 0;
  if (const Fault* f = Next(FaultOp::kSeek)) return f->error;
  return base_->Seek(handle, offset, origin, position);
}

int FaultFileSystem::Size(FileHandle handle, int64_t* size) { return base_->Size(handle, size); }

int FaultFileSystem::Close(FileHandle handle) {
  const Fault* f = Next(FaultOp::kClose);
  int r = base_->Close(handle);
  return f != nullptr ? f->error : r;
}

int FaultFileSystem::Commit(FileHandle handle) {
  if (const Fault* f = Next(FaultOp::kCommit)) return f->error;
  return base_->Commit(handle);
}

int FaultFileSystem::Delete(const std::string& path) { return base_->Delete(path); }

int FaultFileSystem::Rename(const std::string& from, const std::string& to) {
  return base_->Rename(from, to);
}

bool FaultFileSystem::Exists(const std::string& path) { return base_->Exists(path); }

int FaultFileSystem::LockRegion(FileHandle handle, int64_t offset, int64_t length) {
  return base_->LockRegion(handle, offset, length);
}

int FaultFileSystem::UnlockRegion(FileHandle handle, int64_t offset, int64_t length) {
  return base_->UnlockRegion(handle, offset, length);
}

int FaultFileSystem::TestRegion(FileHandle handle, int64_t offset, int64_t length, bool for_write) {
  return base_->TestRegion(handle, offset, length, for_write);
}

}  // namespace tarno::platform
