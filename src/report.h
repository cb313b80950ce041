// The report: every line of the input, byte for byte, each followed by a
// newline; a separator, nothing when the last line read was empty and a
// newline otherwise; and the verdict word, with no newline after it.
#ifndef LOSSLESS_REPORT_H_
#define LOSSLESS_REPORT_H_

#include <string>

// What follows the input's own bytes in the report: the newline after its
// last line, the separator, and "veszteségmentes" (lossless) or
// "nem veszteségmentes" (not lossless), é as the single byte 0xE9.
// `lastempty` tells whether the last line read was empty.
[[nodiscard]] std::string report_tail(bool lastempty, bool lossless);

#endif  // LOSSLESS_REPORT_H_
