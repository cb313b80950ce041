// The report: every line of the input, byte for byte, each followed by a
// newline; a separator, nothing when the last line read was empty and a
// newline otherwise; and the verdict word, with no newline after it.
#ifndef LOSSLESS_REPORT_H_
#define LOSSLESS_REPORT_H_

#include <string>

// How the verdict word writes its e acute: as the single byte 0xE9 (ISO
// 8859-1 and Windows-1250), or in UTF-8 as the two bytes 0xC3 0xA9.
enum class accent { latin1, utf8 };

// What follows the input's own bytes in the report: the newline after its
// last line, the separator, and "veszteségmentes" (lossless) or
// "nem veszteségmentes" (not lossless), é written as `e` says.
// `lastempty` tells whether the last line read was empty.
[[nodiscard]] std::string report_tail(bool lastempty, bool lossless,
                                      accent e = accent::latin1);

#endif  // LOSSLESS_REPORT_H_
