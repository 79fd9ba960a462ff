// Delays and speaker tones. The delay runs on the program's clock, so it needs no
// calibration and lasts the same whatever the processor; a tone is heard on the
// front end's speaker and takes its full duration.
#ifndef TARNO_SCREEN_SOUND_H_
#define TARNO_SCREEN_SOUND_H_

namespace tarno::screen {

// Waits ms milliseconds (0 to 65535; values outside are clamped). Delay(0) returns at
// once.
void Delay(int ms);

// Starts the speaker at hz. The timer cannot go below its longest period, so any
// frequency of 18 Hz or less sounds as 18 Hz.
void Sound(int hz);
// Stops the speaker; nothing happens when it is silent.
void NoSound();

// Sounds hz for the whole milliseconds of seconds x 1000 (0 to 65535), then stops.
void Beep(int hz, double seconds);

// The standard tones: 0 and 1 error (897 Hz, 0.5 s), 2 refusal (200 Hz, 0.05 s),
// 3 tick (3500 Hz, 0.025 s), 4 (30 Hz, 0.025 s); any other kind is silent.
void BeepKind(int kind);

}  // namespace tarno::screen

#endif  // TARNO_SCREEN_SOUND_H_
