#include "analysis.h"

#include <algorithm>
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

attrbits bits_of(std::size_t n, std::span<const attr> xs) {
  attrbits s(n);
  for (const attr x : xs) {
    s[x] = true;
  }
  return s;
}

bool within(std::span<const attr> xs, const attrbits& s) {
  return std::all_of(xs.begin(), xs.end(), [&](attr x) { return s[x]; });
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

// The dependencies `fds` ready for closures over the `n` names.
rule_index index_of(std::size_t n, const std::vector<rule>& fds) {
  std::vector<names_list> lhs;
  std::vector<names_list> rhs;
  for (const rule& f : fds) {
    lhs.push_back(f.lhs);
    rhs.push_back({f.rhs});
  }
  return prepare(n, lhs, rhs);
}

// Drops every dependency of `fds` that the others imply, in order; false when
// the budget ran out first (then `fds` is still equivalent).
bool drop_redundant(std::size_t n, std::vector<rule>& fds, meter& spend) {
  const rule_index g = index_of(n, fds);
  std::vector<bool> off(fds.size());
  bool finished = true;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (!spend.take()) {
      finished = false;
      break;
    }
    off[i] = true;
    off[i] = closure(g, bits_of(n, fds[i].lhs), off)[fds[i].rhs];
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
// each left side reduced and the redundant dependencies dropped.
std::vector<rule> minimal_cover(const model& m, meter& spend, bool& finished) {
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
  // Closures under the split dependencies are those under F, so one index
  // serves while the left sides shrink.
  const rule_index split = index_of(n, g);
  finished = true;
  for (rule& f : g) {
    for (std::size_t i = 0; i < f.lhs.size() && f.lhs.size() > 1 && finished;) {
      if (!spend.take()) {
        finished = false;
        break;
      }
      names_list fewer = f.lhs;
      fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
      if (closure(split, bits_of(n, fewer))[f.rhs]) {
        f.lhs = std::move(fewer);
      } else {
        ++i;
      }
    }
  }
  if (finished) {
    finished = drop_redundant(n, g, spend);
  }
  return g;
}

// The keys of R under the dependencies `g` (a cover of F), by Lucchesi and
// Osborn: from each key K and dependency X->A, X ∪ (K - A) is a superkey;
// when it holds no key found so far it holds a new one. Names on no right
// side are in every key and names on a right side but no left side in none,
// so only the others are ever tried for removal.
keyset keys_of_schema(const model& m, const std::vector<rule>& g,
                      const rule_index& gi, meter& spend) {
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
    const attrbits c = closure(gi, s);
    return std::all_of(m.order.begin(), m.order.end(),
                       [&](attr a) { return c[a]; });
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
                  const std::vector<rule>& cover, const rule_index& gi,
                  meter& spend) {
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
      const attrbits c = closure(gi, xs);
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
schema_form form_of_schema(const model& m, const analysis& a,
                           const rule_index& gi, meter& spend) {
  schema_form w;
  if (!a.keys.finished) {
    return w;
  }
  const std::size_t n = m.names.size();
  const attrbits prime = bits_of(n, a.keys.prime);
  bool out = false;
  const auto gives = [&](const names_list& x, attr b) {
    out = out || !spend.take();
    return !out && closure(gi, bits_of(n, x))[b];
  };
  std::optional<breach> second;
  for (const names_list& key : a.keys.keys) {
    for (std::size_t drop = 0; drop < key.size() && !second && !out; ++drop) {
      names_list x = key;
      x.erase(x.begin() + static_cast<std::ptrdiff_t>(drop));
      if (!spend.take()) {
        return w;
      }
      const attrbits c = closure(gi, bits_of(n, x));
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
    return out || within(a.schema, closure(gi, bits_of(n, f.lhs)));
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

// Writes the decomposition's text and checks it as the program would. The
// preservation test takes a closure per dependency and component for each
// round, so its first round is charged to the budget, and it is not run
// when that is not there.
void settle(const model& m, decomposition& d, meter& spend) {
  d.done = true;
  d.text = input_text(m, d.comps);
  const model back = read(d.text);
  d.lossless = decide(back);
  if (!spend.take(m.deps.size() * d.comps.size())) {
    d.preservation = false;
    return;
  }
  const std::vector<kept> found = preserve(back);
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!found[i].preserved) {
      d.lost.push_back(i);
    }
  }
}

// One component for each left side of the minimal cover, with all that it
// determines there; then a key of R unless some component holds one; then
// components held in others dropped.
decomposition synthesise(const model& m, const analysis& a, meter& spend) {
  decomposition d;
  if (!a.cover_finished) {
    d.note = "the minimal cover is not finished";
    return d;
  }
  if (a.keys.keys.empty()) {
    d.note = "no key of R was found within the budget";
    return d;
  }
  const std::size_t n = m.names.size();
  std::vector<names_list> lefts;
  std::vector<attrbits> groups;
  for (const rule& f : a.cover) {
    auto it = std::find(lefts.begin(), lefts.end(), f.lhs);
    if (it == lefts.end()) {
      lefts.push_back(f.lhs);
      groups.push_back(bits_of(n, f.lhs));
      it = lefts.end() - 1;
    }
    groups[static_cast<std::size_t>(it - lefts.begin())][f.rhs] = true;
  }
  bool keyed = false;
  for (const attrbits& g : groups) {
    d.comps.push_back(ordered(m, g));
    keyed = keyed || holds_key(a.keys, g);
  }
  if (!keyed) {
    d.comps.push_back(a.keys.keys.front());
  }
  d.comps = without_contained(m, std::move(d.comps));
  // Each left side's group goes to the first component that holds it: its
  // own, or the one that made it redundant.
  d.grounds.resize(d.comps.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (std::size_t c = 0; c < d.comps.size(); ++c) {
      if (within(ordered(m, groups[g]), bits_of(n, d.comps[c]))) {
        d.grounds[c].push_back(lefts[g]);
        break;
      }
    }
  }
  settle(m, d, spend);
  return d;
}

// Splits R on a dependency X->A that breaks BCNF in a piece S, into the
// closure of X within S and X with the rest of S, until no piece has one.
// The cover's dependencies are tried first; a piece they leave alone is
// checked by closing its subsets in order of size.
decomposition split_bcnf(const model& m, const analysis& a,
                         const rule_index& gi, meter& spend) {
  const std::size_t n = m.names.size();
  decomposition d;
  std::vector<names_list> todo = {a.schema};
  while (!todo.empty()) {
    const names_list s = std::move(todo.back());
    todo.pop_back();
    const attrbits mine = bits_of(n, s);
    std::optional<std::pair<names_list, attrbits>> cut;
    // Whether X, its closure `c`, breaks BCNF in s: its closure holds more
    // of s than X and not all of it.
    const auto breaks = [&](const attrbits& x, const attrbits& c) {
      return !within(s, c) && std::any_of(s.begin(), s.end(), [&](attr b) {
        return c[b] && !x[b];
      });
    };
    bool checked = s.size() <= 2;
    for (const rule& f : a.cover) {
      if (checked || cut) {
        break;
      }
      if (!mine[f.rhs] || !within(f.lhs, mine)) {
        continue;
      }
      if (!spend.take()) {
        break;
      }
      const attrbits x = bits_of(n, f.lhs);
      attrbits c = closure(gi, x);
      if (breaks(x, c)) {
        cut.emplace(f.lhs, std::move(c));
      }
    }
    // Each dependency implied on all of R follows from the cover there.
    checked = checked || (!cut && !spend.out && s.size() == a.schema.size());
    std::vector<names_list> superkeys;
    for (std::size_t k = 1; k + 2 <= s.size() && !checked && !cut; ++k) {
      const bool whole = each_subset(s, k, [&](const names_list& x) {
        const attrbits xs = bits_of(n, x);
        if (!spend.work(n + superkeys.size() * x.size())) {
          return false;
        }
        if (std::any_of(
                superkeys.begin(), superkeys.end(),
                [&](const names_list& key) { return within(key, xs); })) {
          return true;
        }
        if (!spend.take()) {
          return false;
        }
        attrbits c = closure(gi, xs);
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
    checked = checked || cut || !spend.out;
    if (!cut) {
      if (!checked && d.finished) {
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
  settle(m, d, spend);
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
  full.cover = std::min(full.cover, closures);
  full.components = std::min(full.components, closures);
  full.decomposition = std::min(full.decomposition, closures);
  full.repair = std::min(full.repair, kSteps / input_cost(m));
  full.preservation = std::min(full.preservation, closures);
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
  meter cover{spend.cover, unit};
  a.cover = minimal_cover(m, cover, a.cover_finished);
  const rule_index gi = index_of(n, a.cover);
  meter keys{spend.keys, unit};
  a.keys = keys_of_schema(m, a.cover, gi, keys);
  meter whole{spend.keys, unit};
  a.whole = form_of_schema(m, a, gi, whole);
  meter parts{spend.components, unit};
  for (const std::uint32_t row : m.rows) {
    a.parts.push_back(analyse_part(m, row, a.cover, gi, parts));
  }
  meter synthesis{spend.decomposition, unit};
  a.synthesis = synthesise(m, a, synthesis);
  meter bcnf{spend.decomposition, unit};
  a.bcnf = split_bcnf(m, a, gi, bcnf);
  meter repairs{spend.repair, kCheap * input_cost(m)};
  meter chases{spend.chase};
  a.fix = find_repair(m, a.schema, lossless, repairs, chases);
  return a;
}
