#include "engine/engine.h"

#include "engine/page_stack.h"
#include "support/memory.h"
#include "support/modules.h"

namespace tarno::engine {
namespace {

struct EngineState {
  bool initialised = false;
  uint8_t* work_buffer = nullptr;
};

EngineState& S() {
  static EngineState state;
  return state;
}

}  // namespace

uint8_t* EngineWorkBuffer() { return S().work_buffer; }

void EngineInit() {
  EngineState& s = S();
  if (s.initialised) return;
  s.initialised = true;
  // The fatal screens read a key; the heap's failure box is the allocation's error path.
  support::InitModule(support::Module::kMemory);
  support::InitModule(support::Module::kKeyboard);
  ResetEngineErrorState();
  static_assert(kWorkBufferSize <= 0xFFFF, "the run time's allocator takes 16-bit sizes");
  s.work_buffer = static_cast<uint8_t*>(support::AllocBlock(kWorkBufferSize));
  AllocatePageStack();
}

void EngineModuleWork() { EngineInit(); }

void ResetEngineForTest() {
  EngineState& s = S();
  if (s.work_buffer != nullptr) support::FreeBlock(s.work_buffer);
  s = EngineState{};
  SetEngineMultiUser(false);
  ResetEngineErrorState();
}

}  // namespace tarno::engine
