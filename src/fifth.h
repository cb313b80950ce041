// Join dependencies' fifth normal form (project-join normal form) for --mvd:
// the keys of a schema under the given dependencies, whether each given join
// dependency over the schema follows from those keys (Fagin's test), and the
// textbook's sufficient tests (doc/explain.md, "Join dependencies and 5NF").
#ifndef LOSSLESS_FIFTH_H_
#define LOSSLESS_FIFTH_H_

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "input.h"

// How many subsets of one schema the 5NF check looks at for its keys: every
// subset, smallest first, is exponential in its size.
inline constexpr std::size_t kFifthBudget = 4096;

// A join dependency by columns: each part's columns, ascending, each once,
// and all of them, ascending.
struct join_schema {
  std::vector<std::vector<column>> parts;
  std::vector<column> all;
};
[[nodiscard]] join_schema join_schema_of(const model& m, const join_dep& j);

// Whether the key dependencies K -> S, one per key K of the schema S (its
// columns ascending), imply the join dependency of `parts` over S (the parts'
// union being S): the chase of its tableau with them makes a row
// distinguished on all of S. A key K makes two rows equal when both are
// distinguished on K, so the chase merges two groups of parts whose unions
// share a key. `groups` is set to the unions of the groups where it stops,
// in the order of their first part: the witness when it is not implied.
[[nodiscard]] bool implied_by_keys(
    std::span<const column> schema,
    const std::vector<std::vector<column>>& keys,
    const std::vector<std::vector<column>>& parts,
    std::vector<std::vector<column>>& groups);

// A schema's 5NF for the given dependencies: it is in 4NF (`fourth`, from
// basis.h's check) and every given join dependency over it (the union of its
// parts is the schema) follows from its keys.
struct fifth_form {
  bool decided = true;  // the keys found within kFifthBudget subsets
  bool fifth = true;    // in 5NF, as far as decided
  std::vector<std::vector<column>> keys;    // its keys, by size, then columns
  std::vector<std::size_t> applying;        // the join dependencies over it
  std::size_t breach = 0;                   // in `model::joins`, if not
  bool joins_broken = false;                // a join dependency is the breach
  std::vector<std::vector<column>> groups;  // the witness of the breach
  bool third = false;        // 3NF under the functional dependencies implied
  bool boyce = false;        // BCNF under them
  bool simple = false;       // every key one name
  bool some_simple = false;  // a key of one name
};

// The 5NF check of `schema` (columns ascending), which is `fourth` as 4NF.
// The keys and 3NF are judged with the functional dependencies the
// functional, multivalued and join dependencies imply (basis.h's
// determined_by, each join dependency taken as the multivalued ones it
// implies alone).
[[nodiscard]] fifth_form fifth_of(const model& m,
                                  std::span<const column> schema, bool fourth,
                                  std::size_t budget = kFifthBudget);

// A join dependency as written, "*(A,B; B,C)": its names as shown, or raw
// (the text of an input line that reads back to it).
[[nodiscard]] std::string join_spelled(const model& m, const join_dep& j);
[[nodiscard]] std::string join_spelled_raw(const model& m, const join_dep& j);

// Every join dependency of `m` as input lines, one each.
[[nodiscard]] std::string join_lines(const model& m);

#endif  // LOSSLESS_FIFTH_H_
