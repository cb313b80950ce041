// The repair of a lossy decomposition (analysis.h): the smallest component
// whose addition makes it lossless, by the fast chase on each candidate.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "analysis_parts.h"
#include "engine.h"
#include "preserve.h"
#include "spelling.h"

namespace analysing {

// Tries candidate components in order of size, then of column, with the fast
// chase on the input with each added. Sets of names that a component holds
// already change nothing and are passed over. A decomposition lossless under
// functional dependencies has a component whose closure holds every column
// of its tableau (Biskup, Dayal and Bernstein): the chase distinguishes a row
// only within its component's closure. So when no component given is such a
// superkey, neither of the names held now nor with a candidate's, a candidate
// whose closure misses a held name cannot make the decomposition lossless:
// one closure under `gi` settles it, where reading and chasing the input
// again would cost the whole input. Such a candidate counts as tried.
repair find_repair(const model& m, const names_list& schema, bool lossless,
                   const std::vector<rule>& cover, closer& gi, meter& spend,
                   meter& work) {
  repair r;
  r.needed = !lossless;
  if (!r.needed) {
    r.finished = true;
    return r;
  }
  std::vector<names_list> given;
  for (const component& c : m.comps) {
    const auto xs = m.of(c.names);
    given.emplace_back(xs.begin(), xs.end());
  }
  // For each name, the distinct components holding it, in order: a set of
  // names is held by a component when every name's list has it.
  std::vector<std::vector<std::size_t>> holders(m.names.size());
  for (std::size_t i = 0; i < m.rows.size(); ++i) {
    for (const attr a : m.of(m.comps[m.rows[i]].set)) {
      if (holders[a].empty() || holders[a].back() != i) {
        holders[a].push_back(i);
      }
    }
  }
  const auto held = [&](const names_list& x) {
    const std::vector<std::size_t>* fewest = &holders[x.front()];
    for (const attr a : x) {
      if (holders[a].size() < fewest->size()) {
        fewest = &holders[a];
      }
    }
    return std::any_of(fewest->begin(), fewest->end(), [&](std::size_t i) {
      return std::all_of(x.begin(), x.end(), [&](attr a) {
        return std::binary_search(holders[a].begin(), holders[a].end(), i);
      });
    });
  };
  // Whether the closure of `x` holds every held name: a held name on no
  // right side of the cover must be in `x` itself, and otherwise the
  // closure's held names are counted, at the cost of what it reaches.
  std::vector<bool> given_only(m.names.size(), true);
  for (const rule& f : cover) {
    given_only[f.rhs] = false;
  }
  std::size_t must = 0;
  for (std::size_t c = 0; c < m.inside; ++c) {
    must += given_only[m.order[c]] ? 1U : 0U;
  }
  const auto superkey = [&](std::span<const attr> x) {
    std::size_t in = 0;
    for (const attr a : x) {
      in += index(m.colof[a]) < m.inside && given_only[a] ? 1U : 0U;
    }
    if (in < must) {
      return false;
    }
    std::size_t reached = 0;
    for (const attr a : gi.reached(x)) {
      reached += index(m.colof[a]) < m.inside ? 1U : 0U;
    }
    return reached == m.inside;
  };
  const bool superkey_given = std::any_of(
      m.rows.begin(), m.rows.end(),
      [&](std::uint32_t first) { return superkey(m.of(m.comps[first].set)); });
  const std::string base = input_text(m, given);
  for (std::size_t k = 1; k <= schema.size() && !r.finished; ++k) {
    const bool whole = each_subset(schema, k, [&](const names_list& x) {
      if (!spend.work(holders[x.front()].size() * k)) {
        return false;
      }
      if (held(x)) {
        return true;
      }
      if (!spend.take()) {
        return false;
      }
      if (!superkey_given && !superkey(x)) {
        ++r.tried;
        r.size = k;
        return true;
      }
      // A candidate costs its reading and the work of its chase, which can
      // far outgrow the input.
      const std::string text = base + line_of(joined_raw(m, x));
      if (!work.take(text.size())) {
        r.out_of_work = true;
        return false;
      }
      ++r.tried;
      ++r.chased;
      r.size = k;
      effort done;
      const bool repaired = decide(read(text), &done);
      // A plain pass or a sweep reads at least the whole tableau.
      if (!work.take(done.merges + done.lookups + done.closure +
                     (done.passes + done.sweeps) * text.size())) {
        r.out_of_work = true;
        return false;
      }
      if (repaired) {
        r.names = x;
        r.finished = true;
        return false;
      }
      return true;
    });
    if (!whole && !r.finished) {
      break;
    }
  }
  return r;
}

}  // namespace analysing
