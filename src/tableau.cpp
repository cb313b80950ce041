#include "tableau.h"

#include <algorithm>

namespace {

item distinguished(std::size_t c) {
  return item{item_kind::distinguished, -1, static_cast<std::int32_t>(c)};
}

item own(std::size_t r, std::size_t c) {
  return item{item_kind::own, static_cast<std::int32_t>(r),
              static_cast<std::int32_t>(c)};
}

}  // namespace

tab build(const model& m) {
  tab t;
  for (const attr a : m.order) {
    t.attrs.emplace_back(m.names[a]);
  }
  t.inside = m.inside;
  for (std::size_t r = 0; r < m.comps.size(); ++r) {
    std::vector<item> row;
    row.reserve(t.attrs.size());
    for (std::size_t c = 0; c < t.attrs.size(); ++c) {
      row.push_back(own(r, c));
    }
    for (const attr x : m.of(m.comps[r].names)) {
      const std::size_t c = index(m.colof[x]);
      row[c] = distinguished(c);
    }
    t.rows.push_back(std::move(row));
  }
  return t;
}

merge equate(tab& t, std::size_t c, std::size_t i, std::size_t j) {
  const item a = t.rows[std::min(i, j)][c];
  const item b = t.rows[std::max(i, j)][c];
  if (a == b) {
    return merge{a, a, 0};
  }
  // The distinguished symbol wins; between two others, the earlier row's.
  // Renaming every occurrence, not just the one cell, is what makes this the
  // chase: a symbol stands for one unknown value wherever it appears.
  const bool keep_a =
      a.kind == item_kind::distinguished || b.kind == item_kind::own;
  merge m{keep_a ? b : a, keep_a ? a : b, 0};
  for (auto& row : t.rows) {
    if (row[c] == m.from) {
      row[c] = m.to;
      ++m.cells;
    }
  }
  return m;
}
