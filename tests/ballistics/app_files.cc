// app_files: the files around the end-to-end runs of the program.
//
//   app_files verify DIR     the structural verifier on DIR/TARNO1.DAT and DIR/TARNO1.K1;
//                            exit code 1 when it finds a problem
//   app_files keys DIR       the index's keys in order, one per line, trailing blanks cut
//   app_files foreign DIR    a record file as another program may have left it: a NAME with
//                            control bytes, a numeric field that is no number, a link that is
//                            not 0, and an index entry that points past the end of the file
//   app_files names DIR N... adds a record with a valid load for each name given
//   app_files loads DIR L... adds a record for each NAME:PEAK,M,CHARGE,DIAM,FRICTION,VEL,X,
//                            CASELENGTH,SEAT_DEPTH given, its velocities worked out as the
//                            form's F10 does, whatever the form's checks would say of it
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "app/startup.h"
#include "ballistics/calculation.h"
#include "ballistics/file_set.h"
#include "ballistics/record_layout.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/verify.h"
#include "platform/launch.h"
#include "support/process_env.h"

namespace {

using namespace tarno;
using namespace tarno::ballistics;

void StartEngine() {
  std::vector<char*> args;
  static char name[] = "app_files";
  static char headless[] = "--headless";
  args.push_back(name);
  args.push_back(headless);
  args.push_back(nullptr);
  platform::Launch(2, args.data(), {"app_files", ""});
  app::BindStartupTable();
  app::StartModules();
}

bool OpenIn(const std::string& dir) {
  support::SetDataPath(dir);
  OpenFileSet();
  if (!FilesOpen()) std::fprintf(stderr, "app_files: cannot open the files in %s\n", dir.c_str());
  return FilesOpen();
}

void Insert(int32_t record, const std::string& key) {
  char buf[kKeyBufferChars + 1] = {};
  key.copy(buf, std::min(key.size(), static_cast<size_t>(kKeyBufferChars)));
  engine::InsertKey(*FileStateOf(1).indexes[0], record, buf);
}

void ValidLoad(const std::string& name) {
  ClearRecordVariables();
  SetVarText(kVarName, name);
  SetVarText(kVarPeak, " 62.0");
  SetVarText(kVarM, "  168");
  SetVarText(kVarCharge, " 44.0");
  SetVarText(kVarDiam, "0.308");
  SetVarText(kVarVel, " 2650");
  SetVarText(kVarX, " 24.0");
  SetVarText(kVarCaseLength, "  2.0");
  SetVarText(kVarSeatDepth, "  0.3");
}

void AddNamed(const std::string& name) {
  ValidLoad(name);
  AppendNewRecord(1);
  Insert(FileStateOf(1).current_record, BuildIndexKey(1, 1));
}

// NAME:PEAK,M,... as a record; false when the text has not nine figures after the name.
bool AddLoad(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  ClearRecordVariables();
  SetVarText(kVarName, text.substr(0, colon));
  const int vars[] = {kVarPeak, kVarM,         kVarCharge,    kVarDiam, kVarFriction,
                      kVarVel,  kVarX,         kVarCaseLength, kVarSeatDepth};
  size_t at = colon + 1;
  for (size_t i = 0; i < std::size(vars); ++i) {
    const size_t end = std::min(text.find(',', at), text.size());
    if (at > text.size()) return false;
    std::string figure = text.substr(at, end - at);
    const size_t width = EmptyVarText(vars[i]).size();
    if (figure.size() < width) figure.insert(0, width - figure.size(), ' ');
    SetVarText(vars[i], figure);
    at = end + 1;
  }
  if (at <= text.size()) return false;
  CalculateVelocities();
  AppendNewRecord(1);
  Insert(FileStateOf(1).current_record, BuildIndexKey(1, 1));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: app_files verify|keys|foreign|names|loads DIR [NAME...]\n");
    return 2;
  }
  const std::string what = argv[1];
  const std::string dir = argv[2];
  if (what == "verify") {
    engine::VerifyOptions o;
    o.data_name = dir + "/TARNO1.DAT";
    o.data_record_size = kRecordLength;
    o.index_name = dir + "/TARNO1.K1";
    o.key_length = 20;
    o.every_record_indexed = argc > 3 && std::strcmp(argv[3], "--every-record") == 0;
    const engine::VerifyResult r = engine::VerifyFiles(o);
    if (!r.Ok()) std::printf("%s\n", r.Report().c_str());
    return r.Ok() ? 0 : 1;
  }
  StartEngine();
  if (!OpenIn(dir)) return 1;
  if (what == "keys") {
    engine::IndexFile* ix = IndexOf(1, 1);
    engine::ResetKeyPosition(*ix);
    for (;;) {
      char buf[kKeyBufferChars + 1] = {};
      int32_t ref = 0;
      engine::ReadNextKey(*ix, &ref, buf);
      if (!engine::EngineOk()) break;
      std::string k = buf;
      while (!k.empty() && k.back() == ' ') k.pop_back();
      std::printf("%s\n", k.c_str());
    }
  } else if (what == "names") {
    for (int i = 3; i < argc; ++i) AddNamed(argv[i]);
  } else if (what == "loads") {
    for (int i = 3; i < argc; ++i) {
      if (!AddLoad(argv[i])) std::fprintf(stderr, "app_files: not a load: %s\n", argv[i]);
    }
  } else if (what == "foreign") {
    AddNamed("GOOD LOAD");
    ValidLoad("BAD\x01\x02NAME\x1B");
    std::memcpy(VarEntry(kVarPeak).storage, "abcde", 5);
    std::memcpy(VarEntry(kVarVel).storage, "1e999", 5);
    AppendNewRecord(1);
    const int32_t bad = FileStateOf(1).current_record;
    RecordBuffer()[0] = 9;  // a link that is not 0
    engine::WriteRecord(*FileStateOf(1).data, bad, RecordBuffer());
    Insert(bad, BuildIndexKey(1, 1));
    Insert(5000, "ZZ PAST THE END");
  } else {
    std::fprintf(stderr, "app_files: unknown command %s\n", what.c_str());
    CloseFileSet();
    return 2;
  }
  CloseFileSet();
  return 0;
}
