// Pictures: the text that says, position by position, which characters a value may hold
// and which fixed characters (literals) stand between them, and the display of values
// under them.
//
// A run of decimal digits followed by one character stands for that character repeated
// ("3#.1#" is '###.#', "20X" twenty X), so a digit is never a literal. The placeholders:
//
//   CHAR  ACCEPTS WHEN TYPED                              SHOWN
//   X     any character                                   as typed
//   A     anything but the digits and character 255       as typed
//   #     digits, '-', blank (type 'C' only), DecimalChar as typed
//   Z     as #                                            a numeric zero shows as blanks
//   U     any character, stored upper-cased               as stored
//   L     any character, stored lower-cased               as stored
//   S     any character, upper-cased at the start and     as stored
//         after a blank or one of $()*,-./:[\]
//   B     any character                                   hidden: blanks only
//
// Values are text: type 'N' is the number right-aligned in the picture's width with its
// decimals and the DecimalChar; type 'C' (and any other letter) holds only the value
// characters, without the literals. All results are cut to 255 characters.
#ifndef TARNO_FIELDEDIT_PICTURE_H_
#define TARNO_FIELDEDIT_PICTURE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "fieldedit/picture_text.h"
#include "screen/text_window.h"

namespace tarno::fieldedit {

inline constexpr std::string_view kFormatError = "ERR";

// Whether a value is shown exactly as stored: for type 'N' when the picture has no 'Z',
// for other types when every character of the picture is a digit or a placeholder.
bool IsRawDisplay(char type, std::string_view picture);

// The display text of a value. Type 'N': the value read as a number and formatted in the
// picture's width and decimals; when that differs from the stored text the result is
// "ERR" (with the error tone), and a zero under a picture with 'Z' shows as blanks.
// Other types: blanks when BlankEmptyValues is on and the value is empty or blank, else
// the value merged with the picture's literals, ending at the first placeholder that has
// no value character left. A count above 0 then keeps count characters from the 1-based
// start (nothing when start lies beyond the end).
std::string FormatUnderPicture(std::string_view value, char type, int start, int count,
                               std::string_view picture);

// Writes a value at (col, row) of the window (of the screen when null) in attr: 0 is
// DefaultFieldColour, 0xFF characters only. A picture with 'B' shows as many blanks as
// the value is long; a raw display shows the value itself (count characters from start,
// count 0 = all, start 0 = 1); otherwise FormatUnderPicture. Answers the window write's
// result.
int ShowField(int col, int row, std::string_view value, char type, std::string_view picture,
              int start, int count, uint8_t attr, screen::TextWindow* window);

// Value characters as window text in attr: a character 255 goes through the attribute
// escape, so that it shows as itself instead of starting an escape.
std::string EscapeFieldChars(std::string_view chars, uint8_t attr);

// The number the text holds formatted right-aligned in width with decimals, the
// DecimalChar as the point, cut to width.
std::string FormatNumber(std::string_view text, int width, int decimals);

// Whether empty 'C' values show as blanks: on after start-up, off while a field is being
// edited.
bool BlankEmptyValues();
void SetBlankEmptyValues(bool on);

// The colour a field is shown in when the caller passes 0: the input-field attribute.
uint8_t DefaultFieldColour();

// Placeholder set rebuilt and BlankEmptyValues back on (tests).
void ResetPicturesForTest();

}  // namespace tarno::fieldedit

#endif  // TARNO_FIELDEDIT_PICTURE_H_
