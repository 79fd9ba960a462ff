// The run time's heap: every allocation of the program goes through AllocBlock, whose
// failure ends the program with "NOT ENOUGH MEMORY". And the fatal box that reports
// such a stop.
#ifndef TARNO_SUPPORT_MEMORY_H_
#define TARNO_SUPPORT_MEMORY_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarno::support {

// A zero-filled block of size bytes. Ends the program through FatalBox when the heap
// cannot give it.
void* AllocBlock(uint16_t size);
// Releases a block from AllocBlock. A null block ends the program with "Invalid
// pointer operation".
void FreeBlock(void* block);
// wanted when a block of that size can be had now; otherwise the largest size found by
// halving between 0 and wanted.
uint16_t LargestBlock(uint16_t wanted);

// Shows message and "Press Any Key to Continue" in a framed box on rows 10 to 12, waits
// for a key, clears the screen and ends the program with exit code 0.
[[noreturn]] void FatalBox(std::string_view message);

// How the fatal box waits for its key. The keyboard module installs its own reader;
// until it does, the box reads the front end directly.
using KeyWait = void (*)();
void SetFatalBoxKeyWait(KeyWait wait);

// A ceiling on the bytes the heap hands out, so tests can exhaust it; 0 for none.
void SetHeapLimitForTest(size_t bytes);
size_t HeapBytesInUse();
// No ceiling and no key reader; the blocks in use stay counted.
void ResetMemoryForTest();

}  // namespace tarno::support

#endif  // TARNO_SUPPORT_MEMORY_H_
