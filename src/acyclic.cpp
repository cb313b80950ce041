#include "acyclic.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFF;

// The columns of each distinct component, ascending, by place in m.rows.
std::vector<std::vector<column>> component_columns(const model& m) {
  std::vector<std::vector<column>> out;
  out.reserve(m.rows.size());
  for (const std::uint32_t r : m.rows) {
    std::vector<column>& cols = out.emplace_back();
    for (const attr a : m.of(m.comps[r].set)) {
      cols.push_back(m.colof[a]);
    }
    std::sort(cols.begin(), cols.end());
    cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
  }
  return out;
}

bool holds(const std::vector<column>& sorted, column c) {
  return std::binary_search(sorted.begin(), sorted.end(), c);
}

// A dependency for the basis: V ->> W by column numbers, W without repeats.
struct splitter {
  std::vector<std::uint32_t> lhs, rhs;
};

std::vector<std::uint32_t> columns_of(const model& m, slice side) {
  std::vector<std::uint32_t> out;
  for (const attr a : m.of(side)) {
    out.push_back(index(m.colof[a]));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Every dependency as a multivalued one, V -> W as V ->> A for each A of W,
// as basis.cpp splits them.
std::vector<splitter> splitters(const model& m) {
  std::vector<splitter> out;
  for (const dep& d : m.mvds) {
    out.push_back({columns_of(m, d.lhs), columns_of(m, d.rhs)});
  }
  for (const dep& d : m.deps) {
    const std::vector<std::uint32_t> lhs = columns_of(m, d.lhs);
    for (const std::uint32_t c : columns_of(m, d.rhs)) {
      out.push_back({lhs, {c}});
    }
  }
  return out;
}

std::vector<std::vector<column>> blocks_of(const std::vector<splitter>& deps,
                                           std::size_t width,
                                           std::span<const column> x) {
  // Block numbers per column, kNone in X; a block is split by V ->> W when V
  // misses it and W cuts it. Stamps say which blocks the dependency at hand
  // has marked, so that a dependency's turn costs its own size.
  std::vector<std::uint32_t> block(width, 0);
  for (const column c : x) {
    block[index(c)] = kNone;
  }
  std::vector<std::size_t> size(width + 1, 0);
  size[0] = width - static_cast<std::size_t>(
                        std::count(block.begin(), block.end(), kNone));
  std::uint32_t blocks = 1;
  std::vector<std::size_t> hit(width + 1, 0), seen(width + 1, 0);
  std::vector<std::size_t> cut(width + 1, 0);
  std::vector<std::uint32_t> moved_to(width + 1, 0);
  std::vector<std::uint32_t> touched;
  std::size_t stamp = 0;
  for (bool split = true; split;) {
    split = false;
    for (const splitter& d : deps) {
      ++stamp;
      for (const std::uint32_t c : d.lhs) {
        if (block[c] != kNone) {
          hit[block[c]] = stamp;
        }
      }
      touched.clear();
      for (const std::uint32_t c : d.rhs) {
        const std::uint32_t b = block[c];
        if (b == kNone || hit[b] == stamp) {
          continue;
        }
        if (seen[b] != stamp) {
          seen[b] = stamp;
          cut[b] = 0;
          touched.push_back(b);
        }
        ++cut[b];
      }
      bool any = false;
      for (const std::uint32_t b : touched) {
        if (cut[b] < size[b]) {
          moved_to[b] = blocks;
          size[blocks] = cut[b];
          size[b] -= cut[b];
          ++blocks;
          any = true;
        } else {
          moved_to[b] = b;
        }
      }
      if (!any) {
        continue;
      }
      split = true;
      for (const std::uint32_t c : d.rhs) {
        const std::uint32_t b = block[c];
        if (b != kNone && seen[b] == stamp && hit[b] != stamp) {
          block[c] = moved_to[b];
        }
      }
    }
  }
  std::vector<std::vector<column>> out(blocks);
  for (std::uint32_t c = 0; c < width; ++c) {
    if (block[c] != kNone) {
      out[block[c]].push_back(column{c});
    }
  }
  std::erase_if(out, [](const std::vector<column>& b) { return b.empty(); });
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::vector<std::vector<column>> basis_blocks(const model& m,
                                              std::span<const column> x) {
  return blocks_of(splitters(m), m.order.size(), x);
}

std::optional<join_tree> join_tree_of(const model& m) {
  const std::size_t count = m.rows.size();
  if (count == 0) {
    return std::nullopt;
  }
  const std::vector<std::vector<column>> sets = component_columns(m);
  std::vector<std::vector<std::uint32_t>> with(m.inside);
  std::size_t widest = 0;
  for (std::uint32_t e = 0; e < count; ++e) {
    for (const column c : sets[e]) {
      with[index(c)].push_back(e);
    }
    widest = std::max(widest, sets[e].size());
  }
  // Maximum cardinality search: take next a component holding the most
  // names already numbered, then number its new names. The components are
  // acyclic exactly when, in that order, the numbered names of each lie in
  // one component taken before it, the one that numbered the latest of
  // them (Tarjan and Yannakakis): that component is its parent.
  std::vector<std::vector<std::uint32_t>> buckets(widest + 1);
  std::vector<std::size_t> seen(count, 0);
  std::vector<bool> taken(count, false);
  for (auto e = static_cast<std::uint32_t>(count); e-- > 0;) {
    buckets[0].push_back(e);
  }
  std::size_t top = 0;
  std::vector<std::uint32_t> numbered(m.inside, kNone);
  join_tree tree;
  tree.nodes.reserve(count);
  while (tree.nodes.size() < count) {
    while (buckets[top].empty()) {
      --top;
    }
    const std::uint32_t e = buckets[top].back();
    buckets[top].pop_back();
    if (taken[e] || seen[e] != top) {
      continue;
    }
    taken[e] = true;
    const auto t = static_cast<std::uint32_t>(tree.nodes.size());
    tree.nodes.push_back(e);
    for (const column c : sets[e]) {
      if (numbered[index(c)] != kNone) {
        continue;
      }
      numbered[index(c)] = t;
      for (const std::uint32_t f : with[index(c)]) {
        if (!taken[f]) {
          buckets[++seen[f]].push_back(f);
          top = std::max(top, seen[f]);
        }
      }
    }
  }
  tree.parent.assign(count, 0);
  for (std::uint32_t t = 1; t < count; ++t) {
    const std::vector<column>& set = sets[tree.nodes[t]];
    std::uint32_t latest = kNone;
    for (const column c : set) {
      const std::uint32_t n = numbered[index(c)];
      if (n < t && (latest == kNone || n > latest)) {
        latest = n;
      }
    }
    if (latest == kNone) {
      continue;  // nothing in common with those before: any parent will do
    }
    const std::vector<column>& up = sets[tree.nodes[latest]];
    for (const column c : set) {
      if (numbered[index(c)] < t && !holds(up, c)) {
        return std::nullopt;
      }
    }
    tree.parent[t] = latest;
  }
  return tree;
}

std::optional<tree_verdict> decide_by_tree(const model& m) {
  const std::optional<join_tree> tree = join_tree_of(m);
  if (!tree.has_value()) {
    return std::nullopt;
  }
  const std::size_t count = tree->nodes.size();
  const std::vector<std::vector<column>> sets = component_columns(m);
  // Each name's home is the first node that holds it, the top of its
  // connected part of the tree: a name outside an edge's common names is
  // on the child's side when its home is in the child's subtree, which the
  // order of a depth-first walk tells (enter <= home's < leave).
  std::vector<std::vector<std::uint32_t>> children(count);
  for (std::uint32_t t = 1; t < count; ++t) {
    children[tree->parent[t]].push_back(t);
  }
  std::vector<std::uint32_t> enter(count, 0), leave(count, 0);
  std::vector<std::pair<std::uint32_t, std::size_t>> walk{{0, 0}};
  std::uint32_t clock = 0;
  enter[0] = clock++;
  while (!walk.empty()) {
    auto& [node, next] = walk.back();
    if (next < children[node].size()) {
      const std::uint32_t child = children[node][next++];
      enter[child] = clock++;
      walk.emplace_back(child, 0);
    } else {
      leave[node] = clock;
      walk.pop_back();
    }
  }
  std::vector<std::uint32_t> home(m.inside, kNone);
  for (std::uint32_t t = 0; t < count; ++t) {
    for (const column c : sets[tree->nodes[t]]) {
      if (home[index(c)] == kNone) {
        home[index(c)] = t;
      }
    }
  }
  const std::vector<splitter> deps = splitters(m);
  tree_verdict out;
  out.edges = count - 1;
  for (std::uint32_t t = 1; t < count; ++t) {
    const std::vector<column>& a = sets[tree->nodes[t]];
    const std::vector<column>& b = sets[tree->nodes[tree->parent[t]]];
    std::vector<column> common;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(),
                          std::back_inserter(common));
    const auto below = [&](column c) {
      const std::uint32_t h = enter[home[index(c)]];
      return enter[t] <= h && h < leave[t];
    };
    for (std::vector<column>& block : blocks_of(deps, m.order.size(), common)) {
      bool here = false;
      bool there = false;
      for (const column c : block) {
        if (index(c) < m.inside) {
          (below(c) ? here : there) = true;
        }
      }
      if (here && there) {
        out.lossless = false;
        out.child = m.rows[tree->nodes[t]];
        out.parent = m.rows[tree->nodes[tree->parent[t]]];
        for (std::uint32_t c = 0; c < m.inside; ++c) {
          if (!holds(common, column{c}) && below(column{c})) {
            out.side.push_back(column{c});
          }
        }
        out.common = std::move(common);
        out.block = std::move(block);
        return out;
      }
    }
  }
  return out;
}

mvd_verdict decide_mvd(const model& m) {
  if (const std::optional<tree_verdict> tree = decide_by_tree(m)) {
    return tree->lossless ? mvd_verdict::lossless : mvd_verdict::lossy;
  }
  return chase_mvd(m).verdict;
}
