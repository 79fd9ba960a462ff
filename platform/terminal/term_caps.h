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
// Read here: boolean 28 back_color_erase; number 13 max_colors; strings 3 change_scroll_region,
// 6 clr_eol, 10 cursor_address, 30 enter_dim_mode, 37 erase_chars, 106 parm_delete_line,
// 109 parm_index, 110 parm_insert_line, 113 parm_rindex, 121 repeat_char. The presenter sends
// the ANSI forms of these, so a capability counts only when its string is that form (it
// starts with ESC [ and ends with the ANSI final byte).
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
  // What the presenter may use to send fewer bytes. Erasing (ED, EL, ECH) and the line
  // operations leave blanks in the current background with bce, in the default one without.
  bool bce = false;                 // back_color_erase
  bool erase_line = true;           // EL, ESC[K
  bool erase_chars = false;         // ECH, ESC[nX
  bool repeat_char = false;         // REP, ESC[nb
  bool repeat_ascii_only = false;   // ... only after an ASCII character (tmux)
  bool scroll_region = false;       // DECSTBM, ESC[t;br, with LF and ESC M at its margins
  bool scroll_up_down = false;      // SU and SD, ESC[nS / ESC[nT
  bool insert_delete_line = false;  // IL and DL, ESC[nL / ESC[nM
  bool dim = false;                 // SGR 2 (monochrome shadows)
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
//   terminal colour), and so does a name of the xterm family, which has drawn the bright
//   colours 90-97 for many years. FTBRIGHT=1 gives 16 colours and FTBRIGHT=0 8 (bright as
//   bold) to any colour terminal. NO_COLOR set to anything, even empty, makes it 2.
// - The erase, repeat, line and dim capabilities from the entry; without one, from the family:
//   xterm all of them; tmux and screen no bce, ECH or REP; linux no SU/SD or REP; others only
//   EL, the scrolling region and IL/DL.
// - tmux (TERM tmux*, or TMUX set whatever TERM says) erases with the background, has ECH, and
//   repeats an ASCII character but nothing else, although its description offers none of
//   that. Inside GNU screen (STY set) erasing leaves the default background and REP is not
//   used.
// - linux_console for TERM "linux" and "linux-*"; sync_update from a short table of
//   terminal families known to bracket updates (tmux, foot, kitty, alacritty, wezterm,
//   contour, ghostty). blink_as_bright_bg is an option and always comes back false.
// colors is always 2, 8 or 16 on return.
TermCaps DetectTermCaps(const std::function<const char*(const char*)>& getenv_fn);

// The same, with the system directories (searched after $TERMINFO and $HOME/.terminfo)
// given by the caller: tests pass their own so the machine's database never leaks in.
TermCaps DetectTermCapsIn(const std::function<const char*(const char*)>& getenv_fn,
                          const std::vector<std::string>& system_dirs);

// The capabilities read from a compiled entry.
struct TerminfoEntry {
  int max_colors = -1;  // -1 when absent
  bool has_cursor_address = false;
  bool bce = false;
  bool erase_line = false;
  bool erase_chars = false;
  bool repeat_char = false;
  bool scroll_region = false;
  bool scroll_up_down = false;      // both parm_index and parm_rindex
  bool insert_delete_line = false;  // both parm_insert_line and parm_delete_line
  bool dim = false;
};

// Decodes a compiled terminfo entry. False (entry untouched) when the bytes are not a
// complete, consistent entry; every count and offset is checked against the data.
bool ParseTerminfo(std::string_view bytes, TerminfoEntry* entry);

}  // namespace tarno::platform

#endif  // TARNO_PLATFORM_TERMINAL_TERM_CAPS_H_
