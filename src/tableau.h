// The tableau test (the chase) for a decomposition into components.
//
// The tableau has one row per component and one column per attribute. A cell
// holds the column's distinguished symbol where the row's component has the
// attribute, and otherwise a non-distinguished symbol of the row's own. When
// two rows agree on a dependency's left side, the symbols of its right side
// are equated: the distinguished symbol wins, otherwise the earlier row's, and
// every cell of that column holding the losing symbol takes the winner. The
// chase runs passes over all dependencies until a row is all distinguished
// (lossless) or a pass changes nothing (not lossless). Every change removes
// one symbol from a column, so the chase always ends.
#ifndef LOSSLESS_TABLEAU_H_
#define LOSSLESS_TABLEAU_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "input.h"

// One tableau symbol.
struct item {
  std::int32_t kind;  // 0: the column's distinguished symbol; 1: any other
  std::int32_t row;   // the row a non-distinguished symbol was made for; -1
  std::int32_t col;   // the column the symbol belongs to
  bool operator==(const item&) const = default;
};

// The tableau. Columns [0, inside) are the attributes of the components in
// byte order; the columns after them are the names that dependencies use but
// no component holds, in order of first appearance. Those outside columns
// never hold a distinguished symbol and do not count in `finish`.
struct tab {
  std::vector<std::string> attrs;
  std::size_t inside = 0;
  std::vector<std::vector<item>> rows;
  bool operator==(const tab&) const = default;
};

// Column index of each attribute name of `t`.
using colmap = std::map<std::string, std::size_t, std::less<>>;
[[nodiscard]] colmap colof(const tab& t);

// The names of `deps` (left side before right side, dependencies in order)
// that no component holds, each once, in order of first appearance.
[[nodiscard]] std::vector<std::string> outside(const attrs_t& attrset,
                                               const std::vector<dep>& deps);

// The column names: the component attributes in byte order, then the names
// of `deps` that no component holds, in order of first appearance.
[[nodiscard]] std::vector<std::string> columns(const attrs_t& attrset,
                                               const std::vector<dep>& deps);

// Builds the initial tableau of the decomposition.
[[nodiscard]] tab build(const attrs_t& attrset, const std::vector<names>& comps,
                        const std::vector<dep>& deps);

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

// Runs one pass over `deps` in order; returns the steps that changed cells.
std::vector<step> pass(tab& t, const std::vector<dep>& deps,
                       const colmap& cols);

// True when some row is distinguished in every component column; false for a
// tableau without rows.
[[nodiscard]] bool finish(const tab& t);

// The first row that is distinguished in every component column, if any.
[[nodiscard]] std::optional<std::size_t> winner(const tab& t);

// Chases `t` with `deps` until `finish` holds or a pass changes nothing.
// Returns the steps of each pass, one list per pass run.
std::vector<std::vector<step>> chase(tab& t, const std::vector<dep>& deps);

// The verdict: true when the decomposition is lossless.
[[nodiscard]] bool lossless(const attrs_t& attrset,
                            const std::vector<names>& comps,
                            const std::vector<dep>& deps);

#endif  // LOSSLESS_TABLEAU_H_
