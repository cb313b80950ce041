#include "tableau.h"

#include <algorithm>

namespace {

item distinguished(std::size_t c) {
  return item{0, -1, static_cast<std::int32_t>(c)};
}

item own(std::size_t r, std::size_t c) {
  return item{1, static_cast<std::int32_t>(r), static_cast<std::int32_t>(c)};
}

bool agree(const tab& t, std::size_t i, std::size_t j, const names& lhs,
           const colmap& cols) {
  return std::all_of(lhs.begin(), lhs.end(), [&](const std::string& x) {
    const std::size_t c = cols.find(x)->second;
    return t.rows[i][c] == t.rows[j][c];
  });
}

}  // namespace

colmap colof(const tab& t) {
  colmap cols;
  for (std::size_t c = 0; c < t.attrs.size(); ++c) {
    cols.emplace(t.attrs[c], c);
  }
  return cols;
}

std::vector<std::string> outside(const attrs_t& attrset,
                                 const std::vector<dep>& deps) {
  std::vector<std::string> found;
  attrs_t seen;
  for (const dep& d : deps) {
    for (const names* side : {&d.lhs, &d.rhs}) {
      for (const std::string& x : *side) {
        if (!attrset.contains(x) && seen.insert(x).second) {
          found.push_back(x);
        }
      }
    }
  }
  return found;
}

std::vector<std::string> columns(const attrs_t& attrset,
                                 const std::vector<dep>& deps) {
  std::vector<std::string> cols(attrset.begin(), attrset.end());
  for (std::string& x : outside(attrset, deps)) {
    cols.push_back(std::move(x));
  }
  return cols;
}

tab build(const attrs_t& attrset, const std::vector<names>& comps,
          const std::vector<dep>& deps) {
  tab t;
  t.attrs = columns(attrset, deps);
  t.inside = attrset.size();
  const colmap cols = colof(t);
  for (std::size_t r = 0; r < comps.size(); ++r) {
    std::vector<item> row;
    row.reserve(t.attrs.size());
    for (std::size_t c = 0; c < t.attrs.size(); ++c) {
      row.push_back(own(r, c));
    }
    for (const std::string& x : comps[r]) {
      const std::size_t c = cols.find(x)->second;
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
  const bool keep_a = a.kind == 0 || b.kind != 0;
  merge m{keep_a ? b : a, keep_a ? a : b, 0};
  for (auto& row : t.rows) {
    if (row[c] == m.from) {
      row[c] = m.to;
      ++m.cells;
    }
  }
  return m;
}

std::vector<step> pass(tab& t, const std::vector<dep>& deps,
                       const colmap& cols) {
  std::vector<step> steps;
  const std::size_t n = t.rows.size();
  for (std::size_t d = 0; d < deps.size(); ++d) {
    for (const std::string& y : deps[d].rhs) {
      const std::size_t c = cols.find(y)->second;
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
          if (!agree(t, i, j, deps[d].lhs, cols)) {
            continue;
          }
          if (const merge m = equate(t, c, i, j); m.cells > 0) {
            steps.push_back(step{d, i, j, c, m});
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
        return std::all_of(row.begin(),
                           row.begin() + static_cast<std::ptrdiff_t>(t.inside),
                           [](const item& x) { return x.kind == 0; });
      });
  if (first == t.rows.end()) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(first - t.rows.begin());
}

std::vector<std::vector<step>> chase(tab& t, const std::vector<dep>& deps) {
  const colmap cols = colof(t);
  std::vector<std::vector<step>> passes;
  // A pass that changed no cell ends with the tableau it began with, and one
  // that changed any cannot: a renamed symbol is gone from its column for good.
  // So "no steps" is the test "unchanged by the pass", without a copy.
  for (;;) {
    passes.push_back(pass(t, deps, cols));
    if (finish(t) || passes.back().empty()) {
      return passes;
    }
  }
}

bool lossless(const attrs_t& attrset, const std::vector<names>& comps,
              const std::vector<dep>& deps) {
  tab t = build(attrset, comps, deps);
  chase(t, deps);
  return finish(t);
}
