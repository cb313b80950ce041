// What the techniques of the analyses share (src/analysis_*.cpp): the
// budget meter, subsets in order, the helpers two sections use, and each
// technique's entry point, which `analyse` (analysis.cpp) calls in turn.
#ifndef LOSSLESS_ANALYSIS_PARTS_H_
#define LOSSLESS_ANALYSIS_PARTS_H_

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis.h"
#include "input.h"
#include "preserve.h"

namespace analysing {

// Work a section may still do, in units of one closure (or one chase, for
// the repair). Other work, such as testing a set against the keys found so
// far, is counted in steps, `unit` of them to a unit, so that nothing the
// section does goes unbudgeted. Such a step is a bit test, where a closure's
// step allocates and follows an index: `kCheap` of them count as one.
// How many bit tests count as one step of a closure (see `meter`).
inline constexpr std::size_t kCheap = 8;

struct meter {
  std::size_t left;
  std::size_t unit = 1;
  std::size_t steps = 0;
  bool out = false;
  // Takes `n` units; false (and `out`) when they are not there.
  bool take(std::size_t n = 1) {
    if (out || left < n) {
      out = true;
      left = 0;
      return false;
    }
    left -= n;
    return true;
  }
  // Counts `n` steps; false when they are not there.
  bool work(std::size_t n) {
    steps += n;
    const std::size_t units = steps / unit;
    steps %= unit;
    return take(units);
  }
};

// Calls `f(combo)` with every `k` of `xs`, in order of their columns when `xs`
// is, until `f` returns false; returns false then.
template <class F>
bool each_subset(const names_list& xs, std::size_t k, F&& f) {
  if (k > xs.size()) {
    return true;
  }
  std::vector<std::size_t> at(k);
  for (std::size_t i = 0; i < k; ++i) {
    at[i] = i;
  }
  names_list combo(k);
  for (;;) {
    for (std::size_t i = 0; i < k; ++i) {
      combo[i] = xs[at[i]];
    }
    if (!f(combo)) {
      return false;
    }
    std::size_t i = k;
    while (i > 0 && at[i - 1] == xs.size() - k + i - 1) {
      --i;
    }
    if (i == 0) {
      return true;
    }
    ++at[i - 1];
    for (std::size_t j = i; j < k; ++j) {
      at[j] = at[j - 1] + 1;
    }
  }
}

// The first of `fds` that `breaks` says breaks a form.
template <class P>
const rule* first_of(const std::vector<rule>& fds, P&& breaks) {
  const auto it = std::find_if(fds.begin(), fds.end(), breaks);
  return it == fds.end() ? nullptr : &*it;
}

// The dependencies of the minimal cover, for looking one up.
using cover_set = std::set<std::pair<names_list, attr>>;

// Steps of one read and chase of the whole input (closure_cost, preserve.h,
// is a closure's).
[[nodiscard]] std::size_t input_cost(const model& m);

// The dependencies `fds` ready for closures over the `n` names.
[[nodiscard]] closer closer_of(std::size_t n, const std::vector<rule>& fds);

// Drops every dependency of `fds` that the others still standing imply, in
// order; false when the budget ran out first (then `fds` is still
// equivalent).
// The work of its closures is added to `work` when given.
bool drop_redundant(std::size_t n, std::vector<rule>& fds, meter& spend,
                    std::size_t* work = nullptr);

// Drops every component that another holds (of two equal ones, the later).
[[nodiscard]] std::vector<names_list> without_contained(
    const model& m, std::vector<names_list> comps);

// Writes the decomposition's text and checks it as the program would.
void settle(const model& m, decomposition& d, const std::vector<rule>& cover);

// One line of an input file that reads back as `text`.
[[nodiscard]] std::string line_of(std::string text);

// The techniques, in the order `analyse` runs them; `gi` holds the closures
// under the minimal cover.
// The minimal cover; the work of its closures is added to `work` when given.
[[nodiscard]] std::vector<rule> minimal_cover(const model& m,
                                              std::size_t* work = nullptr);
[[nodiscard]] keyset keys_of_schema(const model& m, const std::vector<rule>& g,
                                    closer& gi, meter& spend);
[[nodiscard]] part analyse_part(const model& m, std::uint32_t row,
                                const cover_set& cover, closer& gi,
                                meter& spend);
[[nodiscard]] schema_form form_of_schema(const model& m, const analysis& a,
                                         closer& gi, meter& spend);
[[nodiscard]] decomposition synthesise(const model& m, const analysis& a,
                                       closer& gi, meter& spend);
[[nodiscard]] decomposition split_bcnf(const model& m, const analysis& a,
                                       closer& gi, meter& spend);
[[nodiscard]] repair find_repair(const model& m, const names_list& schema,
                                 bool lossless, const std::vector<rule>& cover,
                                 closer& gi, meter& spend, meter& work);

}  // namespace analysing

#endif  // LOSSLESS_ANALYSIS_PARTS_H_
