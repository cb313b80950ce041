#include "basis.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>

#include "acyclic.h"
#include "mvd_chase.h"

namespace {

// A dependency as column flags: left side, and right side.
struct flagged {
  std::vector<bool> lhs, rhs;
};

std::vector<bool> flags_of(const model& m, slice names) {
  std::vector<bool> out(m.order.size(), false);
  for (const attr a : m.of(names)) {
    out[index(m.colof[a])] = true;
  }
  return out;
}

// The multivalued dependencies a join dependency over every column implies
// alone: its parts split in two groups, the names the groups share ->> the
// first group's. Every split for up to kSplitParts parts (which gives every
// one it implies), beyond that each part against the rest.
constexpr std::size_t kSplitParts = 10;

void join_splitters(const model& m, const join_dep& j,
                    std::vector<flagged>& out) {
  const std::size_t width = m.order.size();
  const std::size_t k = j.parts.size();
  std::vector<std::vector<bool>> parts;
  for (const slice part : j.parts) {
    parts.push_back(flags_of(m, part));
  }
  const auto split = [&](const std::vector<bool>& first) {
    std::vector<bool> one(width, false);
    std::vector<bool> two(width, false);
    for (std::size_t p = 0; p < k; ++p) {
      std::vector<bool>& side = first[p] ? one : two;
      for (std::size_t c = 0; c < width; ++c) {
        side[c] = side[c] || parts[p][c];
      }
    }
    std::vector<bool> lhs(width, false);
    std::vector<bool> rhs(width, false);
    for (std::size_t c = 0; c < width; ++c) {
      lhs[c] = one[c] && two[c];
      rhs[c] = one[c] && !two[c];
    }
    out.push_back({std::move(lhs), std::move(rhs)});
  };
  if (k < 2) {
    return;
  }
  if (k <= kSplitParts) {
    // The first group holds part 0; the second is not empty.
    for (std::size_t mask = 0; mask + 1 < (std::size_t{1} << (k - 1)); ++mask) {
      std::vector<bool> first(k, false);
      first[0] = true;
      for (std::size_t p = 1; p < k; ++p) {
        first[p] = (mask >> (p - 1) & 1U) != 0;
      }
      split(first);
    }
    return;
  }
  for (std::size_t p = 0; p < k; ++p) {
    std::vector<bool> first(k, false);
    first[p] = true;
    split(first);
  }
}

// Every dependency as a multivalued one: V ->> W, and V -> W as V ->> A for
// each A of W; a join dependency over every column as those it implies.
std::vector<flagged> splitters(const model& m) {
  std::vector<flagged> out;
  for (const join_dep& j : m.joins) {
    if (full_join(m, j)) {
      join_splitters(m, j, out);
    }
  }
  for (const dep& d : m.mvds) {
    out.push_back({flags_of(m, d.lhs), flags_of(m, d.rhs)});
  }
  for (const dep& d : m.deps) {
    const std::vector<bool> lhs = flags_of(m, d.lhs);
    for (const attr a : m.of(d.rhs)) {
      std::vector<bool> one(m.order.size(), false);
      one[index(m.colof[a])] = true;
      out.push_back({lhs, std::move(one)});
    }
  }
  return out;
}

}  // namespace

std::vector<std::vector<column>> dependency_basis(const model& m,
                                                  std::span<const column> x) {
  const std::size_t width = m.order.size();
  std::vector<bool> in_x(width, false);
  for (const column c : x) {
    in_x[index(c)] = true;
  }
  // The block of each column outside X.
  constexpr std::size_t kInX = ~std::size_t{0};
  std::vector<std::size_t> block(width, 0);
  std::size_t blocks = 1;
  for (std::size_t c = 0; c < width; ++c) {
    block[c] = in_x[c] ? kInX : 0;
  }
  const std::vector<flagged> deps = splitters(m);
  for (bool split = true; split;) {
    split = false;
    for (const flagged& d : deps) {
      for (std::size_t b = 0; b < blocks; ++b) {
        bool misses = true;
        bool inside = false;
        bool outside = false;
        for (std::size_t c = 0; c < width; ++c) {
          if (block[c] != b) {
            continue;
          }
          misses = misses && !d.lhs[c];
          (d.rhs[c] ? inside : outside) = true;
        }
        if (misses && inside && outside) {
          for (std::size_t c = 0; c < width; ++c) {
            if (block[c] == b && d.rhs[c]) {
              block[c] = blocks;
            }
          }
          ++blocks;
          split = true;
        }
      }
    }
  }
  std::vector<std::vector<column>> out(blocks);
  for (std::size_t c = 0; c < width; ++c) {
    if (block[c] != kInX) {
      out[block[c]].push_back(static_cast<column>(c));
    }
  }
  std::erase_if(out, [](const std::vector<column>& b) { return b.empty(); });
  std::sort(out.begin(), out.end());
  return out;
}

namespace {

// The dependency basis of `x`. With no join dependency, by the refinement
// of acyclic.h, where each dependency's pass costs its own size: a star of
// thousands of multivalued dependencies takes a pass over the schema's
// columns per block per dependency in dependency_basis, the cube of the
// names. A join dependency splits the basis too, and only dependency_basis
// knows how; the two agree on every input without one (the tests hold
// them to it).
std::vector<std::vector<column>> blocks_of(const model& m,
                                           std::span<const column> x) {
  return m.joins.empty() ? basis_blocks(m, x) : dependency_basis(m, x);
}

}  // namespace

bool implies_multivalued(const model& m, std::span<const column> x,
                         std::span<const column> y) {
  std::vector<bool> wanted(m.order.size(), false);
  for (const column c : y) {
    wanted[index(c)] = true;
  }
  for (const column c : x) {
    wanted[index(c)] = false;
  }
  // Y minus X is a union of blocks when no block is cut by it.
  for (const std::vector<column>& b : blocks_of(m, x)) {
    const auto n = std::count_if(b.begin(), b.end(),
                                 [&](column c) { return wanted[index(c)]; });
    if (n != 0 && static_cast<std::size_t>(n) != b.size()) {
      return false;
    }
  }
  return true;
}

bool implies_functional(const model& m, std::span<const column> x, column a) {
  if (std::find(x.begin(), x.end(), a) != x.end()) {
    return true;
  }
  const std::vector<std::vector<column>> basis = blocks_of(m, x);
  const bool alone =
      std::any_of(basis.begin(), basis.end(),
                  [&](const auto& b) { return b.size() == 1 && b[0] == a; });
  if (!alone) {
    return false;
  }
  return std::any_of(m.deps.begin(), m.deps.end(), [&](const dep& d) {
    const auto names = [&](slice s) {
      const auto all = m.of(s);
      return std::any_of(all.begin(), all.end(),
                         [&](attr n) { return m.colof[n] == a; });
    };
    return names(d.rhs) && !names(d.lhs);
  });
}

std::vector<bool> determined_by(const model& m, std::span<const column> x) {
  std::vector<bool> target(m.order.size(), false);
  for (const dep& d : m.deps) {
    const std::vector<bool> lhs = flags_of(m, d.lhs);
    for (const attr a : m.of(d.rhs)) {
      const std::size_t c = index(m.colof[a]);
      target[c] = target[c] || !lhs[c];
    }
  }
  std::vector<bool> out(m.order.size(), false);
  for (const column c : x) {
    out[index(c)] = true;
  }
  for (const std::vector<column>& block : blocks_of(m, x)) {
    if (block.size() == 1 && target[index(block[0])]) {
      out[index(block[0])] = true;
    }
  }
  return out;
}

std::optional<bool> preserved_with_mvds(
    const model& m, const std::vector<std::vector<column>>& parts, const dep& d,
    std::size_t& bases) {
  std::vector<bool> z = flags_of(m, d.lhs);
  const std::vector<bool> wanted = flags_of(m, d.rhs);
  const auto reached = [&] {
    for (std::size_t c = 0; c < z.size(); ++c) {
      if (wanted[c] && !z[c]) {
        return false;
      }
    }
    return true;
  };
  for (bool grew = true; grew && !reached();) {
    grew = false;
    for (const std::vector<column>& part : parts) {
      std::vector<column> in;
      for (const column c : part) {
        if (z[index(c)]) {
          in.push_back(c);
        }
      }
      if (bases == 0) {
        return std::nullopt;
      }
      --bases;
      const std::vector<bool> got = determined_by(m, in);
      for (const column c : part) {
        if (got[index(c)] && !z[index(c)]) {
          z[index(c)] = true;
          grew = true;
        }
      }
    }
  }
  return reached();
}

namespace {

// The 4NF check of `schema`; with `every`, the list of what holds in it too,
// otherwise it stops at the first breach.
fourth_form check_fourth(const model& m, std::span<const column> schema,
                         std::size_t budget, bool every) {
  fourth_form out;
  const std::size_t n = schema.size();
  std::vector<bool> in_schema(m.order.size(), false);
  for (const column c : schema) {
    in_schema[index(c)] = true;
  }
  std::vector<std::vector<column>> sides;
  // A schema whose subsets pass the budget has the given dependencies' own
  // left sides that lie in it tried first, the multivalued ones before the
  // functional ones, in input order: a breach the input states is found
  // however wide the schema is. The rest follow as they come.
  const bool whole = n < 63 && (std::uint64_t{1} << n) <= budget;
  std::set<std::vector<column>> given;
  if (!whole) {
    const auto offer = [&](const dep& d) {
      std::vector<column> x;
      for (const attr a : m.of(d.lhs)) {
        if (!in_schema[index(m.colof[a])]) {
          return;
        }
        x.push_back(m.colof[a]);
      }
      std::sort(x.begin(), x.end());
      x.erase(std::unique(x.begin(), x.end()), x.end());
      if (sides.size() < budget && given.insert(x).second) {
        sides.push_back(std::move(x));
      }
    };
    std::for_each(m.mvds.begin(), m.mvds.end(), offer);
    std::for_each(m.deps.begin(), m.deps.end(), offer);
  }
  if (n >= 63) {
    out.finished = false;
  }
  // Left sides by size, then by their bits, as far as the budget goes: each
  // size's subsets in ascending order of their bits (the next one with as
  // many bits is found by Gosper's rule).
  const std::uint64_t end = n >= 63 ? 0 : std::uint64_t{1} << n;
  for (std::size_t k = 0; k <= n && out.finished; ++k) {
    for (std::uint64_t bits = (std::uint64_t{1} << k) - 1; bits < end;) {
      std::vector<column> x;
      for (std::size_t i = 0; i < n; ++i) {
        if ((bits >> i & 1U) != 0) {
          x.push_back(schema[i]);
        }
      }
      if (!given.contains(x)) {
        if (sides.size() == budget) {
          out.finished = false;
          break;
        }
        sides.push_back(std::move(x));
      }
      if (bits == 0) {
        break;
      }
      const std::uint64_t low = bits & (~bits + 1);
      const std::uint64_t ripple = bits + low;
      bits = (((ripple ^ bits) >> 2) / low) | ripple;
    }
  }
  out.tried = sides.size();
  // X -> A, for A outside X, holds when A is a block of X's basis and some
  // functional dependency has A on its right side and not on its left
  // (implies_functional): the second half does not depend on X.
  std::vector<bool> target(m.order.size(), false);
  for (const dep& d : m.deps) {
    const std::vector<bool> lhs = flags_of(m, d.lhs);
    for (const attr a : m.of(d.rhs)) {
      target[index(m.colof[a])] =
          target[index(m.colof[a])] || !lhs[index(m.colof[a])];
    }
  }
  for (std::size_t at = 0; at < sides.size(); ++at) {
    const std::vector<column>& x = sides[at];
    std::vector<bool> in_x(m.order.size(), false);
    for (const column c : x) {
      in_x[index(c)] = true;
    }
    const std::vector<std::vector<column>> basis = blocks_of(m, x);
    std::vector<bool> determined = in_x;
    for (const std::vector<column>& block : basis) {
      if (block.size() == 1 && target[index(block[0])]) {
        determined[index(block[0])] = true;
      }
    }
    const bool superkey =
        std::all_of(schema.begin(), schema.end(),
                    [&](column c) { return determined[index(c)]; });
    for (const std::vector<column>& block : basis) {
      std::vector<column> y;
      for (const column c : block) {
        if (in_schema[index(c)]) {
          y.push_back(c);
        }
      }
      if (y.empty() || x.size() + y.size() == n) {
        continue;
      }
      if (!superkey && out.fourth) {
        out.fourth = false;
        out.lhs = x;
        out.rhs = y;
        if (!every) {
          out.tried = at + 1;  // the sides after the breach are not tried
          return out;
        }
      }
      out.holding.push_back({x, std::move(y)});
    }
  }
  return out;
}

}  // namespace

fourth_form fourth_of(const model& m, std::span<const column> schema,
                      std::size_t budget) {
  return check_fourth(m, schema, budget, true);
}

std::size_t fourth_total(const model& m) {
  // A basis takes a pass over the dependencies' names per column it splits
  // off, each pass over the columns: about this many steps.
  std::size_t size = m.order.size() + 1;
  for (const dep& d : m.deps) {
    size += d.lhs.size + d.rhs.size;
  }
  for (const dep& d : m.mvds) {
    size += d.lhs.size + d.rhs.size;
  }
  const std::size_t cost = size * (m.order.size() + 1);
  constexpr std::size_t kCheap = 1000;
  if (cost <= kCheap) {
    return kFourthTotal;
  }
  return std::max<std::size_t>(1, kFourthTotal * kCheap / cost);
}

std::vector<column> every_column(const model& m) {
  std::vector<column> out;
  out.reserve(m.order.size());
  for (std::size_t c = 0; c < m.order.size(); ++c) {
    out.push_back(static_cast<column>(c));
  }
  return out;
}

fourth_split fourth_decomposition(const model& m, std::size_t& left) {
  std::vector<std::vector<column>> todo{every_column(m)};
  fourth_split out;
  while (!todo.empty()) {
    std::vector<column> s = std::move(todo.back());
    todo.pop_back();
    const fourth_form f =
        check_fourth(m, s, std::min(kFourthBudget, left), false);
    left -= f.tried;
    if (f.fourth) {
      // Only a part the decomposition keeps may be out of 4NF unseen: a
      // check that found a breach was cut short by it, whatever was left.
      out.finished = out.finished && f.finished;
      out.parts.push_back(std::move(s));
      continue;
    }
    std::vector<column> head = f.lhs;
    head.insert(head.end(), f.rhs.begin(), f.rhs.end());
    std::sort(head.begin(), head.end());
    std::vector<column> rest;
    std::set_difference(s.begin(), s.end(), f.rhs.begin(), f.rhs.end(),
                        std::back_inserter(rest));
    todo.push_back(std::move(head));
    todo.push_back(std::move(rest));
  }
  std::sort(out.parts.begin(), out.parts.end());
  out.parts.erase(std::unique(out.parts.begin(), out.parts.end()),
                  out.parts.end());
  return out;
}
