/*
 * Shrinks its own copy of the edges in rounds: names are counted and lone ones dropped, then
 * contained edges go, until a round changes nothing.
 */
#include "reference_acyclic.h"

#include <algorithm>
#include <map>

bool reference_acyclic(std::vector<std::set<std::size_t>> edges) {
  for (bool changed = true; changed;) {
    changed = false;
    std::map<std::size_t, std::size_t> holders;
    for (const std::set<std::size_t>& e : edges) {
      for (const std::size_t a : e) {
        ++holders[a];
      }
    }
    for (std::set<std::size_t>& e : edges) {
      changed |=
          std::erase_if(e, [&](std::size_t a) { return holders[a] == 1; }) > 0;
    }
    const auto held = [&](std::size_t i) {
      for (std::size_t j = 0; j < edges.size(); ++j) {
        if (i != j && std::includes(edges[j].begin(), edges[j].end(),
                                    edges[i].begin(), edges[i].end())) {
          return true;
        }
      }
      return false;
    };
    // After an erase `i` stays put, because the next edge has moved into its place. Of two equal
    // edges only the earlier goes, as the later is then tested against the shortened list.
    for (std::size_t i = 0; i < edges.size() && edges.size() > 1;) {
      if (held(i)) {
        edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
      } else {
        ++i;
      }
    }
  }
  return edges.size() <= 1;
}
