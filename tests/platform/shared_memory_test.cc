/*
 * Creates named shared memory objects and opens them again by the same number, to check that two
 * mappings share their bytes and that unsuitable objects are refused. Both ends live in this one
 * process. An object outlives its mappings until it is unlinked, so the tests remove the names
 * they create.
 */
#include "platform/shared_memory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tarno::platform {
namespace {

// A value unlikely to collide with another test run on the machine.
uint32_t TestValue(uint32_t salt) { return (static_cast<uint32_t>(getpid()) << 8) ^ salt; }

TEST(SharedMemory, ChildSeesAndChangesParentBytes) {
  const uint32_t v = TestValue(1);
  SharedMapping parent = CreateSharedObject(v, 539);
  ASSERT_TRUE(parent);
  parent.data()[100] = 42;
  SharedMapping child = OpenSharedObject(v, 539);
  ASSERT_TRUE(child);
  EXPECT_EQ(child.data()[100], 42);
  child.data()[101] = 7;
  EXPECT_EQ(parent.data()[101], 7);
  UnlinkSharedObject(v);
}

TEST(SharedMemory, MissingSmallOrForeignObjectsAreRefused) {
  const uint32_t v = TestValue(2);
  UnlinkSharedObject(v);
  EXPECT_FALSE(OpenSharedObject(v, 539));

  // The returned mapping is dropped at once, but the named object stays for the next lines to
  // open.
  ASSERT_TRUE(CreateSharedObject(v, 100));
  EXPECT_FALSE(OpenSharedObject(v, 539)) << "an object smaller than the block";

  // An object others may write is not trusted.
  const int fd = shm_open(SharedObjectName(v).c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  // With the size now sufficient, the open mode is what remains to refuse.
  ASSERT_EQ(ftruncate(fd, 539), 0);
  ASSERT_EQ(fchmod(fd, 0666), 0);
  close(fd);
  EXPECT_FALSE(OpenSharedObject(v, 539));
  UnlinkSharedObject(v);
}

TEST(SharedMemory, ObjectNames) {
  EXPECT_EQ(SharedObjectName(0x9F000000u), "/ftgv-9f000000");
  EXPECT_EQ(SharedObjectName(0), "/ftgv-00000000");
}

}  // namespace
}  // namespace tarno::platform
