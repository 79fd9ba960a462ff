#include "engine/engine.h"

namespace tarno::engine {
namespace {

struct EngineState {
  bool shared = false;
  FatalHook fatal_hook = nullptr;
};

EngineState& S() {
  static EngineState state;
  return state;
}

}  // namespace

// Placeholder until the record engine is built: only the hook is cleared.
void EngineModuleWork() { S().fatal_hook = nullptr; }
void SetSharedMode(bool on) { S().shared = on; }
bool SharedMode() { return S().shared; }
void SetEngineFatalHook(FatalHook hook) { S().fatal_hook = hook; }
FatalHook EngineFatalHook() { return S().fatal_hook; }

}  // namespace tarno::engine
