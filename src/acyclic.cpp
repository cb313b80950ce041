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

// The dependencies by the columns of their sides, to find those a split
// may wake (see blocks_of).
struct by_column {
  std::vector<std::vector<std::uint32_t>> lhs, rhs;
};

by_column index_of(const std::vector<splitter>& deps, std::size_t width) {
  by_column out{std::vector<std::vector<std::uint32_t>>(width),
                std::vector<std::vector<std::uint32_t>>(width)};
  for (std::uint32_t d = 0; d < deps.size(); ++d) {
    for (const std::uint32_t c : deps[d].lhs) {
      out.lhs[c].push_back(d);
    }
    for (const std::uint32_t c : deps[d].rhs) {
      out.rhs[c].push_back(d);
    }
  }
  return out;
}

// Beeri's refinement: a block is split by V ->> W when V misses it and W
// cuts it, until no dependency splits one. A dependency that split nothing
// can split a block only once a block that V met, or that W cut, has been
// split: then the dependencies of the smaller half's columns, on either
// side, are tried again, and each column is in the smaller half a
// logarithmic number of times. A dependency's turn costs its own size:
// stamps say which blocks it has marked.
std::vector<std::vector<column>> blocks_of(const std::vector<splitter>& deps,
                                           const by_column& where,
                                           std::size_t width,
                                           std::span<const column> x) {
  std::vector<std::uint32_t> block(width, 0);
  for (const column c : x) {
    block[index(c)] = kNone;
  }
  // Each block's columns, and each column's place among them.
  std::vector<std::vector<std::uint32_t>> members(1);
  std::vector<std::size_t> place(width, 0);
  for (std::uint32_t c = 0; c < width; ++c) {
    if (block[c] == 0) {
      place[c] = members[0].size();
      members[0].push_back(c);
    }
  }
  std::vector<std::size_t> hit(width + 1, 0), seen(width + 1, 0);
  std::vector<std::size_t> cut(width + 1, 0);
  std::vector<std::uint32_t> touched, grown;
  std::vector<std::uint32_t> queue(deps.size());
  std::vector<bool> queued(deps.size(), true);
  for (std::uint32_t d = 0; d < deps.size(); ++d) {
    queue[d] = d;
  }
  const auto wake = [&](std::uint32_t c) {
    for (const auto* list : {&where.lhs[c], &where.rhs[c]}) {
      for (const std::uint32_t d : *list) {
        if (!queued[d]) {
          queued[d] = true;
          queue.push_back(d);
        }
      }
    }
  };
  std::size_t stamp = 0;
  for (std::size_t next = 0; next < queue.size(); ++next) {
    const std::uint32_t at = queue[next];
    queued[at] = false;
    const splitter& d = deps[at];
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
    for (const std::uint32_t b : touched) {
      if (cut[b] == members[b].size()) {
        continue;
      }
      // W's columns of b move to a new block.
      const auto made = static_cast<std::uint32_t>(members.size());
      members.emplace_back();
      for (const std::uint32_t c : d.rhs) {
        if (block[c] != b) {
          continue;
        }
        std::vector<std::uint32_t>& from = members[b];
        const std::uint32_t last = from.back();
        from[place[c]] = last;
        place[last] = place[c];
        from.pop_back();
        block[c] = made;
        place[c] = members[made].size();
        members[made].push_back(c);
      }
      const std::uint32_t smaller =
          members[made].size() <= members[b].size() ? made : b;
      for (const std::uint32_t c : members[smaller]) {
        wake(c);
      }
    }
  }
  std::erase_if(members,
                [](const std::vector<std::uint32_t>& b) { return b.empty(); });
  std::vector<std::vector<column>> out;
  out.reserve(members.size());
  for (std::vector<std::uint32_t>& b : members) {
    std::sort(b.begin(), b.end());
    std::vector<column>& cols = out.emplace_back();
    cols.reserve(b.size());
    for (const std::uint32_t c : b) {
      cols.push_back(column{c});
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::vector<std::vector<column>> basis_blocks(const model& m,
                                              std::span<const column> x) {
  const std::vector<splitter> deps = splitters(m);
  return blocks_of(deps, index_of(deps, m.order.size()), m.order.size(), x);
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
  const by_column where = index_of(deps, m.order.size());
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
    for (std::vector<column>& block :
         blocks_of(deps, where, m.order.size(), common)) {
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
