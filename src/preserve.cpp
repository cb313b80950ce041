#include "preserve.h"

#include <algorithm>

namespace {

void add_once(std::vector<column>& xs, column x) {
  if (std::find(xs.begin(), xs.end(), x) == xs.end()) {
    xs.push_back(x);
  }
}

attrbits bits(const model& m, std::span<const column> xs) {
  attrbits s(m.names.size());
  for (const column x : xs) {
    s[x] = true;
  }
  return s;
}

}  // namespace

fdindex prepare(const model& m) {
  fdindex f;
  f.uses.resize(m.names.size());
  attrbits seen(m.names.size());
  for (std::size_t d = 0; d < m.deps.size(); ++d) {
    std::vector<column>& lhs = f.lhs.emplace_back();
    for (const column a : m.of(m.deps[d].lhs)) {
      if (!seen[a]) {
        seen[a] = true;
        lhs.push_back(a);
        f.uses[a].push_back(d);
      }
    }
    for (const column a : lhs) {
      seen[a] = false;
    }
    const auto rhs = m.of(m.deps[d].rhs);
    f.rhs.emplace_back(rhs.begin(), rhs.end());
  }
  return f;
}

std::vector<column> ordered(const model& m, const attrbits& s) {
  std::vector<column> xs;
  for (const column a : m.order) {
    if (s[a]) {
      xs.push_back(a);
    }
  }
  return xs;
}

attrbits closure(const fdindex& f, attrbits start) {
  // waiting[d]: left names of dependency d not reached yet. Each attribute is
  // taken from `todo` once and each dependency fires once, so the work is
  // linear in the size of the dependencies.
  std::vector<std::size_t> waiting(f.lhs.size());
  std::vector<column> todo;
  const auto reach = [&](column a) {
    if (!start[a]) {
      start[a] = true;
      todo.push_back(a);
    }
  };
  const auto fire = [&](std::size_t d) {
    for (const column b : f.rhs[d]) {
      reach(b);
    }
  };
  for (column a = 0; a < start.size(); ++a) {
    if (start[a]) {
      todo.push_back(a);
    }
  }
  for (std::size_t d = 0; d < f.lhs.size(); ++d) {
    waiting[d] = f.lhs[d].size();
    if (waiting[d] == 0) {
      fire(d);
    }
  }
  while (!todo.empty()) {
    const column a = todo.back();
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
  const fdindex f = prepare(m);
  std::vector<attrbits> parts;
  for (const std::uint32_t first : m.rows) {
    parts.push_back(bits(m, m.of(m.comps[first].set)));
  }
  std::vector<kept> found;
  for (const dep& d : m.deps) {
    kept k;
    attrbits z = bits(m, m.of(d.lhs));
    for (bool grew = true; grew;) {
      grew = false;
      for (const attrbits& part : parts) {
        attrbits within(z.size());
        for (std::size_t a = 0; a < z.size(); ++a) {
          within[a] = z[a] && part[a];
        }
        const attrbits more = closure(f, std::move(within));
        for (std::size_t a = 0; a < z.size(); ++a) {
          if (more[a] && part[a] && !z[a]) {
            z[a] = true;
            grew = true;
          }
        }
      }
    }
    k.reached = ordered(m, z);
    for (const column y : m.of(d.rhs)) {
      if (!z[y]) {
        add_once(k.missing, y);
        if (!m.held[y]) {
          add_once(k.nowhere, y);
        }
      }
    }
    k.preserved = k.missing.empty();
    found.push_back(std::move(k));
  }
  return found;
}
