// The pieces of the --explain text; whole explanations are checked end to end
// against tests/data/*.explain.
#include "explain.h"

#include <gtest/gtest.h>

#include <string>

#include "problem.h"

namespace {

TEST(Spelled, JoinsTheTrimmedNamesAsWritten) {
  const struct {
    std::string_view line, spelled;
  } cases[] = {
      {"P->Q", "P->Q"},
      {" P , Q\t->  R ", "P,Q->R"},
      {"A,B->C,D", "A,B->C,D"},
      {"->R", "->R"},
      {"P->", "P->"},
      {"P->Q->R", "P->Q"},  // what follows a second arrow is not read
      {"A B,A->C", "A B,A->C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    const problem p{c.line};
    ASSERT_EQ(p.deps.size(), 1U);
    EXPECT_EQ(spelled(p.deps[0]), c.spelled);
  }
}

TEST(Symbol, NumbersRowsAndColumnsFromOne) {
  const problem p{"P,Q", "Q,R"};
  const tab t = build(p.attrset, p.comps, p.deps);
  EXPECT_EQ(symbol(t.rows[0][0], t), "a1");
  EXPECT_EQ(symbol(t.rows[0][2], t), "b13");
  EXPECT_EQ(symbol(t.rows[1][0], t), "b21");
  EXPECT_EQ(symbol(t.rows[1][2], t), "a3");
}

TEST(Symbol, ADotPartsRowAndColumnFromTenRowsOrColumnsOn) {
  const problem rows{"P", "P", "P", "P", "P", "P", "P", "P", "P", "P,Q"};
  const tab tall = build(rows.attrset, rows.comps, rows.deps);
  EXPECT_EQ(symbol(tall.rows[0][1], tall), "b1.2");
  EXPECT_EQ(symbol(tall.rows[9][1], tall), "a2");

  const problem cols{"A,B,C,D,E,F,G,H,I", "J"};
  const tab wide = build(cols.attrset, cols.comps, cols.deps);
  EXPECT_EQ(symbol(wide.rows[0][9], wide), "b1.10");
  EXPECT_EQ(symbol(wide.rows[1][0], wide), "b2.1");

  const problem nine{"A,B,C,D,E,F,G,H", "I"};
  const tab narrow = build(nine.attrset, nine.comps, nine.deps);
  EXPECT_EQ(symbol(narrow.rows[1][0], narrow), "b21");
}

TEST(Explanation, WithoutComponentsThereIsNoTableauToChase) {
  const problem p{"P->Q"};
  EXPECT_EQ(explain(p.attrset, p.comps, p.deps),
            "components: none, so the tableau has no rows.\n"
            "\n"
            "verdict: not lossless.\n"
            "Without rows, no row can become all distinguished.\n"
            "\n"
            "dependency preservation:\n"
            "  P->Q: not preserved: P,Q are in no component\n"
            "The dependency is not preserved.\n");
}

TEST(Summary, CountsTheDependenciesNotPreserved) {
  const struct {
    std::size_t lost, total;
    std::string_view line;
  } cases[] = {
      {0, 0, "No dependencies, so nothing to preserve.\n"},
      {0, 1, "The dependency is preserved.\n"},
      {1, 1, "The dependency is not preserved.\n"},
      {0, 3, "All 3 dependencies are preserved.\n"},
      {1, 3, "1 of 3 dependencies is not preserved.\n"},
      {2, 3, "2 of 3 dependencies are not preserved.\n"},
      {3, 3, "None of the 3 dependencies is preserved.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(summary(c.lost, c.total), c.line);
  }
}

// Padding never trails: not after an empty name, a short last column or an
// outside column.
TEST(Explanation, NoLineEndsInABlank) {
  const problem cases[] = {
      {"  "},
      {"P,", "Q"},
      {"LONG,Q", "Q,R", "Q->Z", "R->LONG"},
      {"P,Q", "Q,R", "Z->LONG_OUTSIDE_NAME"},
  };
  for (const auto& p : cases) {
    const std::string text = explain(p.attrset, p.comps, p.deps);
    SCOPED_TRACE(text);
    EXPECT_EQ(text.find(" \n"), std::string::npos);
  }
}

}  // namespace
