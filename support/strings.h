// Text helpers. Texts are 8-bit (code page 437) strings whose blank is 0x20; positions
// count from 0. A text ends at its first NUL byte, as the stored texts always did, so
// no helper ever produces one. Negative positions and counts are treated as 0.
#ifndef TARNO_SUPPORT_STRINGS_H_
#define TARNO_SUPPORT_STRINGS_H_

#include <initializer_list>
#include <string>
#include <string_view>

namespace tarno::support {

// The longest text JoinTexts builds (its scratch buffer held 256 bytes with the NUL).
inline constexpr int kMaxJoinedText = 255;

// The count characters from start; empty when start is at or past the end, and count is
// cut at the end of the text.
std::string SubText(std::string_view text, int start, int count);
// The texts one after the other, cut to kMaxJoinedText characters.
std::string JoinTexts(std::initializer_list<std::string_view> texts);
// Removes count characters at pos; nothing when count is 0 or pos is at or past the
// end; a count past the end removes to the end.
void DeleteText(std::string& text, int pos, int count);
// Inserts piece before pos; appends when pos is at or past the end. piece may be a view
// into text.
void InsertText(std::string_view piece, std::string& text, int pos);
// Position of the first occurrence, -1 when there is none (0 for an empty sought text).
int FindText(std::string_view sought, std::string_view text);
int FindChar(char c, std::string_view text);
// The one-character text (empty for NUL, which ends a text).
std::string CharToText(char c);
// The text with the character added (nothing is added for NUL).
void AppendChar(std::string& text, char c);
// A buffer whose first byte is a length n followed by n characters becomes the text of
// those characters, in place. A length beyond the buffer takes what the buffer holds; an
// empty buffer becomes the empty text.
void CountedToText(std::string& buffer);
// At most n characters from pos, stopping at the end of the text.
std::string CopyFromPos(std::string_view text, int pos, int n);
// count copies of the character.
std::string RepeatChar(int count, char c);
// The text without any blanks, without its trailing ones, without its leading ones.
std::string RemoveBlanks(std::string_view text);
std::string TrimRight(std::string_view text);
std::string TrimLeft(std::string_view text);
// A text shorter than width gets blanks up to width: after it when left is set, in front
// of it (right-justified) otherwise. A text of width or more is returned unchanged,
// never cut.
std::string PadText(std::string_view text, int width, bool left);
// A text shorter than width is centred in it; the odd blank goes in front. A longer one
// is returned unchanged.
std::string CenterText(std::string_view text, int width);
// True for the empty text and for a text of blanks only.
bool IsBlankText(std::string_view text);
// Inserts the character before the first non-blank; leading blanks stay in front of it.
void PrefixChar(char c, std::string& text);

// The standard callbacks of single-value prompts and fields: any value is valid; no
// action; valid when the value begins with an upper-case Y or N.
bool AcceptAnyValue(std::string_view value);
void NoFieldAction();
bool YesNoValue(std::string_view value);

// The strings initialiser's own work: adds Ctrl-Enter, Tab and Shift-Tab to the line
// editor's exit keys (support/char_set.h).
void StringsModuleWork();

}  // namespace tarno::support

#endif  // TARNO_SUPPORT_STRINGS_H_
