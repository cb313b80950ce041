// The count of an exercise's correct answers (analysis_answers.h) against
// the tests' own brute force (support/answers_reference.h), on schemas
// worked by hand and on random ones of up to six names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "analysis_answers.h"
#include "input.h"
#include "support/answers_reference.h"

namespace {

namespace ref = reference_answers;

// The input text of the `n` names A, B, ... and the dependencies `f`.
std::string text_of(std::size_t n, const std::vector<ref::fd>& f) {
  const auto list = [](ref::names s) {
    std::string out;
    for (std::size_t k = 0; k < 26; ++k) {
      if (((s >> k) & 1U) != 0) {
        if (!out.empty()) {
          out.push_back(',');
        }
        out.push_back(static_cast<char>('A' + k));
      }
    }
    return out;
  };
  std::string out = list((ref::names{1} << n) - 1) + "\n";
  for (const auto& [l, r] : f) {
    out += list(l) + "->" + list(r) + "\n";
  }
  return out;
}

answer_count expected(std::size_t found) {
  return found >= kAnswerCap ? answer_count{kAnswerCap, true}
                             : answer_count{found, false};
}

struct hand_case {
  const char* text;
  std::size_t bcnf;
  std::size_t synthesis;
};

TEST(Answers, CountsTheAnswersOfSchemasWorkedByHand) {
  const hand_case cases[] = {
      // In BCNF already: the schema itself, and its synthesis.
      {"A,B,C\nA->B,C\n", 1, 1},
      // No dependency: R is its own only answer.
      {"A,B\nA->A\n", 1, 1},
      // A and B determine each other: split on either, AB with AC or BC;
      // the synthesis's AB holds no key, and either key AC or BC is added.
      {"A,B,C\nA->B\nB->A\n", 2, 2},
      // Every order of splits gives AB, AD and BC.
      {"A,B,C,D\nA->B\nB->C\n", 1, 1},
      // Split on A or on B: ABC with AD or BD. Two minimal covers, one
      // synthesis ABC, but either key AD or BD added.
      {"A,B,C,D\nA->B\nB->A\nA->C\nB->C\n", 2, 2},
      // AB->C, C->B: the one split BC, AC; the synthesis keeps R whole.
      {"A,B,C\nA,B->C\nC->B\n", 1, 1},
  };
  for (const hand_case& c : cases) {
    const model m = read(c.text);
    EXPECT_EQ(bcnf_answers(m), expected(c.bcnf)) << c.text;
    EXPECT_EQ(synthesis_answers(m), expected(c.synthesis)) << c.text;
    EXPECT_EQ(answers_for(m, normal_form::boyce_codd), bcnf_answers(m));
    EXPECT_EQ(answers_for(m, normal_form::third), synthesis_answers(m));
  }
}

TEST(Answers, AgreesWithTheBruteForceOnRandomSchemas) {
  std::mt19937 rng(38);
  std::size_t several_splits = 0;
  std::size_t several_covers = 0;
  for (int round = 0; round < 400; ++round) {
    const std::size_t n = 2 + rng() % 5;
    const std::size_t count = 1 + rng() % 6;
    std::vector<ref::fd> f;
    for (std::size_t k = 0; k < count; ++k) {
      ref::names l = 0;
      for (std::size_t w = 1 + rng() % 2; w > 0; --w) {
        l |= ref::names{1} << (rng() % n);
      }
      ref::names r = ref::names{1} << (rng() % n);
      if (rng() % 4 == 0) {
        r |= ref::names{1} << (rng() % n);
      }
      f.emplace_back(l, r);
    }
    const std::string text = text_of(n, f);
    const model m = read(text);
    const std::size_t bcnf = ref::bcnf(n, f).size();
    const std::size_t synthesis = ref::synthesis(n, f).size();
    EXPECT_EQ(bcnf_answers(m), expected(bcnf)) << text;
    EXPECT_EQ(synthesis_answers(m), expected(synthesis)) << text;
    several_splits += bcnf > 1 ? 1 : 0;
    several_covers += synthesis > 1 ? 1 : 0;
  }
  // The draws reach schemas with several answers, not only unique ones.
  EXPECT_GT(several_splits, 20U);
  EXPECT_GT(several_covers, 20U);
}

TEST(Answers, StopsAtTheCapAndPastTheNamesItCounts) {
  // Pairs of names that determine each other, each pair split either way:
  // 2^6 BCNF decompositions, past the cap.
  std::string text = "A,B,C,D,E,F,G,H,I,J,K,L\n";
  for (const char* pair : {"AB", "CD", "EF", "GH", "IJ", "KL"}) {
    text += std::string{pair[0], '-', '>', pair[1], '\n'};
    text += std::string{pair[1], '-', '>', pair[0], '\n'};
  }
  const model m = read(text);
  EXPECT_EQ(bcnf_answers(m), (answer_count{kAnswerCap, true}));
  std::string wide;
  for (std::size_t k = 0; k <= kMostCountedNames; ++k) {
    if (k > 0) {
      wide.push_back(',');
    }
    wide.push_back(static_cast<char>('A' + k));
  }
  const model past = read(wide + "\nA->B\n");
  EXPECT_FALSE(bcnf_answers(past).has_value());
  EXPECT_FALSE(synthesis_answers(past).has_value());
}

}  // namespace
