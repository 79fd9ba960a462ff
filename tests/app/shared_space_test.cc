/*
 * Tests how a program finds, sets up and releases the memory block it shares with the program that
 * started it. LocateSharedSpace goes through the arguments for a token that names a shared object
 * and makes a new block when none fits. InitSharedSpace must follow with that block and its
 * created flag, and either fills in defaults or adopts the parent's values. Parent plays the
 * starting program, so a test can watch the same bytes from both sides. The search path built from
 * directory lists is tested separately at the end.
 */
#include "app/shared_space.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "platform/shared_memory.h"
#include "support/process_env.h"
#include "tests/app/test_env.h"

namespace tarno::app {
namespace {

using support::kSpaceAccessLevel;
using support::kSpaceCompanyText;
using support::kSpaceFreeText;
using support::kSpaceOperatorName;
using support::kSpaceProgramName;
using support::kSpaceStringForm;

// A parent's side of the hand-over: a shared object holding a block.
class Parent {
 public:
  // Setting the lowest bit keeps the value from ever being 0, so the all-zero token used below
  // cannot name a Parent's object.
  explicit Parent(bool prefixed_signature = false) : value_(std::random_device{}() | 1u) {
    mapping_ = platform::CreateSharedObject(value_, kBlockSize);
    uint8_t* b = mapping_.data();
    // Both forms of the signature fill bytes 0 to 8: a length byte and eight characters here,
    // eight characters and a zero byte otherwise. The size therefore starts at byte 9 either way,
    // low byte first.
    if (prefixed_signature) {
      b[0] = 8;
      std::memcpy(b + 1, "FORMTIDE", 8);
    } else {
      std::memcpy(b, "FORMTIDE", 9);
    }
    b[9] = kBlockSize & 0xFF;
    b[10] = kBlockSize >> 8;
  }
  ~Parent() { platform::UnlinkSharedObject(value_); }
  uint8_t* space() { return mapping_.data() + kBlockHeaderSize; }
  uint8_t* block() { return mapping_.data(); }
  // The prefix is followed by eight characters, one for each four bits of the value.
  std::string Token() const { return "FTGV" + EncodeSpaceAddress(value_); }

 private:
  uint32_t value_;
  platform::SharedMapping mapping_;
};

// Writes no closing zero and checks no field width, so the text and its length byte must fit the
// field.
void PutPrefixed(uint8_t* field, const std::string& text) {
  field[0] = static_cast<uint8_t>(text.size());
  std::memcpy(field + 1, text.data(), text.size());
}

std::string Text(const uint8_t* p) { return reinterpret_cast<const char*>(p); }

class SharedSpaceTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcess(); }
  // A Parent declared in a test body is already destroyed when this runs, so the release here
  // comes after its object was unlinked.
  void TearDown() override {
    ReleaseSharedSpace();
    ResetProcess();
  }
};

// Bytes go in memory order, low four bits first, each as '0' plus its value. The byte 9F thus
// gives F as '?' (0x30 + 15) and then '9'.
TEST_F(SharedSpaceTest, AddressEncoding) {
  // Segment 9F00, offset 0, in memory order: 00 00 00 9F.
  EXPECT_EQ(EncodeSpaceAddress(0x9F000000u), "000000?9");
  for (uint32_t v : {0u, 1u, 0x12345678u, 0xFFFFFFFFu, 0x9F000000u}) {
    EXPECT_EQ(DecodeSpaceAddress(EncodeSpaceAddress(v)), v);
  }
  EXPECT_EQ(DecodeSpaceAddress("p0000000"), 0u) << "only the low four bits count";
}

TEST_F(SharedSpaceTest, NoArgumentCreatesABlockWithDefaults) {
  // Needed first because the program name in the new block is compared with ProgramPath() below.
  FindProgramPath();
  LocatedSpace s = LocateSharedSpace({"tarno"}, "FORMTIDE", 526);
  ASSERT_NE(s.block, nullptr);
  EXPECT_TRUE(s.created);
  EXPECT_EQ(Text(s.block), "FORMTIDE");
  // The size covers the header too: 526 + 13 = 539, stored as 27 in byte 9 and 2 in byte 10 (27 +
  // 2 * 256).
  EXPECT_EQ(s.block[9] | s.block[10] << 8, 539);
  InitSharedSpace(s.block, s.created);
  const uint8_t* space = support::SharedSpace();
  EXPECT_EQ(space, s.block + 13);
  EXPECT_EQ(Text(space + kSpaceOperatorName), "********");
  EXPECT_EQ(Text(space + kSpaceProgramName), support::ProgramPath().name);
  EXPECT_EQ(space[kSpaceAccessLevel], 0);
  EXPECT_EQ(Text(space + kSpaceCompanyText), "Brisoke Software Pty. Ltd.");
  EXPECT_EQ(space[kSpaceFreeText], 0);
  EXPECT_EQ(space[kSpaceStringForm], 'C');
  EXPECT_FALSE(support::SharedSpaceInherited());
}

TEST_F(SharedSpaceTest, ARejectedTokenIsSkippedAndALaterGoodOneUsed) {
  Parent bad;
  // Only the signature is spoiled. The object exists and its size bytes stay right, so the
  // signature alone must cause the refusal.
  std::memcpy(bad.block(), "NOTFORMT", 9);
  Parent good;
  good.space()[kSpaceAccessLevel] = 7;
  std::strcpy(reinterpret_cast<char*>(good.space() + kSpaceOperatorName), "ALICE");
  LocatedSpace s =
      LocateSharedSpace({"tarno", "/data", bad.Token(), good.Token()}, "FORMTIDE", 526);
  ASSERT_NE(s.block, nullptr);
  EXPECT_FALSE(s.created);
  InitSharedSpace(s.block, s.created);
  EXPECT_TRUE(support::SharedSpaceInherited());
  EXPECT_EQ(support::OperatorName(), "ALICE");
  EXPECT_EQ(support::OperatorAccessLevel(), 7);
  // The child writes the same bytes the parent sees.
  support::SharedSpace()[kSpaceFreeText] = 'Z';
  // Read through the parent's own mapping, which shows that the child works on the shared memory
  // and not on a copy.
  EXPECT_EQ(good.space()[kSpaceFreeText], 'Z');
}

TEST_F(SharedSpaceTest, MalformedTokensAndMissingObjectsAreIgnored) {
  Parent good;
  const std::string chars = good.Token().substr(4);
  // In turn: a prefix in lower case, one character short, one too many, a character just past the
  // highest digit ('@' is 0x40, '?' is 0x3F), and a zero address.
  const std::vector<std::string> args = {"tarno",
                                         "ftgv" + chars,
                                         "FTGV" + chars.substr(0, 7),
                                         "FTGV" + chars + "0",
                                         "FTGV" + chars.substr(0, 7) + "@",
                                         "FTGV00000000"};
  LocatedSpace s = LocateSharedSpace(args, "FORMTIDE", 526);
  ASSERT_NE(s.block, nullptr);
  EXPECT_TRUE(s.created) << "none of the tokens is well formed and names a block";
}

TEST_F(SharedSpaceTest, LengthPrefixedParentIsConvertedInPlace) {
  Parent parent(/*prefixed_signature=*/true);
  // Points into the parent's mapping, so the checks after InitSharedSpace see the conversion in
  // the shared bytes themselves. "BOB" goes in as 3, B, O, B and must come out as B, O, B, 0.
  uint8_t* space = parent.space();
  PutPrefixed(space + kSpaceOperatorName, "BOB");
  PutPrefixed(space + kSpaceProgramName, "MENU");
  PutPrefixed(space + kSpaceCompanyText, "Acme Loads");
  space[kSpaceFreeText] = 80;  // longer than the field: the field becomes empty
  space[kSpaceAccessLevel] = 5;
  space[200] = 0xAB;  // bytes this program does not use are left as found
  space[kSpaceStringForm] = 'P';
  LocatedSpace s = LocateSharedSpace({"tarno", parent.Token()}, "FORMTIDE", 526);
  ASSERT_FALSE(s.created);
  InitSharedSpace(s.block, s.created);
  EXPECT_EQ(Text(space + kSpaceOperatorName), "BOB");
  EXPECT_EQ(Text(space + kSpaceProgramName), "MENU");
  EXPECT_EQ(Text(space + kSpaceCompanyText), "Acme Loads");
  EXPECT_EQ(Text(space + kSpaceFreeText), "");
  EXPECT_EQ(space[kSpaceAccessLevel], 5);
  EXPECT_EQ(space[200], 0xAB);
  EXPECT_EQ(space[kSpaceStringForm], 'C');
}

TEST_F(SharedSpaceTest, ReleaseLeavesAnInheritedBlockToItsParent) {
  Parent parent;
  LocatedSpace s = LocateSharedSpace({"tarno", parent.Token()}, "FORMTIDE", 526);
  InitSharedSpace(s.block, s.created);
  // Ends the child's use of the block only; the parent's mapping must still be readable
  // afterwards.
  ReleaseSharedSpace();
  EXPECT_EQ(support::SharedSpace(), nullptr);
  EXPECT_EQ(Text(parent.block()), "FORMTIDE") << "the parent's block is untouched";
}

TEST_F(SharedSpaceTest, SearchPathJoinsTheListsAndDropsWhatCannotBeADirectory) {
  // Null lists add nothing, which leaves the program's folder and then the data folder.
  EXPECT_EQ(BuildFileSearchPath(nullptr, nullptr, "/opt/app/", "/usr/share/tarno"),
            "/opt/app/:/usr/share/tarno");
  // Both ';' and ':' separate entries, the order of the lists is kept, and the empty entry between
  // the two colons is dropped.
  EXPECT_EQ(BuildFileSearchPath("/a;/b:/c", "/usr/bin::/bin", "/p/", "/d"),
            "/a:/b:/c:/usr/bin:/bin:/p/:/d");
  const std::string huge(300, 'x');
  // A 301-character entry is dropped from either list without losing its neighbour "/ok".
  EXPECT_EQ(BuildFileSearchPath(("/" + huge).c_str(), ("/ok:/" + huge).c_str(), "/p/", "/d"),
            "/ok:/p/:/d");
}

}  // namespace
}  // namespace tarno::app
