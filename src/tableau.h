// The tableau of the chase: a row per component, a column per attribute, a
// cell the column's distinguished symbol where the component has the
// attribute, else a symbol of the row's own. Equating two symbols, the
// distinguished one wins, else the earlier row's. The chase stops at a row
// all distinguished (lossless) or a pass that changes nothing (not lossless).
#ifndef LOSSLESS_TABLEAU_H_
#define LOSSLESS_TABLEAU_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "input.h"

// The two kinds of tableau symbol.
enum class item_kind : std::int32_t {
  distinguished = 0,  // the column's distinguished symbol
  own = 1,            // a symbol made for one row
};

// One tableau symbol.
struct item {
  item_kind kind;
  std::int32_t row;  // the row an own symbol was made for; -1 for the
                     // distinguished symbol
  std::int32_t col;  // the column the symbol belongs to
  bool operator==(const item&) const = default;
};

// The tableau of a model: one row per component line, one column per entry
// of `model::order`. Columns [0, inside) are the attributes of the components
// in byte order; the columns after them are the names that dependencies use
// but no component holds. Those outside columns never hold a distinguished
// symbol and do not count when a row is asked to be all distinguished.
struct tab {
  std::vector<std::string> attrs;
  std::size_t inside = 0;
  std::vector<std::vector<item>> rows;
  bool operator==(const tab&) const = default;
};

// Builds the initial tableau of the decomposition.
[[nodiscard]] tab build(const model& m);

// What one equating did: every cell of the column holding `from` now holds
// `to`; `cells` counts them (0 when the two symbols were already equal).
struct merge {
  item from, to;
  std::size_t cells = 0;
};

// Equates the symbols of rows i and j in column c by the rule above.
merge equate(tab& t, std::size_t c, std::size_t i, std::size_t j);

// One step of the chase that changed the tableau, so that a caller can show it.
struct step {
  std::size_t dep;   // index of the dependency that fired
  std::size_t i, j;  // the two rows (i < j) that agree on its left side
  std::size_t col;   // the column equated
  merge what;
};

#endif  // LOSSLESS_TABLEAU_H_
