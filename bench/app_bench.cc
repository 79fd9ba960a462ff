// Application benchmark: the record commands on a file of N records (default 100000), on
// the POSIX file system in a fresh directory under $TMPDIR (default /tmp), with the
// headless front end supplying the keys.
//
// One line per case, the time of one operation in milliseconds:
//   bench app case=startup n=100000 ms=4.1      files opened, first record read, window
//                                               file loaded and the form drawn (the
//                                               modules are already up)
//   bench app case=next n=100000 ms=0.02        Next, form drawn (mean of 2000)
//   bench app case=previous n=100000 ms=0.02    Previous (mean of 2000)
//   bench app case=find n=100000 ms=0.05        Find with a typed unique name (mean of 500)
//   bench app case=list n=100000 ms=0.3         the list of records opened and left (mean
//                                               of 200)
//   bench app case=program n=100000 ms=12       the program beside this one started on
//                                               the file and quit at once (mean of 5)
//   bench app case=window_plot n=100000 ms=0.05 same=yes
//                                               a curve window opened over the form and
//                                               closed by Esc (mean of 200); same: the
//                                               screen behind it is as it was, cell for
//                                               cell. Also window_pressure, window_why,
//                                               window_compare (the list of records, a
//                                               load picked, the table), window_sheet
//                                               (the device prompt, left by Esc) and
//                                               window_metric (the switch and its word).
// Targets: start-up under 30 ms, every command under 5 ms, every curve window under 1 ms.
//
// Usage: app_bench [--n N]
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/startup.h"
#include "ballistics/calculation.h"
#include "ballistics/file_set.h"
#include "ballistics/load_windows.h"
#include "ballistics/record_commands.h"
#include "ballistics/record_form.h"
#include "ballistics/record_layout.h"
#include "ballistics/record_list.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "platform/exit.h"
#include "platform/front_end.h"
#include "platform/headless/headless_front_end.h"
#include "platform/headless/key_script.h"
#include "platform/launch.h"
#include "platform/video.h"
#include "screen/keyboard.h"
#include "screen/text_window.h"
#include "screen/window_set.h"
#include "support/process_env.h"
#include "support/strings.h"
#include "tests/ballistics/form_files.h"

namespace tarno::ballistics {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

std::string Name(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "LOAD %08d", i);
  return buf;
}

void Keys(const std::string& text) {
  platform::HeadlessOptions o;
  std::string error;
  if (!platform::ParseKeyScript(text, &o.script, &error)) {
    std::fprintf(stderr, "app_bench: %s\n", error.c_str());
    std::exit(1);
  }
  platform::InstallFrontEnd(platform::MakeHeadlessFrontEnd(std::move(o)));
}

void Print(const char* name, int n, double ms) {
  std::printf("bench app case=%s n=%d ms=%.3f\n", name, n, ms);
  std::fflush(stdout);
}

void Fill(int n) {
  OpenFileSet();
  for (int i = 0; i < n; ++i) {
    ClearRecordVariables();
    SetVarText(kVarName, Name(i));
    SetVarText(kVarPeak, " 62.0");
    SetVarText(kVarVel, " 2650");
    AppendNewRecord(1);
    char key[kKeyBufferChars + 1] = {};
    BuildIndexKey(1, 1).copy(key, 20);
    engine::InsertKey(*FileStateOf(1).indexes[0], FileStateOf(1).current_record, key);
  }
  CloseFileSet();
}

std::string ScreenCells() {
  return std::string(reinterpret_cast<const char*>(platform::VideoMemory()),
                     static_cast<size_t>(platform::kScreenCols * platform::ScreenRows() * 2));
}

// One curve window opened and closed `times` times with the keys of one round each; the
// mean time, and whether the screen behind came back cell for cell every time.
void WindowCase(const char* name, int n, void (*window)(), const std::string& round) {
  constexpr int kTimes = 200;
  std::string script;
  for (int i = 0; i < kTimes; ++i) script += round + " ";
  Keys(script + "<wait 1>");
  const std::string before = ScreenCells();
  bool same = true;
  double ms = 0;
  for (int i = 0; i < kTimes; ++i) {
    const auto t = Clock::now();
    window();
    ms += Ms(t);
    same = same && ScreenCells() == before;
  }
  std::printf("bench app case=%s n=%d ms=%.3f same=%s\n", name, n, ms / kTimes,
              same ? "yes" : "no");
  std::fflush(stdout);
}

// The whole program beside this benchmark: started on the file, quit at its first key.
void ProgramRun(const std::string& self, const std::filesystem::path& dir, int n) {
  const std::filesystem::path tarno =
      std::filesystem::absolute(std::filesystem::path(self).parent_path() / "tarno");
  if (!std::filesystem::exists(tarno)) return;
  const std::filesystem::path keys = dir / "quit.keys";
  std::FILE* f = std::fopen(keys.c_str(), "w");
  std::fputs("<Esc> <Enter>\n", f);
  std::fclose(f);
  const std::string command = "cd '" + dir.string() + "' && '" + tarno.string() +
                              "' --headless --keys '" + keys.string() + "' '" + dir.string() +
                              "' >/dev/null 2>&1";
  constexpr int kRuns = 5;
  // The child's status is needed: whatever the front end did with SIGCHLD is undone.
  std::signal(SIGCHLD, SIG_DFL);
  const auto t = Clock::now();
  for (int i = 0; i < kRuns; ++i) {
    const int status = std::system(command.c_str());
    if (status != 0) {
      std::fprintf(stderr, "app_bench: the program run failed (%d): %s\n", status, command.c_str());
      return;
    }
  }
  Print("program", n, Ms(t) / kRuns);
}

int Run(int n, const std::string& self) {
  const char* tmp = getenv("TMPDIR");
  const std::filesystem::path dir = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") /
                                    ("tarno-app-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    std::FILE* f = std::fopen((dir / "TARNO.FTW").c_str(), "wb");
    const std::string bytes = testing_forms::FormWindowFile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  // The file is built once, before anything is timed.
  Keys("");
  app::BindStartupTable();
  app::StartModules();
  engine::SetEngineMultiUser(false);
  support::SetDataPath(dir.string());
  support::SetFileSearchPath(dir.string());
  InstallRecordListHooks();
  Fill(n);

  auto t = Clock::now();
  OpenFileSet();
  InitApplicationState();
  screen::WindowSet forms;
  forms.file_name = "TARNO.FTW";
  screen::LoadWindowSet(&forms);
  screen::SetWindowShown(true, forms.background);
  SetFormWindow(forms.windows[1]);
  screen::SetWindowShown(true, forms.windows[1]);
  GoFirst();
  Print("startup", n, Ms(t));

  constexpr int kSteps = 2000;
  t = Clock::now();
  for (int i = 0; i < kSteps; ++i) RunRecordCommand(kProcNext);
  Print("next", n, Ms(t) / kSteps);
  t = Clock::now();
  for (int i = 0; i < kSteps; ++i) RunRecordCommand(kProcPrevious);
  Print("previous", n, Ms(t) / kSteps);

  constexpr int kFinds = 500;
  std::string script;
  for (int i = 0; i < kFinds; ++i) {
    script += "\"" + Name((i * 7919) % n) + "\" <Enter> ";
  }
  Keys(script + "<wait 1>");
  t = Clock::now();
  for (int i = 0; i < kFinds; ++i) RunRecordCommand(kProcFind);
  const double find_ms = Ms(t) / kFinds;
  Print("find", n, find_ms);
  if (support::TrimRight(VarText(kVarName)) != Name(((kFinds - 1) * 7919) % n)) {
    std::fprintf(stderr, "app_bench: Find did not reach its record\n");
  }

  constexpr int kLists = 200;
  script.clear();
  for (int i = 0; i < kLists; ++i) script += "<Esc> ";
  Keys(script + "<wait 1>");
  t = Clock::now();
  for (int i = 0; i < kLists; ++i) {
    if (ListRecords(1, 1, "", IndexOf(1, 1), ListGeometry()) < 0) {
      std::fprintf(stderr, "app_bench: the list did not open\n");
      return 1;
    }
  }
  Print("list", n, Ms(t) / kLists);

  // The curve windows over a load with a solution (the variables only; nothing is stored).
  SetVarText(kVarM, "  168");
  SetVarText(kVarCharge, " 44.0");
  SetVarText(kVarDiam, "0.308");
  SetVarText(kVarX, " 24.0");
  SetVarText(kVarCaseLength, "  2.0");
  SetVarText(kVarSeatDepth, "  0.3");
  CalculateVelocities();
  WindowCase("window_plot", n, ShowVelocityPlot, "<Right> <Esc>");
  WindowCase("window_pressure", n, ShowPressureCurve, "<Left> <Esc>");
  WindowCase("window_why", n, ShowWhyNoSolution, "<Esc>");
  WindowCase("window_compare", n, CompareWithAnotherLoad, "<Down> <Enter> <Esc>");
  WindowCase("window_sheet", n, PrintLoadSheet, "<Esc>");
  WindowCase("window_metric", n, SwitchCurveUnits, "<Esc>");

  SetFormWindow(nullptr);
  screen::FreeWindowSet(&forms);
  CloseFileSet();
  ProgramRun(self, dir, n);
  std::filesystem::remove_all(dir);
  return 0;
}

}  // namespace
}  // namespace tarno::ballistics

int main(int argc, char** argv) {
  int n = 100000;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--n") == 0) n = std::max(1, std::atoi(argv[i + 1]));
  }
  tarno::platform::SetExitTestMode(true);
  try {
    return tarno::ballistics::Run(n, argv[0]);
  } catch (const tarno::platform::ProgramExit& e) {
    std::fprintf(stderr, "app_bench: the program stopped (exit code %d)\n", e.code);
    return 1;
  }
}
