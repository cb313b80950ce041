// The explanation (explanation.h) as one JSON object, for graders' scripts
// and the browser page: doc/json.md describes every field. Names are spelled
// as the text shows them (spelling.h).
#ifndef LOSSLESS_JSON_H_
#define LOSSLESS_JSON_H_

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "closure.h"
#include "explanation.h"
#include "grade.h"

// The explanation as JSON, ending with a newline.
[[nodiscard]] std::string json_of(const explanation& e);

// How many bytes of JSON `write_json` gathers before it hands them on.
inline constexpr std::size_t kJsonChunk = std::size_t{1} << 16;

// The same JSON handed to `out` in pieces as it is written, each of about
// kJsonChunk bytes (a longer string in one piece), its sections made one at
// a time: only the section at hand and one piece are held. A piece refused
// (false from `out`) stops the sections there; false then.
[[nodiscard]] bool write_json(const explanation& e,
                              const std::function<bool(std::string_view)>& out);

// The verdict and the warnings alone, as the first three members of
// json_of's object ("version", "verdict", "warnings"), ending with a newline:
// what a front end can show before the explanation is built.
[[nodiscard]] std::string verdict_json(bool lossless,
                                       std::span<const warning> warnings);

// One answer's grade (grade.h) as one line of JSON Lines: "file",
// "checks" (each "name", "ok", "reason"), "score", "out_of" and "passed",
// ending with a newline.
[[nodiscard]] std::string json_line(const graded& g);

// The closure calculator's answer (closure.h) as one line of JSON: "start",
// "unknown" (names no line uses), "steps" (each "pass",
// "dependency", "added", "closure", "text"), "passes", "closure",
// "superkey", "key", "lines", the sentences to show, and "items", the same
// as a section's items (doc/json.md), ending with a newline.
[[nodiscard]] std::string closure_json(const model& m, const closure_trace& t);

#endif  // LOSSLESS_JSON_H_
