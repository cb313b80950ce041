// The dependency basis under functional and multivalued dependencies
// together (Beeri's algorithm), and what it implies: whether X ->> Y or
// X -> A follows from a file's dependencies (doc/design.md, "The chase with
// multivalued dependencies").
#ifndef LOSSLESS_BASIS_H_
#define LOSSLESS_BASIS_H_

#include <optional>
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

// Per column of `m`, whether x determines it under the functional and
// multivalued dependencies together: x's own, and each column outside x
// that x -> A follows for (implies_functional), from one basis.
[[nodiscard]] std::vector<bool> determined_by(const model& m,
                                              std::span<const column> x);

// Whether the schemas `parts` (columns) preserve the functional dependency
// `d` of `m`, judged with every functional dependency that the functional
// and multivalued dependencies imply together: d's right side follows from
// their projections onto the parts. Z grows from d's left side by what each
// part's Z determines in it, until no part adds a column. Each part's step
// works out a basis, `bases` of them at most (counted down): nullopt once
// they run out.
[[nodiscard]] std::optional<bool> preserved_with_mvds(
    const model& m, const std::vector<std::vector<column>>& parts, const dep& d,
    std::size_t& bases);

// How many left sides a 4NF check tries in one schema: every subset of it,
// smallest first, is exponential in its size.
inline constexpr std::size_t kFourthBudget = 4096;

// How many left sides the 4NF checks of one explanation try in all: the
// components', the schema's and those of the 4NF decomposition's splits
// (`fourth_total` cuts it down for a large input).
inline constexpr std::size_t kFourthTotal = 20000;

// A multivalued dependency X ->> Y by columns, each side ascending.
struct mvd_columns {
  std::vector<column> lhs, rhs;
  bool operator==(const mvd_columns&) const = default;
};

// A schema's fourth normal form: every nontrivial X ->> Y that holds in it
// (X within it, Y a block of X's basis cut to it, X and Y not all of it) has
// a superkey of it on the left.
struct fourth_form {
  bool fourth = true;            // no breach found
  bool finished = true;          // every left side tried within the budget
  std::vector<column> lhs, rhs;  // the first breach: X ->> Y, X no superkey
  std::size_t tried = 0;  // left sides tried (up to the first breach when
                          // the check stops there)
  // Every nontrivial X ->> Y that holds in the schema, for the left sides
  // tried, in the order tried; each X's blocks by their least column.
  std::vector<mvd_columns> holding;
};

// The 4NF check of `schema` (columns, ascending), left sides by size, and
// every multivalued dependency that holds in it.
[[nodiscard]] fourth_form fourth_of(const model& m,
                                    std::span<const column> schema,
                                    std::size_t budget = kFourthBudget);

// How many left sides the 4NF checks of `m` may try in all: kFourthTotal,
// fewer when the dependency basis of one costs more than a thousand steps
// (about the number of columns times the size of the dependencies).
[[nodiscard]] std::size_t fourth_total(const model& m);

// Every column of `m`: the schema R the 4NF checks judge and decompose, every
// name the input uses, as in the rest of the analysis.
[[nodiscard]] std::vector<column> every_column(const model& m);

// A 4NF decomposition of every column: split on a breach X ->> Y
// into X and Y, and the schema without Y, until none is left. Schemas
// ascending, each ascending.
struct fourth_split {
  std::vector<std::vector<column>> parts;
  bool finished = true;  // false: the check of a part kept ran out of left
                         // sides to try, so that part may not be in 4NF
};

// The decomposition, its checks trying at most kFourthBudget left sides
// each and `left` in all (what they try is taken from it).
[[nodiscard]] fourth_split fourth_decomposition(const model& m,
                                                std::size_t& left);

#endif  // LOSSLESS_BASIS_H_
