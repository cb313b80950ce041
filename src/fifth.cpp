/*
 * Tests a schema for fifth normal form by numbering its column subsets as bit masks, finding what
 * each one determines, and reading keys, 3NF and BCNF off that one table. fifth_of first picks the
 * join dependencies that cover the schema, then hands the keys it found to implied_by_keys, which
 * merges parts until none can merge. Column lists are kept ascending and free of duplicates
 * throughout, because the set operations and equality tests depend on it. The last functions turn
 * join dependencies back into text.
 */
#include "fifth.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

#include "basis.h"
#include "spelling.h"

namespace {

// Both lists must be ascending. An empty `part` lies within everything, so an empty key lets any
// two groups merge.
bool within(std::span<const column> part, std::span<const column> whole) {
  return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

std::vector<column> united(std::span<const column> a,
                           std::span<const column> b) {
  std::vector<column> out;
  std::set_union(a.begin(), a.end(), b.begin(), b.end(),
                 std::back_inserter(out));
  return out;
}

std::vector<column> common(std::span<const column> a,
                           std::span<const column> b) {
  std::vector<column> out;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(),
                        std::back_inserter(out));
  return out;
}

std::string spelled_with(const model& m, const join_dep& j, bool raw) {
  std::string out = "*(";
  for (std::size_t p = 0; p < j.parts.size(); ++p) {
    out += p == 0 ? "" : "; ";
    out += raw ? joined_raw(m, m.of(j.parts[p])) : joined(m, m.of(j.parts[p]));
  }
  return out + ")";
}

}  // namespace

join_schema join_schema_of(const model& m, const join_dep& j) {
  join_schema out;
  for (const slice part : j.parts) {
    std::vector<column>& cols = out.parts.emplace_back();
    for (const attr a : m.of(part)) {
      cols.push_back(m.colof[a]);
    }
    // Two attributes of a part may map to the same column, so the list is sorted and then stripped
    // of repeats before it is used as a set.
    std::sort(cols.begin(), cols.end());
    cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
    out.all = united(out.all, cols);
  }
  return out;
}

// With key {A} and parts AB, BC, AC, the groups AB and AC share A and become ABC, which is the
// whole schema, so the answer is true. With key {A,B} no two parts share a key, and all three stay
// as the witness.
bool implied_by_keys(std::span<const column> schema,
                     const std::vector<std::vector<column>>& keys,
                     const std::vector<std::vector<column>>& parts,
                     std::vector<std::vector<column>>& groups) {
  groups = parts;
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t g = 0; g < groups.size() && !merged; ++g) {
      for (std::size_t h = g + 1; h < groups.size() && !merged; ++h) {
        const std::vector<column> shared = common(groups[g], groups[h]);
        if (std::any_of(keys.begin(), keys.end(),
                        [&](const std::vector<column>& k) {
                          return within(k, shared);
                        })) {
          groups[g] = united(groups[g], groups[h]);
          // The erase shifts later groups down, so both loops stop and the scan restarts. Each
          // merge removes one group, which bounds the rounds.
          groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(h));
          merged = true;
        }
      }
    }
  }
  return std::any_of(
      groups.begin(), groups.end(), [&](const std::vector<column>& g) {
        return std::equal(g.begin(), g.end(), schema.begin(), schema.end());
      });
}

fifth_form fifth_of(const model& m, std::span<const column> schema, bool fourth,
                    std::size_t budget) {
  fifth_form out;
  const std::size_t n = schema.size();
  for (std::size_t j = 0; j < m.joins.size(); ++j) {
    const join_schema js = join_schema_of(m, m.joins[j]);
    if (std::equal(js.all.begin(), js.all.end(), schema.begin(),
                   schema.end())) {
      out.applying.push_back(j);
    }
  }
  // The size test comes first to keep the shift within 64 bits. The default budget of 4096 admits
  // up to 12 columns; beyond the budget only `applying` is filled in.
  if (n >= 63 || (std::uint64_t{1} << n) > budget) {
    out.decided = false;
    out.fifth = false;
    return out;
  }
  // Each subset of the schema by its bits: what it determines there.
  const std::uint64_t count = std::uint64_t{1} << n;
  const std::uint64_t every = count - 1;
  std::vector<std::uint64_t> closure(count, 0);
  std::vector<column> x;
  for (std::uint64_t s = 0; s < count; ++s) {
    x.clear();
    for (std::size_t i = 0; i < n; ++i) {
      if ((s >> i & 1U) != 0) {
        x.push_back(schema[i]);
      }
    }
    // The result is indexed by the model's columns; the loop below maps it to bit positions in the
    // schema and drops columns outside it.
    const std::vector<bool> det = determined_by(m, x);
    for (std::size_t i = 0; i < n; ++i) {
      if (det[index(schema[i])]) {
        closure[s] |= std::uint64_t{1} << i;
      }
    }
    closure[s] |= s;
  }
  const auto superkey = [&](std::uint64_t s) { return closure[s] == every; };
  std::vector<std::uint64_t> keys;
  for (std::uint64_t s = 0; s < count; ++s) {
    bool minimal = superkey(s);
    // Dropping one column at a time is enough as long as a superset of a superkey is a superkey
    // too.
    for (std::size_t i = 0; i < n && minimal; ++i) {
      const std::uint64_t bit = std::uint64_t{1} << i;
      minimal = (s & bit) == 0 || !superkey(s & ~bit);
    }
    if (minimal) {
      keys.push_back(s);
    }
  }
  std::stable_sort(keys.begin(), keys.end(),
                   [](std::uint64_t a, std::uint64_t b) {
                     return std::popcount(a) < std::popcount(b);
                   });
  std::uint64_t prime = 0;
  for (const std::uint64_t k : keys) {
    prime |= k;
    std::vector<column>& cols = out.keys.emplace_back();
    for (std::size_t i = 0; i < n; ++i) {
      if ((k >> i & 1U) != 0) {
        cols.push_back(schema[i]);
      }
    }
  }
  out.simple = std::all_of(keys.begin(), keys.end(), [](std::uint64_t k) {
    return std::popcount(k) == 1;
  });
  out.some_simple = std::any_of(keys.begin(), keys.end(), [](std::uint64_t k) {
    return std::popcount(k) == 1;
  });
  out.third = true;
  out.boyce = true;
  for (std::uint64_t s = 0; s < count; ++s) {
    // For A, B, C as bits 1, 2, 4 with AB -> C and C -> B, the keys are AB and AC, so `prime` is
    // 7. Subset C (4) has closure 6 and gains B (2), which is prime: 3NF holds, BCNF does not.
    out.third = out.third && (superkey(s) || (closure[s] & ~s & ~prime) == 0);
    out.boyce = out.boyce && (superkey(s) || (closure[s] & ~s) == 0);
  }
  // A schema not in 4NF fails here without `joins_broken`, which is set only when a join
  // dependency fails the key test.
  out.fifth = fourth;
  for (const std::size_t j : out.applying) {
    std::vector<std::vector<column>> groups;
    if (!implied_by_keys(schema, out.keys, join_schema_of(m, m.joins[j]).parts,
                         groups)) {
      out.fifth = false;
      out.joins_broken = true;
      out.breach = j;
      out.groups = std::move(groups);
      break;
    }
  }
  return out;
}

std::string join_spelled(const model& m, const join_dep& j) {
  return spelled_with(m, j, false);
}

std::string join_spelled_raw(const model& m, const join_dep& j) {
  return spelled_with(m, j, true);
}

std::string join_lines(const model& m) {
  std::string out;
  for (const join_dep& j : m.joins) {
    out += join_spelled_raw(m, j) + '\n';
  }
  return out;
}
