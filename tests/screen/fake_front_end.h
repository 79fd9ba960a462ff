// A front end for the keyboard tests: keys and mouse states arrive at set times of a
// virtual clock that moves only when the program waits (an empty key poll costs one
// idle slice, a delay its length). It records what the program does to it.
#ifndef TARNO_TESTS_SCREEN_FAKE_FRONT_END_H_
#define TARNO_TESTS_SCREEN_FAKE_FRONT_END_H_

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <vector>

#include "platform/front_end.h"
#include "platform/key_event.h"

namespace tarno::screen {

class FakeFrontEnd : public platform::FrontEnd {
 public:
  struct TimedKey {
    int64_t at_ms;
    platform::KeyEvent key;
  };
  // From at_ms on, the mouse driver reports this state.
  struct TimedMouse {
    int64_t at_ms;
    platform::MouseState state;
  };

  // Anything that should have ended by now has stalled: fail instead of hanging.
  static constexpr int64_t kGiveUpMs = 600'000;

  void AddKey(int64_t at_ms, platform::KeyEvent key) { keys.push_back({at_ms, key}); }
  void AddMouse(int64_t at_ms, int x, int y, uint8_t buttons) {
    mouse_changes.push_back({at_ms, {x, y, buttons}});
  }

  bool KeyWaiting() override {
    ++key_polls;
    if (KeyReady()) return true;
    Advance(platform::kIdleSliceMs);
    return false;
  }
  platform::KeyEvent ReadKey() override {
    while (!KeyReady()) Advance(platform::kIdleSliceMs);
    const platform::KeyEvent k = keys.front().key;
    keys.pop_front();
    return k;
  }
  void FlushKeys() override {
    ++flushes;
    while (KeyReady()) keys.pop_front();
  }
  uint8_t ShiftFlags() override {
    return static_cast<uint8_t>(shift_flags | (KeyReady() ? keys.front().key.modifiers : 0));
  }

  bool MousePresent() override { return mouse_present; }
  platform::MouseState ReadMouse() override {
    ApplyMouse();
    return mouse;
  }
  void SetMousePosition(int x, int y) override {
    ApplyMouse();
    mouse.x = x;
    mouse.y = y;
    ++mouse_placements;
  }

  void Delay(int ms) override {
    delays.push_back(ms);
    Advance(ms);
  }
  platform::LocalTime Now() override { return {}; }
  int64_t MonotonicMs() override { return now_ms; }
  void Tone(int, int ms) override { Advance(ms); }
  void Present() override {}
  void Shutdown() override {}

  bool mouse_present = false;
  uint8_t shift_flags = 0;  // lock states and held modifiers besides the next key's
  platform::MouseState mouse{315, 99, 0};
  std::deque<TimedKey> keys;
  std::vector<TimedMouse> mouse_changes;  // in time order
  int64_t now_ms = 0;
  int key_polls = 0;
  int flushes = 0;
  int mouse_placements = 0;
  std::vector<int> delays;

 private:
  bool KeyReady() const { return !keys.empty() && keys.front().at_ms <= now_ms; }
  void Advance(int64_t ms) {
    now_ms += ms;
    if (now_ms > kGiveUpMs) throw std::runtime_error("the program waits for ever");
  }
  void ApplyMouse() {
    while (next_change_ < mouse_changes.size() && mouse_changes[next_change_].at_ms <= now_ms) {
      mouse = mouse_changes[next_change_++].state;
    }
  }
  size_t next_change_ = 0;
};

}  // namespace tarno::screen

#endif  // TARNO_TESTS_SCREEN_FAKE_FRONT_END_H_
