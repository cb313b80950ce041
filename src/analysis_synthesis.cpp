// The 3NF synthesis (analysis.h): a component for each left side of the
// minimal cover, a key of R when none holds one, and the reasons for each.
#include <map>
#include <variant>
#include <vector>

#include "analysis_parts.h"
#include "preserve.h"

namespace analysing {
namespace {

// A key of R: R less every name whose removal leaves a superkey, in column
// order.
names_list some_key(const model& m, closer& gi) {
  names_list key = m.order;
  for (std::size_t i = 0; i < key.size();) {
    names_list fewer = key;
    fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
    if (gi.gives_all(fewer, m.order)) {
      key = std::move(fewer);
    } else {
      ++i;
    }
  }
  return key;
}

}  // namespace

// One component for each left side of the minimal cover, with all that it
// determines there; then a key of R unless some component holds one (its
// closure is R); then components held in others dropped. The key added is
// the first of the keys found, or, when the keys' budget ran out before the
// first, one found by taking names away from R.
decomposition synthesise(const model& m, const analysis& a, closer& gi,
                         meter& /*spend: polynomial, it has no budget*/) {
  decomposition d;
  const std::size_t n = m.names.size();
  std::map<names_list, std::size_t> group_of;
  std::vector<names_list> lefts;
  std::vector<attrbits> groups;
  for (const rule& f : a.cover) {
    const auto [it, added] = group_of.try_emplace(f.lhs, groups.size());
    if (added) {
      lefts.push_back(f.lhs);
      groups.push_back(bits_of(n, f.lhs));
    }
    groups[it->second][f.rhs] = true;
  }
  bool keyed = false;
  for (const attrbits& g : groups) {
    d.comps.push_back(ordered(m, g));
    keyed = keyed || gi.gives_all(d.comps.back(), a.schema);
  }
  if (!keyed) {
    d.comps.push_back(a.keys.keys.empty() ? some_key(m, gi)
                                          : a.keys.keys.front());
  }
  d.comps = without_contained(m, std::move(d.comps));
  // Each left side's group goes to the first component that holds it: its
  // own, or the one that made it redundant.
  std::vector<attrbits> held;
  held.reserve(d.comps.size());
  for (const names_list& c : d.comps) {
    held.push_back(bits_of(n, c));
  }
  d.reasons.assign(d.comps.size(), ground{});
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const names_list group = ordered(m, groups[g]);
    for (std::size_t c = 0; c < d.comps.size(); ++c) {
      if (within(group, held[c])) {
        std::get<ground>(d.reasons[c]).lhs.push_back(lefts[g]);
        break;
      }
    }
  }
  settle(m, d, a.cover);
  return d;
}

}  // namespace analysing
