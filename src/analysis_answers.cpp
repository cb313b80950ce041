// Counting the correct answers of an exercise (analysis_answers.h): sets of
// names as bit masks, closures under F by the library's closure engine, the
// decompositions of each piece enumerated once.
#include "analysis_answers.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "preserve.h"

namespace {

using mask = std::uint32_t;
// A decomposition: its components, sorted, none held in another.
using answer = std::vector<mask>;

// How many partial answers one piece may have, and the steps (closures and
// answers merged) a count may take, before it stops at the cap.
constexpr std::size_t kPieceBound = 1000;
constexpr std::size_t kStepBound = 200000;

// Closures under F of sets of names, each computed once.
class closures {
 public:
  explicit closures(const model& m)
      : n_(m.names.size()), close_(m), known_(std::size_t{1} << n_, kUnknown) {}

  [[nodiscard]] std::size_t names() const { return n_; }
  [[nodiscard]] mask all() const { return static_cast<mask>((1ULL << n_) - 1); }

  mask of(mask x) {
    mask& c = known_[x];
    if (c == kUnknown) {
      names_list xs;
      for (std::size_t k = 0; k < n_; ++k) {
        if ((x >> k) & 1U) {
          xs.push_back(static_cast<attr>(k));
        }
      }
      const attrbits bits = close_.closure(xs);
      c = 0;
      for (std::size_t k = 0; k < n_; ++k) {
        c |= bits[k] ? mask{1} << k : 0;
      }
    }
    return c;
  }

 private:
  static constexpr mask kUnknown = ~mask{0};
  std::size_t n_;
  closer close_;
  std::vector<mask> known_;
};

// The subsets of `s` that have `holds`, none of whose proper subsets has it:
// every subset tried, fewest names first.
template <class F>
std::vector<mask> minimal_subsets(mask s, F&& holds) {
  std::vector<mask> subs;
  for (mask x = s;; x = (x - 1) & s) {
    subs.push_back(x);
    if (x == 0) {
      break;
    }
  }
  std::stable_sort(subs.begin(), subs.end(), [](mask a, mask b) {
    return std::popcount(a) < std::popcount(b);
  });
  std::vector<mask> out;
  for (const mask x : subs) {
    const bool above = std::any_of(out.begin(), out.end(),
                                   [&](mask y) { return (y & x) == y; });
    if (!above && holds(x)) {
      out.push_back(x);
    }
  }
  return out;
}

// `comps` sorted, each once, those held in another dropped.
answer maximal(answer comps) {
  std::sort(comps.begin(), comps.end());
  comps.erase(std::unique(comps.begin(), comps.end()), comps.end());
  answer out;
  for (const mask c : comps) {
    const bool held = std::any_of(comps.begin(), comps.end(), [&](mask d) {
      return d != c && (c & d) == c;
    });
    if (!held) {
      out.push_back(c);
    }
  }
  return out;
}

answer_count counted(std::size_t found, bool cut) {
  if (cut || found >= kAnswerCap) {
    return {kAnswerCap, true};
  }
  return {found, false};
}

// The BCNF decompositions of each piece. The maximal components of two
// halves' answers put together are those of their maximal components, so
// each piece keeps its answers with the held components dropped already.
class bcnf_search {
 public:
  explicit bcnf_search(closures& c) : close_(c) {}

  [[nodiscard]] bool cut() const { return cut_; }

  const std::set<answer>& of(mask s) {
    if (const auto it = known_.find(s); it != known_.end()) {
      return it->second;
    }
    std::set<answer> out;
    std::set<std::pair<mask, mask>> splits;
    for (const mask x : minimal_subsets(s, [&](mask y) {
           const mask c = close_.of(y) & s;
           return step() && c != y && c != s;
         })) {
      const mask c = close_.of(x) & s;
      splits.insert({c, x | (s & ~c)});
    }
    if (splits.empty()) {
      out.insert({s});
    }
    for (const auto& [first, second] : splits) {
      if (cut_) {
        break;
      }
      const std::set<answer> a = of(first);
      const std::set<answer>& b = of(second);
      for (const answer& x : a) {
        for (const answer& y : b) {
          if (!step() || out.size() > kPieceBound) {
            cut_ = true;
            break;
          }
          answer both = x;
          both.insert(both.end(), y.begin(), y.end());
          out.insert(maximal(std::move(both)));
        }
        if (cut_) {
          break;
        }
      }
    }
    return known_.emplace(s, std::move(out)).first->second;
  }

 private:
  bool step() {
    cut_ = cut_ || ++steps_ > kStepBound;
    return !cut_;
  }

  closures& close_;
  std::map<mask, std::set<answer>> known_;
  std::size_t steps_ = 0;
  bool cut_ = false;
};

// A dependency X->A of a cover.
struct one_dep {
  mask lhs = 0;
  std::size_t rhs = 0;
  bool operator<(const one_dep& o) const {
    return std::pair(lhs, rhs) < std::pair(o.lhs, o.rhs);
  }
};

// The closure of `x` under the dependencies of `g` flagged in `on`.
mask closure_within(const std::vector<one_dep>& g, std::uint64_t on, mask x) {
  for (bool grew = true; grew;) {
    grew = false;
    for (std::size_t d = 0; d < g.size(); ++d) {
      const mask a = mask{1} << g[d].rhs;
      if (((on >> d) & 1U) != 0 && (g[d].lhs & x) == g[d].lhs && !(x & a)) {
        x |= a;
        grew = true;
      }
    }
  }
  return x;
}

}  // namespace

std::optional<answer_count> bcnf_answers(const model& m) {
  if (m.names.size() > kMostCountedNames) {
    return std::nullopt;
  }
  closures close(m);
  bcnf_search search(close);
  const std::size_t found = search.of(close.all()).size();
  return counted(found, search.cut());
}

std::optional<answer_count> synthesis_answers(const model& m) {
  if (m.names.size() > kMostCountedNames) {
    return std::nullopt;
  }
  closures close(m);
  const mask all = close.all();
  // F with one name on the right, trivial dependencies dropped.
  std::set<one_dep> split;
  const dep_sides f = sides_of(m);
  for (std::size_t d = 0; d < f.lhs.size(); ++d) {
    mask x = 0;
    for (const attr b : f.lhs[d]) {
      x |= mask{1} << b;
    }
    for (const attr a : f.rhs[d]) {
      if (((x >> a) & 1U) == 0) {
        split.insert({x, a});
      }
    }
  }
  // Each dependency's reduced left sides: the minimal subsets that still
  // determine its right side (closures under F, which every cover on the
  // way is equivalent to).
  std::size_t steps = 0;
  bool cut = false;
  const auto step = [&] {
    cut = cut || ++steps > kStepBound;
    return !cut;
  };
  std::vector<one_dep> deps(split.begin(), split.end());
  std::vector<std::vector<mask>> reduced;
  reduced.reserve(deps.size());
  for (const one_dep& d : deps) {
    reduced.push_back(minimal_subsets(d.lhs, [&](mask y) {
      return step() && ((close.of(y) >> d.rhs) & 1U) != 0;
    }));
  }
  const std::vector<mask> keys = minimal_subsets(
      all, [&](mask y) { return step() && close.of(y) == all; });
  std::set<std::vector<one_dep>> covers_seen;
  std::set<answer> found;
  // A minimal cover's syntheses: one, or one per key when no group holds a
  // superkey.
  const auto synthesise = [&](const std::vector<one_dep>& g, std::uint64_t on) {
    std::map<mask, mask> groups;
    for (std::size_t d = 0; d < g.size(); ++d) {
      if (((on >> d) & 1U) != 0) {
        groups[g[d].lhs] |= g[d].lhs | (mask{1} << g[d].rhs);
      }
    }
    answer comps;
    bool keyed = false;
    for (const auto& [lhs, c] : groups) {
      comps.push_back(c);
      keyed = keyed || close.of(c) == all;
    }
    if (keyed) {
      found.insert(maximal(comps));
      return;
    }
    for (const mask k : keys) {
      answer with = comps;
      with.push_back(k);
      found.insert(maximal(std::move(with)));
    }
  };
  // Every choice of reduced left sides, as an odometer.
  std::vector<std::size_t> at(deps.size(), 0);
  for (bool more = true; more && !cut && found.size() < kAnswerCap;) {
    std::set<one_dep> chosen;
    for (std::size_t d = 0; d < deps.size(); ++d) {
      chosen.insert({reduced[d][at[d]], deps[d].rhs});
    }
    std::vector<one_dep> g(chosen.begin(), chosen.end());
    if (g.size() > 64) {
      return std::nullopt;
    }
    if (covers_seen.insert(g).second) {
      // Redundant dependencies dropped in every order: the states are the
      // dependencies still on.
      const std::uint64_t full = g.size() == 64
                                     ? ~std::uint64_t{0}
                                     : (std::uint64_t{1} << g.size()) - 1;
      std::set<std::uint64_t> seen{full};
      std::vector<std::uint64_t> todo{full};
      while (!todo.empty() && !cut && found.size() < kAnswerCap) {
        const std::uint64_t on = todo.back();
        todo.pop_back();
        bool leaf = true;
        for (std::size_t d = 0; d < g.size(); ++d) {
          const std::uint64_t bit = std::uint64_t{1} << d;
          if ((on & bit) == 0 || !step()) {
            continue;
          }
          const mask c = closure_within(g, on & ~bit, g[d].lhs);
          if (((c >> g[d].rhs) & 1U) != 0) {
            leaf = false;
            if (seen.insert(on & ~bit).second) {
              todo.push_back(on & ~bit);
            }
          }
        }
        if (leaf && !cut) {
          synthesise(g, on);
        }
      }
    }
    more = false;
    for (std::size_t d = 0; d < deps.size() && !more; ++d) {
      if (++at[d] < reduced[d].size()) {
        more = true;
      } else {
        at[d] = 0;
      }
    }
  }
  return counted(found.size(), cut);
}

std::optional<answer_count> answers_for(const model& m, normal_form target) {
  return target == normal_form::boyce_codd ? bcnf_answers(m)
                                           : synthesis_answers(m);
}
