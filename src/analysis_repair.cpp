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
                   closer& gi, meter& spend, meter& work) {
  repair r;
  r.needed = !lossless;
  if (!r.needed) {
    r.finished = true;
    return r;
  }
  std::vector<names_list> given;
  std::vector<attrbits> sets;
  for (const component& c : m.comps) {
    const auto xs = m.of(c.names);
    given.emplace_back(xs.begin(), xs.end());
  }
  for (const std::uint32_t first : m.rows) {
    sets.push_back(bits_of(m.names.size(), m.of(m.comps[first].set)));
  }
  const std::span<const attr> inside(m.order.data(), m.inside);
  const bool superkey_given =
      std::any_of(m.rows.begin(), m.rows.end(), [&](std::uint32_t first) {
        return gi.gives_all(m.of(m.comps[first].set), inside);
      });
  const std::string base = input_text(m, given);
  for (std::size_t k = 1; k <= schema.size() && !r.finished; ++k) {
    const bool whole = each_subset(schema, k, [&](const names_list& x) {
      if (!spend.work(sets.size() * k)) {
        return false;
      }
      if (std::any_of(sets.begin(), sets.end(),
                      [&](const attrbits& s) { return within(x, s); })) {
        return true;
      }
      if (!spend.take()) {
        return false;
      }
      if (!superkey_given && !gi.gives_all(x, inside)) {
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
