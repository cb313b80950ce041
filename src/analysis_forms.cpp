// Normal forms: the dependencies F implies on each component with its keys
// and form, and the form of R itself (analysis.h), each with the dependency
// that keeps it out of the next form up.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "analysis_parts.h"
#include "preserve.h"

const names_list* part_of_key(std::span<const attr> lhs,
                              const std::vector<names_list>& keys,
                              std::size_t n) {
  for (const names_list& key : keys) {
    if (key.size() > lhs.size() && within(lhs, bits_of(n, key))) {
      return &key;
    }
  }
  return nullptr;
}

breach_test breach_of(normal_form form, std::span<const attr> lhs,
                      std::span<const attr> rhs, bool superkey,
                      const std::vector<bool>& prime,
                      const std::vector<names_list>& keys) {
  const attrbits left = bits_of(prime.size(), lhs);
  bool new_name = false;
  bool non_prime = false;
  for (const attr y : rhs) {
    new_name = new_name || !left[y];
    non_prime = non_prime || (!left[y] && !prime[y]);
  }
  if (!new_name) {
    return breach_test::trivial;
  }
  if (form == normal_form::boyce_codd) {
    return superkey ? breach_test::superkey : breach_test::breaks;
  }
  if (!non_prime) {
    return breach_test::prime;
  }
  if (form == normal_form::third) {
    return superkey ? breach_test::superkey : breach_test::breaks;
  }
  return part_of_key(lhs, keys, prime.size()) != nullptr
             ? breach_test::breaks
             : breach_test::no_part_of_key;
}

namespace analysing {
namespace {

bool holds_key(const keyset& keys, const attrbits& s) {
  return std::any_of(keys.keys.begin(), keys.keys.end(),
                     [&](const names_list& key) { return within(key, s); });
}

// A component's names numbered from 0 in column order, so that its analysis
// costs what its own names do, not the size of R.
struct own_names {
  names_list names;                            // by own number
  std::vector<std::pair<attr, attr>> numbers;  // (name, own number), sorted

  [[nodiscard]] attr number(attr a) const {
    return std::lower_bound(numbers.begin(), numbers.end(),
                            std::pair<attr, attr>{a, 0})
        ->second;
  }
  [[nodiscard]] names_list global(const names_list& xs) const {
    names_list out;
    out.reserve(xs.size());
    for (const attr x : xs) {
      out.push_back(names[x]);
    }
    return out;
  }
  [[nodiscard]] rule global(const rule& f) const {
    return rule{global(f.lhs), names[f.rhs]};
  }
};

own_names own_names_of(const model& m, std::uint32_t row) {
  own_names own;
  const auto xs = m.of(m.comps[row].set);
  own.names.assign(xs.begin(), xs.end());
  std::sort(own.names.begin(), own.names.end(),
            [&](attr a, attr b) { return m.colof[a] < m.colof[b]; });
  own.names.erase(std::unique(own.names.begin(), own.names.end()),
                  own.names.end());
  for (std::size_t i = 0; i < own.names.size(); ++i) {
    own.numbers.emplace_back(own.names[i], static_cast<attr>(i));
  }
  std::sort(own.numbers.begin(), own.numbers.end());
  return own;
}

// What the subsets of a component imply, in its own numbers.
struct implied {
  keyset keys;
  std::vector<rule> all;  // X->A for A in the closure of X but of no smaller
                          // subset
  bool finished = true;
};

// Closes the component's subsets in order of size, skipping those that hold
// a key (they imply nothing new); X is a key when its closure covers the
// component.
implied implied_on(const own_names& own, closer& gi, meter& spend) {
  const std::size_t k = own.names.size();
  implied out;
  names_list local(k);
  for (std::size_t i = 0; i < k; ++i) {
    local[i] = static_cast<attr>(i);
  }
  // For each name, the left sides of `all` that determine it.
  std::vector<std::vector<names_list>> determinants(k);
  for (std::size_t size = 1; size <= k && out.finished; ++size) {
    out.finished = each_subset(local, size, [&](const names_list& x) {
      const attrbits xs = bits_of(k, x);
      std::size_t checked = k;
      for (const names_list& key : out.keys.keys) {
        checked += key.size();
      }
      if (!spend.work(checked)) {
        return false;
      }
      if (holds_key(out.keys, xs)) {
        return true;
      }
      if (!spend.take()) {
        return false;
      }
      attrbits c(k);
      for (const attr a : gi.closure_in(own.global(x), own.names)) {
        c[own.number(a)] = true;
      }
      for (std::size_t i = 0; i < k; ++i) {
        if (!c[i] || xs[i]) {
          continue;
        }
        std::vector<names_list>& lefts = determinants[i];
        if (!spend.work(lefts.size() * x.size())) {
          return false;
        }
        if (std::none_of(lefts.begin(), lefts.end(),
                         [&](const names_list& l) { return within(l, xs); })) {
          lefts.push_back(x);
          out.all.push_back({x, static_cast<attr>(i)});
        }
      }
      if (std::all_of(c.begin(), c.end(), [](bool b) { return b; })) {
        out.keys.keys.push_back(x);
      }
      return true;
    });
  }
  return out;
}

// The breaches and the form of `p` from its cover `mine` and everything
// implied, in the component's own numbers.
void judge(part& p, const own_names& own, const std::vector<rule>& mine,
           const implied& found, const attrbits& prime) {
  const std::size_t k = own.names.size();
  const auto superkey = [&](const rule& f) {
    return holds_key(found.keys, bits_of(k, f.lhs));
  };
  // Each rule here has its right name outside its left side.
  const auto breaks = [&](normal_form form, const rule& f) {
    const bool key = form != normal_form::second && superkey(f);
    return breach_of(form, f.lhs, {&f.rhs, 1}, key, prime, found.keys.keys) ==
           breach_test::breaks;
  };
  const auto partial = [&](const rule& f) {
    return breaks(normal_form::second, f);
  };
  const rule* second = first_of(mine, partial);
  if (second == nullptr) {
    second = first_of(found.all, partial);
  }
  const rule* third = first_of(
      mine, [&](const rule& f) { return breaks(normal_form::third, f); });
  const rule* bc = first_of(
      mine, [&](const rule& f) { return breaks(normal_form::boyce_codd, f); });
  if (second != nullptr) {
    p.breaches.push_back(
        {normal_form::second, own.global(*second),
         own.global(*part_of_key(second->lhs, found.keys.keys, k))});
  }
  if (third != nullptr) {
    p.breaches.push_back({normal_form::third, own.global(*third), {}});
  }
  if (bc != nullptr) {
    p.breaches.push_back({normal_form::boyce_codd, own.global(*bc), {}});
  }
  p.form = second != nullptr  ? normal_form::first
           : third != nullptr ? normal_form::second
           : bc != nullptr    ? normal_form::third
                              : normal_form::boyce_codd;
}

}  // namespace

// The dependencies F implies on the component, its keys and normal form
// (implied_on): those left sides are minimal, so dropping the redundant
// dependencies leaves a minimal cover; every dependency implied that breaks
// a form has one among them that breaks it too. All but the closures under
// F work on the component's own names (own_names), so that a million
// components of two names each take linear time.
part analyse_part(const model& m, std::uint32_t row, const cover_set& cover,
                  closer& gi, meter& spend) {
  part p;
  p.row = row;
  const own_names own = own_names_of(m, row);
  p.names = own.names;
  const std::size_t k = own.names.size();
  const implied found = implied_on(own, gi, spend);
  // Of two ways to cover the same dependencies, keep those of F's minimal
  // cover that lie in the component: the others are tried for redundancy
  // first, while everything else still stands.
  std::vector<rule> trial;
  std::vector<bool> in_cover(found.all.size());
  for (std::size_t i = 0; i < found.all.size(); ++i) {
    const rule f = own.global(found.all[i]);
    in_cover[i] = cover.contains({f.lhs, f.rhs});
  }
  for (const bool preferred : {false, true}) {
    for (std::size_t i = 0; i < found.all.size(); ++i) {
      if (in_cover[i] == preferred) {
        trial.push_back(found.all[i]);
      }
    }
  }
  if (!found.finished || !drop_redundant(k, trial, spend)) {
    p.finished = false;
    return p;
  }
  attrbits prime(k);
  for (const names_list& key : found.keys.keys) {
    for (const attr a : key) {
      prime[a] = true;
    }
  }
  std::set<std::pair<names_list, attr>> standing;
  for (const rule& f : trial) {
    standing.emplace(f.lhs, f.rhs);
  }
  std::vector<rule> mine;  // the component's cover, in its numbers
  for (const rule& f : found.all) {
    if (standing.contains({f.lhs, f.rhs})) {
      mine.push_back(f);
    }
  }
  judge(p, own, mine, found, prime);
  for (const rule& f : mine) {
    p.cover.push_back(own.global(f));
  }
  for (const names_list& key : found.keys.keys) {
    p.keys.keys.push_back(own.global(key));
  }
  for (std::size_t i = 0; i < k; ++i) {
    if (prime[i]) {
      p.keys.prime.push_back(own.names[i]);
    }
  }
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
  // Every key of R is known: X is a superkey exactly when it holds one, a
  // few bit tests where a closure may cost all of F. The keys are flagged
  // by name, and each left side's names marked while it is tested.
  std::size_t key_names = 0;
  for (const names_list& key : a.keys.keys) {
    key_names += key.size();
  }
  attrbits marked(n);
  const auto superkey = [&](const rule& f) {
    out = out || !spend.work(f.lhs.size() + key_names);
    if (out) {
      return true;
    }
    for (const attr x : f.lhs) {
      marked[x] = true;
    }
    const bool holds = holds_key(a.keys, marked);
    for (const attr x : f.lhs) {
      marked[x] = false;
    }
    return holds;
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

}  // namespace analysing
