// The reference chase with multivalued dependencies, for testing only: the
// textbook chase over the whole tableau, with no tables and no union-find, that
// the chase of mvd_chase.h is checked against. Rounds over every dependency
// and every pair of rows run until a round changes nothing or a row is
// distinguished in every component column. A functional dependency renames the
// greater of two symbols to the lesser throughout its column; a multivalued
// one X ->> Y adds, for rows t and u that agree on X, the row that is t on X
// and Y and u elsewhere. A round costs dependencies x rows squared.
#ifndef LOSSLESS_TESTS_REFERENCE_MVD_H_
#define LOSSLESS_TESTS_REFERENCE_MVD_H_

#include <cstddef>
#include <optional>

#include "input.h"

// The verdict for `m` (`m.deps` and `m.mvds`), or nothing when the tableau
// grows past `most` rows.
[[nodiscard]] std::optional<bool> reference_mvd(const model& m,
                                                std::size_t most);

#endif  // LOSSLESS_TESTS_REFERENCE_MVD_H_
