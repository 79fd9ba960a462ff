#include "platform/headless/headless_front_end.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <utility>

#include "platform/cp437.h"
#include "platform/exit.h"
#include "platform/terminal/terminal.h"
#include "platform/video.h"

namespace tarno::platform {
namespace {

constexpr int64_t kMsPerDay = 86'400'000;
// How long a click holds its buttons, and how long the items after a mouse action wait
// for the program to take the mouse back to rest.
constexpr int64_t kClickMs = 30;
constexpr int64_t kMouseSettleMs = 1000;
constexpr int kStartMouseX = 40 * 8 - 5;
constexpr int kStartMouseY = 13 * 8 - 5;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date (era / day-of-era arithmetic).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int* year, int* month, int* day) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<int>(yoe + era * 400 + (m <= 2));
  *month = static_cast<int>(m);
  *day = static_cast<int>(d);
}

// The start time as milliseconds since 1970-01-01 00:00 of the same (local) clock.
int64_t CivilToMs(const LocalTime& t) {
  const int64_t month = std::clamp(t.month, 1, 12);
  return DaysFromCivil(t.year, month, t.day) * kMsPerDay +
         ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.hundredths * 10LL;
}

LocalTime MsToCivil(int64_t ms) {
  LocalTime t;
  const int64_t days = FloorDiv(ms, kMsPerDay);
  int64_t in_day = ms - days * kMsPerDay;
  CivilFromDays(days, &t.year, &t.month, &t.day);
  t.hour = static_cast<int>(in_day / 3'600'000);
  in_day %= 3'600'000;
  t.minute = static_cast<int>(in_day / 60'000);
  in_day %= 60'000;
  t.second = static_cast<int>(in_day / 1000);
  t.hundredths = static_cast<int>(in_day % 1000 / 10);
  return t;
}

std::string JoinPath(const std::string& dir, const std::string& file) {
  if (!dir.empty() && dir.back() == '/') return dir + file;
  return dir + "/" + file;
}

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes a file whole or not at all: a temporary file beside it, renamed over it.
bool WriteFileAtomically(const std::string& dir, const std::string& file, const std::string& data) {
  const std::string path = JoinPath(dir, file);
  const std::string temp = JoinPath(dir, "." + file + "." + std::to_string(getpid()) + ".tmp");
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, data);
  const bool closed = close(fd) == 0;
  if (!written || !closed || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

// F11 and F12 with any modifier: the keys only the enhanced keyboard functions report.
bool IsEnhancedOnlyKey(const KeyEvent& k) {
  return k.extended && k.code >= key::kF11 && k.code <= key::kAltF12;
}

// A dump name is a plain file name: never a path, never hidden.
bool SafeDumpName(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

class HeadlessFrontEnd : public FrontEnd {
 public:
  HeadlessFrontEnd(HeadlessOptions options, std::FILE* tone_file)
      : options_(std::move(options)), start_ms_(CivilToMs(options_.start)), tone_file_(tone_file) {
    mouse_.x = rest_x_ = kStartMouseX;
    mouse_.y = rest_y_ = kStartMouseY;
  }

  ~HeadlessFrontEnd() override { CloseToneLog(); }

  bool KeyWaiting() override {
    StopOnHangup();
    // A poll that finds no key lets the idle wait pass (IdleWaitMs: a slice, after a
    // second of idleness until the clock's next second), never past `limit`. Right after
    // a delay, a tone or BusyPoll it costs nothing: the program has waited, or is busy.
    const bool waited = std::exchange(waited_, false);
    auto idle = [&](int64_t limit) {
      if (waited) {
        idle_polls_ = 0;
        return;
      }
      const int into_second = static_cast<int>((start_ms_ + now_ms_) % 1000);
      Advance(std::min<int64_t>(IdleWaitMs(idle_polls_, into_second), limit));
      ++idle_polls_;
    };
    for (;;) {
      // After a mouse action nothing else happens until the program has dealt with it.
      if (settling_) {
        if (MouseAtRest() || now_ms_ >= settle_deadline_) {
          settling_ = false;
        } else {
          idle(settle_deadline_ - now_ms_);
          return false;
        }
      }
      if (next_ >= options_.script.size()) EndOrderly();  // the operator has nothing more to do
      const ScriptItem& item = options_.script[next_];
      switch (item.kind) {
        case ScriptItem::Kind::kKey:
          // Without the enhanced keyboard (-K), F11 and F12 give no key, as in a terminal.
          if (!options_.enhanced_keys && IsEnhancedOnlyKey(item.key)) {
            Pop();
            break;
          }
          idle_polls_ = 0;
          return true;
        case ScriptItem::Kind::kScreen:
          if (!options_.screen_out.empty()) DumpOrWarn(item.name);
          Pop();
          break;
        case ScriptItem::Kind::kLock:
          locks_ =
              static_cast<uint8_t>(item.on ? (locks_ | item.lock_bit) : (locks_ & ~item.lock_bit));
          Pop();
          break;
        case ScriptItem::Kind::kWait: {
          const int64_t deadline = head_since_ms_ + item.ms;
          if (now_ms_ < deadline) {
            idle(deadline - now_ms_);
            return false;
          }
          Pop();
          break;
        }
        case ScriptItem::Kind::kMouse:
          if (!options_.mouse) {
            Pop();  // no driver: the action has nowhere to go
            break;
          }
          ApplyMouse(item);
          Pop();
          settling_ = true;
          settle_deadline_ = now_ms_ + kMouseSettleMs;
          Advance(kIdleSliceMs);
          return false;
      }
    }
  }

  KeyEvent ReadKey() override {
    // Every "no key" answer moves the clock on, so this ends: with a key, or the run.
    while (!KeyWaiting()) {
    }
    const KeyEvent k = options_.script[next_].key;
    Pop();
    last_modifiers_ = k.modifiers;
    return k;
  }

  // Keys still in the script were typed after the program got where it is now, so
  // there is no type-ahead to drop.
  void FlushKeys() override {}

  uint8_t ShiftFlags() override {
    uint8_t mods = last_modifiers_;
    if (next_ < options_.script.size() && options_.script[next_].kind == ScriptItem::Kind::kKey) {
      mods = options_.script[next_].key.modifiers;
    }
    return static_cast<uint8_t>(mods | locks_);
  }

  bool MousePresent() override { return options_.mouse; }
  MouseState ReadMouse() override { return mouse_; }
  void SetMousePosition(int x, int y) override {
    mouse_.x = rest_x_ = x;
    mouse_.y = rest_y_ = y;
  }

  void BusyPoll() override { waited_ = true; }

  void Delay(int ms) override {
    StopOnHangup();
    Advance(std::max(ms, 0));
    waited_ = ms > 0;
  }

  LocalTime Now() override { return MsToCivil(start_ms_ + now_ms_); }
  int64_t MonotonicMs() override { return now_ms_; }

  void Tone(int hz, int ms) override {
    RecordTone(now_ms_, hz, ms);
    Advance(std::max(ms, 0));
    waited_ = ms > 0;
  }

  // A tone made with the speaker calls is logged when it stops, with its start and the
  // time it sounded.
  void SpeakerOn(int hz) override {
    SpeakerOff();
    speaker_hz_ = hz;
    speaker_since_ms_ = now_ms_;
  }

  void SpeakerOff() override {
    if (speaker_since_ms_ < 0) return;
    RecordTone(speaker_since_ms_, speaker_hz_, static_cast<int>(now_ms_ - speaker_since_ms_));
    speaker_since_ms_ = -1;
  }

  void Present() override {}  // nothing is shown: screens are written on request only

  void BeforeExit() override {
    if (!options_.screen_out.empty()) DumpOrWarn("final");
  }

  void Shutdown() override {
    SpeakerOff();
    CloseToneLog();
  }

  int ExitCode(int program_code) override {
    return output_lost_ && program_code == 0 ? 2 : program_code;
  }

  const std::vector<ToneRecord>& tones() const { return tones_; }

 private:
  // SIGTERM and SIGHUP end a headless run the orderly way too, files closed.
  static void StopOnHangup() {
    if (TakeTerminalSignals() & kSignalHangup) EndOrderly();
  }

  void Pop() {
    ++next_;
    head_since_ms_ = now_ms_;
  }

  void Advance(int64_t ms) {
    if (ms <= 0) return;
    now_ms_ += ms;
    if (release_at_ms_ >= 0 && now_ms_ >= release_at_ms_) {
      mouse_.buttons = 0;
      release_at_ms_ = -1;
    }
  }

  bool MouseAtRest() const {
    return mouse_.buttons == 0 && mouse_.x == rest_x_ && mouse_.y == rest_y_;
  }

  void ApplyMouse(const ScriptItem& item) {
    if (item.mouse_buttons != 0) {
      mouse_.buttons = item.mouse_buttons;
      release_at_ms_ = now_ms_ + kClickMs;
    }
    mouse_.x = std::clamp(mouse_.x + item.mouse_dx * 8, 0, kScreenCols * 8 - 1);
    mouse_.y = std::clamp(mouse_.y + item.mouse_dy * 8, 0, ScreenRows() * 8 - 1);
  }

  void DumpOrWarn(const std::string& name) {
    if (!WriteScreenDump(options_.screen_out, name)) {
      std::fprintf(stderr, "%s: cannot write the screen %s to %s: %s\n", options_.program.c_str(),
                   name.c_str(), options_.screen_out.c_str(), std::strerror(errno));
      output_lost_ = true;
    }
  }

  void RecordTone(int64_t at_ms, int hz, int ms) {
    tones_.push_back(ToneRecord{at_ms, hz, ms});
    if (tone_file_ == nullptr) return;
    if (std::fprintf(tone_file_, "%" PRId64 " %d %d\n", at_ms, hz, ms) < 0 ||
        std::fflush(tone_file_) != 0) {
      ToneLogFailed();
    }
  }

  void CloseToneLog() {
    std::FILE* file = std::exchange(tone_file_, nullptr);
    if (file != nullptr && std::fclose(file) != 0) ToneLogFailed();
  }

  // Said once; the log is not written to again, and the run ends with code 2.
  void ToneLogFailed() {
    std::fprintf(stderr, "%s: cannot write the tone log %s: %s\n", options_.program.c_str(),
                 options_.tones_out.c_str(), std::strerror(errno));
    if (tone_file_ != nullptr) std::fclose(tone_file_);
    tone_file_ = nullptr;
    output_lost_ = true;
  }

  HeadlessOptions options_;
  size_t next_ = 0;            // the item at the head of the script
  int64_t now_ms_ = 0;         // the virtual clock: ms since the start
  int64_t head_since_ms_ = 0;  // when the head item got there (a wait counts from then)
  bool waited_ = false;        // a delay, a tone or BusyPoll since the last key poll
  int idle_polls_ = 0;         // key polls in a row that found nothing
  const int64_t start_ms_;
  uint8_t locks_ = 0;
  uint8_t last_modifiers_ = 0;
  MouseState mouse_;
  int rest_x_ = 0;  // where the program last put the pointer
  int rest_y_ = 0;
  int64_t release_at_ms_ = -1;  // when the buttons of a click let go; -1 none held
  bool settling_ = false;
  int64_t settle_deadline_ = 0;
  std::vector<ToneRecord> tones_;
  int speaker_hz_ = 0;
  int64_t speaker_since_ms_ = -1;  // when the speaker was started; -1 while it is off
  std::FILE* tone_file_ = nullptr;
  bool output_lost_ = false;  // a screen or a tone could not be written
};

}  // namespace

std::unique_ptr<FrontEnd> MakeHeadlessFrontEnd(HeadlessOptions options, std::string* error) {
  std::FILE* tone_file = nullptr;
  if (!options.tones_out.empty()) {
    tone_file = std::fopen(options.tones_out.c_str(), "w");
    if (tone_file == nullptr) {
      if (error != nullptr) {
        *error = "cannot write the tone log " + options.tones_out + ": " + std::strerror(errno);
      }
      return nullptr;
    }
  }
  return std::make_unique<HeadlessFrontEnd>(std::move(options), tone_file);
}

bool PrepareScreenFolder(const std::string& dir, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  std::string path;
  std::stringstream parts(dir);
  std::string part;
  if (!dir.empty() && dir[0] == '/') path = "/";
  while (std::getline(parts, part, '/')) {
    if (part.empty()) continue;
    path += part;
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
      return fail("cannot create the folder " + path + ": " + std::strerror(errno));
    }
    path += '/';
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(dir + " is not a folder");
  // A file written and removed again: the permissions alone do not tell (root, read-only
  // mounts, folders such as /proc).
  const std::string probe = JoinPath(dir, ".probe." + std::to_string(getpid()) + ".tmp");
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot write in the folder " + dir + ": " + std::strerror(errno));
  const bool written = WriteAll(fd, "-");
  const int write_errno = errno;
  const bool closed = close(fd) == 0;
  unlink(probe.c_str());
  if (!written || !closed) {
    return fail("cannot write in the folder " + dir + ": " +
                std::strerror(written ? errno : write_errno));
  }
  return true;
}

std::vector<ToneRecord> HeadlessToneLog() {
  const auto* headless = dynamic_cast<const HeadlessFrontEnd*>(&CurrentFrontEnd());
  return headless != nullptr ? headless->tones() : std::vector<ToneRecord>{};
}

bool WriteScreenDump(const std::string& dir, const std::string& name) {
  if (dir.empty() || !SafeDumpName(name)) {
    errno = EINVAL;
    return false;
  }
  const int rows = std::clamp(ScreenRows(), 1, kMaxScreenRows);
  const uint8_t* cells = VideoMemory();
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text, attr;
  text.reserve(static_cast<size_t>(rows) * (kScreenCols * 3 + 1));
  attr.reserve(static_cast<size_t>(rows) * (kScreenCols * 2 + 1));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) {
      const uint8_t* cell = cells + (r * kScreenCols + c) * 2;
      text += Cp437ToUtf8(cell[0]);
      attr += kHex[cell[1] >> 4];
      attr += kHex[cell[1] & 15];
    }
    text += '\n';
    attr += '\n';
  }
  return WriteFileAtomically(dir, name + ".txt", text) &&
         WriteFileAtomically(dir, name + ".attr", attr);
}

}  // namespace tarno::platform
