// The closure calculator (closure.h) worked by hand on small inputs, checked
// against the closures the analyses use on many random ones; and the BCNF
// decomposition's splits, each a real breach that parts its piece in two,
// and what each component of the 3NF synthesis is for;
// and the repair's line, which the page appends to the input.
#include "closure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "analysis.h"
#include "engine.h"
#include "explanation.h"
#include "gen.h"
#include "json.h"
#include "preserve.h"
#include "sentences.h"
#include "spelling.h"
#include "strict_json.h"
#include "support.h"

namespace {

struct closure_case {
  const char* input;
  const char* x;
  std::vector<std::string> lines;
};

TEST(ClosureSteps, GrowsDependencyByDependencyPassAfterPass) {
  const char* const abcde = "A,B\nB,C\nC,D,E\nA->B\nB->C\nC,D->E\n";
  const closure_case cases[] = {
      // Two dependencies in one pass: B->C reads B that A->B just added.
      {abcde,
       "A",
       {"closure of A, dependency by dependency:", "  start: A",
        "  pass 1: A->B adds B: A,B", "  pass 1: B->C adds C: A,B,C",
        "  pass 2: no change", "closure of A: A,B,C",
        "A is not a superkey of R."}},
      {abcde,
       "D, A",
       {"closure of A,D, dependency by dependency:", "  start: A,D",
        "  pass 1: A->B adds B: A,B,D", "  pass 1: B->C adds C: A,B,C,D",
        "  pass 1: C,D->E adds E: A,B,C,D,E", "  pass 2: no change",
        "closure of A,D: A,B,C,D,E", "A,D is a key of R."}},
      {abcde,
       "A,B,D",
       {"closure of A,B,D, dependency by dependency:", "  start: A,B,D",
        "  pass 1: B->C adds C: A,B,C,D", "  pass 1: C,D->E adds E: A,B,C,D,E",
        "  pass 2: no change", "closure of A,B,D: A,B,C,D,E",
        "A,B,D is a superkey of R, not a key: a name of it can go."}},
      // Written against the order of reading, each pass adds one name.
      {"A,B,C\nB->C\nA->B\n",
       "A",
       {"closure of A, dependency by dependency:", "  start: A",
        "  pass 1: A->B adds B: A,B", "  pass 2: B->C adds C: A,B,C",
        "  pass 3: no change", "closure of A: A,B,C", "A is a key of R."}},
      // Names no line uses are said and left out; repeats count once.
      {"A,B\nA->B\n",
       "Q, A, Q,A",
       {"Q is not a name of the input, so it is left out.",
        "closure of A, dependency by dependency:", "  start: A",
        "  pass 1: A->B adds B: A,B", "  pass 2: no change",
        "closure of A: A,B", "A is a key of R."}},
      {"A,B\nA->B\n",
       "  ",
       {"closure of the empty set, dependency by dependency:", "  start: none",
        "  pass 1: no change", "closure of the empty set: none",
        "the empty set is not a superkey of R."}},
      {"A,B\n",
       "B",
       {"closure of B, dependency by dependency:", "  start: B",
        "  no dependencies, so nothing to add", "closure of B: B",
        "B is not a superkey of R."}},
  };
  for (const closure_case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " | " + c.x);
    const model m = read(c.input);
    EXPECT_EQ(closure_lines(m, closure_steps(m, c.x)), c.lines);
  }
}

// The same set as the closures the analyses and preservation take, and a key
// exactly when a superkey that loses that status without any one name.
TEST(ClosureSteps, AgreesWithTheClosureOfPreservationOnRandomInputs) {
  std::mt19937 rng(27);
  for (unsigned seed = 0; seed < 2000; ++seed) {
    const model m = read(gen::tiny(seed));
    const std::size_t n = m.names.size();
    attrbits x(n);
    std::string typed;
    std::size_t picked = 0;
    for (attr a = 0; a < n; ++a) {
      if (rng() % 2 == 0) {
        x[a] = true;
        if (picked++ != 0) {
          typed += ',';
        }
        typed += m.names[a];
      }
    }
    if (trim(typed).empty()) {
      continue;  // blanks alone are the empty set, not the empty name
    }
    SCOPED_TRACE(gen::tiny(seed) + " | " + typed);
    const closure_trace t = closure_steps(m, typed);
    const dep_sides f = sides_of(m);
    const attrbits all = closure_by_passes(f, x);
    EXPECT_EQ(t.start, ordered(m, x));
    EXPECT_EQ(t.closure, ordered(m, all));
    const auto whole = [](const attrbits& s) {
      return std::find(s.begin(), s.end(), false) == s.end();
    };
    EXPECT_EQ(t.superkey, whole(all));
    bool key = whole(all);
    for (attr a = 0; a < n && key; ++a) {
      attrbits less = x;
      key = !x[a] || (less[a] = false, !whole(closure_by_passes(f, less)));
    }
    EXPECT_EQ(t.key, key);
    // Each step adds only new names, and the closure after the last step is
    // the answer.
    if (!t.steps.empty()) {
      EXPECT_EQ(t.steps.back().reached, t.closure);
    }
    if (HasFailure()) {
      return;
    }
  }
}

// The member `name` of the object `v`; fails the test when it is missing.
const json_value& at(const json_value& v, std::string_view name) {
  static const json_value none;
  const json_value* found = v.find(name);
  EXPECT_NE(found, nullptr) << name;
  return found != nullptr ? *found : none;
}

TEST(ClosureSteps, JsonCarriesTheStepsAndTheLines) {
  const model m = read("A,B,C\nA->B\nB->C\n");
  const closure_trace t = closure_steps(m, "A");
  const json_read r = read_json(closure_json(m, t));
  ASSERT_TRUE(r.value) << r.error;
  const json_value& j = *r.value;
  const json_value& steps = at(j, "steps");
  ASSERT_EQ(steps.elements.size(), 2U);
  EXPECT_EQ(at(steps.elements[1], "text").text, "pass 1: B->C adds C: A,B,C");
  EXPECT_EQ(at(steps.elements[1], "dependency").text, "1");
  EXPECT_EQ(at(j, "closure").elements.size(), 3U);
  EXPECT_TRUE(at(j, "key").flag);
  const std::vector<std::string> lines = closure_lines(m, t);
  const json_value& said = at(j, "lines");
  ASSERT_EQ(said.elements.size(), lines.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    EXPECT_EQ(said.elements[k].text, lines[k]);
  }
}

// The reasons of a decomposition of one kind, each of which they must be.
std::vector<split> splits_of(const decomposition& d) {
  std::vector<split> out;
  for (const decomposition_reason& r : d.reasons) {
    out.push_back(std::get<split>(r));
  }
  return out;
}

std::vector<std::vector<names_list>> grounds_of(const decomposition& d) {
  std::vector<std::vector<names_list>> out;
  for (const decomposition_reason& r : d.reasons) {
    out.push_back(std::get<ground>(r).lhs);
  }
  return out;
}

// Every split of the BCNF decomposition: X->Y holds, X is not a superkey of
// the piece, and the two halves, X with Y and X with the rest, part it.
TEST(Splits, EachIsABreachThatPartsItsPiece) {
  for (unsigned seed = 0; seed < 3000; ++seed) {
    const model m = read(gen::tiny(seed));
    const analysis a = analyse(m, budgets{});
    const dep_sides f = sides_of(m);
    const std::size_t n = m.names.size();
    for (const split& s : splits_of(a.bcnf())) {
      SCOPED_TRACE(gen::tiny(seed) + " | " + split_text(m, s));
      attrbits x(n);
      for (const attr b : s.lhs) {
        x[b] = true;
      }
      const attrbits c = closure_by_passes(f, x);
      attrbits piece(n);
      for (const attr b : s.piece) {
        piece[b] = true;
      }
      ASSERT_FALSE(s.rhs.empty());
      for (const attr b : s.rhs) {
        EXPECT_TRUE(c[b] && piece[b] && !x[b]);
      }
      bool superkey = true;
      for (const attr b : s.piece) {
        superkey = superkey && c[b];
      }
      EXPECT_FALSE(superkey);
      // A piece this small is checked subset by subset, so it is split only
      // on a breach.
      EXPECT_TRUE(s.breach);
      // The halves hold every name of the piece, and only X in both.
      for (const attr b : s.piece) {
        const bool in_closed =
            x[b] || std::find(s.rhs.begin(), s.rhs.end(), b) != s.rhs.end();
        const bool in_rest =
            std::find(s.rest.begin(), s.rest.end(), b) != s.rest.end();
        EXPECT_TRUE(in_closed || in_rest);
        EXPECT_EQ(in_closed && in_rest, static_cast<bool>(x[b]));
      }
    }
    if (HasFailure()) {
      return;
    }
  }
}

TEST(Splits, SayWhichDependencySplitWhat) {
  const model m = read("A,C\nB,C\nA,B->C\nC->B\n");
  const analysis a = analyse(m, budgets{});
  ASSERT_EQ(splits_of(a.bcnf()).size(), 1U);
  EXPECT_EQ(split_text(m, splits_of(a.bcnf())[0]),
            "C->B breaks BCNF in A,B,C: C is not a superkey of A,B,C; split "
            "into B,C and A,C");
  // A schema in BCNF is not split; two splits in a row are both told.
  EXPECT_TRUE(analyse(read("A,B\nA->B\n"), budgets{}).bcnf().reasons.empty());
  const model chain = read("A,B,C,D\nA->B\nB->C\nC->D\n");
  const analysis two = analyse(chain, budgets{});
  std::vector<std::string> told;
  for (const split& s : splits_of(two.bcnf())) {
    told.push_back(split_text(chain, s));
  }
  EXPECT_EQ(told,
            (std::vector<std::string>{
                "B->C,D breaks BCNF in A,B,C,D: B is not a superkey of "
                "A,B,C,D; split into B,C,D and A,B",
                "C->D breaks BCNF in B,C,D: C is not a superkey of B,C,D; "
                "split into C,D and B,C",
            }));
}

// The 3NF synthesis: every left side of the cover is the ground of exactly
// one component that holds its group, and a component without one holds a
// key of R.
TEST(Grounds, EachLeftSideGroundsOneComponentThatHoldsIt) {
  for (unsigned seed = 0; seed < 3000; ++seed) {
    const model m = read(gen::tiny(seed));
    const analysis a = analyse(m, budgets{});
    const decomposition& d = a.synthesis();
    if (!d.done) {
      continue;
    }
    SCOPED_TRACE(gen::tiny(seed));
    ASSERT_EQ(d.reasons.size(), d.comps.size());
    const std::vector<std::vector<names_list>> grounds = grounds_of(d);
    const auto holds = [](const names_list& c, attr b) {
      return std::find(c.begin(), c.end(), b) != c.end();
    };
    std::vector<names_list> seen;
    for (std::size_t k = 0; k < d.comps.size(); ++k) {
      for (const names_list& x : grounds[k]) {
        seen.push_back(x);
        for (const rule& f : a.cover) {
          if (f.lhs == x) {
            EXPECT_TRUE(holds(d.comps[k], f.rhs));
            for (const attr b : x) {
              EXPECT_TRUE(holds(d.comps[k], b));
            }
          }
        }
      }
      if (grounds[k].empty()) {
        EXPECT_TRUE(std::any_of(
            a.keys.keys.begin(), a.keys.keys.end(), [&](const names_list& key) {
              return std::all_of(key.begin(), key.end(),
                                 [&](attr b) { return holds(d.comps[k], b); });
            }));
      }
    }
    for (const rule& f : a.cover) {
      EXPECT_EQ(std::count(seen.begin(), seen.end(), f.lhs), 1);
    }
    if (HasFailure()) {
      return;
    }
  }
}

TEST(Grounds, SayWhatEachComponentIsFor) {
  const model m = read("A,B\nB,C\nC,D,E\nA->B\nB->C\nC,D->E\n");
  const analysis a = analyse(m, budgets{});
  std::vector<std::string> told;
  for (std::size_t k = 0; k < a.synthesis().comps.size(); ++k) {
    told.push_back(ground_text(m, a, k));
  }
  EXPECT_EQ(told, (std::vector<std::string>{
                      "A,B: for A->B of the minimal cover",
                      "B,C: for B->C of the minimal cover",
                      "C,D,E: for C,D->E of the minimal cover",
                      "A,D: a key of R, which no other component holds",
                  }));
  // Two left sides of one group share its component.
  const model both = read("A,B,C\nA,B->C\nC->B\n");
  const analysis b = analyse(both, budgets{});
  ASSERT_EQ(b.synthesis().comps.size(), 1U);
  EXPECT_EQ(ground_text(both, b, 0),
            "A,B,C: for A,B->C; C->B of the minimal cover");
}

// The repair's component as the JSON's "line": appended to the input, it
// reads back as exactly the names found and makes the input lossless, odd
// names included.
TEST(RepairLine, AppendedToTheInputMakesItLossless) {
  const std::string inputs[] = {
      "P,Q\nQ,R\nP->Q\n",
      "P,Q\nQ,R",  // no newline at the end
      ",A\nA,B\nB->A\n",
      std::string(kByteOrderMark) + "X,Y\nX,Z\n",
      std::string(kByteOrderMark) + std::string(kByteOrderMark) + "X,Y\nZ\n",
      " P \t, Q\nQ,R,S\n",
  };
  for (const std::string& text : inputs) {
    SCOPED_TRACE(text);
    const explanation e = explained(text);
    ASSERT_TRUE(e.analyses);
    const repair& r = e.analyses->fix;
    ASSERT_TRUE(r.needed && r.finished);
    const json_read j = read_json(json_of(e));
    ASSERT_TRUE(j.value) << j.error;
    const json_value& line = at(at(at(*j.value, "analysis"), "repair"), "line");
    ASSERT_EQ(line.is, json_value::kind::string);
    const std::string more =
        text + (text.ends_with('\n') ? "" : "\n") + line.text;
    const model m = read(more);
    EXPECT_TRUE(decide(m));
    ASSERT_EQ(m.comps.size(), e.source.comps.size() + 1);
    std::vector<std::string> added;
    for (const attr a : m.of(m.comps[m.comps.size() - 1].names)) {
      added.emplace_back(m.names[a]);
    }
    std::vector<std::string> found;
    for (const attr a : r.names) {
      found.emplace_back(e.source.names[a]);
    }
    EXPECT_EQ(added, found);
  }
}

}  // namespace
