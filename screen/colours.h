// The colours the toolkit and the program draw in. A text attribute holds the background
// in its high four bits and the foreground in its low four, in the PC's sixteen colours
// (0 black, 1 blue, 2 green, 3 cyan, 4 red, 7 light grey, 8 dark grey, E yellow, F white).
#ifndef TARNO_SCREEN_COLOURS_H_
#define TARNO_SCREEN_COLOURS_H_

#include <cstdint>

namespace tarno::screen {

inline constexpr uint8_t kGreyOnBlack = 0x07;
inline constexpr uint8_t kShadowColour = 0x08;  // dark grey on black: the shadow of a box
inline constexpr uint8_t kWhiteOnBlack = 0x0F;
inline constexpr uint8_t kLightCyanOnBlue = 0x1B;
inline constexpr uint8_t kYellowOnBlue = 0x1E;
inline constexpr uint8_t kWhiteOnBlue = 0x1F;
inline constexpr uint8_t kYellowOnGreen = 0x2E;
inline constexpr uint8_t kWhiteOnGreen = 0x2F;
inline constexpr uint8_t kWhiteOnCyan = 0x3F;
inline constexpr uint8_t kYellowOnRed = 0x4E;
inline constexpr uint8_t kWhiteOnRed = 0x4F;
inline constexpr uint8_t kBlackOnGrey = 0x70;
inline constexpr uint8_t kBlueOnGrey = 0x71;

}  // namespace tarno::screen

#endif  // TARNO_SCREEN_COLOURS_H_
