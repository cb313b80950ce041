/*
 * Checks the tableau on inputs small enough to work out by hand: how its cells are first filled,
 * what one merge renames, when a row counts as complete, and where the whole chase ends. Rows are
 * numbered from 0 in the order of the components, and columns by name, component names first.
 * equate() and chase() change the tableau in place, so the order of calls and checks matters.
 */
#include "tableau.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference.h"
#include "support.h"

namespace {

TEST(Build, MarksEachComponentsAttributesDistinguished) {
  const model p = problem({"P,Q", "Q,R", "Q,Q", "Q,R"});
  const tab t = build(p);
  EXPECT_EQ(t.attrs, (std::vector<std::string>{"P", "Q", "R"}));
  // Identical components still get symbols of their own.
  EXPECT_EQ(dump(t), "a a b0 | b1 a a | b2 a b2 | b3 a a");
  EXPECT_EQ(t.rows[1][0], (item{item_kind::own, 1, 0}));
  EXPECT_EQ(t.rows[0][1], (item{item_kind::distinguished, -1, 1}));
}

TEST(Build, NoComponentsGiveNoRows) {
  const model p = problem({"P->Q"});
  const tab t = build(p);
  EXPECT_TRUE(t.rows.empty());
  EXPECT_FALSE(finish(t));
}

TEST(Build, DependencyNamesOutsideTheComponentsGetColumnsOfTheirOwn) {
  const model p = problem({"P,Q", "Z->Y", "Q->Z,P", "Q,R", "Y->Z"});
  // R is first read after Z and Y yet takes column 2, since the names in components come before
  // the outside ones.
  EXPECT_EQ(names_of(p, p.outside), (names{"Z", "Y"}));
  const tab t = build(p);
  EXPECT_EQ(t.attrs, (std::vector<std::string>{"P", "Q", "R", "Z", "Y"}));
  EXPECT_EQ(t.inside, 3U);
  EXPECT_EQ(dump(t), "a a b0 b0 b0 | b1 a a b1 b1");
}

// The tableau starts as "a b0 b0 | b1 a b1 | b2 b2 a". A merge stays within its column: row 2's b2
// in Q survives the first call, though its b2 in P becomes b1.
TEST(Equate, RenamesTheLosingSymbolInEveryCellOfTheColumn) {
  const model p = problem({"P", "Q", "R"});
  tab t = build(p);
  // Rows 1 and 2 in column P: both non-distinguished, the earlier one wins.
  merge m = equate(t, 0, 1, 2);
  EXPECT_EQ(m.cells, 1U);
  EXPECT_EQ(dump(t), "a b0 b0 | b1 a b1 | b1 b2 a");
  // Row 0's distinguished P replaces b1 everywhere, also in row 2.
  m = equate(t, 0, 0, 2);
  EXPECT_EQ(m.from, (item{item_kind::own, 1, 0}));
  EXPECT_EQ(m.to, (item{item_kind::distinguished, -1, 0}));
  EXPECT_EQ(m.cells, 2U);
  EXPECT_EQ(dump(t), "a b0 b0 | a a b1 | a b2 a");
  EXPECT_EQ(equate(t, 0, 1, 2).cells, 0U);
}

TEST(Finish, IgnoresColumnsOutsideTheComponents) {
  const model p = problem({"P,Q", "P->Z"});
  const tab t = build(p);
  EXPECT_EQ(dump(t), "a a b0");
  // Z's cell is still b0, but only the first `inside` columns, here P and Q, decide.
  EXPECT_TRUE(finish(t));
}

struct chase_case {
  const char* name;
  std::vector<std::string_view> input;
  std::string tableau;  // after the chase
  bool verdict;
  // In these cases a lossy chase that made steps also counts the last pass, which changes nothing;
  // a lossless one counts up to the pass that completes a row, and at least one.
  std::size_t passes;
};

// Of two own symbols the one held by the earlier row of the pair wins, not the lower number. In
// "four rows", P->R first gives row 2 the b0 of row 0; Q->R then pairs rows 1 and 2, and b1
// replaces b0 in rows 0 and 2.
TEST(Chase, EndsWithTheTextbookTableauAndVerdict) {
  const chase_case cases[] = {
      {"no components", {"P->Q"}, "", false, 1},
      {"one component holds all",
       {"P,Q", "Q", "P,Q,R", "R"},
       "a a b0 | b1 a b1 | a a a | b3 b3 a",
       true,
       1},
      {"no dependencies", {"P,Q", "Q,R"}, "a a b0 | b1 a a", false, 1},
      {"earlier row gives", {"P,Q", "P,R", "P->Q"}, "a a b0 | a a a", true, 1},
      {"later row gives", {"P,Q", "P,R", "P->R"}, "a a a | a b1 a", true, 1},
      {"left side never agrees",
       {"P,Q", "Q,R", "P->Q"},
       "a a b0 | b1 a a",
       false,
       1},
      {"right dependency", {"P,Q", "Q,R", "Q->R"}, "a a a | b1 a a", true, 1},
      {"chain in reverse takes two passes",
       {"P,Q", "Q,R", "R,S", "R->S", "Q->R", "P->Q"},
       "a a a a | b1 a a a | b2 b2 a a",
       true,
       2},
      {"both non-distinguished: earlier row's symbol",
       {"P,Q", "P,R", "S", "P->S"},
       "a a b0 b0 | a b1 a b0 | b2 b2 b2 a",
       false,
       2},
      // The renaming rule: rows 0 to 2 end with one symbol in column R.
      {"four rows",
       {"P", "Q", "P,Q", "R", "P->R", "Q->R"},
       "a b0 b1 | b1 a b1 | a a b1 | b3 b3 a",
       false,
       2},
      {"multi-name left side enabled by an earlier step",
       {"A,B", "A,C", "B,C,D", "B,C->D", "A->C"},
       "a a a a | a b1 a b1 | b2 a a a",
       true,
       2},
      {"trivial and repeated dependencies",
       {"P,Q", "P,R", "P->P", "Q->Q,Q"},
       "a a b0 | a b1 a",
       false,
       1},
      {"blanks only: one empty name", {"  "}, "a", true, 1},
      // Dependencies over names in no component: the exact answer for the
      // wider schema, not column 0.
      {"outside name decides nothing",
       {"P,Q", "Q,R", "Q->Z"},
       "a a b0 b0 | b1 a a b0",
       false,
       2},
      {"outside name carries an implication",
       {"P,Q", "Q,R", "Z->P", "Q->Z"},
       "a a b0 b0 | a a a b0",
       true,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const model m = problem(c.input);
    tab t = build(m);
    const auto passes = chase(t, m);
    EXPECT_EQ(dump(t), c.tableau);
    EXPECT_EQ(finish(t), c.verdict);
    EXPECT_EQ(passes.size(), c.passes);
    EXPECT_EQ(lossless(m), c.verdict);
  }
}

// Copying the surviving symbol into one cell only is not the chase: it called
// this decomposition lossy. Renaming every occurrence finds row C,D all
// distinguished.
TEST(Chase, RenamingEveryOccurrenceFindsTheLosslessRow) {
  const model p =
      problem({"B", "A", "C,D", "B,C", "A,D", "A->B", "C->A", "B->A", "D->B"});
  tab t = build(p);
  chase(t, p);
  EXPECT_TRUE(finish(t));
  // Row 2 is "C,D". In the first pass B->A pairs rows 0 and 3, and row 2, which by then shares row
  // 3's symbol in A, is renamed too; so A->B can pair it with row 0 in the second pass.
  const auto& row = t.rows[2];
  for (std::size_t c = 0; c < t.inside; ++c) {
    EXPECT_EQ(row[c].kind, item_kind::distinguished) << "column " << t.attrs[c];
  }
  EXPECT_TRUE(lossless(p));
}

// Copying into one cell only made the fourth row swap between two states
// forever; with renaming the chase stops.
TEST(Chase, EndsOnTheInputThatCycledUnderCellCopying) {
  const model p = problem(
      {"P,Q,R", "U", "V", "U,V", "Q->R", "V->Q", "P->Q", "U->P", "R->P"});
  tab t = build(p);
  const auto passes = chase(t, p);
  EXPECT_FALSE(finish(t));
  // The chase ended because a whole pass made no step, not because a row was completed.
  EXPECT_TRUE(passes.back().empty());
  EXPECT_FALSE(lossless(p));
}

TEST(Chase, StepsSayWhatChanged) {
  const model p = problem({"P,Q", "P,R", "S", "P->S", "P->Q"});
  tab t = build(p);
  const auto passes = chase(t, p);
  // ASSERT rather than EXPECT: a shorter result must stop the test before passes[0][1] is read.
  ASSERT_EQ(passes.size(), 2U);
  ASSERT_EQ(passes[0].size(), 2U);
  const step& s = passes[0][1];
  // Dependencies count from 0, so 1 is P->Q. It merges column Q of rows 0 and 1, where row 1's own
  // symbol gives way.
  EXPECT_EQ(s.dep, 1U);
  EXPECT_EQ(s.i, 0U);
  EXPECT_EQ(s.j, 1U);
  EXPECT_EQ(s.col, 1U);
  EXPECT_EQ(s.what.from, (item{item_kind::own, 1, 1}));
  EXPECT_EQ(s.what.to, (item{item_kind::distinguished, -1, 1}));
  EXPECT_EQ(s.what.cells, 1U);
}

}  // namespace
