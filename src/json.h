// The explanation (explanation.h) as one JSON object, for graders' scripts
// and the browser page: doc/json.md describes every field. Names are spelled
// as the text shows them (spelling.h).
#ifndef LOSSLESS_JSON_H_
#define LOSSLESS_JSON_H_

#include <string>

#include "explanation.h"

// The explanation as JSON, ending with a newline.
[[nodiscard]] std::string json_of(const explanation& e);

#endif  // LOSSLESS_JSON_H_
