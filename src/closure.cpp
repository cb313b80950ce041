#include "closure.h"

#include <algorithm>

#include "preserve.h"

namespace {

bool holds_all(const attrbits& s) {
  return std::all_of(s.begin(), s.end(), [](bool b) { return b; });
}

}  // namespace

closure_trace closure_steps(const model& m, std::string_view x) {
  closure_trace t;
  const std::size_t n = m.names.size();
  attrbits in(n);
  if (!trim(x).empty()) {
    for (const std::string_view name : explode(x, ",")) {
      if (const std::optional<attr> a = m.find(name)) {
        in[*a] = true;
      } else if (std::find(t.unknown.begin(), t.unknown.end(), name) ==
                 t.unknown.end()) {
        t.unknown.emplace_back(name);
      }
    }
  }
  t.start = ordered(m, in);
  // Pass after pass over the dependencies as written; each pass that grows
  // the closure is followed by another, so the last pass adds nothing.
  for (bool grew = !m.deps.empty(); grew;) {
    grew = false;
    ++t.passes;
    for (std::size_t d = 0; d < m.deps.size(); ++d) {
      if (!within(m.of(m.deps[d].lhs), in)) {
        continue;
      }
      attrbits added(n);
      bool any = false;
      for (const attr a : m.of(m.deps[d].rhs)) {
        if (!in[a]) {
          in[a] = added[a] = any = true;
        }
      }
      if (any) {
        t.steps.push_back({t.passes, d, ordered(m, added), ordered(m, in)});
        grew = true;
      }
    }
  }
  t.closure = ordered(m, in);
  t.superkey = holds_all(in);
  if (t.superkey) {
    // A key when no single name can go: a smaller superkey would still be
    // one with any one more name, so single names are enough to try.
    closer f(m);
    t.key = std::none_of(t.start.begin(), t.start.end(), [&](attr a) {
      names_list less = t.start;
      std::erase(less, a);
      return f.gives_all(less, m.order);
    });
  }
  return t;
}
