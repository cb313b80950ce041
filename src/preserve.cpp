#include "preserve.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "hash_table.h"

namespace {

void add_once(std::vector<attr>& xs, attr x) {
  if (std::find(xs.begin(), xs.end(), x) == xs.end()) {
    xs.push_back(x);
  }
}

}  // namespace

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

dep_sides sides_of(const model& m) {
  dep_sides s;
  s.lhs.reserve(m.deps.size());
  s.rhs.reserve(m.deps.size());
  for (const dep& d : m.deps) {
    const auto l = m.of(d.lhs);
    const auto r = m.of(d.rhs);
    s.lhs.emplace_back(l.begin(), l.end());
    s.rhs.emplace_back(r.begin(), r.end());
  }
  return s;
}

std::vector<attr> ordered(const model& m, const attrbits& s) {
  std::vector<attr> xs;
  for (const attr a : m.order) {
    if (s[a]) {
      xs.push_back(a);
    }
  }
  return xs;
}

closer::closer(std::size_t attrs)
    : uses_(attrs), reached_(attrs), aimed_(attrs) {}

closer::closer(std::size_t attrs, const dep_sides& f) : closer(attrs) {
  reserve(f.lhs.size());
  for (std::size_t d = 0; d < f.lhs.size(); ++d) {
    add(f.lhs[d], f.rhs[d]);
  }
}

closer::closer(const model& m) : closer(m.names.size(), sides_of(m)) {}

void closer::reserve(std::size_t deps) {
  rhs_.reserve(deps);
  off_.reserve(deps);
  members_.reserve(deps);
  width_.reserve(deps);
  waiting_.reserve(deps);
  met_.reserve(deps);
  flagged_.reserve(deps);
}

std::size_t closer::add(std::span<const attr> lhs, std::span<const attr> rhs) {
  std::vector<attr> side(lhs.begin(), lhs.end());
  std::sort(side.begin(), side.end());
  side.erase(std::unique(side.begin(), side.end()), side.end());
  const auto [at, added] = side_of_.try_emplace(side, members_.size());
  if (added) {
    for (const attr a : side) {
      uses_[a].push_back(at->second);
    }
    if (side.empty()) {
      empty_ = at->second;
    }
    members_.emplace_back();
    width_.push_back(static_cast<std::uint32_t>(side.size()));
    waiting_.push_back(0);
    met_.push_back(0);
    flagged_.push_back(false);
  }
  const std::size_t d = rhs_.size();
  members_[at->second].push_back(d);
  rhs_.emplace_back(rhs.begin(), rhs.end());
  off_.push_back(false);
  return d;
}

void closer::drop(std::size_t d) {
  off_[d] = true;
}

void closer::clear() {
  for (const attr a : marked_) {
    reached_[a] = false;
  }
  marked_.clear();
}

std::size_t closer::aim(std::span<const attr> xs) {
  work_ += xs.size();
  std::size_t aims = 0;
  for (const attr a : xs) {
    if (!aimed_[a]) {
      aimed_[a] = true;
      ++aims;
    }
  }
  return aims;
}

void closer::unaim(std::span<const attr> xs) {
  for (const attr a : xs) {
    aimed_[a] = false;
  }
}

bool closer::run(std::span<const attr> start, std::size_t skip,
                 std::size_t aims) {
  clear();
  // A new run number makes every counter stale at once; when the numbers
  // wrap, the stamps start over.
  if (++run_ == 0) {
    std::fill(met_.begin(), met_.end(), 0);
    run_ = 1;
  }
  std::size_t next = 0;  // `marked_` from `next` on is still to be followed
  const auto reach = [&](attr a) {
    if (!reached_[a]) {
      reached_[a] = true;
      marked_.push_back(a);
      aims -= aimed_[a] ? 1U : 0U;
    }
  };
  const auto fire = [&](std::size_t side) {
    for (const std::size_t d : members_[side]) {
      if (!off_[d] && d != skip) {
        for (const attr b : rhs_[d]) {
          reach(b);
        }
      }
    }
  };
  for (const attr a : start) {
    reach(a);
  }
  if (empty_ != kNone) {
    fire(empty_);
  }
  hit_ = false;
  while (aims > 0 && next < marked_.size() && !hit_) {
    const attr a = marked_[next++];
    work_ += 1 + uses_[a].size();
    for (const std::size_t side : uses_[a]) {
      if (met_[side] != run_) {
        met_[side] = run_;
        waiting_[side] = width_[side];
      }
      if (--waiting_[side] == 0) {
        if (stop_at_flagged_ && flagged_[side]) {
          hit_ = true;
          break;
        }
        fire(side);
      }
    }
  }
#if defined(LOSSLESS_CHECKS) || !defined(NDEBUG)
  if (next == marked_.size() && !hit_) {
    check_closed(skip);
  }
#endif
  return aims == 0;
}

void closer::check_closed(std::size_t skip) const {
  // A run that took every name it reached holds the closure: each left side
  // it holds has fired, so the right sides of its dependencies are in.
  for (const auto& [side, number] : side_of_) {
    if (!within(side, reached_)) {
      continue;
    }
    for (const std::size_t d : members_[number]) {
      if (d != skip && !off_[d] && !within(rhs_[d], reached_)) {
        std::fprintf(stderr, "closer: a run ended short of its closure\n");
        std::abort();
      }
    }
  }
}

attrbits closer::closure(std::span<const attr> start, std::size_t skip) {
  run(start, skip, kNone);
  return reached_;
}

void closer::flag_side(std::span<const attr> lhs) {
  std::vector<attr> side(lhs.begin(), lhs.end());
  std::sort(side.begin(), side.end());
  side.erase(std::unique(side.begin(), side.end()), side.end());
  const auto at = side_of_.find(side);
  if (at != side_of_.end()) {
    flagged_[at->second] = true;
  }
}

void closer::unflag_all() {
  std::fill(flagged_.begin(), flagged_.end(), false);
}

bool closer::holds_flagged(std::span<const attr> start) {
  stop_at_flagged_ = true;
  run(start, kNone, kNone);
  stop_at_flagged_ = false;
  const bool hit = hit_;
  hit_ = false;
  return hit;
}

std::span<const attr> closer::reached(std::span<const attr> start) {
  run(start, kNone, kNone);
  return marked_;
}

bool closer::gives(std::span<const attr> start, attr target, std::size_t skip) {
  const attr one[] = {target};
  const bool found = run(start, skip, aim(one));
  unaim(one);
  return found;
}

bool closer::gives_all(std::span<const attr> start, std::span<const attr> all) {
  const bool found = run(start, kNone, aim(all));
  unaim(all);
  return found;
}

std::vector<attr> closer::closure_in(std::span<const attr> start,
                                     std::span<const attr> part) {
  run(start, kNone, aim(part));
  unaim(part);
  std::vector<attr> in;
  for (const attr a : part) {
    if (reached_[a]) {
      in.push_back(a);
      reached_[a] = false;  // each once
    }
  }
  for (const attr a : in) {
    reached_[a] = true;
  }
  return in;
}

closer equivalent(std::size_t attrs, const dep_sides& f) {
  const auto& [lhs, rhs] = f;
  closer kept(attrs);
  // The names on a right side kept so far: a dependency whose right side
  // has a name neither given so nor on its own left side is kept without a
  // closure.
  attrbits given(attrs);
  attrbits mine(attrs);
  for (std::size_t d = 0; d < lhs.size(); ++d) {
    for (const attr a : lhs[d]) {
      mine[a] = true;
    }
    const bool fresh = std::any_of(rhs[d].begin(), rhs[d].end(), [&](attr b) {
      return !given[b] && !mine[b];
    });
    for (const attr a : lhs[d]) {
      mine[a] = false;
    }
    const bool implied =
        !fresh && (rhs[d].size() == 1 ? kept.gives(lhs[d], rhs[d].front())
                                      : kept.gives_all(lhs[d], rhs[d]));
    if (!implied) {
      kept.add(lhs[d], rhs[d]);
      for (const attr b : rhs[d]) {
        given[b] = true;
      }
    }
  }
  return kept;
}

std::size_t closure_cost(const model& m) {
  std::size_t dependency_names = 0;
  for (const dep& d : m.deps) {
    dependency_names += d.lhs.size + d.rhs.size;
  }
  return m.names.size() + dependency_names + 1;
}

namespace {

// The test's state over all the dependencies: the components as lists, the
// closures met so far by the component and the set they start from. Sets of
// names are lists, with flags set and cleared around each use, so that a left
// side costs what it reaches rather than the number of names.
class preserver {
 public:
  preserver(const model& m, closer& f, std::size_t closures)
      : f_(f),
        left_(closures),
        within_(m.names.size()),
        in_z_(m.names.size()),
        wanted_(m.names.size()) {
    for (const std::uint32_t first : m.rows) {
      const auto xs = m.of(m.comps[first].set);
      for (const attr x : xs) {
        within_[x].push_back(parts_.size());
      }
      parts_.emplace_back(xs.begin(), xs.end());
    }
    queued_.resize(parts_.size());
  }

  // Z from the left side `lhs`, grown until it holds all of `rhs` or stops
  // growing, as the names it gained in order; nothing when the closures ran
  // out first.
  std::optional<std::vector<attr>> reach(std::span<const attr> lhs,
                                         std::span<const attr> rhs) {
    std::vector<attr> z;
    const auto into_z = [&](attr a) {
      if (!in_z_[a]) {
        in_z_[a] = true;
        z.push_back(a);
      }
    };
    for (const attr a : lhs) {
      into_z(a);
    }
    std::size_t wanted = 0;  // names of `rhs` not in Z yet
    for (const attr y : rhs) {
      if (!wanted_[y]) {
        wanted_[y] = true;
        wanted += in_z_[y] ? 0U : 1U;
      }
    }
    // Z ∩ Ri changes only when Z gains a name of Ri: only those components
    // are looked at again.
    std::vector<std::size_t> todo;
    const auto gained = [&](attr a) {
      for (const std::size_t i : within_[a]) {
        if (!queued_[i]) {
          queued_[i] = true;
          todo.push_back(i);
        }
      }
    };
    for (const attr a : z) {
      gained(a);
    }
    bool out = false;
    while (wanted > 0 && !todo.empty() && !out) {
      const std::size_t i = todo.back();
      todo.pop_back();
      queued_[i] = false;
      const std::vector<attr>* got = closed(i);
      if (got == nullptr) {
        out = true;
        break;
      }
      for (const attr a : *got) {
        if (!in_z_[a]) {
          into_z(a);
          wanted -= wanted_[a] ? 1U : 0U;
          gained(a);
        }
      }
    }
    for (const std::size_t i : todo) {
      queued_[i] = false;
    }
    for (const attr a : z) {
      in_z_[a] = false;
    }
    for (const attr y : rhs) {
      wanted_[y] = false;
    }
    if (out) {
      return std::nullopt;
    }
    return z;
  }

  // Whether one component holds every name of `lhs` and `rhs`: then the
  // dependency lhs -> rhs, one of the model's, is preserved without a
  // closure, as the component enforces it.
  [[nodiscard]] bool held_by_one(std::span<const attr> lhs,
                                 std::span<const attr> rhs) const {
    const std::vector<std::size_t>* fewest = nullptr;
    for (const auto side : {lhs, rhs}) {
      for (const attr a : side) {
        if (fewest == nullptr || within_[a].size() < fewest->size()) {
          fewest = &within_[a];
        }
      }
    }
    if (fewest == nullptr) {
      return true;  // no names: trivial
    }
    const auto holds = [&](std::size_t i, attr a) {
      return std::binary_search(within_[a].begin(), within_[a].end(), i);
    };
    return std::any_of(fewest->begin(), fewest->end(), [&](std::size_t i) {
      return std::all_of(lhs.begin(), lhs.end(),
                         [&](attr a) { return holds(i, a); }) &&
             std::all_of(rhs.begin(), rhs.end(),
                         [&](attr a) { return holds(i, a); });
    });
  }

 private:
  // The names of component `i` in the closure of its names in Z, computed
  // once for each such start; nullptr when that takes a closure more than
  // the budget has left.
  const std::vector<attr>* closed(std::size_t i) {
    key_.assign(1, static_cast<attr>(i));
    for (const attr a : parts_[i]) {
      if (in_z_[a]) {
        key_.push_back(a);
      }
    }
    const std::uint64_t h = hash_table::list_hash(std::span<const attr>(key_));
    if (!closures_.has_room_for_one()) {
      closures_.rebuild(
          kNoClosure, [](std::uint32_t at) { return at == kNoClosure; },
          [](std::uint32_t) { return true; },
          [&](std::uint32_t at) { return closure_hashes_[at]; },
          [](std::size_t count) { return hash_table::size_for(count + 1); });
    }
    const std::size_t slot = closures_.find(h, [&](std::uint32_t at) {
      return at == kNoClosure ||
             (closure_hashes_[at] == h && closure_keys_[at] == key_);
    });
    if (closures_[slot] != kNoClosure) {
      return &closure_values_[closures_[slot]];
    }
    if (left_ == 0) {
      return nullptr;
    }
    --left_;
    closures_.fill(slot, static_cast<std::uint32_t>(closure_keys_.size()));
    closure_hashes_.push_back(h);
    closure_keys_.push_back(key_);
    closure_values_.push_back(
        f_.closure_in(std::span<const attr>(key_).subspan(1), parts_[i]));
    return &closure_values_.back();
  }

  static constexpr std::uint32_t kNoClosure = 0xFFFFFFFF;

  closer& f_;
  std::size_t left_;                      // closures the budget has left
  std::vector<std::vector<attr>> parts_;  // each distinct component's names
  std::vector<std::vector<std::size_t>> within_;  // per attribute, the
                                                  // components holding it
  std::vector<bool> queued_;
  attrbits in_z_;    // Z, during `reach`
  attrbits wanted_;  // the right side, during `reach`
  // The names a component gets from its names in Z, by the component's
  // number followed by those names: the table holds the entry numbers of the
  // lists beside it.
  hash_table::open_table<std::uint32_t> closures_;
  std::vector<std::uint64_t> closure_hashes_;
  std::vector<std::vector<attr>> closure_keys_;
  std::deque<std::vector<attr>> closure_values_;  // kept in place: callers
                                                  // hold references
  std::vector<attr> key_;
};

// A dependency's left side as a key: its names ascending, each once.
std::vector<attr> left_key(const model& m, const dep& d) {
  const auto xs = m.of(d.lhs);
  std::vector<attr> key(xs.begin(), xs.end());
  std::sort(key.begin(), key.end());
  key.erase(std::unique(key.begin(), key.end()), key.end());
  return key;
}

}  // namespace

std::size_t preservation_budget(const model& m) {
  constexpr std::size_t kSteps = 200'000'000;
  return std::max(kLeastClosures, kSteps / closure_cost(m));
}

std::vector<kept> preserve(const model& m) {
  closer same = equivalent(m.names.size(), sides_of(m));
  return preserve(m, same, preservation_budget(m));
}

std::vector<kept> preserve(const model& m, closer& same, std::size_t closures) {
  // The dependencies by left side, and all the right sides of each: a
  // dependency's group is the first one with its left side, found by
  // sorting the sides once (the same for every closure looked up later).
  const std::size_t count = m.deps.size();
  std::vector<std::vector<attr>> keys;
  keys.reserve(count);
  for (const dep& d : m.deps) {
    keys.push_back(left_key(m, d));
  }
  std::vector<std::size_t> by_side(count);
  for (std::size_t i = 0; i < count; ++i) {
    by_side[i] = i;
  }
  std::sort(by_side.begin(), by_side.end(), [&](std::size_t x, std::size_t y) {
    return keys[x] != keys[y] ? keys[x] < keys[y] : x < y;
  });
  std::vector<std::size_t> group(count);
  for (std::size_t j = 0; j < count; ++j) {
    const std::size_t i = by_side[j];
    group[i] =
        j > 0 && keys[by_side[j - 1]] == keys[i] ? group[by_side[j - 1]] : i;
  }
  std::vector<std::vector<attr>> wanted(count);
  for (std::size_t i = 0; i < count; ++i) {
    for (const attr y : m.of(m.deps[i].rhs)) {
      wanted[group[i]].push_back(y);
    }
  }
  preserver test(m, same, closures);
  bool out = false;  // the budget ran out: the rest is not tested
  // Z for each group's left side, once reached.
  std::vector<std::optional<std::vector<attr>>> reached(count);
  std::vector<kept> found;
  attrbits in_z(m.names.size());
  for (std::size_t i = 0; i < count; ++i) {
    const dep& d = m.deps[i];
    kept k;
    const auto rhs = m.of(d.rhs);
    if (test.held_by_one(m.of(d.lhs), rhs)) {
      k.preserved = true;
      found.push_back(std::move(k));
      continue;
    }
    std::optional<std::vector<attr>>& at = reached[group[i]];
    if (!at && !out) {
      const std::vector<attr>& key = keys[i];
      at = test.reach(key, wanted[group[i]]);
      out = !at;
    }
    if (!at) {
      k.tested = false;
      found.push_back(std::move(k));
      continue;
    }
    const std::vector<attr>& z = *at;
    for (const attr a : z) {
      in_z[a] = true;
    }
    k.preserved =
        std::all_of(rhs.begin(), rhs.end(), [&](attr y) { return in_z[y]; });
    // Z stops short of every right side of its left side only at its end:
    // then it is what the components give from the left side.
    if (!k.preserved) {
      k.reached = z;
      std::sort(k.reached.begin(), k.reached.end(),
                [&](attr x, attr y) { return m.colof[x] < m.colof[y]; });
      for (const attr y : rhs) {
        if (!in_z[y]) {
          add_once(k.missing, y);
          if (!m.held[y]) {
            add_once(k.nowhere, y);
          }
        }
      }
    }
    for (const attr a : z) {
      in_z[a] = false;
    }
    found.push_back(std::move(k));
  }
  return found;
}
