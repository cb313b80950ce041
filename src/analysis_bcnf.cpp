// The BCNF decomposition (analysis.h): pieces split on a dependency that
// breaks BCNF in them, polynomial, with a budget for the checks of a piece.
#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "analysis_parts.h"
#include "preserve.h"
#include "spelling.h"

namespace analysing {
namespace {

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
// a smaller piece has the subsets of its names on left sides closed in order:
// every one when it has at most kEverySubset such names, otherwise those of
// one and two names. A wider piece that they leave alone is shrunk (`shrink`)
// to a piece in BCNF, which holds X->A for X its names but A, and split into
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
  checked = checked || (!spend.out && few);
  if (!cut && !checked && !spend.out) {
    out.piece = shrink(s, on_left, gi, spend);
    checked = !spend.out;
  }
  out.checked = checked;
  return out;
}

// Whether every left side of the cover is a superkey of R, so that R is in
// BCNF: the cover's dependencies are enough on all of R. A left side whose
// closure holds one found a superkey already is one too, and its run stops
// there; the sides are taken last first, so that along a chain of keys each
// reaches the one before it at once. Charged by the work of the closures,
// a closure of the whole input to a unit; false when the budget ran out.
bool every_left_side_a_superkey(const analysis& a, closer& gi, meter& spend) {
  std::set<names_list> tried;
  bool all = true;
  for (auto f = a.cover.rbegin(); f != a.cover.rend() && all; ++f) {
    if (!tried.insert(f->lhs).second) {
      continue;
    }
    const std::size_t before = gi.work();
    all = gi.holds_flagged(f->lhs) || gi.gives_all(f->lhs, a.schema);
    if (all) {
      gi.flag_side(f->lhs);
    }
    all = spend.work(kCheap * (gi.work() - before)) && all;
  }
  gi.unflag_all();
  return all;
}

}  // namespace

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
  // R in BCNF, as its form says when every key is known and every left side
  // of the cover holds one, or as the left sides' closures say, is kept
  // whole: the checks of the piece would close every left side again.
  if ((a.whole.finished && a.whole.form == normal_form::boyce_codd) ||
      every_left_side_a_superkey(a, gi, spend)) {
    d.comps = {a.schema};
    settle(m, d, a.cover);
    return d;
  }
  // Each piece still to check, with the split it came from.
  struct origin {
    std::size_t of = split::kWhole;
    bool first_half = false;
  };
  std::vector<std::pair<names_list, origin>> todo = {{a.schema, {}}};
  while (!todo.empty()) {
    const names_list s = std::move(todo.back().first);
    const origin from = todo.back().second;
    todo.pop_back();
    const auto rest_here = [&] { return origin{d.reasons.size() - 1, false}; };
    piece_check found = check_piece(m, a, s, on_left, gi, spend);
    if (found.piece && !spend.out) {
      names_list less = s;
      std::erase(less, found.piece->taken);
      // The piece holds X->A for X its names but A, which breaks BCNF in s
      // unless X is a superkey of s: then the split is only lossless.
      names_list x = found.piece->kept;
      std::erase(x, found.piece->taken);
      const bool breach = !gi.gives_all(x, s);
      d.reasons.emplace_back(split{s,
                                   std::move(x),
                                   {found.piece->taken},
                                   less,
                                   breach,
                                   from.of,
                                   from.first_half});
      d.comps.push_back(std::move(found.piece->kept));
      todo.emplace_back(std::move(less), rest_here());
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
    d.reasons.emplace_back(split{s, ordered(m, xs), ordered(m, gained),
                                 ordered(m, rest), true, from.of,
                                 from.first_half});
    todo.emplace_back(ordered(m, rest), rest_here());
    todo.emplace_back(ordered(m, closed), origin{d.reasons.size() - 1, true});
  }
  d.comps = without_contained(m, std::move(d.comps));
  settle(m, d, a.cover);
  return d;
}

}  // namespace analysing
