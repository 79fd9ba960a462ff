// The record engine: record files, index files and the error discipline.
#ifndef TARNO_ENGINE_ENGINE_H_
#define TARNO_ENGINE_ENGINE_H_

namespace tarno::engine {

using FatalHook = void (*)();

// Placeholders for the record-engine steps: the initialiser (buffers, cleared fatal
// hook), the multi-user switch and the fatal-error hook that a fatal error calls before
// it ends the program.
void EngineModuleWork();
void SetSharedMode(bool on);
bool SharedMode();
void SetEngineFatalHook(FatalHook hook);
FatalHook EngineFatalHook();

}  // namespace tarno::engine

#endif  // TARNO_ENGINE_ENGINE_H_
