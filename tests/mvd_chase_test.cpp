// Multivalued dependencies: reading "->>" under --mvd, the chase with both
// kinds of dependency against textbook cases and against the reference chase,
// its budget, and the program's behaviour with and without the option.
#include "mvd_chase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "basis.h"
#include "diagnose.h"
#include "engine.h"
#include "explain.h"
#include "explanation.h"
#include "gen.h"
#include "input.h"
#include "json.h"
#include "preserve.h"
#include "reference_mvd.h"
#include "run.h"

namespace {

const std::string kBin = LOSSLESS_BIN;

mvd_verdict verdict_of(const std::string& text, mvd_budget budget = {}) {
  return chase_mvd(read(text, true), budget).verdict;
}

constexpr mvd_verdict kLossless = mvd_verdict::lossless;
constexpr mvd_verdict kLossy = mvd_verdict::lossy;

TEST(MvdInput, ReadsArrowWithAngleAsMultivaluedOnlyWhenAsked) {
  const std::string text = "A,B\nA,C\nA ->> B, C\nB->C\nA->>Z\n";
  const model plain = read(text);
  EXPECT_TRUE(plain.mvds.empty());
  ASSERT_EQ(plain.deps.size(), 3U);
  EXPECT_EQ(plain.names[plain.of(plain.deps[0].rhs)[0]], "> B");

  const model m = read(text, true);
  ASSERT_EQ(m.mvds.size(), 2U);
  ASSERT_EQ(m.deps.size(), 1U);
  EXPECT_EQ(m.deps[0].line, 4U);
  EXPECT_EQ(m.mvds[0].line, 3U);
  const auto rhs = m.of(m.mvds[0].rhs);
  ASSERT_EQ(rhs.size(), 2U);
  EXPECT_EQ(m.names[rhs[0]], "B");
  EXPECT_EQ(m.names[rhs[1]], "C");
  // A name only a multivalued dependency uses gets a column after the
  // components' names, as for functional ones.
  ASSERT_EQ(m.outside.size(), 1U);
  EXPECT_EQ(m.names[m.outside[0]], "Z");
  EXPECT_EQ(m.order.size(), 4U);
}

TEST(MvdInput, NamesOutsideComponentsKeepLineOrderAcrossBothKinds) {
  const model m = read("P,Q\nQ->>Y\nQ->X\nX->>W\n", true);
  std::vector<std::string_view> outside;
  for (const attr a : m.outside) {
    outside.push_back(m.names[a]);
  }
  EXPECT_EQ(outside, (std::vector<std::string_view>{"Y", "X", "W"}));
}

// Hand-worked cases. R is the union of the components.
TEST(MvdChase, DecidesTextbookCases) {
  const struct {
    const char* why;
    std::string text;
    mvd_verdict want;
  } cases[] = {
      {"A->>B splits ABC into AB and AC", "A,B\nA,C\nA->>B\n", kLossless},
      {"the same split with no dependency", "A,B\nA,C\n", kLossy},
      {"an FD A->B does it too", "A,B\nA,C\nA->B\n", kLossless},
      {"B->>C says nothing about a split on A", "A,B\nA,C\nB->>C\n", kLossy},
      {"complementation: A->>CD gives A->>B", "A,B\nA,C,D\nA->>C,D\n",
       kLossless},
      {"course/teacher/book split on course",
       "course,teacher\ncourse,book\ncourse->>teacher\n", kLossless},
      {"course/teacher/book split on teacher",
       "course,teacher\nteacher,book\ncourse->>teacher\n", kLossy},
      {"three-way split on A needs both MVDs", "A,B\nA,C\nA,D\nA->>B\nA->>C\n",
       kLossless},
      {"three-way split on A with one MVD", "A,B\nA,C\nA,D\nA->>B\n", kLossy},
      {"three components lossless only together",
       "A,B,D\nA,B,C\nC,D\nA,C->B\nB,D->C\nC->B\nA->>D\n", kLossless},
      {"coalescence: A->>BD and C->B give A->B, so A->>D",
       "A,D\nA,B,C\nC->B\nA->>B,D\n", kLossless},
      {"the same without the MVD", "A,D\nA,B,C\nC->B\n", kLossy},
      {"the same without C->B", "A,D\nA,B,C\nA->>B,D\n", kLossy},
      {"two FDs and an MVD, each needed", "A,B\nA,C\nC,D\nC->B\nB->D\nA->>B\n",
       kLossless},
      {"the same without B->D", "A,B\nA,C\nC,D\nC->B\nA->>B\n", kLossy},
      {"no component", "A->>B\n", kLossy},
      {"a component of every name", "A,B,C\nA,B\nA->>B\n", kLossless},
      {"an MVD on a name in no component", "A,B\nA,C\nA->>Z\n", kLossy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(verdict_of(c.text), c.want);
    // The reference chase agrees.
    const std::optional<bool> ref = reference_mvd(read(c.text, true), 10000);
    ASSERT_TRUE(ref.has_value());
    EXPECT_EQ(*ref, c.want == kLossless);
  }
}

TEST(MvdChase, ThreeComponentsThatNoTwoJoinLosslessly) {
  // R = ABCD, AC->B, BD->C, C->B: ABD, ABC and CD together are lossless, yet
  // no two of them are (with the third's names left out of R).
  const std::string deps = "A,C->B\nB,D->C\nC->B\n";
  EXPECT_EQ(verdict_of("A,B,D\nA,B,C\nC,D\n" + deps + "A->>A\n"), kLossless);
  for (const char* pair : {"A,B,D\nA,B,C\n", "A,B,D\nC,D\n", "A,B,C\nC,D\n"}) {
    SCOPED_TRACE(pair);
    EXPECT_EQ(verdict_of(pair + deps + "A->>A\n"), kLossy);
    EXPECT_FALSE(decide(read(pair + deps)));
  }
}

std::string blowup(int n) {
  return gen::mvd_mix(static_cast<std::size_t>(n));
}

// The same with a triangle of components besides: cyclic, so that only the
// tableau decides it (an acyclic one is decided by its join tree, see
// acyclic_test.cpp).
std::string cyclic_blowup(int n) {
  return "X,Y\nY,W\nW,X\n" + blowup(n);
}

// The same with a dependency that reads every column but K (and holds: the
// rows that agree there agree on K too): the chase for
// the verdict alone cannot then give the Ai and B columns one symbol for
// every cell not distinguished, and the rows mix as in the chase shown.
std::string blowup_read(int n) {
  std::string lhs;
  for (int i = 1; i <= n; ++i) {
    lhs += gen::attr(static_cast<std::size_t>(i)) + ",";
  }
  return blowup(n) + lhs + "B->K\n";
}

TEST(MvdChase, StopsAtItsBudgetRatherThanGuess) {
  EXPECT_EQ(verdict_of(blowup_read(3)), kLossy);
  EXPECT_EQ(verdict_of(blowup_read(3), {.rows = 50}), mvd_verdict::over_budget);
  EXPECT_EQ(verdict_of(blowup_read(3), {.rows = 1000, .cells = 40}),
            mvd_verdict::over_budget);
  const mvd_chased full = chase_mvd(read(blowup_read(3), true));
  // 3^4 mixes of the first three rows, and the row of B.
  EXPECT_EQ(full.rows, 82U);
  EXPECT_EQ(verdict_of(blowup_read(3), {.work = full.work / 2}),
            mvd_verdict::over_budget);
  EXPECT_EQ(verdict_of(blowup_read(3), {.work = full.work}), kLossy);
}

// Without that dependency nothing reads the Ai and B columns: only whether a
// cell is distinguished counts there, and the rows that differ only in the
// other symbols are one. The mix of n^(n+1) rows is then 2^n rows at most, so
// the verdict comes at any size, against a reference that needs the mix.
TEST(MvdChase, ColumnsNoDependencyReadsKeepOnlyWhetherDistinguished) {
  const mvd_chased small = chase_mvd(read(blowup(3), true));
  EXPECT_EQ(small.verdict, kLossy);
  EXPECT_EQ(reference_mvd(read(blowup(3), true), 1000), false);
  EXPECT_LE(small.rows, 9U);
  const mvd_chased big = chase_mvd(read(blowup(12), true));
  EXPECT_EQ(big.verdict, kLossy);
  EXPECT_LE(big.rows, (1U << 12) + 1);
}

// The initial tableau alone may pass the budget: then nothing is built and
// the verdict says so with the number of rows it would have had. Its union-
// find takes a symbol for each column and each row's own, (rows + 1) times
// the columns: the guard counts those. Here no dependency adds a row.
TEST(MvdChase, TheInitialTableauIsMeasuredAgainstTheBudget) {
  const std::string text = "A,B\nA,C\nD,E\nD->>E\n";  // 3 rows, 5 columns
  const struct {
    const char* name;
    mvd_budget budget;
    mvd_verdict verdict;
  } cases[] = {
      {"rows just enough", {.rows = 3}, kLossy},
      {"one row short", {.rows = 2}, mvd_verdict::over_budget},
      {"cells just enough", {.cells = 20}, kLossy},
      {"one cell short", {.cells = 19}, mvd_verdict::over_budget},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mvd_record record;
    const mvd_chased got = chase_mvd(read(text, true), c.budget, &record);
    EXPECT_EQ(got.verdict, c.verdict);
    EXPECT_EQ(got.rows, 3U);
    EXPECT_EQ(got.merges, 0U);
    // Over budget from the start, no row was made.
    EXPECT_EQ(record.labels.empty(), c.verdict == mvd_verdict::over_budget);
  }
}

// Two rows become all distinguished in one visit, one merge each: the first
// row wins, not the last one rewritten. They differ in Z, a column outside
// the components, so both stay.
TEST(MvdChase, TheFirstRowToWinIsTheWinner) {
  const model m = read("A,B\nA,C\nA->B\nA->C\nZ->A\nA->>B\n", true);
  mvd_record record;
  const mvd_chased got = chase_mvd(m, {}, &record);
  ASSERT_EQ(got.verdict, kLossless);
  EXPECT_EQ(got.merges, 2U);
  EXPECT_EQ(record.winner, 1U);
  EXPECT_EQ(record.labels, (std::vector<std::uint32_t>{1, 2}));
  const explanation e = explained(m);
  EXPECT_EQ(e.mvd.winner, 1U);
  EXPECT_NE(text_of(e).find("all distinguished in the components' "
                            "columns:\nrow 1.\n"),
            std::string::npos)
      << text_of(e);
}

TEST(MvdChase, FunctionalMergesThenMultivaluedRowsAgree) {
  // B->C merges the C symbols of the first two rows, which then agree on C
  // for C->>D to mix them: both rules, alternately.
  const std::string text = "A,B\nB,C\nC,D\nB->C\nC->>D\n";
  EXPECT_EQ(verdict_of(text), kLossless);
  // The chase of every symbol, which the chase of what is distinguished
  // (no merges) would win before.
  mvd_budget full;
  full.distinguished_first = false;
  const mvd_chased c = chase_mvd(read(text, true), full);
  EXPECT_EQ(c.verdict, kLossless);
  EXPECT_GE(c.merges, 1U);
}

// Random inputs over up to six names, against the reference chase.
std::string random_input(std::mt19937& rng) {
  const std::size_t names = 2 + rng() % 5;
  const gen::letters pick{rng, names};
  std::string text;
  for (std::size_t k = 1 + rng() % 4; k > 0; --k) {
    text += pick.list(names) + "\n";
  }
  for (std::size_t k = rng() % 3; k > 0; --k) {
    text += pick.list(2) + "->" + pick.list(2) + "\n";
  }
  for (std::size_t k = 1 + rng() % 3; k > 0; --k) {
    text += pick.list(2) + "->>" + pick.list(3) + "\n";
  }
  return text;
}

TEST(MvdChase, AgreesWithTheReferenceOnRandomInputs) {
  std::mt19937 rng(29);
  int compared = 0;
  int lossless = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string text = random_input(rng);
    const model m = read(text, true);
    const std::optional<bool> want = reference_mvd(m, 2000);
    if (!want.has_value()) {
      continue;
    }
    SCOPED_TRACE(text);
    const mvd_chased got = chase_mvd(m);
    ASSERT_NE(got.verdict, mvd_verdict::over_budget);
    ASSERT_EQ(got.verdict == kLossless, *want);
    ++compared;
    lossless += *want ? 1 : 0;
  }
  // Both verdicts come up often enough for the comparison to mean something.
  EXPECT_GT(compared, 2500);
  EXPECT_GT(lossless, 300);
  EXPECT_LT(lossless, compared - 300);
}

// Larger random inputs (gen::mvd_random: 4 to 11 components over 4 to 8
// names, functional
// and multivalued dependencies, columns no dependency reads, functional
// dependencies that write a component's column): the chase for the verdict
// (cheapest first, columns kept to whether they are distinguished) and the
// chase shown (in order, every symbol kept) against the reference.
TEST(MvdChase, BothOrdersAgreeWithTheReferenceOnLargerRandomInputs) {
  int compared = 0;
  int lossless = 0;
  for (unsigned seed = 1; seed <= 400; ++seed) {
    const std::string text = gen::mvd_random(4 + seed % 8, seed, 4 + seed % 5);
    const model m = read(text, true);
    const std::optional<bool> want = reference_mvd(m, 3000);
    if (!want.has_value()) {
      continue;
    }
    SCOPED_TRACE(text);
    const mvd_chased quick = chase_mvd(m);
    ASSERT_NE(quick.verdict, mvd_verdict::over_budget);
    EXPECT_EQ(quick.verdict == kLossless, *want);
    mvd_record record;
    const mvd_chased shown = chase_mvd(m, {}, &record);
    ASSERT_NE(shown.verdict, mvd_verdict::over_budget);
    EXPECT_EQ(shown.verdict, quick.verdict);
    EXPECT_EQ(record.winner != 0, *want);
    ++compared;
    lossless += *want ? 1 : 0;
  }
  EXPECT_GT(compared, 250);
  EXPECT_GT(lossless, 40);
  EXPECT_LT(lossless, compared - 40);
}

// The star K,Ai with K->>Ai and the chain Ai,Ai+1 with Ai->>Ai+1 are lossless
// and cyclic for no dependency; the chase in order mixed n^n rows before it
// found the winner (a star of 8 and a chain of 10 passed the row budget).
// Cheapest first, the work grows as a power of n: about 4^3 times from n to
// 4n, where the mix grew by n^(3n).
TEST(MvdChase, StarsAndChainsOfMultivaluedDependenciesCostAPowerOfTheirSize) {
  const auto star = [](std::size_t n) {
    std::string text;
    std::string deps;
    for (std::size_t i = 0; i < n; ++i) {
      text += "K," + gen::attr(i) + "\n";
      deps += "K->>" + gen::attr(i) + "\n";
    }
    return text + deps;
  };
  const auto chain = [](std::size_t n) {
    std::string text;
    std::string deps;
    for (std::size_t i = 0; i < n; ++i) {
      text += gen::attr(i) + "," + gen::attr(i + 1) + "\n";
      deps += gen::attr(i) + "->>" + gen::attr(i + 1) + "\n";
    }
    return text + deps;
  };
  // The chase of every symbol: the chase of what is distinguished, which
  // wins these first, is measured below.
  mvd_budget full;
  full.distinguished_first = false;
  for (const auto& shape : {std::function<std::string(std::size_t)>(star),
                            std::function<std::string(std::size_t)>(chain)}) {
    const mvd_chased small = chase_mvd(read(shape(10), true), full);
    const mvd_chased large = chase_mvd(read(shape(40), true), full);
    SCOPED_TRACE(shape(3));
    EXPECT_EQ(small.verdict, kLossless);
    EXPECT_EQ(large.verdict, kLossless);
    EXPECT_LE(large.work, 100 * small.work);
    EXPECT_LE(large.rows, 30 * small.rows);
  }
  EXPECT_EQ(verdict_of(star(8)), kLossless);
  EXPECT_EQ(verdict_of(chain(100)), kLossless);
}

// The chase of what is distinguished wins the star and the chain keeping one
// row at the end: from 20 to 40 names (one word of columns either way) its
// work grows about fourfold, where the chase of every symbol's grows about
// eightfold (a cube), and it is a tenth of that chase's or less.
TEST(MvdChase, WhatIsDistinguishedWinsStarsAndChainsInAboutSquareWork) {
  mvd_budget full;
  full.distinguished_first = false;
  for (const auto& shape :
       {std::function<std::string(std::size_t)>(gen::mvd_star),
        std::function<std::string(std::size_t)>(gen::mvd_chain)}) {
    SCOPED_TRACE(shape(3));
    const model small = read(shape(20), true);
    const model large = read(shape(40), true);
    const mvd_chased quick_small = chase_mvd(small);
    const mvd_chased quick_large = chase_mvd(large);
    const mvd_chased full_small = chase_mvd(small, full);
    const mvd_chased full_large = chase_mvd(large, full);
    for (const mvd_chased& c :
         {quick_small, quick_large, full_small, full_large}) {
      EXPECT_EQ(c.verdict, kLossless);
    }
    EXPECT_EQ(quick_large.rows, 1U);
    EXPECT_LE(quick_large.work, 5 * quick_small.work);
    EXPECT_GE(full_large.work, 7 * full_small.work);
    EXPECT_LT(quick_large.work, full_large.work / 10);
  }
}

// K,Ai,Ci with K->>Ai, and the same with Ai->Ci for Ci outside the
// components: lossy, as nothing moves a Ci. No rule reads an Ai or a Ci (the
// functional dependencies write only columns no rule reads), so only whether
// such a cell is distinguished counts, and all rows agree on K: the chase
// made every mix of the Ai for each Ci, n 2^n rows (2,048 at n = 8, past the
// budget at 16). A row that another distinguished wherever it is holds is
// dropped, so what is left grows as a power of n: eightfold or so from 8 to
// 16, where 2^8 times more rows were there to make.
TEST(MvdChase, RowsHeldByOthersAreDroppedSoLossyMixesGrowAsAPower) {
  const auto shape = [](std::size_t n, bool written) {
    std::string text;
    std::string deps;
    for (std::size_t i = 0; i < n; ++i) {
      const std::string a = gen::attr(i);
      std::string c = "C";
      c += std::to_string(i);
      text.append("K,").append(a);
      if (!written) {
        text.append(",").append(c);
      }
      text.append("\n");
      deps.append("K->>").append(a).append("\n");
      if (written) {
        deps.append(a).append("->").append(c).append("\n");
      }
    }
    if (written) {
      text.append("B\n");
    }
    return text + deps;
  };
  for (const bool written : {false, true}) {
    SCOPED_TRACE(shape(2, written));
    const model small = read(shape(8, written), true);
    const model large = read(shape(16, written), true);
    ASSERT_EQ(reference_mvd(read(shape(3, written), true), 5000),
              std::optional<bool>(false));
    const mvd_chased at8 = chase_mvd(small);
    const mvd_chased at16 = chase_mvd(large);
    EXPECT_EQ(at8.verdict, kLossy);
    EXPECT_EQ(at16.verdict, kLossy);
    EXPECT_LE(at8.rows, 256U);
    EXPECT_LE(at16.rows, 16 * at8.rows);
    EXPECT_LE(at16.work, 32 * at8.work);
  }
}

// An input whose join dependency's parts overlap (its last part holds every
// column, so every relation satisfies it): matching the visited rows up by a
// scan of every row for each part cost the cube of the rows, and both chases
// passed the work budget after about 500 of them. Filed by the columns the
// parts share, each row finds the rows that fit it directly, and both end
// within the default budget with the reference's verdict, lossy, which the
// program writes.
TEST(MvdChase, AJoinWhoseLastPartHoldsEveryColumnEndsWithinTheBudget) {
  const fs::path data = LOSSLESS_DATA;
  const std::string text = slurp(data / "mvd_cyclic_join.txt");
  const model m = read(text, true);
  ASSERT_EQ(m.joins.size(), 1U);
  ASSERT_EQ(m.joins[0].parts.size(), 3U);
  ASSERT_TRUE(full_join(m, m.joins[0]));
  ASSERT_EQ(reference_mvd(m, 100000), std::optional<bool>(false));
  const mvd_chased alone = chase_mvd(m);
  EXPECT_EQ(alone.verdict, kLossy);
  mvd_record record;
  const mvd_chased shown = chase_mvd(m, {}, &record);
  EXPECT_EQ(shown.verdict, kLossy);
  EXPECT_GE(shown.rows, 500U);
  EXPECT_LT(shown.work, mvd_budget{}.work / 8);
  const scratch s;
  spill(s.dir / "in.txt", text);
  const outcome r = run(kBin, {kBin, "--mvd", "in.txt", "report.txt"}, s.dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(slurp(s.dir / "report.txt"), text + "\nnem vesztes\xE9gmentes");
}

// n components A,B and a set of the Di (each set its own), and the join
// dependency *(A,B; B,C; A,C,D1..D8), C outside the components: every two
// rows agree on B, so a scan for the second part finds every row, and the
// third part must agree with both on A and C, which only the row chosen for
// the second does. Lossy, and the chase makes no row. A scan of every row
// for each part looked at about n^2 choices per row, n^3 in all (eightfold
// from n to 2n rows, the width the same); filed by the columns the parts
// share, the third part's rows are found directly, about n per row, so the
// work grows fourfold or so.
TEST(MvdChase, AThreePartJoinFindsItsRowsInAboutSquareWork) {
  const auto shape = gen::three_part_join;
  ASSERT_EQ(reference_mvd(read(shape(6), true), 5000),
            std::optional<bool>(false));
  mvd_record small_steps;
  mvd_record large_steps;
  const model small = read(shape(60), true);
  const model large = read(shape(120), true);
  const mvd_chased chased[] = {chase_mvd(small), chase_mvd(large),
                               chase_mvd(small, {}, &small_steps),
                               chase_mvd(large, {}, &large_steps)};
  for (const mvd_chased& c : chased) {
    EXPECT_EQ(c.verdict, kLossy);
  }
  EXPECT_EQ(chased[1].rows, 120U);
  EXPECT_EQ(large_steps.taken, 0U);
  // The verdict alone, then the chase whose steps are shown.
  EXPECT_LE(chased[1].work, 5 * chased[0].work);
  EXPECT_LE(chased[3].work, 5 * chased[2].work);
}

// The chase in order visits its rows in the order they were made, and for
// each row the choices a join dependency joins come in the order of a scan
// of every row in turn: the first part the row stands in, then the earlier
// rows for the first other part, and so on. --explain shows them so. With
// no functional dependency no rewrite renumbers the rows, so a row's place
// in the visit is known from its number; the join steps of a dependency then
// come in that order, each choice after the one before. Random inputs of
// three and four parts over every name.
TEST(MvdChase, JoinsComeInTheOrderOfAScanOfTheVisitedRows) {
  std::mt19937 rng(20270102);
  std::size_t checked = 0;
  std::size_t within = 0;
  for (int round = 0; round < 8000; ++round) {
    const std::size_t names = 4 + rng() % 3;
    const auto subset = [&] {
      std::string s;
      for (std::size_t c = 0; c < names; ++c) {
        if (rng() % 2 == 0) {
          if (!s.empty()) {
            s.push_back(',');
          }
          s.push_back(static_cast<char>('A' + c));
        }
      }
      if (s.empty()) {
        s.push_back(static_cast<char>('A' + rng() % names));
      }
      return s;
    };
    std::string text;
    for (std::size_t k = 2 + rng() % 4; k > 0; --k) {
      text += subset() + "\n";
    }
    for (std::size_t k = rng() % 3; k > 0; --k) {
      text += subset() + "->>" + subset() + "\n";
    }
    std::vector<std::string> parts(3 + rng() % 2);
    for (std::string& p : parts) {
      p = subset();
    }
    for (std::size_t c = 0; c < names; ++c) {
      std::string& p = parts[rng() % parts.size()];
      p.push_back(',');
      p.push_back(static_cast<char>('A' + c));
    }
    text += "*(";
    for (std::size_t p = 0; p < parts.size(); ++p) {
      text += (p > 0 ? "; " : "") + parts[p];
    }
    text += ")\n";
    SCOPED_TRACE(text);
    const model m = read(text, true);
    mvd_record record;
    record.most = 100000;
    const mvd_chased chased = chase_mvd(m, {}, &record);
    // Only the chase in order, which runs first on an eighth of the work.
    if (chased.verdict == mvd_verdict::over_budget ||
        chased.work > mvd_budget{}.work / 8) {
      continue;
    }
    ASSERT_EQ(record.steps.size(), record.taken);
    // A row's place in the visit: the component rows in their order, then
    // the rows made.
    const auto comps = static_cast<std::uint32_t>(m.comps.size());
    const auto place = [&](std::uint32_t label) -> std::size_t {
      if (label > comps) {
        return m.rows.size() + label - comps - 1;
      }
      const auto at = std::find(m.rows.begin(), m.rows.end(), label - 1);
      return static_cast<std::size_t>(at - m.rows.begin());
    };
    std::vector<std::size_t> before;
    for (const mvd_step& step : record.steps) {
      if (!step.join) {
        continue;
      }
      ASSERT_EQ(step.joined.size(), parts.size());
      std::vector<std::size_t> at;
      for (const std::uint32_t label : step.joined) {
        at.push_back(place(label));
      }
      const std::size_t last = *std::max_element(at.begin(), at.end());
      const auto p = static_cast<std::size_t>(
          std::find(at.begin(), at.end(), last) - at.begin());
      std::vector<std::size_t> key{last, p};
      for (std::size_t q = 0; q < at.size(); ++q) {
        if (q != p) {
          key.push_back(at[q]);
        }
      }
      EXPECT_LT(before, key);
      // Two joins of one visit: the order within it.
      within += !before.empty() && before[0] == last ? 1U : 0U;
      before = key;
      ++checked;
    }
  }
  EXPECT_GT(checked, 1000U);
  EXPECT_GT(within, 500U);
}

// Random inputs of up to six names mixing functional, multivalued and join
// dependencies (parts that hold every name, now and then one that does
// not), against the reference chase, for the verdict with each of its
// shortcuts and without them: the chase of what is distinguished first, and
// folds of the tableau from its first row on (so that small tableaux fold
// as large ones do).
std::string mixed_input(std::mt19937& rng) {
  const std::size_t names = 2 + rng() % 5;
  const gen::letters pick{rng, names};
  std::string text;
  for (std::size_t k = 1 + rng() % 4; k > 0; --k) {
    text += pick.list(names) + "\n";
  }
  for (std::size_t k = rng() % 4; k > 0; --k) {
    text += pick.list(2) + "->" + pick.name() + "\n";
  }
  for (std::size_t k = rng() % 4; k > 0; --k) {
    text += pick.list(2) + "->>" + pick.list(3) + "\n";
  }
  if (rng() % 3 == 0) {
    // Two or three parts; the last takes every name but now and then one.
    const std::size_t parts = 2 + rng() % 2;
    text += "*(";
    for (std::size_t p = 0; p + 1 < parts; ++p) {
      text += pick.list(3) + "; ";
    }
    std::string last;
    const std::size_t skip = rng() % 6 == 0 ? rng() % names : names;
    for (std::size_t c = 0; c < names; ++c) {
      if (c != skip) {
        if (!last.empty()) {
          last += ',';
        }
        last += char('A' + c);
      }
    }
    text += (last.empty() ? pick.name() : last) + ")\n";
  }
  return text;
}

TEST(MvdChase, EveryShortcutAgreesWithTheReferenceOnMixedRandomInputs) {
  std::mt19937 rng(20270102);
  std::vector<mvd_budget> ways(4);
  ways[1].distinguished_first = false;
  ways[2].fold_from = 1;
  ways[3].distinguished_first = false;
  ways[3].fold_from = 1;
  int compared = 0;
  int lossless = 0;
  int joins = 0;
  for (int i = 0; i < 6000; ++i) {
    const std::string text = mixed_input(rng);
    const model m = read(text, true);
    const std::optional<bool> want = reference_mvd(m, 3000);
    if (!want.has_value()) {
      continue;
    }
    SCOPED_TRACE(text);
    for (const mvd_budget& way : ways) {
      const mvd_chased got = chase_mvd(m, way);
      ASSERT_NE(got.verdict, mvd_verdict::over_budget);
      ASSERT_EQ(got.verdict == kLossless, *want)
          << way.distinguished_first << " " << way.fold_from;
    }
    ++compared;
    lossless += *want ? 1 : 0;
    joins += m.joins.empty() ? 0 : 1;
  }
  EXPECT_GT(compared, 5000);
  EXPECT_GT(lossless, 500);
  EXPECT_LT(lossless, compared - 500);
  EXPECT_GT(joins, 1000);
}

// Larger random inputs, where the tableaux fold and rows are dropped: each
// shortcut against the chase without them (gen::mvd_random, 6 to 20
// components over 4 to 8 names), and against the reference where it
// finishes.
TEST(MvdChase, EveryShortcutAgreesOnLargerRandomInputs) {
  mvd_budget plain;
  plain.work = 20'000'000;
  plain.distinguished_first = false;
  plain.fold_from = 0;
  mvd_budget shortcuts;
  shortcuts.work = plain.work;
  mvd_budget folding = shortcuts;
  folding.fold_from = 8;
  int compared = 0;
  int lossless = 0;
  int agreed = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    const std::string text = gen::mvd_random(6 + seed % 15, seed, 4 + seed % 5);
    const model m = read(text, true);
    SCOPED_TRACE(text);
    const mvd_chased want = chase_mvd(m, plain);
    if (want.verdict == mvd_verdict::over_budget) {
      continue;
    }
    if (want.rows < 400) {
      const std::optional<bool> ref = reference_mvd(m, 400);
      if (ref.has_value()) {
        ASSERT_EQ(want.verdict == kLossless, *ref);
      }
    }
    for (const mvd_budget& way : {shortcuts, folding}) {
      const mvd_chased got = chase_mvd(m, way);
      if (got.verdict != mvd_verdict::over_budget) {
        EXPECT_EQ(got.verdict, want.verdict);
        ++agreed;
      }
    }
    ++compared;
    lossless += want.verdict == kLossless ? 1 : 0;
  }
  EXPECT_GT(compared, 250);
  EXPECT_GT(lossless, 30);
  EXPECT_LT(lossless, compared - 30);
  EXPECT_GT(agreed, 2 * compared - 20);
}

// Random inputs of 300 components, which the chase in order did not finish
// in minutes: each ends with a verdict or with the budget spent, and the
// work it did passes its budget by no more than a few steps' worth (every
// step counts its work and stops the chase once the budget is spent).
TEST(MvdChase, RandomInputsOfThreeHundredComponentsEndWithinTheWorkBudget) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    const model m = read(gen::mvd_random(300, seed), true);
    SCOPED_TRACE(seed);
    for (const std::size_t work : {std::size_t{1'000'000}, std::size_t{0}}) {
      mvd_budget budget;
      budget.work = work == 0 ? budget.work / 10 : work;
      const mvd_chased c = chase_mvd(m, budget);
      const std::size_t slack =
          8 * m.order.size() + m.deps.size() + 3 * m.mvds.size();
      EXPECT_LE(c.work, budget.work + slack);
      if (c.verdict == mvd_verdict::over_budget) {
        EXPECT_TRUE(c.work > budget.work || c.rows >= budget.rows);
      }
    }
  }
}

TEST(MvdChase, WithoutMultivaluedDependenciesAgreesWithTheFastChase) {
  std::mt19937 rng(7);
  for (int i = 0; i < 500; ++i) {
    std::string text = random_input(rng);
    text = text.substr(0, text.find(">>"));
    text = text.substr(0, text.rfind('\n') + 1);
    SCOPED_TRACE(text);
    const model m = read(text, true);
    ASSERT_TRUE(m.mvds.empty());
    EXPECT_EQ(chase_mvd(m).verdict == kLossless, decide(m));
  }
}

// Over all columns of `m` as the universe: rows distinguished on `first` and
// on `second`, each with symbols of its own elsewhere, chased to the end.
std::optional<std::vector<ref_row>> chased_pair(
    const model& m, const std::vector<bool>& first,
    const std::vector<bool>& second) {
  const std::size_t width = m.order.size();
  std::vector<ref_row> rows(2, ref_row(width));
  for (std::size_t c = 0; c < width; ++c) {
    rows[0][c] = first[c] ? c : width + c;
    rows[1][c] = second[c] ? c : 2 * width + c;
  }
  return reference_mvd_chase(m, rows, 5000, false);
}

TEST(DependencyBasis, SplitsOnEachKindOfDependency) {
  const model m = read("A,B,C,D,E\nA->>B,C\nC->D\n", true);
  const auto col = [&](const char* name) { return m.colof[*m.find(name)]; };
  const std::vector<column> a{col("A")};
  // A->>BC gives blocks BC and DE; C->D (as C->>D, C outside DE) splits D
  // off; BC stays whole, since C->D's left side is in it.
  EXPECT_EQ(dependency_basis(m, a),
            (std::vector<std::vector<column>>{
                {col("B"), col("C")}, {col("D")}, {col("E")}}));
  // Coalescence: A->>D and C->D with C outside D give A->D; A->B is not
  // implied, B being no block of its own.
  EXPECT_TRUE(implies_functional(m, a, col("D")));
  const std::vector<column> c{col("C")};
  // C->D splits D off; A is left with B and E.
  EXPECT_EQ(dependency_basis(m, c),
            (std::vector<std::vector<column>>{{col("A"), col("B"), col("E")},
                                              {col("D")}}));
  EXPECT_TRUE(implies_functional(m, c, col("D")));
  EXPECT_FALSE(implies_functional(m, a, col("B")));
  EXPECT_TRUE(
      implies_multivalued(m, a, std::vector<column>{col("D"), col("E")}));
}

// X is a superkey of a schema when every other column of it is a block of
// X's basis on its own and the right side of a functional dependency that
// does not hold it on its left. A block of two columns is not determined
// whatever its first one is, and a dependency with A on both sides
// determines nothing of A.
TEST(FourthNormalForm, ASuperkeyNeedsEachColumnDeterminedOnItsOwn) {
  const struct {
    const char* name;
    const char* text;
    bool fourth;
  } cases[] = {
      // X->>A and X->B, and A,B->A, which gives nothing: X->>A breaches.
      {"a dependency with A on both sides", "X,A,B\nX->>A\nX->B\nA,B->A\n",
       false},
      // The same with X->A: X is a key.
      {"X determines A", "X,A,B\nX->>A\nX->B\nX->A\n", true},
      // Over A,B,C,X: X's basis has the blocks A,B and C; B->A does not
      // split A off, so X->>A breaches in X,A,C though X->C.
      {"a block of two columns", "X,A,C\nB,A\nB->A\nX->C\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const model m = read(c.text, true);
    std::vector<column> schema;
    for (const attr a : m.of(m.comps[m.rows[0]].set)) {
      schema.push_back(m.colof[a]);
    }
    std::sort(schema.begin(), schema.end());
    const fourth_form f = fourth_of(m, schema);
    EXPECT_TRUE(f.finished);
    EXPECT_EQ(f.fourth, c.fourth);
    if (!c.fourth) {
      ASSERT_EQ(f.lhs.size(), 1U);
      ASSERT_EQ(f.rhs.size(), 1U);
      EXPECT_EQ(m.names[m.order[index(f.lhs[0])]], "X");
      EXPECT_EQ(m.names[m.order[index(f.rhs[0])]], "A");
      EXPECT_FALSE(implies_functional(m, f.lhs, f.rhs[0]));
    }
  }
}

// Left sides are sets of a schema's columns as bits of a 64-bit word: a
// schema of 62 columns is checked (within the budget), one of 63 or more has
// only the given dependencies' left sides tried, and says so rather than
// pass for 4NF unexamined. The given breach is found at either width, first.
TEST(FourthNormalForm, ASchemaTooWideForItsLeftSidesIsNotChecked) {
  for (const std::size_t width : {62U, 63U}) {
    SCOPED_TRACE(width);
    std::string text;
    for (std::size_t i = 0; i < width; ++i) {
      text += (i > 0 ? ",N" : "N") + std::to_string(100 + i);
    }
    text += "\nN100->>N101\n";
    const model m = read(text, true);
    std::vector<column> schema(width);
    for (std::size_t i = 0; i < width; ++i) {
      schema[i] = static_cast<column>(i);
    }
    const fourth_form f = fourth_of(m, schema);
    EXPECT_FALSE(f.finished);
    EXPECT_FALSE(f.fourth);
    EXPECT_EQ(f.lhs, (std::vector<column>{column{0}}));
    EXPECT_EQ(f.rhs, (std::vector<column>{column{1}}));
    EXPECT_EQ(f.tried, width < 63 ? kFourthBudget : 1U);
    ASSERT_FALSE(f.holding.empty());
    EXPECT_EQ(f.holding[0].lhs, f.lhs);
    // Without a given left side in it, a schema that wide is not examined.
    const fourth_form none = fourth_of(
        read(text.substr(0, text.find('\n')) + "\nN999->>N100\n", true),
        schema);
    EXPECT_FALSE(none.finished);
    EXPECT_EQ(none.tried, width < 63 ? kFourthBudget : 0U);
  }
}

// The given dependencies' left sides are tried first once a schema's
// subsets pass the budget: V,W,X,Y->>A is the 2^4-th subset of five or more
// names, well past a budget of 100 left sides on 25 names, and found at once.
TEST(FourthNormalForm, TriesTheGivenLeftSidesFirstOnAWideSchema) {
  std::string text;
  for (int i = 0; i < 20; ++i) {
    text += 'N';
    text += std::to_string(i);
    text += ',';
  }
  text += "V,W,X,Y,A\nV,W,X,Y->>A\nN0->N1\n";
  const model m = read(text, true);
  const fourth_form f = fourth_of(m, every_column(m), 100);
  EXPECT_FALSE(f.fourth);
  EXPECT_FALSE(f.finished);
  EXPECT_EQ(f.tried, 100U);
  EXPECT_EQ(m.attrs_at(f.lhs), (std::vector<attr>{*m.find("V"), *m.find("W"),
                                                  *m.find("X"), *m.find("Y")}));
  EXPECT_EQ(m.attrs_at(f.rhs), (std::vector<attr>{*m.find("A")}));
  // The decomposition, which stops at the first breach, splits on it.
  std::size_t left = 100;
  const fourth_split split = fourth_decomposition(m, left);
  std::vector<column> given;
  for (const char* name : {"A", "V", "W", "X", "Y"}) {
    given.push_back(m.colof[*m.find(name)]);
  }
  std::sort(given.begin(), given.end());
  EXPECT_NE(std::find(split.parts.begin(), split.parts.end(), given),
            split.parts.end());
  const explanation e = explained(m);
  EXPECT_NE(text_of(e).find("schema R: not 4NF: V,W,X,Y->>A"),
            std::string::npos)
      << text_of(e);
  // A schema that fits the budget whole keeps the order by size.
  const model small = read("A,B,C\nB,C->>A\n", true);
  const fourth_form g = fourth_of(small, every_column(small));
  EXPECT_TRUE(g.finished);
  EXPECT_EQ(g.tried, 8U);
}

TEST(DependencyBasis, AgreesWithTheChaseOnRandomInputs) {
  std::mt19937 rng(2929);
  int implied_mvds = 0;
  int implied_fds = 0;
  for (int i = 0; i < 400; ++i) {
    const std::string text = random_input(rng);
    const model m = read(text, true);
    const std::size_t width = m.order.size();
    SCOPED_TRACE(text);
    for (int k = 0; k < 6; ++k) {
      std::vector<bool> in_x(width), in_y(width);
      std::vector<column> x, y;
      for (std::uint32_t c = 0; c < width; ++c) {
        in_x[c] = rng() % 3 == 0;
        in_y[c] = rng() % 2 == 0;
        if (in_x[c]) {
          x.push_back(column{c});
        }
        if (in_y[c]) {
          y.push_back(column{c});
        }
      }
      // X ->> Y: the rows on X and Y and on X and the rest give the row
      // distinguished everywhere.
      std::vector<bool> first(width), second(width);
      for (std::uint32_t c = 0; c < width; ++c) {
        first[c] = in_x[c] || in_y[c];
        second[c] = in_x[c] || !in_y[c];
      }
      const auto mixed = chased_pair(m, first, second);
      ASSERT_TRUE(mixed.has_value());
      const bool want_mvd =
          std::any_of(mixed->begin(), mixed->end(), [&](const ref_row& r) {
            for (std::size_t c = 0; c < width; ++c) {
              if (r[c] != c) {
                return false;
              }
            }
            return true;
          });
      EXPECT_EQ(implies_multivalued(m, x, y), want_mvd);
      implied_mvds += want_mvd ? 1 : 0;
      // X -> A: two rows that agree on X end with one symbol in A's column,
      // so the second row's own symbol there is gone.
      const auto agreeing = chased_pair(m, in_x, in_x);
      ASSERT_TRUE(agreeing.has_value());
      for (std::uint32_t a = 0; a < width; ++a) {
        const bool want_fd =
            in_x[a] || std::none_of(agreeing->begin(), agreeing->end(),
                                    [&](const ref_row& r) {
                                      return r[a] == 2 * width + a;
                                    });
        EXPECT_EQ(implies_functional(m, x, column{a}), want_fd)
            << "column " << a;
        EXPECT_EQ(determined_by(m, x)[a], want_fd) << "column " << a;
        implied_fds += want_fd && !in_x[a] ? 1 : 0;
      }
    }
  }
  // Both answers come up, for both kinds.
  EXPECT_GT(implied_mvds, 200);
  EXPECT_GT(implied_fds, 100);
}

TEST(MvdWarning, ArrowWithAngleIsWarnedAboutOnlyWithoutTheOption) {
  const std::string text = "A,B\nA,C\nA->>B\nA->B\n";
  const std::vector<warning> plain = diagnose(text, read(text));
  std::vector<warning> found;
  for (const warning& w : plain) {
    if (w.kind == slip::multivalued) {
      found.push_back(w);
    }
  }
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].line, 3U);
  EXPECT_EQ(found[0].text,
            "\"A->>B\" holds \"->>\", which was read as a functional "
            "dependency on a name beginning with \">\" (--mvd reads it as a "
            "multivalued dependency)");
  EXPECT_TRUE(diagnose(text, read(text, true)).empty());
}

TEST(MvdExplanation, GivesTheVerdictOfTheChaseWithMultivaluedDependencies) {
  const struct {
    std::string text;
    bool lossless;
    const char* says;
  } cases[] = {
      {"course,teacher\ncourse,book\ncourse->>teacher\n", true,
       "verdict: lossless.\nA row of the chased tableau is all distinguished"},
      {"course,teacher\nteacher,book\ncourse->>teacher\n", false,
       "verdict: not lossless.\nThe chased tableau satisfies every"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const explanation e = explained(read(c.text, true));
    ASSERT_TRUE(e.multivalued.has_value());
    EXPECT_EQ(e.lossless, c.lossless);
    EXPECT_TRUE(e.steps.empty());
    const std::string text = text_of(e);
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_NE(text.find("  course->>teacher (line 3)\n"), std::string::npos);
  }
  // The steps, as the chase takes them; a functional step names the symbol
  // it replaces.
  EXPECT_NE(text_of(explained(read(cases[0].text, true)))
                .find("  course->>teacher: rows 1,2 agree on course: new row 4 "
                      "= a1 a2 a3\n"),
            std::string::npos);
  const std::string both =
      text_of(explained(read("A,B\nB,C\nC,D\nB->C\nC->>D\n", true)));
  EXPECT_NE(both.find("  B->C: rows 1,2 agree on B: b13 := a3\n"),
            std::string::npos)
      << both;
  EXPECT_NE(
      both.find("  C->>D: rows 3,1 agree on C: new row 6 = a1 a2 a3 a4\n"),
      std::string::npos)
      << both;
  // Read without the option, the same file is explained as before.
  EXPECT_FALSE(explained(read(cases[0].text)).multivalued.has_value());
}

TEST(MvdExplanation, NamesTheWinnerOrASmallestCounterexample) {
  // course->>teacher: rows 1 and 2 make rows 3 and 4; row 4 wins.
  const explanation won =
      explained(read("course,teacher\ncourse,book\ncourse->>teacher\n", true));
  EXPECT_EQ(won.mvd.winner, 4U);
  EXPECT_FALSE(won.mvd_counter.has_value());
  ASSERT_EQ(won.mvd_final.size(), 4U);
  EXPECT_EQ(won.mvd.labels, (std::vector<std::uint32_t>{1, 2, 3, 4}));
  EXPECT_NE(text_of(won).find("all distinguished in the components' "
                              "columns:\nrow 4.\n"),
            std::string::npos);
  // A row that holds every column wins before any step.
  const explanation first = explained(read("A,B\nA,B,C\nA->>B\n", true));
  EXPECT_EQ(first.mvd.winner, 2U);
  EXPECT_EQ(first.mvd.taken, 0U);
  // B->C makes row 1 all distinguished while the rows are rewritten in the
  // merged symbols: the final tableau still holds row 2 too.
  const explanation merged = explained(read("A,B\nB,C\nB->C\nC->>A\n", true));
  EXPECT_EQ(merged.mvd.winner, 1U);
  EXPECT_EQ(merged.mvd.taken, 1U);
  EXPECT_EQ(merged.mvd.labels, (std::vector<std::uint32_t>{1, 2}));
  ASSERT_EQ(merged.mvd_final.size(), 2U);

  // A->>B mixes rows 1 and 2 into rows 4 and 5; row 5 (A, B and C) with row
  // 3 (C and D) covers every component, and no single row does.
  const explanation lost = explained(read("A,B\nA,C\nC,D\nA->>B\n", true));
  EXPECT_EQ(lost.mvd.winner, 0U);
  ASSERT_TRUE(lost.mvd_counter.has_value());
  EXPECT_TRUE(lost.mvd_counter->exact);
  std::vector<std::uint32_t> labels;
  for (const std::size_t r : lost.mvd_counter->rows) {
    labels.push_back(lost.mvd.labels[r]);
  }
  EXPECT_EQ(labels, (std::vector<std::uint32_t>{3, 5}));
  ASSERT_EQ(lost.mvd_counter->tuples.size(), 2U);
  EXPECT_EQ(lost.mvd_counter->tuples[1], lost.mvd_final[4]);
}

TEST(MvdExplanation, CountsTheStepsItLeavesOut) {
  // K->>A1 ... K->>A4 mix the rows on K: 4^5 of them and the row of B, every
  // one after the first five added by a step.
  const explanation e = explained(read(blowup(4), true));
  EXPECT_EQ(e.multivalued->rows, 1025U);
  EXPECT_EQ(e.mvd.taken, 1020U);
  EXPECT_EQ(e.mvd.steps.size(), kMaxMvdSteps);
  const std::string text = text_of(e);
  EXPECT_NE(text.find("  (only the first 100 of 1020 steps are shown: 920 "
                      "are left out)\n"),
            std::string::npos)
      << text;
  // Too big to show: the counterexample is named by its rows' numbers, one
  // row distinguished on K and every Ai, and the row of B.
  EXPECT_TRUE(e.mvd_final.empty());
  EXPECT_NE(text.find("final tableau: not shown, it has 1025 rows and 6 "
                      "columns (more than 100).\n"),
            std::string::npos);
  ASSERT_TRUE(e.mvd_counter.has_value());
  EXPECT_EQ(e.mvd_counter->rows.size(), 2U);
  // A chase that ends within the cap leaves nothing out and says nothing.
  const explanation small = explained(read(blowup(2), true));
  EXPECT_EQ(small.mvd.taken, small.mvd.steps.size());
  EXPECT_EQ(text_of(small).find("left out"), std::string::npos);
}

// What a schema's multivalued dependencies are, decided the long way: X ->> Y
// holds in S when X ->> Y' is implied for some Y' that S cuts to Y.
bool holds_in(const model& m, const std::vector<column>& schema,
              const std::vector<column>& x, const std::vector<column>& y) {
  std::vector<column> rest;
  for (std::uint32_t c = 0; c < m.order.size(); ++c) {
    if (std::find(schema.begin(), schema.end(), column{c}) == schema.end()) {
      rest.push_back(column{c});
    }
  }
  for (std::uint32_t bits = 0; bits < (1U << rest.size()); ++bits) {
    std::vector<column> wider = y;
    for (std::size_t k = 0; k < rest.size(); ++k) {
      if ((bits >> k & 1U) != 0) {
        wider.push_back(rest[k]);
      }
    }
    if (implies_multivalued(m, x, wider)) {
      return true;
    }
  }
  return false;
}

TEST(FourthNormalForm, ListsWhatHoldsInTheCourseTeacherBookComponent) {
  const model m = read(
      "course,teacher,book\ncourse,room\ncourse->>teacher\n"
      "course->>room\n",
      true);
  const auto col = [&](const char* name) { return m.colof[*m.find(name)]; };
  const std::vector<column> ctb{col("book"), col("course"), col("teacher")};
  const fourth_form f = fourth_of(m, ctb);
  // course's basis is book, room, teacher; cut to the component, book and
  // teacher. No other left side has two blocks there.
  EXPECT_EQ(f.holding,
            (std::vector<mvd_columns>{{{col("course")}, {col("book")}},
                                      {{col("course")}, {col("teacher")}}}));
  EXPECT_FALSE(f.fourth);
  const explanation e = explained(m);
  EXPECT_NE(text_of(e).find("component 1: course,teacher,book: not 4NF: "
                            "course->>book, and course is no superkey\n"
                            "  multivalued dependencies that hold: "
                            "course->>book; course->>teacher\n"),
            std::string::npos);
}

TEST(FourthNormalForm, ListsEveryMultivaluedDependencyThatHolds) {
  std::mt19937 rng(4);
  int listed = 0;
  for (int i = 0; i < 150; ++i) {
    const std::string text = random_input(rng);
    const model m = read(text, true);
    SCOPED_TRACE(text);
    for (const std::uint32_t r : m.rows) {
      std::vector<column> schema;
      for (const attr a : m.of(m.comps[r].set)) {
        schema.push_back(m.colof[a]);
      }
      std::sort(schema.begin(), schema.end());
      const std::size_t n = schema.size();
      const fourth_form f = fourth_of(m, schema);
      ASSERT_TRUE(f.finished);
      listed += static_cast<int>(f.holding.size());
      // For each X within S, the Ys that hold are the unions of the listed
      // blocks of X, but not all of them (that would be trivial).
      for (std::uint32_t xb = 0; xb < (1U << n); ++xb) {
        std::vector<column> x;
        std::vector<std::vector<column>> blocks;
        for (std::size_t k = 0; k < n; ++k) {
          if ((xb >> k & 1U) != 0) {
            x.push_back(schema[k]);
          }
        }
        for (const mvd_columns& d : f.holding) {
          if (d.lhs == x) {
            blocks.push_back(d.rhs);
          }
        }
        for (std::uint32_t yb = 1; yb < (1U << n); ++yb) {
          if ((yb & xb) != 0 || (yb | xb) == (1U << n) - 1) {
            continue;  // Y meets X, or X and Y are all of S: trivial
          }
          std::vector<column> y;
          for (std::size_t k = 0; k < n; ++k) {
            if ((yb >> k & 1U) != 0) {
              y.push_back(schema[k]);
            }
          }
          // Y is a union of listed blocks.
          std::size_t covered = 0;
          bool whole = true;
          for (const auto& b : blocks) {
            const auto in = std::count_if(b.begin(), b.end(), [&](column c) {
              return std::binary_search(y.begin(), y.end(), c);
            });
            whole =
                whole && (in == 0 || static_cast<std::size_t>(in) == b.size());
            covered += static_cast<std::size_t>(in);
          }
          const bool union_of_blocks = whole && covered == y.size();
          EXPECT_EQ(union_of_blocks, holds_in(m, schema, x, y))
              << "X bits " << xb << ", Y bits " << yb;
        }
      }
    }
  }
  EXPECT_GT(listed, 100);
}

TEST(FourthNormalForm, TheDecompositionSaysWhatItDoesNotPreserve) {
  const struct {
    std::string text;
    std::vector<bool> preserved;  // per functional dependency
    const char* says;
  } cases[] = {
      // Split on A->>B into A,B and A,C,D: B,C->D spans both.
      {"A,B,C,D\nA->>B\nB,C->D\n",
       {false},
       "imply together, it does not preserve:\n  B,C->D\n"},
      // Split on course->>teacher; course->room stays in course,room.
      {"course,teacher,room\ncourse->>teacher\ncourse->room\n",
       {true},
       "imply together, it preserves every functional dependency.\n"},
      // Split on A->>B into A,B and A,C: A,C->B spans both, but with A->>B
      // it gives A->B (coalescence), which A,B keeps.
      {"A,B,C\nA->>B\nA,C->B\n",
       {true},
       "imply together, it preserves every functional dependency.\n"},
      // Parts A,B, A,D and B,C: no part holds A and C, and coalescence
      // gives nothing here (the right side of A->>D, or of A->>B,C, meets
      // A,C or misses B), so A,C->B is lost.
      {"A,B,C,D\nA->>D\nA,C->B\nB->>A\n",
       {false},
       "imply together, it does not preserve:\n  A,C->B\n"},
      {"A,B,C\nA->>B\n",
       {},
       "No functional dependencies, so nothing to "
       "preserve.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const explanation e = explained(read(c.text, true));
    ASSERT_EQ(e.fourth_kept.size(), c.preserved.size());
    for (std::size_t d = 0; d < c.preserved.size(); ++d) {
      EXPECT_EQ(e.fourth_kept[d].preserved, c.preserved[d]);
    }
    EXPECT_GT(e.fourth_split.size(), 1U);
    EXPECT_NE(text_of(e).find(c.says), std::string::npos) << text_of(e);
  }
}

TEST(FourthNormalForm, FindsTheBreachAndSplitsLosslessly) {
  const struct {
    std::string text;
    bool fourth;
    const char* line;  // the schema's 4NF line
  } cases[] = {
      {"course,teacher,book\ncourse->>teacher\n", false,
       "schema R: not 4NF: course->>book, and course is no superkey"},
      {"A,B,C\nA->B,C\nA->>B\n", true, "schema R: 4NF"},
      {"A,B,C\nA->>B\nB->>C\n", false,
       "schema R: not 4NF: A->>B, and A is no superkey"},
      {"A,B,C,D\nA->>B\nA->>C\n", false,
       "schema R: not 4NF: A->>B, and A is no superkey"},
      {"A,B\nA->>B\n", true, "schema R: 4NF"},  // trivial: AB is all of R
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const explanation e = explained(read(c.text, true));
    ASSERT_TRUE(e.fourth_schema.has_value());
    EXPECT_EQ(e.fourth_schema->fourth, c.fourth);
    const std::string text = text_of(e);
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    // The decomposition reads back as lossless, and each of its schemas is
    // in 4NF.
    EXPECT_TRUE(e.fourth_lossless);
    const model back = read(e.fourth_text, true);
    EXPECT_EQ(chase_mvd(back).verdict, kLossless) << e.fourth_text;
    for (const auto& part : e.fourth_split) {
      EXPECT_TRUE(fourth_of(e.source, part).fourth);
    }
    EXPECT_EQ(e.fourth_split.size() == 1, c.fourth) << e.fourth_text;
  }
}

TEST(FourthNormalForm, TriesTheSmallestLeftSidesFirstWhateverTheirColumns) {
  // Twenty names, and a breach on the last column alone: a budget of 4,096
  // reaches every left side of one name wherever it stands.
  std::string names;
  for (char c = 'A'; c <= 'T'; ++c) {
    if (c > 'A') {
      names += ',';
    }
    names += c;
  }
  const model m = read(names + "\nT->>A\n", true);
  const auto col = [&](const char* name) { return m.colof[*m.find(name)]; };
  const fourth_form f = fourth_of(m, m.inside_columns());
  EXPECT_FALSE(f.finished);
  EXPECT_EQ(f.tried, kFourthBudget);
  EXPECT_FALSE(f.fourth);
  EXPECT_EQ(f.lhs, std::vector<column>{col("T")});
  EXPECT_EQ(f.rhs, std::vector<column>{col("A")});
  // Every left side of up to three names (1 + 20 + 190 + 1140 of them) was
  // tried, so S,T->>A, on the last two columns, is listed.
  const mvd_columns last{{col("S"), col("T")}, {col("A")}};
  EXPECT_NE(std::find(f.holding.begin(), f.holding.end(), last),
            f.holding.end());
}

TEST(FourthNormalForm, ABudgetSpentIsSaid) {
  const model m = read("A,B,C,D\nA->>B\n", true);
  // B,C,D holds no given left side: only the empty one is tried.
  const std::vector<column> rest{column{1}, column{2}, column{3}};
  const fourth_form f = fourth_of(m, rest, 1);
  EXPECT_FALSE(f.finished);
  EXPECT_TRUE(f.fourth);
  EXPECT_EQ(f.tried, 1U);
  EXPECT_TRUE(fourth_of(m, rest).finished);
  // On A,B,C,D the given left side A is the one tried, and breaks 4NF.
  const std::vector<column> all{column{0}, column{1}, column{2}, column{3}};
  const fourth_form g = fourth_of(m, all, 1);
  EXPECT_FALSE(g.finished);
  EXPECT_FALSE(g.fourth);
}

// The names a model's columns have, in column order.
std::vector<std::string> column_names(const model& m) {
  std::vector<std::string> out;
  for (const attr a : m.order) {
    out.emplace_back(m.names[a]);
  }
  return out;
}

TEST(FourthNormalForm, TheDecompositionReadsBackNameForName) {
  // Names that begin with a byte-order mark, the first of the file among
  // them: a reader drops one at the start of the file.
  const std::string bom = "\xEF\xBB\xBF";
  const std::string text =
      bom + bom + "x," + bom + "y," + bom + "z\n" + bom + "x->>" + bom + "y\n";
  const model m = read(text, true);
  ASSERT_EQ(m.names[m.order[0]], bom + "x");
  const explanation e = explained(m);
  ASSERT_EQ(e.fourth_split.size(), 2U);
  const model back = read(e.fourth_text, true);
  EXPECT_EQ(column_names(back), column_names(m)) << e.fourth_text;
  EXPECT_EQ(back.mvds.size(), 1U);
}

TEST(FourthNormalForm, TheChecksShareOneBudget) {
  EXPECT_EQ(fourth_total(read("A,B,C\nA->>B\n", true)), kFourthTotal);
  // Six components of twelve names each: every left side of each would be
  // 6 * 4,096, more than all the checks may try together.
  std::string text;
  for (int k = 0; k < 6; ++k) {
    for (int i = 0; i < 12; ++i) {
      if (i > 0) {
        text += ',';
      }
      text += char('A' + k);
      text += std::to_string(i);
    }
    text += "\n";
  }
  text += "A0->>A1\n";
  const model m = read(text, true);
  const std::size_t total = fourth_total(m);
  EXPECT_LT(total, kFourthBudget);
  const explanation e = explained(m);
  EXPECT_EQ(e.fourth_budget, total);
  std::size_t tried = e.fourth_schema->tried;
  for (const fourth_form& f : e.fourth) {
    tried += f.tried;
  }
  EXPECT_LE(tried, total);
  EXPECT_EQ(e.fourth[0].tried, total);
  EXPECT_FALSE(e.fourth[0].finished);
  EXPECT_EQ(e.fourth[5].tried, 0U);
  EXPECT_FALSE(e.fourth_finished);
  const std::string shown = text_of(e);
  EXPECT_NE(shown.find("component 6: F0,F1,F2,F3,F4,F5,F6,F7,F8,F9,F10,F11: "
                       "4NF (budget spent: not every left side tried)\n"),
            std::string::npos);
  EXPECT_NE(shown.find("not finished: the budget of " + std::to_string(total) +
                       " left sides for the 4NF checks ran out; a part may "
                       "not be in 4NF\n"),
            std::string::npos)
      << shown;
}

// The 4NF checks' budget is whole while a dependency basis costs at most a
// thousand steps, (columns + 1 + the names of the dependencies) times
// (columns + 1), and cut down in proportion past that.
TEST(FourthNormalForm, TheBudgetIsCutPastAThousandSteps) {
  const auto names = [](int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
      out += i > 0 ? ",N" : "N";
      out += std::to_string(i);
    }
    return out + "\n";
  };
  const auto mvd = [](int x, int y) {
    std::string out = "N";
    out += std::to_string(x);
    out += "->>N";
    out += std::to_string(y);
    return out + "\n";
  };
  std::string fifteen;  // names in the dependencies
  for (int k = 0; k < 6; ++k) {
    fifteen += mvd(2 * k, 2 * k + 1);
  }
  fifteen += "N12->>N13,N14\n";
  std::string sixteen;
  for (int k = 0; k < 8; ++k) {
    sixteen += mvd(2 * k, 2 * k + 1);
  }
  const struct {
    const char* name;
    std::string input;
    std::size_t total;
  } cases[] = {
      {"24 columns, 15 names: (25 + 15) * 25 = 1,000 steps",
       names(24) + fifteen, kFourthTotal},
      {"24 columns, 16 names: (25 + 16) * 25 = 1,025 steps",
       names(24) + sixteen, kFourthTotal * 1000 / 1025},
      {"48 columns, 2 names: (49 + 2) * 49 = 2,499 steps",
       names(48) + mvd(0, 1), kFourthTotal * 1000 / 2499},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fourth_total(read(c.input, true)), c.total);
  }
}

// One schema of `width` names A, B, ... with A ->> B: the first check, of
// the whole schema, finds its breach at the second left side, however many
// more it could have tried.
std::string wide(int width) {
  std::string text;
  for (int i = 0; i < width; ++i) {
    text += i > 0 ? "," : "";
    text += char('A' + i);
  }
  return text + "\nA->>B\n";
}

// The decomposition is unfinished only when the check of a part it keeps
// ran out, never for a check that found its breach and split: that one
// stops at the breach and is charged for the left sides up to it alone.
TEST(FourthNormalForm, OnlyAKeptPartsCheckLeavesTheDecompositionUnfinished) {
  const struct {
    const char* name;
    std::size_t left;  // the budget given
    std::size_t spent;
    int width;
    bool finished;
  } cases[] = {
      // Split on A ->> B at the first left side, the given A (13 names have
      // more subsets than the budget); A,B takes 4 and the rest, 12 names,
      // all of its 4,096.
      {"13 names", kFourthTotal, 1 + 4 + 4096, 13, true},
      // The rest has 13 names, more left sides than one check may try.
      {"14 names", kFourthTotal, 1 + 4096 + 4, 14, false},
      // The split's left side leaves 2 for the rest, checked first.
      {"13 names, 3 left sides in all", 3, 3, 13, false},
      // Enough for the breach and one more: the parts go unchecked.
      {"13 names, 2 left sides in all", 2, 2, 13, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const model m = read(wide(c.width), true);
    std::size_t left = c.left;
    const fourth_split split = fourth_decomposition(m, left);
    EXPECT_EQ(split.finished, c.finished);
    EXPECT_EQ(c.left - left, c.spent);
    ASSERT_EQ(split.parts.size(), 2U);
    EXPECT_EQ(split.parts[0], (std::vector<column>{column{0}, column{1}}));
    EXPECT_EQ(split.parts[1].size(), static_cast<std::size_t>(c.width - 1));
  }
}

// A wide schema split once, both parts checked to the end: the component's
// and the schema's checks ran out (and say so), the decomposition did not,
// so that no line says a part may not be in 4NF.
TEST(MvdProgram, AWideSchemaSplitOnceIsFinished) {
  const fs::path data = LOSSLESS_DATA;
  const scratch s;
  spill(s.dir / "in.txt", slurp(data / "mvd_wide.txt"));
  const outcome r =
      run(kBin, {kBin, "--mvd", "--explain", "in.txt", "report.txt"}, s.dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, slurp(data / "mvd_wide.explain"));
  EXPECT_EQ(r.out.find("not finished"), std::string::npos);
  EXPECT_NE(r.out.find("schema R: not 4NF: A->>B, and A is no superkey "
                       "(budget spent: not every left side tried)\n"
                       "4NF decomposition, lossless, as an input file:\n"
                       "  A,B\n  A,C,D,E,F,G,H,I,J,K,L,M\n  A->>B\n"
                       "No functional dependencies"),
            std::string::npos);
  EXPECT_EQ(slurp(s.dir / "report.txt"), slurp(data / "mvd_wide.report"));
  // One name more and the rest's check runs out: then it is said.
  spill(s.dir / "in.txt", wide(14));
  const outcome wider =
      run(kBin, {kBin, "--mvd", "--explain", "in.txt", "report.txt"}, s.dir);
  EXPECT_NE(wider.out.find("\nnot finished: the budget of 20000 left sides "
                           "for the 4NF checks ran out; a part may not be in "
                           "4NF\n"),
            std::string::npos);
}

TEST(MvdProgram, DecidesWithTheOptionAndWarnsWithoutIt) {
  const scratch s;
  spill(s.dir / "in.txt", "A,B\nA,C\nA->>B\n");
  const outcome plain = run(kBin, {kBin, "--status", "in.txt", "-"}, s.dir);
  EXPECT_EQ(plain.status, 2);
  EXPECT_EQ(plain.err,
            "WARNING: line 3: \"A->>B\" holds \"->>\", which was read as a "
            "functional dependency on a name beginning with \">\" (--mvd "
            "reads it as a multivalued dependency)\n"
            "WARNING: line 3: dependency attribute \">B\" is in no "
            "component\n");
  const outcome strict = run(kBin, {kBin, "--strict", "in.txt", "-"}, s.dir);
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.out, "");

  const outcome mvd =
      run(kBin, {kBin, "--mvd", "--status", "in.txt", "-"}, s.dir);
  EXPECT_EQ(mvd.status, 0);
  EXPECT_EQ(mvd.err, "");
  EXPECT_EQ(mvd.out, "A,B\nA,C\nA->>B\n\nvesztes\xE9gmentes");
}

// The 4NF decomposition as the program prints it, run through the program
// again with --mvd: it reads back as lossless.
TEST(MvdProgram, TheFourthNormalFormDecompositionRoundTrips) {
  for (const char* input : {"A,B,C,D\nA->>B\nB,C->D\n",
                            "course,teacher,book\ncourse,room\n"
                            "course->>teacher\ncourse->>room\n",
                            "A,B\nA,C\nC,D\nA->>B\nA->>C\n"}) {
    SCOPED_TRACE(input);
    const scratch s;
    spill(s.dir / "in.txt", input);
    const outcome shown =
        run(kBin, {kBin, "--mvd", "--explain", "in.txt", "report.txt"}, s.dir);
    ASSERT_EQ(shown.status, 0);
    const std::string head = "4NF decomposition, lossless, as an input file:\n";
    const std::size_t at = shown.out.find(head);
    ASSERT_NE(at, std::string::npos) << shown.out;
    std::string file;
    for (std::size_t from = at + head.size();
         shown.out.compare(from, 2, "  ") == 0;) {
      const std::size_t end = shown.out.find('\n', from);
      file += shown.out.substr(from + 2, end + 1 - from - 2);
      from = end + 1;
    }
    EXPECT_EQ(file, explained(read(input, true)).fourth_text);
    spill(s.dir / "split.txt", file);
    const outcome back =
        run(kBin, {kBin, "--mvd", "--status", "split.txt", "-"}, s.dir);
    EXPECT_EQ(back.status, 0) << file;
    EXPECT_EQ(back.err, "");
    EXPECT_EQ(back.out, file + "\nvesztes\xE9gmentes");
  }
}

// Past the budget of both chases, with cyclic components, --explain says the
// verdict is not known and why, and shows no final tableau. (On
// cyclic_blowup(9) the chase for the verdict alone decides: see below.)
TEST(MvdExplanation, PastTheBudgetTheVerdictIsUndecided) {
  const explanation e =
      explained(read("X,Y\nY,W\nW,X\n" + blowup_read(9), true));
  ASSERT_TRUE(e.multivalued.has_value());
  EXPECT_EQ(e.multivalued->verdict, mvd_verdict::over_budget);
  EXPECT_FALSE(e.lossless);
  EXPECT_TRUE(e.mvd_final.empty());
  const std::string text = text_of(e);
  EXPECT_NE(text.find("verdict: undecided.\nThe chase passed its budget of "
                      "1000000 rows."),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("final tableau"), std::string::npos);
}

// Where the chase shown passes its budget but the chase for the verdict
// alone decides, --explain says that verdict, the report's.
TEST(MvdExplanation, PastTheShownChasesBudgetTheReportsVerdictIsSaid) {
  const explanation e = explained(read(cyclic_blowup(9), true));
  ASSERT_TRUE(e.multivalued.has_value());
  EXPECT_EQ(e.multivalued->verdict, mvd_verdict::over_budget);
  ASSERT_TRUE(e.decided.has_value());
  EXPECT_EQ(e.decided->verdict, mvd_verdict::lossy);
  EXPECT_FALSE(e.lossless);
  const std::string text = text_of(e);
  EXPECT_NE(text.find("verdict: not lossless.\nThe chase shown passed its "
                      "budget; the verdict comes from"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("undecided"), std::string::npos);
}

TEST(MvdProgram, PastTheBudgetSaysSoAndWritesNoReport) {
  const scratch s;
  // 9^10 rows would be needed and the components are cyclic; the budget stops
  // the chase at a million.
  spill(s.dir / "in.txt", "X,Y\nY,W\nW,X\n" + blowup_read(9));
  const outcome r = run(kBin, {kBin, "--mvd", "in.txt", "report.txt"}, s.dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "ERROR: the chase with multivalued dependencies passed its budget "
            "of 1000000 rows or 67108864 cells, no report written\n");
  EXPECT_FALSE(fs::exists(s.dir / "report.txt"));
}

// --- Every claim true -----------------------------------------------------

// Whether the relation `r` (symbols as items) satisfies every functional and
// multivalued dependency of `m`, checked pair by pair with nothing shared
// with the program's own check.
bool satisfies_every_dependency(const model& m,
                                const std::vector<std::vector<item>>& r) {
  const auto cols = [&](slice side) {
    std::vector<std::size_t> out;
    for (const attr a : m.of(side)) {
      out.push_back(index(m.colof[a]));
    }
    return out;
  };
  const auto agree = [](const std::vector<item>& a, const std::vector<item>& b,
                        const std::vector<std::size_t>& on) {
    return std::all_of(on.begin(), on.end(),
                       [&](std::size_t c) { return a[c] == b[c]; });
  };
  for (const dep& d : m.deps) {
    for (const auto& a : r) {
      for (const auto& b : r) {
        if (agree(a, b, cols(d.lhs)) && !agree(a, b, cols(d.rhs))) {
          return false;
        }
      }
    }
  }
  for (const dep& d : m.mvds) {
    std::vector<bool> takes(m.order.size(), false);
    for (const std::size_t c : cols(d.lhs)) {
      takes[c] = true;
    }
    for (const std::size_t c : cols(d.rhs)) {
      takes[c] = true;
    }
    for (const auto& a : r) {
      for (const auto& b : r) {
        if (!agree(a, b, cols(d.lhs))) {
          continue;
        }
        std::vector<item> made = b;
        for (std::size_t c = 0; c < made.size(); ++c) {
          if (takes[c]) {
            made[c] = a[c];
          }
        }
        if (std::find(r.begin(), r.end(), made) == r.end()) {
          return false;
        }
      }
    }
  }
  return true;
}

// Whether the rows `r` hold, for every component, a row distinguished on
// all of its columns.
bool covers_every_component(const model& m,
                            const std::vector<std::vector<item>>& r) {
  return std::all_of(m.comps.begin(), m.comps.end(), [&](const component& k) {
    return std::any_of(r.begin(), r.end(), [&](const std::vector<item>& t) {
      const auto names = m.of(k.set);
      return std::all_of(names.begin(), names.end(), [&](attr a) {
        return t[index(m.colof[a])].kind == item_kind::distinguished;
      });
    });
  });
}

// The first (in the order of their rows' bits) of the smallest sets of rows
// of `final` that cover every component, whatever the dependencies.
std::vector<std::size_t> first_fewest_covering(
    const model& m, const std::vector<std::vector<item>>& final) {
  std::vector<std::size_t> best;
  for (std::uint32_t bits = 1; bits < (1U << final.size()); ++bits) {
    std::vector<std::size_t> picked;
    std::vector<std::vector<item>> r;
    for (std::size_t k = 0; k < final.size(); ++k) {
      if ((bits >> k & 1U) != 0) {
        picked.push_back(k);
        r.push_back(final[k]);
      }
    }
    if ((best.empty() || picked.size() < best.size()) &&
        covers_every_component(m, r)) {
      best = picked;
    }
  }
  return best;
}

// The fewest rows of `final` that cover every component and satisfy every
// dependency, by trying every set.
std::size_t fewest_valid_rows(const model& m,
                              const std::vector<std::vector<item>>& final) {
  std::size_t best = final.size();
  for (std::uint32_t bits = 1; bits < (1U << final.size()); ++bits) {
    std::vector<std::vector<item>> r;
    for (std::size_t k = 0; k < final.size(); ++k) {
      if ((bits >> k & 1U) != 0) {
        r.push_back(final[k]);
      }
    }
    if (r.size() < best && covers_every_component(m, r) &&
        satisfies_every_dependency(m, r)) {
      best = r.size();
    }
  }
  return best;
}

// The counterexample printed for `A,B` / `B,E,D` / `B->>E` was rows 1 and 2,
// which break B->>E (their mix, row 3, is not among them); rows 2 and 3 are
// one of the same size that holds.
TEST(MvdCounterexample, SatisfiesTheMultivaluedDependencies) {
  const explanation e = explained(read("A,B\nB,E,D\nB->>E\n", true));
  ASSERT_TRUE(e.mvd_counter.has_value());
  EXPECT_TRUE(e.mvd_counter->exact);
  std::vector<std::uint32_t> labels;
  for (const std::size_t r : e.mvd_counter->rows) {
    labels.push_back(e.mvd.labels[r]);
  }
  EXPECT_EQ(labels, (std::vector<std::uint32_t>{2, 3}));
  EXPECT_TRUE(satisfies_every_dependency(e.source, e.mvd_counter->tuples));
  const std::string text = text_of(e);
  EXPECT_NE(text.find("counterexample r; these rows satisfy every dependency:"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("So does any set of its rows"), std::string::npos);
}

// Over random small inputs, every counterexample printed satisfies every
// dependency and covers every component; one found by exact search has the
// fewest rows any such set has, and the fallback (no sets tried: a smallest
// cover with the rows the multivalued dependencies make of it) is valid too.
TEST(MvdCounterexample, EveryOnePrintedSatisfiesEveryDependency) {
  std::mt19937 rng(3636);
  int lossy = 0;
  int cover_breaks = 0;
  for (int i = 0; i < 1500; ++i) {
    const std::string text = random_input(rng);
    const model m = read(text, true);
    const explanation e = explained(m);
    if (!e.mvd_counter.has_value() || e.mvd_final.size() > 14) {
      continue;
    }
    SCOPED_TRACE(text);
    ++lossy;
    const counterexample& x = *e.mvd_counter;
    ASSERT_EQ(x.tuples.size(), x.rows.size());
    EXPECT_TRUE(satisfies_every_dependency(m, x.tuples));
    EXPECT_TRUE(covers_every_component(m, x.tuples));
    EXPECT_TRUE(x.exact);
    EXPECT_EQ(x.rows.size(), fewest_valid_rows(m, e.mvd_final));
    // The same tableau without a search: the closed cover.
    std::vector<std::uint32_t> cells;
    const std::size_t width = m.order.size();
    for (const auto& row : e.mvd_final) {
      for (const item& it : row) {
        cells.push_back(it.kind == item_kind::distinguished
                            ? static_cast<std::uint32_t>(it.col)
                            : static_cast<std::uint32_t>(
                                  width * static_cast<std::size_t>(it.row + 1) +
                                  static_cast<std::size_t>(it.col)));
      }
    }
    // The first of the smallest sets of rows that cover the components,
    // closed: the fallback seeded as the program seeds it.
    const std::vector<std::size_t> cover =
        first_fewest_covering(m, e.mvd_final);
    const mvd_counter fallback = smallest_counter(m, cells, cover, true, 0);
    // A cover that needs no row added is a smallest answer: no set of fewer
    // rows covers the components.
    EXPECT_EQ(fallback.exact, fallback.rows.size() == cover.size());
    if (fallback.exact) {
      EXPECT_EQ(fallback.rows.size(), x.rows.size());
    }
    EXPECT_FALSE(smallest_counter(m, cells, cover, false, 0).exact);
    std::vector<std::vector<item>> closed;
    for (const std::size_t k : fallback.rows) {
      closed.push_back(e.mvd_final[k]);
    }
    EXPECT_TRUE(std::includes(fallback.rows.begin(), fallback.rows.end(),
                              cover.begin(), cover.end()));
    EXPECT_TRUE(satisfies_every_dependency(m, closed));
    EXPECT_TRUE(covers_every_component(m, closed));
    std::vector<std::vector<item>> old;
    old.reserve(cover.size());
    for (const std::size_t k : cover) {
      old.push_back(e.mvd_final[k]);
    }
    cover_breaks += satisfies_every_dependency(m, old) ? 0 : 1;
    // The program's own check agrees with the test's on every set of rows.
    for (std::uint32_t bits = 1;
         bits < (1U << e.mvd_final.size()) && bits < 256; ++bits) {
      std::vector<std::size_t> picked;
      std::vector<std::vector<item>> r;
      for (std::size_t k = 0; k < e.mvd_final.size(); ++k) {
        if ((bits >> k & 1U) != 0) {
          picked.push_back(k);
          r.push_back(e.mvd_final[k]);
        }
      }
      ASSERT_EQ(satisfies_all(m, cells, picked),
                satisfies_every_dependency(m, r));
    }
  }
  EXPECT_GT(lossy, 400) << cover_breaks;
  // Inputs whose first smallest cover breaks a dependency come up: the
  // case this mends.
  EXPECT_GT(cover_breaks, 20) << lossy;
}

// A repeated component is a tableau row of its own: each line gets the 4NF
// verdict of its own names, numbered by its line, in the text and in the
// JSON, as the functional analysis numbers them.
TEST(FourthNormalForm, EachComponentLineHasItsOwnVerdict) {
  const explanation e = explained(read("A,B\nB,A\nA,B,C\nA->>B\n", true));
  ASSERT_EQ(e.fourth_of_line.size(), 3U);
  ASSERT_EQ(e.fourth.size(), 2U);  // each distinct component checked once
  EXPECT_EQ(e.fourth_of_line[0], e.fourth_of_line[1]);
  EXPECT_TRUE(e.fourth[e.fourth_of_line[1]].fourth);
  EXPECT_FALSE(e.fourth[e.fourth_of_line[2]].fourth);
  const std::string text = text_of(e);
  for (const char* line :
       {"component 1: A,B: 4NF\n", "component 2: B,A: 4NF\n",
        "component 3: A,B,C: not 4NF: A->>B, and A is no superkey\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
  const std::string json = json_of(e);
  const std::size_t from =
      json.find("\"components\":[", json.find("\"multivalued\""));
  const std::size_t to = json.find("\"schema\":", from);
  ASSERT_NE(from, std::string::npos);
  std::size_t entries = 0;
  for (std::size_t at = json.find("{\"fourth\":", from); at < to;
       at = json.find("{\"fourth\":", at + 1)) {
    ++entries;
  }
  EXPECT_EQ(entries, 3U);
}

// Names the --mvd reader could misread once written: beginning with ">"
// (after "->" an FD would read as "->>"), ending in "-", blanks inside, the
// empty name, a carriage return at the end. Every generated file's 4NF file
// reads back to the same components and dependencies, name for name.
TEST(FourthNormalForm, TheFileReadsBackToTheSameDependencies) {
  std::mt19937 rng(4242);
  const std::vector<std::string> pieces{"A", "B", ">", ">>", "-", " ", "x y"};
  const auto name = [&] {
    std::string n;
    for (std::size_t k = rng() % 3; k > 0; --k) {
      n += pieces[rng() % pieces.size()];
    }
    return n;
  };
  const auto list = [&] {
    std::string s = name();
    for (std::size_t k = rng() % 3; k > 0; --k) {
      s += ',';
      s += name();
    }
    return s;
  };
  const auto sides = [&](const model& m, const dep_lines& deps) {
    std::vector<std::vector<std::string>> out;
    for (const dep& d : deps) {
      for (const slice side : {d.lhs, d.rhs}) {
        std::vector<std::string>& names = out.emplace_back();
        for (const attr a : m.of(side)) {
          names.emplace_back(m.names[a]);
        }
      }
    }
    return out;
  };
  int with_angle = 0;
  for (int i = 0; i < 2000; ++i) {
    std::string text = list() + "\n" + list() + "\n";
    for (std::size_t k = 1 + rng() % 3; k > 0; --k) {
      text += list() + (rng() % 2 == 0 ? "->" : "-> ") + list() + "\n";
    }
    text += list() + "->>" + list() + "\n";
    const model m = read(text, true);
    std::vector<names_list> parts;
    for (const component& c : m.comps) {
      const auto names = m.of(c.names);
      parts.emplace_back(names.begin(), names.end());
    }
    const std::string file = fourth_file(m, parts);
    SCOPED_TRACE(text);
    SCOPED_TRACE(file);
    const model back = read(file, true);
    ASSERT_EQ(back.deps.size(), m.deps.size());
    ASSERT_EQ(back.mvds.size(), m.mvds.size());
    EXPECT_EQ(sides(back, back.deps), sides(m, m.deps));
    EXPECT_EQ(sides(back, back.mvds), sides(m, m.mvds));
    ASSERT_EQ(back.comps.size(), parts.size());
    for (std::size_t k = 0; k < parts.size(); ++k) {
      std::vector<std::string> want, got;
      for (const attr a : parts[k]) {
        want.emplace_back(m.names[a]);
      }
      for (const attr a : back.of(back.comps[k].names)) {
        got.emplace_back(back.names[a]);
      }
      EXPECT_EQ(got, want);
    }
    with_angle += file.find("-> >") != std::string::npos ? 1 : 0;
  }
  EXPECT_GT(with_angle, 100);
}

// The 4NF file of `A,B,C` / `A-> >B` / `A->>C`: the functional dependency on
// the name ">B" stays one, so the decomposition keeps it and says nothing
// is lost.
TEST(FourthNormalForm, ANameBeginningWithAnAngleStaysAFunctionalDependency) {
  const explanation e = explained(read("A,>B,C\nA-> >B\nC->>A\n", true));
  ASSERT_EQ(e.source.deps.size(), 1U);
  EXPECT_NE(e.fourth_text.find("\nA-> >B\n"), std::string::npos)
      << e.fourth_text;
  const model back = read(e.fourth_text, true);
  EXPECT_EQ(back.deps.size(), 1U);
  EXPECT_EQ(back.mvds.size(), 1U);
}

// Schema R is every name the input uses, in the 4NF checks and the
// decomposition as in the rest of the analysis: A->>C over A,B,C breaks 4NF
// though C is in no component.
TEST(FourthNormalForm, SchemaRIsEveryNameTheInputUses) {
  const explanation e = explained(read("A,B\nA->>C\n", true));
  ASSERT_TRUE(e.fourth_schema.has_value());
  EXPECT_FALSE(e.fourth_schema->fourth);
  const std::string text = text_of(e);
  EXPECT_NE(text.find("schema R: not 4NF: A->>B, and A is no superkey"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("schema R, every name the input uses: A,B,C"),
            std::string::npos);
  // Its decomposition covers C too, and is lossless.
  EXPECT_EQ(e.fourth_text, "A,B\nA,C\nA->>C\n");
  EXPECT_TRUE(e.fourth_lossless);
}

// Without a component line, R is still every name the input uses: the 4NF
// file is its decomposition, not a component of the empty name.
TEST(FourthNormalForm, WithoutComponentsDecomposesTheNamesTheInputUses) {
  const explanation e = explained(read("A->>B\nA->C\n", true));
  EXPECT_EQ(e.fourth_text, "A,B\nA,C\nA->C\nA->>B\n");
  EXPECT_TRUE(e.fourth_lossless);
  EXPECT_TRUE(e.fourth_of_line.empty());
  // The text says so after the verdict of no rows.
  const std::string text = text_of(e);
  EXPECT_NE(text.find("Without rows, no row can become all distinguished.\n\n"
                      "schema R: not 4NF: A->>B, and A is no superkey\n"
                      "4NF decomposition, lossless, as an input file:\n"
                      "  A,B\n  A,C\n"),
            std::string::npos)
      << text;
}

// The functional dependencies that hold in a part, decided the long way:
// X -> A is implied when the chase of two rows that agree on X leaves one
// symbol in A's column; a part's are all its subsets' (every name of the
// input as the universe).
std::vector<std::vector<bool>> implied_closures(const model& m) {
  const std::size_t width = m.order.size();
  std::vector<std::vector<bool>> out(std::size_t{1} << width);
  for (std::size_t bits = 0; bits < out.size(); ++bits) {
    std::vector<bool> in_x(width);
    for (std::size_t c = 0; c < width; ++c) {
      in_x[c] = (bits >> c & 1U) != 0;
    }
    const auto rows = chased_pair(m, in_x, in_x);
    out[bits].assign(width, false);
    for (std::size_t a = 0; a < width; ++a) {
      out[bits][a] = in_x[a] || std::none_of(rows->begin(), rows->end(),
                                             [&](const ref_row& r) {
                                               return r[a] == 2 * width + a;
                                             });
    }
  }
  return out;
}

// Preservation under the 4NF decomposition against the textbook test: the
// projections of every implied functional dependency onto the parts, listed
// one by one, and the closure of the left side under them.
TEST(FourthNormalForm, PreservationAgreesWithTheProjectedDependencies) {
  std::mt19937 rng(1983);
  int lost = 0;
  int saved = 0;  // lost to the functional dependencies alone
  for (int i = 0; i < 600; ++i) {
    const std::string text = random_input(rng);
    const model m = read(text, true);
    if (m.deps.empty() || m.order.size() > 6) {
      continue;
    }
    SCOPED_TRACE(text);
    const explanation e = explained(m);
    const std::vector<std::vector<bool>> implied = implied_closures(m);
    std::vector<std::pair<std::size_t, std::size_t>> projected;  // X, A
    for (const std::vector<column>& part : e.fourth_split) {
      std::size_t in = 0;
      for (const column c : part) {
        in |= std::size_t{1} << index(c);
      }
      for (std::size_t x = in;; x = (x - 1) & in) {
        for (const column a : part) {
          if (implied[x][index(a)]) {
            projected.emplace_back(x, index(a));
          }
        }
        if (x == 0) {
          break;
        }
      }
    }
    const model back = read(e.fourth_text, true);
    const std::vector<kept> alone = preserve(back);
    for (std::size_t d = 0; d < m.deps.size(); ++d) {
      std::size_t z = 0;
      for (const attr a : m.of(m.deps[d].lhs)) {
        z |= std::size_t{1} << index(m.colof[a]);
      }
      for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [x, a] : projected) {
          if ((x & ~z) == 0 && (z >> a & 1U) == 0) {
            z |= std::size_t{1} << a;
            grew = true;
          }
        }
      }
      bool want = true;
      for (const attr a : m.of(m.deps[d].rhs)) {
        want = want && (z >> index(m.colof[a]) & 1U) != 0;
      }
      EXPECT_EQ(e.fourth_kept[d].preserved, want) << "dependency " << d;
      lost += want ? 0 : 1;
      saved += want && !alone[d].preserved ? 1 : 0;
    }
  }
  EXPECT_GT(lost, 30);
  EXPECT_GT(saved, 5);
}

// The slips a multivalued dependency line can hold, warned about as on a
// functional one: a second arrow and what it drops, an empty name.
TEST(MvdWarning, SlipsOnMultivaluedLinesAreWarned) {
  const struct {
    const char* line;
    slip kind;
    const char* says;
  } cases[] = {
      {"A->>B->>C", slip::second_arrow,
       "\"A->>B->>C\" has a second \"->\", and what follows it, \">C\", was "
       "ignored"},
      {"A->>B->C", slip::second_arrow, "what follows it, \"C\", was ignored"},
      {"->>B", slip::empty_name, "\"->>B\" has an empty name"},
      {"A->>", slip::empty_name, "\"A->>\" has an empty name"},
      {"A->>B,", slip::empty_name, "\"A->>B,\" has an empty name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string text = std::string("A,B,C\n") + c.line + "\n";
    const std::vector<warning> found = diagnose(text, read(text, true));
    const auto it =
        std::find_if(found.begin(), found.end(),
                     [&](const warning& w) { return w.kind == c.kind; });
    ASSERT_NE(it, found.end());
    EXPECT_EQ(it->line, 2U);
    EXPECT_NE(it->text.find(c.says), std::string::npos) << it->text;
  }
  // A plain line is not warned about.
  const std::string plain = "A,B,C\nA->>B\n";
  EXPECT_TRUE(diagnose(plain, read(plain, true)).empty());
  // --strict refuses the slip, as it does for "A->B->C".
  const scratch s;
  spill(s.dir / "in.txt", "A,B,C\nA->>B->>C\n");
  const outcome r =
      run(kBin, {kBin, "--mvd", "--strict", "in.txt", "report.txt"}, s.dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("WARNING: line 2: "), std::string::npos) << r.err;
}

// With a budget smaller than a schema's subsets, the given dependencies'
// left sides come first: a given left side that breaks 4NF (decided the
// long way, by the listing's reference and every column determined) is
// never missed while the budget covers the given sides, and every breach
// reported is one.
TEST(FourthNormalForm, ASmallBudgetStillFindsTheGivenBreaches) {
  std::mt19937 rng(1717);
  int found = 0;
  for (int i = 0; i < 400; ++i) {
    const std::string text = random_input(rng);
    const model m = read(text, true);
    const std::vector<column> schema = every_column(m);
    const std::size_t n = schema.size();
    SCOPED_TRACE(text);
    const auto superkey = [&](const std::vector<column>& x) {
      return std::all_of(schema.begin(), schema.end(),
                         [&](column c) { return implies_functional(m, x, c); });
    };
    const auto breaks = [&](const std::vector<column>& x) {
      if (superkey(x)) {
        return false;
      }
      for (std::uint32_t yb = 1; yb < (1U << n); ++yb) {
        std::vector<column> y;
        bool meets = false;
        for (std::size_t k = 0; k < n; ++k) {
          if ((yb >> k & 1U) != 0) {
            y.push_back(schema[k]);
            meets = meets || std::binary_search(x.begin(), x.end(), schema[k]);
          }
        }
        if (!meets && x.size() + y.size() < n && holds_in(m, schema, x, y)) {
          return true;
        }
      }
      return false;
    };
    std::vector<std::vector<column>> given;
    for (const auto* deps : {&m.mvds, &m.deps}) {
      for (const dep& d : *deps) {
        std::vector<column> x;
        for (const attr a : m.of(d.lhs)) {
          x.push_back(m.colof[a]);
        }
        std::sort(x.begin(), x.end());
        x.erase(std::unique(x.begin(), x.end()), x.end());
        if (std::find(given.begin(), given.end(), x) == given.end()) {
          given.push_back(x);
        }
      }
    }
    const std::size_t budget = 1 + rng() % 3;
    if ((std::size_t{1} << n) <= budget) {
      continue;
    }
    const fourth_form f = fourth_of(m, schema, budget);
    const bool given_breach = std::any_of(
        given.begin(),
        given.begin() +
            static_cast<std::ptrdiff_t>(std::min(budget, given.size())),
        breaks);
    if (given_breach) {
      EXPECT_FALSE(f.fourth);
      ++found;
    }
    if (!f.fourth) {
      EXPECT_TRUE(holds_in(m, schema, f.lhs, f.rhs));
      EXPECT_FALSE(superkey(f.lhs));
    }
  }
  EXPECT_GT(found, 100);
}

}  // namespace
