/*
 * RunProgram binds every module's work, starts the modules, and then passes through the entry
 * checks, the opening of the files and the main loop, each step depending on the one before. All
 * its paths meet at the cleared screen and the returned exit code. The files are opened before the
 * main loop and closed after it; if a fatal engine error or a hang-up comes in between,
 * CloseFilesOnFatal closes them instead.
 */
#include "app/startup.h"

#include "app/entry_checks.h"
#include "app/main_loop.h"
#include "app/shared_space.h"
#include "ballistics/file_set.h"
#include "ballistics/record_commands.h"
#include "ballistics/record_list.h"
#include "engine/engine.h"
#include "fieldedit/field_edit.h"
#include "fieldedit/message_box.h"
#include "manual/manual_file.h"
#include "menu/menu_file.h"
#include "platform/exit.h"
#include "platform/video.h"
#include "screen/choose_box.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/text_window.h"
#include "support/dates.h"
#include "support/dos_init.h"
#include "support/modules.h"
#include "support/strings.h"
#include "util/access.h"
#include "util/screen_saver.h"

namespace tarno::app {
namespace {

using support::Module;

// Opens the file set behind a "please wait" window; without the window, no files.
void OpenFilesBehindWindow() {
  // Returning here leaves the file set unopened; RunProgram finds that out through FilesOpen and
  // shows the start-up failure.
  if (!screen::OpenPleaseWait("*** Initializing, Please Wait ... ***")) return;
  ballistics::OpenFileSet();
  screen::ClosePleaseWait();
}

void CloseFilesBehindWindow() {
  // Unlike opening, closing does not depend on the window: the files are closed even if it could
  // not be shown, and the flag only decides whether there is a window to remove.
  const bool shown = screen::OpenPleaseWait("*** Closing Files - Please Wait ***");
  ballistics::CloseFileSet();
  if (shown) screen::ClosePleaseWait();
}

// The start-up failure box: the reason when the file set said why it failed, else the
// usual advice.
void ShowStartupFailure(const std::string& reason) {
  std::string text = "* Check if Any Files Are Missing and That The Disk Is not Full *";
  if (!reason.empty()) text = "* " + reason + " *";
  screen::BeepKind(1);
  fieldedit::MessageBox("* ERROR - Cannot Open or Create All Files Needed By The System *", text,
                        5.0);
}

// A fatal engine error, a hang-up or SIGTERM closes the files before the program stops.
void CloseFilesOnFatal() { ballistics::CloseFileSet(); }

}  // namespace

// Must run before StartModules. Each line names its row, so the row and not the place of the line
// here decides when a module starts.
void BindStartupTable() {
  support::BindModuleWork(Module::kHandleTable, support::HandleTableModuleWork);
  support::BindModuleWork(Module::kCursor, screen::CursorModuleWork);
  support::BindModuleWork(Module::kDates, support::DatesModuleWork);
  support::BindModuleWork(Module::kStrings, support::StringsModuleWork);
  support::BindModuleWork(Module::kMemory, support::MemoryModuleWork);
  support::BindModuleWork(Module::kSharedSpace, SharedSpaceModuleWork);
  support::BindModuleWork(Module::kKeyboard, screen::KeyboardModuleWork);
  support::BindModuleWork(Module::kAccess, util::AccessModuleWork);
  support::BindModuleWork(Module::kVideo, screen::WindowModuleWork);
  support::BindModuleWork(Module::kFieldEdit, fieldedit::FieldEditModuleWork);
  support::BindModuleWork(Module::kChooseBox, screen::ChooseBoxModuleWork);
  support::BindModuleWork(Module::kEngine, engine::EngineModuleWork);
  support::BindModuleWork(Module::kRecordList, ballistics::RecordListModuleWork);
  support::BindModuleWork(Module::kManual, manual::ManualModuleWork);
  support::BindModuleWork(Module::kMenus, menu::MenusModuleWork);
  support::BindModuleWork(Module::kBreak, support::BreakModuleWork);
  fieldedit::SetScreenSaverRoutine(util::ScreenSaverCheck);
}

void StartModules() {
  // The row number is cast straight to Module, so the enumeration's values must match the rows; a
  // module numbered outside 1 to 15 is not started by this loop.
  for (int row = 1; row <= 15; ++row) support::InitModule(static_cast<Module>(row));
}

int RunProgram() {
  int exit_code = platform::kExitNormal;
  BindStartupTable();
  StartModules();
  // Placed after the modules have started and before any file is opened.
  engine::SetEngineMultiUser(false);
  ballistics::InstallRecordListHooks();
  platform::ClearScreen();

  // The first refusal ends the test, so the argument is not looked at when the menu check fails.
  // Either refusal leaves the exit code at kExitNormal; only files that fail to open change it.
  if (MustStartFromMenuCheck(kMustStartFromMenu) && CheckDataPathArgument()) {
    OpenFilesBehindWindow();
    if (ballistics::FilesOpen()) {
      // The hooks are set once there are open files to close.
      engine::SetEngineFatalHook(CloseFilesOnFatal);
      platform::SetHangupHook(CloseFilesOnFatal);
      ballistics::InitApplicationState();
      manual::LoadManual("TARNO.MAN");
      RunMainLoop();
      // Withdrawn before the ordinary close, so a hang-up during it does not start a second close
      // of the same files.
      platform::SetHangupHook(nullptr);
      CloseFilesBehindWindow();
    } else {
      ShowStartupFailure(ballistics::FileSetRefusal());
      exit_code = platform::kExitStartupRefused;
    }
  }
  platform::ClearScreen();
  return exit_code;
}

}  // namespace tarno::app
