// The fast chase against the tableau: same verdict on every input.
#include "engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine_state.h"
#include "gen.h"
#include "support.h"
#include "tableau.h"

namespace {

// The tableau's verdict.
bool reference(const std::string& text) {
  return lossless(read(text));
}

// The ways the fast chase can go about small inputs, which by default it
// settles in plain passes over dense rows: they must all agree. With little
// work allowed, the passes stop early and hand their classes over; with
// every tableau counted large and no share to fill, the passes take every
// one whose pass is cheap (about a quarter of the random inputs); with no
// row counted few, the passes' cells take 32 bits instead of 16. Each
// checks the chase's invariants after every step (see `checked`).
const strategy kWays[] = {
    {},
    {.pass_work = 0},
    {.pass_work = 1},
    {.dense_cells = 0, .pass_work = 0},
    {.dense_cells = 0, .pass_work = 1},
    {.pass_work = 0, .sweep_from = 0, .sweep_after = 0},
    {.dense_cells = 0, .pass_work = 0, .sweep_from = 0, .sweep_after = 0},
    {.pass_work = 1, .sweep_from = 0, .sweep_after = 0},
    {.pass_work = 0, .sweep_from = 0, .sweep_after = 3, .sweep_pause = 1},
    {.dense_cells = 0, .pass_fill = 0},
    {.narrow_rows = 0},
    {.pass_work = 1, .narrow_rows = 0},
};

// The strategies of kWays, each checking its state after every step: a
// broken invariant aborts the test at the step that broke it, not at a
// wrong verdict later (or never).
std::vector<strategy> checked() {
  std::vector<strategy> out(std::begin(kWays), std::end(kWays));
  for (strategy& how : out) {
    how.check_every = 1;
  }
  return out;
}

const std::vector<strategy> kStrategies = checked();

// The fast chase's verdict, which must not depend on its strategy.
bool fast(const std::string& text) {
  const model m = read(text);
  const bool verdict = decide(m);
  for (const strategy& how : kStrategies) {
    EXPECT_EQ(decide(m, nullptr, how), verdict) << text;
  }
  return verdict;
}

TEST(Engine, AgreesWithTheTableauOnKnownCases) {
  const struct {
    const char* text;
    bool verdict;
  } cases[] = {
      {"", false},
      {"P->Q\n", false},
      {"  \n", true},
      {"P,Q\nP,R\nP->Q\n", true},
      {"P,Q\nP,R\nP->R\n", true},
      {"P,Q\nQ,R\nP->Q\n", false},
      {"P,Q\nQ,R\nR,S\nR->S\nQ->R\nP->Q\n", true},
      {"P\nQ\nP,Q\nR\nP->R\nQ->R\n", false},
      {"B\nA\nC,D\nB,C\nA,D\nA->B\nC->A\nB->A\nD->B\n", true},
      {"P,Q,R\nU\nV\nU,V\nQ->R\nV->Q\nP->Q\nU->P\nR->P\n", false},
      {"P,Q\nQ,R\nQ->Z\n", false},
      {"P,Q\nQ,R\nZ->P\nQ->Z\n", true},
      {"A,B\nA,C\nB,C,D\nB,C->D\nA->C\n", true},
      {"P,Q\nP,Q\nP,R\nP->Q\n", true},
      // K is held by every component: the passes give it no cells, and
      // read it on no left side and write it on no right side.
      {"K,A\nK,B\nK->A\n", true},
      {"K,A\nK,B\nA->K\n", false},
      {"K,A\nK,B\nK,A->B\nK->A\n", true},
      {"K,A,C\nK,B\nK,C->B\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(reference(c.text), c.verdict);
    EXPECT_EQ(fast(c.text), c.verdict);
  }
}

TEST(Engine, AgreesWithTheTableauOnRandomInputs) {
  const struct {
    const char* name;
    unsigned count;
    std::string (*make)(unsigned seed);
  } kinds[] = {
      {"tiny, any shape", 20000, gen::tiny},
      {"medium", 300,
       [](unsigned seed) {
         return gen::random(3 + seed % 20, 5 + seed % 10, seed % 40, seed, 6);
       }},
      {"medium, with long left sides", 300,
       [](unsigned seed) {
         // Wide components, and dependencies with 8 to 11 names on the
         // left, which rows reach after merges of the short ones.
         std::string text =
             gen::random(3 + seed % 20, 10 + seed % 6, seed % 30, seed, 12);
         std::mt19937 rng(seed);
         for (unsigned i = 0; i < 1 + seed % 4; ++i) {
           const std::size_t k = 8 + rng() % 4;
           for (std::size_t j = 0; j < k; ++j) {
             gen::add(text, j, gen::attr(rng() % (10 + seed % 6)));
           }
           text += "->" + gen::attr(rng() % (10 + seed % 6)) + "\n";
         }
         return text;
       }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    unsigned lossless_seen = 0;
    for (unsigned seed = 0; seed < kind.count; ++seed) {
      const std::string text = kind.make(seed);
      const bool want = reference(text);
      ASSERT_EQ(fast(text), want) << "seed " << seed << ":\n" << text;
      lossless_seen += want ? 1 : 0;
    }
    // Both verdicts must be well represented for the comparison to mean much.
    EXPECT_GT(lossless_seen, kind.count / 10);
    EXPECT_LT(lossless_seen, kind.count - kind.count / 10);
  }
}

// The shapes the benchmark measures, small enough for the tableau: each
// verdict agrees with it and with the plain union-find chase.
TEST(Engine, AgreesWithTheTableauOnTheBenchmarkShapes) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"long left side", gen::long_left(12, 6)},
      {"staircase", gen::staircase(12, 6)},
      {"readers", gen::readers(16)},
      {"forward chain", gen::forward(12)},
      {"forward chain, reversed", gen::forward(12, true)},
      {"fixpoint", gen::fixpoint(60)},
      {"fixpoint with a long left side", gen::fixpoint_long(60)},
      {"many dependencies", gen::many_deps(300)},
      {"outside names", gen::outside_deps(200)},
      {"reverse chain", gen::chain(12)},
      {"huge right side", gen::huge_rhs(40, 6)},
      {"hub", gen::hub(16)},
      {"hub, cold", gen::hub(16, true)},
      {"many keys", gen::many_keys(60)},
      {"blocks of 4 groups", gen::blocks(24, 8, 4)},
      {"blocks of 3 uneven groups", gen::blocks(20, 7, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const model m = read(c.text);
    const bool want = lossless(m);
    EXPECT_EQ(plain(m), want);
    for (const strategy& how : kStrategies) {
      EXPECT_EQ(decide(m, nullptr, how), want);
    }
  }
}

// The bundles as a plain grouping makes them: one per distinct set of left
// columns, in order of first appearance, with the union of its right sides
// less its own left side and the columns no left side reads and no
// component holds; held columns first, each part ascending.
std::vector<std::pair<std::vector<attr>, std::vector<attr>>> grouped(
    const model& m) {
  std::map<std::set<attr>, std::size_t> seen;
  std::vector<std::pair<std::set<attr>, std::set<attr>>> groups;
  std::set<attr> read;
  for (const dep d : m.deps) {
    const auto l = m.of(d.lhs);
    const std::set<attr> lhs(l.begin(), l.end());
    read.insert(lhs.begin(), lhs.end());
    const auto [it, fresh] = seen.try_emplace(lhs, groups.size());
    if (fresh) {
      groups.push_back({lhs, {}});
    }
    const auto r = m.of(d.rhs);
    groups[it->second].second.insert(r.begin(), r.end());
  }
  std::vector<std::pair<std::vector<attr>, std::vector<attr>>> out;
  for (const auto& [lhs, rhs] : groups) {
    std::vector<attr> held, rest;
    for (const attr c : rhs) {
      if (lhs.contains(c) || (!read.contains(c) && !m.held[c])) {
        continue;
      }
      (m.held[c] ? held : rest).push_back(c);
    }
    held.insert(held.end(), rest.begin(), rest.end());
    out.push_back({{lhs.begin(), lhs.end()}, held});
  }
  return out;
}

// Dependencies over a few names, so that left sides repeat in other orders
// and with repeats, some of more than 16 names, with right sides that hold
// left-side names and names nothing reads.
std::string bundled(unsigned seed) {
  std::mt19937 rng(seed);
  const std::size_t names = 3 + rng() % 30;
  std::string text;
  auto list = [&](std::size_t most) {
    const std::size_t k = 1 + (rng() % 4 == 0 ? rng() % most : rng() % 3);
    for (std::size_t j = 0; j < k; ++j) {
      gen::add(text, j, gen::attr(rng() % names));
    }
  };
  for (std::size_t i = 0; i < 1 + rng() % 3; ++i) {
    list(names);
    text += '\n';
  }
  for (std::size_t i = 0; i < rng() % 60; ++i) {
    list(24);
    text += "->";
    list(40);
    if (rng() % 8 == 0) {
      text += ",x" + std::to_string(rng() % 4);  // no component holds it
    }
    text += '\n';
  }
  return text;
}

TEST(Engine, BundlesGroupTheDependenciesAsAPlainGroupingDoes) {
  std::vector<std::string> texts = {
      "P,Q\nP->Q\nP,P->Q\nQ,P->P,Q\nP,Q->Z\nZ->P\n",
      gen::many_deps(3000),
  };
  for (unsigned seed = 0; seed < 2000; ++seed) {
    texts.push_back(bundled(seed));
    texts.push_back(gen::tiny(seed));
  }
  for (const std::string& text : texts) {
    const model m = read(text);
    const fast_chase::bundles b = fast_chase::make_bundles(m);
    const auto want = grouped(m);
    ASSERT_EQ(b.size(), want.size()) << text;
    for (std::size_t d = 0; d < b.size(); ++d) {
      const auto lhs = b.lhs(d);
      const auto rhs = b.rhs(d);
      ASSERT_EQ(std::vector<attr>(lhs.begin(), lhs.end()), want[d].first)
          << text;
      ASSERT_EQ(std::vector<attr>(rhs.begin(), rhs.end()), want[d].second)
          << text;
      const auto held = static_cast<std::size_t>(std::count_if(
          rhs.begin(), rhs.end(), [&](attr c) { return m.held[c]; }));
      ASSERT_EQ(b.at[d].held, held) << text;
    }
  }
}

TEST(Engine, PlainChaseAgreesWithTheTableau) {
  for (unsigned seed = 0; seed < 3000; ++seed) {
    const model m = read(gen::tiny(seed));
    ASSERT_EQ(plain(m), lossless(m)) << "seed " << seed;
  }
}

// A long left side is walked once per row, not once per column the row
// gains; a row gains a column of the forward chain in one step, without the
// rest of the tableau. Over so few rows, plain passes settle the long left
// sides in two; the fast chase is held linear without them.
TEST(Engine, LongLeftSidesAndForwardChainsTakeWorkLinearInTheirSize) {
  const struct {
    const char* name;
    std::string (*make)(std::size_t n);
    std::size_t merges, lookups, closure;  // per unit of n
    std::size_t passes;
  } shapes[] = {
      {"long left side", [](std::size_t n) { return gen::long_left(n, 16); },
       20, 1, 0, 2},
      {"staircase", [](std::size_t n) { return gen::staircase(n, 16); }, 20, 20,
       0, 2},
      {"forward chain", [](std::size_t n) { return gen::forward(n); }, 0, 0, 1,
       0},
      {"forward chain, reversed",
       [](std::size_t n) { return gen::forward(n, true); }, 0, 0, 1, 0},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    for (const std::size_t n : {250U, 1000U, 4000U}) {
      SCOPED_TRACE(n);
      const model m = read(shape.make(n));
      effort work;
      EXPECT_TRUE(decide(m, &work));
      EXPECT_EQ(work.passes, shape.passes);
      work = effort{};
      EXPECT_TRUE(decide(m, &work, {.pass_work = 0}));
      EXPECT_LE(work.merges, shape.merges * n + 100);
      EXPECT_LE(work.lookups, shape.lookups * n + 100);
      EXPECT_LE(work.closure, shape.closure * n + 100);
    }
  }
}

// On a tableau that fills up, nearly every row comes to hold some rule's left
// side all distinguished; the sweeps apply the rules to such rows 64 at a
// time, so that few are looked up one by one.
// A left side of 8 names or more, whose rows keep their progress along it,
// changes nothing to that.
TEST(Engine, SweepsTakeOverTheLookupsOfAFillingTableau) {
  for (const auto make :
       {+[](std::size_t n) { return gen::fixpoint(n); },
        +[](std::size_t n) { return gen::fixpoint_long(n); }}) {
    for (const std::size_t n : {300U, 1200U}) {
      SCOPED_TRACE(n);
      const model m = read(make(n));
      effort alone;
      effort swept;
      const bool verdict = decide(m, &alone, {.pass_work = 0});
      EXPECT_EQ(decide(m, &swept, {.pass_work = 0, .sweep_from = 0}), verdict);
      EXPECT_EQ(alone.sweeps, 0U);
      EXPECT_GT(swept.sweeps, 0U);
      EXPECT_LT(4 * swept.lookups, alone.lookups);
    }
  }
}

// A pass-based chase needs a pass per link of this chain; the fast chase does
// a bounded number of merges and lookups per link.
TEST(Engine, ReverseChainTakesWorkLinearInItsLength) {
  for (const std::size_t n : {500U, 1000U, 2000U}) {
    SCOPED_TRACE(n);
    const model m = read(gen::chain(n));
    effort work;
    EXPECT_TRUE(decide(m, &work));
    EXPECT_LE(work.merges, 2 * n);
    EXPECT_LE(work.lookups, 4 * n);
  }
}

// The shapes whose bookkeeping used to grow faster than the chase's own
// work, held to a bound on one kind of effort at two sizes a factor 4
// apart: the ratio of the larger's figure to the smaller's, and a bound per
// unit of size. Each runs the chase proper (no plain passes), sweeping from
// the start where `sweep` says so.
TEST(Engine, BookkeepingGrowsWithTheWorkOnTheWorstShapes) {
  const struct {
    const char* name;
    std::string (*make)(std::size_t n);
    std::size_t n;
    bool sweep;
    std::size_t effort::*counter;
    double ratio;     // at most, from n to 4n
    std::size_t per;  // at most, per unit of n
  } shapes[] = {
      // No row ever merges: no progress kept along the 2n long left sides,
      // where every row meets every one.
      {"many keys, progress", [](std::size_t n) { return gen::many_keys(n); },
       128, false, &effort::tracked, 1, 0},
      // The hub's rules read A with partners no row of the tree stores: a
      // sweep applies none of them to the rows turning distinguished in A.
      {"hub, applications", [](std::size_t n) { return gen::hub(n); }, 256,
       true, &effort::applied, 4.5, 2},
      {"hub, lookups", [](std::size_t n) { return gen::hub(n); }, 256, true,
       &effort::lookups, 4.5, 4},
      {"huge right side, merges",
       [](std::size_t n) { return gen::huge_rhs(n, 32); }, 256, false,
       &effort::merges, 4.5, 40},
      {"long left side, swept, lookups",
       [](std::size_t n) { return gen::long_left(n, 32); }, 64, true,
       &effort::lookups, 4.5, 2},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    std::size_t figure[2] = {};
    for (const std::size_t k : {0U, 1U}) {
      const std::size_t n = shape.n << (2 * k);
      const model m = read(shape.make(n));
      effort work;
      strategy how{.pass_work = 0};
      if (shape.sweep) {
        how.sweep_from = 0;
        how.sweep_after = 0;
      }
      EXPECT_EQ(decide(m, &work, how), plain(m));
      figure[k] = work.*shape.counter;
      EXPECT_LE(figure[k], shape.per * n) << "n = " << n;
    }
    EXPECT_LE(
        static_cast<double>(figure[1]),
        shape.ratio * static_cast<double>(std::max<std::size_t>(figure[0], 1)));
  }
}

// A few long or wide dependencies over a few hundred rows just above the
// size where every row is an array: plain passes settle them in a pass or
// two, as they do just below it. A tableau that fills up through many
// dependencies, or where few cells ever change, is left to the chase
// proper.
TEST(Engine, PlainPassesTakeLargerTableauxWhereAPassIsCheap) {
  const struct {
    const char* name;
    std::string text;
    bool passes;
  } cases[] = {
      {"huge right side, 8,250 columns", gen::huge_rhs(8250, 256), true},
      {"long left side, 8,200 names", gen::long_left(8200, 256), true},
      {"staircase of 8,200 steps", gen::staircase(8200, 256), true},
      {"fixpoint of 2,600 components", gen::fixpoint(2600), false},
      {"hub of 2,048 rows, few cells change", gen::hub(2048), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const model m = read(c.text);
    ASSERT_GT(m.rows.size() * m.names.size(), kDenseCells);
    effort work;
    EXPECT_EQ(decide(m, &work), decide(m, nullptr, {.pass_work = 0}));
    EXPECT_EQ(work.passes > 0, c.passes);
    if (c.passes) {
      EXPECT_LE(work.passes, 2U);
      EXPECT_EQ(work.merges, 0U);  // nothing left for the chase proper
    }
  }
}

// The same gate on small tableaux, through a strategy whose bound for dense
// rows lies below their cells: what passes over a larger tableau take
// and leave must not hang on the constant, and every verdict is the
// reference engine's whichever way the gate sends it, with checks after
// every step.
TEST(Engine, TheLargeTableauGateFollowsTheStrategysBound) {
  const struct {
    const char* name;
    std::string text;
    bool passes;
  } cases[] = {
      {"huge right side", gen::huge_rhs(40, 6), true},
      {"long left side", gen::long_left(40, 6), true},
      {"staircase", gen::staircase(40, 6), true},
      {"fixpoint", gen::fixpoint(60), false},
      {"blocks of 64 groups, few cells change", gen::blocks(512, 128, 64),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const model m = read(c.text);
    const std::size_t cells = m.rows.size() * m.names.size();
    const bool want = lossless(m);
    // Below the bound the passes take the tableau as any small one.
    effort below;
    EXPECT_EQ(decide(m, &below, {.dense_cells = cells, .check_every = 1}),
              want);
    EXPECT_GT(below.passes, 0U);
    // Above it the gate decides.
    effort above;
    EXPECT_EQ(decide(m, &above, {.dense_cells = 1, .check_every = 1}), want);
    EXPECT_EQ(above.passes > 0, c.passes);
  }
}

// The gates of a larger tableau, each reached on small inputs through the
// strategy: its bound on cells (kPassCells) and its share of cells the
// passes could fill (kPassFill). Blocks of G groups fill a G-th of their
// cells in one pass; the passes take them where G lies under the share, and
// leave them to the chase proper above it, with the same verdict.
TEST(Engine, TheGatesOfALargerTableauFollowTheStrategy) {
  const struct {
    const char* name;
    std::string text;
    std::size_t groups;  // 0: not blocks
    bool passes;         // at the default share
    std::size_t every;   // steps between checks of the state
  } cases[] = {
      {"long left side", gen::long_left(40, 6), 0, true, 1},
      {"staircase", gen::staircase(40, 6), 0, true, 1},
      {"huge right side", gen::huge_rhs(40, 6), 0, true, 1},
      {"blocks of 2 groups", gen::blocks(64, 16, 2), 2, true, 1},
      {"blocks of 16 groups", gen::blocks(256, 64, 16), 16, true, 1},
      {"blocks of 32 groups", gen::blocks(256, 128, 32), 32, false, 1},
      // A 23rd of the hub's cells may change (a tenth of 16 rows'), and the
      // passes took 2.9 times as long as the chase proper on 4,096 rows.
      // Checks after every step would take seconds here.
      {"hub of 256 rows", gen::hub(256), 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const model m = read(c.text);
    const std::size_t cells = m.rows.size() * m.names.size();
    const bool want = plain(m);
    auto passes = [&](strategy how) {
      how.dense_cells = 1;
      how.check_every = c.every;
      effort work;
      EXPECT_EQ(decide(m, &work, how), want);
      if (work.passes == 0) {
        EXPECT_GT(work.merges, 0U);  // the chase proper did the work
      }
      return work.passes > 0;
    };
    EXPECT_EQ(passes({}), c.passes);
    // Within the bound on cells, or above it.
    EXPECT_EQ(passes({.pass_cells = cells}), c.passes);
    EXPECT_FALSE(passes({.pass_cells = 0}));
    // A share below the groups' leaves blocks to the chase proper, one above
    // takes them in passes; no share at all takes whatever is cheap to pass.
    if (c.groups != 0) {
      EXPECT_FALSE(passes({.pass_fill = c.groups / 2}));
      EXPECT_TRUE(passes({.pass_fill = 2 * c.groups}));
    }
    EXPECT_TRUE(passes({.pass_fill = 0}));
  }
}

// At the defaults: a long left side over 1,024 rows passes 2^25 cells at
// 32,768 names, where passes settle it as they do below (the chase proper
// took 4.7 times as long and 3.6 times the memory there), and blocks of 16
// groups, where the passes fill a 16th of the cells in a pass.
TEST(Engine, PlainPassesTakeTheLargeTableauxTheyAreCheaperOn) {
  const struct {
    const char* name;
    std::string text;
    std::size_t above;  // cells
  } cases[] = {
      {"long left side", gen::long_left(32768, 1024), std::size_t{1} << 25},
      {"blocks of 16 groups", gen::blocks(8192, 1024, 16), kDenseCells},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const model m = read(c.text);
    ASSERT_GT(m.rows.size() * m.names.size(), c.above);
    effort work;
    const bool verdict = decide(m, &work);
    EXPECT_EQ(verdict, plain(m));
    EXPECT_GT(work.passes, 0U);
    EXPECT_LE(work.passes, 2U);
    EXPECT_EQ(work.merges, 0U);  // nothing left for the chase proper
  }
}

}  // namespace
