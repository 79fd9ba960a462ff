// The commands on sets the engine made: round trips of export and import (byte for byte
// where the set never lost a record), a decimal-comma country, names of every printable
// character; damaged sets named by verify and mended by rebuild-index; bad input refused
// row by row with nothing written; a fatal engine error ending the run.
#include <algorithm>
#include <random>

#include "admin/csv.h"
#include "admin/load_rows.h"
#include "engine/index_page.h"
#include "tests/admin/admin_test_env.h"

namespace tarno::admin {
namespace {

// Runs the admin commands against real sets in a temporary folder and checks exit codes, messages
// and the bytes left on disk. A test builds a set with MakeSet, sometimes patches its closed files
// directly, then calls a command wrapper, which captures what was written and closes the set or,
// after a fatal exit, restarts the modules. Round trips rest on export text fed straight back into
// import and on the fixed set identity StartModules installs. A country change has to come before
// the set is made, because it starts the modules again. The modules are shared process state, so a
// set opened directly in a test has to be closed before its files are read or another set is
// opened.
class CommandsTest : public AdminTest {
 protected:
  // Loads under names given in a shuffled order, as an operator adds them.
  static std::vector<Load> ShuffledLoads(int n, uint32_t seed) {
    // Names run from LOAD 1000 upwards, all of one length for the sizes used here, so key order is
    // number order while the shuffle decides record order. The fixed seed gives the same order on
    // every run of one build. A caller can therefore name a record by its place in the list:
    // element i becomes record i + 1.
    std::vector<Load> loads;
    for (int i = 0; i < n; ++i) loads.push_back(TypicalLoad("LOAD " + std::to_string(1000 + i), i));
    std::mt19937 rng(seed);
    std::shuffle(loads.begin(), loads.end(), rng);
    return loads;
  }

  // Export, then import into a new folder; the files of both.
  void RoundTrip(const std::string& from, const std::string& to, bool json) {
    // The target folder has to be new, because the import runs with default options and refuses
    // names that the data file already has. A failed ASSERT here returns from this helper only,
    // and the calling test goes on to its own checks.
    const Outcome exported = Export(from, json);
    ASSERT_EQ(exported.code, kExitOk) << exported.err;
    const Outcome imported = Import(exported.out, to);
    ASSERT_EQ(imported.code, kExitOk) << imported.err;
  }
  void ExpectSameFiles(const std::string& a, const std::string& b) {
    for (const char* name : {"/TARNO1.DAT", "/TARNO1.K1"}) {
      std::string x = ReadBytes(a + name);
      const std::string y = ReadBytes(b + name);
      EXPECT_EQ(x.size(), y.size()) << name;
      // The same bytes but the commit sequence, which counts the commits that made them.
      const size_t seq = engine::FileIdentity::kOffset;
      // Copies the other file's four sequence bytes into x, so that the comparison covers
      // everything else. The length check comes first because replace throws when its start lies
      // past the end, as it would for a file that is missing and so reads as empty.
      if (x.size() >= seq + 4 && y.size() >= seq + 4) x.replace(seq, 4, y, seq, 4);
      // Compared as a bool so that a failure prints the file name and not two binary files.
      EXPECT_TRUE(x == y) << name << " differs";
    }
  }
};

TEST_F(CommandsTest, ExportThenImportGivesTheSameFilesByteForByte) {
  // Equal index files need the same keys inserted in the same order, since the order decides where
  // pages split. With shuffled names this holds only if the export writes records in record order,
  // not key order, and the import adds them in the order of its rows.
  MakeSet(Folder("a"), ShuffledLoads(150, 7));  // three levels of pages after the splits
  for (bool json : {false, true}) {
    const std::string to = Folder(json ? "json" : "csv");
    RoundTrip(Folder("a"), to, json);
    ExpectSameFiles(Folder("a"), to);
    const Outcome v = Verify(to);
    EXPECT_EQ(v.code, kExitOk) << v.out;
  }
}

TEST_F(CommandsTest, ASetThatLostRecordsComesBackWithTheSameRecordsInKeyOrder) {
  std::vector<Load> loads = ShuffledLoads(80, 11);
  MakeSet(Folder("a"), loads);
  // Deletes the loads at places 0, 2, 4 up to 58, which leaves 80 - 30 = 50. The old data file
  // keeps its freed records and the imported one never had them, so record numbers differ and the
  // files cannot be compared byte for byte. RecordsInKeyOrder leaves out the record number and the
  // link, so it can compare the two sets.
  for (int i = 0; i < 30; ++i) DeleteLoad(Folder("a"), loads[static_cast<size_t>(i * 2)].name);
  RoundTrip(Folder("a"), Folder("b"), false);
  EXPECT_EQ(RecordsInKeyOrder(Folder("a")), RecordsInKeyOrder(Folder("b")));
  EXPECT_EQ(RecordsInKeyOrder(Folder("b")).size(), 50u);
}

TEST_F(CommandsTest, ADecimalCommaCountryRoundTripsWithPointsInTheFile) {
  UseCountry("1,.:");
  MakeSet(Folder("a"), ShuffledLoads(40, 3));
  const Outcome csv = Export(Folder("a"));
  ASSERT_EQ(csv.code, kExitOk) << csv.err;
  // B is kept as " 3,52" and written as 3.52, not as a quoted "3,52".
  EXPECT_EQ(csv.out.find(",\""), std::string::npos) << csv.out.substr(0, 400);
  CsvRecord row;
  StringSource source(csv.out);
  ByteReader in(source);
  CsvReader reader(in);
  // The first Next takes the header line and the second leaves the first load in row. A and B
  // follow the inputs, so kInputColumns + 1 is B.
  ASSERT_TRUE(reader.Next(&row) && reader.Next(&row));
  ASSERT_EQ(row.fields.size(), static_cast<size_t>(kColumnCount));
  EXPECT_NE(row.fields[kInputColumns + 1].find('.'), std::string::npos) << row.fields[11];
  for (bool json : {false, true}) {
    const std::string to = Folder(json ? "json" : "csv");
    RoundTrip(Folder("a"), to, json);
    ExpectSameFiles(Folder("a"), to);
  }
}

TEST_F(CommandsTest, NamesOfEveryPrintableCharacterRoundTripAndSpreadsheetsRunNoFormula) {
  std::string all;
  // This gives 223 characters, which the next loop cuts into eleven names of 20, the full key
  // length, and a last one of 3.
  for (int c = 32; c <= 255; ++c) {
    if (c != 127) all.push_back(static_cast<char>(c));
  }
  std::vector<Load> loads;
  for (size_t at = 0; at < all.size(); at += 20) loads.push_back(TypicalLoad(all.substr(at, 20)));
  for (const char* name : {"=SUM(A1:A9)", "+1 grain", "-5 load", "@import", "'06 load",
                           "a,b;c=d", "say \"hi\"", "\"", "  two blanks", "trail \xFF"}) {
    loads.push_back(TypicalLoad(name));
  }
  MakeSet(Folder("a"), loads);
  const Outcome csv = Export(Folder("a"));
  ASSERT_EQ(csv.code, kExitOk) << csv.err;
  // A name starting with =, +, - or @ is quoted and gets an apostrophe in front. One that already
  // starts with an apostrophe gets a second, so that the import can take one away and still
  // restore '06 load exactly. The = inside a,b;c=d is not at the front and gets no apostrophe,
  // only the quotes its comma needs.
  for (const char* guarded : {"\n\"'=SUM(A1:A9)\",", "\n\"'+1 grain\",", "\n\"'-5 load\",",
                              "\n\"'@import\",", "\n\"''06 load\",", "\n\"a,b;c=d\",",
                              "\n\"say \"\"hi\"\"\",", "\n\"  two blanks\","}) {
    EXPECT_TRUE(Holds(csv.out, guarded));
  }
  // Every line of the CSV begins with a text no spreadsheet runs.
  size_t at = 0;
  // The increment inside the condition moves from the line feed to the first character of the next
  // line, and ends the loop after the last line feed. Guarded names pass because their line starts
  // with a quote.
  while ((at = csv.out.find('\n', at)) != std::string::npos && ++at < csv.out.size()) {
    EXPECT_EQ(std::string("=+-@").find(csv.out[at]), std::string::npos) << csv.out.substr(at, 30);
  }
  for (bool json : {false, true}) {
    const std::string to = Folder(json ? "json" : "csv");
    RoundTrip(Folder("a"), to, json);
    ExpectSameFiles(Folder("a"), to);
  }
}

TEST_F(CommandsTest, ImportChecksAndWorksOutEveryRowAsTheFormDoes) {
  // A, B and the velocities in the input are not taken: they are worked out.
  const std::string text =
      "NAME,A,B,V24,PEAK,M,CHARGE,DIAM,FRICTION,VEL,X,CASELENGTH,SEAT_DEPTH\r\n"
      ".308 150,1,2,3,52.0,150,44.0,0.308,0,2800,24.0,2.0,0.3\r\n"
      "no curve,0,0,0,52.0,150,44.0,0.308,0,2800,2.0,9.0,0.3\r\n";
  // Neither new nor new/deeper exists yet, so the import has to make both. The second load has no
  // solution, which earns a note and not a refusal: it is stored with A and B at zero and still
  // counts among the 2 rows.
  const Outcome o = Import(text, Folder("new/deeper"));
  ASSERT_EQ(o.code, kExitOk) << o.err;
  EXPECT_TRUE(Holds(o.out, "in.csv:3: note: the load has no solution"));
  EXPECT_TRUE(Holds(o.out, "2 rows imported into " + Folder("new/deeper") + " (2 new, 0 replaced)"));
  const Outcome e = Export(Folder("new/deeper"), true);
  EXPECT_TRUE(Holds(e.out, "\"NAME\":\".308 150\",\"PEAK\":52.0,"));
  EXPECT_TRUE(Holds(e.out, "\"A\":3271,\"B\":3.75,"));
  EXPECT_TRUE(Holds(e.out, "\"V24\":2800,"));
  EXPECT_TRUE(Holds(e.out, "\"NAME\":\"no curve\",\"PEAK\":52.0,\"M\":150,\"CHARGE\":44.0,"
                               "\"DIAM\":0.308,\"FRICTION\":0,\"VEL\":2800,\"X\":2.0,"
                               "\"CASELENGTH\":9.0,\"SEAT_DEPTH\":0.3,\"A\":0,\"B\":0.00,"));
}

TEST_F(CommandsTest, BadInputIsRefusedByLineAndNothingIsWritten) {
  MakeSet(Folder("a"), {TypicalLoad("TAKEN")});
  const std::string good = ".308 150,52.0,150,44.0,0.308,0,2800,24.0,2.0,0.3\n";
  struct Case {
    std::string input;
    const char* message;
  };
  // One byte over the limit, the shortest record that has to be refused for its length.
  const std::string big(kMaxRecordBytes + 1, 'x');
  const Case cases[] = {
      {kHeader + good + "a,1,2\n", "in.csv:3: the row has 3 fields, the header line names 10"},
      {kHeader + "\"open,52.0\n" + good, "in.csv:2: a quoted field is still open"},
      {kHeader + "x,5x,150,44.0,0.308,0,2800,24.0,2.0,0.3\n", "in.csv:2: PEAK \"5x\" is not a number"},
      {kHeader + "x,1000,150,44.0,0.308,0,2800,24.0,2.0,0.3\n", "does not fit its field"},
      {kHeader + "123456789012345678901,52,150,44,0.308,0,2800,24,2,0.3\n",
       "in.csv:2: NAME is 21 characters long"},
      {kHeader + "a\x01z,52,150,44,0.308,0,2800,24,2,0.3\n", "NAME holds a control character"},
      {kHeader + "a\xC3z,52,150,44,0.308,0,2800,24,2,0.3\n", "in.csv:2: NAME is not UTF-8"},
      {kHeader + "\xE4\xB8\xAD,52,150,44,0.308,0,2800,24,2,0.3\n", "which code page 437 does not have"},
      {kHeader + "TAKEN,52,150,44,0.308,0,2800,24,2,0.3\n", "in.csv:2: the name \"TAKEN\" is already in the data file"},
      {kHeader + good + good, "in.csv:3: the name \".308 150\" is already on line 2"},
      {kHeader + "x,0,150,44,0.308,0,0,24,2,0.3\n", "in.csv:2: enter non-zero peak pressure; enter measured velocity"},
      {kHeader + "x\ry,52,150,44,0.308,0,2800,24,2,0.3\n", "in.csv:2: a carriage return without a line feed"},
      {kHeader + big + "\n" + good, "in.csv:2: the record is longer than 65536 bytes"},
      {"", "in.csv: the file is empty"},
      {"\n\n  \n", "in.csv: the file is empty"},
      {"\xFF\xFEN\0A\0", "in.csv: the file is UTF-16 text"},
      {"NAME,PEAK,FOO\n", "the header line names a column \"FOO\" that no variable has"},
      {"NAME,PEAK,M,CHARGE,DIAM\n", "the header line lacks the columns FRICTION VEL X CASELENGTH SEAT_DEPTH"},
      {"NAME,PEAK,name\n", "the header line names NAME twice"},
      {"{\"NAME\":\"x\"}\n", "in.csv:1: PEAK is missing; M is missing"},
      {"{\"NAME\":\"x\",\"PEAK\":\"52\"}\n", "in.csv:1: PEAK is not a number"},
      {"{\"NAME\":\"x\",\"BOGUS\":1}\n", "in.csv:1: the member \"BOGUS\" is no variable"},
      {"{\"NAME\":\"x\",\"NAME\":\"y\"}\n", "in.csv:1: the member NAME stands twice"},
      {"{\"NAME\":\"x\"\n", "in.csv:1: ',' or '}' was expected"},
  };
  const std::string before_a = Snapshot(Folder("a"));
  for (const Case& c : cases) {
    // Only the set that has the name refuses it.
    const bool only_a = std::string(c.message).find("TAKEN") != std::string::npos;
    // Each input is tried on a set that exists and on a folder that does not, because a refusal
    // must neither change the first nor create the second.
    for (const std::string& folder : {Folder("a"), Folder("fresh")}) {
      if (only_a && folder == Folder("fresh")) continue;
      const Outcome o = Import(c.input, folder);
      EXPECT_EQ(o.code, kExitFailed) << c.message;
      EXPECT_TRUE(Holds(o.err, c.message));
      EXPECT_TRUE(Holds(o.err, "nothing was imported"));
    }
    EXPECT_EQ(Snapshot(Folder("a")), before_a) << c.message;
    EXPECT_FALSE(Exists(Folder("fresh"))) << c.message;
    // Clears away what a failed case may have left, so that the next case starts without the
    // folder again.
    std::filesystem::remove_all(Folder("fresh"));
  }
}

TEST_F(CommandsTest, LineEndsAndAByteOrderMarkAreRead) {
  const std::string good = ".308 150,52.0,150,44.0,0.308,0,2800,24.0,2.0,0.3";
  for (const std::string& text :
       {std::string(kHeader) + good + "\n", "\xEF\xBB\xBF" + std::string(kHeader) + good,
        "NAME,PEAK,M,CHARGE,DIAM,FRICTION,VEL,X,CASELENGTH,SEAT_DEPTH\r\n" + good + "\r\n"}) {
    // Without this the second text would be refused, because its name would already be in the data
    // file.
    std::filesystem::remove_all(Folder("b"));
    const Outcome o = Import(text, Folder("b"));
    EXPECT_EQ(o.code, kExitOk) << o.err;
    EXPECT_EQ(RecordsInKeyOrder(Folder("b")).size(), 1u);
  }
}

TEST_F(CommandsTest, SkipBadImportsTheRestAndReplaceTakesTheNamedRecord) {
  MakeSet(Folder("a"), {TypicalLoad("KEEP"), TypicalLoad("SWAP")});
  const std::string text = std::string(kHeader) +
                           "NEW,52.0,150,44.0,0.308,0,2800,24.0,2.0,0.3\n"
                           "BAD,0,150,44.0,0.308,0,2800,24.0,2.0,0.3\n"
                           "SWAP,60.0,150,44.0,0.308,0,2800,24.0,2.0,0.3\n";
  Outcome o = Import(text, Folder("a"), ImportOptions{true, false});
  EXPECT_EQ(o.code, kExitOk) << o.err;
  EXPECT_TRUE(Holds(o.err, "in.csv:3: enter non-zero peak pressure"));
  EXPECT_TRUE(Holds(o.err, "in.csv:4: the name \"SWAP\" is already in the data file"));
  EXPECT_TRUE(Holds(o.out, "1 row imported into " + Folder("a") + " (1 new, 0 replaced), 2 refused"));
  // NEW is in the set since the first run, so it is now replaced along with SWAP: 0 new, 2
  // replaced, and only BAD refused. The set stays at three records, KEEP, NEW and SWAP.
  o = Import(text, Folder("a"), ImportOptions{true, true});
  EXPECT_TRUE(Holds(o.out, "(0 new, 2 replaced), 1 refused"));
  const Outcome e = Export(Folder("a"));
  EXPECT_TRUE(Holds(e.out, "\r\nSWAP,60.0,"));
  EXPECT_EQ(RecordsInKeyOrder(Folder("a")).size(), 3u);
  EXPECT_EQ(Verify(Folder("a")).code, kExitOk);
}

// An input that never ends in a line or goes on past the row limit is refused without
// being held.
class EndlessSource : public ByteSource {
 public:
  EndlessSource(std::string head, std::string repeat, int64_t bytes)
      : head_(std::move(head)), repeat_(std::move(repeat)), left_(bytes) {}
  // Hands out the head once, then the repeat text over and over until the byte budget is used up,
  // and after that reports 0 bytes, which is the end of input. With a head of 3 bytes and the
  // repeat text ab, positions 3, 4 and 5 give a, b, a. The repeat text must not be empty, because
  // its length is the divisor.
  int Read(char* buffer, size_t size, size_t* got) override {
    size_t n = 0;
    while (n < size && left_ > 0) {
      const std::string& from = sent_ < head_.size() ? head_ : repeat_;
      const size_t at = sent_ < head_.size() ? sent_ : (sent_ - head_.size()) % repeat_.size();
      buffer[n++] = from[at];
      ++sent_;
      --left_;
    }
    *got = n;
    return 0;
  }
  // Tells how far the reader got, which shows whether it stopped early.
  int64_t sent() const { return static_cast<int64_t>(sent_); }

 private:
  std::string head_, repeat_;
  size_t sent_ = 0;
  int64_t left_;
};

TEST_F(CommandsTest, AHundredMegabyteInputIsRefusedInBoundedMemory) {
  constexpr int64_t kHundredMb = 100 << 20;
  EndlessSource one_line(kHeader, "x", kHundredMb);
  Outcome o = ImportFrom(one_line, Folder("a"));
  EXPECT_EQ(o.code, kExitFailed);
  EXPECT_TRUE(Holds(o.err, "in.csv:2: the record is longer than 65536 bytes"));
  // Rows without end: refused at the limit, long before the end of the input.
  EndlessSource rows(kHeader, "x,52,150,44,0.308,0,2800,24,2,0.3\n", kHundredMb);
  o = ImportFrom(rows, Folder("a"));
  EXPECT_EQ(o.code, kExitFailed);
  EXPECT_TRUE(Holds(o.err, "holds more than 200000 rows"));
  // A row is 34 bytes, so 200000 rows are about 6.8 million bytes, well under the quarter of about
  // 26 million. The rows all bear the name x, so reading has to go on past repeated names for the
  // row limit to be reached.
  EXPECT_LT(rows.sent(), kHundredMb / 4);
  EXPECT_FALSE(Exists(Folder("a")));
}

TEST_F(CommandsTest, VerifyNamesEachDamageAndRebuildMendsTheIndex) {
  std::vector<Load> loads = ShuffledLoads(60, 5);
  // Copied after the shuffle, so record n is the same load in both sets apart from its name. The
  // foreign index is therefore sound in itself and has the right number of keys; only comparing a
  // key with the NAME of its record shows the damage.
  std::vector<Load> others = loads;
  for (Load& l : others) l.name = "OTHER " + l.name;
  MakeSet(Folder("other"), others);
  struct Damage {
    const char* what;
    std::function<void(const std::string& folder)> apply;
    const char* named;
  };
  const int page = engine::PageSize(20);
  const Damage damages[] = {
      {"a broken page",
       [&](const std::string& f) {
         std::string k1 = ReadBytes(f + "/TARNO1.K1");
         // Page n starts at n times the page size, and the first byte of a page is its item count.
         // The count of page 2 becomes 200, more than a page can hold.
         k1[static_cast<size_t>(2 * page)] = static_cast<char>(200);
         WriteBytes(f + "/TARNO1.K1", k1);
       },
       "page 2 (child of page 3) holds 200 items"},
      {"a lost key",
       [&](const std::string& f) {
         OpenSet(f);
         std::string key = loads[10].name;
         key.resize(20, ' ');
         char buffer[ballistics::kKeyBufferChars + 1] = {};
         key.copy(buffer, 20);
         int32_t ref = 0;
         // Takes the key away but leaves the record in use, unlike DeleteLoad, which also deletes
         // the record. Place 10 in the list was added eleventh, hence record 11 in the message.
         engine::RemoveKey(*ballistics::IndexOf(1, 1), &ref, buffer);
         ballistics::CommitFileSet();
         ballistics::CloseFileSet();
       },
       "record 11 has no key"},
      {"an index from another set",
       [&](const std::string& f) {
         std::filesystem::copy_file(Folder("other") + "/TARNO1.K1", f + "/TARNO1.K1",
                                    std::filesystem::copy_options::overwrite_existing);
       },
       ", whose NAME is \""},
  };
  for (const Damage& d : damages) {
    const std::string f = Folder("set");
    std::filesystem::remove_all(f);
    MakeSet(f, loads);
    d.apply(f);
    // Taken after the damage, so the later comparison shows that verify and rebuild-index leave
    // the data file alone, including in the lost-key case.
    const std::string data_before = ReadBytes(f + "/TARNO1.DAT");
    Outcome v = Verify(f);
    EXPECT_EQ(v.code, kExitFailed) << d.what;
    EXPECT_TRUE(Holds(v.out, d.named)) << d.what;
    EXPECT_TRUE(Holds(v.out, "damaged: ")) << d.what;
    const Outcome r = Rebuild(f);
    EXPECT_EQ(r.code, kExitOk) << d.what << r.err;
    EXPECT_TRUE(Holds(r.out, "60 keys")) << d.what;
    v = Verify(f);
    EXPECT_EQ(v.code, kExitOk) << d.what << v.out;
    EXPECT_EQ(ReadBytes(f + "/TARNO1.DAT"), data_before) << d.what;
    EXPECT_FALSE(Exists(f + "/TARNO1.K1.NEW"));
    // Every record can be found by its name again.
    OpenSet(f);
    // Looks up all 60 names through the engine's own search, which follows the page structure and
    // so tests more than the key count does. Keys are padded with blanks to 20 characters, as they
    // were when inserted.
    for (const Load& l : loads) {
      std::string key = l.name;
      key.resize(20, ' ');
      char buffer[ballistics::kKeyBufferChars + 1] = {};
      key.copy(buffer, 20);
      int32_t ref = 0;
      engine::FindExactKey(*ballistics::IndexOf(1, 1), &ref, buffer);
      EXPECT_TRUE(engine::EngineOk()) << d.what << ": " << l.name;
    }
    ballistics::CloseFileSet();
  }
}

TEST_F(CommandsTest, DamagedRecordsAreNamedAndLeftOutOfTheNewIndexButKept) {
  MakeSet(Folder("a"), {TypicalLoad("ONE"), TypicalLoad("TWO"), TypicalLoad("THREE"),
                        TypicalLoad("FOUR")});
  std::string dat = ReadBytes(Folder("a") + "/TARNO1.DAT");
  const size_t record = ballistics::kRecordLength;
  // Record n starts at n times the record length, and its first four bytes are the status field,
  // low byte first. Setting that byte to 77 makes the record neither in use nor part of the free
  // chain.
  dat[2 * record] = 77;                                                 // record 2's status field
  dat[3 * record + ballistics::VarEntry(ballistics::kVarName).offset] = '\x07';  // a bell in THREE
  const size_t name = ballistics::VarEntry(ballistics::kVarName).offset;
  // The blank overwrites the last letter of FOUR, so the stored name is exactly ONE. The index
  // still holds the key FOUR for this record, which is what verify reports.
  dat.replace(4 * record + name, 4, "ONE ");  // FOUR renamed ONE behind the index's back
  const size_t peak = ballistics::VarEntry(ballistics::kVarPeak).offset;
  dat.replace(1 * record + peak, 5, "  abc");
  WriteBytes(Folder("a") + "/TARNO1.DAT", dat);
  const Outcome v = Verify(Folder("a"));
  EXPECT_EQ(v.code, kExitFailed);
  for (const char* named : {"data record 2 is in use but its status field holds 77",
                            "record 3: NAME holds a control character",
                            "record 1: PEAK holds \"  abc\", which the form shows as ERR",
                            "the key \"FOUR\" refers to record 4, whose NAME is \"ONE\""}) {
    EXPECT_TRUE(Holds(v.out, named));
  }
  // Record 1 keeps its key because only its PEAK is bad. Records are taken in number order, so
  // record 1 claims the name ONE and record 4 is the one left out, which makes 1 key and 3 records
  // without one.
  const Outcome r = Rebuild(Folder("a"));
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_TRUE(Holds(r.out, "record 2 left out: its status field holds 77 but it is not on "
                               "the free chain\nrecord 3 left out: its NAME holds a control "
                               "character\nrecord 4 left out: its NAME \"ONE\" is already the key "
                               "of record 1\n"));
  EXPECT_TRUE(Holds(r.out, "1 key, 3 records left out of it (they stay in the data file)"));
  EXPECT_EQ(ReadBytes(Folder("a") + "/TARNO1.DAT"), dat);
  // The data file keeps them, and the export still writes the readable ones.
  const Outcome e = Export(Folder("a"));
  EXPECT_TRUE(Holds(e.out, "\r\nONE,abc,"));
  EXPECT_TRUE(Holds(e.out, "\r\n\xE2\x80\xA2" "HREE,"));  // the bell shows as its glyph •
}

TEST_F(CommandsTest, AJournalLeftBehindIsRecoveredAndNamed) {
  MakeSet(Folder("a"), ShuffledLoads(5, 1));
  const std::string data = Folder("a") + "/TARNO1.DAT";
  // The second stretch of 269 bytes is record 1. The loads made here have peaks from 50 to 54, so
  // 99.9 can appear in an export only if the journal was applied.
  std::string record = ReadBytes(data).substr(ballistics::kRecordLength, ballistics::kRecordLength);
  record.replace(ballistics::VarEntry(ballistics::kVarPeak).offset, 5, " 99.9");
  engine::JournalCommit commit;
  engine::JournalFile file;
  ASSERT_TRUE(engine::DescribeJournalFile(data, &file));
  // The journal is built by hand as the commit that follows the data file's present state: one
  // more than its sequence, with one region that rewrites the whole of record 1.
  commit.sequence = file.before.sequence + 1;
  commit.files = {file};
  commit.regions = {{"TARNO1.DAT", ballistics::kRecordLength,
                     std::vector<uint8_t>(record.begin(), record.end())}};
  engine::Journal log;
  log.salt = 1;
  log.commits = {commit};
  const std::string journal = engine::EncodeJournal(log);
  // Half written: discarded, the files as they were.
  WriteBytes(Folder("a") + "/FTJOURNL.JNL", journal.substr(0, journal.size() / 2));
  Outcome v = Verify(Folder("a"));
  EXPECT_EQ(v.code, kExitOk) << v.out;
  EXPECT_TRUE(Holds(v.out, "a journal left half-written by a command that was stopped before "
                               "it committed was discarded"));
  EXPECT_EQ(Export(Folder("a")).out.find("99.9"), std::string::npos);
  // Whole: applied.
  WriteBytes(Folder("a") + "/FTJOURNL.JNL", journal);
  v = Verify(Folder("a"));
  EXPECT_EQ(v.code, kExitOk) << v.out;
  EXPECT_TRUE(Holds(v.out, "was applied (1 records written again)"));
  EXPECT_TRUE(Holds(Export(Folder("a")).out, ",99.9,"));
}

TEST_F(CommandsTest, FoldersThatCannotBeUsedAreRefusedWithTwo) {
  MakeSet(Folder("a"), {TypicalLoad("ONE")});
  WriteBytes(Folder("file"), "not a folder");
  std::filesystem::create_directories(Folder("empty"));
  struct Case {
    std::string folder;
    const char* message;
  };
  const Case cases[] = {
      {Folder("missing"), " does not exist"},
      {Folder("file"), " is not a folder"},
      {Folder("empty"), " holds no data file TARNO1.DAT"},
      {Folder("a") + "/with blank", "has a blank in its name"},
  };
  for (const Case& c : cases) {
    // The four outcomes are made in the order written before the loop body runs. The folder with a
    // blank in its name does not exist either, but the message has to name the blank.
    for (const Outcome& o : {Verify(c.folder), Info(c.folder), Export(c.folder), Rebuild(c.folder)}) {
      EXPECT_EQ(o.code, kExitUnusable) << c.folder;
      EXPECT_TRUE(Holds(o.err, c.message)) << c.folder;
    }
  }
  // An import makes a missing folder but not over a file.
  const Outcome o = Import(std::string(kHeader), Folder("file"));
  EXPECT_EQ(o.code, kExitUnusable);
  EXPECT_TRUE(Holds(o.err, " is not a folder"));
}

TEST_F(CommandsTest, InfoGivesTheFiguresAndTheSettingsInForce) {
  UseCountry("2,.:");
  MakeSet(Folder("a"), ShuffledLoads(40, 2));
  DeleteLoad(Folder("a"), "LOAD 1003");
  const Outcome o = Info(Folder("a"));
  EXPECT_EQ(o.code, kExitOk) << o.err;
  // The figures follow from the set: 40 loads and the header record make 41, times 269 is 11029
  // bytes, and one deletion leaves 39 in use. The index has 3 pages of keys and its header page, 4
  // times 1049, which is 4196. The settings are the built-in ones because StartModules points to a
  // settings file that does not exist.
  for (const char* line :
       {"data file        TARNO1.DAT: 41 records of 269 bytes (11029 bytes), 39 in use, 1 on the free chain\n",
        "index            TARNO1.K1: 39 keys on 3 pages, depth 2; 4 pages of 1049 bytes (4196 bytes), 0 on the free chain\n",
        "state            sound\n",
        "country          decimal \",\", thousands \".\", time \":\", dates year/month/day (from FTCOUNTRY)\n",
        "settings         menu layout 0, screen saver after 150 s (built in)\n"}) {
    EXPECT_TRUE(Holds(o.out, line));
  }
}

TEST_F(CommandsTest, AFatalEngineErrorEndsTheRunWithOneAndTheFilesKeepTheirLastCommit) {
  MakeSet(Folder("a"), {TypicalLoad("ONE")});
  // An index whose page size is another key length's: the engine's open stops the program.
  std::string k1 = ReadBytes(Folder("a") + "/TARNO1.K1");
  // The four bytes at offset 16 of the index header hold its page size. This set's keys are 20
  // characters long, so the size for 10 makes the open fail. The engine then ends the program, and
  // RunCommand turns that exit into an outcome whose err includes the screen text.
  engine::EncodeInt32(reinterpret_cast<uint8_t*>(k1.data()) + 16, engine::PageSize(10));
  WriteBytes(Folder("a") + "/TARNO1.K1", k1);
  const std::string before = Snapshot(Folder("a"));
  const Outcome o = Import(std::string(kHeader) + "TWO,52,150,44,0.308,0,2800,24,2,0.3\n", Folder("a"));
  EXPECT_EQ(o.code, kExitFailed);
  EXPECT_TRUE(Holds(o.err, "Database I/O Fatal Error generated at  1004"));
  EXPECT_TRUE(Holds(o.err, "Index File created with different key or page size"));
  // The error report is removed from the set's folder and from the working directory, so that the
  // snapshot compares the set's own files. Removing a file that is not there is no error.
  std::filesystem::remove(Folder("a") + "/FTIOERR.OR");
  std::filesystem::remove("FTIOERR.OR");
  EXPECT_EQ(Snapshot(Folder("a")), before);
}

}  // namespace
}  // namespace tarno::admin
