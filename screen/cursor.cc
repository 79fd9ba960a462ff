/*
 * Derives four cursor shapes from the one found at start-up and passes shapes and positions on to
 * the platform. CursorModuleWork has to run before the shapes mean anything: until then all four
 * hold the same CursorState defaults. Callers count rows and columns from 1, the platform from 0.
 */
#include "screen/cursor.h"

#include "platform/exit.h"
#include "platform/video.h"
#include "support/modules.h"

namespace tarno::screen {
namespace {

struct CursorModule {
  CursorState startup, normal, block, hidden;
  bool insert_block = false;
};

CursorModule& State() {
  static CursorModule state;
  return state;
}

void RestoreStartupShape() { SetCursorShape(State().startup); }

}  // namespace

const CursorState& StartupCursor() { return State().startup; }
const CursorState& NormalCursor() { return State().normal; }
const CursorState& BlockCursor() { return State().block; }
const CursorState& HiddenCursor() { return State().hidden; }

void SetCursorShape(const CursorState& state) {
  platform::SetCursorShape(state.start_line, state.end_line);
}

// A row or column of 0 is ignored; subtracting 1 from it would wrap to 255 in the byte passed on.
void SetCursorPosition(const CursorState& state) {
  if (state.row >= 1 && state.col >= 1) {
    platform::SetCursorPosition(static_cast<uint8_t>(state.row - 1),
                                static_cast<uint8_t>(state.col - 1));
  }
}

void ReadCursor(CursorState* state) {
  const platform::HardwareCursor c = platform::GetHardwareCursor();
  state->start_line = c.start_line;
  state->end_line = c.end_line;
  state->row = static_cast<uint8_t>(c.row + 1);
  state->col = static_cast<uint8_t>(c.col + 1);
}

// Only the two scan lines of *state change, so its row and column survive the switch.
void ToggleInsertCursor(CursorState* state) {
  CursorModule& s = State();
  s.insert_block = !s.insert_block;
  const CursorState& shape = s.insert_block ? s.block : s.normal;
  state->start_line = shape.start_line;
  state->end_line = shape.end_line;
  SetCursorShape(*state);
}

void CursorModuleWork() {
  CursorModule& s = State();
  ReadCursor(&s.startup);
  s.normal = s.startup;
  s.block = s.startup;
  s.block.start_line = 0;
  s.hidden = s.startup;
  // The bits are added by OR, so a start line of 6 becomes 0x36 and the original line number stays
  // readable in the low bits.
  s.hidden.start_line = static_cast<uint8_t>(s.hidden.start_line | 0x30);
  s.insert_block = false;
  platform::RegisterExitRoutine("cursor", RestoreStartupShape);
}

void ResetCursorForTest() { State() = CursorModule(); }

namespace {
[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kCursor, ResetCursorForTest);
}  // namespace

}  // namespace tarno::screen
