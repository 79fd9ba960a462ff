// The source language of the menu file (.MEN): compiled into the file's bytes and
// decompiled back (docs/resources.md). Compiling a decompiled file gives back the same
// bytes; a file that could not be written back as it stands is refused.
#ifndef TARNO_MENU_MENU_SOURCE_H_
#define TARNO_MENU_MENU_SOURCE_H_

#include <string>
#include <string_view>

#include "menu/menu_file.h"

namespace tarno::menu {

// Parses the source; on failure *error reads "FILE:LINE:COL: expected ..., found ...".
bool ParseMenuSource(std::string_view text, std::string_view file_name, MenuFileSpec* spec,
                     std::string* error);
bool CompileMenuSource(std::string_view text, std::string_view file_name, std::string* bytes,
                       std::string* error);

// Reads a menu file's bytes; on failure *error reads "byte N: ...".
bool DecodeMenuFile(std::string_view bytes, MenuFileSpec* spec, std::string* error);
std::string PrintMenuSource(const MenuFileSpec& spec);
bool DecompileMenu(std::string_view bytes, std::string* text, std::string* error);

}  // namespace tarno::menu

#endif  // TARNO_MENU_MENU_SOURCE_H_
