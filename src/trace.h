// The chase as --explain shows it: the pass-based chase's steps in the order
// a person takes them by hand, found in time that grows with the steps, and
// within a budget of work (doc/design.md, "The chase as --explain shows
// it").
#ifndef LOSSLESS_TRACE_H_
#define LOSSLESS_TRACE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "flat_map.h"
#include "input.h"
#include "tableau.h"

// The tableau's cells, stored densely while that is small and otherwise only
// where a cell no longer holds its row's own symbol.
class trace_cells {
 public:
  trace_cells(std::size_t rows, std::size_t columns);
  [[nodiscard]] item at(std::size_t r, std::size_t c) const;
  // The item (symbol) in a cell as a number, its item code: 0 for the
  // column's distinguished item, row + 1 for a row's own item.
  [[nodiscard]] std::uint32_t item_code(std::size_t r, std::size_t c) const;
  void set(std::size_t r, std::size_t c, std::uint32_t value);  // item code
  [[nodiscard]] std::size_t rows() const { return rows_; }
  [[nodiscard]] std::size_t columns() const { return columns_; }

 private:
  // Up to this many cells the tableau is one array, 4 bytes a cell.
  static constexpr std::size_t kArrayCells = std::size_t{1} << 26;
  [[nodiscard]] bool dense() const { return rows_ * columns_ <= kArrayCells; }

  std::size_t rows_, columns_;
  std::vector<std::uint32_t> dense_;  // row-major, when small enough
  flat_map sparse_;  // otherwise: (row, column) -> item code + 1
};

// One step of the chase as a person takes it, with the pass it belongs to
// (from 1). The rows whose cell in `what.col` it changed, ascending, are the
// `what.what.cells` entries of `trace::changed` from `at` on.
struct traced_step {
  std::size_t pass;
  step what;
  std::size_t at;
};

// The chase of the tableau of `m`.
struct trace {
  std::vector<traced_step> steps;
  std::vector<std::uint32_t> changed;  // the rows each step changed
  std::size_t passes = 0;              // passes begun; 0 when a row was all
                                       // distinguished before any step
  std::optional<std::size_t> winner;   // the first all-distinguished row
  bool finished = true;                // false: the budget ran out first
  trace_cells cells;                   // the tableau where the chase stopped
  // Per component column, the rows holding its distinguished symbol there,
  // in no particular order.
  std::vector<std::vector<std::uint32_t>> holders;
};

// No budget: the chase runs to its end.
inline constexpr std::size_t kUnlimitedWork = ~std::size_t{0};

// Chases the tableau of `m` as described above, within `work` units.
[[nodiscard]] trace follow(const model& m, std::size_t work = kUnlimitedWork);

#endif  // LOSSLESS_TRACE_H_
