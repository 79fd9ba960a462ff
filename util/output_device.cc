/*
 * Runs a print job and lets the operator steer it from a status line. RunPrintJob asks for a name,
 * opens it and hands the handle to the caller's print function, which sends its lines through
 * WriteOutputLine. Each line leaves its outcome in the shared state behind OutputStatus.
 * WriteOutputLine does not look at the outcome of the line before, so a print function has to
 * check OutputStatus itself to stop after Abort or Esc.
 */
#include "util/output_device.h"

#include "fieldedit/field_edit.h"
#include "fieldedit/message_box.h"
#include "platform/files/devices.h"
#include "platform/key_event.h"
#include "platform/video.h"
#include "screen/case_tables.h"
#include "screen/choose_box.h"
#include "screen/keyboard.h"
#include "screen/text_window.h"
#include "support/modules.h"
#include "support/strings.h"

namespace tarno::util {
namespace {

struct OutputState {
  int status = kOutputOk;
  screen::TextWindow* status_line = nullptr;
};

OutputState& State() {
  static OutputState state;
  return state;
}

namespace key = platform::key;

}  // namespace

int OutputStatus() { return State().status; }

void StatusLinePrompt(std::string_view text) {
  OutputState& s = State();
  // The state holds one window pointer, so an earlier status line is closed before its pointer is
  // overwritten.
  CloseStatusLine();
  s.status_line = screen::OpenWindow({.col = 1,
                                      .row = platform::ScreenRows(),
                                      .width = platform::kScreenCols,
                                      .height = 1,
                                      .fill_attr = screen::kWhiteOnRed,
                                      .border_attr = screen::kWhiteOnRed,
                                      .shadow_attr = screen::kShadowColour,
                                      .border = screen::kNoBorder,
                                      .title_pos = screen::kTitleTopCentre});
  if (s.status_line == nullptr) return;
  screen::WindowWrite(support::CenterText(text, platform::kScreenCols), 0, 1, 1, s.status_line);
  screen::SetWindowShown(true, s.status_line);
}

void CloseStatusLine() {
  if (State().status_line != nullptr) screen::CloseWindow(&State().status_line);
}

void WriteOutputLine(platform::FileHandle handle, std::string_view text, bool add_line_end) {
  OutputState& s = State();
  // Text and line end are joined first so that a retry sends the same complete line.
  std::string line(text);
  if (add_line_end) line += "\r\n";
  do {
    s.status = kOutputOk;
    size_t moved = 0;
    const int err = platform::CurrentFileSystem()->Write(handle, line.data(), line.size(), &moved);
    if (err != 0) {
      s.status = kOutputAborted;
      StatusLinePrompt(kDeviceFailureText);
      for (;;) {
        const screen::KeyCode k = screen::ToUpperKey(screen::GetKey());
        // Extended keys are passed over, so that a function or cursor key is not taken for a
        // letter by its code.
        if (screen::LastKeyExtended()) continue;
        if (k == 'A') break;
        if (k == 'R') {
          s.status = kOutputRetry;
          break;
        }
      }
      CloseStatusLine();
    } else if (screen::KeyAvailableBetweenWork()) {
      StatusLinePrompt(kPauseText);
      for (;;) {
        const screen::KeyCode k = screen::GetKey();
        if (screen::LastKeyExtended()) continue;
        if (k == key::kEsc || k == key::kEnter) {
          // Either way the line itself has been written; Esc only tells the caller to send no
          // more.
          s.status = k == key::kEsc ? kOutputStopped : kOutputOk;
          break;
        }
      }
      CloseStatusLine();
    }
  } while (s.status < 0);
}

platform::FileHandle OpenOutput(const std::string& name) {
  const platform::OutputTarget target = platform::ResolveOutputName(name);
  // Names that resolve to any other kind are refused before an open is tried.
  if (target.kind != platform::OutputKind::kDevice && target.kind != platform::OutputKind::kFile) {
    return platform::kNoHandle;
  }
  platform::FileHandle handle = platform::kNoHandle;
  if (platform::OpenOutputPath(target.path, &handle) != 0) return platform::kNoHandle;
  return handle;
}

void CloseOutput(platform::FileHandle handle) {
  if (handle != platform::kNoHandle) platform::CurrentFileSystem()->Close(handle);
}

bool AcceptOutputName(std::string_view answer) {
  const std::string bare = support::RemoveBlanks(answer);
  // Blanks at the end are allowed, others are not: "PRN  " passes, " PRN" and "LP T1" fail.
  if (bare != support::TrimRight(answer)) return false;
  std::string upper = bare;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper != "CON";
}

bool RunPrintJob(std::string_view banner, const screen::TextWindow* avoid,
                 const std::function<void(platform::FileHandle)>& print,
                 const fieldedit::PromptHelp& help) {
  const std::string answer = fieldedit::PromptBox('C', kOutputNamePrompt, kDefaultOutputName, "12X",
                                                  kInvalidOutputName, AcceptOutputName, help);
  // Esc leaves before the screen saver delay is touched, so there is nothing to put back.
  if (screen::LastEndingKey() == key::kEsc) return false;
  const uint16_t delay = fieldedit::ScreenSaveDelay();
  // ScreenSaverCheck does nothing while the delay is 0. The old value is put back below whether or
  // not the output opened.
  fieldedit::SetScreenSaveDelay(0);
  const platform::FileHandle handle = OpenOutput(support::RemoveBlanks(answer));
  if (handle == platform::kNoHandle) {
    fieldedit::ErrorMessage(kOutputNotReady);
  } else {
    // Cleared so that a job that writes no line does not report the outcome of the job before.
    State().status = kOutputOk;
    screen::ShowBanner(avoid, banner);
    print(handle);
    CloseOutput(handle);
    screen::ShowBanner(nullptr, "");
  }
  fieldedit::SetScreenSaveDelay(delay);
  return handle != platform::kNoHandle;
}

void ResetOutputForTest() {
  // The window is closed first, because the fresh state forgets its pointer.
  CloseStatusLine();
  State() = OutputState{};
}

// Initialising this constant makes the registration at program start; its value is not used.
[[maybe_unused]] const bool kResetRegistered =
    support::RegisterTestReset(support::Module::kAccess, ResetOutputForTest);

}  // namespace tarno::util
