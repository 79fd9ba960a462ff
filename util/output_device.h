// Printed output: one line at a time to a handle opened on a device (PRN, LPT1 …) or an
// existing file, with the operator asked on a red status line at the bottom of the screen
// when the device refuses a write (Abort/Retry) or when a key is pressed while printing
// (Esc stops, Enter goes on). The answer is left in OutputStatus for the caller.
#ifndef TARNO_UTIL_OUTPUT_DEVICE_H_
#define TARNO_UTIL_OUTPUT_DEVICE_H_

#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace tarno::util {

inline constexpr int kOutputOk = 0;         // written; output goes on
inline constexpr int kOutputAborted = 1;    // a write failed and the operator chose Abort
inline constexpr int kOutputStopped = 999;  // the operator stopped the output with Esc
inline constexpr int kOutputRetry = -1;     // only inside WriteOutputLine

inline constexpr char kDeviceFailureText[] = "OutPut Device Failure. [Abort/Retry]";
inline constexpr char kPauseText[] = "Press <ESC> to Abort or <Enter> to Continue...";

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

void ResetOutputForTest();

}  // namespace tarno::util

#endif  // TARNO_UTIL_OUTPUT_DEVICE_H_
