// The minimal cover of F: one name on each right side, left sides reduced,
// redundant dependencies dropped (analysis.h). Polynomial, without a budget;
// the components' sections drop redundant dependencies with its helper.
#include <cstddef>
#include <set>
#include <utility>
#include <vector>

#include "analysis_parts.h"
#include "preserve.h"

namespace analysing {
namespace {

// The two sides of the dependencies `fds`.
dep_sides sides_of(const std::vector<rule>& fds) {
  dep_sides s;
  s.lhs.reserve(fds.size());
  s.rhs.reserve(fds.size());
  for (const rule& f : fds) {
    s.lhs.push_back(f.lhs);
    s.rhs.push_back({f.rhs});
  }
  return s;
}

}  // namespace

// The dependencies `fds` ready for closures over the `n` names.
closer closer_of(std::size_t n, const std::vector<rule>& fds) {
  closer c(n);
  for (const rule& f : fds) {
    c.add(f.lhs, {&f.rhs, 1});
  }
  return c;
}

// Drops every dependency of `fds` that the others still standing imply, in
// order; false when the budget ran out first (then `fds` is still
// equivalent). Of equal dependencies all but the last are implied by it, and
// go without a closure.
bool drop_redundant(std::size_t n, std::vector<rule>& fds, meter& spend) {
  closer g = closer_of(n, fds);
  std::vector<bool> off(fds.size());
  std::set<std::pair<names_list, attr>> later;
  for (std::size_t i = fds.size(); i-- > 0;) {
    if (!later.emplace(fds[i].lhs, fds[i].rhs).second) {
      off[i] = true;
      g.drop(i);
    }
  }
  // A dependency whose right side no other one standing has cannot follow
  // from the others: none of them gives that name.
  std::vector<std::size_t> givers(n);
  for (std::size_t i = 0; i < fds.size(); ++i) {
    givers[fds[i].rhs] += off[i] ? 0U : 1U;
  }
  bool finished = true;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (off[i] || givers[fds[i].rhs] == 1) {
      continue;
    }
    if (!spend.take()) {
      finished = false;
      break;
    }
    if (g.gives(fds[i].lhs, fds[i].rhs, i)) {
      off[i] = true;
      g.drop(i);
      --givers[fds[i].rhs];
    }
  }
  std::vector<rule> kept;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (!off[i]) {
      kept.push_back(std::move(fds[i]));
    }
  }
  fds = std::move(kept);
  return finished;
}

// F with one name on each right side, trivial and repeated ones dropped, then
// each left side reduced and the redundant dependencies dropped. Polynomial,
// so it has no budget: closures under a few of the split dependencies that
// say all the others say keep it fast on a large F.
std::vector<rule> minimal_cover(const model& m) {
  const std::size_t n = m.names.size();
  std::vector<rule> g;
  std::set<std::pair<names_list, attr>> seen;
  for (const dep& d : m.deps) {
    const auto l = m.of(d.lhs);
    const attrbits left = bits_of(n, l);
    const names_list lhs = ordered(m, left);
    for (const attr b : m.of(d.rhs)) {
      if (!left[b] && seen.emplace(lhs, b).second) {
        g.push_back({lhs, b});
      }
    }
  }
  // Closures under the split dependencies are those under F, and those
  // under any part of them equivalent to the whole, so one index serves
  // while the left sides shrink.
  closer same = equivalent(n, sides_of(g));
  for (rule& f : g) {
    for (std::size_t i = 0; i < f.lhs.size() && f.lhs.size() > 1;) {
      names_list fewer = f.lhs;
      fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
      if (same.gives(fewer, f.rhs)) {
        f.lhs = std::move(fewer);
      } else {
        ++i;
      }
    }
  }
  meter unbounded{kUnbudgeted};
  drop_redundant(n, g, unbounded);
  return g;
}

}  // namespace analysing
