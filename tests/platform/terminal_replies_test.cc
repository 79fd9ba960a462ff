/*
 * Feeds the parser the bytes a terminal might send in answer to start-up queries and checks both
 * what it extracts and the sequence RestoreSequence builds from it. The answers may be missing,
 * cut short, malformed or mixed with typed keys, and there must still be a usable restore
 * sequence.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/terminal.h"

namespace tarno::platform {
namespace {

// What the terminal answers to the start-up queries, and what is sent back at exit.
TEST(TerminalReplies, AnswersBecomeTheRestore) {
  struct Case {
    const char* name;
    std::string answer;
    // -1 means no usable answer. Style then restores as 0, blink sends nothing, and meta is
    // switched off.
    int style, blink, meta;
    // Set once the device attributes answer has been seen, whether or not the others came.
    bool done;
    std::string restore;
  };
  const std::string da = "\x1b[?64;1;2;6;22c";
  // In a mode answer 1 is on, 2 is off and 3 is permanently on; 0 and 9 both count as no answer.
  const Case cases[] = {
      {"xterm: steady block, blink off, meta off",
       "\x1bP1$r2 q\x1b\\\x1b[?12;2$y\x1b[?1036;2$y" + da, 2, 2, 2, true,
       "\x1b[2 q\x1b[?12l\x1b[?1036l"},
      {"blinking underline, blink on, meta on", "\x1bP1$r3 q\x1b\\\x1b[?12;1$y\x1b[?1036;1$y" + da,
       3, 1, 1, true, "\x1b[3 q\x1b[?12h\x1b[?1036h"},
      {"permanently set meta, no style", "\x1bP0$r\x1b\\\x1b[?1036;3$y" + da, -1, -1, 3, true,
       "\x1b[0 q\x1b[?1036h"},
      {"only the device attributes", da, -1, -1, -1, true, "\x1b[0 q\x1b[?1036l"},
      {"nothing at all", "", -1, -1, -1, false, "\x1b[0 q\x1b[?1036l"},
      {"mode not recognised", "\x1b[?12;0$y" + da, -1, -1, -1, true, "\x1b[0 q\x1b[?1036l"},
      {"keys typed meanwhile around the answers", "ab\x1bP1$r6 q\x1b\\x\x1b[Ay" + da, 6, -1, -1,
       true, "\x1b[6 q\x1b[?1036l"},
      {"answer cut short", "\x1bP1$r2 q", -1, -1, -1, false, "\x1b[0 q\x1b[?1036l"},
      {"style out of range", "\x1bP1$r77 q\x1b\\" + da, -1, -1, -1, true, "\x1b[0 q\x1b[?1036l"},
      {"garbage digits", "\x1b[?99999999999;1$y\x1b[?12;9$y" + da, -1, -1, -1, true,
       "\x1b[0 q\x1b[?1036l"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalReplies r = ParseTerminalReplies(c.answer);
    EXPECT_EQ(r.cursor_style, c.style);
    EXPECT_EQ(r.cursor_blink, c.blink);
    EXPECT_EQ(r.meta_escape, c.meta);
    EXPECT_EQ(r.done, c.done);
    EXPECT_EQ(RestoreSequence(r), c.restore);
  }
}

}  // namespace
}  // namespace tarno::platform
