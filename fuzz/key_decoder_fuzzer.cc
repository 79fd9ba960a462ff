// Fuzz target for the terminal key decoder: arbitrary bytes in arbitrary reads.
//
// Input layout: byte 0 chooses the options (bit 0 Linux console, bit 1 enhanced keys, bits
// 4-7 the console's live shift state), byte 1 seeds how the rest is cut into reads and how
// much time passes between them; the rest is what the terminal sent.
//
// Besides the sanitizers' checks, the target traps when the decoder breaks its contract:
// decoding must not depend on how the bytes are cut into reads, the timeout it reports must be
// in range, nothing may be held once it has passed, and mouse reports stay in range.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace {

using tarno::platform::DecodedInput;
using tarno::platform::DecoderOptions;
using tarno::platform::KeyDecoder;

bool SameInput(const DecodedInput& a, const DecodedInput& b) {
  return a.kind == b.kind && a.key == b.key && a.mouse == b.mouse;
}

std::vector<DecodedInput> Drain(KeyDecoder& d) {
  std::vector<DecodedInput> out;
  DecodedInput in;
  while (d.Pop(&in)) {
    if (in.kind == DecodedInput::Kind::kMouse &&
        (in.mouse.col < 1 || in.mouse.row < 1 || (in.mouse.buttons & ~7) != 0)) {
      __builtin_trap();
    }
    out.push_back(in);
  }
  return out;
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  DecoderOptions options;
  options.linux_console = (data[0] & 1) != 0;
  options.enhanced_keys = (data[0] & 2) != 0;
  options.esc_delay_ms = 35;
  const uint8_t state = data[0] >> 4;
  options.console_shift_state = [state] { return state; };
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  uint32_t rng = data[1] * 2654435761u + 1;
  auto next = [&rng] {
    rng = rng * 1103515245u + 12345u;
    return rng >> 16;
  };

  // Whole and cut into reads at one moment: the same inputs.
  KeyDecoder whole(options), chunked(options), timed(options);
  whole.Feed(bytes, 0);
  int64_t now = 0;
  for (size_t at = 0; at < bytes.size();) {
    const size_t n = std::min<size_t>(bytes.size() - at, next() % 9);
    const std::string_view piece = bytes.substr(at, n);
    chunked.Feed(piece, 0);
    chunked.Tick(0);
    // The same reads with time passing between them, so that held bytes time out.
    timed.Feed(piece, now);
    const int wait = timed.MsUntilTimeout(now);
    Check(wait >= -1 && wait <= options.esc_delay_ms);
    now += next() % 60;
    timed.Tick(now);
    Drain(timed);
    at += n;
  }
  whole.Tick(1000);
  chunked.Tick(1000);
  timed.Tick(now + 1000);
  Check(whole.MsUntilTimeout(1000) == -1 && chunked.MsUntilTimeout(1000) == -1);
  Check(timed.MsUntilTimeout(now + 1000) == -1);
  Drain(timed);
  const auto a = Drain(whole), b = Drain(chunked);
  Check(a.size() == b.size());
  for (size_t i = 0; i < a.size(); ++i) Check(SameInput(a[i], b[i]));
  return 0;
}
