#include "preserve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gen.h"
#include "support.h"

namespace {

TEST(Closure, FollowsAChainWhateverTheOrderOfItsLinks) {
  // The chain A->B->C->D listed backwards, a two-name left side that needs
  // both, and a left side naming one attribute twice.
  const model p =
      problem({"A,B,C,D,E,F", "C->D", "B->C", "A->B", "A,D->E", "F,F->A"});
  const struct {
    names start, closed;
  } cases[] = {
      {{}, {}},
      {{"D"}, {"D"}},
      {{"C"}, {"C", "D"}},
      {{"B"}, {"B", "C", "D"}},
      {{"A"}, {"A", "B", "C", "D", "E"}},
      {{"F"}, {"A", "B", "C", "D", "E", "F"}},
      {{"D", "E"}, {"D", "E"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.start));
    EXPECT_EQ(closed(p, c.start), c.closed);
  }
}

TEST(Closure, CarriesImplicationsThroughNamesOutsideTheComponents) {
  const model p = problem({"P,Q", "Q->Z", "Z->P"});
  EXPECT_EQ(closed(p, {"Q"}), (names{"P", "Q", "Z"}));
}

// The closure as its definition reads: every dependency not left out
// applied until nothing changes.
attrbits fixpoint(const std::vector<std::vector<attr>>& lhs,
                  const std::vector<std::vector<attr>>& rhs,
                  const std::vector<bool>& off, attrbits s) {
  for (bool grew = true; grew;) {
    grew = false;
    for (std::size_t d = 0; d < lhs.size(); ++d) {
      if (off[d] || !std::all_of(lhs[d].begin(), lhs[d].end(),
                                 [&](attr a) { return s[a]; })) {
        continue;
      }
      for (const attr b : rhs[d]) {
        grew = grew || !s[b];
        s[b] = true;
      }
    }
  }
  return s;
}

// Closures that count per left side, start lazily and stop at their aim
// agree with the fixpoint on random sets: with dependencies left out for
// one closure or from then on, added after closures were taken, with empty
// and repeated left sides.
TEST(Closer, AgreesWithTheFixpointOnRandomSets) {
  std::mt19937 rng(30);
  const auto pick = [&](std::size_t below) { return rng() % below; };
  for (int round = 0; round < 400; ++round) {
    const std::size_t n = 1 + pick(10);
    std::vector<std::vector<attr>> lhs(pick(16));
    std::vector<std::vector<attr>> rhs(lhs.size());
    for (std::size_t d = 0; d < lhs.size(); ++d) {
      for (std::size_t k = pick(4); k > 0; --k) {
        lhs[d].push_back(static_cast<attr>(pick(n)));
      }
      for (std::size_t k = 1 + pick(3); k > 0; --k) {
        rhs[d].push_back(static_cast<attr>(pick(n)));
      }
    }
    // Half of them given at once, the rest added one by one.
    const std::size_t given = lhs.size() / 2;
    const auto half = static_cast<std::ptrdiff_t>(given);
    closer c(
        n,
        dep_sides{
            std::vector<std::vector<attr>>(lhs.begin(), lhs.begin() + half),
            std::vector<std::vector<attr>>(rhs.begin(), rhs.begin() + half)});
    std::vector<bool> off(lhs.size());
    for (std::size_t d = given; d < lhs.size(); ++d) {
      ASSERT_EQ(c.add(lhs[d], rhs[d]), d);
    }
    for (int probe = 0; probe < 12; ++probe) {
      std::vector<attr> start;
      attrbits bits(n);
      for (std::size_t k = pick(4); k > 0; --k) {
        start.push_back(static_cast<attr>(pick(n)));
        bits[start.back()] = true;
      }
      const std::size_t skip =
          lhs.empty() || pick(3) == 0 ? closer::kNone : pick(lhs.size());
      std::vector<bool> out = off;
      if (skip != closer::kNone) {
        out[skip] = true;
      }
      const attrbits want = fixpoint(lhs, rhs, out, bits);
      const attrbits plain = fixpoint(lhs, rhs, off, bits);
      ASSERT_EQ(c.closure(start, skip), want);
      for (attr t = 0; t < n; ++t) {
        ASSERT_EQ(c.gives(start, t, skip), want[t]) << t;
      }
      std::vector<attr> part;
      for (std::size_t k = pick(5); k > 0; --k) {
        part.push_back(static_cast<attr>(pick(n)));
      }
      std::vector<attr> in;
      for (const attr a : part) {
        if (plain[a] && std::find(in.begin(), in.end(), a) == in.end()) {
          in.push_back(a);
        }
      }
      ASSERT_EQ(c.closure_in(start, part), in);
      ASSERT_EQ(c.gives_all(start, part),
                std::all_of(part.begin(), part.end(),
                            [&](attr a) { return plain[a]; }));
      // Now and then one is left out for good.
      if (!lhs.empty() && pick(4) == 0) {
        const std::size_t d = pick(lhs.size());
        c.drop(d);
        off[d] = true;
      }
    }
  }
}

// The part `equivalent` keeps says what the whole says: the same closure of
// every set of names.
TEST(Closer, EquivalentKeepsWhatTheWholeSays) {
  std::mt19937 rng(31);
  const auto pick = [&](std::size_t below) { return rng() % below; };
  for (int round = 0; round < 300; ++round) {
    const std::size_t n = 1 + pick(8);
    std::vector<std::vector<attr>> lhs(pick(20));
    std::vector<std::vector<attr>> rhs(lhs.size());
    for (std::size_t d = 0; d < lhs.size(); ++d) {
      for (std::size_t k = pick(3); k > 0; --k) {
        lhs[d].push_back(static_cast<attr>(pick(n)));
      }
      for (std::size_t k = 1 + pick(2); k > 0; --k) {
        rhs[d].push_back(static_cast<attr>(pick(n)));
      }
    }
    closer same = equivalent(n, dep_sides{lhs, rhs});
    EXPECT_LE(same.size(), lhs.size());
    const std::vector<bool> none(lhs.size());
    for (std::uint32_t set = 0; set < (1U << n); ++set) {
      attrbits bits(n);
      std::vector<attr> start;
      for (attr a = 0; a < n; ++a) {
        if ((set >> a & 1U) != 0) {
          bits[a] = true;
          start.push_back(a);
        }
      }
      ASSERT_EQ(same.closure(start), fixpoint(lhs, rhs, none, bits));
    }
  }
}

// What the test found for one dependency, by name.
struct kept_names {
  bool preserved = false;
  names reached, missing, nowhere;
};

struct preserve_case {
  const char* name;
  std::vector<std::string_view> input;
  std::vector<kept_names> found;  // per dependency, in input order
};

TEST(Preserve, AnswersAsTheTextbooksDo) {
  const preserve_case cases[] = {
      {"3NF synthesis keeps each dependency in a component",
       {"A,B", "B,C", "C,D,E", "A,D", "A->B", "B->C", "C,D->E"},
       {{true, {}, {}, {}}, {true, {}, {}, {}}, {true, {}, {}, {}}}},
      // C->A lies in neither component; B,C gives B from C, and A,B then
      // gives A from B.
      {"a dependency kept through the closure of a second component",
       {"A,B", "B,C", "A->B", "B->C", "C->A"},
       {{true, {}, {}, {}}, {true, {}, {}, {}}, {true, {}, {}, {}}}},
      {"a chain of components passes a dependency along",
       {"A,B", "B,C", "C,D", "A->B", "B->C", "C->D", "A->D"},
       {{true, {}, {}, {}},
        {true, {}, {}, {}},
        {true, {}, {}, {}},
        {true, {}, {}, {}}}},
      {"a split with nothing in common loses the link",
       {"P,Q", "R,S", "P->R,S,R"},
       {{false, {"P"}, {"R", "S"}, {}}}},
      {"a trivial dependency over two components",
       {"P,Q", "R", "P,R->P"},
       {{true, {}, {}, {}}}},
      // Judged by the same closure test: Z can never be reached, Z->P gives
      // nothing from Z, and Y,Z->Y is trivial.
      {"names in no component",
       {"P,Q", "Q,R", "Q->Z", "Z->P", "Y,Z->Y"},
       {{false, {"P", "Q"}, {"Z"}, {"Z"}},
        {false, {"Z"}, {"P"}, {}},
        {true, {}, {}, {}}}},
      // A,Z->B follows from A->B, which A,B enforces; Z->Z is trivial.
      {"a dependency that follows from a preserved one",
       {"A,B", "A->B", "A,Z->B", "Z->Z"},
       {{true, {}, {}, {}}, {true, {}, {}, {}}, {true, {}, {}, {}}}},
      // One run of the test serves the three: it stops short of C and D,
      // so A->B is judged on the Z where it ended.
      {"dependencies sharing a left side",
       {"A,B", "B,C", "A->B", "A->C", "A->D"},
       {{true, {}, {}, {}},
        {false, {"A", "B"}, {"C"}, {}},
        {false, {"A", "B"}, {"D"}, {"D"}}}},
      {"no components", {"P->Q"}, {{false, {"P"}, {"Q"}, {"Q"}}}},
      {"no dependencies", {"P,Q", "Q,R"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const model m = problem(c.input);
    const auto found = preserve(m);
    ASSERT_EQ(found.size(), c.found.size());
    for (std::size_t d = 0; d < found.size(); ++d) {
      SCOPED_TRACE(d);
      EXPECT_EQ(found[d].preserved, c.found[d].preserved);
      EXPECT_EQ(names_of(m, found[d].reached), c.found[d].reached);
      EXPECT_EQ(names_of(m, found[d].missing), c.found[d].missing);
      EXPECT_EQ(names_of(m, found[d].nowhere), c.found[d].nowhere);
    }
  }
}

// The classic trap of BCNF exercises: the join is lossless, yet A,B->C can no
// longer be checked on the components.
TEST(Preserve, LosslessBcnfDecompositionLosesADependency) {
  const model p = problem({"A,C", "B,C", "A,B->C", "C->B"});
  EXPECT_TRUE(lossless(p));
  const auto found = preserve(p);
  ASSERT_EQ(found.size(), 2U);
  EXPECT_EQ(found[0],
            (kept{false, numbers_of(p, {"A", "B"}), numbers_of(p, {"C"}), {}}));
  EXPECT_EQ(found[1], (kept{true, {}, {}, {}}));
}

// The test as it reads, one dependency at a time: Z grown over every
// component until it stops growing.
std::vector<bool> preserved_one_by_one(const model& m) {
  const dep_sides f = sides_of(m);
  std::vector<bool> out;
  for (const dep& d : m.deps) {
    attrbits z(m.names.size());
    for (const attr a : m.of(d.lhs)) {
      z[a] = true;
    }
    for (bool grew = true; grew;) {
      grew = false;
      for (const std::uint32_t first : m.rows) {
        attrbits start(m.names.size());
        const auto part = m.of(m.comps[first].set);
        for (const attr a : part) {
          start[a] = z[a];
        }
        const attrbits more = closure_by_passes(f, start);
        for (const attr a : part) {
          if (more[a] && !z[a]) {
            z[a] = grew = true;
          }
        }
      }
    }
    const auto rhs = m.of(d.rhs);
    out.push_back(
        std::all_of(rhs.begin(), rhs.end(), [&](attr y) { return z[y]; }));
  }
  return out;
}

// Shared runs and closures change no answer.
TEST(Preserve, AgreesWithTheTestOneDependencyAtATime) {
  for (unsigned seed = 0; seed < 400; ++seed) {
    const std::string text =
        gen::random(2 + seed % 7, 3 + seed % 8, 1 + seed % 13, seed, 4);
    SCOPED_TRACE(text);
    const model m = read(text);
    const std::vector<bool> want = preserved_one_by_one(m);
    const std::vector<kept> whole = preserve(m);
    ASSERT_EQ(whole.size(), want.size());
    for (std::size_t d = 0; d < want.size(); ++d) {
      EXPECT_EQ(whole[d].preserved, want[d]) << "dependency " << d;
    }
  }
}

// Z at its end for each dependency, grown over every component until it
// stops growing, as preserved_one_by_one grows it.
std::vector<attrbits> reached_one_by_one(const model& m) {
  const dep_sides f = sides_of(m);
  std::vector<attrbits> out;
  for (const dep& d : m.deps) {
    attrbits z = bits_of(m.names.size(), m.of(d.lhs));
    for (bool grew = true; grew;) {
      grew = false;
      for (const std::uint32_t first : m.rows) {
        const auto part = m.of(m.comps[first].set);
        attrbits start(m.names.size());
        for (const attr a : part) {
          start[a] = z[a];
        }
        const attrbits more = closure_by_passes(f, start);
        for (const attr a : part) {
          if (more[a] && !z[a]) {
            z[a] = grew = true;
          }
        }
      }
    }
    out.push_back(std::move(z));
  }
  return out;
}

// Dependencies that share a left side share one Z, grown until it holds all
// their right sides: a dependency not preserved tells Z at its end, its
// right names outside it and those no component holds, as it would alone.
// Few names and many dependencies, so that left sides repeat.
TEST(Preserve, SharedLeftSidesTellWhatEachOneAloneWouldReach) {
  std::size_t shared = 0;
  for (unsigned seed = 0; seed < 400; ++seed) {
    const std::string text =
        gen::random(2 + seed % 3, 3 + seed % 3, 6 + seed % 15, seed, 3);
    SCOPED_TRACE(text);
    const model m = read(text);
    const std::vector<attrbits> want = reached_one_by_one(m);
    const std::vector<kept> whole = preserve(m);
    ASSERT_EQ(whole.size(), want.size());
    std::set<std::vector<attr>> sides;
    for (std::size_t d = 0; d < want.size(); ++d) {
      SCOPED_TRACE(d);
      const dep& f = m.deps[d];
      std::vector<attr> side(m.of(f.lhs).begin(), m.of(f.lhs).end());
      std::sort(side.begin(), side.end());
      side.erase(std::unique(side.begin(), side.end()), side.end());
      shared += sides.insert(side).second ? 0U : 1U;
      std::vector<attr> missing;
      std::vector<attr> nowhere;
      for (const attr y : m.of(f.rhs)) {
        if (!want[d][y] &&
            std::find(missing.begin(), missing.end(), y) == missing.end()) {
          missing.push_back(y);
          if (!m.held[y]) {
            nowhere.push_back(y);
          }
        }
      }
      ASSERT_TRUE(whole[d].tested);
      EXPECT_EQ(whole[d].preserved, missing.empty());
      EXPECT_EQ(whole[d].missing, missing);
      EXPECT_EQ(whole[d].nowhere, nowhere);
      if (!missing.empty()) {
        EXPECT_EQ(whole[d].reached, ordered(m, want[d]));
      }
    }
  }
  // The inputs do share left sides, many times over.
  EXPECT_GT(shared, 400U);
}

}  // namespace

// The test's budget counts the closures it takes: within it every dependency
// is judged as without one, and past it the rest are "not tested", never
// judged wrongly, and only a suffix of them: a dependency is tested whole or
// not at all. On many keys (every row's names determine the others, no
// component holding a left side with its right side), at n and 4n.
TEST(Preserve, ABudgetOfClosuresLeavesTheRestUntested) {
  for (const std::size_t n : {20U, 80U}) {
    SCOPED_TRACE(n);
    const model m = read(gen::many_keys(n));
    closer all = equivalent(m.names.size(), sides_of(m));
    const std::vector<kept> whole = preserve(m, all);
    ASSERT_EQ(whole.size(), n);
    EXPECT_TRUE(std::all_of(whole.begin(), whole.end(),
                            [](const kept& k) { return k.tested; }));
    // The fewest closures that test them all: found by halving.
    std::size_t lo = 0;
    std::size_t hi = n * n;
    const auto tests_all = [&](std::size_t budget) {
      closer same = equivalent(m.names.size(), sides_of(m));
      const std::vector<kept> some = preserve(m, same, budget);
      return std::all_of(some.begin(), some.end(),
                         [](const kept& k) { return k.tested; });
    };
    ASSERT_TRUE(tests_all(hi));
    while (lo + 1 < hi) {
      const std::size_t mid = (lo + hi) / 2;
      (tests_all(mid) ? hi : lo) = mid;
    }
    EXPECT_GT(hi, 0U);
    closer same = equivalent(m.names.size(), sides_of(m));
    const std::vector<kept> cut = preserve(m, same, hi / 2);
    std::size_t untested = 0;
    for (std::size_t d = 0; d < n; ++d) {
      if (!cut[d].tested) {
        ++untested;
        EXPECT_FALSE(cut[d].preserved);
        continue;
      }
      EXPECT_EQ(untested, 0U) << "a dependency tested after one was not";
      EXPECT_EQ(cut[d], whole[d]) << d;
    }
    EXPECT_GT(untested, 0U);
  }
  // A dependency one component holds needs no closure: tested at a budget
  // of none.
  const model held = read("A,B\nB,C\nA->B\nA->C\n");
  closer same = equivalent(held.names.size(), sides_of(held));
  const std::vector<kept> none = preserve(held, same, 0);
  ASSERT_EQ(none.size(), 2U);
  EXPECT_TRUE(none[0].tested);
  EXPECT_TRUE(none[0].preserved);
  EXPECT_FALSE(none[1].tested);
}
