#include "preserve.h"

#include <algorithm>

namespace {

void add_once(names& xs, const std::string& x) {
  if (std::find(xs.begin(), xs.end(), x) == xs.end()) {
    xs.push_back(x);
  }
}

}  // namespace

fdindex prepare(const attrs_t& attrset, const std::vector<dep>& deps) {
  fdindex f;
  f.attrs = columns(attrset, deps);
  f.inside = attrset.size();
  for (std::size_t a = 0; a < f.attrs.size(); ++a) {
    f.ids.emplace(f.attrs[a], a);
  }
  f.uses.resize(f.attrs.size());
  attrbits seen(f.attrs.size());
  for (std::size_t d = 0; d < deps.size(); ++d) {
    std::vector<std::size_t>& lhs = f.lhs.emplace_back();
    for (const std::string& x : deps[d].lhs) {
      const std::size_t a = f.ids.find(x)->second;
      if (!seen[a]) {
        seen[a] = true;
        lhs.push_back(a);
        f.uses[a].push_back(d);
      }
    }
    for (const std::size_t a : lhs) {
      seen[a] = false;
    }
    std::vector<std::size_t>& rhs = f.rhs.emplace_back();
    for (const std::string& y : deps[d].rhs) {
      rhs.push_back(f.ids.find(y)->second);
    }
  }
  return f;
}

attrbits bits(const fdindex& f, const names& xs) {
  attrbits s(f.attrs.size());
  for (const std::string& x : xs) {
    if (const auto at = f.ids.find(x); at != f.ids.end()) {
      s[at->second] = true;
    }
  }
  return s;
}

names named(const fdindex& f, const attrbits& s) {
  names xs;
  for (std::size_t a = 0; a < s.size(); ++a) {
    if (s[a]) {
      xs.push_back(f.attrs[a]);
    }
  }
  return xs;
}

attrbits closure(const fdindex& f, attrbits start) {
  // waiting[d]: left names of dependency d not reached yet. Each attribute is
  // taken from `todo` once and each dependency fires once, so the work is
  // linear in the size of the dependencies.
  std::vector<std::size_t> waiting(f.lhs.size());
  std::vector<std::size_t> todo;
  const auto reach = [&](std::size_t a) {
    if (!start[a]) {
      start[a] = true;
      todo.push_back(a);
    }
  };
  const auto fire = [&](std::size_t d) {
    for (const std::size_t b : f.rhs[d]) {
      reach(b);
    }
  };
  for (std::size_t a = 0; a < start.size(); ++a) {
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
    const std::size_t a = todo.back();
    todo.pop_back();
    for (const std::size_t d : f.uses[a]) {
      if (--waiting[d] == 0) {
        fire(d);
      }
    }
  }
  return start;
}

std::vector<kept> preserve(const attrs_t& attrset,
                           const std::vector<names>& comps,
                           const std::vector<dep>& deps) {
  const fdindex f = prepare(attrset, deps);
  std::vector<attrbits> parts;
  for (const names& comp : comps) {
    parts.push_back(bits(f, comp));
  }
  std::vector<kept> found;
  for (const dep& d : deps) {
    kept k;
    for (const names* side : {&d.lhs, &d.rhs}) {
      for (const std::string& x : *side) {
        if (f.ids.find(x)->second >= f.inside) {
          add_once(k.outside, x);
        }
      }
    }
    if (!k.outside.empty()) {
      found.push_back(std::move(k));
      continue;
    }
    attrbits z = bits(f, d.lhs);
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
    k.reached = named(f, z);
    for (const std::string& y : d.rhs) {
      if (!z[f.ids.find(y)->second]) {
        add_once(k.missing, y);
      }
    }
    k.preserved = k.missing.empty();
    found.push_back(std::move(k));
  }
  return found;
}
