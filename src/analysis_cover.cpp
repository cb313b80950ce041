// The minimal cover of F: one name on each right side, left sides reduced,
// redundant dependencies dropped (analysis.h). Polynomial, without a budget;
// the components' sections drop redundant dependencies with its helper.
#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis_parts.h"
#include "checks.h"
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
  c.reserve(fds.size());
  for (const rule& f : fds) {
    c.add(f.lhs, {&f.rhs, 1});
  }
  return c;
}

// Drops every dependency of `fds` that the others still standing imply, in
// order; false when the budget ran out first (then `fds` is still
// equivalent). Of equal dependencies all but the last are implied by it, and
// go without a closure.
bool drop_redundant(std::size_t n, std::vector<rule>& fds, meter& spend,
                    std::size_t* work) {
  closer g = closer_of(n, fds);
  std::vector<bool> off(fds.size());
  // Their numbers sorted by dependency, and by number among equal ones: in
  // each run of equal ones all but the last are dropped.
  std::vector<std::size_t> by_rule(fds.size());
  for (std::size_t i = 0; i < fds.size(); ++i) {
    by_rule[i] = i;
  }
  const auto same_rule = [&](std::size_t x, std::size_t y) {
    return fds[x].rhs == fds[y].rhs && fds[x].lhs == fds[y].lhs;
  };
  std::sort(by_rule.begin(), by_rule.end(), [&](std::size_t x, std::size_t y) {
    if (fds[x].rhs != fds[y].rhs) {
      return fds[x].rhs < fds[y].rhs;
    }
    return fds[x].lhs != fds[y].lhs ? fds[x].lhs < fds[y].lhs : x < y;
  });
  for (std::size_t j = 0; j + 1 < by_rule.size(); ++j) {
    if (same_rule(by_rule[j], by_rule[j + 1])) {
      off[by_rule[j]] = true;
      g.drop(by_rule[j]);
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
  if (work != nullptr) {
    *work += g.work();
  }
  return finished;
}

// F with one name on each right side, trivial and repeated ones dropped, in
// the order of F: each left side in the column order of `m`.
std::vector<rule> split_rules(const model& m) {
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
  return g;
}

// Each left side of `f` reduced: a name is left out, in the order of the
// side, when the rest still gives the right side under `same`.
void reduce(rule& f, closer& same) {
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

// F with one name on each right side, trivial and repeated ones dropped, then
// each left side reduced and the redundant dependencies dropped. Polynomial,
// so it has no budget: closures under a few of the split dependencies that
// say all the others say keep it fast on a large F.
std::vector<rule> minimal_cover(const model& m, std::size_t* work) {
  const std::size_t n = m.names.size();
  std::vector<rule> g = split_rules(m);
  // Closures under the split dependencies are those under F, and those
  // under any part of them equivalent to the whole, so one index serves
  // while the left sides shrink.
  closer same = equivalent(n, sides_of(g));
  for (rule& f : g) {
    reduce(f, same);
  }
  meter unbounded{kUnbudgeted};
  drop_redundant(n, g, unbounded, work);
  if (work != nullptr) {
    *work += same.work();
  }
  return g;
}

}  // namespace analysing

using namespace analysing;

// The split dependencies of F as the schema reads them, their left sides
// ascending, and closures under them.
shared_cover::shared_cover(const model& schema)
    : names_(schema.names.size()),
      split_(split_rules(schema)),
      same_(equivalent(names_, sides_of(split_))) {
  for (rule& f : split_) {
    std::sort(f.lhs.begin(), f.lhs.end());
  }
  for (attr x = 0; x < schema.names.size(); ++x) {
    number_.emplace(std::string(schema.names[x]), x);
  }
}

std::vector<rule> shared_cover::cover_of(const model& m) {
  // The schema's number of each of m's names, and back.
  std::vector<attr> to(m.names.size(), 0);
  std::vector<attr> back(names_, 0);
  for (attr x = 0; x < m.names.size(); ++x) {
    const auto at = number_.find(m.names[x]);
    if (at != number_.end()) {
      to[x] = at->second;
      back[at->second] = x;
    }
  }
  // The split dependencies in m's numbers are the schema's, one for one
  // (split_rules(m) would find the same, each left side in m's column
  // order, as F's lines are the same), each left side in that order: a side's
  // order decides which of its names the reduction leaves out first, so each
  // order met is reduced once and remembered.
  std::vector<rule> g;
  g.reserve(split_.size());
  for (const rule& f : split_) {
    rule& mine = g.emplace_back();
    for (const attr x : f.lhs) {
      mine.lhs.push_back(back[x]);
    }
    std::sort(mine.lhs.begin(), mine.lhs.end(), [&](attr x, attr y) {
      return index(m.colof[x]) < index(m.colof[y]);
    });
    mine.rhs = back[f.rhs];
  }
  std::vector<std::pair<names_list, attr>> sides;
  sides.reserve(g.size());
  for (std::size_t i = 0; i < g.size(); ++i) {
    rule& f = g[i];
    if (f.lhs.size() > 1) {
      names_list in_schema;
      for (const attr x : f.lhs) {
        in_schema.push_back(to[x]);
      }
      auto at = reduced_.find({i, in_schema});
      if (at == reduced_.end()) {
        rule r{in_schema, to[f.rhs]};
        reduce(r, same_);
        ++reductions_;
        at = reduced_.emplace(std::pair(i, std::move(in_schema)), r.lhs).first;
      }
      f.lhs.clear();
      for (const attr x : at->second) {
        f.lhs.push_back(back[x]);
      }
    }
    names_list side;
    for (const attr x : f.lhs) {
      side.push_back(to[x]);
    }
    std::sort(side.begin(), side.end());
    sides.emplace_back(std::move(side), to[f.rhs]);
  }
  // Which dependencies are redundant depends on the reduced sides as sets
  // alone, in the order of F.
  const auto known = kept_.find(sides);
  std::vector<bool> stands;
  if (known != kept_.end()) {
    stands = known->second;
  } else {
    std::vector<rule> fds;
    fds.reserve(sides.size());
    for (const auto& [lhs, rhs] : sides) {
      fds.push_back({lhs, rhs});
    }
    meter unbounded{kUnbudgeted};
    drop_redundant(names_, fds, unbounded, &work_);
    ++covers_;
    // What stands is in the order of F: each found in turn (of equal ones,
    // which are the same rule in m too, any one).
    stands.assign(sides.size(), false);
    std::size_t at = 0;
    for (std::size_t i = 0; i < sides.size() && at < fds.size(); ++i) {
      if (fds[at].lhs == sides[i].first && fds[at].rhs == sides[i].second) {
        stands[i] = true;
        ++at;
      }
    }
    // The sets of sides met often are kept; an exercise whose sides reduce
    // differently in every answer's order keeps only the first few.
    if (kept_.size() < kMostKept) {
      kept_.emplace(std::move(sides), stands);
    }
  }
  std::vector<rule> out;
  for (std::size_t i = 0; i < g.size(); ++i) {
    if (stands[i]) {
      out.push_back(std::move(g[i]));
    }
  }
  return out;
}

std::size_t shared_cover::work() const {
  return work_ + same_.work();
}
