/*
 * Checks the conversion tables for the 256 character codes and the functions that apply them to
 * keys and strings. A scripted keyboard supplies real key presses, because single-key conversion
 * depends on whether the last key read was an extended one, while string conversion ignores that
 * state and clears it.
 */
#include "screen/case_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/front_end.h"
#include "platform/headless/headless_front_end.h"
#include "platform/headless/key_script.h"
#include "screen/keyboard.h"

namespace tarno::screen {
namespace {

// Every entry of a table against identity plus the given exceptions.
void ExpectTable(const CaseTable& table, const std::map<int, int>& changed) {
  for (int c = 0; c < 256; ++c) {
    const auto it = changed.find(c);
    EXPECT_EQ(int{table[c]}, it != changed.end() ? it->second : c) << "entry " << c;
  }
}

TEST(CaseTablesTest, UpperCaseTableAsShipped) {
  // The table cannot be fully reversed. Letters without an accented capital in the code page fall
  // back to the plain one, such as 0x83 to 'A', so the lower-case table below has just eight pairs
  // beyond ASCII.
  std::map<int, int> changed = {
      {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41},
      {0x86, 0x8F}, {0x87, 0x80}, {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45},
      {0x8B, 0x49}, {0x8C, 0x49}, {0x8D, 0x49}, {0x91, 0x92}, {0x93, 0x4F},
      {0x94, 0x99}, {0x95, 0x4F}, {0x96, 0x55}, {0x97, 0x55}, {0x98, 0x59},
      {0xA0, 0x41}, {0xA1, 0x49}, {0xA2, 0x4F}, {0xA3, 0x55}, {0xA4, 0xA5},
  };
  for (int c = 'a'; c <= 'z'; ++c) changed[c] = c - 32;
  ExpectTable(UpperCaseTable(), changed);
}

TEST(CaseTablesTest, LowerCaseTableAsShipped) {
  std::map<int, int> changed = {
      {0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82},
      {0x92, 0x91}, {0x99, 0x94}, {0x9A, 0x81}, {0xA5, 0xA4},
  };
  for (int c = 'A'; c <= 'Z'; ++c) changed[c] = c + 32;
  ExpectTable(LowerCaseTable(), changed);
}

TEST(CaseTablesTest, PlainAsciiStandInsOfTheBoxCharacters) {
  std::map<int, char> expected;
  // The whole range starts as '+' and the exceptions replace it; codes outside it expect 0,
  // meaning no replacement.
  for (int c = 179; c <= 223; ++c) expected[c] = '+';
  expected[179] = '|';
  expected[186] = '"';
  expected[196] = '-';
  expected[205] = '=';
  expected[219] = '|';
  expected[220] = '-';
  expected[221] = '|';
  expected[222] = '|';
  expected[223] = '-';
  for (int c = 0; c < 256; ++c) {
    const auto it = expected.find(c);
    EXPECT_EQ(PlainAsciiReplacement(static_cast<uint8_t>(c)), it != expected.end() ? it->second : 0)
        << "character " << c;
  }
}

TEST(CaseTablesTest, PlainAsciiFilter) {
  struct Case {
    uint8_t c;
    bool keep_extended;
    uint8_t expected;
  };
  // Keeping extended characters affects codes from 128 up: 201 then stays as it is, but the
  // control code 9 still becomes a blank. 127 passes through in either case of the range below
  // 128.
  const Case cases[] = {
      {0, false, ' '},   {9, true, ' '},    {31, false, ' '},  {32, false, ' '},  {'A', false, 'A'},
      {127, false, 127}, {128, false, ' '}, {178, false, ' '}, {179, false, '|'}, {186, false, '"'},
      {201, false, '+'}, {205, false, '='}, {223, false, '-'}, {224, false, ' '}, {255, false, ' '},
      {201, true, 201},  {128, true, 128},  {255, true, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.c} << (c.keep_extended ? " kept" : ""));
    EXPECT_EQ(PlainAsciiChar(c.c, c.keep_extended), c.expected);
  }
}

class CaseKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old front end and keyboard state go first, then the script is installed, and the
    // keyboard module starts last so that it reads from the new front end.
    platform::ResetFrontEndForTest();
    ResetKeyboardForTest();
    platform::HeadlessOptions options;
    std::string error;
    // Alt-W (0x91) and Alt-Esc (0x81) share codes with letters the tables change.
    ASSERT_TRUE(platform::ParseKeyScript("<A-w> <A-Esc> \"ç\"", &options.script, &error)) << error;
    platform::InstallFrontEnd(platform::MakeHeadlessFrontEnd(std::move(options)));
    KeyboardModuleWork();
  }
  void TearDown() override {
    platform::ResetFrontEndForTest();
    ResetKeyboardForTest();
  }
};

TEST_F(CaseKeysTest, ExtendedKeysPassUnchangedAndCharactersConvert) {
  EXPECT_EQ(GetKey(), 0x91);
  // The table would turn 0x91 into 0x92, but here the code stands for Alt-W and has to survive.
  EXPECT_EQ(ToUpperKey(0x91), 0x91);
  EXPECT_EQ(GetKey(), 0x81);
  EXPECT_EQ(ToUpperKey(0x81), 0x81);
  // The last key read is still Alt-Esc, so even a plain letter is left alone until the next
  // GetKey.
  EXPECT_EQ(ToLowerKey('A'), 'A');
  // The script's UTF-8 letter arrives as its code page value, and as an ordinary character it
  // turns conversion back on.
  EXPECT_EQ(GetKey(), 0x87);
  EXPECT_EQ(ToUpperKey(0x87), 0x80);
  EXPECT_EQ(ToLowerKey(0x80), 0x87);
  EXPECT_EQ(ToUpperKey('q'), 'Q');
}

TEST_F(CaseKeysTest, StringsConvertEveryByteEvenAfterAnExtendedKey) {
  EXPECT_EQ(GetKey(), 0x91);
  ASSERT_TRUE(LastKeyExtended());
  // The space also ends the hex escape before it, which would otherwise take in the following
  // letters. The brace comes right after 'z' in ASCII and must not change.
  EXPECT_EQ(UpperCaseString("\x91\x87\xA4 abc-z{"), "\x92\x80\xA5 ABC-Z{");
  EXPECT_FALSE(LastKeyExtended());

  EXPECT_EQ(GetKey(), 0x81);
  ASSERT_TRUE(LastKeyExtended());
  EXPECT_EQ(LowerCaseString("\x9A\x90\x83 ABC@["), "\x81\x82\x83 abc@[");
  EXPECT_FALSE(LastKeyExtended());
  // The explicit length carries the zero byte into the string, so this shows that conversion does
  // not stop there.
  EXPECT_EQ(UpperCaseString(std::string("a\0b", 3)), std::string("A\0B", 3));
  EXPECT_EQ(UpperCaseString(""), "");
}

}  // namespace
}  // namespace tarno::screen
