// The fast chase against the tableau: same verdict on every input.
#include "engine.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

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
// work allowed, the passes stop early and hand their classes over. Each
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
      {"many dependencies", gen::many_deps(300)},
      {"outside names", gen::outside_deps(200)},
      {"reverse chain", gen::chain(12)},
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
TEST(Engine, SweepsTakeOverTheLookupsOfAFillingTableau) {
  for (const std::size_t n : {300U, 1200U}) {
    SCOPED_TRACE(n);
    const model m = read(gen::fixpoint(n));
    effort alone;
    effort swept;
    const bool verdict = decide(m, &alone, {.pass_work = 0});
    EXPECT_EQ(decide(m, &swept, {.pass_work = 0, .sweep_from = 0}), verdict);
    EXPECT_EQ(alone.sweeps, 0U);
    EXPECT_GT(swept.sweeps, 0U);
    EXPECT_LT(4 * swept.lookups, alone.lookups);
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

}  // namespace
