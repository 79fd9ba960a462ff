// The record commands.
#ifndef TARNO_BALLISTICS_RECORD_COMMANDS_H_
#define TARNO_BALLISTICS_RECORD_COMMANDS_H_

namespace tarno::ballistics {

// Placeholder for the record-commands step: will make file 1 current, select its first
// index, position on its first record and set the screen-saver delay.
void InitApplicationState();

}  // namespace tarno::ballistics

#endif  // TARNO_BALLISTICS_RECORD_COMMANDS_H_
