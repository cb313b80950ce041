// The explanation (explanation.h) as one JSON object, for graders' scripts
// and the browser page: doc/json.md describes every field. Names are spelled
// as the text shows them (spelling.h).
#ifndef LOSSLESS_JSON_H_
#define LOSSLESS_JSON_H_

#include <string>

#include "explanation.h"
#include "grade.h"

// The explanation as JSON, ending with a newline.
[[nodiscard]] std::string json_of(const explanation& e);

// One answer's grade (grade.h) as one line of JSON Lines: "file",
// "checks" (each "name", "ok", "reason"), "score", "out_of" and "passed",
// ending with a newline.
[[nodiscard]] std::string json_line(const graded& g);

#endif  // LOSSLESS_JSON_H_
