// Normal forms: the dependencies F implies on each component with its keys
// and form, and the form of R itself (analysis.h), each with the dependency
// that keeps it out of the next form up.
#include <algorithm>
#include <cstddef>
#include <optional>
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
  // Each rule here has its right name outside its left side.
  const auto breaks = [&](normal_form form, const rule& f) {
    const bool key = form != normal_form::second && superkey(f);
    return breach_of(form, f.lhs, {&f.rhs, 1}, key, prime, p.keys.keys) ==
           breach_test::breaks;
  };
  const auto partial = [&](const rule& f) {
    return breaks(normal_form::second, f);
  };
  const rule* second = first_of(p.cover, partial);
  if (second == nullptr) {
    second = first_of(all, partial);
  }
  const rule* third = first_of(
      p.cover, [&](const rule& f) { return breaks(normal_form::third, f); });
  const rule* bc = first_of(p.cover, [&](const rule& f) {
    return breaks(normal_form::boyce_codd, f);
  });
  if (second != nullptr) {
    p.breaches.push_back({normal_form::second, *second,
                          *part_of_key(second->lhs, p.keys.keys, n)});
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

}  // namespace analysing
