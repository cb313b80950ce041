#include "preserve.h"

#include <algorithm>
#include <map>
#include <optional>

namespace {

void add_once(std::vector<attr>& xs, attr x) {
  if (std::find(xs.begin(), xs.end(), x) == xs.end()) {
    xs.push_back(x);
  }
}

attrbits bits(const model& m, std::span<const attr> xs) {
  attrbits s(m.names.size());
  for (const attr x : xs) {
    s[x] = true;
  }
  return s;
}

}  // namespace

rule_index prepare(std::size_t attrs, const std::vector<std::vector<attr>>& lhs,
                   const std::vector<std::vector<attr>>& rhs) {
  rule_index f;
  f.uses.resize(attrs);
  f.rhs = rhs;
  attrbits seen(attrs);
  for (std::size_t d = 0; d < lhs.size(); ++d) {
    std::vector<attr>& once = f.lhs.emplace_back();
    for (const attr a : lhs[d]) {
      if (!seen[a]) {
        seen[a] = true;
        once.push_back(a);
        f.uses[a].push_back(d);
      }
    }
    for (const attr a : once) {
      seen[a] = false;
    }
  }
  return f;
}

namespace {

// The two sides of every dependency of `m`, as lists of names.
struct sides {
  std::vector<std::vector<attr>> lhs;
  std::vector<std::vector<attr>> rhs;
};

sides sides_of(const model& m) {
  sides s;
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

}  // namespace

rule_index prepare(const model& m) {
  const sides s = sides_of(m);
  return prepare(m.names.size(), s.lhs, s.rhs);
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

attrbits closure(const rule_index& f, attrbits start) {
  return closure(f, std::move(start), {});
}

attrbits closure(const rule_index& f, attrbits start,
                 const std::vector<bool>& off) {
  // waiting[d]: left names of dependency d not reached yet. Each attribute is
  // taken from `todo` once and each dependency fires once, so the work is
  // linear in the size of the dependencies.
  std::vector<std::size_t> waiting(f.lhs.size());
  std::vector<attr> todo;
  const auto reach = [&](attr a) {
    if (!start[a]) {
      start[a] = true;
      todo.push_back(a);
    }
  };
  const auto fire = [&](std::size_t d) {
    for (const attr b : f.rhs[d]) {
      reach(b);
    }
  };
  for (attr a = 0; a < start.size(); ++a) {
    if (start[a]) {
      todo.push_back(a);
    }
  }
  // A dependency left out never reaches zero: it waits for one name more.
  for (std::size_t d = 0; d < f.lhs.size(); ++d) {
    waiting[d] = f.lhs[d].size() + (off.empty() || !off[d] ? 0 : 1);
    if (waiting[d] == 0) {
      fire(d);
    }
  }
  while (!todo.empty()) {
    const attr a = todo.back();
    todo.pop_back();
    for (const std::size_t d : f.uses[a]) {
      if (--waiting[d] == 0) {
        fire(d);
      }
    }
  }
  return start;
}

closer::closer(std::size_t attrs) : reached_(attrs) {
  f_.uses.resize(attrs);
}

closer::closer(rule_index f)
    : f_(std::move(f)),
      off_(f_.lhs.size()),
      waiting_(f_.lhs.size()),
      met_(f_.lhs.size()),
      reached_(f_.uses.size()) {
  for (std::size_t d = 0; d < f_.lhs.size(); ++d) {
    if (f_.lhs[d].empty()) {
      unconditional_.push_back(d);
    }
  }
}

std::size_t closer::add(std::span<const attr> lhs, std::span<const attr> rhs) {
  clear();
  const std::size_t d = f_.lhs.size();
  std::vector<attr>& once = f_.lhs.emplace_back();
  for (const attr a : lhs) {
    if (!reached_[a]) {
      reached_[a] = true;
      once.push_back(a);
      f_.uses[a].push_back(d);
    }
  }
  for (const attr a : once) {
    reached_[a] = false;
  }
  f_.rhs.emplace_back(rhs.begin(), rhs.end());
  off_.push_back(false);
  waiting_.push_back(0);
  met_.push_back(0);
  if (once.empty()) {
    unconditional_.push_back(d);
  }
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

bool closer::run(std::span<const attr> start, attr target, std::size_t skip) {
  clear();
  // A new run number makes every counter stale at once; when the numbers
  // wrap, the stamps start over.
  if (++run_ == 0) {
    std::fill(met_.begin(), met_.end(), 0);
    run_ = 1;
  }
  bool found = false;
  std::size_t next = 0;  // `marked_` past `next` is still to be followed
  const auto reach = [&](attr a) {
    if (!reached_[a]) {
      reached_[a] = true;
      marked_.push_back(a);
      found = found || a == target;
    }
  };
  const auto fire = [&](std::size_t d) {
    if (!off_[d] && d != skip) {
      for (const attr b : f_.rhs[d]) {
        reach(b);
      }
    }
  };
  for (const attr a : start) {
    reach(a);
  }
  for (const std::size_t d : unconditional_) {
    fire(d);
  }
  while (!found && next < marked_.size()) {
    const attr a = marked_[next++];
    for (const std::size_t d : f_.uses[a]) {
      if (met_[d] != run_) {
        met_[d] = run_;
        waiting_[d] = static_cast<std::uint32_t>(f_.lhs[d].size());
      }
      if (--waiting_[d] == 0) {
        fire(d);
      }
    }
  }
  return found;
}

attrbits closer::closure(std::span<const attr> start, std::size_t skip) {
  run(start, static_cast<attr>(reached_.size()), skip);
  return reached_;
}

bool closer::gives(std::span<const attr> start, attr target, std::size_t skip) {
  return run(start, target, skip);
}

bool closer::gives_all(std::span<const attr> start, std::span<const attr> all) {
  run(start, static_cast<attr>(reached_.size()), kNone);
  return std::all_of(all.begin(), all.end(),
                     [&](attr a) { return reached_[a]; });
}

closer equivalent(std::size_t attrs, const std::vector<std::vector<attr>>& lhs,
                  const std::vector<std::vector<attr>>& rhs) {
  closer kept(attrs);
  for (std::size_t d = 0; d < lhs.size(); ++d) {
    const bool implied = rhs[d].size() == 1 ? kept.gives(lhs[d], rhs[d].front())
                                            : kept.gives_all(lhs[d], rhs[d]);
    if (!implied) {
      kept.add(lhs[d], rhs[d]);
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

// The test's state over all the dependencies: the components as sets and as
// lists, the closures met so far by the set they start from, and the steps
// still to spend.
class preserver {
 public:
  preserver(const model& m, std::size_t closures)
      : m_(m),
        f_(equivalent_of(m)),
        within_(m.names.size()),
        cost_(closure_cost(m)),
        left_(closures > kUnbudgeted / cost_ ? kUnbudgeted : closures * cost_) {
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
  // growing; nothing when the budget ran out first.
  std::optional<attrbits> reach(std::span<const attr> lhs,
                                const attrbits& rhs) {
    attrbits z = bits(m_, lhs);
    std::size_t wanted = 0;  // names of `rhs` not in Z yet
    for (std::size_t a = 0; a < rhs.size(); ++a) {
      wanted += rhs[a] && !z[a] ? 1U : 0U;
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
    for (const attr a : lhs) {
      gained(a);
    }
    bool spent = false;
    while (wanted > 0 && !todo.empty()) {
      const std::size_t i = todo.back();
      todo.pop_back();
      queued_[i] = false;
      const std::vector<attr>& part = parts_[i];
      if (!take(part.size() + 1)) {
        spent = true;
        break;
      }
      std::vector<attr> start;
      for (const attr a : part) {
        if (z[a]) {
          start.push_back(a);
        }
      }
      const attrbits* more = closed(std::move(start));
      if (more == nullptr) {
        spent = true;
        break;
      }
      for (const attr a : part) {
        if ((*more)[a] && !z[a]) {
          z[a] = true;
          wanted -= rhs[a] ? 1U : 0U;
          gained(a);
        }
      }
    }
    for (const std::size_t i : todo) {
      queued_[i] = false;
    }
    if (spent) {
      return std::nullopt;
    }
    return z;
  }

  // Takes `steps` from the budget; false when they are not there.
  bool take(std::size_t steps) {
    if (left_ < steps) {
      left_ = 0;
      return false;
    }
    left_ -= steps;
    return true;
  }

 private:
  // The closure of the names `start` (ascending), computed once; nothing
  // when the budget has no closure left for it.
  const attrbits* closed(std::vector<attr> start) {
    const auto at = closures_.find(start);
    if (at != closures_.end()) {
      return &at->second;
    }
    if (!take(cost_)) {
      return nullptr;
    }
    attrbits c = f_.closure(start);
    return &closures_.emplace(std::move(start), std::move(c)).first->second;
  }

  // Closures under a part of the dependencies equivalent to them all.
  static closer equivalent_of(const model& m) {
    const sides s = sides_of(m);
    return equivalent(m.names.size(), s.lhs, s.rhs);
  }

  const model& m_;
  closer f_;
  std::vector<std::vector<attr>> parts_;  // each distinct component's names
  std::vector<std::vector<std::size_t>> within_;  // per attribute, the
                                                  // components holding it
  std::vector<bool> queued_;
  std::map<std::vector<attr>, attrbits> closures_;
  std::size_t cost_;
  std::size_t left_;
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

std::vector<kept> preserve(const model& m, std::size_t closures) {
  // The dependencies by left side, and all the right sides of each.
  std::map<std::vector<attr>, attrbits> wanted;
  for (const dep& d : m.deps) {
    auto [at, added] = wanted.try_emplace(left_key(m, d));
    if (added) {
      at->second.resize(m.names.size());
    }
    for (const attr y : m.of(d.rhs)) {
      at->second[y] = true;
    }
  }
  preserver test(m, closures);
  std::map<std::vector<attr>, attrbits> reached;  // Z per left side
  std::vector<kept> found;
  bool spent = false;
  for (const dep& d : m.deps) {
    kept k;
    const auto rhs = m.of(d.rhs);
    const std::vector<attr> key = left_key(m, d);
    auto at = reached.find(key);
    if (!spent && at == reached.end()) {
      std::optional<attrbits> z = test.reach(key, wanted[key]);
      if (z.has_value()) {
        at = reached.emplace(key, std::move(*z)).first;
      } else {
        spent = true;
      }
    }
    if (spent || !test.take(d.lhs.size + d.rhs.size + 1)) {
      spent = true;
      k.tested = false;
      found.push_back(std::move(k));
      continue;
    }
    const attrbits& z = at->second;
    k.preserved =
        std::all_of(rhs.begin(), rhs.end(), [&](attr y) { return z[y]; });
    // Z stops short of every right side of its left side only at its end:
    // then it is what the components give from the left side.
    if (!k.preserved) {
      k.reached = ordered(m, z);
      for (const attr y : rhs) {
        if (!z[y]) {
          add_once(k.missing, y);
          if (!m.held[y]) {
            add_once(k.nowhere, y);
          }
        }
      }
    }
    found.push_back(std::move(k));
  }
  return found;
}
