// The initialisers of the DOS-service modules: the file-handle table, memory and
// messages, and break and critical-error handling.
#ifndef TARNO_SUPPORT_DOS_INIT_H_
#define TARNO_SUPPORT_DOS_INIT_H_

namespace tarno::support {

// Raises the limit of open files so that many files can be open at once, and registers
// the exit routine that puts the limit the process started with back.
void HandleTableModuleWork();
// Memory and messages: nothing beyond the modules it needs.
void MemoryModuleWork();
// Break keys and device errors: the terminal runs in raw mode, so Ctrl-C and
// Ctrl-Break arrive as ordinary keys and never stop the program, and a failing device
// simply fails the call that used it. Nothing is left to install.
void BreakModuleWork();

}  // namespace tarno::support

#endif  // TARNO_SUPPORT_DOS_INIT_H_
