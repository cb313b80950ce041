// The chase with multivalued dependencies, for files read with --mvd that
// hold a "->>" line: rows stored once, pairs found through tables by left
// side and join dependencies' rows by the columns their parts share,
// union-find for functional dependencies, a budget of rows (doc/design.md,
// "The chase with multivalued dependencies"). For the verdict alone, only
// the rows it needs (doc/benchmark.md, "The rows the verdict needs").
#ifndef LOSSLESS_MVD_CHASE_H_
#define LOSSLESS_MVD_CHASE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "input.h"

// How far the chase may grow the tableau: this many rows, and this many cells
// in all (rows times columns, about 4 bytes each, several times over for the
// tables).
struct mvd_budget {
  std::size_t rows = 1'000'000;
  std::size_t cells = std::size_t{1} << 26;
  // Rows looked at while the join dependencies' rows are matched up: a look
  // into a table of the visited rows by the columns the parts share, and
  // each row found there. A join of k parts can still find up to
  // rows^(k-1) choices per row, when that many fit.
  std::size_t joins = 200'000'000;
  // Cells read and written in all, checked at every step: the chase stops
  // within a fraction of a second of passing it.
  std::size_t work = 250'000'000;
  // For the verdict alone (no `mvd_record`): whether the chase of what is
  // distinguished runs first, on an eighth of the work, and the number of
  // rows at which the chase first folds its tableau (0 for never).
  bool distinguished_first = true;
  std::size_t fold_from = 4096;
};

enum class mvd_verdict : std::uint8_t { lossless, lossy, over_budget };

struct mvd_chased {
  mvd_verdict verdict = mvd_verdict::lossy;
  std::size_t rows = 0;    // rows in the tableau when the chase stopped
  std::size_t merges = 0;  // symbols merged by functional dependencies
  std::size_t work = 0;    // cells read and written (mvd_budget::work)
};

// One step of the chase, for --explain. Rows are numbered from 1: the
// component rows by their component line's place, the rows the chase adds
// after them in the order they were made. A symbol is a number: c is column
// c's distinguished symbol, width * (k + 1) + c row k's own (k a place in
// `model::rows`), width being the number of columns.
struct mvd_step {
  bool multivalued = false;          // a row added, or two symbols made one
  std::size_t dep = 0;               // in `model::mvds`, or in `model::deps`
  std::uint32_t i = 0, j = 0;        // the two rows that agree on the left side
  std::uint32_t made = 0;            // the new row's number
  std::vector<std::uint32_t> cells;  // its symbols
  // A row a join dependency added (`dep` in `model::joins`; multivalued is
  // set too): the numbers of the rows it joined, one per part. i and j are
  // the first two.
  bool join = false;
  std::vector<std::uint32_t> joined;
  std::uint32_t from = 0, to = 0;  // the symbol replaced, and by what
  column col{};                    // in this column
};

// What the chase did, for --explain: its first steps, how many it took, and
// the tableau where it stopped.
struct mvd_record {
  std::size_t most = 100;  // how many steps to keep
  // The most cells the kept steps may show, a row's width a step: on a wide
  // tableau fewer steps are kept, so what they show stays within a bound.
  std::size_t most_cells = SIZE_MAX;
  std::vector<mvd_step> steps;  // the first steps, within both
  std::size_t taken = 0;        // every step the chase took
  // The rows of the tableau when the chase stopped, in the order they are
  // stored: each row's number, and its symbols (width of them each).
  std::vector<std::uint32_t> labels;
  std::vector<std::uint32_t> cells;
  std::uint32_t winner = 0;  // the number of the row that won; 0 for none
};

// Chases the tableau of `m` with its functional dependencies (`m.deps`), its
// multivalued ones (`m.mvds`) and its join dependencies (`m.joins`) whose
// parts hold every column: for rows t1..tk, one per part, that agree on the
// columns any two parts share, the row that takes each part's columns from
// its row. A join dependency over fewer columns is embedded: the chase does
// not use it (`full_join`). Columns outside the components take part
// in the chase but not in the verdict, as in the fast chase.
// With `record`, what the chase did is kept there, every row of it. Without,
// the verdict alone: a chase of the sets of columns rows are distinguished
// in runs first and may win; the full chase drops the rows that others hold
// in the columns no rule reads, and folds its tableau onto fewer rows, which
// keeps the verdict but not the tableau (so `rows` is the rows it kept).
[[nodiscard]] mvd_chased chase_mvd(const model& m, mvd_budget budget = {},
                                   mvd_record* record = nullptr);

// Whether the parts of join dependency `j` of `m` hold every column, so that
// the chase uses it.
[[nodiscard]] bool full_join(const model& m, const join_dep& j);

// Whether the rows `picked` of `cells` (rows of m.order.size() symbols each,
// as `mvd_record::cells`), read as a relation, satisfy every functional and
// multivalued dependency of `m`, and every join dependency the chase uses:
// the join of their projections onto its parts is those rows again.
[[nodiscard]] bool satisfies_all(const model& m,
                                 std::span<const std::uint32_t> cells,
                                 std::span<const std::size_t> picked);

// Whether the rows `picked` of `cells` satisfy every join dependency of `m`
// the chase does not use (embedded ones): the projection of the rows onto
// the names its parts hold is the join of their projections onto the parts.
[[nodiscard]] bool satisfies_embedded(const model& m,
                                      std::span<const std::uint32_t> cells,
                                      std::span<const std::size_t> picked);

// A counterexample among the rows of a chased tableau that no row won: a set
// of its rows that satisfies every dependency and holds, for each component,
// a row distinguished on all of it. A set of the rows need not satisfy a
// multivalued dependency, so sets are tried by size, fewest rows first and
// in the order of their rows, at most `budget` of them. Past the budget, the
// rows `cover` (each component distinguished in one of them) with every row
// the multivalued dependencies make from them, which the chased tableau
// holds; past kCounterClosure rows of that, every row: the whole chased
// tableau satisfies every dependency. When `fewest` says that no set of
// fewer rows than `cover` covers the components, the search starts at its
// size, and a cover that needs no row added is a smallest answer too.
struct mvd_counter {
  bool exact = true;              // a smallest set, for certain
  std::vector<std::size_t> rows;  // places in the tableau, ascending
};
inline constexpr std::size_t kCounterBudget = 50000;
inline constexpr std::size_t kCounterClosure = 4096;
[[nodiscard]] mvd_counter smallest_counter(const model& m,
                                           std::span<const std::uint32_t> cells,
                                           std::span<const std::size_t> cover,
                                           bool fewest,
                                           std::size_t budget = kCounterBudget);

#endif  // LOSSLESS_MVD_CHASE_H_
