#include "input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pieces = std::vector<std::string_view>;

TEST(Trim, DropsBlanksAndTabsOnly) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"", ""},
      {" \t  \t", ""},
      {" \tP Q\t ", "P Q"},  // inner blanks belong to the name
      {"P\r", "P\r"},        // a carriage return is not a blank
      {"\vP\n", "\vP\n"},
      {"P", "P"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(trim(c.in), c.out);
  }
}

TEST(Trim, OnlyBlankAndTabOfAllBytesAreTrimmed) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const bool blank = b == ' ' || b == '\t';
    EXPECT_EQ(trim(one).empty(), blank) << "byte " << b;
  }
}

TEST(Explode, SplitsAndTrimsEveryPiece) {
  const struct {
    std::string_view in, delim;
    pieces out;
  } cases[] = {
      {"P,Q", ",", {"P", "Q"}},
      {"", ",", {""}},
      {"P,", ",", {"P", ""}},
      {",P", ",", {"", "P"}},
      {"P,,Q", ",", {"P", "", "Q"}},
      {" P ,\tQ R ", ",", {"P", "Q R"}},
      {"P->Q->R", "->", {"P", "Q", "R"}},
      {"P-->Q", "->", {"P-", "Q"}},
      {"P->", "->", {"P", ""}},
      {"->->", "->", {"", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(explode(c.in, c.delim), c.out);
  }
}

TEST(Classify, SortsLinesIntoComponentsAndDependencies) {
  const struct {
    std::string_view line;
    std::vector<names> comps;
    std::vector<dep> deps;
  } cases[] = {
      {"P,Q,R", {{"P", "Q", "R"}}, {}},
      {"P, Q -> R", {}, {{{"P", "Q"}, {"R"}}}},
      {"P,Q->R,S", {}, {{{"P", "Q"}, {"R", "S"}}}},
      {"->R", {}, {{{""}, {"R"}}}},
      {"P->", {}, {{{"P"}, {""}}}},
      {"P->Q->R", {}, {{{"P"}, {"Q"}}}},
      {"P-Q>R", {{"P-Q>R"}}, {}},  // near miss: no arrow
      {"P - > Q", {{"P - > Q"}}, {}},
      {"   ", {{""}}, {}},  // blanks only: one empty name
      {"P,P,", {{"P", "P", ""}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    attrs_t attrset;
    std::vector<names> comps;
    std::vector<dep> deps;
    classify(c.line, attrset, comps, deps);
    EXPECT_EQ(comps, c.comps);
    EXPECT_EQ(deps, c.deps);
    attrs_t expected;
    for (const names& comp : c.comps) {
      expected.insert(comp.begin(), comp.end());
    }
    EXPECT_EQ(attrset, expected);  // dependencies add no attribute
  }
}

TEST(Classify, UniverseIsOrderedByUnsignedBytes) {
  attrs_t attrset;
  std::vector<names> comps;
  std::vector<dep> deps;
  classify("b,\xE9x,B,z,,ab,a", attrset, comps, deps);
  const std::vector<std::string> order(attrset.begin(), attrset.end());
  EXPECT_EQ(order,
            (std::vector<std::string>{"", "B", "a", "ab", "b", "z", "\xE9x"}));
}

}  // namespace
