// Pictures as text: the expansion of repeat counts, the measures of a picture and its
// placeholder characters (the notation is described in fieldedit/picture.h). Nothing here
// draws or sounds, so the record layout and tools without a screen can measure pictures.
#ifndef TARNO_FIELDEDIT_PICTURE_TEXT_H_
#define TARNO_FIELDEDIT_PICTURE_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "support/char_set.h"

namespace tarno::fieldedit {

inline constexpr std::string_view kBadPicture = "BAD PIC";
inline constexpr std::string_view kPlaceholderChars = "XA#ULSZB";
inline constexpr int kMaxPictureLength = 255;

// The picture with its repeat counts expanded and trailing blanks removed; "BAD PIC"
// when a count lies outside 1-255. A count at the very end appends nothing.
std::string ExpandPicture(std::string_view picture);
// Length of the expanded picture.
int ExpandedLength(std::string_view picture);
// Characters after the first DecimalChar of an expanded picture; 0 without one.
int PictureDecimals(std::string_view expanded);
// The placeholders of the expanded picture, plus one for type 'N' when it holds the
// DecimalChar: the length of a value under the picture.
uint8_t PictureDataLength(std::string_view picture, char type);

// The eight placeholder characters; built by BuildPlaceholderSet (on first use before).
const support::CharSet& PlaceholderSet();
bool IsPlaceholder(uint8_t c);
void BuildPlaceholderSet();

}  // namespace tarno::fieldedit

#endif  // TARNO_FIELDEDIT_PICTURE_TEXT_H_
