#include "preserve.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
            (kept{false, columns_of(p, {"A", "B"}), columns_of(p, {"C"}), {}}));
  EXPECT_EQ(found[1], (kept{true, {}, {}, {}}));
}

}  // namespace
