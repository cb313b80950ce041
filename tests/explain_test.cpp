// The pieces of the --explain text; whole explanations are checked end to end
// against tests/data/*.explain.
#include "explain.h"

#include <gtest/gtest.h>

#include <string>

#include "support.h"

namespace {

TEST(Spelled, JoinsTheTrimmedNamesAsWritten) {
  const struct {
    std::string_view line, spelled;
  } cases[] = {
      {"P->Q", "P->Q"},
      {" P , Q\t->  R ", "P,Q->R"},
      {"A,B->C,D", "A,B->C,D"},
      {"->R", "\"\"->R"},  // the empty name shows as ""
      {"P->", "P->\"\""},
      {"P->Q->R", "P->Q"},  // what follows a second arrow is not read
      {"A B,A->C", "A B,A->C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    const model m = problem({c.line});
    ASSERT_EQ(m.deps.size(), 1U);
    EXPECT_EQ(spelled(explained(m).dependencies[0]), c.spelled);
  }
}

std::string shown(const tab& t, const item& x) {
  return notation(x, t.rows.size(), t.attrs.size());
}

TEST(Notation, NumbersRowsAndColumnsFromOne) {
  const model p = problem({"P,Q", "Q,R"});
  const tab t = build(p);
  EXPECT_EQ(shown(t, t.rows[0][0]), "a1");
  EXPECT_EQ(shown(t, t.rows[0][2]), "b13");
  EXPECT_EQ(shown(t, t.rows[1][0]), "b21");
  EXPECT_EQ(shown(t, t.rows[1][2]), "a3");
}

TEST(Notation, ADotPartsRowAndColumnFromTenRowsOrColumnsOn) {
  const model rows =
      problem({"P", "P", "P", "P", "P", "P", "P", "P", "P", "P,Q"});
  const tab tall = build(rows);
  EXPECT_EQ(shown(tall, tall.rows[0][1]), "b1.2");
  EXPECT_EQ(shown(tall, tall.rows[9][1]), "a2");

  const model cols = problem({"A,B,C,D,E,F,G,H,I", "J"});
  const tab wide = build(cols);
  EXPECT_EQ(shown(wide, wide.rows[0][9]), "b1.10");
  EXPECT_EQ(shown(wide, wide.rows[1][0]), "b2.1");

  const model nine = problem({"A,B,C,D,E,F,G,H", "I"});
  const tab narrow = build(nine);
  EXPECT_EQ(shown(narrow, narrow.rows[1][0]), "b21");
}

TEST(Explanation, WithoutComponentsThereIsNoTableauToChase) {
  const model p = problem({"P->Q"});
  EXPECT_EQ(explain(p),
            "components: none, so the tableau has no rows.\n"
            "\n"
            "verdict: not lossless.\n"
            "Without rows, no row can become all distinguished.\n"
            "\n"
            "dependency preservation:\n"
            "  P->Q: not preserved: no component holds Q, so nothing can "
            "reach it\n"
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
  const model cases[] = {
      problem({"  "}),
      problem({"P,", "Q"}),
      problem({"LONG,Q", "Q,R", "Q->Z", "R->LONG"}),
      problem({"P,Q", "Q,R", "Z->LONG_OUTSIDE_NAME"}),
  };
  for (const model& p : cases) {
    const std::string text = explain(p);
    SCOPED_TRACE(text);
    EXPECT_EQ(text.find(" \n"), std::string::npos);
  }
}

}  // namespace
