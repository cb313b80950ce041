// The chase with multivalued dependencies, for files read with --mvd that hold
// a "->>" line; every other file is decided by the fast chase (engine.h).
//
// The tableau is the usual one (a row per distinct component, the columns of
// `model::order`), chased with two rules to a fixpoint or to the first row
// distinguished in every component column:
// - a functional dependency X -> Y on two rows that agree on X equates their
//   symbols in each column of Y, everywhere in the tableau;
// - a multivalued dependency X ->> Y on two rows that agree on X adds the row
//   that takes X and Y from the first and every other column from the second.
// Only symbols already in the tableau are ever copied, so the chase ends, but
// the number of rows can grow exponentially with the number of columns. So
// the chase stops at a budget (`mvd_budget`), and the verdict is then
// `over_budget`, not a guess.
//
// How it keeps the work down: every row is stored once (a hash table of
// rows); rows are visited once, in the order they were made, and a visited
// row is paired only with the visited rows that agree with it on a left side
// (a table per dependency, by the left side's symbols); equated symbols are
// merged by union-find. When a functional dependency merges symbols, the
// rows are rewritten in the merged symbols, duplicates dropped, and every
// row is visited again.
#ifndef LOSSLESS_MVD_CHASE_H_
#define LOSSLESS_MVD_CHASE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "input.h"

// How far the chase may grow the tableau: this many rows, and this many cells
// in all (rows times columns, about 4 bytes each, several times over for the
// tables).
struct mvd_budget {
  std::size_t rows = 1'000'000;
  std::size_t cells = std::size_t{1} << 26;
};

enum class mvd_verdict : std::uint8_t { lossless, lossy, over_budget };

struct mvd_chased {
  mvd_verdict verdict = mvd_verdict::lossy;
  std::size_t rows = 0;    // rows in the tableau when the chase stopped
  std::size_t merges = 0;  // symbols merged by functional dependencies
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
  std::uint32_t from = 0, to = 0;    // the symbol replaced, and by what
  column col = 0;                    // in this column
};

// What the chase did, for --explain: its first steps, how many it took, and
// the tableau where it stopped.
struct mvd_record {
  std::size_t most = 100;       // how many steps to keep
  std::vector<mvd_step> steps;  // the first `most` steps
  std::size_t taken = 0;        // every step the chase took
  // The rows of the tableau when the chase stopped, in the order they are
  // stored: each row's number, and its symbols (width of them each).
  std::vector<std::uint32_t> labels;
  std::vector<std::uint32_t> cells;
  std::uint32_t winner = 0;  // the number of the row that won; 0 for none
};

// Chases the tableau of `m` with its functional dependencies (`m.deps`) and
// its multivalued ones (`m.mvds`). Columns outside the components take part
// in the chase but not in the verdict, as in the fast chase.
// With `record`, what the chase did is kept there.
[[nodiscard]] mvd_chased chase_mvd(const model& m, mvd_budget budget = {},
                                   mvd_record* record = nullptr);

#endif  // LOSSLESS_MVD_CHASE_H_
