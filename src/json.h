// The explanation (explanation.h) as one JSON object, for graders' scripts
// and the browser page: doc/json.md describes every field.
#ifndef LOSSLESS_JSON_H_
#define LOSSLESS_JSON_H_

#include <string>
#include <string_view>

#include "explanation.h"

// `text` as a JSON string, quotes included. Quotes, backslashes and control
// characters are escaped; a byte that is not part of well-formed UTF-8 is
// written as the four characters \xNN, as names are in the text.
[[nodiscard]] std::string quoted(std::string_view text);

// The explanation as JSON, ending with a newline.
[[nodiscard]] std::string json_of(const explanation& e);

#endif  // LOSSLESS_JSON_H_
