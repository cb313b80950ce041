// The analyses' driver: `analyse` runs each technique (src/analysis_*.cpp)
// in turn with its budget, over one closer under the minimal cover; and what
// they share to write and check a suggested decomposition.
#include "analysis.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "analysis_parts.h"
#include "engine.h"
#include "preserve.h"
#include "spelling.h"

namespace analysing {

// Steps of one read and chase of the whole input (closure_cost, preserve.h,
// is a closure's).
std::size_t input_cost(const model& m) {
  return closure_cost(m) + m.lists.size();
}

// Drops every component that another holds (of two equal ones, the later).
// Only the components holding the name of `comps[i]` that the fewest hold
// can hold it, each found by the names' lists of holders: no set of all the
// names per component, which a million components of two names each could
// not afford.
std::vector<names_list> without_contained(const model& m,
                                          std::vector<names_list> comps) {
  std::vector<std::vector<std::size_t>> holders(m.names.size());
  for (std::size_t i = 0; i < comps.size(); ++i) {
    for (const attr a : comps[i]) {
      if (holders[a].empty() || holders[a].back() != i) {
        holders[a].push_back(i);
      }
    }
  }
  const auto holds = [&](std::size_t j, attr a) {
    return std::binary_search(holders[a].begin(), holders[a].end(), j);
  };
  std::vector<names_list> kept;
  for (std::size_t i = 0; i < comps.size(); ++i) {
    const std::vector<std::size_t>* fewest = nullptr;
    for (const attr a : comps[i]) {
      if (fewest == nullptr || holders[a].size() < fewest->size()) {
        fewest = &holders[a];
      }
    }
    // An empty component is held by any other.
    const std::size_t everyone = comps.size();
    const std::size_t tries = fewest == nullptr ? everyone : fewest->size();
    bool held = false;
    for (std::size_t t = 0; t < tries && !held; ++t) {
      const std::size_t j = fewest == nullptr ? t : (*fewest)[t];
      held = j != i &&
             std::all_of(comps[i].begin(), comps[i].end(),
                         [&](attr a) { return holds(j, a); }) &&
             (comps[i].size() < comps[j].size() || j < i);
    }
    if (!held) {
      kept.push_back(std::move(comps[i]));
    }
  }
  return kept;
}

// Writes the decomposition's text and checks it as the program would: the
// fast chase for its verdict, the preservation test (polynomial, within its
// budget) for the dependencies it loses.
void settle(const model& m, decomposition& d, const std::vector<rule>& cover) {
  d.done = true;
  d.text = input_text(m, d.comps);
  const model back = read(d.text);
  d.lossless = decide(back);
  // When each dependency of the cover lies in a component, the components
  // enforce the cover, and so all of F: every dependency is preserved, as
  // the test would find (the 3NF synthesis is made so).
  std::vector<std::vector<std::size_t>> holders(m.names.size());
  for (std::size_t i = 0; i < d.comps.size(); ++i) {
    for (const attr a : d.comps[i]) {
      holders[a].push_back(i);
    }
  }
  const auto held = [&](const rule& f) {
    const auto holds = [&](std::size_t i, attr a) {
      return std::binary_search(holders[a].begin(), holders[a].end(), i);
    };
    return std::any_of(
        holders[f.rhs].begin(), holders[f.rhs].end(), [&](std::size_t i) {
          return std::all_of(f.lhs.begin(), f.lhs.end(),
                             [&](attr a) { return holds(i, a); });
        });
  };
  if (std::all_of(cover.begin(), cover.end(), held)) {
    return;
  }
  // Its dependencies are F, which the cover says all of in fewer words: the
  // closures of the test are taken under the cover, in the numbers `back`
  // gives the names.
  const auto number = [&](attr a) { return back.find(m.names[a]).value(); };
  closer same(back.names.size());
  names_list lhs;
  for (const rule& f : cover) {
    lhs.clear();
    for (const attr a : f.lhs) {
      lhs.push_back(number(a));
    }
    const attr rhs = number(f.rhs);
    same.add(lhs, {&rhs, 1});
  }
  const std::vector<kept> found =
      preserve(back, same, preservation_budget(back));
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!found[i].tested) {
      d.untested.push_back(i);
    } else if (!found[i].preserved) {
      d.lost.push_back(i);
    }
  }
}

// One line of an input file that reads back as the names `xs`, a component
// (or the dependency `text`): a line of only the empty name is a blank, and
// a blank after a last name that ends in a carriage return keeps it there.
std::string line_of(std::string text) {
  if (text.empty() || text.back() == '\r') {
    text += ' ';
  }
  return text + '\n';
}

}  // namespace analysing

using namespace analysing;

const char* form_name(normal_form f) {
  switch (f) {
    case normal_form::first:
      return "1NF";
    case normal_form::second:
      return "2NF";
    case normal_form::third:
      return "3NF";
    case normal_form::boyce_codd:
      return "BCNF";
  }
  return "";
}

budgets scaled(const model& m, budgets full) {
  // About this many steps per section; hand-written inputs never come near.
  constexpr std::size_t kSteps = 20'000'000;
  const std::size_t closures = kSteps / closure_cost(m);
  full.keys = std::min(full.keys, closures);
  full.components = std::min(full.components, closures);
  full.decomposition = std::min(full.decomposition, closures);
  full.repair = std::min(full.repair, kSteps / input_cost(m));
  return full;
}

std::string input_text(const model& m, const std::vector<names_list>& comps) {
  std::string text;
  for (const names_list& c : comps) {
    text += line_of(joined_raw(m, c));
  }
  for (const dep& d : m.deps) {
    text += line_of(spelled_raw(m, d));
  }
  // The reader drops a byte-order mark at the very start of a file: a first
  // name that begins with one gets a second, which the reader drops instead.
  if (text.starts_with(kByteOrderMark)) {
    text.insert(0, kByteOrderMark);
  }
  return text;
}

const std::array<decomposition_row, kDecompositionKinds> kDecompositions = {{
    {decomposition_kind::synthesis, "synthesis", "3NF synthesis", "grounds",
     nullptr, synthesise},
    {decomposition_kind::bcnf, "bcnf", "BCNF decomposition", "splits",
     &budgets::decomposition, split_bcnf},
}};

namespace {

// Where `analyse` keeps the decomposition of `row`'s kind.
decomposition& made(analysis& a, const decomposition_row& row) {
  return a.suggested[static_cast<std::size_t>(row.kind)];
}

}  // namespace

analysis analyse(const model& m, const budgets& spend) {
  return analyse(m, spend, decide(m));
}

namespace {

// `analyse`, with or without the sections of R alone (analyse_components).
analysis analysed(const model& m, const budgets& spend, bool lossless,
                  bool whole_schema, const std::vector<rule>* given_cover) {
  analysis a;
  a.given = spend;
  a.schema = m.order;
  if (a.schema.empty()) {
    for (const decomposition_row& row : kDecompositions) {
      made(a, row).kind = row.kind;
      made(a, row).note = "R is empty";
    }
    a.fix.needed = !lossless;
    return a;
  }
  const std::size_t n = m.names.size();
  const std::size_t unit = kCheap * closure_cost(m);
  a.cover =
      given_cover != nullptr ? *given_cover : minimal_cover(m, &a.cover_work);
  closer gi = closer_of(n, a.cover);
  if (whole_schema) {
    meter keys{spend.keys, unit};
    a.keys = keys_of_schema(m, a.cover, gi, keys);
    meter whole{spend.keys, unit};
    a.whole = form_of_schema(m, a, gi, whole);
  }
  // Each component may spend its share of what the ones before it left, so
  // that a wide one early in the input cannot starve the small ones after it,
  // and at least `kOwn` of its own whatever the others spent: enough for
  // every subset of four names and the cover's checks, so that a small
  // component always finishes. Its work is its own names' (analyse_part).
  constexpr std::size_t kOwn = 64;
  cover_set cover;
  for (const rule& f : a.cover) {
    cover.emplace(f.lhs, f.rhs);
  }
  std::size_t left = spend.components;
  for (std::size_t i = 0; i < m.rows.size(); ++i) {
    const std::size_t share =
        std::max(left / (m.rows.size() - i), std::min(spend.components, kOwn));
    meter mine{share, unit};
    a.parts.push_back(analyse_part(m, m.rows[i], cover, gi, mine));
    left -= std::min(left, share - mine.left);
  }
  for (const decomposition_row& row : kDecompositions) {
    if (!whole_schema) {
      made(a, row).kind = row.kind;
      made(a, row).note = "not made here";
      continue;
    }
    meter checks{row.budget == nullptr ? kUnbudgeted : spend.*row.budget, unit};
    made(a, row) = row.make(m, a, gi, checks);
    made(a, row).kind = row.kind;
  }
  meter repairs{spend.repair, kCheap * input_cost(m)};
  meter chases{spend.chase};
  a.fix = find_repair(m, a.schema, lossless, a.cover, gi, repairs, chases);
  a.closure_work = gi.work();
  return a;
}

}  // namespace

analysis analyse(const model& m, const budgets& spend, bool lossless) {
  return analysed(m, spend, lossless, true, nullptr);
}

analysis analyse_components(const model& m, const budgets& spend,
                            bool lossless) {
  return analysed(m, spend, lossless, false, nullptr);
}

analysis analyse_components(const model& m, const budgets& spend, bool lossless,
                            const std::vector<rule>& cover) {
  return analysed(m, spend, lossless, false, &cover);
}
