// The front end: where keys come from, where the screen goes, what time it is and how
// tones sound. Two exist, chosen once at start-up: the terminal (raw tty, real clock)
// and the headless one (scripted keys, virtual clock, screens dumped to files). The
// free functions below are all the program above this layer ever calls.
#ifndef TARNO_PLATFORM_FRONT_END_H_
#define TARNO_PLATFORM_FRONT_END_H_

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/key_event.h"

namespace tarno::platform {

// Local civil time with hundredths, as the DOS clock gave it.
struct LocalTime {
  int year = 2026, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// How long an idle key poll blocks before it answers "no key", so waiting never spins.
inline constexpr int kIdleSliceMs = 15;
// An idle spell (key polls in a row that find nothing, with no delay between them) starts
// with this many polls of one idle slice each, about a second; from then on a poll waits
// until the clock's next whole second, when the time the program shows changes, so an
// idle program wakes once a second. A key, a resize or a signal ends the wait at once.
inline constexpr int kShortIdlePolls = 64;

// How long idle poll number `idle_polls` of a spell (0 for the first) may wait, at
// `ms_into_second` milliseconds past the clock's last whole second.
constexpr int IdleWaitMs(int idle_polls, int ms_into_second) {
  return idle_polls < kShortIdlePolls ? kIdleSliceMs : 1000 - ms_into_second;
}

// The error tone: the terminal front end rings the bell for it and keeps quiet for
// every other tone.
inline constexpr int kErrorToneHz = 897;

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // True when a key is waiting. With none, shows the screen and waits for input as long
  // as IdleWaitMs allows before answering (not at all right after a delay, a tone or
  // BusyPoll).
  virtual bool KeyWaiting() = 0;
  // The next KeyWaiting is a look between two pieces of work (a print run looks for a key
  // after every line): it answers at once, without waiting for input.
  virtual void BusyPoll() {}
  // Takes the waiting key, first waiting for one when none is there.
  virtual KeyEvent ReadKey() = 0;
  // Drops all type-ahead.
  virtual void FlushKeys() = 0;
  // Modifiers of the key about to be read (or of the last one) plus the lock states,
  // as PC shift-flag bits.
  virtual uint8_t ShiftFlags() = 0;

  virtual bool MousePresent() = 0;
  virtual MouseState ReadMouse() = 0;
  virtual void SetMousePosition(int x, int y) = 0;

  // Shows the screen, then lets ms milliseconds of the clock pass.
  virtual void Delay(int ms) = 0;
  virtual LocalTime Now() = 0;
  // Milliseconds of a clock that never goes back (virtual in the headless front end).
  virtual int64_t MonotonicMs() = 0;
  // Sounds a tone; the call lasts the tone's duration.
  virtual void Tone(int hz, int ms) = 0;
  // Starts the speaker at hz and leaves it sounding until SpeakerOff; starting it again
  // changes the frequency. Neither call takes any time of its own.
  virtual void SpeakerOn(int /*hz*/) {}
  virtual void SpeakerOff() {}

  // Brings the shown screen up to date with video memory.
  virtual void Present() = 0;
  // Called once on the way out, after the exit routines: the terminal front end gives
  // the terminal back, the headless one writes its last files.
  virtual void Shutdown() = 0;
  // Called when the program starts to end, before the exit routines change the screen.
  virtual void BeforeExit() {}
  // The exit code the process ends with, given the program's own, asked after Shutdown:
  // a front end whose output was lost turns a success into a failure.
  virtual int ExitCode(int program_code) { return program_code; }
};

// Installs the front end every call below goes to. Owned from then on.
void InstallFrontEnd(std::unique_ptr<FrontEnd> front_end);
// The installed front end; a headless one with an empty script when none was installed.
FrontEnd& CurrentFrontEnd();
// Removes the installed front end (tests).
void ResetFrontEndForTest();

inline bool KeyWaiting() { return CurrentFrontEnd().KeyWaiting(); }
inline void BusyPoll() { CurrentFrontEnd().BusyPoll(); }
inline KeyEvent ReadKey() { return CurrentFrontEnd().ReadKey(); }
inline void FlushKeys() { CurrentFrontEnd().FlushKeys(); }
inline uint8_t ShiftFlags() { return CurrentFrontEnd().ShiftFlags(); }
inline bool MousePresent() { return CurrentFrontEnd().MousePresent(); }
inline MouseState ReadMouse() { return CurrentFrontEnd().ReadMouse(); }
inline void SetMousePosition(int x, int y) { CurrentFrontEnd().SetMousePosition(x, y); }
inline void Delay(int ms) { CurrentFrontEnd().Delay(ms); }
inline LocalTime Now() { return CurrentFrontEnd().Now(); }
inline int64_t MonotonicMs() { return CurrentFrontEnd().MonotonicMs(); }
inline void Tone(int hz, int ms) { CurrentFrontEnd().Tone(hz, ms); }
inline void SpeakerOn(int hz) { CurrentFrontEnd().SpeakerOn(hz); }
inline void SpeakerOff() { CurrentFrontEnd().SpeakerOff(); }
inline void Present() { CurrentFrontEnd().Present(); }

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_FRONT_END_H_
