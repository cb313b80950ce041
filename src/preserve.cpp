#include "preserve.h"

#include <algorithm>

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

rule_index prepare(const model& m) {
  std::vector<std::vector<attr>> lhs;
  std::vector<std::vector<attr>> rhs;
  for (const dep& d : m.deps) {
    const auto l = m.of(d.lhs);
    const auto r = m.of(d.rhs);
    lhs.emplace_back(l.begin(), l.end());
    rhs.emplace_back(r.begin(), r.end());
  }
  return prepare(m.names.size(), lhs, rhs);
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

std::vector<kept> preserve(const model& m) {
  const rule_index f = prepare(m);
  std::vector<attrbits> parts;
  std::vector<std::vector<std::size_t>> within(
      m.names.size());  // per
                        // attribute, the components holding it
  for (const std::uint32_t first : m.rows) {
    for (const attr x : m.of(m.comps[first].set)) {
      within[x].push_back(parts.size());
    }
    parts.push_back(bits(m, m.of(m.comps[first].set)));
  }
  std::vector<kept> found;
  std::vector<bool> queued(parts.size());
  for (const dep& d : m.deps) {
    kept k;
    attrbits z = bits(m, m.of(d.lhs));
    const auto rhs = m.of(d.rhs);
    const auto holds = [&] {
      return std::all_of(rhs.begin(), rhs.end(), [&](attr y) { return z[y]; });
    };
    // Z ∩ Ri changes only when Z gains an attribute of Ri: only those
    // components are looked at again. The test stops once Z holds the right
    // side.
    std::vector<std::size_t> todo;
    const auto gained = [&](attr a) {
      for (const std::size_t i : within[a]) {
        if (!queued[i]) {
          queued[i] = true;
          todo.push_back(i);
        }
      }
    };
    for (const attr a : m.of(d.lhs)) {
      gained(a);
    }
    bool done = holds();
    while (!done && !todo.empty()) {
      const std::size_t i = todo.back();
      todo.pop_back();
      queued[i] = false;
      const attrbits& part = parts[i];
      attrbits start(z.size());
      for (std::size_t a = 0; a < z.size(); ++a) {
        start[a] = z[a] && part[a];
      }
      const attrbits more = closure(f, std::move(start));
      for (std::size_t a = 0; a < z.size(); ++a) {
        if (more[a] && part[a] && !z[a]) {
          z[a] = true;
          gained(static_cast<attr>(a));
        }
      }
      done = holds();
    }
    for (const std::size_t i : todo) {
      queued[i] = false;
    }
    k.preserved = done;
    if (!done) {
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
