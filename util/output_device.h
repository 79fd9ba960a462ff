// Printed output: one line at a time to a handle opened on a device (PRN, LPT1 …) or an
// existing file, with the operator asked on a red status line at the bottom of the screen
// when the device refuses a write (Abort/Retry) or when a key is pressed while printing
// (Esc stops, Enter goes on). The answer is left in OutputStatus for the caller.
#ifndef TARNO_UTIL_OUTPUT_DEVICE_H_
#define TARNO_UTIL_OUTPUT_DEVICE_H_

#include <functional>
#include <string>
#include <string_view>

#include "fieldedit/prompt_box.h"
#include "platform/files/file_system.h"
#include "screen/text_window.h"

namespace tarno::util {

inline constexpr int kOutputOk = 0;         // written; output goes on
inline constexpr int kOutputAborted = 1;    // a write failed and the operator chose Abort
inline constexpr int kOutputStopped = 999;  // the operator stopped the output with Esc
inline constexpr int kOutputRetry = -1;     // only inside WriteOutputLine

inline constexpr char kDeviceFailureText[] = "OutPut Device Failure. [Abort/Retry]";
inline constexpr char kPauseText[] = "Press <ESC> to Abort or <Enter> to Continue...";
inline constexpr char kOutputNamePrompt[] = "Enter Output Device or FileName";
inline constexpr char kDefaultOutputName[] = "PRN";
inline constexpr char kInvalidOutputName[] =
    "Invalid File Name!! -- (NB: The 'CON' device is not permitted)";
inline constexpr char kOutputNotReady[] = "Device not ready for OUTPUT -- Operation Aborted";

int OutputStatus();

// Writes the text (with "\r\n" after it when add_line_end) in one write and sets
// OutputStatus. A write that fails asks Abort/Retry until A or R (R writes the whole line
// again); a key waiting after a good write asks Esc/Enter, the waiting key being the
// first answer read. A short write counts as written.
void WriteOutputLine(platform::FileHandle handle, std::string_view text, bool add_line_end);

// The one-line white-on-red window on the bottom row with the text centred in 80 columns,
// shown; nothing when it cannot be opened. CloseStatusLine removes it.
void StatusLinePrompt(std::string_view text);
void CloseStatusLine();

// Opens the output the operator named: the device names as the platform maps them, or an
// existing file (never created, CON refused). kNoHandle when it cannot be opened.
platform::FileHandle OpenOutput(const std::string& name);
void CloseOutput(platform::FileHandle handle);

// The device prompt's check: no leading or inner blanks, and not CON.
bool AcceptOutputName(std::string_view answer);

// One print run: asks for the output device or file (default PRN, F1 calls help), then,
// with the screen saver off, opens it, shows the banner away from `avoid`, calls print
// with the handle and closes it again. An output that cannot be opened gives
// kOutputNotReady with the error tone. False when nothing was printed (Esc at the prompt,
// or the output did not open); the caller reads OutputStatus() for a run stopped half-way.
bool RunPrintJob(std::string_view banner, const screen::TextWindow* avoid,
                 const std::function<void(platform::FileHandle)>& print,
                 const fieldedit::PromptHelp& help = {});

void ResetOutputForTest();

}  // namespace tarno::util

#endif  // TARNO_UTIL_OUTPUT_DEVICE_H_
