// The record engine: start-up of its engine-wide state, plus the record files
// (engine/data_file.h) and the error discipline (engine/errors.h) it is made of.
#ifndef TARNO_ENGINE_ENGINE_H_
#define TARNO_ENGINE_ENGINE_H_

#include "engine/data_file.h"
#include "engine/errors.h"

namespace tarno::engine {

// Runs once: brings up the memory and keyboard modules (the fatal screens need them),
// sets EngineOk, clears the errors, EngineRecordLocked, the fatal hook and its
// called-once flag, sets the retry start values, allocates EngineWorkBuffer and the page
// stack. A failed allocation ends the program with "NOT ENOUGH MEMORY".
void EngineInit();

// The engine's work in the start-up table (runs EngineInit).
void EngineModuleWork();

// Forgets the once-flag and releases the buffers, so the next EngineInit starts afresh;
// EngineMultiUser goes back to off (tests).
void ResetEngineForTest();

}  // namespace tarno::engine

#endif  // TARNO_ENGINE_ENGINE_H_
