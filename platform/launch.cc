/*
 * Takes a program from its raw command line to an installed front end. Launch answers help and
 * version requests, has ParseLaunchOptions separate the front-end options from the program's own
 * arguments, runs the program's check, and stores the arguments before StartHeadless or
 * StartTerminal runs. Both of those do the steps that can fail first and install the front end
 * last, so a refusal is printed while no front end is installed. A result of -1 means carry on; a
 * refusal gives exit code 2.
 */
#include "platform/launch.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/arguments.h"
#include "platform/front_end.h"
#include "platform/headless/headless_front_end.h"
#include "platform/headless/key_script.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/term_caps.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_front_end.h"
#include "platform/version.h"
#include "platform/video.h"

namespace tarno::platform {
namespace {

// Reads a date and time into *t, which stays unchanged on failure. Leading zeros may be missing,
// but the year must be written in full: "26-12-21T13:05:07" reads as year 26 and falls below 1980.
bool ParseClock(const std::string& text, LocalTime* t) {
  int y, mo, d, h, mi, s;
  char tail;
  // The final %c catches trailing text. Six conversions mean the string ended after the seconds;
  // "2026-12-21T13:05:07Z" makes seven and is refused.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) !=
      6) {
    return false;
  }
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is tested before it indexes kDays. Negative values need their own tests because %2d
  // accepts a sign, as in "-5".
  if (y < 1980 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || h > 23 ||
      mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) {
    return false;
  }
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // kDays allows 29 days in February, so common years are sorted out here: 2028-02-29 passes,
  // 2026-02-29 does not.
  if (mo == 2 && d == 29 && !leap) return false;
  *t = LocalTime{y, mo, d, h, mi, s, 0};
  return true;
}

int StartHeadless(const LaunchOptions& o, const LaunchProgram& program) {
  HeadlessOptions h;
  h.program = program.name;
  std::string error;
  auto refuse = [&](const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", program.name, why.c_str());
    return 2;
  };
  // Without --keys the script stays empty. Reading errors already name the file, while parse
  // errors give just the line, so the file name is put in front of them.
  if (!o.keys_file.empty()) {
    std::string text;
    if (!ReadKeyScriptFile(o.keys_file, kMaxKeyScriptBytes, &text, &error)) return refuse(error);
    if (!ParseKeyScript(text, &h.script, &error)) return refuse(o.keys_file + ": " + error);
  }
  // Without --clock, h.start keeps its default.
  if (!o.clock.empty() && !ParseClock(o.clock, &h.start)) {
    return refuse("--clock wants a time such as 2026-12-21T13:05:07, not " + o.clock);
  }
  if (!o.screen_out.empty() && !PrepareScreenFolder(o.screen_out, &error)) {
    return refuse("--screen-out: " + error);
  }
  h.screen_out = o.screen_out;
  h.tones_out = o.tones_out;
  h.mouse = HasOption("MOUSE");
  h.enhanced_keys = !HasOption("K");
  // h is moved from here on and must not be read again.
  auto front_end = MakeHeadlessFrontEnd(std::move(h), &error);
  if (!front_end) return refuse("--tones-out: " + error);
  ConfigureScreen(o.rows, 3);
  InstallHangupSignals();
  InstallFrontEnd(std::move(front_end));
  return -1;
}

// Needs no LaunchOptions: ParseLaunchOptions has already refused headless settings in a terminal
// run.
int StartTerminal(const LaunchProgram& program) {
  TerminalOptions t;
  t.caps =
      DetectTermCaps([](const char* name) { return static_cast<const char*>(std::getenv(name)); });
  // Three causes get three messages: TERM is unset or empty, it names an unknown type, or the type
  // is known but cannot place the cursor.
  if (!t.caps.cursor_addressable) {
    const char* term_c = std::getenv("TERM");
    std::string term = term_c != nullptr ? term_c : "";
    // Shown on the terminal: no control character of the variable reaches it.
    for (char& c : term) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    if (term.empty()) {
      std::fprintf(stderr,
                   "%s: TERM is not set, so the terminal is not known; set it, for example "
                   "TERM=xterm-256color %s, or run with --headless\n",
                   program.name, program.name);
    } else if (!t.caps.known) {
      std::fprintf(stderr,
                   "%s: the terminal type TERM=%s is unknown (no terminfo entry for it); try "
                   "TERM=xterm-256color %s, or run with --headless\n",
                   program.name, term.c_str(), program.name);
    } else {
      std::fprintf(stderr,
                   "%s: the terminal (TERM=%s) cannot place the cursor; run it in a terminal "
                   "such as xterm, or with --headless\n",
                   program.name, term.c_str());
    }
    return 2;
  }
  t.mouse = HasOption("MOUSE");
  t.quiet = HasOption("QUIET");
  t.enhanced_keys = !HasOption("K");
  t.esc_delay_ms = KeyDecoder::EscDelayFromEnv(std::getenv("ESCDELAY"));
  std::string error;
  auto front_end = MakeTerminalFrontEnd(t, &error);
  if (!front_end) {
    std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
    return 2;
  }
  int cols = 80, rows = 25;
  TerminalSize(&cols, &rows);
  // The row count comes from the terminal rather than from --rows. With fewer than 8 colors the
  // second argument is 7 instead of the 3 a headless run uses.
  ConfigureScreen(rows, t.caps.colors < 8 ? 7 : 3);
  InstallFrontEnd(std::move(front_end));
  return -1;
}

}  // namespace

// The extern declaration in the header gives this const array external linkage; without it the
// name would be local to this source. An option added to ParseLaunchOptions needs its line here by
// hand.
const char kHeadlessOptionsHelp[] =
    "  --headless          run without a terminal: keys from a script, screens to files\n"
    "  --keys FILE         the key script of a headless run (- reads standard input)\n"
    "  --rows N            screen rows of a headless run, 25 to 50 (default 25)\n"
    "  --clock TIME        start of its virtual clock, as 2026-12-21T13:05:07\n"
    "  --screen-out DIR    folder for the screens it writes (made when missing)\n"
    "  --tones-out FILE    file for the log of the tones it sounds\n"
    "  --help              show this text\n"
    "  --version           show the name and version\n";

bool ParseLaunchOptions(int argc, const char* const* argv, LaunchOptions* options,
                        std::string* error) {
  // Just the two lists are cleared. Other fields keep their values unless an option sets them, so
  // pass a fresh LaunchOptions, as Launch does.
  LaunchOptions& o = *options;
  o.program_args.clear();
  o.unknown_long.clear();
  o.program_args.emplace_back(argc > 0 && argv[0] != nullptr ? argv[0] : "tarno");
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i] != nullptr ? argv[i] : "";
    std::string name = arg, value;
    bool inline_value = false;
    if (arg.rfind("--", 0) == 0) {
      // Splits at the first '=', so "--keys=a=b" gives the value "a=b". Arguments without the
      // leading "--" are left whole.
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        inline_value = true;
      }
    }
    // Takes the part after '=' or else the next argument, advancing i so that the loop does not
    // see it again. Empty values are refused, which lets an empty string mean "not given" later
    // on. A repeated option overwrites the earlier value.
    auto take_value = [&](std::string* dest) {
      if (inline_value) {
        *dest = value;
      } else if (i + 1 < argc && argv[i + 1] != nullptr) {
        *dest = argv[++i];
      } else {
        *error = name + " needs a value";
        return false;
      }
      if (dest->empty()) {
        *error = name + " needs a value";
        return false;
      }
      return true;
    };
    if (name == "--headless" && !inline_value) {
      o.headless = true;
    } else if (name == "--keys") {
      if (!take_value(&o.keys_file)) return false;
    } else if (name == "--screen-out") {
      if (!take_value(&o.screen_out)) return false;
    } else if (name == "--tones-out") {
      if (!take_value(&o.tones_out)) return false;
    } else if (name == "--clock") {
      if (!take_value(&o.clock)) return false;
    } else if (name == "--rows") {
      std::string rows;
      if (!take_value(&rows)) return false;
      char* end = nullptr;
      const long n = std::strtol(rows.c_str(), &end, 10);
      // Text after the digits, as in "30x", leaves *end nonzero. A number too large for long comes
      // back as LONG_MAX and fails the range test.
      if (*end != '\0' || n < kMinScreenRows || n > kMaxScreenRows) {
        *error = "--rows wants a number from 25 to 50";
        return false;
      }
      o.rows = static_cast<int>(n);
    } else {
      // An unknown long option is recorded and also passed on, so in a terminal run the program
      // can deal with it. A bare "--" is not recorded.
      if (arg.size() > 2 && arg.rfind("--", 0) == 0) o.unknown_long.push_back(name);
      o.program_args.push_back(arg);
    }
  }
  // Waits until the loop is done because --headless may come after the unknown option.
  if (o.headless && !o.unknown_long.empty()) {
    *error = "unknown option " + o.unknown_long.front();
    return false;
  }
  const bool headless_only = !o.keys_file.empty() || !o.screen_out.empty() ||
                             !o.tones_out.empty() || !o.clock.empty() || o.rows != 25;
  if (headless_only && !o.headless) {
    *error = "--keys, --rows, --clock, --screen-out and --tones-out need --headless";
    return false;
  }
  return true;
}

int Launch(int argc, const char* const* argv, const LaunchProgram& program) {
  // Runs before parsing, on the untouched command line; a negative result means there was nothing
  // to answer.
  const int answered =
      AnswerHelpOrVersion(argc, argv, program.name, std::string(program.usage) + program.help);
  if (answered >= 0) return answered;
  LaunchOptions o;
  std::string error;
  if (!ParseLaunchOptions(argc, argv, &o, &error)) {
    std::fprintf(stderr, "%s: %s\n%s", program.name, error.c_str(), program.usage);
    return 2;
  }
  if (program.ready != nullptr && !program.ready(o.program_args, &error)) {
    std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
    return 2;
  }
  // Must come before the start functions, which query HasOption while they set up the front end.
  SetProgramArguments(o.program_args);
  return o.headless ? StartHeadless(o, program) : StartTerminal(program);
}

}  // namespace tarno::platform
