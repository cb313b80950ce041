// Acyclic decompositions under --mvd: the join tree against the GYO
// reduction, the dependency basis against basis.h's, and the join tree's
// verdict against the reference chase; past the chase's budget, the program
// and the explanation take the join tree's verdict.
#include "acyclic.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "basis.h"
#include "explain.h"
#include "explanation.h"
#include "gen.h"
#include "input.h"
#include "json.h"
#include "mvd_chase.h"
#include "reference_acyclic.h"
#include "reference_mvd.h"
#include "run.h"

namespace {

const std::string kBin = LOSSLESS_BIN;

// The distinct components of `m` as sets of columns, for the reference.
std::vector<std::set<std::size_t>> edges_of(const model& m) {
  std::vector<std::set<std::size_t>> out;
  for (const std::uint32_t r : m.rows) {
    std::set<std::size_t>& e = out.emplace_back();
    for (const attr a : m.of(m.comps[r].set)) {
      e.insert(index(m.colof[a]));
    }
  }
  return out;
}

// Whether every name's nodes form a connected part of `t`: in each, exactly
// one node has its parent outside (or is the root).
bool connected_for_every_name(const model& m, const join_tree& t) {
  const std::vector<std::set<std::size_t>> edges = edges_of(m);
  for (std::size_t c = 0; c < m.inside; ++c) {
    std::size_t tops = 0;
    for (std::size_t k = 0; k < t.nodes.size(); ++k) {
      if (edges[t.nodes[k]].contains(c) &&
          (k == 0 || !edges[t.nodes[t.parent[k]]].contains(c))) {
        ++tops;
      }
    }
    if (tops != 1) {
      return false;
    }
  }
  return true;
}

TEST(JoinTree, TellsTextbookHypergraphsApart) {
  const struct {
    const char* text;
    bool acyclic;
  } cases[] = {
      {"A,B\nA,C\n", true},
      {"A,B\nB,C\nC,D\n", true},               // a chain
      {"K,A\nK,B\nK,C\nK,D\n", true},          // a star
      {"A,B\nB,C\nC,A\n", false},              // the triangle
      {"A,B\nB,C\nC,A\nA,B,C\n", true},        // covered by one edge
      {"A,B\nB,C\nC,D\nD,A\n", false},         // a square
      {"A,B,C\nC,D,E\nE,F,A\n", false},        // the classic cycle
      {"A,B,C\nC,D,E\nE,F,A\nA,C,E\n", true},  // and its middle
      {"A,B\nC,D\n", true},                    // two parts
      {"A,B\nB,C\nA\nC\nB,A\n", true},         // subsumed, repeated
      {"A,B\nB,C\nC,A\nD,E\n", false},         // a cyclic part
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const model m = read(c.text, true);
    const std::optional<join_tree> t = join_tree_of(m);
    EXPECT_EQ(t.has_value(), c.acyclic);
    EXPECT_EQ(reference_acyclic(edges_of(m)), c.acyclic);
    if (t.has_value()) {
      EXPECT_EQ(t->nodes.size(), m.rows.size());
      EXPECT_TRUE(connected_for_every_name(m, *t));
    }
  }
}

// Random inputs over up to six names and up to `components` components of
// two or three names, so that cyclic ones come up often too.
std::string random_input(std::mt19937& rng, bool with_mvds,
                         std::size_t components = 6) {
  const std::size_t names = 2 + rng() % 5;
  const gen::letters pick{rng, names};
  std::string text;
  for (std::size_t k = 1 + rng() % components; k > 0; --k) {
    text += pick.name() + "," + pick.list(2) + "\n";
  }
  for (std::size_t k = rng() % 3; k > 0; --k) {
    text += pick.list(2) + "->" + pick.list(2) + "\n";
  }
  for (std::size_t k = with_mvds ? 1 + rng() % 3 : 0; k > 0; --k) {
    text += pick.list(2) + "->>" + pick.list(3) + "\n";
  }
  // A name no component holds, now and then.
  if (rng() % 4 == 0) {
    text += pick.list(2) + "->>Z\n";
  }
  return text;
}

TEST(JoinTree, AgreesWithTheReductionOnRandomInputs) {
  std::mt19937 rng(41);
  int acyclic = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string text = random_input(rng, false, 9);
    SCOPED_TRACE(text);
    const model m = read(text, true);
    const std::optional<join_tree> t = join_tree_of(m);
    ASSERT_EQ(t.has_value(), reference_acyclic(edges_of(m)));
    if (t.has_value()) {
      ASSERT_TRUE(connected_for_every_name(m, *t));
      ++acyclic;
    }
  }
  EXPECT_GT(acyclic, 500);
  EXPECT_LT(acyclic, 2500) << acyclic;
}

TEST(DependencyBasis, TheFastOneAgreesWithBeerisOnRandomInputs) {
  std::mt19937 rng(43);
  for (int i = 0; i < 2000; ++i) {
    const std::string text = random_input(rng, true);
    SCOPED_TRACE(text);
    const model m = read(text, true);
    std::vector<column> x;
    for (std::uint32_t c = 0; c < m.order.size(); ++c) {
      if (rng() % 3 == 0) {
        x.push_back(column{c});
      }
    }
    ASSERT_EQ(basis_blocks(m, x), dependency_basis(m, x));
  }
  // Wider ones, where blocks split many times over and the order of the
  // dependencies matters more.
  for (int i = 0; i < 500; ++i) {
    const std::size_t names = 6 + rng() % 9;
    const auto name = [&] { return gen::attr(rng() % names); };
    std::string text;
    const auto add = [&](const char* glue) {
      text += name();
      text += glue;
    };
    add(",");
    add("\n");
    for (std::size_t k = 2 + rng() % 10; k > 0; --k) {
      if (rng() % 2 == 0) {
        add(",");
      }
      add(rng() % 3 == 0 ? "->" : "->>");
      add(",");
      add("\n");
    }
    SCOPED_TRACE(text);
    const model m = read(text, true);
    std::vector<column> x;
    for (std::uint32_t c = 0; c < m.order.size(); ++c) {
      if (rng() % 4 == 0) {
        x.push_back(column{c});
      }
    }
    ASSERT_EQ(basis_blocks(m, x), dependency_basis(m, x));
  }
}

// The join tree's verdict against the reference chase, on acyclic inputs;
// cyclic ones are left to the chase, and the verdict the program takes
// (decide_mvd) agrees on both.
TEST(TreeVerdict, AgreesWithTheReferenceChaseOnRandomInputs) {
  std::mt19937 rng(47);
  int by_tree = 0;
  int lossless = 0;
  int cyclic = 0;
  for (int i = 0; i < 4000; ++i) {
    const std::string text = random_input(rng, true);
    const model m = read(text, true);
    const std::optional<bool> want = reference_mvd(m, 2000);
    if (!want.has_value()) {
      continue;
    }
    SCOPED_TRACE(text);
    const std::optional<tree_verdict> got = decide_by_tree(m);
    ASSERT_EQ(got.has_value(), reference_acyclic(edges_of(m)));
    ASSERT_EQ(decide_mvd(m) == mvd_verdict::lossless, *want);
    if (!got.has_value()) {
      ++cyclic;
      continue;
    }
    ASSERT_EQ(got->lossless, *want);
    if (i % 10 == 0) {
      // The explanation keeps the chase's verdict and the tree's beside it.
      const explanation e = explained(m);
      ASSERT_TRUE(e.tree.has_value());
      ASSERT_EQ(e.tree->lossless, *want);
      ASSERT_EQ(e.lossless, *want);
    }
    ++by_tree;
    lossless += *want ? 1 : 0;
    if (!got->lossless) {
      // The failing edge's block meets the child's side and the rest.
      ASSERT_FALSE(got->block.empty());
      ASSERT_FALSE(got->side.empty());
    }
  }
  EXPECT_GT(by_tree, 1000) << by_tree << " " << cyclic << " " << lossless;
  EXPECT_GT(cyclic, 300);
  EXPECT_GT(lossless, 200);
  EXPECT_LT(lossless, by_tree - 200);
}

// Hand-worked edges: names outside the components count in the basis.
TEST(TreeVerdict, DecidesEachEdgeByTheBasisOfItsCommonNames) {
  const struct {
    const char* text;
    bool lossless;
    const char* block;  // the failing block's names, for a lossy one
  } cases[] = {
      {"A,B\nA,C\nA->>B\n", true, ""},
      {"A,B\nB,C\nA->>B\n", false, "A,C"},
      // D is no component's: A ->> B,D still parts B from C.
      {"A,B\nA,C\nA->>B,D\n", true, ""},
      {"A,B\nA,C\nA->>D\n", false, "B,C"},
      // Coalescence: A->>B and C->B give A->B.
      {"A,B\nA,C,D\nA->>B\nC->B\n", true, ""},
      // A star, each leaf parted from the rest by K.
      {"K,A\nK,B\nK,C\nK->>A\nK->>B\n", true, ""},
      {"K,A\nK,B\nK,C\nK->>A\n", false, "B,C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const model m = read(c.text, true);
    const std::optional<tree_verdict> t = decide_by_tree(m);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->lossless, c.lossless);
    EXPECT_EQ(reference_mvd(m, 2000), std::optional<bool>(c.lossless));
    if (!c.lossless) {
      std::string block;
      for (const attr a : m.attrs_at(t->block)) {
        if (!block.empty()) {
          block += ',';
        }
        block += m.names[a];
      }
      EXPECT_EQ(block, c.block);
    }
  }
}

// gen::mvd_mix(9) needs 9^10 rows in the tableau; its components are a star
// and a lone B, decided at once.
TEST(TreeVerdict, NeedsNoBudgetWhereTheChaseRunsOut) {
  const model m = read(gen::mvd_mix(9), true);
  // The chase runs out where its tableau needs more rows than its budget.
  EXPECT_EQ(chase_mvd(m, mvd_budget{.rows = 64}).verdict,
            mvd_verdict::over_budget);
  EXPECT_EQ(decide_mvd(m), mvd_verdict::lossy);
  // Without B the star is lossless, K parting every leaf.
  const model star =
      read(gen::mvd_mix(9).substr(0, gen::mvd_mix(9).find("B\n")) +
               "K->>A1\nK->>A2\nK->>A3\nK->>A4\nK->>A5\n"
               "K->>A6\nK->>A7\nK->>A8\nK->>A9\n",
           true);
  EXPECT_EQ(decide_mvd(star), mvd_verdict::lossless);
}

TEST(TreeVerdict, TheExplanationSaysTheJoinTreeDecidedPastTheBudget) {
  const explanation e = explained(read(gen::mvd_mix(9), true));
  ASSERT_TRUE(e.multivalued.has_value());
  EXPECT_EQ(e.multivalued->verdict, mvd_verdict::over_budget);
  ASSERT_TRUE(e.tree.has_value());
  EXPECT_FALSE(e.lossless);
  const std::string text = text_of(e);
  EXPECT_NE(text.find("verdict: not lossless.\nThe chase passed its budget "
                      "of 1000000 rows, but the components are acyclic:\n"
                      "the verdict comes from their join tree, each of whose "
                      "9 edges parts the\ncomponents in two.\n"
                      "It fails on the edge between line 10 and line 1:\n"
                      "->>B does not follow, as a block of the dependency "
                      "basis of\nthe empty set holds names of both sides: "
                      "A1,A2,A3,A4,A5,A6,A7,A8,A9,B,K."),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Counterexample: two rows that agree on the empty set"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("undecided"), std::string::npos);
  const std::string json = json_of(e);
  EXPECT_NE(json.find("\"over_budget\":true,\"join_tree\":{\"lossless\":"
                      "false,\"edges\":9}"),
            std::string::npos);
  EXPECT_NE(json.find("\"verdict\":\"not lossless\""), std::string::npos);
}

// A lossless star past the budget: the text says which dependencies held.
TEST(TreeVerdict, ALosslessStarPastTheBudgetSaysWhatHeld) {
  std::string text;
  for (int i = 1; i <= 10; ++i) {
    text += "K,A" + std::to_string(i) + ",B" + std::to_string(i) + "\n";
  }
  for (int i = 1; i <= 10; ++i) {
    text += "K->>A" + std::to_string(i) + "\nK->>B" + std::to_string(i) + "\n";
  }
  const model m = read(text, true);
  explanation e = explained(m);
  ASSERT_TRUE(e.multivalued.has_value());
  // The chase, visiting the rows richest in distinguished symbols first,
  // decides this star itself now, and the join tree agrees.
  EXPECT_EQ(e.multivalued->verdict, mvd_verdict::lossless);
  ASSERT_TRUE(e.tree.has_value());
  EXPECT_TRUE(e.tree->lossless);
  // Past the chase's budget the text would say the join tree's verdict, and
  // which of its dependencies held.
  e.multivalued->verdict = mvd_verdict::over_budget;
  EXPECT_NE(text_of(e).find("verdict: lossless.\nThe chase passed its budget"),
            std::string::npos)
      << text_of(e);
}

TEST(TreeVerdict, TheProgramWritesTheReportPastTheChasesBudget) {
  const scratch s;
  const std::string file = gen::mvd_mix(9);
  spill(s.dir / "in.txt", file);
  const outcome r = run(kBin, {kBin, "--mvd", "in.txt", "report.txt"}, s.dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(slurp(s.dir / "report.txt"), file + "\nnem vesztes\xE9gmentes");
}

}  // namespace

// A join dependency is a rule the join tree does not know: over acyclic
// components the chase decides, as *(A,B; B,C) makes A,B / B,C lossless
// where the tree, without it, finds them lossy.
TEST(TreeVerdict, LeavesAJoinDependencyToTheChase) {
  const model with = read("A,B\nB,C\n*(A,B; B,C)\n", true);
  const model without = read("A,B\nB,C\n", true);
  EXPECT_EQ(decide_mvd(with), mvd_verdict::lossless);
  EXPECT_EQ(decide_mvd(without), mvd_verdict::lossy);
  EXPECT_FALSE(explained(with).tree.has_value());
}
