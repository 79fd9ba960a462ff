// The record commands: browsing, add with the form's checks, the duplicate-key recovery,
// copy, edit, delete with its confirmation, Find with and without an exact match, the
// commands refused on an empty file, the file cycling, and records from elsewhere. The
// verifier checks data and index after every command that changed them.
#include "ballistics/record_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ballistics/record_layout.h"
#include "ballistics/record_list.h"
#include "tests/ballistics/app_test_env.h"
#include "tests/ballistics/curve_check.h"

namespace tarno::ballistics {
namespace {

namespace key = platform::key;

// The title of the top window at each key the program read.
std::vector<std::string> g_tops;
// Run installs this as the key hook. It notes the title before passing on to the standard reader,
// so g_tops gets one entry for each key asked for, in order, with an empty string where no window
// was open.
screen::KeyCode RecordingGetKey() {
  const screen::TextWindow* w = screen::TopWindow();
  g_tops.push_back(w != nullptr ? w->title : "");
  return screen::StandardGetKey();
}

// Builds the keys that fill the whole form and accept it with F10. The values must stay those of
// Load308(), since the add test compares the computed A with that load. The second <Enter> after
// the diameter passes over one field, leaving it as it is.
std::string TypeLoad(const std::string& name) {
  return "\"" + name +
         "\" <Enter> \"62.0\" <Enter> \"168\" <Enter> \"44.0\" <Enter> \"0.308\" <Enter> <Enter>"
         " \"2650\" <Enter> \"24.0\" <Enter> \"2.0\" <Enter> \"0.3\" <F10>";
}

class RecordCommandsTest : public AppTest {
 protected:
  // The files are open but empty after this, so a test adds the records it needs itself.
  void SetUp() override {
    AppTest::SetUp();
    LoadForms();
    OpenFiles();
  }
  // Runs one command against a script of keys. The titles are cleared first and the recording hook
  // is in place only during the command, so ListWasShown() speaks of the latest Run alone.
  void Run(int procedure, const std::string& keys) {
    Keys(keys + " <wait 1>",
         std::getenv("TARNO_DEBUG_SCREENS") ? std::getenv("TARNO_DEBUG_SCREENS") : "");
    g_tops.clear();
    screen::KeyHooks().get_key = RecordingGetKey;
    RunRecordCommand(procedure);
    screen::KeyHooks().get_key = screen::StandardGetKey;
  }
  // Sees the list only if a key was read while it was the top window.
  bool ListWasShown() const {
    for (const std::string& t : g_tops) {
      if (t == kListTitle) return true;
    }
    return false;
  }
  // Counts records in the data file without looking at the index. Checked beside KeysInOrder(), it
  // shows up a record left without a key or a key left without its record.
  int32_t Used() { return engine::UsedRecordCount(*FileStateOf(1).data); }
};

TEST_F(RecordCommandsTest, AddTypesALoadAndStoresRecordAndKey) {
  Run(kProcAdd, TypeLoad("308 WIN"));
  EXPECT_EQ(Used(), 1);
  EXPECT_EQ(KeysInOrder(), "308 WIN");
  EXPECT_EQ(CurrentName(), "308 WIN");
  EXPECT_EQ(VarText(kVarA), Independent(Load308()).a);
  EXPECT_TRUE(FileStateOf(1).has_record);
  ExpectFilesSound();
  // The stored record holds the computed values too.
  ClearRecordVariables();
  // The variables have just been cleared, so the velocity below can come only from the stored
  // record. 24 in is the barrel length typed with 2650 ft/s, so the curve gives that figure back
  // there.
  LoadCurrentRecord(1);
  EXPECT_EQ(VarText(VelocityVar(24)), " 2650");
}

TEST_F(RecordCommandsTest, EscDuringAddKeepsThePreviousRecord) {
  AddRaw("JONES");
  GoFirst();
  // <Enter> leaves NAME before the Esc, so a name already typed must also give way to the previous
  // record.
  Run(kProcAdd, "\"SMITH\" <Enter> <Esc>");
  EXPECT_EQ(Used(), 1);
  EXPECT_EQ(CurrentName(), "JONES");
  ExpectFilesSound();
}

TEST_F(RecordCommandsTest, DuplicateNameAfterAddIsReEditedOrAbandonedWithEsc) {
  AddRaw("SMITH");
  GoFirst();
  // The duplicate, its message, then Esc in the re-edit: the half-added record goes.
  Run(kProcAdd, TypeLoad("SMITH") + " <wait 5> <Esc>");
  EXPECT_EQ(Tones(897), 1);
  EXPECT_EQ(Used(), 1);
  EXPECT_EQ(KeysInOrder(), "SMITH");
  EXPECT_EQ(CurrentName(), "SMITH");
  ExpectFilesSound();
  // The same, renamed in the re-edit: both stored.
  Run(kProcAdd, TypeLoad("SMITH") + " <wait 5> <Home> \"SMYTHE\" <F10>");
  EXPECT_EQ(Used(), 2);
  EXPECT_EQ(KeysInOrder(), "SMITH,SMYTHE");
  EXPECT_EQ(CurrentName(), "SMYTHE");
  ExpectFilesSound();
}

TEST_F(RecordCommandsTest, CopyIsRefusedAsDuplicateUntilTheNameChanges) {
  AddRaw("SMITH", 50.0);
  GoFirst();
  // Ctrl-C copies the fields; changing only PEAK is refused.
  Run(kProcCopy, "<Down> \"55.0\" <F10> <wait 5> \"SMITH2\" <F10>");
  // One refusal only: the first F10 still carries SMITH. SMITH2 is then typed without moving the
  // cursor, so the re-edit has to start in NAME, and the 55.0 entered before the refusal has to
  // survive it.
  EXPECT_EQ(Tones(897), 1);
  EXPECT_EQ(KeysInOrder(), "SMITH,SMITH2");
  EXPECT_EQ(CurrentName(), "SMITH2");
  EXPECT_EQ(VarText(kVarPeak), " 55.0");
  ExpectFilesSound();
}

TEST_F(RecordCommandsTest, EditRenamesTheKeyAndRefusesAnExistingName) {
  AddRaw("ADAMS");
  AddRaw("BAKER");
  GoFirst();
  // ADAMS becomes CLARK and so moves behind BAKER: the old key must go and the new one be inserted
  // at its own place in the order.
  Run(kProcEdit, "\"CLARK\" <F10>");
  EXPECT_EQ(KeysInOrder(), "BAKER,CLARK");
  EXPECT_EQ(CurrentName(), "CLARK");
  ExpectFilesSound();
  // Renaming to an existing name: message, NAME again; Esc keeps the record unchanged.
  Run(kProcEdit, "\"BAKER\" <F10> <wait 5> <Esc>");
  EXPECT_EQ(Tones(897), 1);
  EXPECT_EQ(KeysInOrder(), "BAKER,CLARK");
  EXPECT_EQ(CurrentName(), "CLARK");
  ExpectFilesSound();
}

TEST_F(RecordCommandsTest, DeleteAsksUntilYOrEscAndMakesTheNeighbourCurrent) {
  AddRaw("ADAMS");
  AddRaw("BAKER");
  AddRaw("CLARK");
  GoLast();
  Run(kProcDelete, "\"N\" <Esc>");
  EXPECT_EQ(Used(), 3) << "N is no answer, Esc keeps the record";
  // The x is passed over like the N above, and a small y is accepted as well as a capital one.
  Run(kProcDelete, "\"x\" \"y\"");
  EXPECT_EQ(KeysInOrder(), "ADAMS,BAKER");
  EXPECT_EQ(CurrentName(), "BAKER") << "the record before it";
  ExpectFilesSound();
  GoFirst();
  // The first record has none before it, so the one after it becomes current.
  Run(kProcDelete, "\"Y\"");
  EXPECT_EQ(KeysInOrder(), "BAKER");
  EXPECT_EQ(CurrentName(), "BAKER") << "the new first record";
  Run(kProcDelete, "\"Y\"");
  EXPECT_EQ(Used(), 0);
  // With the last record gone there is no current one, and NAME is blanked to its full 20
  // characters.
  EXPECT_FALSE(FileStateOf(1).has_record);
  EXPECT_EQ(VarText(kVarName), std::string(20, ' '));
  ExpectFilesSound();
}

TEST_F(RecordCommandsTest, NextOnTheLastRecordOnlySoundsTheShortTone) {
  AddRaw("ADAMS");
  AddRaw("BAKER");
  AddRaw("CLARK");
  GoFirst();
  Run(kProcNext, "");
  EXPECT_EQ(CurrentName(), "BAKER");
  Run(kProcLast, "");
  EXPECT_EQ(CurrentName(), "CLARK");
  Run(kProcNext, "");
  EXPECT_EQ(Tones(200), 1);
  EXPECT_EQ(CurrentName(), "CLARK");
  Run(kProcPrevious, "");
  EXPECT_EQ(CurrentName(), "BAKER");
  Run(kProcFirst, "");
  Run(kProcPrevious, "");
  EXPECT_EQ(Tones(200), 1);
  EXPECT_EQ(CurrentName(), "ADAMS");
  // The refused Previous must not have moved the index position off ADAMS, or this step would not
  // arrive at BAKER.
  Run(kProcNext, "");
  EXPECT_EQ(CurrentName(), "BAKER");
}

TEST_F(RecordCommandsTest, FindGoesStraightToASingleMatchOrOpensTheList) {
  struct Case {
    std::vector<std::string> names;
    std::string keys;
    bool list;
    bool message;
    std::string picked;
  };
  // Two names beginning with SM open the list on the first, SMITH; a single one is taken without
  // the list. With no match the tone sounds and the list opens on the next name in order, TAYLOR,
  // or on the last, BAKER, when none follows. An empty search opens the list on JONES, although
  // SMITH was current. Esc leaves the current record alone.
  const Case cases[] = {
      {{"JONES", "SMITH", "SMYTHE"}, "\"SM\" <Enter> <wait 1> <Enter>", true, false, "SMITH"},
      {{"JONES", "SMITH"}, "\"SM\" <Enter>", false, false, "SMITH"},
      {{"ADAMS", "TAYLOR"}, "\"SM\" <Enter> <wait 5> <Enter>", true, true, "TAYLOR"},
      {{"ADAMS", "BAKER"}, "\"SM\" <Enter> <wait 5> <Enter>", true, true, "BAKER"},
      {{"JONES", "SMITH"}, "<Enter> <wait 1> <Enter>", true, false, "JONES"},
      {{"JONES", "SMITH"}, "\"SM\" <Esc>", false, false, "SMITH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys + " among " + c.names.front());
    // The set is closed before its data and index files are deleted together, so that each case
    // reopens to empty files.
    CloseFileSet();
    ASSERT_EQ(fs_.Delete("TARNO1.DAT"), 0);
    ASSERT_EQ(fs_.Delete("TARNO1.K1"), 0);
    OpenFiles();
    for (const std::string& n : c.names) AddRaw(n);
    GoLast();
    Run(kProcFind, c.keys);
    EXPECT_EQ(ListWasShown(), c.list);
    EXPECT_EQ(Tones(200), c.message ? 1 : 0);
    EXPECT_EQ(CurrentName(), c.picked);
  }
}

TEST_F(RecordCommandsTest, CommandsNeedingARecordOnlyToneOnAnEmptyFile) {
  // Add is left out because it works on an empty file.
  for (int p : {kProcNext, kProcPrevious, kProcFind, kProcFirst, kProcLast, kProcEdit, kProcCopy,
                kProcDelete}) {
    Run(p, "");
    EXPECT_EQ(Tones(200), 1) << "procedure " << p;
  }
  EXPECT_EQ(Used(), 0);
  EXPECT_FALSE(fieldedit::EditExitKey() == key::kF10);
}

TEST_F(RecordCommandsTest, FileCyclingWithOneFile) {
  AddRaw("ADAMS");
  GoFirst();
  Run(kProcNextFile, "");
  EXPECT_EQ(Tones(200), 1);
  Run(kProcPreviousFile, "");
  EXPECT_EQ(Tones(200), 1);
  // The tone count expected here is 0 after the two single tones above: counts do not add up from
  // one run to the next.
  Run(101, "");
  EXPECT_EQ(Tones(200), 0) << "selecting file 1 is procedure 10 without the tone";
  Run(116, "");
  EXPECT_EQ(Tones(200), 0);
  Run(99, "");
  EXPECT_EQ(Tones(200), 0);
  EXPECT_EQ(GetRecordState().current_file, 1);
  EXPECT_EQ(CurrentName(), "ADAMS");
}

TEST_F(RecordCommandsTest, RecordFromElsewhereShowsErrAndIsNotWrittenUnlessChanged) {
  // Control bytes in NAME, a numeric field that is no number, a link that is not 0.
  AddRaw("BAD\x01\x02NAME");
  uint8_t* rec = RecordBuffer();
  // Exactly five bytes, without the terminating zero, which would spill into what follows the
  // field.
  std::memcpy(VarEntry(kVarPeak).storage, "abcde", 5);
  rec[0] = 7;
  // Written straight through the engine, past the form's checks, and over the same record number,
  // so the index entry still leads to it.
  engine::WriteRecord(*FileStateOf(1).data, FileStateOf(1).current_record, rec);
  CommitFileSet();
  const std::string before = ReadWholeFile("TARNO1.DAT");
  GoFirst();
  EXPECT_NE(BuildListLine('D', 1, 1).find("ERR"), std::string::npos) << "in the list";
  EXPECT_TRUE(app::ScreenShows("abcde")) << "the form shows a numeric field as stored";
  // Both edits only walk through fields and leave with Esc. Passing over the bad field must not
  // reformat it, which the comparison with the earlier file image would show.
  Run(kProcEdit, "<Enter> <Enter> <Esc>");
  Run(kProcEdit, "<Enter> <Down> <Up> <Up> <Esc>");
  CalculateVelocities();
  EXPECT_EQ(VarText(kVarA), "    0") << "no NaN from text that is no number";
  CommitFileSet();
  EXPECT_EQ(ReadWholeFile("TARNO1.DAT"), before) << "nothing written";
  // The list and Find still work on it.
  Run(kProcFind, "<Enter> <wait 1> <Enter>");
  EXPECT_TRUE(ListWasShown());
  EXPECT_EQ(VarText(kVarName).substr(0, 3), "BAD");
}

TEST_F(RecordCommandsTest, IndexEntryPastTheEndIsAMismatchNotACrash) {
  AddRaw("ADAMS");
  char buf[kKeyBufferChars + 1] = "ZULU";
  // The file holds one record, so 500 points far beyond its end. ZULU sorts after ADAMS, which
  // makes Last land on the bad entry.
  engine::InsertKey(*FileStateOf(1).indexes[0], 500, buf);
  Run(kProcLast, "<wait 5>");
  // Holds whether the command leaves no current record or stays on another one; what it rules out
  // is ZULU being shown as a real record.
  EXPECT_FALSE(FileStateOf(1).has_record && CurrentName() == "ZULU");
  // The good entry must still be reachable after the mismatch.
  Run(kProcFirst, "");
  EXPECT_EQ(CurrentName(), "ADAMS");
}

}  // namespace
}  // namespace tarno::ballistics
