// The reference engine, for testing only: the pass-based chase over the
// whole tableau, exactly as done by hand, that the fast chase's verdict and
// the trace's steps are held to. The program never runs it (doc/design.md,
// "Test support").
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
