// The reference engine, for testing only: the plain pass-based chase over the
// whole tableau, exactly as the tableau test is done by hand, that every fast
// path of the tool is checked against. The fast chase (engine.h) and the
// chase --explain shows (trace.h) must give its verdict, and trace.h its very
// steps in its very order; the tests, the benchmark and the fuzz target hold
// them to it. The program itself never runs it: a pass costs dependencies x
// rows squared, and there may be as many passes as rows.
//
// The chase runs passes over all dependencies in order until a row is all
// distinguished (lossless) or a pass changes nothing (not lossless). Within a
// pass, for each dependency, each right-side column and each pair of rows
// i < j that agree on the left side, the two symbols of the column are
// equated (`equate`, tableau.h). Every change removes one symbol from a
// column, so the chase always ends.
#ifndef LOSSLESS_TESTS_REFERENCE_H_
#define LOSSLESS_TESTS_REFERENCE_H_

#include <cstddef>
#include <optional>
#include <vector>

#include "input.h"
#include "tableau.h"

// Runs one pass over the dependencies of `m` in order; returns the steps that
// changed cells.
std::vector<step> pass(tab& t, const model& m);

// True when some row is distinguished in every component column; false for a
// tableau without rows. Columns outside the components do not count.
[[nodiscard]] bool finish(const tab& t);

// The first row that is distinguished in every component column, if any.
[[nodiscard]] std::optional<std::size_t> winner(const tab& t);

// Chases `t`, the tableau of `m`, until `finish` holds or a pass changes
// nothing. Returns the steps of each pass, one list per pass run.
std::vector<std::vector<step>> chase(tab& t, const model& m);

#endif  // LOSSLESS_TESTS_REFERENCE_H_
