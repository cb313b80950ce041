// The reference chase with multivalued dependencies, for testing only: the
// textbook chase over the whole tableau, with no tables and no union-find,
// that mvd_chase.h is checked against (doc/design.md, "The chase with
// multivalued dependencies").
#ifndef LOSSLESS_TESTS_REFERENCE_MVD_H_
#define LOSSLESS_TESTS_REFERENCE_MVD_H_

#include <cstddef>
#include <optional>
#include <vector>

#include "input.h"

// A tableau row: column c's distinguished symbol is c, any other number a
// symbol of its own.
using ref_row = std::vector<std::size_t>;

// Chases `rows` over the columns of `m` with its dependencies (functional,
// multivalued, and join dependencies whose parts hold every column) until
// nothing changes (or, with `to_win`, a row is distinguished in every component
// column); nothing when the tableau grows past `most` rows.
[[nodiscard]] std::optional<std::vector<ref_row>> reference_mvd_chase(
    const model& m, std::vector<ref_row> rows, std::size_t most, bool to_win);

// The verdict for `m` (`m.deps` and `m.mvds`), or nothing when the tableau
// grows past `most` rows.
[[nodiscard]] std::optional<bool> reference_mvd(const model& m,
                                                std::size_t most);

#endif  // LOSSLESS_TESTS_REFERENCE_MVD_H_
