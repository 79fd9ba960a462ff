// A small TARNO.FTW and TARNO.FTH for the application tests, written with the window-file
// writer: a background with the status positions, window 1 the record form with labels
// beside the field positions, and help windows 1 to 10 for the input fields.
#ifndef TARNO_TESTS_BALLISTICS_FORM_FILES_H_
#define TARNO_TESTS_BALLISTICS_FORM_FILES_H_

#include <array>
#include <string>

#include "screen/text_window.h"
#include "screen/window_set.h"

namespace tarno::testing_forms {

// Fills a definition with the settings the test windows share: single border, no shadow attribute,
// title position 1. Width and height are narrowed to a byte, so they must stay within 0 to 255. A
// caller wanting another border sets it afterwards, as the background does.
inline screen::WindowDefinition Def(uint8_t number, int col, int row, int width, int height,
                                    uint8_t fill, uint8_t border) {
  screen::WindowDefinition d;
  d.number = number;
  d.col = static_cast<int16_t>(col);
  d.row = static_cast<int16_t>(row);
  d.width = static_cast<uint8_t>(width);
  d.height = static_cast<uint8_t>(height);
  d.fill_attr = fill;
  d.border_attr = border;
  d.shadow_attr = 0;
  d.border = screen::kSingleBorder;
  d.title_pos = 1;
  return d;
}

// Builds the specification in memory and returns the encoded bytes, so the caller decides where
// the file is stored.
inline std::string FormWindowFile() {
  screen::WindowFileSpec f;
  f.lines_needed = 1;
  f.desktop_fill_char = ' ';
  f.desktop_fill_attr = 0x07;
  screen::WindowSpec bg;
  bg.def = Def(0, 1, 1, 80, 25, 0x07, 0x07);
  bg.def.border = screen::kNoBorder;
  bg.items.push_back({0x70, 1, 1, std::string(80, ' ')});
  // Starts at column 2 of the bar of 80 blanks in the item before it, so it must come after that
  // item to stay readable.
  bg.items.push_back({0x70, 2, 1, "TARNO  Internal Ballistics"});
  f.background = bg;
  // Date, clock (screen cell, form 0), lock keys (screen cell), program line.
  f.status = std::array<screen::StatusPosition, 4>{{{0, 0, 0}, {71, 1, 0}, {2, 24, 0}, {0, 0, 0}}};
  screen::WindowSpec form;
  form.def = Def(1, 9, 3, 62, 19, 0x1F, 0x1F);
  form.title = " Load Calculation ";
  // The order is that of the input fields after NAME: label i goes on form row 4 + i, so "Peak
  // Pressure kpsi" is on row 4 and "Seating Depth in" on row 12. A changed order would put labels
  // beside the wrong fields.
  const char* labels[] = {"Peak Pressure kpsi", "Bullet Weight gr", "Charge Weight gr",
                          "Bullet Diameter in", "Friction",         "Measured Vel ft/s",
                          "Barrel Length in",   "Case Length in",   "Seating Depth in"};
  form.items.push_back({0x1F, 3, 2, "Name of Calculation :"});
  for (int i = 0; i < 9; ++i)
    form.items.push_back({0x1F, 3, static_cast<uint8_t>(4 + i), labels[i]});
  for (int n = 1; n <= 30; ++n) {
    const int col = n <= 15 ? 36 : 50;
    // Two columns of 15 velocities: V1 to V15 run down rows 4 to 18 at column 36, and V16 starts
    // again on row 4 at column 50, since (16 - 1) % 15 is 0.
    const int row = 4 + (n - 1) % 15;
    std::string label = "V" + std::to_string(n);
    label.resize(4, ' ');
    form.items.push_back({0x1F, static_cast<uint8_t>(col), static_cast<uint8_t>(row), label});
  }
  form.items.push_back({0x1F, 3, 15, "A    :"});
  form.items.push_back({0x1F, 3, 16, "B    :"});
  f.windows.push_back(form);
  return screen::EncodeWindowFile(f);
}

inline std::string HelpWindowFile() {
  screen::WindowFileSpec f;
  f.lines_needed = 1;
  const char* topics[] = {"the name of the load",     "peak chamber pressure", "bullet weight",
                          "powder charge weight",     "bullet diameter",       "friction allowance",
                          "measured muzzle velocity", "barrel length of VEL",  "case length",
                          "bullet seating depth"};
  for (int k = 1; k <= 10; ++k) {
    screen::WindowSpec w;
    w.def = Def(static_cast<uint8_t>(k), 20, 8, 40, 3, 47, 46);
    w.title = " Help ";
    // Window k explains input field k, so topic 2 belongs to PEAK. The form tests look for the
    // "Help: " prefix on the screen to tell that a help window is up.
    w.items.push_back({47, 2, 2, std::string("Help: ") + topics[k - 1]});
    f.windows.push_back(w);
  }
  return screen::EncodeWindowFile(f);
}

}  // namespace tarno::testing_forms

#endif  // TARNO_TESTS_BALLISTICS_FORM_FILES_H_
