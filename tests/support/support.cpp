/*
 * Turns short problem texts into models, maps attributes to names and back, and works out answers
 * by simple means that tests can compare with. A closure goes from names to a bit set, is grown by
 * repeated sweeps, and comes back as names. Losslessness is decided in two ways: by the pass-based
 * chase over a built tableau, and by a union-find over just the columns that dependencies mention.
 */
#include "support.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "preserve.h"
#include "reference.h"

model problem(const std::vector<std::string_view>& lines) {
  std::string text;
  for (const std::string_view line : lines) {
    text += line;
    text += '\n';
  }
  return read(text);
}

bool lossless(const model& m) {
  tab t = build(m);
  chase(t, m);
  return finish(t);
}

names names_of(const model& m, std::span<const attr> xs) {
  names out;
  for (const attr x : xs) {
    out.emplace_back(m.names[x]);
  }
  return out;
}

names names_of(const model& m) {
  return {m.names.begin(), m.names.end()};
}

std::vector<attr> numbers_of(const model& m, const names& xs) {
  std::vector<attr> out;
  for (const std::string& x : xs) {
    // Each name must be one the model knows, since the lookup is dereferenced unchecked.
    out.push_back(*m.find(x));
  }
  return out;
}

names closed(const model& m, const names& start) {
  attrbits s(m.names.size());
  for (const attr x : numbers_of(m, start)) {
    s[x] = true;
  }
  return names_of(m, ordered(m, closure_by_passes(sides_of(m), s)));
}

// Sweeps repeat because a later dependency can enable an earlier one: with B -> C listed before A
// -> B and start A, the first sweep adds B, the second C, and the third finds nothing new. An
// empty `off` leaves every dependency on; otherwise it needs a flag for each.
attrbits closure_by_passes(const dep_sides& f, attrbits start,
                           const std::vector<bool>& off) {
  for (bool grew = true; grew;) {
    grew = false;
    for (std::size_t d = 0; d < f.lhs.size(); ++d) {
      if ((!off.empty() && off[d]) || !within(f.lhs[d], start)) {
        continue;
      }
      for (const attr b : f.rhs[d]) {
        grew = grew || !start[b];
        start[b] = true;
      }
    }
  }
  return start;
}

// Writes cells apart by spaces and rows by bars, as in "a b0 | b1 a"; the number after b is the
// cell's stored row.
std::string dump(const tab& t) {
  std::string out;
  for (const auto& row : t.rows) {
    if (!out.empty()) {
      out += " | ";
    }
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) {
        out += ' ';
      }
      if (row[c].kind == item_kind::distinguished) {
        out += 'a';
      } else {
        out += 'b';
        out += std::to_string(row[c].row);
      }
    }
  }
  return out;
}

namespace {

// Union-find over the stored cells, plus one node per column for its
// distinguished symbol.
struct classes {
  // The parent of each node; a representative is its own parent.
  std::vector<std::uint32_t> up;
  std::uint32_t find(std::uint32_t x) {
    while (up[x] != x) {
      up[x] = up[up[x]];
      x = up[x];
    }
    return x;
  }
  // True only when two classes became one, which the chase takes as a change.
  bool unite(std::uint32_t a, std::uint32_t b) {
    a = find(a);
    b = find(b);
    if (a == b) {
      return false;
    }
    // The distinguished nodes come first and stay representatives.
    if (a > b) {
      std::swap(a, b);
    }
    up[b] = a;
    return true;
  }
};

}  // namespace

bool plain(const model& m) {
  const std::size_t rows = m.rows.size();
  const std::size_t count = m.names.size();
  // An attribute in no dependency can never be equated, so it gets no column and keeps the ~0U
  // mark.
  std::vector<std::uint32_t> slot(count, ~0U);  // attribute -> stored column
  std::uint32_t used = 0;
  for (const dep& d : m.deps) {
    for (const slice side : {d.lhs, d.rhs}) {
      for (const attr c : m.of(side)) {
        if (slot[c] == ~0U) {
          slot[c] = used++;
        }
      }
    }
  }
  classes uf;
  uf.up.resize(used + rows * used);
  for (std::uint32_t i = 0; i < uf.up.size(); ++i) {
    uf.up[i] = i;
  }
  // Cells follow the `used` distinguished nodes row by row: with 3 stored columns, row 1 and slot
  // 2 give 3 + 3 + 2 = 8. The attribute must have a slot.
  auto cell = [&](std::size_t r, attr c) {
    return static_cast<std::uint32_t>(used + r * used + slot[c]);
  };
  for (std::size_t r = 0; r < rows; ++r) {
    for (const attr c : m.of(m.comps[m.rows[r]].set)) {
      if (slot[c] != ~0U) {
        uf.up[cell(r, c)] = slot[c];
      }
    }
  }
  // Counts a row's distinguished component columns, beginning with its own component's attributes
  // and adding the others that merging has made distinguished. The binary search keeps an
  // attribute from counting twice and needs the set sorted.
  auto won = [&] {
    for (std::size_t r = 0; r < rows; ++r) {
      const auto set = m.of(m.comps[m.rows[r]].set);
      std::size_t have = set.size();
      for (const attr c : set) {
        if (slot[c] != ~0U && uf.find(cell(r, c)) != slot[c]) {
          --have;
        }
      }
      for (std::size_t k = 0; k < m.inside; ++k) {
        const attr c = m.order[k];
        if (slot[c] != ~0U && uf.find(cell(r, c)) == slot[c] &&
            !std::binary_search(set.begin(), set.end(), c)) {
          ++have;
        }
      }
      if (have == m.inside) {
        return true;
      }
    }
    return false;
  };
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> filed;
  std::vector<std::uint32_t> key;
  for (bool changed = true; changed && !won();) {
    changed = false;
    for (const dep& d : m.deps) {
      // The keys belong to one dependency's left side. They stay valid during its scan, because
      // merging right-side cells changes no left-side class: an attribute on both sides already
      // agrees.
      filed.clear();
      const auto lhs = m.of(d.lhs);
      for (std::uint32_t r = 0; r < rows; ++r) {
        std::uint64_t h = 0;
        for (const attr c : lhs) {
          h = (h ^ uf.find(cell(r, c))) * 0x100000001B3ULL;
        }
        auto& bucket = filed[h];
        std::uint32_t match = ~0U;
        for (const std::uint32_t o : bucket) {
          // The hash only picks a bucket; the symbols themselves decide. One row stands for each
          // distinct left side, which is enough because equality carries over from row to row.
          if (std::all_of(lhs.begin(), lhs.end(), [&](attr c) {
                return uf.find(cell(o, c)) == uf.find(cell(r, c));
              })) {
            match = o;
            break;
          }
        }
        if (match == ~0U) {
          bucket.push_back(r);
          continue;
        }
        for (const attr c : m.of(d.rhs)) {
          // `unite` stands first so that it runs even when `changed` is already true.
          changed = uf.unite(cell(match, c), cell(r, c)) || changed;
        }
      }
    }
  }
  return won();
}
