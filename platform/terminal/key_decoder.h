// The terminal key decoder: turns the bytes a terminal sends (xterm, tmux/screen, rxvt, the
// Linux console) into the keys a PC keyboard gives and into SGR mouse reports.
//
// The decoder is pure and deterministic: it does no I/O and reads no clock; the caller passes
// the time with every call. Keys come out exactly as the PC BIOS gives them: an ordinary
// character as its CP437 code, an extended key as 0x80 | scan code with `extended` set.
//
// Choices where terminals are ambiguous:
// - Several modifiers: Alt is looked at first, then Ctrl, then Shift, as the PC's keyboard
//   handler does. Ctrl+Alt+Left is Alt-Left, Ctrl+Shift+F1 is Ctrl-F1, Alt+Shift+F1 is Alt-F1.
//   The modifier bits of the event still name every modifier the terminal reported.
// - The Alt prefix: ESC followed by a letter (either case), a digit, '-' or '=' is that key's
//   Alt code; ESC Backspace (0x08 or 0x7F) is Alt-Backspace, ESC CR (or LF) Alt-Enter, ESC Tab
//   Alt-Tab, ESC Space a space with Alt. ESC followed by a Ctrl-letter byte is the Alt code of the
//   letter. ESC followed by anything else (punctuation without an Alt code, a non-ASCII
//   character, another ESC) is a lone Esc and then that character decoded afresh: nothing the
//   user typed is lost when Esc and a key come closer together than the timeout (tmux, for
//   one, joins them within its own `escape-time`, 500 ms by default).
// - A lone ESC is held until more bytes come or esc_delay_ms passes. An escape sequence cut
//   short for that long is resolved too: "ESC O" alone is Alt-O, "ESC [" alone is Esc then
//   '[', anything longer is dropped.
// - Unknown or malformed sequences are swallowed up to their final byte and give no key; a
//   sequence longer than 32 bytes without a final byte is dropped with the rest of its
//   parameter bytes. A NUL byte and characters code page 437 lacks give no key.
// - Keys reported with their modifiers (CSI u, modifyOtherKeys): Ctrl with a character that
//   has no Ctrl code on the PC (Ctrl-1, Ctrl-.) gives no key, as on the PC; Alt with one that
//   has no Alt code gives the character itself.
#ifndef TARNO_PLATFORM_TERMINAL_KEY_DECODER_H_
#define TARNO_PLATFORM_TERMINAL_KEY_DECODER_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/key_event.h"

namespace tarno::platform {

struct DecoderOptions {
  // TERM=linux: the console sends the same bytes for plain and Ctrl/Alt cursor keys, and for
  // Shift-F1/F2 and F11/F12; console_shift_state then tells them apart.
  bool linux_console = false;
  // False with the -K option: F11 and F12 (with any modifier) give no key.
  bool enhanced_keys = true;
  // Lone-Esc timeout in ms; clamped to 1..1000.
  int esc_delay_ms = 35;
  // Live shift state of the Linux console (the TIOCLINUX subcode 6 answer: bit0 shift, bit2
  // ctrl, bit3 alt). Only called when linux_console is set, and only for keys whose bytes do
  // not carry modifiers; may be empty.
  std::function<uint8_t()> console_shift_state;
};

// One SGR mouse report: the 1-based cell of the pointer and the buttons held after the event
// (1 left, 2 right, 4 middle). Wheel reports give none.
struct MouseReport {
  int col = 1;
  int row = 1;
  uint8_t buttons = 0;

  friend bool operator==(const MouseReport&, const MouseReport&) = default;
};

struct DecodedInput {
  enum class Kind { kKey, kMouse };
  Kind kind = Kind::kKey;
  KeyEvent key;       // when kind is kKey
  MouseReport mouse;  // when kind is kMouse
};

class KeyDecoder {
 public:
  explicit KeyDecoder(DecoderOptions options = {});

  // Decodes the bytes that arrived at now_ms. A sequence split across calls is joined; an
  // incomplete one is held (see MsUntilTimeout). Any bytes are accepted.
  void Feed(std::string_view bytes, int64_t now_ms);

  // Resolves held bytes that have waited esc_delay_ms or more since the last byte came: a
  // lone ESC becomes the Esc key.
  void Tick(int64_t now_ms);

  // -1 when no escape bytes are held; else the ms until Tick will resolve them (0 when due).
  int MsUntilTimeout(int64_t now_ms) const;

  // Takes the next decoded input, in the order the bytes came; false when there is none.
  bool Pop(DecodedInput* out);

  // The lone-Esc timeout from the ESCDELAY environment value (ms): 35 when it is unset,
  // empty or not a number; else clamped to 1..1000.
  static int EscDelayFromEnv(const char* escdelay);

 private:
  // Decodes buf_ as far as it can; with `flush`, an incomplete sequence is resolved instead
  // of held.
  void Process(bool flush);
  void PlainByte(uint8_t b);
  void Utf8Byte(uint8_t b);
  // Each decodes the escape sequence at the head of s (s[0] is ESC) and returns the bytes it
  // used, or 0 when s is an incomplete sequence that must wait for more bytes.
  size_t Escape(std::string_view s, bool flush);
  size_t Csi(std::string_view s, bool flush);
  size_t Ss3(std::string_view s, bool flush);
  size_t AltPrefix(uint8_t c);
  void DispatchCsi(std::string_view body, char final_byte);
  void DispatchSs3(std::string_view body, char final_byte);
  // The arrows, Home and End, whose final bytes CSI and SS3 share; false for others.
  bool CursorFinal(char final_byte, uint8_t mods);
  void TildeKey(int n, uint8_t mods, bool console);
  void Mouse(int b, int col, int row, bool release);

  // Key producers. mods are kShiftLeft/kShiftCtrl/kShiftAlt bits; `console` says the bytes
  // carry no modifier, so that the Linux console's live shift state is asked.
  void PadKey(int pad, uint8_t mods, bool console);
  void FunctionKey(int n, uint8_t mods, bool console);
  void CharKey(uint32_t code, uint8_t mods);
  uint8_t ConsoleMods() const;
  void EmitKey(uint8_t code, bool extended, uint8_t mods);

  DecoderOptions options_;
  std::string buf_;            // bytes not yet decoded; when kept, an incomplete sequence
  int64_t last_byte_ms_ = 0;   // when the last byte of buf_ came
  bool skip_params_ = false;   // dropping the tail of a runaway sequence
  uint32_t utf8_code_ = 0;     // UTF-8 character being assembled
  int utf8_left_ = 0;          // its continuation bytes still to come
  uint32_t utf8_min_ = 0;      // smallest code point its length may encode
  uint8_t mouse_buttons_ = 0;  // buttons held, as reported so far
  std::deque<DecodedInput> out_;
};

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_TERMINAL_KEY_DECODER_H_
