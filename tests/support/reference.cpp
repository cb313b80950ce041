#include "reference.h"

#include <algorithm>

namespace {

bool agree(const tab& t, std::size_t i, std::size_t j, const model& m,
           slice lhs) {
  const auto side = m.of(lhs);
  return std::all_of(side.begin(), side.end(), [&](attr x) {
    const std::size_t c = index(m.colof[x]);
    return t.rows[i][c] == t.rows[j][c];
  });
}

}  // namespace

std::vector<step> pass(tab& t, const model& m) {
  std::vector<step> steps;
  const std::size_t n = t.rows.size();
  for (std::size_t d = 0; d < m.deps.size(); ++d) {
    for (const attr y : m.of(m.deps[d].rhs)) {
      const std::size_t c = index(m.colof[y]);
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
            [](const item& x) { return x.kind == item_kind::distinguished; });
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
