// What the tests, the benchmark and the fuzz target share beside the tool's
// own library: inputs written as lines, the pass-based verdict to compare the
// fast chase with, and short dumps of what the library returns.
#ifndef LOSSLESS_TESTS_SUPPORT_H_
#define LOSSLESS_TESTS_SUPPORT_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "input.h"
#include "preserve.h"
#include "tableau.h"

using names = std::vector<std::string>;

// The model of an input made of `lines`, each ended by a newline.
[[nodiscard]] model problem(const std::vector<std::string_view>& lines);

// The verdict of the reference engine (reference.h), the pass-based chase
// over the tableau: what the fast chase (engine.h) is held to.
[[nodiscard]] bool lossless(const model& m);

// The verdict of a plain pass-based chase with union-find: each pass files
// every row under the classes of each dependency's left side and equates
// the right sides of rows filed together, until a pass equates nothing. No
// worklist: the yardstick the benchmark holds the fast chase to. It stores a
// cell per row for every column that a dependency uses.
[[nodiscard]] bool plain(const model& m);

// The names of the attributes `xs`, in order.
[[nodiscard]] names names_of(const model& m, std::span<const attr> xs);
// Every name of `m`, by number.
[[nodiscard]] names names_of(const model& m);

// The attribute numbers of `xs`, which the model must know.
[[nodiscard]] std::vector<attr> numbers_of(const model& m, const names& xs);

// The closure of `start` under the dependencies `f`, by passes over them in
// order until a pass adds nothing, leaving out each d with `off[d]` (`off`
// empty, or a flag per dependency): the plain closure the one engine
// (`closer`, preserve.h) is held to.
[[nodiscard]] attrbits closure_by_passes(const dep_sides& f, attrbits start,
                                         const std::vector<bool>& off = {});

// The closure of the names `start` under the dependencies of `m`, as names
// in column order.
[[nodiscard]] names closed(const model& m, const names& start);

// A one-line dump of a tableau: "a" for a distinguished symbol, "b2" for row
// 2's own symbol, rows separated by " | ".
[[nodiscard]] std::string dump(const tab& t);

#endif  // LOSSLESS_TESTS_SUPPORT_H_
