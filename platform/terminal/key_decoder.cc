#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/cp437.h"

namespace tarno::platform {
namespace {

// The longest device control string held while its end is awaited.
constexpr size_t kMaxControlString = 256;

constexpr uint8_t kEscByte = 0x1B;
constexpr int kDefaultEscDelayMs = 35;
// Bytes of a sequence (from its ESC) that may come before the final byte.
constexpr size_t kMaxSequence = 32;
// Largest mouse cell reported; terminals are far smaller.
constexpr int kMaxCell = 9999;

bool IsParamOrIntermediate(uint8_t b) { return b >= 0x20 && b <= 0x3F; }
bool IsParam(uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool IsFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// The numeric parameters of a control sequence: up to kMax fields separated by ';', each with
// up to two ':' sub-fields. An absent value reads as -1.
struct Params {
  static constexpr int kMax = 8;
  char marker = 0;  // a private marker '<' '=' '>' '?' before the first parameter
  bool valid = true;
  int count = 0;
  int value[kMax][2] = {};

  int Get(int i, int absent) const { return i < count && value[i][0] >= 0 ? value[i][0] : absent; }
  int Sub(int i, int absent) const { return i < count && value[i][1] >= 0 ? value[i][1] : absent; }
};

Params ParseParams(std::string_view body) {
  Params p;
  if (!body.empty() && body[0] >= '<' && body[0] <= '?') {
    p.marker = body[0];
    body.remove_prefix(1);
  }
  if (body.empty()) return p;
  p.count = 1;
  p.value[0][0] = p.value[0][1] = -1;
  int sub = 0;
  for (const char c : body) {
    if (c >= '0' && c <= '9') {
      if (sub > 1) continue;
      int& v = p.value[p.count - 1][sub];
      // Capped well above the largest code point so that no digit string overflows.
      v = static_cast<int>(std::min<int64_t>(int64_t{std::max(v, 0)} * 10 + (c - '0'), 10000000));
    } else if (c == ';') {
      if (p.count == Params::kMax) {
        p.valid = false;
        return p;
      }
      ++p.count;
      p.value[p.count - 1][0] = p.value[p.count - 1][1] = -1;
      sub = 0;
    } else if (c == ':') {
      ++sub;
    } else {
      // An intermediate byte or a misplaced marker: no key has one.
      p.valid = false;
      return p;
    }
  }
  return p;
}

// The modifier bits of an xterm modifier parameter (1 + bits: 1 shift, 2 alt, 4 ctrl, 8 meta).
uint8_t XtermMods(int m) {
  if (m < 2) return 0;
  const int bits = m - 1;
  uint8_t mods = 0;
  if (bits & 1) mods |= kShiftLeft;
  if (bits & (2 | 8)) mods |= kShiftAlt;
  if (bits & 4) mods |= kShiftCtrl;
  return mods;
}

// The cursor and editing keys, each with its plain, Ctrl and Alt code.
enum Pad {
  kPadHome,
  kPadUp,
  kPadPgUp,
  kPadLeft,
  kPadRight,
  kPadEnd,
  kPadDown,
  kPadPgDn,
  kPadIns,
  kPadDel
};
struct PadCodes {
  uint8_t plain, ctrl, alt;
};
constexpr PadCodes kPadCodes[] = {
    {key::kHome, key::kCtrlHome, key::kAltHome},    {key::kUp, key::kCtrlUp, key::kAltUp},
    {key::kPgUp, key::kCtrlPgUp, key::kAltPgUp},    {key::kLeft, key::kCtrlLeft, key::kAltLeft},
    {key::kRight, key::kCtrlRight, key::kAltRight}, {key::kEnd, key::kCtrlEnd, key::kAltEnd},
    {key::kDown, key::kCtrlDown, key::kAltDown},    {key::kPgDn, key::kCtrlPgDn, key::kAltPgDn},
    {key::kIns, key::kCtrlIns, key::kAltIns},       {key::kDel, key::kCtrlDel, key::kAltDel},
};

// The arrow of a final byte A-D (and rxvt's a-d).
Pad ArrowOf(char c) {
  switch (c | 0x20) {
    case 'a':
      return kPadUp;
    case 'b':
      return kPadDown;
    case 'c':
      return kPadRight;
    default:
      return kPadLeft;
  }
}

// The PC's Ctrl code of a printable ASCII character, or 0 when Ctrl with it gives no key.
uint8_t CtrlCode(uint32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= '_')) return static_cast<uint8_t>(c & 0x1F);
  if (c == '6') return 30;
  if (c == '-') return 31;
  return 0;  // Ctrl-@ and Ctrl-2 would be NUL, which the keyboard buffer cannot tell from none
}

bool IsRxvtNumber(std::string_view body) {
  return !body.empty() &&
         std::all_of(body.begin(), body.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

KeyDecoder::KeyDecoder(DecoderOptions options) : options_(std::move(options)) {
  options_.esc_delay_ms = std::clamp(options_.esc_delay_ms, 1, 1000);
}

void KeyDecoder::Feed(std::string_view bytes, int64_t now_ms) {
  Tick(now_ms);
  if (bytes.empty()) return;
  buf_.append(bytes);
  last_byte_ms_ = now_ms;
  Process(false);
}

void KeyDecoder::Tick(int64_t now_ms) {
  if (!buf_.empty() && now_ms - last_byte_ms_ >= options_.esc_delay_ms) Process(true);
}

int KeyDecoder::MsUntilTimeout(int64_t now_ms) const {
  if (buf_.empty()) return -1;
  const int64_t left = last_byte_ms_ + options_.esc_delay_ms - now_ms;
  return static_cast<int>(std::clamp<int64_t>(left, 0, options_.esc_delay_ms));
}

bool KeyDecoder::Pop(DecodedInput* out) {
  if (out_.empty()) return false;
  *out = out_.front();
  out_.pop_front();
  return true;
}

int KeyDecoder::EscDelayFromEnv(const char* escdelay) {
  if (escdelay == nullptr || *escdelay == '\0') return kDefaultEscDelayMs;
  int64_t v = 0;
  for (const char* p = escdelay; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return kDefaultEscDelayMs;
    v = std::min<int64_t>(v * 10 + (*p - '0'), 100000);
  }
  return static_cast<int>(std::clamp<int64_t>(v, 1, 1000));
}

void KeyDecoder::Process(bool flush) {
  const std::string_view view(buf_);
  size_t i = 0;
  while (i < view.size()) {
    const auto b = static_cast<uint8_t>(view[i]);
    if (skip_params_) {
      if (IsParamOrIntermediate(b)) {
        ++i;
        continue;
      }
      skip_params_ = false;
      if (IsFinal(b)) {
        ++i;
        continue;
      }
    }
    if (b != kEscByte) {
      PlainByte(b);
      ++i;
      continue;
    }
    utf8_left_ = 0;  // an escape cuts a UTF-8 character short
    const size_t used = Escape(view.substr(i), flush);
    if (used == 0) break;  // incomplete: it runs to the end of the buffer and waits there
    i += used;
  }
  buf_.erase(0, i);
}

void KeyDecoder::PlainByte(uint8_t b) {
  if (b >= 0x80) {
    Utf8Byte(b);
    return;
  }
  utf8_left_ = 0;  // a character cut short is dropped
  switch (b) {
    case 0:
      return;
    case '\r':
      EmitKey(key::kEnter, false, 0);
      return;
    case '\n':
      EmitKey(key::kCtrlEnter, false, kShiftCtrl);
      return;
    case '\t':
      // The Linux console sends a plain Tab for Shift-Tab.
      if (ConsoleMods() & kShiftLeft) {
        EmitKey(key::kShiftTab, true, kShiftLeft);
      } else {
        EmitKey(key::kTab, false, 0);
      }
      return;
    case 0x08:
    case 0x7F:
      EmitKey(key::kBackspace, false, 0);
      return;
    default:
      EmitKey(b, false, b < 0x20 ? kShiftCtrl : 0);
  }
}

void KeyDecoder::Utf8Byte(uint8_t b) {
  if (b <= 0xBF) {
    if (utf8_left_ == 0) return;  // a stray continuation byte
    utf8_code_ = (utf8_code_ << 6) | (b & 0x3F);
    if (--utf8_left_ > 0) return;
    const bool surrogate = utf8_code_ >= 0xD800 && utf8_code_ <= 0xDFFF;
    if (utf8_code_ < utf8_min_ || utf8_code_ > 0x10FFFF || surrogate) return;
    const int c = UnicodeToCp437(utf8_code_);
    if (c >= 0) {
      EmitKey(static_cast<uint8_t>(c), false, 0);
    } else if (utf8_code_ >= 0xA0 && utf8_code_ <= 0xFF) {
      // A terminal that sends Meta as the eighth bit (xterm's default) encodes Alt-x as
      // U+00F8: a letter or digit with the high bit set is that key with Alt.
      const uint8_t alt = AltKeyCode(static_cast<char>(utf8_code_ & 0x7F));
      const char base = static_cast<char>(utf8_code_ & 0x7F);
      const bool alnum = (base >= '0' && base <= '9') || (base >= 'a' && base <= 'z') ||
                         (base >= 'A' && base <= 'Z');
      if (alnum && alt != 0) EmitKey(alt, true, kShiftAlt);
    }
    return;
  }
  // A lead byte starts afresh, dropping any character cut short.
  if (b >= 0xC2 && b <= 0xDF) {
    utf8_code_ = b & 0x1F;
    utf8_left_ = 1;
    utf8_min_ = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    utf8_code_ = b & 0x0F;
    utf8_left_ = 2;
    utf8_min_ = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    utf8_code_ = b & 0x07;
    utf8_left_ = 3;
    utf8_min_ = 0x10000;
  } else {
    utf8_left_ = 0;  // C0, C1, F5-FF never start a character
  }
}

size_t KeyDecoder::Escape(std::string_view s, bool flush) {
  if (s.size() < 2) {
    if (!flush) return 0;
    EmitKey(key::kEsc, false, 0);
    return 1;
  }
  const auto c = static_cast<uint8_t>(s[1]);
  if (c == '[') return Csi(s, flush);
  if (c == 'O') return Ss3(s, flush);
  if (c == 'P') {
    // A device control string: the terminal's answer to a query (ESC P 1 $ r ... ESC \\),
    // swallowed whole once its end has come. ESC P and anything but a digit, or a string
    // still without its end when the Esc timeout runs out, is Alt-P.
    if (s.size() < 3 && !flush) return 0;
    if (s.size() >= 3 && s[2] >= '0' && s[2] <= '9') {
      // The end is looked for within the first kMaxControlString bytes only, so that a
      // longer string is Alt-P however its bytes were split into reads.
      const size_t st = s.substr(0, kMaxControlString).find("\x1b\\", 2);
      if (st != std::string_view::npos) return st + 2;
      if (!flush && s.size() < kMaxControlString) return 0;
    }
  }
  return AltPrefix(c);
}

size_t KeyDecoder::AltPrefix(uint8_t c) {
  switch (c) {
    case 0x08:
    case 0x7F:
      EmitKey(key::kAltBackspace, true, kShiftAlt);
      return 2;
    case '\r':
      EmitKey(key::kAltEnter, true, kShiftAlt);
      return 2;
    case '\n':
      EmitKey(key::kAltEnter, true, kShiftAlt | kShiftCtrl);
      return 2;
    case '\t':
      EmitKey(key::kAltTab, true, kShiftAlt);
      return 2;
    case ' ':
      EmitKey(' ', false, kShiftAlt);
      return 2;
    default:
      break;
  }
  if (c >= 1 && c <= 26) {
    EmitKey(AltKeyCode(static_cast<char>('a' + c - 1)), true, kShiftAlt | kShiftCtrl);
    return 2;
  }
  if (c > ' ' && c < 0x7F) {
    if (const uint8_t alt = AltKeyCode(static_cast<char>(c)); alt != 0) {
      EmitKey(alt, true, kShiftAlt);
      return 2;
    }
  }
  // No Alt code: a lone Esc, and the next byte decoded afresh.
  EmitKey(key::kEsc, false, 0);
  return 1;
}

size_t KeyDecoder::Csi(std::string_view s, bool flush) {
  const size_t n = s.size();
  if (n < 3) {
    if (!flush) return 0;
    EmitKey(key::kEsc, false, 0);  // "ESC [" alone: Esc, then '[' as typed
    return 1;
  }
  if (s[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
    if (n < 4) return flush ? 3 : 0;
    const auto f = static_cast<uint8_t>(s[3]);
    if (!IsFinal(f)) return 3;  // malformed: dropped, the byte after decoded afresh
    if (f >= 'A' && f <= 'E') FunctionKey(f - 'A' + 1, 0, true);
    return 4;
  }
  size_t j = 2;
  for (; j < n && j < kMaxSequence; ++j) {
    const auto b = static_cast<uint8_t>(s[j]);
    // rxvt ends Shift-modified keys with '$', which is otherwise an intermediate byte.
    if (b == '$' && IsRxvtNumber(s.substr(2, j - 2))) {
      DispatchCsi(s.substr(2, j - 2), '$');
      return j + 1;
    }
    if (!IsParamOrIntermediate(b)) break;
  }
  if (j < n) {
    const auto b = static_cast<uint8_t>(s[j]);
    if (IsFinal(b)) {
      if (b == 'M' && j == 2) {
        // Legacy mouse report: ESC [ M and three bytes, each value + 32.
        if (n < 6) return flush ? n : 0;
        Mouse(static_cast<uint8_t>(s[3]) - 32, static_cast<uint8_t>(s[4]) - 32,
              static_cast<uint8_t>(s[5]) - 32, false);
        return 6;
      }
      DispatchCsi(s.substr(2, j - 2), static_cast<char>(b));
      return j + 1;
    }
    if (!IsParamOrIntermediate(b)) return j;  // malformed: dropped, b decoded afresh
    skip_params_ = true;                      // a parameter byte past the limit: a runaway
    return j;
  }
  return flush ? j : 0;
}

size_t KeyDecoder::Ss3(std::string_view s, bool flush) {
  const size_t n = s.size();
  const uint8_t alt_o = AltKeyCode('O');
  if (n < 3) {
    if (!flush) return 0;
    EmitKey(alt_o, true, kShiftAlt);  // "ESC O" alone is Alt-O
    return 2;
  }
  size_t j = 2;
  while (j < n && j < kMaxSequence && IsParam(static_cast<uint8_t>(s[j]))) ++j;
  if (j < n) {
    const auto b = static_cast<uint8_t>(s[j]);
    if (IsFinal(b)) {
      DispatchSs3(s.substr(2, j - 2), static_cast<char>(b));
      return j + 1;
    }
    if (j == 2) {
      EmitKey(alt_o, true, kShiftAlt);  // nothing can follow: it was Alt-O
      return 2;
    }
    if (!IsParam(b)) return j;  // malformed: dropped, b decoded afresh
    skip_params_ = true;        // a parameter byte past the limit: a runaway
    return j;
  }
  return flush ? j : 0;
}

void KeyDecoder::DispatchCsi(std::string_view body, char final_byte) {
  const Params p = ParseParams(body);
  if (!p.valid) return;
  if (p.marker == '<') {
    // SGR mouse: ESC [ < button ; col ; row M (press, motion) or m (release).
    if ((final_byte != 'M' && final_byte != 'm') || p.count != 3) return;
    const int b = p.Get(0, -1), col = p.Get(1, -1), row = p.Get(2, -1);
    if (b >= 0 && col >= 0 && row >= 0) Mouse(b, col, row, final_byte == 'm');
    return;
  }
  if (p.marker != 0) return;     // replies to queries, never keys
  if (p.Sub(1, 1) == 3) return;  // a key-release event
  const uint8_t mods = XtermMods(p.count >= 2 ? p.Get(1, 1) : 1);
  if (CursorFinal(final_byte, mods)) return;
  switch (final_byte) {
    case 'P':
    case 'Q':
    case 'R':
    case 'S': {
      // Older terminals send the modifier as the only parameter: ESC [ 2 P.
      const uint8_t m = p.count == 1 ? XtermMods(p.Get(0, 1)) : mods;
      FunctionKey(final_byte - 'P' + 1, m, m == 0);
      return;
    }
    case 'Z':
      CharKey('\t', mods | kShiftLeft);
      return;
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      PadKey(ArrowOf(final_byte), kShiftLeft, false);  // rxvt Shift-arrows
      return;
    case 'u': {  // CSI u: ESC [ code ; modifiers u
      const int code = p.Get(0, -1);
      if (code >= 0) CharKey(static_cast<uint32_t>(code), mods);
      return;
    }
    case '~':
    case '$':
    case '^':
    case '@': {
      const int n = p.Get(0, -1);
      if (final_byte == '~' && n == 27) {  // modifyOtherKeys: ESC [ 27 ; modifiers ; code ~
        const int code = p.Get(2, -1);
        if (p.count == 3 && code >= 0) CharKey(static_cast<uint32_t>(code), mods);
        return;
      }
      // rxvt's suffixes: '$' Shift, '^' Ctrl, '@' Ctrl+Shift.
      uint8_t suffix = 0;
      if (final_byte == '$') suffix = kShiftLeft;
      if (final_byte == '^') suffix = kShiftCtrl;
      if (final_byte == '@') suffix = kShiftCtrl | kShiftLeft;
      TildeKey(n, static_cast<uint8_t>(mods | suffix), (mods | suffix) == 0);
      return;
    }
    default:
      return;  // focus reports ESC [ I / ESC [ O, keypad 5 ESC [ E / G, and the unknown
  }
}

bool KeyDecoder::CursorFinal(char final_byte, uint8_t mods) {
  switch (final_byte) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
      PadKey(ArrowOf(final_byte), mods, mods == 0);
      return true;
    case 'H':
      PadKey(kPadHome, mods, mods == 0);
      return true;
    case 'F':
      PadKey(kPadEnd, mods, mods == 0);
      return true;
    default:
      return false;
  }
}

void KeyDecoder::DispatchSs3(std::string_view body, char final_byte) {
  const Params p = ParseParams(body);
  if (!p.valid || p.marker != 0) return;
  // Some terminals put a modifier between O and the final byte: ESC O 5 A, ESC O 2 P.
  const uint8_t mods = p.count > 0 ? XtermMods(p.Get(p.count - 1, 1)) : 0;
  if (CursorFinal(final_byte, mods)) return;
  switch (final_byte) {
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      FunctionKey(final_byte - 'P' + 1, mods, mods == 0);
      return;
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      PadKey(ArrowOf(final_byte), static_cast<uint8_t>(mods | kShiftCtrl), false);  // rxvt
      return;
    case 'M':
      CharKey('\r', mods);  // keypad Enter
      return;
    case 'X':
      CharKey('=', mods);
      return;
    default:
      // Application keypad: ESC O j..y are * + , - . / 0-9.
      if (final_byte >= 'j' && final_byte <= 'y') {
        CharKey(static_cast<uint8_t>("*+,-./0123456789"[final_byte - 'j']), mods);
      }
      return;
  }
}

void KeyDecoder::TildeKey(int n, uint8_t mods, bool console) {
  switch (n) {
    case 1:
    case 7:
      PadKey(kPadHome, mods, console);
      return;
    case 2:
      PadKey(kPadIns, mods, console);
      return;
    case 3:
      PadKey(kPadDel, mods, console);
      return;
    case 4:
    case 8:
      PadKey(kPadEnd, mods, console);
      return;
    case 5:
      PadKey(kPadPgUp, mods, console);
      return;
    case 6:
      PadKey(kPadPgDn, mods, console);
      return;
    case 23:
    case 24:
      // The Linux console sends these for Shift-F1/F2 as well as for F11/F12.
      if (console && options_.linux_console) {
        const uint8_t live = ConsoleMods();
        FunctionKey((live & kShiftLeft) ? n - 22 : n - 12, live, false);
      } else {
        FunctionKey(n - 12, mods, console);
      }
      return;
    default:
      break;
  }
  if (n >= 11 && n <= 15) {
    FunctionKey(n - 10, mods, console);
  } else if (n >= 17 && n <= 21) {
    FunctionKey(n - 11, mods, console);
  } else if (n == 25 || n == 26 || n == 28 || n == 29 || (n >= 31 && n <= 34)) {
    // Shift-F3..F10 of rxvt and the Linux console; the number itself says Shift.
    const int f = n <= 26 ? n - 22 : n <= 29 ? n - 23 : n - 24;
    FunctionKey(f, static_cast<uint8_t>(mods | kShiftLeft), console);
  }
}

void KeyDecoder::Mouse(int b, int col, int row, bool release) {
  if (b < 0 || (b & (64 | 128))) return;             // wheel and extra buttons are not the driver's
  static constexpr uint8_t kMask[4] = {1, 4, 2, 0};  // left, middle, right, none
  const uint8_t mask = kMask[b & 3];
  if (mask == 0) {
    mouse_buttons_ = 0;  // a report without a button says none is held
  } else if (release) {
    mouse_buttons_ &= static_cast<uint8_t>(~mask);
  } else {
    mouse_buttons_ |= mask;  // a press, or motion with the button held
  }
  DecodedInput in;
  in.kind = DecodedInput::Kind::kMouse;
  in.mouse.col = std::clamp(col, 1, kMaxCell);
  in.mouse.row = std::clamp(row, 1, kMaxCell);
  in.mouse.buttons = mouse_buttons_;
  out_.push_back(in);
}

void KeyDecoder::PadKey(int pad, uint8_t mods, bool console) {
  if (console) mods |= ConsoleMods();
  const PadCodes& codes = kPadCodes[pad];
  const uint8_t code = (mods & kShiftAlt)    ? codes.alt
                       : (mods & kShiftCtrl) ? codes.ctrl
                                             : codes.plain;
  EmitKey(code, true, mods);
}

void KeyDecoder::FunctionKey(int n, uint8_t mods, bool console) {
  if (n >= 11 && !options_.enhanced_keys) return;
  if (console) mods |= ConsoleMods();
  uint8_t code;
  if (n <= 10) {
    const uint8_t base = (mods & kShiftAlt)    ? key::kAltF1
                         : (mods & kShiftCtrl) ? key::kCtrlF1
                         : (mods & kShiftLeft) ? key::kShiftF1
                                               : key::kF1;
    code = static_cast<uint8_t>(base + n - 1);
  } else {
    const bool f12 = n == 12;
    code = (mods & kShiftAlt)    ? (f12 ? key::kAltF12 : key::kAltF11)
           : (mods & kShiftCtrl) ? (f12 ? key::kCtrlF12 : key::kCtrlF11)
           : (mods & kShiftLeft) ? (f12 ? key::kShiftF12 : key::kShiftF11)
                                 : (f12 ? key::kF12 : key::kF11);
  }
  EmitKey(code, true, mods);
}

void KeyDecoder::CharKey(uint32_t code, uint8_t mods) {
  const bool alt = mods & kShiftAlt, ctrl = mods & kShiftCtrl, shift = mods & kShiftLeft;
  switch (code) {
    case '\r':
      if (alt) return EmitKey(key::kAltEnter, true, mods);
      return EmitKey(ctrl ? key::kCtrlEnter : key::kEnter, false, mods);
    case '\t':
      if (alt) return EmitKey(key::kAltTab, true, mods);
      if (ctrl) return EmitKey(key::kCtrlTab, true, mods);
      if (shift) return EmitKey(key::kShiftTab, true, mods);
      return EmitKey(key::kTab, false, mods);
    case 0x08:
    case 0x7F:
      if (alt) return EmitKey(key::kAltBackspace, true, mods);
      return EmitKey(ctrl ? key::kCtrlBackspace : key::kBackspace, false, mods);
    case 0x1B:
      if (alt) return EmitKey(key::kAltEsc, true, mods);
      return EmitKey(key::kEsc, false, mods);
    case ' ':
      return EmitKey(' ', false, mods);  // Space is a space with any modifier
    default:
      break;
  }
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return;
  if (code < 0x20) return EmitKey(static_cast<uint8_t>(code), false, mods | kShiftCtrl);
  if (code < 0x7F) {
    if (alt) {
      // A character without an Alt code stays itself: the report leaves no doubt that Alt was
      // held, so there is no Esc to keep.
      const uint8_t a = AltKeyCode(static_cast<char>(code));
      return a != 0 ? EmitKey(a, true, mods) : EmitKey(static_cast<uint8_t>(code), false, mods);
    }
    if (ctrl) {
      if (const uint8_t c = CtrlCode(code); c != 0) EmitKey(c, false, mods);
      return;
    }
    return EmitKey(static_cast<uint8_t>(code), false, mods);
  }
  const int c = UnicodeToCp437(static_cast<char32_t>(code));
  if (c >= 0) EmitKey(static_cast<uint8_t>(c), false, mods);
}

uint8_t KeyDecoder::ConsoleMods() const {
  if (!options_.linux_console || !options_.console_shift_state) return 0;
  const uint8_t state = options_.console_shift_state();
  uint8_t mods = 0;
  if (state & 0x01) mods |= kShiftLeft;
  if (state & 0x04) mods |= kShiftCtrl;
  if (state & 0x08) mods |= kShiftAlt;
  return mods;
}

void KeyDecoder::EmitKey(uint8_t code, bool extended, uint8_t mods) {
  DecodedInput in;
  in.kind = DecodedInput::Kind::kKey;
  in.key = KeyEvent{code, extended, mods};
  out_.push_back(in);
}

}  // namespace tarno::platform
