// The keys of R by Lucchesi and Osborn's search from one key to the next
// (analysis.h), within the keys' budget.
#include <algorithm>
#include <optional>
#include <vector>

#include "analysis_parts.h"
#include "preserve.h"

namespace analysing {
namespace {

// Whether `a` comes before `b`: fewer names first, then by column.
bool earlier(const model& m, const names_list& a, const names_list& b) {
  if (a.size() != b.size()) {
    return a.size() < b.size();
  }
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [&](attr x, attr y) { return m.colof[x] < m.colof[y]; });
}

}  // namespace

// The keys of R under the dependencies `g` (a cover of F), by Lucchesi and
// Osborn: from each key K and dependency X->A, X ∪ (K - A) is a superkey;
// when it holds no key found so far it holds a new one. Names on no right
// side are in every key and names on a right side but no left side in none,
// so only the others are ever tried for removal.
keyset keys_of_schema(const model& m, const std::vector<rule>& g, closer& gi,
                      meter& spend) {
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
    return gi.gives_all(ordered(m, s), m.order);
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

}  // namespace analysing
