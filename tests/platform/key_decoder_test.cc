#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tarno::platform {
namespace {

// (code, extended) of each key, in order.
using Keys = std::vector<std::pair<int, bool>>;

struct Case {
  std::string bytes;
  Keys keys;
};

constexpr bool X = true;   // extended
constexpr bool C = false;  // ordinary character

std::vector<DecodedInput> DrainAll(KeyDecoder& d) {
  std::vector<DecodedInput> out;
  DecodedInput in;
  while (d.Pop(&in)) out.push_back(in);
  return out;
}

Keys KeysOf(const std::vector<DecodedInput>& inputs) {
  Keys keys;
  for (const DecodedInput& in : inputs) {
    if (in.kind == DecodedInput::Kind::kKey) keys.emplace_back(in.key.code, in.key.extended);
  }
  return keys;
}

// Feeds the bytes at once, then lets any held Esc time out.
std::vector<DecodedInput> Decode(const std::string& bytes, DecoderOptions options = {}) {
  KeyDecoder d(std::move(options));
  d.Feed(bytes, 1000);
  d.Tick(1000 + 1000);
  return DrainAll(d);
}

// Feeds the bytes in reads of the sizes `split` gives (1 and up), then lets any held Esc
// time out.
std::vector<DecodedInput> DecodeSplit(const std::string& bytes, const DecoderOptions& options,
                                      const std::function<size_t()>& split) {
  KeyDecoder d(options);
  for (size_t at = 0; at < bytes.size();) {
    const size_t n = std::min(bytes.size() - at, split());
    d.Feed(std::string_view(bytes).substr(at, n), 1000);
    at += n;
  }
  d.Tick(1000 + 1000);
  return DrainAll(d);
}

// Each case decodes to its keys whole, and again in reads of every fixed size and of
// random sizes: the read boundaries never change the keys.
void ExpectTable(const std::vector<Case>& cases, const DecoderOptions& options = {}) {
  const uint32_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (const Case& c : cases) {
    EXPECT_EQ(KeysOf(Decode(c.bytes, options)), c.keys)
        << "bytes: " << testing::PrintToString(c.bytes);
    for (size_t size = 1; size <= c.bytes.size(); ++size) {
      ASSERT_EQ(KeysOf(DecodeSplit(c.bytes, options, [size] { return size; })), c.keys)
          << "reads of " << size << ", bytes: " << testing::PrintToString(c.bytes);
    }
    for (int round = 0; round < 20; ++round) {
      ASSERT_EQ(KeysOf(DecodeSplit(c.bytes, options, [&] { return 1 + rng() % 7; })), c.keys)
          << "random reads, bytes: " << testing::PrintToString(c.bytes);
    }
  }
}

// clang-format off
TEST(KeyDecoderTest, Xterm) {
  ExpectTable({
      {"\033OP", {{187, X}}},  // F1
      {"\033OS", {{190, X}}},
      {"\033[15~", {{0xBF, X}}},  // F5
      {"\033[21~", {{0xC4, X}}},  // F10
      {"\033[23~", {{0x85, X}}},  // F11
      {"\033[24~", {{0x86, X}}},
      {"\033[1;2P", {{0xD4, X}}},  // Shift-F1
      {"\033[1;5P", {{0xDE, X}}},  // Ctrl-F1
      {"\033[1;3P", {{232, X}}},   // Alt-F1
      {"\033O2Q", {{0xD5, X}}},    // Shift-F2, older form
      {"\033[2R", {{0xD6, X}}},    // Shift-F3, older form
      {"\033[15;2~", {{0xD8, X}}},
      {"\033[21;5~", {{0xE7, X}}},
      {"\033[23;2~", {{0x87, X}}},
      {"\033[24;5~", {{0x8A, X}}},
      {"\033[24;3~", {{0x8C, X}}},
      {"\033[1;7P", {{232, X}}},   // Ctrl+Alt: Alt wins, as on the PC
      {"\033[1;6P", {{0xDE, X}}},  // Ctrl+Shift: Ctrl
      {"\033[1;4S", {{0xEB, X}}},  // Alt+Shift-F4: Alt
      {"\033[A", {{0xC8, X}}},
      {"\033[B", {{0xD0, X}}},
      {"\033[C", {{0xCD, X}}},
      {"\033[D", {{0xCB, X}}},
      {"\033OA", {{0xC8, X}}},  // application cursor mode
      {"\033OD", {{0xCB, X}}},
      {"\033[H", {{0xC7, X}}},
      {"\033[F", {{0xCF, X}}},
      {"\033OH", {{0xC7, X}}},
      {"\033OF", {{0xCF, X}}},
      {"\033[2~", {{0xD2, X}}},
      {"\033[3~", {{0xD3, X}}},
      {"\033[5~", {{0xC9, X}}},
      {"\033[6~", {{0xD1, X}}},
      {"\033[1;5D", {{243, X}}},  // Ctrl-Left
      {"\033[1;5C", {{0xF4, X}}},
      {"\033[1;5A", {{0x8D, X}}},
      {"\033[1;5B", {{0x91, X}}},
      {"\033[1;5H", {{0xF7, X}}},
      {"\033[1;5F", {{0xF5, X}}},
      {"\033[5;5~", {{132, X}}},  // Ctrl-PgUp
      {"\033[6;5~", {{0xF6, X}}},
      {"\033[2;5~", {{0x92, X}}},
      {"\033[3;5~", {{0x93, X}}},
      {"\033[1;3A", {{0x98, X}}},  // Alt-Up
      {"\033[1;3D", {{0x9B, X}}},
      {"\033[1;9C", {{0x9D, X}}},  // Meta counts as Alt
      {"\033[1;7D", {{0x9B, X}}},  // Ctrl+Alt-Left: Alt-Left
      {"\033[5;3~", {{0x99, X}}},
      {"\033[3;3~", {{0xA3, X}}},
      {"\033[1;2A", {{0xC8, X}}},  // Shift-Up: the plain code
      {"\033[Z", {{143, X}}},
      {"\t", {{9, C}}},
      {"\r", {{13, C}}},
      {"\n", {{10, C}}},
      {"\x7f", {{8, C}}},
      {"\b", {{8, C}}},
      {"\x03", {{3, C}}},
      {"\x1a", {{26, C}}},
      {std::string(1, '\0'), {}},
      {"aZ~ ", {{'a', C}, {'Z', C}, {'~', C}, {' ', C}}},
  });
}

TEST(KeyDecoderTest, AltPrefix) {
  ExpectTable({
      {"\033x", {{173, X}}},
      {"\033X", {{173, X}}},
      {"\033r", {{147, X}}},
      {"\0331", {{0xF8, X}}},
      {"\0330", {{0x81, X}}},
      {"\033-", {{0x82, X}}},
      {"\033=", {{0x83, X}}},
      {"\033\x7f", {{0x8E, X}}},
      {"\033\b", {{0x8E, X}}},
      {"\033\r", {{0x9C, X}}},
      {"\033\t", {{0xA5, X}}},
      {"\033\x18", {{173, X}}},  // Ctrl+Alt-X: Alt wins
      {"\033\033", {{27, C}, {27, C}}},
      {"\033\033x", {{27, C}, {173, X}}},
      {"\033;", {{27, C}, {';', C}}},  // no Alt code: Esc, then the character
      {"\033\xc3\x87", {{27, C}, {128, C}}},
      {"\033O", {{0x98, X}}},  // Alt-O once nothing follows
      {"\033O\r", {{0x98, X}, {13, C}}},
      {"\033[", {{27, C}, {'[', C}}},  // Alt-[ once nothing follows
  });
}

TEST(KeyDecoderTest, ReportedModifiers) {
  ExpectTable({
      {"\033[13;5u", {{10, C}}},  // Ctrl-Enter
      {"\033[27;5;13~", {{10, C}}},
      {"\033[13;3u", {{0x9C, X}}},
      {"\033[13;2u", {{13, C}}},
      {"\033[27;5;99~", {{3, C}}},  // Ctrl-C
      {"\033[99;5u", {{3, C}}},
      {"\033[67;6u", {{3, C}}},     // Ctrl-Shift-C
      {"\033[99;3u", {{0xAE, X}}},  // Alt-C
      {"\033[99;7u", {{0xAE, X}}},  // Ctrl+Alt-C: Alt wins
      {"\033[9;5u", {{0x94, X}}},   // Ctrl-Tab
      {"\033[27;5;9~", {{0x94, X}}},
      {"\033[9;3u", {{0xA5, X}}},
      {"\033[9;2u", {{143, X}}},
      {"\033[127;5u", {{127, C}}},  // Ctrl-Backspace
      {"\033[127;3u", {{0x8E, X}}},
      {"\033[27;3u", {{0x81, X}}},  // Alt-Esc
      {"\033[27u", {{27, C}}},
      {"\033[97u", {{'a', C}}},
      {"\033[27;2;65~", {{'A', C}}},
      {"\033[49;5u", {}},          // Ctrl-1: no key on the PC either
      {"\033[45;5u", {{31, C}}},   // Ctrl--
      {"\033[59;3u", {{';', C}}},  // Alt-; has no Alt code: the character
      {"\033[231u", {{135, C}}},   // c cedilla
      {"\033[8364u", {}},          // euro sign: not in code page 437
      {"\033[57399u", {}},         // a private-use function key
      {"\033[1114112u", {}},       // past the last code point
      {"\033[97;1:3u", {}},        // a key release
  });
}

// TERM=screen or tmux: SS3 function keys, ESC[1~ / ESC[4~ for Home and End, xterm modifiers.
TEST(KeyDecoderTest, Tmux) {
  ExpectTable({
      {"\033OP", {{187, X}}},
      {"\033[1~", {{0xC7, X}}},
      {"\033[4~", {{0xCF, X}}},
      {"\033[1;5D", {{243, X}}},
      {"\033[1;2P", {{0xD4, X}}},
      {"\033[5;5~", {{132, X}}},
      {"\033[19~", {{0xC2, X}}},  // F8
      {"\033OA\033OB", {{0xC8, X}, {0xD0, X}}},
      {"\033[27;5;9~", {{0x94, X}}},
      {"\033x", {{173, X}}},
  });
}

TEST(KeyDecoderTest, Rxvt) {
  ExpectTable({
      {"\033[11~", {{187, X}}},
      {"\033[14~", {{190, X}}},
      {"\033[7~", {{0xC7, X}}},
      {"\033[8~", {{0xCF, X}}},
      {"\033Od", {{243, X}}},  // Ctrl-Left
      {"\033Oc", {{0xF4, X}}},
      {"\033Oa", {{0x8D, X}}},
      {"\033[a", {{0xC8, X}}},  // Shift-Up
      {"\033[d", {{0xCB, X}}},
      {"\033[5^", {{132, X}}},
      {"\033[7^", {{0xF7, X}}},
      {"\033[2$", {{0xD2, X}}},
      {"\033[11^", {{0xDE, X}}},
      {"\033[23$", {{0x87, X}}},
      {"\033[24^", {{0x8A, X}}},
      {"\033[23@", {{0x89, X}}},  // Ctrl+Shift-F11: Ctrl
      {"\033[25~", {{0xD6, X}}},  // Shift-F3
      {"\033[26~", {{0xD7, X}}},
      {"\033[28~", {{0xD8, X}}},
      {"\033[34~", {{0xDD, X}}},  // Shift-F10
      {"\033[25^", {{0xE0, X}}},  // Ctrl+Shift-F3: Ctrl-F3
      {"\033OM", {{13, C}}},
      {"\033Op\033Oy\033Ok", {{'0', C}, {'9', C}, {'+', C}}},
  });
}

TEST(KeyDecoderTest, LinuxConsoleAsksTheLiveShiftState) {
  struct ConsoleCase {
    std::string bytes;
    uint8_t state;  // bit0 shift, bit2 ctrl, bit3 alt
    Keys keys;
  };
  const std::vector<ConsoleCase> cases = {
      {"\033[[A", 0, {{187, X}}},
      {"\033[[E", 0, {{0xBF, X}}},
      {"\033[[A", 4, {{0xDE, X}}},
      {"\033[17~", 0, {{0xC0, X}}},
      {"\033[23~", 0, {{0x85, X}}},  // F11
      {"\033[23~", 1, {{0xD4, X}}},  // Shift-F1
      {"\033[24~", 1, {{0xD5, X}}},  // Shift-F2
      {"\033[25~", 0, {{0xD6, X}}},
      {"\033[D", 0, {{0xCB, X}}},
      {"\033[D", 4, {{243, X}}},
      {"\033[D", 8, {{0x9B, X}}},
      {"\033[D", 1, {{0xCB, X}}},
      {"\033[1~", 4, {{0xF7, X}}},
      {"\033[4~", 4, {{0xF5, X}}},
      {"\033[5~", 4, {{132, X}}},
      {"\033[6~", 4, {{0xF6, X}}},
      {"\033[2~", 4, {{0x92, X}}},
      {"\033[3~", 8, {{0xA3, X}}},
      {"\t", 1, {{143, X}}},
      {"\t", 0, {{9, C}}},
      {"a", 4, {{'a', C}}},
  };
  // clang-format on
  for (const ConsoleCase& c : cases) {
    DecoderOptions options;
    options.linux_console = true;
    options.console_shift_state = [state = c.state] { return state; };
    EXPECT_EQ(KeysOf(Decode(c.bytes, options)), c.keys)
        << "bytes: " << testing::PrintToString(c.bytes) << " state " << int{c.state};
  }

  // Elsewhere the same state is never consulted.
  DecoderOptions xterm;
  xterm.console_shift_state = [] { return uint8_t{5}; };
  EXPECT_EQ(KeysOf(Decode("\033[D\033[23~\t", xterm)), (Keys{{0xCB, X}, {0x85, X}, {9, C}}));
}

TEST(KeyDecoderTest, ModifierBits) {
  const struct {
    std::string bytes;
    uint8_t mods;
  } cases[] = {
      {"\033[1;5D", kShiftCtrl},
      {"\033[1;2A", kShiftLeft},
      {"\033[1;7P", kShiftCtrl | kShiftAlt},
      {"\033[a", kShiftLeft},
      {"\033[Z", kShiftLeft},
      {"\033x", kShiftAlt},
      {"\x03", kShiftCtrl},
      {"\n", kShiftCtrl},
      {"\033[27;5;13~", kShiftCtrl},
      {"A", 0},
      {"\033OP", 0},
  };
  for (const auto& c : cases) {
    const auto inputs = Decode(c.bytes);
    ASSERT_EQ(inputs.size(), 1u) << testing::PrintToString(c.bytes);
    EXPECT_EQ(inputs[0].key.modifiers, c.mods) << testing::PrintToString(c.bytes);
  }
}

// clang-format off
TEST(KeyDecoderTest, Utf8) {
  ExpectTable({
      {"\xc3\x87", {{128, C}}},  // C cedilla
      {"\xc3\xa9", {{130, C}}},
      {"\xe2\x94\x80", {{196, C}}},  // box drawing
      {"\xe2\x82\xac", {}},          // euro sign: not in code page 437
      {"\xff\xfe\x80\xbf", {}},
      {"\xc0\x80\xe0\x80\x80", {}},  // overlong
      {"\xed\xa0\x80", {}},          // surrogate
      {"\xc3" "a\xe2\x94" "b", {{'a', C}, {'b', C}}},  // cut short: dropped, no desync
      {"\xe2\x94\033x", {{173, X}}},
      {"\xc3\xc3\x87", {{128, C}}},
      // Meta as the eighth bit: a letter or digit with the high bit that code page 437
      // lacks is that key with Alt; one it has stays the character.
      {"\xc3\xb8", {{173, X}}},  // U+00F8, 'x' | 0x80: Alt-x
      {"\xc3\x98", {{173, X}}},  // U+00D8, 'X' | 0x80
      {"\xc2\xb3", {{250, X}}},  // U+00B3, '3' | 0x80: Alt-3
      {"\xc3\xa1", {{160, C}}},  // U+00E1, 'a' | 0x80, is the code page's a acute
      {"\xc2\xbf", {{168, C}}},  // U+00BF, '?' | 0x80, inverted question mark
      {"\xc2\xa4", {}},          // U+00A4, '$' | 0x80: no Alt code, not in the code page
  });
}

TEST(KeyDecoderTest, UnknownAndMalformedSequencesAreSwallowed) {
  ExpectTable({
      {"\033[99~a", {{'a', C}}},
      {"\033[1;5Xb", {{'b', C}}},
      {"\033[?1;2cq", {{'q', C}}},  // device attributes reply
      {"\033P1$r2 q\033\\q", {{'q', C}}},  // cursor style reply
      {"\033[?12;2$yq", {{'q', C}}},  // mode reply
      {"\033[>0;95;0cq", {{'q', C}}},
      {"\033[?2026;2$yq", {{'q', C}}},  // mode report: '$' as an intermediate
      {"\033[3 qz", {{'z', C}}},
      {"\033[Iz\033[O", {{'z', C}}},  // focus reports
      {"\033[Ez", {{'z', C}}},
      {"\033[200~hi\033[201~", {{'h', C}, {'i', C}}},
      {"\033[1;2;3;4;5;6;7;8;9Ab", {{'b', C}}},  // too many parameters
      {"\033[1\033[A", {{0xC8, X}}},  // cut short by an ESC
      {"\033[1\x03", {{3, C}}},       // cut short by a control byte
      {"\033[[\x03", {{3, C}}},
      {"\033[[Zq", {{'q', C}}},
      {"\033[1;" + std::string(27, '0') + "5D", {{243, X}}},  // the longest kept
      {"\033[" + std::string(40, '1') + "Az", {{'z', C}}},  // runaway
      {"\033O" + std::string(40, ';') + "Pz", {{'z', C}}},
      {"\033[1;", {}},  // cut short, then nothing more
  });
}
// clang-format on

TEST(KeyDecoderTest, LoneEscOnlyAfterTheTimeout) {
  DecoderOptions options;
  options.esc_delay_ms = 50;
  KeyDecoder d(options);
  EXPECT_EQ(d.MsUntilTimeout(0), -1);
  d.Feed("\033", 100);
  EXPECT_EQ(d.MsUntilTimeout(100), 50);
  d.Tick(149);
  EXPECT_EQ(d.MsUntilTimeout(149), 1);
  EXPECT_TRUE(DrainAll(d).empty());
  d.Tick(150);
  EXPECT_EQ(KeysOf(DrainAll(d)), (Keys{{27, C}}));
  EXPECT_EQ(d.MsUntilTimeout(150), -1);

  // A key after the delay is not an Alt key, even without a Tick between.
  d.Feed("\033", 200);
  d.Feed("x", 260);
  EXPECT_EQ(KeysOf(DrainAll(d)), (Keys{{27, C}, {'x', C}}));

  // Within the delay it is.
  d.Feed("\033", 300);
  d.Feed("x", 349);
  EXPECT_EQ(KeysOf(DrainAll(d)), (Keys{{173, X}}));

  // The wait runs from the last byte of a sequence cut short.
  d.Feed("\033[", 400);
  d.Feed("1", 440);
  d.Tick(460);
  EXPECT_EQ(d.MsUntilTimeout(460), 30);
  d.Feed("~", 480);
  EXPECT_EQ(KeysOf(DrainAll(d)), (Keys{{0xC7, X}}));
}

TEST(KeyDecoderTest, SequencesSplitAcrossFeedsAreJoined) {
  const std::string bytes =
      "\033[1;3P\033OP\033[5;5~\033x\033[<0;10;5M\xe2\x94\x80\033[[B\033[27;5;13~\033[M !!"
      "\033[1;" +
      std::string(27, '0') + "5D";
  const auto whole = Decode(bytes);
  KeyDecoder d;
  for (char c : bytes) {
    d.Feed(std::string_view(&c, 1), 1000);
    d.Tick(1000);
  }
  const auto split = DrainAll(d);
  EXPECT_EQ(d.MsUntilTimeout(1000), -1);
  EXPECT_EQ(KeysOf(split),
            (Keys{{232, X}, {187, X}, {132, X}, {173, X}, {196, C}, {188, X}, {10, C}, {243, X}}));
  ASSERT_EQ(split.size(), whole.size());
  for (size_t i = 0; i < split.size(); ++i) {
    EXPECT_EQ(split[i].kind, whole[i].kind);
    EXPECT_EQ(split[i].key, whole[i].key);
    EXPECT_EQ(split[i].mouse, whole[i].mouse);
  }
}

TEST(KeyDecoderTest, MouseReportsTrackTheHeldButtons) {
  KeyDecoder d;
  d.Feed(
      "\033[<0;10;5M"     // left down
      "\033[<32;11;6M"    // drag
      "\033[<2;11;6M"     // right down too
      "\033[<0;11;6m"     // left up
      "\033[<2;11;6m"     // right up
      "\033[<1;1;1M"      // middle down
      "\033[<35;2;2M"     // motion, no button: none held
      "\033[<64;3;3M"     // wheel: no report
      "\033[<0;0;99999M"  // out-of-range cells are clamped
      "\033[<0;1M",       // malformed: no report
      0);
  std::vector<MouseReport> got;
  DecodedInput in;
  while (d.Pop(&in)) {
    ASSERT_EQ(in.kind, DecodedInput::Kind::kMouse);
    got.push_back(in.mouse);
  }
  const std::vector<MouseReport> want = {
      {10, 5, 1}, {11, 6, 1}, {11, 6, 3}, {11, 6, 2},
      {11, 6, 0}, {1, 1, 4},  {2, 2, 0},  {1, 9999, 1},
  };
  EXPECT_EQ(got, want);

  // The legacy form (ESC [ M and three bytes + 32) is understood too, never typed.
  KeyDecoder legacy;
  legacy.Feed("\033[M *(\033[M#*(", 0);
  ASSERT_TRUE(legacy.Pop(&in));
  EXPECT_EQ(in.mouse, (MouseReport{10, 8, 1}));
  ASSERT_TRUE(legacy.Pop(&in));
  EXPECT_EQ(in.mouse, (MouseReport{10, 8, 0}));
  EXPECT_FALSE(legacy.Pop(&in));
}

TEST(KeyDecoderTest, WithoutEnhancedKeysF11AndF12AreDropped) {
  DecoderOptions options;
  options.enhanced_keys = false;
  ExpectTable({{"\033[23~\033[24~\033[23;2~\033[24;5~\033[23$\033[21~", {{0xC4, X}}}}, options);
}

TEST(KeyDecoderTest, EscDelayFromEnv) {
  EXPECT_EQ(KeyDecoder::EscDelayFromEnv(nullptr), 35);
  EXPECT_EQ(KeyDecoder::EscDelayFromEnv(""), 35);
  EXPECT_EQ(KeyDecoder::EscDelayFromEnv("abc"), 35);
  EXPECT_EQ(KeyDecoder::EscDelayFromEnv("12x"), 35);
  EXPECT_EQ(KeyDecoder::EscDelayFromEnv("-5"), 35);
  EXPECT_EQ(KeyDecoder::EscDelayFromEnv("10"), 10);
  EXPECT_EQ(KeyDecoder::EscDelayFromEnv("0"), 1);
  EXPECT_EQ(KeyDecoder::EscDelayFromEnv("5000"), 1000);
  EXPECT_EQ(KeyDecoder::EscDelayFromEnv("99999999999999999999"), 1000);
}

// Random bytes, weighted towards the pieces of sequences: decoding must never fail, must give
// the same inputs however the bytes are cut into reads, and must hold nothing once the
// timeout has passed.
TEST(KeyDecoderTest, RandomBytesDecodeTheSameInAnyChunks) {
  const uint32_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  static constexpr char kPieces[] =
      "\033\033\033[[O<;;:0123456789~$^@ABCDHFPSZuMmIabcd\r\n\t\x7f\x08";
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const int len = std::uniform_int_distribution<int>(0, 200)(rng);
    for (int i = 0; i < len; ++i) {
      if (rng() % 3 == 0) {
        bytes.push_back(static_cast<char>(rng() & 0xFF));
      } else {
        bytes.push_back(kPieces[rng() % (sizeof kPieces - 1)]);
      }
    }
    DecoderOptions options;
    options.linux_console = rng() % 2 == 0;
    options.enhanced_keys = rng() % 2 == 0;
    options.console_shift_state = [] { return uint8_t{0x0D}; };
    KeyDecoder whole(options), chunked(options);
    whole.Feed(bytes, 0);
    for (size_t at = 0; at < bytes.size();) {
      const size_t n = std::min<size_t>(bytes.size() - at, rng() % 8);
      chunked.Feed(std::string_view(bytes).substr(at, n), 0);
      chunked.Tick(0);
      at += n;
    }
    whole.Tick(100);
    chunked.Tick(100);
    EXPECT_EQ(whole.MsUntilTimeout(100), -1);
    EXPECT_EQ(chunked.MsUntilTimeout(100), -1);
    const auto a = DrainAll(whole), b = DrainAll(chunked);
    ASSERT_EQ(a.size(), b.size()) << testing::PrintToString(bytes);
    for (size_t i = 0; i < a.size(); ++i) {
      ASSERT_EQ(a[i].kind, b[i].kind) << testing::PrintToString(bytes);
      ASSERT_EQ(a[i].key, b[i].key) << testing::PrintToString(bytes);
      ASSERT_EQ(a[i].mouse, b[i].mouse) << testing::PrintToString(bytes);
      if (a[i].kind == DecodedInput::Kind::kKey && !a[i].key.extended) {
        // An ordinary character is never a NUL.
        EXPECT_NE(a[i].key.code, 0) << testing::PrintToString(bytes);
      }
    }
  }
}

// A device control string is swallowed whole up to 256 bytes with its end, and is Alt-P
// and its bytes as keys beyond, the same whether it comes in one read or in many.
TEST(KeyDecoderTest, LongControlStringsDecodeTheSameInAnyReads) {
  const uint32_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (const size_t body : {0, 1, 100, 248, 249, 250, 251, 252, 253, 254, 300, 1000}) {
    SCOPED_TRACE("body of " + std::to_string(body));
    const std::string dcs = "\033P1$r" + std::string(body, 'x') + "\033\\";
    const std::string bytes = dcs + "ab";
    const Keys whole = KeysOf(Decode(bytes));
    if (dcs.size() <= 256) {
      EXPECT_EQ(whole, (Keys{{'a', C}, {'b', C}}));
    } else {
      ASSERT_FALSE(whole.empty());
      EXPECT_NE(whole.front(), (std::pair<int, bool>{'a', C})) << "not swallowed";
    }
    for (const size_t size : {size_t{1}, size_t{7}, size_t{100}, size_t{255}, size_t{256}}) {
      EXPECT_EQ(KeysOf(DecodeSplit(bytes, {}, [size] { return size; })), whole)
          << "reads of " << size;
    }
    for (int round = 0; round < 20; ++round) {
      EXPECT_EQ(KeysOf(DecodeSplit(bytes, {}, [&] { return 1 + rng() % 300; })), whole);
    }
  }
}

}  // namespace
}  // namespace tarno::platform
