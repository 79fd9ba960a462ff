// What the terminal can do: colours, cursor addressing, cursor-shape dialect and
// synchronized updates, found from the environment and the compiled terminfo entry.
//
// The terminfo entry is outside input and is read defensively: a file that is cut short,
// has counts or offsets that point outside it, or has an unknown magic number is treated
// as no entry at all, and the terminal's name decides instead. Compiled entry layout
// (little-endian; only the fields read here):
//
//   OFFSET  SIZE  DESCRIPTION
//   0       2     magic: 0432 (numbers 16-bit) or 01036 (numbers 32-bit)
//   2       2     size of the names section, bytes
//   4       2     number of boolean capabilities
//   6       2     number of number capabilities
//   8       2     number of string capabilities (offsets)
//   10      2     size of the string table, bytes
//   12      ...   names, then one byte per boolean, then a pad byte when that ends on an
//                 odd offset, then the numbers (2 or 4 bytes each, negative = absent),
//                 then the string offsets (2 bytes each, negative = absent), then the
//                 string table (NUL-terminated strings at those offsets)
//
// Number 13 is max_colors; string 10 is cursor_address.
#ifndef TARNO_PLATFORM_TERMINAL_TERM_CAPS_H_
#define TARNO_PLATFORM_TERMINAL_TERM_CAPS_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarno::platform {

struct TermCaps {
  int colors = 16;             // 2 (monochrome), 8, or 16 (bright colours as SGR 90-97)
  bool linux_console = false;  // TERM=linux: cursor shape via ESC[?Nc, live shift state
  bool cursor_addressable = true;
  bool known = true;                // false: TERM has neither a terminfo entry nor a known family
  bool sync_update = false;         // the terminal understands ESC[?2026h / ESC[?2026l
  bool blink_as_bright_bg = false;  // attribute bit 7 shown as a bright background, not SGR 5
};

// Reads the variables through getenv_fn (which returns null for an unset variable) and
// decides, in this order:
// - TERM unset, empty or "dumb": not cursor-addressable.
// - A terminfo entry for TERM is looked for in $TERMINFO, $HOME/.terminfo, /etc/terminfo,
//   /lib/terminfo and /usr/share/terminfo, each in the "x/xterm" and the "78/xterm" layout.
//   With a readable entry, cursor_address decides addressability and max_colors the colours
//   (absent: 2). Without one, a name of a known ANSI family (xterm, screen, tmux, rxvt,
//   linux, vt1xx/vt2xx, konsole, gnome, alacritty, kitty, foot, st, wezterm, putty, cygwin,
//   ansi, contour, ghostty) is addressable with 8 colours (vt1xx/vt2xx: 2), "256color", "16color"
//   or "direct" in the name raising that to 16; any other name is unknown (known false) and
//   not addressable.
// - COLORTERM=truecolor or 24bit raises 8 colours to 16 (it never gives a monochrome
//   terminal colour). NO_COLOR set to anything, even empty, makes it 2.
// - linux_console for TERM "linux" and "linux-*"; sync_update from a short table of
//   terminal families known to bracket updates (tmux, foot, kitty, alacritty, wezterm,
//   contour, ghostty). blink_as_bright_bg is an option and always comes back false.
// colors is always 2, 8 or 16 on return.
TermCaps DetectTermCaps(const std::function<const char*(const char*)>& getenv_fn);

// The same, with the system directories (searched after $TERMINFO and $HOME/.terminfo)
// given by the caller: tests pass their own so the machine's database never leaks in.
TermCaps DetectTermCapsIn(const std::function<const char*(const char*)>& getenv_fn,
                          const std::vector<std::string>& system_dirs);

// The two capabilities read from a compiled entry.
struct TerminfoEntry {
  int max_colors = -1;  // -1 when absent
  bool has_cursor_address = false;
};

// Decodes a compiled terminfo entry. False (entry untouched) when the bytes are not a
// complete, consistent entry; every count and offset is checked against the data.
bool ParseTerminfo(std::string_view bytes, TerminfoEntry* entry);

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_TERMINAL_TERM_CAPS_H_
