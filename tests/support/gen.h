// Input texts for tests and benchmarks: small random decompositions for
// comparing the fast chase with the tableau, and the large shapes that a
// pass-based chase or a dense tableau cannot handle.
#ifndef LOSSLESS_TESTS_GEN_H_
#define LOSSLESS_TESTS_GEN_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace gen {

// Random one-letter names among the first `names` capital letters, for
// small random inputs: `name()` one of them, `list(most)` one to `most` of
// them joined by commas, repeats allowed.
struct letters {
  std::mt19937& rng;
  std::size_t names;

  std::string name() const {
    return std::string(1, static_cast<char>('A' + rng() % names));
  }
  std::string list(std::size_t most) const {
    std::string s = name();
    for (std::size_t k = rng() % most; k > 0; --k) {
      s += ',';
      s += name();
    }
    return s;
  }
};

inline std::string attr(std::size_t i) {
  std::string name = "A";
  name += std::to_string(i);
  return name;
}

// Appends `piece` to `text`, after a comma unless it is the first of a list.
inline void add(std::string& text, std::size_t j, const std::string& piece) {
  if (j > 0) {
    text += ',';
  }
  text += piece;
}

// Components {A0,A1}, {A1,A2}, ..., {An-1,An} and the dependencies
// An-1->An, ..., A0->A1 in that order: lossless, and a pass-based chase moves
// the first row on by one column per pass.
inline std::string chain(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    add(text, 0, attr(i));
    add(text, 1, attr(i + 1));
    text += '\n';
  }
  for (std::size_t i = n; i-- > 0;) {
    text += attr(i);
    text += "->";
    text += attr(i + 1);
    text += '\n';
  }
  return text;
}

// n components of one attribute each, and no dependency: not lossless.
inline std::string singles(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    text += attr(i);
    text += '\n';
  }
  return text;
}

// About `bytes` of short component lines (two to four of the five attributes
// A..E, about 8.7 million lines in 50 MB), one of them holding all five:
// lossless.
inline std::string short_lines(std::size_t bytes, unsigned seed = 1) {
  std::mt19937 rng(seed);
  std::string text = "A,B,C,D,E\n";
  const char* const names[] = {"A", "B", "C", "D", "E"};
  while (text.size() < bytes) {
    const std::size_t k = 2 + rng() % 3;
    for (std::size_t j = 0; j < k; ++j) {
      add(text, j, names[rng() % 5]);
    }
    text += '\n';
  }
  return text;
}

// Random components over `attrs` attributes (two to `width` names each) and
// dependencies with one to three names on the left and one on the right.
inline std::string random(std::size_t comps, std::size_t attrs,
                          std::size_t deps, unsigned seed,
                          std::size_t width = 4) {
  std::mt19937 rng(seed);
  auto pick = [&] { return attr(rng() % attrs); };
  std::string text;
  for (std::size_t i = 0; i < comps; ++i) {
    const std::size_t k = 2 + rng() % (width - 1);
    for (std::size_t j = 0; j < k; ++j) {
      add(text, j, pick());
    }
    text += '\n';
  }
  for (std::size_t i = 0; i < deps; ++i) {
    const std::size_t k = 1 + rng() % 3;
    for (std::size_t j = 0; j < k; ++j) {
      add(text, j, pick());
    }
    text += "->";
    // Every attribute stands on some right side, so that no column rules a
    // lossless verdict out before the chase has run.
    text += i < attrs ? attr(i) : pick();
    text += '\n';
  }
  return text;
}

// Components K,A1 ... K,An and B alone, with K->>A1 ... K->>An: under
// --mvd the rows that agree on K mix freely, n^(n+1) of them, and none is
// ever distinguished on B: not lossless, after the whole blow-up.
inline std::string mvd_mix(std::size_t n) {
  std::string text;
  std::string mvds;
  for (std::size_t i = 1; i <= n; ++i) {
    text += "K," + attr(i) + "\n";
    mvds += "K->>" + attr(i) + "\n";
  }
  return text + "B\n" + mvds;
}

// Acyclic decompositions over n names (n >= 3) that --mvd finds lossless
// through the join tree, each with a multivalued dependency per name it
// parts. Two components A0..Ah and A0,Ah+1..An-1 (h = n/2) with A0->>Ai
// for i <= h; the chase mixes the two rows on each Ai, 2^h rows.
inline std::string mvd_two(std::size_t n) {
  const std::size_t h = n / 2;
  std::string text;
  for (std::size_t i = 0; i <= h; ++i) {
    add(text, i, attr(i));
  }
  text += '\n';
  text += attr(0);
  for (std::size_t i = h + 1; i < n; ++i) {
    text += ',';
    text += attr(i);
  }
  text += '\n';
  for (std::size_t i = 1; i <= h; ++i) {
    text += attr(0) + "->>" + attr(i) + "\n";
  }
  return text;
}

// A star: K,Ai for i < n - 1, and K->>Ai for each.
inline std::string mvd_star(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    text += "K," + attr(i) + "\n";
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    text += "K->>" + attr(i) + "\n";
  }
  return text;
}

// A chain: Ai,Ai+1 for i < n - 1, and Ai->>Ai+1 written backwards, from
// the last link to the first.
inline std::string mvd_chain(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    text += attr(i) + "," + attr(i + 1) + "\n";
  }
  for (std::size_t i = n - 1; i-- > 0;) {
    text += attr(i) + "->>" + attr(i + 1) + "\n";
  }
  return text;
}

// Random components for --mvd: `comps` components of two to four names over
// `names` names (comps/3 when 0), comps/2 functional dependencies (one or two
// names on the left, one on the right) and comps/4 multivalued ones (one or
// two names on the left, one or two on the right). Most such decompositions
// are cyclic.
inline std::string mvd_random(std::size_t comps, unsigned seed,
                              std::size_t names = 0) {
  std::mt19937 rng(seed);
  names = std::max<std::size_t>(names == 0 ? comps / 3 : names, 2);
  auto pick = [&] { return attr(rng() % names); };
  const auto list = [&](std::size_t least, std::size_t most) {
    std::string s;
    const std::size_t k = least + rng() % (most - least + 1);
    for (std::size_t j = 0; j < k; ++j) {
      add(s, j, pick());
    }
    return s;
  };
  std::string text;
  for (std::size_t i = 0; i < comps; ++i) {
    text += list(2, 4) + "\n";
  }
  for (std::size_t i = 0; i < comps / 2; ++i) {
    text += list(1, 2) + "->" + pick() + "\n";
  }
  for (std::size_t i = 0; i < comps / 4; ++i) {
    text += list(1, 2) + "->>" + list(1, 2) + "\n";
  }
  return text;
}

// One component holding C and n pairs Ai, Bi, with Ai->Bi and Bi->Ai: 2^n
// keys of n+1 names each, every name prime. The number of keys grows
// exponentially with the input.
inline std::string pairs(std::size_t n) {
  std::string all = "C";
  std::string deps;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string a = attr(i);
    std::string b = "B";
    b += std::to_string(i);
    add(all, 1, a);
    add(all, 1, b);
    deps.append(a).append("->").append(b).append("\n");
    deps.append(b).append("->").append(a).append("\n");
  }
  return all + "\n" + deps;
}

// "NAMEi": the name `name` followed by the number i.
inline std::string named(const char* name, std::size_t i) {
  std::string out = name;
  out += std::to_string(i);
  return out;
}

// Appends NAMEfrom, ..., NAME(to-1) to `text` as a list.
inline void names(std::string& text, const char* name, std::size_t from,
                  std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    add(text, i - from, named(name, i));
  }
}

// `rows` component lines, each holding K and a distinct binary code (B<j> or
// C<j> for bit j, so that no line holds every name), then the dependency
// Z -> (every code name): once the rows agree on Z, all of them become all
// distinguished. Shared by the shapes below, which differ in how they make
// the rows agree on Z.
inline std::string coded_rows(std::size_t rows) {
  std::size_t bits = 1;
  while ((std::size_t{1} << bits) < rows) {
    ++bits;
  }
  std::string text;
  for (std::size_t r = 0; r < rows; ++r) {
    text += 'K';
    for (std::size_t j = 0; j < bits; ++j) {
      add(text, 1, named(((r >> j) & 1U) != 0 ? "B" : "C", j));
    }
    text += '\n';
  }
  text += "Z->";
  for (std::size_t j = 0; j < bits; ++j) {
    add(text, j, named("B", j));
    add(text, 1, named("C", j));
  }
  text += '\n';
  return text;
}

// A long left side: K -> X0..X(n-1), then X0,...,X(n-1) -> Z over `rows`
// coded rows. Lossless; every row's left-side key changes n times.
inline std::string long_left(std::size_t n, std::size_t rows) {
  std::string text = coded_rows(rows);
  text += "K->";
  names(text, "X", 0, n);
  text += '\n';
  names(text, "X", 0, n);
  text += "->Z\n";
  return text;
}

// The same with a staircase of distinct left sides: K -> X0, then
// K,X(i-1) -> Xi, then X0,...,X(n-1) -> Z. Lossless.
inline std::string staircase(std::size_t n, std::size_t rows) {
  std::string text = coded_rows(rows);
  text += "K->X0\n";
  for (std::size_t i = 1; i < n; ++i) {
    text += "K,";
    text += named("X", i - 1);
    text += "->";
    text += named("X", i);
    text += '\n';
  }
  names(text, "X", 0, n);
  text += "->Z\n";
  return text;
}

// The pieces `readers` and `hub` share: `n` rows (a power of two) whose
// cells in column A are merged along a balanced tree, row r holding
// T<j>_<r >> j> on each level j from 0, and T<j>_<x> -> A for j > 0 joining
// the two halves below; and n rules `reads`,U<x>,U<y> -> Y over `us` U
// names (us * us >= n).
struct tree_of {
  std::size_t n = 0;
  std::size_t levels = 0;
  std::size_t us = 1;
  std::string all;  // every name the tree's rows and joins use

  explicit tree_of(std::size_t rows) : n(rows) {
    while ((std::size_t{1} << levels) < n) {
      ++levels;
    }
    while (us * us < n) {
      ++us;
    }
  }

  static std::string name(std::size_t level, std::size_t x) {
    std::string t = named("T", level);
    t += '_';
    t += std::to_string(x);
    return t;
  }

  void rows(std::string& text) {
    for (std::size_t r = 0; r < n; ++r) {
      for (std::size_t j = 0; j <= levels; ++j) {
        add(text, j, name(j, r >> j));
      }
      text += '\n';
      add(all, r, name(0, r));
    }
  }

  void joins(std::string& text) {
    for (std::size_t j = 1; j <= levels; ++j) {
      for (std::size_t x = 0; x < (n >> j); ++x) {
        text += name(j, x);
        text += "->A\n";
        add(all, 1, name(j, x));
      }
    }
  }

  void rules(std::string& text, const char* reads) const {
    for (std::size_t i = 0; i < n; ++i) {
      text += reads;
      text += ',';
      text += named("U", i % us);
      text += ',';
      text += named("U", i / us % us);
      text += "->Y\n";
    }
  }

  // Y -> (every name), which keeps every column writable.
  void writable(std::string& text) const {
    text += "Y->";
    text += all;
    text += ',';
    names(text, "U", 0, us);
    text += '\n';
  }
};

// Many readers of a busy column: the tree of `tree_of` over `n` rows, and
// its n rules reading A, which no row can match: the one row holding the U
// names holds no A. Not lossless.
inline std::string readers(std::size_t n) {
  tree_of t(n);
  std::string text;
  t.rows(text);
  names(text, "U", 0, t.us);
  text += '\n';
  t.joins(text);
  t.rules(text, "A");
  t.writable(text);
  return text;
}

// The forward chain: components {A0,A1}, ..., {A(n-1),An} (in reverse order
// when `reversed`) and A0->A1, ..., A(n-1)->An in that order. Lossless: the
// first component becomes all distinguished in n steps, while the chase left
// to itself fills about n^2/2 cells.
inline std::string forward(std::size_t n, bool reversed = false) {
  std::string text;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = reversed ? n - 1 - k : k;
    add(text, 0, attr(i));
    add(text, 1, attr(i + 1));
    text += '\n';
  }
  for (std::size_t i = 0; i < n; ++i) {
    text += attr(i);
    text += "->";
    text += attr(i + 1);
    text += '\n';
  }
  return text;
}

// A random input chased to its fixpoint: n components over n/3 attributes,
// 5n/3 dependencies, and one more whose left side no component holds.
inline std::string fixpoint(std::size_t n, unsigned seed = 1) {
  std::string text = random(n, n / 3, 5 * n / 3, seed);
  text += "Q->A0\n";
  return text;
}

// The same with one more dependency, of 8 names on the left: a left side
// that long keeps its progress row by row, which must not keep the chase
// of the rest from sweeping.
inline std::string fixpoint_long(std::size_t n, unsigned seed = 1) {
  std::string text = fixpoint(n, seed);
  names(text, "A", 0, 8);
  text += "->A8\n";
  return text;
}

// `n` distinct dependencies over the 32 names N0..N31 (the left side spells
// i in base 32), and two components that hold the names between them.
inline std::string many_deps(std::size_t n) {
  std::string text;
  names(text, "N", 0, 16);
  text += '\n';
  names(text, "N", 16, 32);
  text += '\n';
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t j = 0;
    for (std::size_t v = i;; v /= 32) {
      add(text, j++, named("N", v % 32));
      if (v < 32) {
        break;
      }
    }
    text += "->";
    text += named("N", i * 7 % 32);
    text += '\n';
  }
  return text;
}

// `n` dependencies between 1,000 names that no component holds, after one
// component: not lossless.
inline std::string outside_deps(std::size_t n, unsigned seed = 1) {
  std::mt19937 rng(seed);
  std::string text = "P,Q\n";
  for (std::size_t i = 0; i < n; ++i) {
    text += named("o", rng() % 1000);
    text += "->";
    text += named("o", rng() % 1000);
    text += '\n';
  }
  return text;
}

// `deps` random dependencies over the names N0..N(names-1), a set of the
// kind found by mining a table: two or three names on the left, one name
// outside them on the right, many saying again what others say. Four components
// of about a third of the names each, the last overlapping the first, make a
// decomposition to explain.
inline std::string dependency_set(std::size_t deps, std::size_t names,
                                  unsigned seed = 1) {
  std::mt19937 rng(seed);
  std::string text;
  const std::size_t third = names / 3 + 1;
  for (std::size_t c = 0; c < 4; ++c) {
    for (std::size_t j = 0; j < third; ++j) {
      add(text, j, named("N", (c * third + j) % names));
    }
    text += '\n';
  }
  std::vector<std::size_t> left;
  for (std::size_t i = 0; i < deps; ++i) {
    const std::size_t k = 2 + rng() % 2;
    left.clear();
    while (left.size() < k) {
      const std::size_t a = rng() % names;
      if (std::find(left.begin(), left.end(), a) == left.end()) {
        left.push_back(a);
      }
    }
    std::size_t b = rng() % names;
    while (std::find(left.begin(), left.end(), b) != left.end()) {
      b = rng() % names;
    }
    for (std::size_t j = 0; j < k; ++j) {
      add(text, j, named("N", left[j]));
    }
    text += "->";
    text += named("N", b);
    text += '\n';
  }
  return text;
}

// A few dependencies whose right side names nearly every column: `rows`
// coded rows (see `coded_rows`), row r also holding the names Xj for every
// j = r modulo `rows` (j < n), and K -> X0..X(n-1),Z, where no row holds Z.
// Every row agrees on K, so each row's cell in each of the n columns turns
// distinguished, and Z then makes the rows agree on Z: lossless.
inline std::string huge_rhs(std::size_t n, std::size_t rows) {
  std::size_t bits = 1;
  while ((std::size_t{1} << bits) < rows) {
    ++bits;
  }
  std::string text;
  for (std::size_t r = 0; r < rows; ++r) {
    text += 'K';
    for (std::size_t j = 0; j < bits; ++j) {
      add(text, 1, named(((r >> j) & 1U) != 0 ? "B" : "C", j));
    }
    for (std::size_t j = r; j < n; j += rows) {
      add(text, 1, named("X", j));
    }
    text += '\n';
  }
  text += "Z->";
  for (std::size_t j = 0; j < bits; ++j) {
    add(text, j, named("B", j));
    add(text, 1, named("C", j));
  }
  text += "\nK->";
  names(text, "X", 0, n);
  text += ",Z\n";
  return text;
}

// `rows` component lines in `groups` blocks, row r in block g = r % groups
// holding G<g> and a distinct binary code, and G<g> -> (the g-th of `groups`
// equal slices of X0..X(n-1)): each block's rows merge their slice of the
// columns and nothing else, so the chase fills 1/groups of the tableau in
// one pass and ends lossy at its fixpoint. X0,...,X(n-1) -> Z keeps the X
// columns in the tableau, and W -> (every G and code name), which no row
// can use, leaves every row hopeful.
inline std::string blocks(std::size_t n, std::size_t rows, std::size_t groups) {
  std::size_t bits = 1;
  while ((std::size_t{1} << bits) < rows) {
    ++bits;
  }
  std::string text;
  for (std::size_t r = 0; r < rows; ++r) {
    text += named("G", r % groups);
    for (std::size_t j = 0; j < bits; ++j) {
      add(text, 1, named(((r >> j) & 1U) != 0 ? "B" : "C", j));
    }
    text += '\n';
  }
  for (std::size_t g = 0; g < groups; ++g) {
    text += named("G", g);
    text += "->";
    names(text, "X", g * n / groups, (g + 1) * n / groups);
    text += '\n';
  }
  names(text, "X", 0, n);
  text += "->Z\nW->";
  names(text, "G", 0, groups);
  for (std::size_t j = 0; j < bits; ++j) {
    add(text, 1, named("B", j));
    add(text, 1, named("C", j));
  }
  text += '\n';
  return text;
}

// A hub: `n` rows (a power of two) that all turn distinguished in the busy
// column A, and n rules A,U<x>,U<y> -> Y that read A with partners that only
// one row, which holds no A, holds. The rows' cells in A are merged along a
// balanced tree (row r holds T<j>_<r >> j> on each level j from 0, and
// T<j>_<x> -> A for j > 0 joins the two halves below), and one more row
// holding A and T0_0 makes them distinguished, a subtree at a time; the
// root's rule fills n / 16 more columns, so that the chase sweeps. Y ->
// (every name) keeps every column writable. In the cold twin the rules read
// H, which no row holds, instead of A: the same file but for that name.
// Not lossless.
inline std::string hub(std::size_t n, bool cold = false) {
  tree_of t(n);
  std::string text;
  t.rows(text);
  text += "A,";
  text += tree_of::name(0, 0);
  text += '\n';
  names(text, "U", 0, t.us);
  const std::size_t fill = std::max<std::size_t>(1, n / 16);
  text += ',';
  names(text, "F", 0, fill);
  text += '\n';
  text += tree_of::name(0, 0);
  text += "->A\n";
  t.joins(text);
  t.rules(text, cold ? "H" : "A");
  // Every row of the tree holds its root: its cells in n / 16 more columns
  // (which the row of the U names holds) merge, which fills the tableau
  // enough for the chase to sweep it.
  text += tree_of::name(t.levels, 0);
  text += "->";
  names(text, "F", 0, fill);
  text += '\n';
  t.writable(text);
  return text;
}

// Many keys: `n` rows, distinct sets of 13 of the 26 names A..Z, and for
// each row the dependency from its names to the other 13. No other row
// holds a row's left side, so no dependency merges anything: not lossless,
// after every row has met every left side it shares a column with.
inline std::string many_keys(std::size_t n, unsigned seed = 1) {
  std::mt19937 rng(seed);
  std::vector<std::uint32_t> sets;
  std::unordered_set<std::uint32_t> seen;
  while (sets.size() < n) {
    std::uint32_t set = 0;
    while (std::popcount(set) < 13) {
      set |= std::uint32_t{1} << (rng() % 26);
    }
    if (seen.insert(set).second) {
      sets.push_back(set);
    }
  }
  auto spell = [](std::string& text, std::uint32_t set) {
    std::size_t j = 0;
    for (std::size_t b = 0; b < 26; ++b) {
      if ((set >> b & 1U) != 0) {
        add(text, j++, std::string(1, static_cast<char>('A' + b)));
      }
    }
  };
  std::string text;
  for (const std::uint32_t set : sets) {
    spell(text, set);
    text += '\n';
  }
  for (const std::uint32_t set : sets) {
    spell(text, set);
    text += "->";
    spell(text, ~set & ((std::uint32_t{1} << 26) - 1));
    text += '\n';
  }
  return text;
}

// A small input of any shape the reader accepts: blanks, empty names, names
// that no component holds, repeated names, two arrows, CR LF line ends.
inline std::string tiny(unsigned seed) {
  std::mt19937 rng(seed);
  const char* const names[] = {"P", "Q", "R", "S", "T", " P", "Q\t", "", "Z"};
  const std::size_t pool = 4 + rng() % 5;  // how many of the names to use
  auto list = [&] {
    std::string out;
    const std::size_t k = 1 + rng() % 3;
    for (std::size_t j = 0; j < k; ++j) {
      add(out, j, names[rng() % pool]);
    }
    return out;
  };
  std::string text;
  const std::size_t lines = rng() % 12;
  for (std::size_t i = 0; i < lines; ++i) {
    const auto kind = rng() % 10;
    if (kind < 4) {
      text += list();
    } else if (kind < 9) {
      text += list();
      text += "->";
      text += list();
    } else {
      text += list();
      text += "->";
      text += list();
      text += "->";
      text += list();
    }
    text += rng() % 8 == 0 ? "\r\n" : "\n";
  }
  return text;
}

// A join dependency of three parts on n components A,B and a set of the Di
// (the k-th component holds Di for the bits of k), *(A,B; B,C; A,C,D1..D8)
// with C outside the components: every two rows agree on B, and only one
// row fits the third part. Lossy, no row made; the chase's work is matching
// the rows up, about n per row with the rows filed by the columns the parts
// share (n^2 per row by a scan of every row for each part).
inline std::string three_part_join(std::size_t n) {
  std::string text;
  for (std::size_t k = 1; k <= n; ++k) {
    text += "A,B";
    for (std::size_t d = 0; d < 8; ++d) {
      if (((k >> d) & 1U) != 0) {
        text += ",D" + std::to_string(d + 1);
      }
    }
    text += "\n";
  }
  return text + "*(A,B; B,C; A,C,D1,D2,D3,D4,D5,D6,D7,D8)\n";
}

// An exercise over the 40 names N0..N39 and 300 dependencies of one to three
// names on the left and one on the right, drawn from `rng`, which goes on to
// draw the answers: the grading shape at class size.
inline std::string forty_names(std::mt19937& rng) {
  const auto name = [](std::size_t i) { return named("N", i); };
  std::string text;
  for (std::size_t i = 0; i < 40; ++i) {
    add(text, i, name(i));
  }
  text += '\n';
  for (std::size_t d = 0; d < 300; ++d) {
    const std::size_t k = 1 + rng() % 3;
    for (std::size_t j = 0; j < k; ++j) {
      add(text, j, name(rng() % 40));
    }
    text += "->" + name(rng() % 40) + '\n';
  }
  return text;
}

}  // namespace gen

#endif  // LOSSLESS_TESTS_GEN_H_
