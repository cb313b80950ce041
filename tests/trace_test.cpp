// The chase --explain shows against the pass-based chase it stands for: the
// same steps in the same order, cut at the first step after which a row is
// all distinguished.
#include "trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gen.h"
#include "reference.h"
#include "support.h"

namespace {

// The reference: the pass-based chase's steps, each with its pass, replayed
// on a fresh tableau and cut after the first one that completes a row (or
// before any, when a row is complete from the start).
struct expected {
  std::vector<std::pair<traced_step, std::vector<std::uint32_t>>> steps;
  std::size_t passes = 0;
  std::optional<std::size_t> winner;
  tab final;
};

expected reference(const model& m) {
  expected e;
  tab t = build(m);
  e.final = t;
  if ((e.winner = winner(t))) {
    return e;
  }
  const auto passes = chase(t, m);
  for (std::size_t p = 0; p < passes.size(); ++p) {
    e.passes = p + 1;
    for (const step& s : passes[p]) {
      std::vector<std::uint32_t> changed;
      for (std::size_t r = 0; r < e.final.rows.size(); ++r) {
        if (e.final.rows[r][s.col] == s.what.from) {
          changed.push_back(static_cast<std::uint32_t>(r));
        }
      }
      equate(e.final, s.col, s.i, s.j);
      e.steps.push_back({{p + 1, s, 0}, changed});
      if ((e.winner = winner(e.final))) {
        return e;
      }
    }
  }
  return e;
}

std::string differs(const model& m) {
  const expected want = reference(m);
  const trace got = follow(m);
  if (got.winner != want.winner) {
    return "another winner";
  }
  if (got.passes != want.passes) {
    return "another number of passes";
  }
  if (got.steps.size() != want.steps.size()) {
    return "another number of steps";
  }
  for (std::size_t k = 0; k < got.steps.size(); ++k) {
    const traced_step& a = got.steps[k];
    const traced_step& b = want.steps[k].first;
    const std::span<const std::uint32_t> changed(got.changed.data() + a.at,
                                                 a.what.what.cells);
    if (a.pass != b.pass || a.what.dep != b.what.dep || a.what.i != b.what.i ||
        a.what.j != b.what.j || a.what.col != b.what.col ||
        a.what.what.from != b.what.what.from ||
        a.what.what.to != b.what.what.to ||
        a.what.what.cells != b.what.what.cells ||
        !std::ranges::equal(changed, want.steps[k].second)) {
      return "step " + std::to_string(k + 1) + " differs";
    }
  }
  for (std::size_t r = 0; r < want.final.rows.size(); ++r) {
    for (std::size_t c = 0; c < want.final.attrs.size(); ++c) {
      if (got.cells.at(r, c) != want.final.rows[r][c]) {
        return "another final tableau";
      }
    }
  }
  return "";
}

TEST(Follow, TakesThePassBasedStepsAndStopsAtTheFirstWin) {
  for (unsigned seed = 0; seed < 6000; ++seed) {
    const std::string text =
        seed % 2 == 0
            ? gen::tiny(seed)
            : gen::random(2 + seed % 9, 3 + seed % 6, 1 + seed % 11, seed, 3);
    const model m = read(text);
    const std::string what = differs(m);
    EXPECT_EQ(what, "") << "seed " << seed << ":\n" << text;
    if (!what.empty()) {
      return;
    }
  }
}

TEST(Follow, StopsAtTheFirstWin) {
  const struct {
    std::vector<std::string_view> input;
    std::size_t steps, passes, winner;
  } cases[] = {
      // Row 1 holds every column from the start: no step at all.
      {{"A,B", "A", "A->B"}, 0, 0, 0},
      // Row 2 does, and it is named, not row 1.
      {{"P", "P,Q", "P->Q"}, 0, 0, 1},
      // Row 2 is complete after the first step; P->R is never taken.
      {{"P,Q", "P,R", "P->Q", "P->R"}, 1, 1, 1},
      // The same in the second pass, after three steps of the first.
      {{"A,B", "B,C", "C,D", "C->D", "B->C", "A->B"}, 3, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    const trace t = follow(problem(c.input));
    EXPECT_EQ(t.steps.size(), c.steps);
    EXPECT_EQ(t.passes, c.passes);
    EXPECT_EQ(t.winner, c.winner);
  }
}

// Out of budget, the chase keeps whole steps: the first ones of the chase
// run to its end, no winner, and the cells as those steps left them. With
// budget enough, it is the whole chase.
TEST(Follow, OutOfBudgetKeepsTheFirstStepsWhole) {
  for (unsigned seed = 0; seed < 300; ++seed) {
    const std::string text =
        gen::random(2 + seed % 9, 3 + seed % 6, 1 + seed % 11, seed, 3);
    SCOPED_TRACE(text);
    const model m = read(text);
    const trace whole = follow(m);
    for (std::size_t work = 0;; work = work * 2 + 1) {
      const trace t = follow(m, work);
      if (t.finished) {
        EXPECT_EQ(t.steps.size(), whole.steps.size());
        EXPECT_EQ(t.winner, whole.winner);
        EXPECT_EQ(t.passes, whole.passes);
        break;
      }
      EXPECT_FALSE(t.winner.has_value());
      ASSERT_LE(t.steps.size(), whole.steps.size());
      // Replaying the steps kept on the initial tableau gives its cells.
      tab replayed = build(m);
      for (std::size_t k = 0; k < t.steps.size(); ++k) {
        const traced_step& a = t.steps[k];
        const traced_step& b = whole.steps[k];
        ASSERT_TRUE(a.pass == b.pass && a.what.dep == b.what.dep &&
                    a.what.i == b.what.i && a.what.j == b.what.j &&
                    a.what.col == b.what.col &&
                    a.what.what.from == b.what.what.from &&
                    a.what.what.to == b.what.what.to &&
                    a.what.what.cells == b.what.what.cells)
            << "step " << k + 1 << " with " << work << " units";
        equate(replayed, a.what.col, a.what.i, a.what.j);
      }
      for (std::size_t r = 0; r < replayed.rows.size(); ++r) {
        for (std::size_t c = 0; c < replayed.attrs.size(); ++c) {
          ASSERT_EQ(t.cells.at(r, c), replayed.rows[r][c]);
        }
      }
    }
  }
}

// The work is linear in the steps: a star of n components, whose chase takes
// about n steps per dependency, stops within its budget whatever n is.
TEST(Follow, ABudgetBoundsTheStepsOfAQuadraticChase) {
  for (const std::size_t n : {std::size_t{300}, std::size_t{1200}}) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
      text += "K,A" + std::to_string(i) + "\n";
    }
    for (std::size_t i = 0; i < n; ++i) {
      text += "K->A" + std::to_string(i) + "\n";
    }
    const trace t = follow(read(text), 20000);
    EXPECT_FALSE(t.finished);
    EXPECT_GT(t.steps.size(), 2000U);
    EXPECT_LE(t.steps.size(), 20000U);
  }
}

// The work a chase takes, unit by unit, at the budget's exact edge: it
// finishes with that many units and not with one fewer. Filing a
// dependency costs its rows distinguished on the first left column, a run
// its rows that joined, each group its rows that joined and one, each right
// column its pairs, and each equate 1 + (rows moved + 1) * (2 * dependencies
// reading the column + 1), a row's own symbol held by it alone moving one.
TEST(Follow, TakesItsWorkToTheUnit) {
  const struct {
    std::vector<std::string_view> input;
    std::size_t work;
  } cases[] = {
      // P->Q: filed 2, run 2, one group of 2 rows 3, one pair 1, and row
      // 2's own Q moved, no dependency reading Q: 1 + 2 * 1 = 3.
      {{"P,Q", "P,R", "P->Q"}, 11},
      // A->C: 2 + 2 + 3 + 1, then row 1's own C moved, C->D reading C:
      // 1 + 2 * 3 = 7. C->D: filed 3, run 4 (row 1 joined when it moved
      // and again when filed), one group of 3 rows 4, two pairs 2; row 2's
      // own D moved into row 1's, 1 + 2 * 1 = 3, then row 1's, now held by
      // two rows, to the distinguished one, 1 + 3 * 1 = 4.
      {{"A,B", "A,C", "C,D", "A->C", "C->D"}, 15 + 4 + 3 + 4 + 2 + 3 + 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    const model m = problem(c.input);
    std::size_t least = 0;
    while (!follow(m, least).finished) {
      ++least;
    }
    EXPECT_EQ(least, c.work);
    EXPECT_TRUE(follow(m, c.work).finished);
    EXPECT_TRUE(follow(m, c.work).winner.has_value());
    EXPECT_FALSE(c.work > 0 && follow(m, c.work - 1).finished);
  }
}

}  // namespace
