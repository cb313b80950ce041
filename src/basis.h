// The dependency basis under functional and multivalued dependencies together
// (Beeri's algorithm), and what it implies: whether X ->> Y or X -> A follows
// from a file's dependencies (`model::deps` and `model::mvds`), over every
// column of its tableau as the universe.
//
// The basis of X partitions the columns outside X into blocks: X ->> Y holds
// exactly when Y minus X is a union of blocks. It starts as one block and
// splits a block B on a dependency V ->> W (a functional V -> W counts as
// V ->> A for each A of W) whose left side misses B and whose right side cuts
// it, into B and W and B minus W, until none splits: at most one split per
// column, each found in a pass over the dependencies, so polynomial.
// X -> A (A outside X) holds exactly when A is a block of its own and some
// functional dependency has A on its right side and not on its left
// (coalescence).
#ifndef LOSSLESS_BASIS_H_
#define LOSSLESS_BASIS_H_

#include <span>
#include <vector>

#include "input.h"

// The blocks of the basis of `x` (columns), each ascending, in the order of
// their least column.
[[nodiscard]] std::vector<std::vector<column>> dependency_basis(
    const model& m, std::span<const column> x);

// Whether the dependencies of `m` imply x ->> y.
[[nodiscard]] bool implies_multivalued(const model& m,
                                       std::span<const column> x,
                                       std::span<const column> y);

// Whether the dependencies of `m` imply x -> a.
[[nodiscard]] bool implies_functional(const model& m, std::span<const column> x,
                                      column a);

#endif  // LOSSLESS_BASIS_H_
