// The choose box: a choice from a '|'-separated list.
#ifndef TARNO_SCREEN_CHOOSE_BOX_H_
#define TARNO_SCREEN_CHOOSE_BOX_H_

namespace tarno::screen {

// Placeholder for the choose-box step: its defaults and hooks are set here once built.
void ChooseBoxModuleWork();

}  // namespace tarno::screen

#endif  // TARNO_SCREEN_CHOOSE_BOX_H_
