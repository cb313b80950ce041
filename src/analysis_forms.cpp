// Normal forms: the dependencies F implies on each component with its keys
// and form, and the form of R itself (analysis.h), each with the dependency
// that keeps it out of the next form up.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <span>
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

}  // namespace

// The dependencies F implies on the component, its keys and normal form. Its
// subsets are closed in order of size, skipping those that hold a key (they
// imply nothing new): X->A is kept when A is in the closure of X but of no
// smaller subset, and X is a key when its closure covers the component. Those
// left sides are minimal, so dropping the redundant dependencies leaves a
// minimal cover; every dependency implied that breaks a form has one among
// them that breaks it too. All but the closures under F work on the
// component's own names, numbered from 0 in column order, so that a
// component costs what its names and closures do, not the size of R: a
// million components of two names each take linear time.
part analyse_part(const model& m, std::uint32_t row, const cover_set& cover,
                  closer& gi, meter& spend) {
  part p;
  p.row = row;
  const auto own = m.of(m.comps[row].set);
  names_list names(own.begin(), own.end());
  std::sort(names.begin(), names.end(),
            [&](attr a, attr b) { return m.colof[a] < m.colof[b]; });
  names.erase(std::unique(names.begin(), names.end()), names.end());
  p.names = names;
  const std::size_t k = names.size();
  // Each name of the component with its own number, by attribute.
  std::vector<std::pair<attr, attr>> numbers(k);
  for (std::size_t i = 0; i < k; ++i) {
    numbers[i] = {names[i], static_cast<attr>(i)};
  }
  std::sort(numbers.begin(), numbers.end());
  const auto own_number = [&](attr a) {
    return std::lower_bound(numbers.begin(), numbers.end(),
                            std::pair<attr, attr>{a, 0})
        ->second;
  };
  const auto global = [&](const names_list& xs) {
    names_list out;
    out.reserve(xs.size());
    for (const attr x : xs) {
      out.push_back(names[x]);
    }
    return out;
  };
  const auto global_rule = [&](const rule& f) {
    return rule{global(f.lhs), names[f.rhs]};
  };
  names_list local(k);
  for (std::size_t i = 0; i < k; ++i) {
    local[i] = static_cast<attr>(i);
  }
  keyset keys;  // in the component's numbers, as everything below
  std::vector<rule> all;
  // For each name, the left sides of `all` that determine it.
  std::vector<std::vector<names_list>> determinants(k);
  bool finished = true;
  for (std::size_t size = 1; size <= k && finished; ++size) {
    finished = each_subset(local, size, [&](const names_list& x) {
      const attrbits xs = bits_of(k, x);
      std::size_t checked = k;
      for (const names_list& key : keys.keys) {
        checked += key.size();
      }
      if (!spend.work(checked)) {
        return false;
      }
      if (holds_key(keys, xs)) {
        return true;
      }
      if (!spend.take()) {
        return false;
      }
      attrbits c(k);
      for (const attr a : gi.closure_in(global(x), names)) {
        c[own_number(a)] = true;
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
          all.push_back({x, static_cast<attr>(i)});
        }
      }
      if (std::all_of(c.begin(), c.end(), [](bool b) { return b; })) {
        keys.keys.push_back(x);
      }
      return true;
    });
  }
  // Of two ways to cover the same dependencies, keep those of F's minimal
  // cover that lie in the component: the others are tried for redundancy
  // first, while everything else still stands.
  std::vector<rule> trial;
  std::vector<bool> in_cover(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    const rule f = global_rule(all[i]);
    in_cover[i] = cover.contains({f.lhs, f.rhs});
  }
  for (const bool preferred : {false, true}) {
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (in_cover[i] == preferred) {
        trial.push_back(all[i]);
      }
    }
  }
  if (!finished || !drop_redundant(k, trial, spend)) {
    p.finished = false;
    return p;
  }
  attrbits prime(k);
  for (const names_list& key : keys.keys) {
    for (const attr a : key) {
      prime[a] = true;
    }
  }
  std::set<std::pair<names_list, attr>> standing;
  for (const rule& f : trial) {
    standing.emplace(f.lhs, f.rhs);
  }
  std::vector<rule> mine;  // the component's cover, in its numbers
  for (const rule& f : all) {
    if (standing.contains({f.lhs, f.rhs})) {
      mine.push_back(f);
    }
  }
  const auto superkey = [&](const rule& f) {
    return holds_key(keys, bits_of(k, f.lhs));
  };
  // Each rule here has its right name outside its left side.
  const auto breaks = [&](normal_form form, const rule& f) {
    const bool key = form != normal_form::second && superkey(f);
    return breach_of(form, f.lhs, {&f.rhs, 1}, key, prime, keys.keys) ==
           breach_test::breaks;
  };
  const auto partial = [&](const rule& f) {
    return breaks(normal_form::second, f);
  };
  const rule* second = first_of(mine, partial);
  if (second == nullptr) {
    second = first_of(all, partial);
  }
  const rule* third = first_of(
      mine, [&](const rule& f) { return breaks(normal_form::third, f); });
  const rule* bc = first_of(
      mine, [&](const rule& f) { return breaks(normal_form::boyce_codd, f); });
  if (second != nullptr) {
    p.breaches.push_back({normal_form::second, global_rule(*second),
                          global(*part_of_key(second->lhs, keys.keys, k))});
  }
  if (third != nullptr) {
    p.breaches.push_back({normal_form::third, global_rule(*third), {}});
  }
  if (bc != nullptr) {
    p.breaches.push_back({normal_form::boyce_codd, global_rule(*bc), {}});
  }
  p.form = second != nullptr  ? normal_form::first
           : third != nullptr ? normal_form::second
           : bc != nullptr    ? normal_form::third
                              : normal_form::boyce_codd;
  for (const rule& f : mine) {
    p.cover.push_back(global_rule(f));
  }
  for (const names_list& key : keys.keys) {
    p.keys.keys.push_back(global(key));
  }
  for (std::size_t i = 0; i < k; ++i) {
    if (prime[i]) {
      p.keys.prime.push_back(names[i]);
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
