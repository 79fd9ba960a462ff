// Fuzz target for the key script parser: arbitrary text as a script.
//
// Besides the sanitizers' checks, the target traps when the parser breaks its contract: a
// failure leaves no items and names a line of the text; a success gives only items the
// headless front end can carry out (waits in range, plain screen names, one lock bit, one
// mouse action, lines within the text).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/key_script.h"
#include "platform/key_event.h"

namespace {

using tarno::platform::ScriptItem;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

bool PlainName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int lines = 1;
  for (char c : text) lines += c == '\n';

  std::vector<ScriptItem> items;
  std::string error;
  if (!tarno::platform::ParseKeyScript(text, &items, &error)) {
    Check(items.empty());
    Check(error.rfind("line ", 0) == 0);
    const int line = std::stoi(error.substr(5));
    Check(line >= 1 && line <= lines);
    return 0;
  }
  Check(items.size() <= 1'000'000);
  for (const ScriptItem& item : items) {
    Check(item.line >= 1 && item.line <= lines);
    switch (item.kind) {
      case ScriptItem::Kind::kKey:
        break;
      case ScriptItem::Kind::kWait:
        Check(item.ms > 0 && item.ms <= 86'400'000);
        break;
      case ScriptItem::Kind::kScreen:
        Check(PlainName(item.name));
        break;
      case ScriptItem::Kind::kLock:
        Check(item.lock_bit == tarno::platform::kCapsLock ||
              item.lock_bit == tarno::platform::kNumLock ||
              item.lock_bit == tarno::platform::kScrollLock);
        break;
      case ScriptItem::Kind::kMouse: {
        const bool click = item.mouse_buttons != 0;
        const int step = (item.mouse_dx != 0) + (item.mouse_dy != 0);
        Check(click ? step == 0 && item.mouse_buttons <= 4 : step == 1);
        Check(item.mouse_dx >= -1 && item.mouse_dx <= 1 && item.mouse_dy >= -1 &&
              item.mouse_dy <= 1);
        break;
      }
    }
  }
  return 0;
}
