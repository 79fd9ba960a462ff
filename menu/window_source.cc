#include "menu/window_source.h"

#include <array>
#include <map>

#include "menu/resource_source.h"

namespace tarno::menu {
namespace {

// An index here is also the index of the stored position, in file order, so moving a name would
// tie it to another position in both parsing and printing.
constexpr const char* kStatusNames[4] = {"date", "clock", "lock-keys", "program-name"};

// A line "NAME COLUMN ROW EXTRA" of a status block.
bool StatusLine(SourceParser* p, const SourceLine& line, screen::StatusPosition* pos) {
  return p->ExpectCount(line, 4, "a column, a row and a third byte") &&
         p->Byte(line, 1, "a column", &pos->col) && p->Byte(line, 2, "a row", &pos->row) &&
         p->Byte(line, 3, "a third byte", &pos->extra);
}

// The four lines of a status block, each once, up to "end"; `names` gives their keywords in
// the order of `positions`.
bool StatusBlock(SourceParser* p, const char* const* names,
                 std::array<screen::StatusPosition, 4>* positions) {
  // The reference stays good after Next(), which only moves the parser's index; a missing end is
  // reported at this opening line.
  const SourceLine& open = p->Current();
  if (!p->ExpectCount(open, 1, "status alone")) return false;
  p->Next();
  std::array<bool, 4> seen{};
  while (!p->AtEnd()) {
    const SourceLine& line = p->Current();
    if (IsWord(line, 0, "end")) {
      // The first name not yet seen is reported, so a true result means that all four positions
      // were filled.
      for (int i = 0; i < 4; ++i) {
        if (!seen[i]) return p->Fail(line, 0, std::string("a ") + names[i] + " line before end");
      }
      if (!p->ExpectCount(line, 1, "end alone")) return false;
      p->Next();
      return true;
    }
    int which = -1;
    for (int i = 0; i < 4; ++i) {
      if (IsWord(line, 0, names[i])) which = i;
    }
    if (which < 0) return p->Fail(line, 0, "date, clock, lock-keys, program-name or end");
    if (seen[which]) return p->Fail(line, 0, std::string("one ") + names[which] + " line only");
    seen[which] = true;
    if (!StatusLine(p, line, &(*positions)[which])) return false;
    p->Next();
  }
  return p->Fail(open, 0, "an end for this block before the end of the file");
}

}  // namespace

// Entries may come in any order after the heading, and an absent lines or desktop line leaves the
// defaults of WindowFileSpec. On failure *spec may hold what was read so far.
bool ParseWindowSource(std::string_view text, std::string_view file_name,
                       screen::WindowFileSpec* spec, std::string* error) {
  SourceParser p(text, file_name);
  *spec = screen::WindowFileSpec{};
  auto done = [&](bool ok) {
    if (!ok) *error = p.error();
    return ok;
  };
  if (!p.Heading("windows")) return done(false);
  std::map<int, int> defined;  // window number -> line
  bool have_lines = false, have_desktop = false;
  int status_line = 0;
  while (!p.AtEnd()) {
    const SourceLine& line = p.Current();
    // tokens[0] exists because blank lines are dropped. A quoted first word becomes an empty key,
    // which matches no keyword and ends in the error of the last branch.
    const std::string& key = line.tokens[0].quoted ? std::string() : line.tokens[0].text;
    if (key == "lines") {
      if (have_lines) return done(p.Fail(line, 0, "one lines line only"));
      have_lines = true;
      if (!p.ExpectCount(line, 2, "the screen lines needed") ||
          !p.Byte(line, 1, "the screen lines needed", &spec->lines_needed)) {
        return done(false);
      }
      p.Next();
    } else if (key == "desktop") {
      if (have_desktop) return done(p.Fail(line, 0, "one desktop line only"));
      have_desktop = true;
      if (!p.ExpectCount(line, 3, "a fill character and a colour") ||
          !p.Char(line, 1, &spec->desktop_fill_char) ||
          !p.Attr(line, 2, &spec->desktop_fill_attr)) {
        return done(false);
      }
      p.Next();
    } else if (key == "background") {
      if (spec->background) return done(p.Fail(line, 0, "one background only"));
      screen::WindowSpec w;
      // No Next() comes before this call: WindowBlock gets the parser still on the opening line,
      // while the lines and desktop branches step on themselves.
      if (!p.WindowBlock(&w)) return done(false);
      spec->background = std::move(w);
    } else if (key == "status") {
      if (status_line != 0) return done(p.Fail(line, 0, "one status block only"));
      status_line = line.number;
      std::array<screen::StatusPosition, 4> positions{};
      if (!StatusBlock(&p, kStatusNames, &positions)) return done(false);
      spec->status = positions;
    } else if (key == "window") {
      const SourceLine open = line;
      screen::WindowSpec w;
      if (!p.ExpectCount(line, 2, "a window number")) return done(false);
      long number = 0;
      if (!p.Number(line, 1, 1, 255, "a window number", &number)) return done(false);
      if (defined.count(number) != 0) {
        return done(p.Fail(open, 1,
                           "a window number not used before (line " +
                               std::to_string(defined[number]) + " has it)"));
      }
      defined[number] = open.number;
      if (!p.WindowBlock(&w)) return done(false);
      spec->windows.push_back(std::move(w));
    } else {
      return done(p.Fail(line, 0, "lines, desktop, background, status, window"));
    }
  }
  // In the file the first flagged section is the background and the second the status, so a status
  // alone would have no place. The check waits until after the loop because the background may
  // follow the status in the source.
  if (spec->status && !spec->background) {
    *error = std::string(file_name) + ":" + std::to_string(status_line) +
             ":1: expected a background block, found a status block without one";
    return false;
  }
  return true;
}

bool CompileWindowSource(std::string_view text, std::string_view file_name, std::string* bytes,
                         std::string* error) {
  screen::WindowFileSpec spec;
  if (!ParseWindowSource(text, file_name, &spec, error)) return false;
  *bytes = screen::EncodeWindowFile(spec);
  return true;
}

bool DecodeWindowFile(std::string_view bytes, screen::WindowFileSpec* spec, std::string* error) {
  *spec = screen::WindowFileSpec{};
  ByteCursor in(bytes);
  auto fail = [&]() {
    *error = in.error();
    return false;
  };
  if (!in.U8(&spec->lines_needed, "the screen lines needed") ||
      !in.U8(&spec->desktop_fill_char, "the desktop fill character") ||
      !in.U8(&spec->desktop_fill_attr, "the desktop fill colour")) {
    return fail();
  }
  // Sections are known by position, not by flag value: flags 1, 1, 0 give background, status and
  // end, while 1, 0 gives a background alone. A third nonzero flag is an error at its own offset.
  for (int section = 1;; ++section) {
    const size_t at = in.offset();
    uint8_t flag = 0;
    if (!in.U8(&flag, "a header section flag")) return fail();
    if (flag == 0) break;
    if (section == 1) {
      screen::WindowSpec w;
      if (!DecodeWindowSpec(&in, &w)) return fail();
      spec->background = std::move(w);
    } else if (section == 2) {
      std::array<screen::StatusPosition, 4> pos{};
      for (screen::StatusPosition& p : pos) {
        if (!in.U8(&p.col, "a status position") || !in.U8(&p.row, "a status position") ||
            !in.U8(&p.extra, "a status position")) {
          return fail();
        }
      }
      spec->status = pos;
    } else {
      in.Fail(at, "a header section after the status positions");
      return fail();
    }
  }
  std::array<bool, 256> seen{};
  // No window count is read; definitions follow one another up to the last byte.
  while (!in.AtEnd()) {
    const size_t at = in.offset();
    screen::WindowSpec w;
    if (!DecodeWindowSpec(&in, &w)) return fail();
    // The source language names each window once, by a number from 1.
    const uint8_t n = w.def.number;
    // The source accepts window numbers 1 to 255, so a stored 0 could not be printed and compiled
    // back.
    if (n == 0) {
      in.Fail(at, "window number 0");
      return fail();
    }
    if (seen[n]) {
      in.Fail(at, "window " + std::to_string(n) + " defined a second time");
      return fail();
    }
    seen[n] = true;
    spec->windows.push_back(std::move(w));
  }
  return true;
}

std::string PrintWindowSource(const screen::WindowFileSpec& spec) {
  std::string out = "windows\n";
  out += "lines " + std::to_string(spec.lines_needed) + "\n";
  out += "desktop " + CharText(spec.desktop_fill_char) + " " +
         AttrName(spec.desktop_fill_attr, false) + "\n";
  if (spec.background) {
    out += "\nbackground";
    // Number 0 is left out, since a block keyword without a number reads back as 0.
    if (spec.background->def.number != 0) out += " " + std::to_string(spec.background->def.number);
    out += "\n";
    PrintWindowBody(*spec.background, "  ", &out);
    out += "end\n";
  }
  if (spec.status) {
    out += "\nstatus\n";
    for (int i = 0; i < 4; ++i) {
      const screen::StatusPosition& p = (*spec.status)[i];
      out += std::string("  ") + kStatusNames[i] + " " + std::to_string(p.col) + " " +
             std::to_string(p.row) + " " + std::to_string(p.extra) + "\n";
    }
    out += "end\n";
  }
  for (const screen::WindowSpec& w : spec.windows) {
    out += "\nwindow " + std::to_string(w.def.number) + "\n";
    PrintWindowBody(w, "  ", &out);
    out += "end\n";
  }
  return out;
}

bool DecompileWindows(std::string_view bytes, std::string* text, std::string* error) {
  screen::WindowFileSpec spec;
  if (!DecodeWindowFile(bytes, &spec, error)) return false;
  return AcceptDecompiled(bytes, PrintWindowSource(spec), CompileWindowSource, text, error);
}

}  // namespace tarno::menu
