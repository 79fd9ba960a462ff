// Fuzz target for a whole data folder: the data file, its index, the journal and the
// settings file FTATTR.SET mutated together, and the program run on them in this process
// (start-up, a few record commands, the quit) on the headless front end and the in-memory
// file system, then started once more on what the first run left.
//
// Input layout:
//   byte 0      bit 0: write the journal's length and checksum into it (as in
//               journal_recovery_fuzzer); bits 1-2: which key script the first run gets
//   then four files, TARNO1.DAT, TARNO1.K1, FTJOURNL.JNL, FTATTR.SET, each a 2-byte
//   little-endian length and its bytes (cut at the end of the input); the length 0xFFFF
//   means the file is missing
//
// The menu, window, help and manual files are the shipped ones, read once from the
// fuzzer's own folder. Whatever the files hold, the program must end (normally, with the
// start-up refusal or with a fatal stop), never crash, and never leave FTIOERR.OR empty.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/startup.h"
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/journal.h"
#include "fieldedit/parameter_file.h"
#include "platform/arguments.h"
#include "platform/exit.h"
#include "platform/front_end.h"
#include "platform/headless/headless_front_end.h"
#include "platform/headless/key_script.h"
#include "platform/testing/memory_file_system.h"
#include "tests/ballistics/reset_everything.h"

namespace {

using namespace tarno;

constexpr const char* kFolderFiles[] = {"TARNO1.DAT", "TARNO1.K1", engine::kJournalName,
                                        fieldedit::kParameterFileName};
constexpr const char* kShippedFiles[] = {"TARNO.MEN", "TARNO.FTW", "TARNO.FTH", "TARNO.MAN"};
constexpr uint16_t kMissing = 0xFFFF;

// A record as the operator types it: name, then the load's fields.
std::string AddKeys(const char* name) {
  return std::string("<Ins> \"") + name +
         "\" <Enter> \"62.0\" <Enter> \"168\" <Enter> \"44.0\" <Enter> \"0.308\" <Enter> "
         "<Enter> \"2650\" <Enter> \"24.0\" <Enter> \"2.0\" <Enter> \"0.3\" <F10> ";
}

// The first run's scripts: only the start and the quit, an add, a delete, and both with
// moves through the list. Every one ends in the quit question answered.
std::string FirstScript(int which) {
  switch (which) {
    case 0:
      return "<Esc> <Enter>";
    case 1:
      return AddKeys("FUZZ1") + "<Esc> <Enter>";
    case 2:
      return "<Home> <Del> \"Y\" <Esc> <Enter>";
    default:
      return "<End> <Up> " + AddKeys("FUZZ2") + "<Home> <Down> <Del> \"Y\" " + AddKeys("FUZZ3") +
             "<PgDn> <Esc> <Enter>";
  }
}

const std::vector<std::string>& ShippedFiles() {
  static const std::vector<std::string> files = [] {
    char exe[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string dir = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
    dir = dir.substr(0, dir.rfind('/') + 1);
    std::vector<std::string> out;
    for (const char* name : kShippedFiles) {
      std::ifstream in(dir + name, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "data_folder_fuzzer: %s%s is missing (build tarno_resources)\n",
                     dir.c_str(), name);
        std::abort();
      }
      out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
  }();
  return files;
}

// One whole run of the program with `keys`, as main runs it; the exit code.
int RunOnce(const std::string& keys) {
  ballistics::ResetEverything();
  platform::SetProgramArguments({"/fuzz/tarno"});
  platform::HeadlessOptions o;
  std::string error;
  if (!platform::ParseKeyScript(keys, &o.script, &error)) std::abort();
  platform::InstallFrontEnd(platform::MakeHeadlessFrontEnd(std::move(o)));
  try {
    platform::ExitProgram(app::RunProgram());
  } catch (const platform::ProgramExit& e) {
    return e.code;
  }
  return -1;
}

void Put(std::string& bytes, size_t at, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 18)) return 0;
  const std::vector<std::string>& shipped = ShippedFiles();
  platform::MemoryFileSystem fs;
  platform::FileSystem* previous = platform::SetFileSystem(&fs);
  for (size_t i = 0; i < shipped.size(); ++i) fs.SetContents(kShippedFiles[i], shipped[i]);
  size_t at = 1;
  for (const char* name : kFolderFiles) {
    if (size - at < 2) break;
    const uint16_t length = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
    at += 2;
    if (length == kMissing) continue;
    const size_t n = std::min<size_t>(length, size - at);
    std::string bytes(reinterpret_cast<const char*>(data + at), n);
    at += n;
    if (std::string(name) == engine::kJournalName && (data[0] & 1) != 0 &&
        bytes.size() >= engine::kJournalHeaderSize + 4) {
      Put(bytes, 16, bytes.size(), 8);
      const size_t body = bytes.size() - 4;
      Put(bytes, body, engine::Crc32(reinterpret_cast<const uint8_t*>(bytes.data()), body), 4);
    }
    fs.SetContents(name, bytes);
  }

  for (const std::string& keys : {FirstScript((data[0] >> 1) & 3), std::string("<Esc> <Enter>")}) {
    const int code = RunOnce(keys);
    if (code < 0) __builtin_trap();  // the run ended without the exit routine
    const auto report = fs.Contents(engine::kErrorLogName);
    if (report.has_value() && report->empty()) __builtin_trap();  // a report left empty
  }

  ballistics::ResetEverything();
  platform::SetFileSystem(previous == platform::PosixFileSystem() ? nullptr : previous);
  return 0;
}
