// The manual's text source (documented in docs/manual_source.md): a line-oriented text
// that compiles to a manual file and back. Decompiling a manual the compiler wrote and
// compiling the text again gives the same bytes.
#ifndef TARNO_MANUAL_MANUAL_SOURCE_H_
#define TARNO_MANUAL_MANUAL_SOURCE_H_

#include <string>
#include <string_view>

namespace tarno::manual {

// Compiles the source text into the manual file's bytes. On failure *error reads
// "file:line:column: what is wrong" and *bytes is left alone.
bool CompileManualSource(std::string_view text, std::string_view file_name, std::string* bytes,
                         std::string* error);

// The source text of a manual file. Fails, saying why, when the file is damaged or laid
// out otherwise than the compiler lays it out (its text would not compile back to the
// same bytes).
bool DecompileManual(std::string_view bytes, std::string* text, std::string* error);

}  // namespace tarno::manual

#endif  // TARNO_MANUAL_MANUAL_SOURCE_H_
