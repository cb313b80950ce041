#include "preserve.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "problem.h"

namespace {

TEST(Prepare, NumbersAttributesAsTheTableauColumns) {
  const problem p{"Q,P", "Z,P->Y", "P,R"};
  const fdindex f = prepare(p.attrset, p.deps);
  EXPECT_EQ(f.attrs, (std::vector<std::string>{"P", "Q", "R", "Z", "Y"}));
  EXPECT_EQ(f.inside, 3U);
  EXPECT_EQ(f.attrs, build(p.attrset, p.comps, p.deps).attrs);
}

TEST(Closure, FollowsAChainWhateverTheOrderOfItsLinks) {
  // The chain A->B->C->D listed backwards, a two-name left side that needs
  // both, and a left side naming one attribute twice.
  const problem p{"A,B,C,D,E,F", "C->D", "B->C", "A->B", "A,D->E", "F,F->A"};
  const fdindex f = prepare(p.attrset, p.deps);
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
    EXPECT_EQ(named(f, closure(f, bits(f, c.start))), c.closed);
  }
}

TEST(Closure, CarriesImplicationsThroughNamesOutsideTheComponents) {
  const problem p{"P,Q", "Q->Z", "Z->P"};
  const fdindex f = prepare(p.attrset, p.deps);
  EXPECT_EQ(named(f, closure(f, bits(f, {"Q"}))), (names{"P", "Q", "Z"}));
}

struct preserve_case {
  const char* name;
  problem input;
  std::vector<kept> found;  // per dependency, in input order
};

TEST(Preserve, AnswersAsTheTextbooksDo) {
  const preserve_case cases[] = {
      {"3NF synthesis keeps each dependency in a component",
       {"A,B", "B,C", "C,D,E", "A,D", "A->B", "B->C", "C,D->E"},
       {{true, {}, {"A", "B", "C"}, {}},
        {true, {}, {"B", "C"}, {}},
        {true, {}, {"C", "D", "E"}, {}}}},
      // C->A lies in neither component; B,C gives B from C, and A,B then
      // gives A from B.
      {"a dependency kept through the closure of a second component",
       {"A,B", "B,C", "A->B", "B->C", "C->A"},
       {{true, {}, {"A", "B", "C"}, {}},
        {true, {}, {"A", "B", "C"}, {}},
        {true, {}, {"A", "B", "C"}, {}}}},
      {"a chain of components passes a dependency along",
       {"A,B", "B,C", "C,D", "A->B", "B->C", "C->D", "A->D"},
       {{true, {}, {"A", "B", "C", "D"}, {}},
        {true, {}, {"B", "C", "D"}, {}},
        {true, {}, {"C", "D"}, {}},
        {true, {}, {"A", "B", "C", "D"}, {}}}},
      {"a split with nothing in common loses the link",
       {"P,Q", "R,S", "P->R,S,R"},
       {{false, {}, {"P"}, {"R", "S"}}}},
      {"a trivial dependency over two components",
       {"P,Q", "R", "P,R->P"},
       {{true, {}, {"P", "R"}, {}}}},
      {"names in no component",
       {"P,Q", "Q,R", "Q->Z", "Z->P", "Y,Z->Y"},
       {{false, {"Z"}, {}, {}},
        {false, {"Z"}, {}, {}},
        {false, {"Y", "Z"}, {}, {}}}},
      {"no components", {"P->Q"}, {{false, {"P", "Q"}, {}, {}}}},
      {"no dependencies", {"P,Q", "Q,R"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = preserve(c.input.attrset, c.input.comps, c.input.deps);
    ASSERT_EQ(found.size(), c.found.size());
    for (std::size_t d = 0; d < found.size(); ++d) {
      SCOPED_TRACE(d);
      EXPECT_EQ(found[d].preserved, c.found[d].preserved);
      EXPECT_EQ(found[d].outside, c.found[d].outside);
      EXPECT_EQ(found[d].reached, c.found[d].reached);
      EXPECT_EQ(found[d].missing, c.found[d].missing);
    }
  }
}

// The classic trap of BCNF exercises: the join is lossless, yet A,B->C can no
// longer be checked on the components.
TEST(Preserve, LosslessBcnfDecompositionLosesADependency) {
  const problem p{"A,C", "B,C", "A,B->C", "C->B"};
  EXPECT_TRUE(lossless(p.attrset, p.comps, p.deps));
  const auto found = preserve(p.attrset, p.comps, p.deps);
  ASSERT_EQ(found.size(), 2U);
  EXPECT_EQ(found[0], (kept{false, {}, {"A", "B"}, {"C"}}));
  EXPECT_EQ(found[1], (kept{true, {}, {"B", "C"}, {}}));
}

}  // namespace
