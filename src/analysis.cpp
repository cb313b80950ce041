#include "analysis.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include "engine.h"
#include "preserve.h"
#include "spelling.h"

namespace {

// Work a section may still do, in units of one closure (or one chase, for
// the repair). Other work, such as testing a set against the keys found so
// far, is counted in steps, `unit` of them to a unit, so that nothing the
// section does goes unbudgeted. Such a step is a bit test, where a closure's
// step allocates and follows an index: `kCheap` of them count as one.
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

// Steps of one read and chase of the whole input (closure_cost, preserve.h,
// is a closure's).
std::size_t input_cost(const model& m) {
  return closure_cost(m) + m.lists.size();
}

// Whether `a` comes before `b`: fewer names first, then by column.
bool earlier(const model& m, const names_list& a, const names_list& b) {
  if (a.size() != b.size()) {
    return a.size() < b.size();
  }
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [&](attr x, attr y) { return m.colof[x] < m.colof[y]; });
}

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

// The keys of R under the dependencies `g` (a cover of F), by Lucchesi and
// Osborn: from each key K and dependency X->A, X ∪ (K - A) is a superkey;
// when it holds no key found so far it holds a new one. Names on no right
// side are in every key and names on a right side but no left side in none,
// so only the others are ever tried for removal.
keyset keys_of_schema(const model& m, const std::vector<rule>& g, closer& gi,
                      meter& spend) {
  const std::size_t n = m.names.size();
  attrbits onlhs(n);
  attrbits onrhs(n);
  for (const rule& f : g) {
    onrhs[f.rhs] = true;
    for (const attr a : f.lhs) {
      onlhs[a] = true;
    }
  }
  const auto superkey = [&](const attrbits& s) {
    return gi.gives_all(ordered(m, s), m.order);
  };
  // A minimal key inside the superkey `s`, or nothing when the budget ran out.
  const auto minimize = [&](attrbits s) -> std::optional<names_list> {
    for (const attr a : m.order) {
      if (s[a] && onlhs[a] && onrhs[a]) {
        if (!spend.take()) {
          return std::nullopt;
        }
        s[a] = false;
        s[a] = !superkey(s);
      }
    }
    return ordered(m, s);
  };
  keyset found;
  attrbits all(n);
  for (const attr a : m.order) {
    all[a] = !onrhs[a] || onlhs[a];
  }
  std::optional<names_list> first = minimize(all);
  if (!first) {
    found.finished = false;
    return found;
  }
  found.keys.push_back(std::move(*first));
  for (std::size_t k = 0; k < found.keys.size() && found.finished; ++k) {
    const attrbits key_k = bits_of(n, found.keys[k]);
    for (const rule& f : g) {
      std::size_t names_in_keys = 0;
      for (const names_list& key : found.keys) {
        names_in_keys += key.size();
      }
      if (!spend.work(n + names_in_keys)) {
        found.finished = false;
        break;
      }
      attrbits s = key_k;
      s[f.rhs] = false;
      for (const attr a : f.lhs) {
        s[a] = true;
      }
      if (std::any_of(found.keys.begin(), found.keys.end(),
                      [&](const names_list& key) { return within(key, s); })) {
        continue;
      }
      std::optional<names_list> key = minimize(std::move(s));
      if (!key) {
        found.finished = false;
        break;
      }
      found.keys.push_back(std::move(*key));
    }
  }
  std::sort(found.keys.begin(), found.keys.end(),
            [&](const names_list& a, const names_list& b) {
              return earlier(m, a, b);
            });
  attrbits prime(n);
  for (const names_list& key : found.keys) {
    for (const attr a : key) {
      prime[a] = true;
    }
  }
  found.prime = ordered(m, prime);
  return found;
}

bool holds_key(const keyset& keys, const attrbits& s) {
  return std::any_of(keys.keys.begin(), keys.keys.end(),
                     [&](const names_list& key) { return within(key, s); });
}

// The first of `fds` that `breaks` says breaks a form.
template <class P>
const rule* first_of(const std::vector<rule>& fds, P&& breaks) {
  const auto it = std::find_if(fds.begin(), fds.end(), breaks);
  return it == fds.end() ? nullptr : &*it;
}

// The dependencies F implies on the component, its keys and normal form. Its
// subsets are closed in order of size, skipping those that hold a key (they
// imply nothing new): X->A is kept when A is in the closure of X but of no
// smaller subset, and X is a key when its closure covers the component. Those
// left sides are minimal, so dropping the redundant dependencies leaves a
// minimal cover; every dependency implied that breaks a form has one among
// them that breaks it too.
part analyse_part(const model& m, std::uint32_t row,
                  const std::vector<rule>& cover, closer& gi, meter& spend) {
  const std::size_t n = m.names.size();
  part p;
  p.row = row;
  const attrbits mine = bits_of(n, m.of(m.comps[row].set));
  p.names = ordered(m, mine);
  std::vector<rule> all;
  // For each name, the left sides of `all` that determine it.
  std::vector<std::vector<names_list>> determinants(n);
  for (std::size_t k = 1; k <= p.names.size() && p.finished; ++k) {
    p.finished = each_subset(p.names, k, [&](const names_list& x) {
      const attrbits xs = bits_of(n, x);
      std::size_t checked = n;
      for (const names_list& key : p.keys.keys) {
        checked += key.size();
      }
      if (!spend.work(checked)) {
        return false;
      }
      if (holds_key(p.keys, xs)) {
        return true;
      }
      if (!spend.take()) {
        return false;
      }
      const attrbits c = gi.closure(x);
      for (const attr a : p.names) {
        if (!c[a] || xs[a]) {
          continue;
        }
        std::vector<names_list>& lefts = determinants[a];
        if (!spend.work(lefts.size() * x.size())) {
          return false;
        }
        if (std::none_of(lefts.begin(), lefts.end(),
                         [&](const names_list& l) { return within(l, xs); })) {
          lefts.push_back(x);
          all.push_back({x, a});
        }
      }
      if (within(p.names, c)) {
        p.keys.keys.push_back(x);
      }
      return true;
    });
  }
  // Of two ways to cover the same dependencies, keep those of F's minimal
  // cover that lie in the component: the others are tried for redundancy
  // first, while everything else still stands.
  std::vector<rule> trial;
  for (const bool preferred : {false, true}) {
    for (const rule& f : all) {
      if ((std::find(cover.begin(), cover.end(), f) != cover.end()) ==
          preferred) {
        trial.push_back(f);
      }
    }
  }
  if (!p.finished || !drop_redundant(n, trial, spend)) {
    p.finished = false;
    p.keys = {};
    return p;
  }
  attrbits prime(n);
  for (const names_list& key : p.keys.keys) {
    for (const attr a : key) {
      prime[a] = true;
    }
  }
  for (const rule& f : all) {
    if (std::find(trial.begin(), trial.end(), f) != trial.end()) {
      p.cover.push_back(f);
    }
  }
  p.keys.prime = ordered(m, prime);
  const auto superkey = [&](const rule& f) {
    return holds_key(p.keys, bits_of(n, f.lhs));
  };
  const names_list* part_of = nullptr;
  const auto partial = [&](const rule& f) {
    if (prime[f.rhs]) {
      return false;
    }
    for (const names_list& key : p.keys.keys) {
      if (key.size() > f.lhs.size() && within(f.lhs, bits_of(n, key))) {
        part_of = &key;
        return true;
      }
    }
    return false;
  };
  const rule* second = first_of(p.cover, partial);
  if (second == nullptr) {
    second = first_of(all, partial);
  }
  const rule* third = first_of(
      p.cover, [&](const rule& f) { return !superkey(f) && !prime[f.rhs]; });
  const rule* bc =
      first_of(p.cover, [&](const rule& f) { return !superkey(f); });
  if (second != nullptr) {
    p.breaches.push_back({normal_form::second, *second, *part_of});
  }
  if (third != nullptr) {
    p.breaches.push_back({normal_form::third, *third, {}});
  }
  if (bc != nullptr) {
    p.breaches.push_back({normal_form::boyce_codd, *bc, {}});
  }
  p.form = second != nullptr  ? normal_form::first
           : third != nullptr ? normal_form::second
           : bc != nullptr    ? normal_form::third
                              : normal_form::boyce_codd;
  return p;
}

// The normal form of R under F, from its keys and the cover. For the whole
// schema the cover is enough for 3NF and BCNF: a dependency of the closure of
// F that breaks either implies one of the cover that does. A partial
// dependency X->A (X a proper part of a key K, A not prime) shows in the
// closure of K less one name, monotone as closures are; its left side is then
// cut down name by name while it still gives A. A form is judged only on
// every key of R: without them a name may be prime unseen.
schema_form form_of_schema(const model& m, const analysis& a, closer& gi,
                           meter& spend) {
  schema_form w;
  if (!a.keys.finished) {
    return w;
  }
  const std::size_t n = m.names.size();
  const attrbits prime = bits_of(n, a.keys.prime);
  bool out = false;
  const auto gives = [&](const names_list& x, attr b) {
    out = out || !spend.take();
    return !out && gi.gives(x, b);
  };
  std::optional<breach> second;
  for (const names_list& key : a.keys.keys) {
    for (std::size_t drop = 0; drop < key.size() && !second && !out; ++drop) {
      names_list x = key;
      x.erase(x.begin() + static_cast<std::ptrdiff_t>(drop));
      if (!spend.take()) {
        return w;
      }
      const attrbits c = gi.closure(x);
      const auto it = std::find_if(a.schema.begin(), a.schema.end(),
                                   [&](attr b) { return c[b] && !prime[b]; });
      if (it == a.schema.end()) {
        continue;
      }
      for (std::size_t k = x.size(); k-- > 0 && !out;) {
        names_list less = x;
        less.erase(less.begin() + static_cast<std::ptrdiff_t>(k));
        if (gives(less, *it)) {
          x = std::move(less);
        }
      }
      second = breach{normal_form::second, rule{x, *it}, key};
    }
  }
  const auto superkey = [&](const rule& f) {
    out = out || !spend.take();
    return out || gi.gives_all(f.lhs, a.schema);
  };
  const auto trivial = [&](const rule& f) {
    return std::find(f.lhs.begin(), f.lhs.end(), f.rhs) != f.lhs.end();
  };
  const rule* third = first_of(a.cover, [&](const rule& f) {
    return !trivial(f) && !prime[f.rhs] && !superkey(f);
  });
  const rule* bc = first_of(
      a.cover, [&](const rule& f) { return !trivial(f) && !superkey(f); });
  if (out) {
    return w;
  }
  w.finished = true;
  if (second) {
    w.form = normal_form::first;
    w.breaches.push_back(*second);
  } else if (third != nullptr) {
    w.form = normal_form::second;
    w.breaches.push_back({normal_form::third, *third, {}});
  } else if (bc != nullptr) {
    w.form = normal_form::third;
    w.breaches.push_back({normal_form::boyce_codd, *bc, {}});
  } else {
    w.form = normal_form::boyce_codd;
  }
  return w;
}

// Drops every component that another holds (of two equal ones, the later).
std::vector<names_list> without_contained(const model& m,
                                          std::vector<names_list> comps) {
  const std::size_t n = m.names.size();
  std::vector<attrbits> sets;
  sets.reserve(comps.size());
  for (const names_list& c : comps) {
    sets.push_back(bits_of(n, c));
  }
  std::vector<names_list> kept;
  for (std::size_t i = 0; i < comps.size(); ++i) {
    bool held = false;
    for (std::size_t j = 0; j < comps.size() && !held; ++j) {
      held = j != i && within(comps[i], sets[j]) &&
             (comps[i].size() < comps[j].size() || j < i);
    }
    if (!held) {
      kept.push_back(std::move(comps[i]));
    }
  }
  return kept;
}

// Writes the decomposition's text and checks it as the program would: the
// fast chase for its verdict, the preservation test (polynomial, run to its
// end) for the dependencies it loses.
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
  const std::vector<kept> found = preserve(back, same);
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!found[i].preserved) {
      d.lost.push_back(i);
    }
  }
}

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

// One component for each left side of the minimal cover, with all that it
// determines there; then a key of R unless some component holds one (its
// closure is R); then components held in others dropped. The key added is
// the first of the keys found, or, when the keys' budget ran out before the
// first, one found by taking names away from R.
decomposition synthesise(const model& m, const analysis& a, closer& gi) {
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
  d.grounds.resize(d.comps.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const names_list group = ordered(m, groups[g]);
    for (std::size_t c = 0; c < d.comps.size(); ++c) {
      if (within(group, held[c])) {
        d.grounds[c].push_back(lefts[g]);
        break;
      }
    }
  }
  settle(m, d, a.cover);
  return d;
}

// A piece of the BCNF decomposition made by taking names away: names `kept`,
// in BCNF, that holds X->A for X its names but A; `taken` is that A.
struct shrunk {
  names_list kept;
  attr taken = 0;
};

// Takes names away from the piece `s` while some pair of its names A, B has A
// in the closure of the others but A and B: then B goes. A piece with no such
// pair is in BCNF: a dependency X->C that breaks BCNF leaves some B outside
// the closure of X, and C lies in the closure of all the names but C and B.
// A pair that fails fails again in a smaller piece, closures being monotone,
// so each pair is tried once. Nothing when the first try takes nothing away
// (then `s` itself is in BCNF).
std::optional<shrunk> shrink(const names_list& s, const attrbits& on_left,
                             closer& gi, meter& spend) {
  std::vector<bool> gone(s.size());
  std::optional<shrunk> out;
  std::size_t left = s.size();
  names_list rest;
  // Whether s[i] is in the closure of the names left but s[i] and s[j] (none
  // for j past the end). Only names on left sides count: the others add
  // nothing to a closure. Nothing when the budget ran out.
  const auto gives = [&](std::size_t i, std::size_t j) -> std::optional<bool> {
    if (!spend.take()) {
      return std::nullopt;
    }
    rest.clear();
    for (std::size_t k = 0; k < s.size(); ++k) {
      if (!gone[k] && k != i && k != j && on_left[s[k]]) {
        rest.push_back(s[k]);
      }
    }
    return gi.gives(rest, s[i]);
  };
  for (std::size_t i = 0; i < s.size() && left > 2; ++i) {
    if (gone[i]) {
      continue;
    }
    // Without s[j] the closure is smaller still: when the names but s[i]
    // do not give it, no pair with s[i] first does.
    const std::optional<bool> any = gives(i, s.size());
    if (!any) {
      return std::nullopt;
    }
    for (std::size_t j = 0; j < s.size() && left > 2 && *any; ++j) {
      if (j == i || gone[j]) {
        continue;
      }
      // A name on no left side takes nothing from the closure.
      std::optional<bool> taken = true;
      if (on_left[s[j]]) {
        taken = gives(i, j);
      }
      if (!taken) {
        return std::nullopt;
      }
      if (*taken) {
        gone[j] = true;
        --left;
        out = shrunk{{}, s[i]};
      }
    }
  }
  if (out) {
    for (std::size_t k = 0; k < s.size(); ++k) {
      if (!gone[k]) {
        out->kept.push_back(s[k]);
      }
    }
  }
  return out;
}

// Splits R on a dependency X->A that breaks BCNF in a piece S, into the
// closure of X within S and X with the rest of S, until no piece has one.
// The cover's dependencies are tried first, and on all of R they are enough;
// a smaller piece has the subsets of one and two of its names on left sides
// closed in order (all that can break, when it has two such names or four
// names in all). A wider piece that they leave alone is shrunk (`shrink`) to
// a piece in BCNF, which holds X->A for X its names but A, and split into
// that piece and S less A: lossless, as X determines the piece, and
// polynomial, where finding whether a piece breaks BCNF at all may take
// exponential time. Each closure is charged to the budget; a piece left
// unchecked when it runs out is kept as it is, and the note says so.
// What the checks of a piece found: a dependency X->A that breaks BCNF in
// it (X and its closure), or a piece in BCNF shrunk from it, or neither: in
// BCNF, or, when `checked` is false, not known for the budget ran out.
struct piece_check {
  std::optional<std::pair<names_list, attrbits>> cut;
  std::optional<shrunk> piece;
  bool checked = false;
};

// The most names on left sides a piece may have for all their subsets to be
// closed: 1,024 closures at most.
constexpr std::size_t kEverySubset = 10;

// The checks of the piece `s`, as `split_bcnf` says.
piece_check check_piece(const model& m, const analysis& a, const names_list& s,
                        const attrbits& on_left, closer& gi, meter& spend) {
  const std::size_t n = m.names.size();
  piece_check out;
  auto& cut = out.cut;
  const attrbits mine = bits_of(n, s);
  // Whether X, its closure `c`, breaks BCNF in s: its closure holds more
  // of s than X and not all of it.
  const auto breaks = [&](const attrbits& x, const attrbits& c) {
    return !within(s, c) && std::any_of(s.begin(), s.end(),
                                        [&](attr b) { return c[b] && !x[b]; });
  };
  bool checked = s.size() <= 2;
  // Dependencies with one left side break BCNF together or not at all.
  std::set<names_list> tried;
  for (const rule& f : a.cover) {
    if (checked || cut) {
      break;
    }
    if (!mine[f.rhs] || !within(f.lhs, mine) || !tried.insert(f.lhs).second) {
      continue;
    }
    if (!spend.take()) {
      break;
    }
    attrbits c = gi.closure(f.lhs);
    if (breaks(bits_of(n, f.lhs), c)) {
      cut.emplace(f.lhs, std::move(c));
    }
  }
  // Each dependency implied on all of R follows from the cover there.
  checked = checked || (!cut && !spend.out && s.size() == a.schema.size());
  // A set Y breaks BCNF in s only if its names on left sides do: the
  // others add nothing to its closure. So only those subsets are closed,
  // and the first that breaks is the first of all the subsets of s; when
  // s has at most two such names, every subset that can break is tried.
  names_list lefts;
  for (const attr b : s) {
    if (on_left[b]) {
      lefts.push_back(b);
    }
  }
  // A piece with few names on left sides has every such subset closed, so
  // that one in BCNF is never split; a wider one only those of one and two.
  const bool few = lefts.size() <= kEverySubset;
  const std::size_t deepest = few ? lefts.size() : 2;
  std::vector<names_list> superkeys;
  for (std::size_t k = 1; k <= deepest && k + 2 <= s.size() && !checked && !cut;
       ++k) {
    const bool whole = each_subset(lefts, k, [&](const names_list& x) {
      const attrbits xs = bits_of(n, x);
      if (!spend.work(n + superkeys.size() * x.size())) {
        return false;
      }
      if (std::any_of(superkeys.begin(), superkeys.end(),
                      [&](const names_list& key) { return within(key, xs); })) {
        return true;
      }
      if (!spend.take()) {
        return false;
      }
      attrbits c = gi.closure(x);
      if (breaks(xs, c)) {
        cut.emplace(x, std::move(c));
        return false;
      }
      if (within(s, c)) {
        superkeys.push_back(x);
      }
      return true;
    });
    if (!whole && !cut) {
      break;
    }
  }
  checked = checked || (!spend.out && (few || s.size() <= 4));
  if (!cut && !checked && !spend.out) {
    out.piece = shrink(s, on_left, gi, spend);
    checked = !spend.out;
  }
  out.checked = checked;
  return out;
}

decomposition split_bcnf(const model& m, const analysis& a, closer& gi,
                         meter& spend) {
  const std::size_t n = m.names.size();
  decomposition d;
  // The names on some left side of the cover; all of them when a left side
  // is empty, as that one gives something to every set.
  attrbits on_left(n);
  for (const rule& f : a.cover) {
    if (f.lhs.empty()) {
      on_left.assign(n, true);
      break;
    }
    for (const attr b : f.lhs) {
      on_left[b] = true;
    }
  }
  std::vector<names_list> todo = {a.schema};
  while (!todo.empty()) {
    const names_list s = std::move(todo.back());
    todo.pop_back();
    piece_check found = check_piece(m, a, s, on_left, gi, spend);
    if (found.piece && !spend.out) {
      names_list less = s;
      std::erase(less, found.piece->taken);
      // The piece holds X->A for X its names but A, which breaks BCNF in s
      // unless X is a superkey of s: then the split is only lossless.
      names_list x = found.piece->kept;
      std::erase(x, found.piece->taken);
      const bool breach = !gi.gives_all(x, s);
      d.splits.push_back({s, std::move(x), {found.piece->taken}, less, breach});
      d.comps.push_back(std::move(found.piece->kept));
      todo.push_back(std::move(less));
      continue;
    }
    const auto& cut = found.cut;
    if (!cut) {
      if (!found.checked && d.finished) {
        d.finished = false;
        d.note = "the budget ran out before " + joined(m, s) +
                 " was checked; it may not be in BCNF";
      }
      d.comps.push_back(s);
      continue;
    }
    const auto& [x, c] = *cut;
    const attrbits xs = bits_of(n, x);
    attrbits rest = xs;
    for (const attr b : s) {
      rest[b] = rest[b] || !c[b];
    }
    attrbits closed(n);
    attrbits gained(n);
    for (const attr b : s) {
      closed[b] = c[b];
      gained[b] = c[b] && !xs[b];
    }
    d.splits.push_back(
        {s, ordered(m, xs), ordered(m, gained), ordered(m, rest)});
    todo.push_back(ordered(m, rest));
    todo.push_back(ordered(m, closed));
  }
  d.comps = without_contained(m, std::move(d.comps));
  settle(m, d, a.cover);
  return d;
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

// Tries candidate components in order of size, then of column, with the fast
// chase on the input with each added. Sets of names that a component holds
// already change nothing and are passed over.
repair find_repair(const model& m, const names_list& schema, bool lossless,
                   meter& spend, meter& work) {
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
      // A candidate costs its reading and the work of its chase, which can
      // far outgrow the input.
      const std::string text = base + line_of(joined_raw(m, x));
      if (!work.take(text.size())) {
        r.out_of_work = true;
        return false;
      }
      ++r.tried;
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

}  // namespace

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

analysis analyse(const model& m, const budgets& spend) {
  return analyse(m, spend, decide(m));
}

analysis analyse(const model& m, const budgets& spend, bool lossless) {
  analysis a;
  a.given = spend;
  a.schema = m.order;
  if (a.schema.empty()) {
    a.synthesis.note = a.bcnf.note = "R is empty";
    a.fix.needed = !lossless;
    return a;
  }
  const std::size_t n = m.names.size();
  constexpr std::size_t kCheap = 8;
  const std::size_t unit = kCheap * closure_cost(m);
  a.cover = minimal_cover(m);
  closer gi = closer_of(n, a.cover);
  meter keys{spend.keys, unit};
  a.keys = keys_of_schema(m, a.cover, gi, keys);
  meter whole{spend.keys, unit};
  a.whole = form_of_schema(m, a, gi, whole);
  // Each component may spend its share of what the ones before it left, so
  // that a wide one early in the input cannot starve the small ones after it;
  // with more components than closures to share, at least `kLeast` each,
  // while they last, so that the first few still finish.
  constexpr std::size_t kLeast = 64;
  std::size_t left = spend.components;
  for (std::size_t i = 0; i < m.rows.size(); ++i) {
    const std::size_t share =
        std::max(left / (m.rows.size() - i), std::min(left, kLeast));
    meter mine{share, unit};
    a.parts.push_back(analyse_part(m, m.rows[i], a.cover, gi, mine));
    left -= share - mine.left;
  }
  a.synthesis = synthesise(m, a, gi);
  meter bcnf{spend.decomposition, unit};
  a.bcnf = split_bcnf(m, a, gi, bcnf);
  meter repairs{spend.repair, kCheap * input_cost(m)};
  meter chases{spend.chase};
  a.fix = find_repair(m, a.schema, lossless, repairs, chases);
  return a;
}
