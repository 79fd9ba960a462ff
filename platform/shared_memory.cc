/*
 * Creates, opens and removes shared memory objects named after a 32-bit value, so that processes
 * using the same value reach the same bytes. A SharedMapping owns its mapped range and unmaps it
 * when destroyed, but the name stays until UnlinkSharedObject removes it. Opening or creating
 * reports failure by returning a mapping that holds nothing.
 */
#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace tarno::platform {
namespace {

uint8_t* MapFd(int fd, size_t size) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

}  // namespace

std::string SharedObjectName(uint32_t value) {
  char name[32];
  // Padded to eight digits, so 26 gives /ftgv-0000001a.
  std::snprintf(name, sizeof name, "/ftgv-%08x", static_cast<unsigned>(value));
  return name;
}

SharedMapping::SharedMapping(SharedMapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SharedMapping& SharedMapping::operator=(SharedMapping&& other) noexcept {
  // Without this test, a self-move would unmap the range it has to keep.
  if (this != &other) {
    Unmap();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

SharedMapping::~SharedMapping() { Unmap(); }

void SharedMapping::Unmap() {
  if (data_ != nullptr) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

SharedMapping OpenSharedObject(uint32_t value, size_t min_size) {
  SharedMapping m;
  if (min_size == 0) return m;
  const int fd = shm_open(SharedObjectName(value).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd < 0) return m;
  struct stat st;
  // Only an object of our own that nobody else may write is trusted with our state.
  const bool usable = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                      (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
                      st.st_size >= static_cast<off_t>(min_size);
  if (usable) {
    // Maps just min_size bytes, even when the object is larger.
    m.data_ = MapFd(fd, min_size);
    if (m.data_ != nullptr) m.size_ = min_size;
  }
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  return m;
}

SharedMapping CreateSharedObject(uint32_t value, size_t size) {
  SharedMapping m;
  if (size == 0) return m;
  const int fd = shm_open(SharedObjectName(value).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return m;
  // The object may already exist with another mode and old contents. fchmod sets a mode that
  // OpenSharedObject accepts; cutting the length to 0 and growing it again leaves all bytes zero.
  if (fchmod(fd, 0600) == 0 && ftruncate(fd, 0) == 0 &&
      ftruncate(fd, static_cast<off_t>(size)) == 0) {
    m.data_ = MapFd(fd, size);
    if (m.data_ != nullptr) m.size_ = size;
  }
  close(fd);
  return m;
}

// Removes only the name: mappings already made stay usable until they are unmapped.
void UnlinkSharedObject(uint32_t value) { shm_unlink(SharedObjectName(value).c_str()); }

}  // namespace tarno::platform
