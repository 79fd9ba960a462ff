// The source language of the window-definition files (.FTW, .FTH): compiled into the file's
// bytes and decompiled back (docs/resources.md). Compiling a decompiled file gives back the
// same bytes; a file that could not be written back as it stands is refused.
#ifndef TARNO_MENU_WINDOW_SOURCE_H_
#define TARNO_MENU_WINDOW_SOURCE_H_

#include <string>
#include <string_view>

#include "screen/window_set.h"

namespace tarno::menu {

// Parses the source; on failure *error reads "FILE:LINE:COL: expected ..., found ...".
bool ParseWindowSource(std::string_view text, std::string_view file_name,
                       screen::WindowFileSpec* spec, std::string* error);
bool CompileWindowSource(std::string_view text, std::string_view file_name, std::string* bytes,
                         std::string* error);

// Reads a window file's bytes; on failure *error reads "byte N: ...".
bool DecodeWindowFile(std::string_view bytes, screen::WindowFileSpec* spec, std::string* error);
std::string PrintWindowSource(const screen::WindowFileSpec& spec);
bool DecompileWindows(std::string_view bytes, std::string* text, std::string* error);

}  // namespace tarno::menu

#endif  // TARNO_MENU_WINDOW_SOURCE_H_
