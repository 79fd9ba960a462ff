// Fuzz target for the resource languages: arbitrary text compiled as a menu source and as a
// window source, and arbitrary bytes decompiled as a menu file and as a window file.
//
// Besides the sanitizers' checks, the target traps when a promise breaks: a compiled source
// decompiles and compiles back to the same bytes, a decompiled file compiles back to the
// same bytes, and every refusal says where (a line and column, or a byte offset).
#include <cstddef>
#include <cstdint>
#include <string>

#include "menu/menu_source.h"
#include "menu/window_source.h"

namespace {

using namespace tarno::menu;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

using Compile = bool (*)(std::string_view, std::string_view, std::string*, std::string*);
using Decompile = bool (*)(std::string_view, std::string*, std::string*);

void RoundTrip(const std::string& input, Compile compile, Decompile decompile) {
  std::string bytes, error;
  if (compile(input, "fuzz.src", &bytes, &error)) {
    std::string text, again;
    Check(decompile(bytes, &text, &error));
    Check(compile(text, "again.src", &again, &error) && again == bytes);
  } else {
    Check(error.rfind("fuzz.src:", 0) == 0);
  }
  std::string text;
  if (decompile(input, &text, &error)) {
    std::string again;
    Check(compile(text, "again.src", &again, &error) && again == input);
  } else {
    Check(error.rfind("byte ", 0) == 0 || error.rfind("the file cannot", 0) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  RoundTrip(input, CompileMenuSource, DecompileMenu);
  RoundTrip(input, CompileWindowSource, DecompileWindows);
  return 0;
}
