// The fast chase against the tableau: same verdict on every input.
#include "engine.h"

#include <gtest/gtest.h>

#include <string>

#include "gen.h"
#include "support.h"
#include "tableau.h"

namespace {

// The tableau's verdict.
bool reference(const std::string& text) {
  return lossless(read(text));
}

bool fast(const std::string& text) {
  return decide(read(text));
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
