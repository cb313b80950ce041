#include "tableau.h"

#include <algorithm>

namespace {

item distinguished(std::size_t c) {
  return item{symbol_kind::distinguished, -1, static_cast<std::int32_t>(c)};
}

item own(std::size_t r, std::size_t c) {
  return item{symbol_kind::own, static_cast<std::int32_t>(r),
              static_cast<std::int32_t>(c)};
}

bool agree(const tab& t, std::size_t i, std::size_t j, const model& m,
           slice lhs) {
  const auto side = m.of(lhs);
  return std::all_of(side.begin(), side.end(), [&](column x) {
    const std::size_t c = m.colof[x];
    return t.rows[i][c] == t.rows[j][c];
  });
}

}  // namespace

tab build(const model& m) {
  tab t;
  for (const column c : m.order) {
    t.attrs.emplace_back(m.names[c]);
  }
  t.inside = m.inside;
  for (std::size_t r = 0; r < m.comps.size(); ++r) {
    std::vector<item> row;
    row.reserve(t.attrs.size());
    for (std::size_t c = 0; c < t.attrs.size(); ++c) {
      row.push_back(own(r, c));
    }
    for (const column x : m.of(m.comps[r].names)) {
      const std::size_t c = m.colof[x];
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
      a.kind == symbol_kind::distinguished || b.kind == symbol_kind::own;
  merge m{keep_a ? b : a, keep_a ? a : b, 0};
  for (auto& row : t.rows) {
    if (row[c] == m.from) {
      row[c] = m.to;
      ++m.cells;
    }
  }
  return m;
}

std::vector<step> pass(tab& t, const model& m) {
  std::vector<step> steps;
  const std::size_t n = t.rows.size();
  for (std::size_t d = 0; d < m.deps.size(); ++d) {
    for (const column y : m.of(m.deps[d].rhs)) {
      const std::size_t c = m.colof[y];
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
          if (!agree(t, i, j, m, m.deps[d].lhs)) {
            continue;
          }
          if (const merge e = equate(t, c, i, j); e.cells > 0) {
            steps.push_back(step{d, i, j, c, e});
          }
        }
      }
    }
  }
  return steps;
}

bool finish(const tab& t) {
  return winner(t).has_value();
}

std::optional<std::size_t> winner(const tab& t) {
  const auto first = std::find_if(
      t.rows.begin(), t.rows.end(), [&](const std::vector<item>& row) {
        return std::all_of(
            row.begin(), row.begin() + static_cast<std::ptrdiff_t>(t.inside),
            [](const item& x) { return x.kind == symbol_kind::distinguished; });
      });
  if (first == t.rows.end()) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(first - t.rows.begin());
}

std::vector<std::vector<step>> chase(tab& t, const model& m) {
  std::vector<std::vector<step>> passes;
  // A pass that changed no cell ends with the tableau it began with, and one
  // that changed any cannot: a renamed symbol is gone from its column for good.
  // So "no steps" is the test "unchanged by the pass", without a copy.
  for (;;) {
    passes.push_back(pass(t, m));
    if (finish(t) || passes.back().empty()) {
      return passes;
    }
  }
}
