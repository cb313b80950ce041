// The tests' own count of an exercise's correct answers, by brute force over
// every subset of a few names: the BCNF decompositions every sequence of
// splits reaches, and the 3NF syntheses of every minimal cover, found as the
// irredundant subsets of the reduced dependencies equivalent to them.
#ifndef LOSSLESS_TESTS_ANSWERS_REFERENCE_H_
#define LOSSLESS_TESTS_ANSWERS_REFERENCE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace reference_answers {

using names = std::uint32_t;
// X->Y as two sets of names.
using fd = std::pair<names, names>;
using decomposition = std::vector<names>;

// Passes over f repeat until one adds nothing, so the order of the dependencies does not matter.
// With f = {2->4, 1->2} and x = 1, the passes give 3, then 7, and a third confirms 7.
inline names closure(const std::vector<fd>& f, names x) {
  names before = 0;
  while (before != x) {
    before = x;
    for (const auto& [l, r] : f) {
      if ((x & l) == l) {
        x |= r;
      }
    }
  }
  return x;
}

inline bool proper_subset(names a, names b) {
  return a != b && (a & b) == a;
}

// Sorted, without the components held in another.
inline decomposition maximal(const decomposition& d) {
  // The set sorts the components and drops duplicates, so that decompositions reached along
  // different paths compare equal.
  std::set<names> out;
  for (const names c : d) {
    bool held = false;
    for (const names e : d) {
      // The subset test is strict: two equal components do not rule each other out.
      held = held || proper_subset(c, e);
    }
    if (!held) {
      out.insert(c);
    }
  }
  return {out.begin(), out.end()};
}

// The subsets of `s` that have `p`, none of whose proper subsets has it.
template <class P>
std::vector<names> minimal_with(names s, P p) {
  std::vector<names> with;
  // Ends only if s is below the largest value of its type. For s = 5 the candidates tried are 0,
  // 1, 4 and 5.
  for (names x = 0; x <= s; ++x) {
    if ((x & ~s) == 0 && p(x)) {
      with.push_back(x);
    }
  }
  std::vector<names> out;
  for (const names x : with) {
    bool least = true;
    for (const names y : with) {
      least = least && !proper_subset(y, x);
    }
    if (least) {
      out.push_back(x);
    }
  }
  return out;
}

inline void split_all(const std::vector<fd>& f, std::vector<names> todo,
                      decomposition done, std::set<decomposition>& out) {
  if (todo.empty()) {
    out.insert(maximal(done));
    return;
  }
  const names s = todo.back();
  todo.pop_back();
  // The smallest left sides that break BCNF within s: they determine something more in s, but not
  // all of it.
  const std::vector<names> cuts = minimal_with(s, [&](names x) {
    const names c = closure(f, x) & s;
    return c != x && c != s;
  });
  if (cuts.empty()) {
    done.push_back(s);
    split_all(f, todo, done, out);
    return;
  }
  for (const names x : cuts) {
    const names c = closure(f, x) & s;
    std::vector<names> more = todo;
    more.push_back(c);
    // The two pieces share x, which determines c, so the split is lossless. Both are smaller than
    // s, so the recursion ends. With 1->2, 2->4 and s = 7, the only cut is x = 2: c = 6, and the
    // other piece is 3.
    more.push_back(x | (s & ~c));
    split_all(f, more, done, out);
  }
}

// Every BCNF decomposition of the `n` names under `f`.
inline std::set<decomposition> bcnf(std::size_t n, const std::vector<fd>& f) {
  std::set<decomposition> out;
  // n must be below 32, the width of `names`.
  split_all(f, {(names{1} << n) - 1}, {}, out);
  return out;
}

// Every 3NF synthesis of the `n` names under `f`.
inline std::set<decomposition> synthesis(std::size_t n,
                                         const std::vector<fd>& f) {
  const names all = (names{1} << n) - 1;
  std::set<std::pair<names, std::size_t>> single;
  for (const auto& [l, r] : f) {
    for (std::size_t a = 0; a < n; ++a) {
      if (((r >> a) & 1U) != 0 && ((l >> a) & 1U) == 0) {
        single.insert({l, a});
      }
    }
  }
  const std::vector<std::pair<names, std::size_t>> deps(single.begin(),
                                                        single.end());
  std::vector<std::vector<names>> lefts;
  lefts.reserve(deps.size());
  for (const auto& d : deps) {
    // Expects a non-empty left side; the whole of it qualifies, so each list has at least one
    // entry.
    lefts.push_back(minimal_with(d.first, [&](names y) {
      return ((closure(f, y) >> d.second) & 1U) != 0;
    }));
  }
  const std::vector<names> keys =
      minimal_with(all, [&](names y) { return closure(f, y) == all; });
  std::set<decomposition> out;
  std::vector<std::size_t> at(deps.size(), 0);
  for (bool more = true; more;) {
    // Different dependencies can reduce to the same one; the set keeps it once.
    std::set<fd> reduced;
    for (std::size_t d = 0; d < deps.size(); ++d) {
      reduced.insert({lefts[d][at[d]], names{1} << deps[d].second});
    }
    const std::vector<fd> g(reduced.begin(), reduced.end());
    // Each bit of h keeps or drops one dependency of g, which must have fewer than 64.
    for (std::uint64_t h = 0; h < (std::uint64_t{1} << g.size()); ++h) {
      std::vector<fd> kept;
      for (std::size_t d = 0; d < g.size(); ++d) {
        if (((h >> d) & 1U) != 0) {
          kept.push_back(g[d]);
        }
      }
      bool cover = true;
      for (const auto& [l, r] : g) {
        // Only this direction needs a check, since `kept` is drawn from g.
        cover = cover && (closure(kept, l) & r) == r;
      }
      for (std::size_t d = 0; d < kept.size() && cover; ++d) {
        std::vector<fd> less = kept;
        less.erase(less.begin() + static_cast<std::ptrdiff_t>(d));
        // Irredundant: without dependency d, its right side must no longer follow.
        cover = (closure(less, kept[d].first) & kept[d].second) == 0;
      }
      if (!cover) {
        continue;
      }
      std::map<names, names> groups;
      for (const auto& [l, r] : kept) {
        groups[l] |= l | r;
      }
      decomposition d;
      bool keyed = false;
      for (const auto& [l, c] : groups) {
        d.push_back(c);
        keyed = keyed || closure(f, c) == all;
      }
      // A component that already contains a key needs no extra one; otherwise each key gives an
      // answer of its own.
      if (keyed) {
        out.insert(maximal(d));
        continue;
      }
      for (const names k : keys) {
        decomposition with = d;
        with.push_back(k);
        out.insert(maximal(with));
      }
    }
    more = false;
    for (std::size_t d = 0; d < deps.size() && !more; ++d) {
      // Counts like an odometer through every choice of left sides: with lists of 2 and 3, (0,0),
      // (1,0), (0,1) and so on to (1,2). When every position wraps to 0, `more` stays false and
      // the loop ends.
      more = ++at[d] < lefts[d].size();
      at[d] = more ? at[d] : 0;
    }
  }
  return out;
}

}  // namespace reference_answers

#endif  // LOSSLESS_TESTS_ANSWERS_REFERENCE_H_
