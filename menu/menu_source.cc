#include "menu/menu_source.h"

#include <array>
#include <cstring>
#include <map>

#include "menu/resource_source.h"

namespace tarno::menu {
namespace {

// The status lines in file order: program-name line, date, clock, lock-key indicator.
constexpr const char* kStatusNames[4] = {"program-name", "date", "clock", "lock-keys"};
// The most that a text's length byte can count.
constexpr size_t kMaxText = 255;

// A type or flag letter: one character written bare or quoted, or its number.
bool Letter(SourceParser* p, const SourceLine& line, size_t at, char* value) {
  // A single bare character is taken as it stands, digits included: 7 means the character '7'
  // (code 55), not byte 7. Quoted or longer tokens go to Char.
  if (at < line.tokens.size() && !line.tokens[at].quoted && line.tokens[at].text.size() == 1) {
    *value = line.tokens[at].text[0];
    return true;
  }
  uint8_t c = 0;
  if (!p->Char(line, at, &c)) return false;
  *value = static_cast<char>(c);
  return true;
}

std::string LetterText(char c) {
  const uint8_t u = static_cast<uint8_t>(c);
  // Codes 33 to 126 are written bare, so 'M' prints as M. A space, a control code, a high byte or
  // one of the three excepted characters is quoted instead.
  if (u > 32 && u < 127 && c != '"' && c != '#' && c != '\\') return std::string(1, c);
  return QuoteBytes(std::string(1, c));
}

// Steps past the "end" line, which is what lets the callers of a block go straight on with the
// next line.
bool EndLine(SourceParser* p, const SourceLine& line) {
  if (!p->ExpectCount(line, 1, "end alone")) return false;
  p->Next();
  return true;
}

bool ItemBlock(SourceParser* p, int version, MenuItemSpec* item) {
  // Still used after the parser has moved on: when the "end" is missing, the error names the line
  // on which the item began.
  const SourceLine& open = p->Current();
  // The count is checked first because the later calls index tokens 1 to 5. In item 2 1 P 12
  // "Orders" they are column 2, row 1, type P, parameter 12 and the prompt.
  if (!p->ExpectCount(open, 6, "a column, a row, a type, a parameter and a quoted prompt") ||
      !p->Byte(open, 1, "a column", &item->col) || !p->Byte(open, 2, "a row", &item->row) ||
      !Letter(p, open, 3, &item->type) ||
      !p->Text(open, 4, kMaxText, "a parameter", &item->parameter) ||
      !p->Quoted(open, 5, kMaxText, "prompt", &item->prompt)) {
    return false;
  }
  p->Next();
  while (!p->AtEnd()) {
    const SourceLine& line = p->Current();
    // A quoted first word becomes an empty key and so matches no keyword: "end" in quotes does not
    // close the block. The reference keeps the temporary string alive for the whole pass.
    const std::string& key = line.tokens[0].quoted ? std::string() : line.tokens[0].text;
    bool ok = true;
    if (key == "end") {
      // Lines that were left out keep the MenuItemSpec defaults, such as letter position 1, level
      // 0 and flag N.
      return EndLine(p, line);
    } else if (key == "letter") {
      ok = p->ExpectCount(line, 2, "the active letter's position") &&
           p->Byte(line, 1, "the active letter's position", &item->letter_pos);
    } else if (key == "level") {
      ok = p->ExpectCount(line, 2, "a level") && p->Byte(line, 1, "a level", &item->level);
    } else if (key == "second-level") {
      ok = p->ExpectCount(line, 2, "a level") && p->Byte(line, 1, "a level", &item->second_level);
      // EncodeMenuFile leaves this byte out for version 1, so a value other than 0 would be lost
      // without a word. Writing 0 is accepted.
      if (ok && version == 1 && item->second_level != 0) {
        ok = p->Fail(line, 1, "0 (a version-1 file stores no second level)");
      }
    } else if (key == "text1") {
      ok = p->ExpectCount(line, 2, "a quoted text") &&
           p->Quoted(line, 1, kMaxText, "text", &item->text1);
    } else if (key == "text2") {
      ok = p->ExpectCount(line, 2, "a quoted text") &&
           p->Quoted(line, 1, kMaxText, "text", &item->text2);
    } else if (key == "flag") {
      ok = p->ExpectCount(line, 2, "a flag letter") && Letter(p, line, 1, &item->flag);
    } else if (key == "hot-keys") {
      std::string keys;
      ok = p->ExpectCount(line, 2, "a quoted text of three characters") &&
           p->Quoted(line, 1, kHotKeyChars, "text of three characters", &keys);
      // Quoted only sets the upper limit, so "ab" gets this far and is refused here; the copy
      // below needs exactly three characters.
      if (ok && keys.size() != kHotKeyChars) {
        ok = p->Fail(line, 1, "a quoted text of three characters");
      }
      if (ok) std::memcpy(item->hot_keys.data(), keys.data(), kHotKeyChars);
    } else if (key == "help") {
      // Refused at its own line, before the block is parsed. The one-line keys have no such test,
      // so a repeated one is parsed into the same field again.
      if (item->help) return p->Fail(line, 0, "one help block only");
      screen::WindowSpec w;
      if (!p->WindowBlock(&w)) return false;
      item->help = std::move(w);
      continue;
    } else {
      return p->Fail(line, 0,
                     "letter, level, second-level, text1, text2, flag, hot-keys, help or end");
    }
    if (!ok) return false;
    p->Next();
  }
  return p->Fail(open, 0, "an end for this item before the end of the file");
}

bool MenuBlock(SourceParser* p, int version, MenuSpec* menu) {
  const SourceLine& open = p->Current();
  p->Next();
  // The window lines are collected in a WindowSpec, the type WindowLine fills, and are moved to
  // the menu at its "end".
  screen::WindowSpec w;
  // The "end" branch replaces menu->def as a whole, so the number the caller put there would be
  // lost without this copy.
  w.def.number = menu->def.number;
  w.def.title_pos = 1;
  while (!p->AtEnd()) {
    const SourceLine& line = p->Current();
    const std::string& key = line.tokens[0].quoted ? std::string() : line.tokens[0].text;
    bool ok = true;
    if (key == "end") {
      menu->def = w.def;
      menu->title = w.title;
      return EndLine(p, line);
    } else if (key == "item") {
      // The file counts items in one byte. The test comes before the item is parsed, so the 256th
      // is reported at its own first line.
      if (menu->items.size() == 255) return p->Fail(line, 0, "at most 255 items in a menu");
      MenuItemSpec item;
      if (!ItemBlock(p, version, &item)) return false;
      menu->items.push_back(std::move(item));
      continue;
    } else if (key == "active") {
      ok = p->ExpectCount(line, 2, "a colour") && p->Attr(line, 1, &menu->active_colour);
    } else if (key == "inactive") {
      ok = p->ExpectCount(line, 2, "a colour") && p->Attr(line, 1, &menu->inactive_colour);
    } else if (key == "letter-colour") {
      ok = p->ExpectCount(line, 2, "a colour") && p->Attr(line, 1, &menu->letter_colour);
    } else if (key == "highlight") {
      ok = p->ExpectCount(line, 2, "a colour") && p->Attr(line, 1, &menu->highlight_colour);
    } else if (key == "unused") {
      ok = p->ExpectCount(line, 2, "a byte") && p->Byte(line, 1, "a byte", &menu->unused);
    } else if (key == "pulldown") {
      ok = p->ExpectCount(line, 1, "pulldown alone");
      // Also the default, so a menu with neither word is a pulldown; when both appear, the later
      // line decides.
      menu->orientation = 0;
    } else if (key == "bar") {
      // A bare "bar" means 2, and a number after it replaces that: "bar 1" stores 1. "bar 0" is
      // refused because 0 would turn the menu into a pulldown.
      menu->orientation = 2;
      if (line.tokens.size() != 1) {
        ok = p->ExpectCount(line, 2, "the orientation byte or the end of the line") &&
             p->Byte(line, 1, "an orientation byte (1 to 255)", &menu->orientation);
        if (ok && menu->orientation == 0) ok = p->Fail(line, 1, "1 to 255 (0 is pulldown)");
      }
    } else {
      bool handled = false;
      // There are three outcomes: a false result means the parser already holds an error, true
      // with handled set means the line was used, and true without it means the keyword is unknown
      // here too.
      ok = p->WindowLine(line, false, &w, &handled);
      if (ok && !handled) {
        return p->Fail(line, 0,
                       "at, size, fill, frame, shadow, border, title, active, inactive, "
                       "letter-colour, highlight, unused, bar, pulldown, item or end");
      }
    }
    if (!ok) return false;
    p->Next();
  }
  return p->Fail(open, 0, "an end for this menu before the end of the file");
}

}  // namespace

bool ParseMenuSource(std::string_view text, std::string_view file_name, MenuFileSpec* spec,
                     std::string* error) {
  SourceParser p(text, file_name);
  *spec = MenuFileSpec{};
  // Each failing exit passes through here, so the parser's message always reaches the caller. On
  // success *error is left as it was.
  auto done = [&](bool ok) {
    if (!ok) *error = p.error();
    return ok;
  };
  if (!p.Heading("menus")) return done(false);
  // Holds the line number of each head line, so that the message about a second one can point to
  // the first.
  std::map<std::string, int> once;  // head lines seen
  std::map<int, int> defined;       // menu number -> line
  // The spec starts out with the digits "02", so a source without a version line is compiled as
  // version 2.
  int version = MenuFileVersion(spec->version_digits);
  bool menus_begun = false;
  while (!p.AtEnd()) {
    const SourceLine& line = p.Current();
    const std::string key = line.tokens[0].quoted ? std::string() : line.tokens[0].text;
    const bool head_line = key == "version" || key == "lines" || key == "desktop" ||
                           key == "header" || key == "footer" || key == "program-name" ||
                           key == "date" || key == "clock" || key == "lock-keys";
    if (head_line) {
      if (once.count(key) != 0) {
        return done(p.Fail(line, 0,
                           "one " + key + " only (line " + std::to_string(once[key]) + " has it)"));
      }
      once[key] = line.number;
      // ItemBlock checks second levels against the version while it reads, so a version set later
      // would not have been applied to the menus already parsed.
      if (key == "version" && menus_begun) {
        return done(p.Fail(line, 0, "the version before the first menu"));
      }
    }
    bool ok = true;
    if (key == "version") {
      ok = p.ExpectCount(line, 2, "two decimal digits or none");
      if (ok && IsWord(line, 1, "none")) {
        // Empty digits mean that no version record is written, which makes the file version 1.
        spec->version_digits.clear();
      } else if (ok) {
        const std::string& d = line.tokens[1].text;
        // "00" passes and counts as version 1, but with a record in the file; a single digit or
        // quoted digits are refused.
        ok = !line.tokens[1].quoted && d.size() == 2 && MenuFileVersion(d) != 0;
        if (!ok) ok = p.Fail(line, 1, "two decimal digits or none");
        if (ok) spec->version_digits = d;
      }
      version = MenuFileVersion(spec->version_digits);
    } else if (key == "lines") {
      ok = p.ExpectCount(line, 2, "the screen lines needed") &&
           p.Byte(line, 1, "the screen lines needed", &spec->lines_needed);
    } else if (key == "desktop") {
      ok = p.ExpectCount(line, 3, "a fill character and a colour") &&
           p.Char(line, 1, &spec->desktop_fill_char) && p.Attr(line, 2, &spec->desktop_fill_attr);
    } else if (key == "header" || key == "footer") {
      screen::WindowSpec w;
      if (!p.WindowBlock(&w)) return done(false);
      (key == "header" ? spec->header : spec->footer) = std::move(w);
      continue;
    } else if (head_line) {
      // The search has no bound of its own. It ends because the head-line keys not handled above
      // are exactly the four in kStatusNames; a new head-line key needs its own branch before this
      // one, or the loop would run off the array.
      int which = 0;
      while (key != kStatusNames[which]) ++which;
      screen::StatusPosition& pos = spec->status[which];
      ok = p.ExpectCount(line, 4, "a column, a row and a third byte") &&
           p.Byte(line, 1, "a column", &pos.col) && p.Byte(line, 2, "a row", &pos.row) &&
           p.Byte(line, 3, "a third byte", &pos.extra);
    } else if (key == "menu") {
      long number = 0;
      // 0 is refused because LoadMenuSet always skips a menu with that number. The range also
      // makes the cast to a byte below exact.
      if (!p.ExpectCount(line, 2, "a menu number") ||
          !p.Number(line, 1, 1, 255, "a menu number", &number)) {
        return done(false);
      }
      // LoadMenuSet would let the later menu replace the earlier one; in a source the second is an
      // error.
      if (defined.count(number) != 0) {
        return done(p.Fail(
            line, 1,
            "a menu number not used before (line " + std::to_string(defined[number]) + " has it)"));
      }
      defined[number] = line.number;
      menus_begun = true;
      MenuSpec m;
      m.def.number = static_cast<uint8_t>(number);
      if (!MenuBlock(&p, version, &m)) return done(false);
      spec->menus.push_back(std::move(m));
      continue;
    } else {
      return done(p.Fail(line, 0,
                         "version, lines, desktop, program-name, date, clock, lock-keys, "
                         "header, footer or menu"));
    }
    if (!ok) return done(false);
    p.Next();
  }
  return true;
}

bool CompileMenuSource(std::string_view text, std::string_view file_name, std::string* bytes,
                       std::string* error) {
  MenuFileSpec spec;
  // The encoding waits for a complete parse, so *bytes keeps its old content when the source has
  // an error.
  if (!ParseMenuSource(text, file_name, &spec, error)) return false;
  *bytes = EncodeMenuFile(spec);
  return true;
}

// Opens no windows, and is stricter than LoadMenuSet: it refuses menu 0 and repeated numbers where
// the loader skips or replaces. After a failure *spec may hold the part decoded so far.
bool DecodeMenuFile(std::string_view bytes, MenuFileSpec* spec, std::string* error) {
  *spec = MenuFileSpec{};
  ByteCursor in(bytes);
  auto fail = [&]() {
    *error = in.error();
    return false;
  };
  // The default "02" must go, or a file without a version record would be printed as version 2.
  spec->version_digits.clear();
  if (bytes.size() >= kVersionRecordBytes && bytes.substr(1, 3) == "VER") {
    const std::string digits(bytes.substr(4, 2));
    if (MenuFileVersion(digits) == 0) {
      // Offset 4 is where the digits stand, after the length byte and the three letters.
      in.Fail(4, "the version record's digits are not decimal");
      return fail();
    }
    spec->version_digits = digits;
    std::string_view skip;
    // The result can be ignored, as the size test above has made sure that the six bytes are
    // there.
    in.Take(kVersionRecordBytes, "the version record", &skip);
  }
  const int version = MenuFileVersion(spec->version_digits);
  std::string_view head;
  if (!in.Take(kMenuFileHeadBytes, "the file's head", &head)) return fail();
  spec->lines_needed = static_cast<uint8_t>(head[0]);
  spec->desktop_fill_char = static_cast<uint8_t>(head[1]);
  spec->desktop_fill_attr = static_cast<uint8_t>(head[2]);
  for (int i = 0; i < 4; ++i) {
    // Kept as stored, even where LoadMenuSet would switch the position off, because the text is to
    // describe the file and not the screen.
    spec->status[i] = {static_cast<uint8_t>(head[3 + i * 3]), static_cast<uint8_t>(head[4 + i * 3]),
                       static_cast<uint8_t>(head[5 + i * 3])};
  }
  for (auto* frame : {&spec->header, &spec->footer}) {
    uint8_t flag = 0;
    if (!in.U8(&flag, "a header or footer flag")) return fail();
    // Any non-zero flag counts: 7 is read like 1, and EncodeMenuFile would write it as 1.
    if (flag != 0) {
      screen::WindowSpec w;
      if (!DecodeWindowSpec(&in, &w)) return fail();
      *frame = std::move(w);
    }
  }
  // One entry for each value a byte can have, so the number can index it without a range test.
  std::array<bool, 256> seen{};
  while (!in.AtEnd()) {
    // Take moves the cursor on, so the record's start is kept for the messages; a bad title length
    // is reported at start + 19.
    const size_t at = in.offset();
    std::string_view record;
    // Once the 67 bytes are there, the fixed offsets below, up to c[6] at byte 66, need no further
    // checks.
    if (!in.Take(kMenuRecordBytes, "a menu record", &record)) return fail();
    const uint8_t* r = reinterpret_cast<const uint8_t*>(record.data());
    MenuSpec m;
    m.def = screen::DecodeWindowDefinition(r);
    if (m.def.number == 0) {
      in.Fail(at, "menu number 0");
      return fail();
    }
    if (seen[m.def.number]) {
      in.Fail(at, "menu " + std::to_string(m.def.number) + " defined a second time");
      return fail();
    }
    seen[m.def.number] = true;
    const uint8_t title_len = r[kMenuTitleOffset];
    if (title_len > screen::kTitleChars) {
      in.Fail(at + kMenuTitleOffset, "title length above 40");
      return fail();
    }
    // Characters stored past the title's length are dropped here, and EncodeMenuFile writes zeros
    // in their place.
    m.title.assign(record.substr(kMenuTitleOffset + 1, title_len));
    const uint8_t* c = r + kMenuColoursOffset;
    m.active_colour = c[0];
    m.inactive_colour = c[1];
    m.letter_colour = c[2];
    m.unused = c[3];
    const int count = c[4];
    m.orientation = c[5];
    m.highlight_colour = c[6];
    for (int i = 0; i < count; ++i) {
      MenuItemSpec item;
      std::string_view h;
      const size_t head_bytes = version == 1 ? kItemHeaderBytesV1 : kItemHeaderBytes;
      if (!in.Take(head_bytes, "an item", &h)) return fail();
      item.col = static_cast<uint8_t>(h[0]);
      item.row = static_cast<uint8_t>(h[1]);
      item.level = static_cast<uint8_t>(h[2]);
      item.letter_pos = static_cast<uint8_t>(h[3]);
      item.type = h[4];
      // For version 1 the view holds five bytes, so h[5] must not be touched.
      item.second_level = version == 1 ? 0 : static_cast<uint8_t>(h[5]);
      uint8_t flag = 0, help = 0;
      std::string_view hot;
      if (!in.Text("an item text", &item.text1) || !in.Text("an item parameter", &item.parameter) ||
          !in.U8(&flag, "an item flag") || !in.Text("an item text", &item.text2) ||
          !in.Text("an item prompt", &item.prompt) ||
          !in.Take(kHotKeyChars, "an item's hot keys", &hot) ||
          !in.U8(&help, "an item's help flag")) {
        return fail();
      }
      item.flag = static_cast<char>(flag);
      std::memcpy(item.hot_keys.data(), hot.data(), kHotKeyChars);
      if (help != 0) {
        screen::WindowSpec w;
        if (!DecodeWindowSpec(&in, &w)) return fail();
        item.help = std::move(w);
      }
      m.items.push_back(std::move(item));
    }
    spec->menus.push_back(std::move(m));
  }
  return true;
}

namespace {

void PrintBlock(const char* keyword, const screen::WindowSpec& w, const std::string& indent,
                std::string* out) {
  *out += indent + keyword;
  // Number 0 is left out: "header" alone, but "header 3" for number 3.
  if (w.def.number != 0) *out += " " + std::to_string(w.def.number);
  *out += "\n";
  PrintWindowBody(w, indent + "  ", out);
  *out += indent + "end\n";
}

}  // namespace

// The order matters in one place: the version line must come before the menus, or ParseMenuSource
// would refuse the text.
std::string PrintMenuSource(const MenuFileSpec& spec) {
  std::string out = "menus\n";
  // "none" is written out because a source without a version line would be read as version 2.
  out +=
      "version " + (spec.version_digits.empty() ? std::string("none") : spec.version_digits) + "\n";
  out += "lines " + std::to_string(spec.lines_needed) + "\n";
  out += "desktop " + CharText(spec.desktop_fill_char) + " " +
         AttrName(spec.desktop_fill_attr, false) + "\n";
  // All four lines are printed, those switched off with column 0 included, so their other bytes
  // are not lost.
  for (int i = 0; i < 4; ++i) {
    const screen::StatusPosition& p = spec.status[i];
    out += std::string(kStatusNames[i]) + " " + std::to_string(p.col) + " " +
           std::to_string(p.row) + " " + std::to_string(p.extra) + "\n";
  }
  if (spec.header) {
    out += "\n";
    PrintBlock("header", *spec.header, "", &out);
  }
  if (spec.footer) {
    out += "\n";
    PrintBlock("footer", *spec.footer, "", &out);
  }
  for (const MenuSpec& m : spec.menus) {
    out += "\nmenu " + std::to_string(m.def.number) + "\n";
    // The reverse of MenuBlock: definition and title go back into a WindowSpec so that the window
    // printer can write them.
    screen::WindowSpec w;
    w.def = m.def;
    w.title = m.title;
    PrintWindowBody(w, "  ", &out);
    out += "  active " + AttrName(m.active_colour, false) + "\n";
    out += "  inactive " + AttrName(m.inactive_colour, false) + "\n";
    out += "  letter-colour " + AttrName(m.letter_colour, false) + "\n";
    out += "  highlight " + AttrName(m.highlight_colour, false) + "\n";
    if (m.unused != 0) out += "  unused " + std::to_string(m.unused) + "\n";
    if (m.orientation == 0) {
      out += "  pulldown\n";
    } else if (m.orientation == 2) {
      // 2 is the value a bare "bar" parses to. Any other non-zero byte is written out, so 1
      // becomes "bar 1" and survives a new compile.
      out += "  bar\n";
    } else {
      out += "  bar " + std::to_string(m.orientation) + "\n";
    }
    for (const MenuItemSpec& item : m.items) {
      // The prompt is quoted even when it is a single word, since ItemBlock accepts nothing else
      // there; a parameter may stand bare.
      out += "  item " + std::to_string(item.col) + " " + std::to_string(item.row) + " " +
             LetterText(item.type) + " " + WordOrQuoted(item.parameter) + " " +
             QuoteBytes(item.prompt) + "\n";
      // From here on a line is left out when its value equals the MenuItemSpec default that
      // ItemBlock starts from. Changing such a default means changing the test here as well, or
      // the text would compile to another value.
      if (item.letter_pos != 1) out += "    letter " + std::to_string(item.letter_pos) + "\n";
      if (item.level != 0) out += "    level " + std::to_string(item.level) + "\n";
      // DecodeMenuFile sets 0 for version-1 files, so this line, which ItemBlock would refuse
      // there, is not printed for them.
      if (item.second_level != 0) {
        out += "    second-level " + std::to_string(item.second_level) + "\n";
      }
      if (!item.text1.empty()) out += "    text1 " + QuoteBytes(item.text1) + "\n";
      if (!item.text2.empty()) out += "    text2 " + QuoteBytes(item.text2) + "\n";
      if (item.flag != 'N') out += "    flag " + LetterText(item.flag) + "\n";
      if (item.hot_keys != std::array<char, kHotKeyChars>{' ', ' ', ' '}) {
        out += "    hot-keys " + QuoteBytes(std::string_view(item.hot_keys.data(), kHotKeyChars)) +
               "\n";
      }
      if (item.help) PrintBlock("help", *item.help, "    ", &out);
      out += "  end\n";
    }
    out += "end\n";
  }
  return out;
}

bool DecompileMenu(std::string_view bytes, std::string* text, std::string* error) {
  MenuFileSpec spec;
  if (!DecodeMenuFile(bytes, &spec, error)) return false;
  return AcceptDecompiled(bytes, PrintMenuSource(spec), CompileMenuSource, text, error);
}

}  // namespace tarno::menu
