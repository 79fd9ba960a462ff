/*
 * Holds the engine's start-up state, a once-flag and the scratch buffer, in one function-local
 * object. The module work goes through EngineInit, and the test reset empties the object so that
 * the next EngineInit allocates again.
 */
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

EngineState& State() {
  static EngineState state;
  return state;
}

}  // namespace

uint8_t* EngineWorkBuffer() { return State().work_buffer; }

void EngineInit() {
  EngineState& s = State();
  if (s.initialised) return;
  // Set before the modules come up, so a call that reaches EngineInit again during start-up
  // returns at once.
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

namespace {
[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kEngine, ResetEngineForTest);
}  // namespace

void ResetEngineForTest() {
  EngineState& s = State();
  if (s.work_buffer != nullptr) support::FreeBlock(s.work_buffer);
  s = EngineState{};
  // A step of its own, because ResetEngineErrorState carries the shared-mode flag over.
  SetEngineMultiUser(false);
  ResetEngineErrorState();
}

}  // namespace tarno::engine
