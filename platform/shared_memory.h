// The block of memory a parent program shares with this one: a POSIX shared-memory
// object named from a 32-bit value ("/ftgv-%08x"), mode 0600. The parent creates it
// and passes the value on the command line; the child maps it and reads and writes the
// same bytes in place. No address from outside is ever dereferenced: the value only
// names an object.
#ifndef TARNO_PLATFORM_SHARED_MEMORY_H_
#define TARNO_PLATFORM_SHARED_MEMORY_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarno::platform {

// The object name for a value.
std::string SharedObjectName(uint32_t value);

// A mapping of a shared object. Unmapped when destroyed unless released.
class SharedMapping {
 public:
  SharedMapping() = default;
  SharedMapping(SharedMapping&& other) noexcept;
  SharedMapping& operator=(SharedMapping&& other) noexcept;
  SharedMapping(const SharedMapping&) = delete;
  SharedMapping& operator=(const SharedMapping&) = delete;
  ~SharedMapping();

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  explicit operator bool() const { return data_ != nullptr; }
  void Unmap();

 private:
  friend SharedMapping OpenSharedObject(uint32_t, size_t);
  friend SharedMapping CreateSharedObject(uint32_t, size_t);
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// Maps the existing object named by value, read-write, when it is ours (owned by this
// user, not writable by group or others) and holds at least min_size bytes; only the
// first min_size bytes are mapped. An empty mapping otherwise.
SharedMapping OpenSharedObject(uint32_t value, size_t min_size);

// Creates (or empties and resizes) the object named by value with mode 0600 and maps
// it: the parent side of the hand-over, used by tests and by programs this one starts.
SharedMapping CreateSharedObject(uint32_t value, size_t size);

// Removes the object's name; mappings stay valid until unmapped.
void UnlinkSharedObject(uint32_t value);

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_SHARED_MEMORY_H_
