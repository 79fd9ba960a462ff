// The video state the screen toolkit draws with: the mode, the screen size, the
// attribute table that maps a logical attribute to the one stored in video memory, and
// the options that choose it. Set once by the video initialiser.
#ifndef TARNO_SCREEN_VIDEO_SETUP_H_
#define TARNO_SCREEN_VIDEO_SETUP_H_

#include <cstdint>

namespace tarno::screen {

uint8_t VideoMode();
uint8_t ScreenCols();
uint8_t ScreenRows();
// The colours in force when the program started: background in the high four bits.
uint8_t StartupColours();
// Segment of the text screen: 0xB000 on a monochrome adapter (mode 7), else 0xB800.
uint16_t VideoSegment();

// The attribute table in force (256 entries), and the two the program has.
const uint8_t* AttrMap();
const uint8_t* ColourAttrTable();
const uint8_t* MonoAttrTable();

// Snow-safe video writes (-CS, or "SNOW=Y" in the parameter file). The display here
// never snows; the switch is kept because copies to colour video memory skip the
// attribute table while it is on.
bool SnowCheck();
void SetSnowCheck(bool on);
bool LcdOption();

// The video initialiser's own work: reads the screen state, sets bright white on black,
// chooses the attribute table (monochrome on modes 0, 2 and 7, or with -LCD), reads
// the -CS option and registers the exit routine that restores colours and mode and
// then calls release (the window module's, which frees the under-image), if given.
void VideoModuleWork(void (*release)() = nullptr);
void ResetVideoSetupForTest();

}  // namespace tarno::screen

#endif  // TARNO_SCREEN_VIDEO_SETUP_H_
