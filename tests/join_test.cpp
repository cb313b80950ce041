// Join dependencies under --mvd: reading *(...) lines, the chase that uses
// them against the reference chase and against the multivalued dependency a
// two-part one states, the counterexample against the dependencies'
// definitions, and 5NF against textbook cases and a reference by chase.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "basis.h"
#include "diagnose.h"
#include "explain.h"
#include "explanation.h"
#include "fifth.h"
#include "input.h"
#include "mvd_chase.h"
#include "reference_mvd.h"
#include "run.h"

namespace {

const std::string kBin = LOSSLESS_BIN;
const fs::path kData = LOSSLESS_DATA;

// The names of columns, as one string "A,B,C".
std::string spelled(const model& m, const std::vector<column>& cols) {
  std::string out;
  for (const column c : cols) {
    if (!out.empty()) {
      out += ',';
    }
    out += m.names[m.order[index(c)]];
  }
  return out;
}

std::vector<std::string> spelled_all(
    const model& m, const std::vector<std::vector<column>>& xs) {
  std::vector<std::string> out;
  out.reserve(xs.size());
  for (const std::vector<column>& x : xs) {
    out.push_back(spelled(m, x));
  }
  return out;
}

std::vector<std::string> sorted(std::vector<std::string> xs) {
  std::sort(xs.begin(), xs.end());
  return xs;
}

// The columns of the names `list` ("A,B"), ascending.
std::vector<column> cols_of(const model& m, const std::string& list) {
  std::vector<column> out;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find(',', start), list.size());
    out.push_back(m.colof[*m.find(list.substr(start, end - start))]);
    start = end + 1;
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(JoinInput, ReadsAJoinDependencyOnlyUnderMvdAndOnlyWhenWellFormed) {
  const std::string text = "S,P,J\n  *( S,P ; P,J;S , J )  \n";
  // Without --mvd the line is a component of odd names, as it always was.
  const model plain = read(text);
  EXPECT_TRUE(plain.joins.empty());
  ASSERT_EQ(plain.comps.size(), 2U);
  EXPECT_EQ(plain.names[plain.of(plain.comps[1].names)[0]], "*( S");
  const model m = read(text, true);
  ASSERT_EQ(m.comps.size(), 1U);
  ASSERT_EQ(m.joins.size(), 1U);
  EXPECT_EQ(m.joins[0].line, 2U);
  EXPECT_EQ(join_spelled(m, m.joins[0]), "*(S,P; P,J; S,J)");
  EXPECT_TRUE(full_join(m, m.joins[0]));
  EXPECT_TRUE(diagnose(text, m).empty());
  // Forms that are no join dependency read as without --mvd: a component
  // (or a dependency), with the warnings it gets there.
  for (const std::string line : {"*(A,,B; C)", "*(A; )", "*()", "*(A,B; C",
                                 "(A,B; C)", "*(A->B; C)", "x*(A; B)"}) {
    SCOPED_TRACE(line);
    const std::string file = "A,B,C\n" + line + "\n";
    const model with = read(file, true);
    const model without = read(file);
    EXPECT_TRUE(with.joins.empty());
    EXPECT_EQ(with.comps.size(), without.comps.size());
    EXPECT_EQ(with.deps.size(), without.deps.size());
    EXPECT_EQ(rendered(diagnose(file, with)),
              rendered(diagnose(file, without)));
  }
  // One part is a join dependency too, a trivial one; a name only it uses
  // gets a column after the components' names.
  const model one = read("A,B\n*(A,B,Z)\n", true);
  ASSERT_EQ(one.joins.size(), 1U);
  EXPECT_EQ(one.joins[0].parts.size(), 1U);
  ASSERT_EQ(one.outside.size(), 1U);
  EXPECT_EQ(one.names[one.outside[0]], "Z");
}

// The classic cases, worked by hand.
struct fifth_case {
  const char* name;
  const char* text;
  const char* keys;     // R's keys, "|" between them
  const char* witness;  // what the keys' chase leaves, "|" between rows
  bool lossless;        // the decomposition's verdict
  bool fifth;           // the schema R's 5NF
  bool textbook_test;   // 3NF with only simple keys
};

std::string bars(const std::vector<std::string>& xs) {
  std::string out;
  for (const std::string& x : xs) {
    out += (out.empty() ? "" : "|") + x;
  }
  return out;
}

TEST(JoinFifth, TextbookCases) {
  const fifth_case cases[] = {
      // Supplier-part-project: a supplier who supplies a part, a project that
      // uses the part and the supplier who supplies the project make the
      // triple. The three binary projections join back (lossless), and S,P,J
      // is not 5NF: its only key is all of it, which no two parts share.
      {"supplier-part-project", "S,P\nP,J\nS,J\n*(S,P; P,J; S,J)\n", "J,P,S",
       "P,S|J,P|J,S", true, false, false},
      // Without the join dependency the same decomposition is lossy.
      {"no join dependency", "S,P\nP,J\nS,J\nS->>S\n", "J,P,S", "", false, true,
       false},
      // Agent-company-product, kept whole: the rule lies in one table.
      {"agent-company-product",
       "Agent,Company,Product\n"
       "*(Agent,Company; Company,Product; Agent,Product)\n",
       "Agent,Company,Product", "Agent,Company|Company,Product|Agent,Product",
       true, false, false},
      // A supplier of one part and one project: the key S lies in what S,P
      // and S,J share, so the keys imply the join dependency, and the
      // sufficient test (3NF, every key one name) says so too.
      {"simple key", "S,P,J\nS->P,J\n*(S,P; S,J; P,J)\n", "S", "", true, true,
       true},
      // Keys A and B: A,B,C and A,D share A.
      {"two keys", "A,B,C,D\nA->B,C,D\nB->A\n*(A,B,C; A,D)\n", "A|B", "", true,
       true, true},
      // The key A,B is in no two parts' shared names.
      {"compound key", "A,B,C\nA,B->C\n*(A,B; A,C; B,C)\n", "A,B",
       "A,B|A,C|B,C", true, false, false},
  };
  for (const fifth_case& c : cases) {
    SCOPED_TRACE(c.name);
    const model m = read(c.text, true);
    EXPECT_EQ(chase_mvd(m).verdict == mvd_verdict::lossless, c.lossless);
    const explanation e = explained(m);
    if (m.joins.empty()) {
      EXPECT_FALSE(e.fifth_schema.has_value());
      continue;
    }
    ASSERT_TRUE(e.fifth_schema.has_value());
    const fifth_form& f = *e.fifth_schema;
    EXPECT_TRUE(f.decided);
    EXPECT_EQ(f.fifth, c.fifth);
    EXPECT_EQ(bars(spelled_all(m, f.keys)), c.keys);
    EXPECT_EQ(f.joins_broken, !c.fifth);
    EXPECT_EQ(bars(spelled_all(m, f.groups)), c.witness);
    EXPECT_EQ(f.third && f.simple, c.textbook_test);
  }
}

TEST(JoinFifth, TheKeysChaseMergesPartsThatShareAKey) {
  const model m = read("A,B,C,D\n", true);
  const std::vector<column> all = cols_of(m, "A,B,C,D");
  const std::vector<std::vector<column>> parts = {
      cols_of(m, "A,B"), cols_of(m, "B,C"), cols_of(m, "C,D")};
  std::vector<std::vector<column>> groups;
  // B is a key: A,B and B,C merge; C is not, so C,D stays apart.
  EXPECT_FALSE(implied_by_keys(all, {cols_of(m, "B")}, parts, groups));
  EXPECT_EQ(bars(spelled_all(m, groups)), "A,B,C|C,D");
  // With C a key too, the merged A,B,C shares C with C,D.
  EXPECT_TRUE(
      implied_by_keys(all, {cols_of(m, "B"), cols_of(m, "C")}, parts, groups));
  // A key that only the union of two parts holds does not merge them.
  EXPECT_FALSE(implied_by_keys(all, {cols_of(m, "A,C")}, parts, groups));
}

TEST(JoinExplain, SaysTheJoinStepsAndTheFifthNormalForm) {
  const explanation e =
      explained(read("S,P\nP,J\nS,J\n*(S,P; P,J; S,J)\n", true));
  const std::string text = text_of(e);
  EXPECT_NE(text.find("*(S,P; P,J; S,J): rows 1,2,3 join: new row 4 = a1 a2 "
                      "a3\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("schema R: not 5NF: *(S,P; P,J; S,J) (line 4)\n"),
            std::string::npos);
  EXPECT_NE(text.find("component 1: S,P: 5NF: 4NF, and no join dependency "
                      "given over it\n"),
            std::string::npos);
  EXPECT_NE(text.find("but are not given,\nand what an embedded one implies"),
            std::string::npos);
  // A counterexample that breaks an embedded join dependency says the
  // verdict is for the other dependencies: here rows 1 and 2 agree on B, and
  // their join a1 a2 a3 on A,B,C is in no row.
  const explanation broken =
      explained(read("A,B\nB,C\nC,D\n*(A,B; B,C)\n", true));
  EXPECT_FALSE(broken.counter_embedded);
  EXPECT_NE(text_of(broken).find(
                "the rows of r do not\nsatisfy every embedded join dependency"),
            std::string::npos);
  // One the counterexample satisfies: the rows share no B.
  const explanation kept = explained(read("A,B\nC,D\n*(A,B; B,C)\n", true));
  EXPECT_TRUE(kept.counter_embedded);
  EXPECT_NE(text_of(kept).find("The rows of r satisfy the embedded join "
                               "dependencies too"),
            std::string::npos);
  // An embedded join dependency is named as such, and the chase skips it.
  const model embedded = read("A,B\nB,C\nA,B,C,D\n*(A,B; B,C)\n", true);
  EXPECT_FALSE(full_join(embedded, embedded.joins[0]));
  const std::string said = text_of(explained(embedded));
  EXPECT_NE(said.find("*(A,B; B,C) (line 4): embedded"), std::string::npos)
      << said;
}

TEST(JoinProgram, GoldenFileAndTheSameLineWithoutMvd) {
  const std::string input = slurp(kData / "mvd_spj.txt");
  ASSERT_FALSE(input.empty());
  const scratch s;
  spill(s.dir / "in.txt", input);
  const outcome r =
      run(kBin, {kBin, "--mvd", "--explain", "in.txt", "report.txt"}, s.dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, slurp(kData / "mvd_spj.explain"));
  EXPECT_EQ(slurp(s.dir / "report.txt"), slurp(kData / "mvd_spj.report"));
  const outcome j = run(kBin, {kBin, "--mvd", "--json", "in.txt"}, s.dir);
  EXPECT_EQ(j.status, 0);
  EXPECT_EQ(j.out, slurp(kData / "mvd_spj.json"));
  // Without --mvd the line is a component with odd names, warned about as
  // before, and the decomposition is not lossless.
  const outcome plain = run(kBin, {kBin, "in.txt", "plain.txt"}, s.dir);
  EXPECT_EQ(plain.status, 0);
  EXPECT_NE(plain.err.find("WARNING: line 4: "), std::string::npos)
      << plain.err;
  EXPECT_EQ(plain.err, rendered(diagnose(input, read(input))));
  EXPECT_NE(slurp(s.dir / "plain.txt").find("nem vesztes"), std::string::npos);
}

TEST(JoinChase, StopsUndecidedPastItsBudgetOfRowsLookedAt) {
  // Four parts over eight names and eight component rows: matching them up
  // looks at thousands of rows before the winner comes.
  const std::string text =
      "A,B\nC,D\nE,F\nG,H\nA,C\nB,D\nE,G\nF,H\n*(A,B; C,D; E,F; G,H)\n";
  const model m = read(text, true);
  mvd_budget small;
  small.joins = 50;
  EXPECT_EQ(chase_mvd(m, small).verdict, mvd_verdict::over_budget);
  EXPECT_EQ(chase_mvd(m).verdict, mvd_verdict::lossless);
  EXPECT_EQ(reference_mvd(m, 100000), std::optional<bool>(true));
}

// A small random input: components, functional and multivalued
// dependencies over up to five names, and join dependencies of two or three
// parts whose parts hold every name used (now and then one that does not).
std::string random_input(std::mt19937& rng, bool with_mvd) {
  const std::string names = "ABCDE";
  const std::size_t n = 3 + rng() % 3;
  const auto subset = [&](std::size_t least) {
    std::string out;
    while (out.size() < least) {
      out.clear();
      for (std::size_t c = 0; c < n; ++c) {
        if (rng() % 2 == 0) {
          out += out.empty() ? "" : ",";
          out += names[c];
        }
      }
      least = std::min<std::size_t>(least, 1);
    }
    return out;
  };
  std::string text;
  const std::size_t comps = 1 + rng() % 3;
  for (std::size_t k = 0; k < comps; ++k) {
    text += subset(1) + "\n";
  }
  for (std::size_t k = rng() % 3; k > 0; --k) {
    text += subset(1) + "->" + subset(1) + "\n";
  }
  if (with_mvd && rng() % 3 == 0) {
    text += subset(1) + "->>" + subset(1) + "\n";
  }
  const model so_far = read(text, true);
  const std::size_t parts = 2 + rng() % 2;
  std::vector<std::string> part(parts);
  for (std::size_t p = 0; p < parts; ++p) {
    part[p] = subset(1);
  }
  // Every name used goes into some part, unless the dependency is to be
  // embedded.
  if (rng() % 8 != 0) {
    for (const attr a : so_far.order) {
      const std::string name(so_far.names[a]);
      bool held = false;
      for (const std::string& p : part) {
        held = held || p.find(name) != std::string::npos;
      }
      if (!held) {
        std::string& p = part[rng() % parts];
        p += (p.empty() ? "" : ",") + name;
      }
    }
  }
  text += "*(";
  for (std::size_t p = 0; p < parts; ++p) {
    text += (p > 0 ? "; " : "") + part[p];
  }
  return text + ")\n";
}

// A relation: rows of values.
using relation = std::vector<std::vector<std::int64_t>>;

// Whether the join dependency `j` holds in `r`: the join of r's
// projections onto its parts is r's projection onto the names they hold.
bool join_holds(const model& m, const join_dep& j, const relation& r) {
  using tuple = std::map<std::size_t, std::int64_t>;
  const auto project = [&](const std::vector<std::size_t>& cs) {
    std::set<tuple> out;
    for (const auto& t : r) {
      tuple p;
      for (const std::size_t c : cs) {
        p[c] = t[c];
      }
      out.insert(p);
    }
    return out;
  };
  std::vector<std::size_t> every;
  std::vector<tuple> joined{{}};
  for (const slice part : j.parts) {
    std::vector<std::size_t> cs;
    for (const attr a : m.of(part)) {
      cs.push_back(index(m.colof[a]));
    }
    every.insert(every.end(), cs.begin(), cs.end());
    std::vector<tuple> next;
    for (const tuple& left : joined) {
      for (const tuple& p : project(cs)) {
        bool fits = true;
        tuple both = left;
        for (const auto& [c, v] : p) {
          const auto [at, added] = both.try_emplace(c, v);
          fits = fits && (added || at->second == v);
        }
        if (fits) {
          next.push_back(both);
        }
      }
    }
    joined = std::move(next);
  }
  const std::set<tuple> whole = project(every);
  return std::all_of(joined.begin(), joined.end(),
                     [&](const tuple& t) { return whole.count(t) != 0; });
}

// Whether `r` satisfies every dependency of `m` the chase uses, each by its
// definition: an FD X->Y, rows equal on X are equal on Y; an MVD X->>Y, for
// two rows equal on X the row of X,Y from the first and the rest from the
// second is in r; a JD, the join of r's projections onto its parts is r.
bool satisfies_by_definition(const model& m, const relation& r) {
  const auto cols = [&](slice s) {
    std::vector<std::size_t> out;
    for (const attr a : m.of(s)) {
      out.push_back(index(m.colof[a]));
    }
    return out;
  };
  const auto equal_on = [](const std::vector<std::int64_t>& a,
                           const std::vector<std::int64_t>& b,
                           const std::vector<std::size_t>& cs) {
    return std::all_of(cs.begin(), cs.end(),
                       [&](std::size_t c) { return a[c] == b[c]; });
  };
  const std::set<std::vector<std::int64_t>> rows(r.begin(), r.end());
  for (const dep& d : m.deps) {
    for (const auto& a : r) {
      for (const auto& b : r) {
        if (equal_on(a, b, cols(d.lhs)) && !equal_on(a, b, cols(d.rhs))) {
          return false;
        }
      }
    }
  }
  for (const dep& d : m.mvds) {
    std::vector<std::size_t> xy = cols(d.lhs);
    const std::vector<std::size_t> y = cols(d.rhs);
    xy.insert(xy.end(), y.begin(), y.end());
    for (const auto& a : r) {
      for (const auto& b : r) {
        if (!equal_on(a, b, cols(d.lhs))) {
          continue;
        }
        std::vector<std::int64_t> made = b;
        for (const std::size_t c : xy) {
          made[c] = a[c];
        }
        if (rows.count(made) == 0) {
          return false;
        }
      }
    }
  }
  return std::all_of(m.joins.begin(), m.joins.end(), [&](const join_dep& j) {
    return !full_join(m, j) || join_holds(m, j, r);
  });
}

// Whether `r` satisfies every embedded join dependency of `m`.
bool embedded_hold(const model& m, const relation& r) {
  return std::all_of(m.joins.begin(), m.joins.end(), [&](const join_dep& j) {
    return full_join(m, j) || join_holds(m, j, r);
  });
}

// An explanation's rows as values: each item's kind, row and column.
relation values_of(const std::vector<std::vector<item>>& rows) {
  relation out;
  for (const std::vector<item>& row : rows) {
    std::vector<std::int64_t>& v = out.emplace_back();
    for (const item& x : row) {
      v.push_back(x.kind == item_kind::own
                      ? (std::int64_t{x.row} + 1) * 1000 + x.col
                      : x.col);
    }
  }
  return out;
}

TEST(JoinChase, AgreesWithTheReferenceAndItsCounterexampleHoldsEverything) {
  std::mt19937 rng(20270102);
  std::size_t lossy = 0;
  std::size_t lossless = 0;
  std::size_t embedded = 0;  // counterexamples that break one
  for (int round = 0; round < 4000; ++round) {
    const std::string text = random_input(rng, true);
    SCOPED_TRACE(text);
    const model m = read(text, true);
    const std::optional<bool> want = reference_mvd(m, 5000);
    if (!want) {
      continue;
    }
    const explanation e = explained(m);
    ASSERT_TRUE(e.multivalued.has_value());
    ASSERT_NE(e.multivalued->verdict, mvd_verdict::over_budget);
    ASSERT_EQ(e.multivalued->verdict == mvd_verdict::lossless, *want);
    ASSERT_FALSE(e.mvd_final.empty());
    if (*want) {
      ++lossless;
      continue;
    }
    ++lossy;
    // The chase stopped with no winner: its tableau satisfies every
    // dependency; a set of its rows, which need not, is a counterexample
    // only if it does too.
    EXPECT_TRUE(satisfies_by_definition(m, values_of(e.mvd_final)));
    ASSERT_TRUE(e.mvd_counter.has_value());
    const relation r = values_of(e.mvd_counter->tuples);
    EXPECT_TRUE(satisfies_by_definition(m, r));
    // What it says of the embedded join dependencies is so.
    EXPECT_EQ(e.counter_embedded, embedded_hold(m, r));
    embedded += e.counter_embedded ? 0U : 1U;
    // ... holds each component distinguished in some row ...
    for (const std::uint32_t k : m.rows) {
      const auto names = m.of(m.comps[k].set);
      EXPECT_TRUE(std::any_of(r.begin(), r.end(), [&](const auto& t) {
        return std::all_of(names.begin(), names.end(), [&](attr a) {
          return t[index(m.colof[a])] == index(m.colof[a]);
        });
      }));
    }
    // ... and no row distinguished on every component's name.
    EXPECT_FALSE(std::any_of(r.begin(), r.end(), [&](const auto& t) {
      for (std::size_t c = 0; c < m.inside; ++c) {
        if (t[c] != static_cast<std::int64_t>(c)) {
          return false;
        }
      }
      return true;
    }));
  }
  // Both verdicts came up often enough to mean something.
  EXPECT_GT(lossy, 50U);
  EXPECT_GT(lossless, 50U);
  EXPECT_GT(embedded, 5U);
}

TEST(JoinChase, ATwoPartJoinIsTheMultivaluedDependencyItStates) {
  // *(X,Y; X,Z), Z every other name, says what X->>Y says: the same
  // verdict, the same final tableau, the same 4NF verdicts.
  std::mt19937 rng(36);
  for (int round = 0; round < 1500; ++round) {
    const std::string base = [&] {
      std::string t = random_input(rng, false);
      return t.substr(0, t.rfind("*("));  // the join dependency comes later
    }();
    const model plain = read(base, true);
    if (plain.order.size() < 2) {
      continue;
    }
    // X and Y from the names used: a random split into X, Y and the rest.
    std::string x, y, z;
    for (const attr a : plain.order) {
      const std::string name(plain.names[a]);
      std::string& side = rng() % 3 == 0 ? x : rng() % 2 == 0 ? y : z;
      side += (side.empty() ? "" : ",") + name;
    }
    if (x.empty()) {
      continue;
    }
    const auto with = [&](const std::string& a, const std::string& b) {
      if (a.empty() || b.empty()) {
        return a.empty() ? b : a;
      }
      std::string both = a;
      both += ',';
      both += b;
      return both;
    };
    const std::string mvd = base + x + "->>" + (y.empty() ? x : y) + "\n";
    const std::string jd = base + "*(" + with(x, y) + "; " + with(x, z) + ")\n";
    std::string both = mvd;
    both += "---\n";
    both += jd;
    SCOPED_TRACE(both);
    const model a = read(mvd, true);
    const model b = read(jd, true);
    ASSERT_EQ(a.order, b.order);
    mvd_record ra;
    mvd_record rb;
    const mvd_chased ca = chase_mvd(a, {}, &ra);
    const mvd_chased cb = chase_mvd(b, {}, &rb);
    ASSERT_EQ(ca.verdict, cb.verdict);
    const std::size_t width = a.order.size();
    const auto rows_of = [&](const mvd_record& r) {
      std::set<std::vector<std::uint32_t>> out;
      for (std::size_t k = 0; k * width < r.cells.size(); ++k) {
        out.emplace(
            r.cells.begin() + static_cast<std::ptrdiff_t>(k * width),
            r.cells.begin() + static_cast<std::ptrdiff_t>((k + 1) * width));
      }
      return out;
    };
    if (ca.verdict == mvd_verdict::lossy) {
      EXPECT_EQ(rows_of(ra), rows_of(rb));
    }
    const std::vector<column> all = every_column(a);
    EXPECT_EQ(fourth_of(a, all).fourth, fourth_of(b, all).fourth);
    for (const std::uint32_t k : a.rows) {
      std::vector<column> part;
      for (const attr n : a.of(a.comps[k].set)) {
        part.push_back(a.colof[n]);
      }
      std::sort(part.begin(), part.end());
      EXPECT_EQ(fourth_of(a, part).fourth, fourth_of(b, part).fourth);
    }
    // The 5NF of R under the join dependency is its 4NF under the
    // multivalued one: a two-part join follows from the keys exactly when
    // the names its parts share hold a key.
    const explanation eb = explained(b);
    ASSERT_TRUE(eb.fifth_schema.has_value());
    EXPECT_EQ(eb.fifth_schema->fifth, explained(a).fourth_schema->fourth);
  }
}

// The reference for a schema's keys, 4NF and 5NF: for each X within S, the
// chase of two rows that agree on X alone, with every dependency (the
// reference chase). X -> A holds when the rows agree on A after it; X ->> Y
// within S when a row takes X,Y from the first row and the rest of S from
// the second.
struct reference_forms {
  std::vector<std::vector<column>> keys;
  bool fourth = true;
  bool fifth = true;
};

reference_forms reference_forms_of(const model& m,
                                   const std::vector<column>& s) {
  const std::size_t width = m.order.size();
  const std::size_t n = s.size();
  const std::size_t count = std::size_t{1} << n;
  std::vector<std::size_t> closure(count, 0);
  std::vector<std::vector<ref_row>> chased(count);
  for (std::size_t x = 0; x < count; ++x) {
    ref_row one(width);
    ref_row two(width);
    for (std::size_t c = 0; c < width; ++c) {
      one[c] = c;
      two[c] = width + c;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if ((x >> i & 1U) != 0) {
        two[index(s[i])] = index(s[i]);
      }
    }
    chased[x] = *reference_mvd_chase(m, {one, two}, 100000, false);
    // X -> A when the two rows' symbols of A became one, which every row
    // then holds.
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t c = index(s[i]);
      const bool same =
          std::all_of(chased[x].begin(), chased[x].end(),
                      [&](const ref_row& r) { return r[c] == c; });
      closure[x] |= same ? std::size_t{1} << i : 0;
    }
  }
  reference_forms out;
  const std::size_t every = count - 1;
  const auto superkey = [&](std::size_t x) { return closure[x] == every; };
  for (std::size_t x = 0; x < count; ++x) {
    bool minimal = superkey(x);
    for (std::size_t i = 0; i < n; ++i) {
      minimal = minimal &&
                ((x >> i & 1U) == 0 || !superkey(x & ~(std::size_t{1} << i)));
    }
    if (minimal) {
      std::vector<column>& k = out.keys.emplace_back();
      for (std::size_t i = 0; i < n; ++i) {
        if ((x >> i & 1U) != 0) {
          k.push_back(s[i]);
        }
      }
    }
  }
  // 4NF: X ->> Y nontrivial within S, X no superkey.
  for (std::size_t x = 0; x < count && out.fourth; ++x) {
    if (superkey(x)) {
      continue;
    }
    for (std::size_t y = 0; y < count && out.fourth; ++y) {
      if ((y & x) != 0 || y == 0 || (x | y) == every) {
        continue;
      }
      const bool holds = std::any_of(
          chased[x].begin(), chased[x].end(), [&](const ref_row& r) {
            for (std::size_t i = 0; i < n; ++i) {
              const std::size_t c = index(s[i]);
              const bool first = ((x | y) >> i & 1U) != 0;
              // The second row's symbol, unless X determines the column.
              const std::size_t second =
                  (closure[x] >> i & 1U) != 0 ? c : width + c;
              if (r[c] != (first ? c : second)) {
                return false;
              }
            }
            return true;
          });
      out.fourth = !holds;
    }
  }
  // 5NF: 4NF, and each join dependency over S follows from the key
  // dependencies K -> S, by the reference chase of its tableau with them.
  out.fifth = out.fourth;
  for (const join_dep& j : m.joins) {
    const join_schema js = join_schema_of(m, j);
    if (js.all != s || !out.fifth) {
      continue;
    }
    // An empty key: the relation has one row at most, and every join
    // dependency holds in it.
    if (std::any_of(out.keys.begin(), out.keys.end(),
                    [](const std::vector<column>& k) { return k.empty(); })) {
      continue;
    }
    std::string keyed;
    for (const std::vector<column>& k : out.keys) {
      keyed += spelled(m, k) + "->" + spelled(m, s) + "\n";
    }
    std::string cols = spelled(m, s);
    cols += '\n';
    cols += keyed;
    const model keys_only = read(cols, true);
    std::vector<ref_row> rows;
    const std::size_t w = keys_only.order.size();
    for (std::size_t p = 0; p < js.parts.size(); ++p) {
      ref_row r(w);
      for (std::size_t c = 0; c < w; ++c) {
        r[c] = w * (p + 1) + c;
      }
      for (const column c : js.parts[p]) {
        const std::size_t at =
            index(keys_only.colof[*keys_only.find(m.names[m.order[index(c)]])]);
        r[at] = at;
      }
      rows.push_back(r);
    }
    const auto done = reference_mvd_chase(keys_only, rows, 1000, true);
    out.fifth = std::any_of(done->begin(), done->end(), [&](const ref_row& r) {
      for (std::size_t c = 0; c < w; ++c) {
        if (r[c] != c) {
          return false;
        }
      }
      return true;
    });
  }
  return out;
}

TEST(JoinFifth, KeysFourthAndFifthAgreeWithTheReferenceOnRandomInputs) {
  std::mt19937 rng(5);
  std::size_t not_fifth = 0;
  std::size_t fifth = 0;
  for (int round = 0; round < 1500; ++round) {
    const std::string text = random_input(rng, true);
    SCOPED_TRACE(text);
    const model m = read(text, true);
    const explanation e = explained(m);
    ASSERT_TRUE(e.fifth_schema.has_value());
    const std::vector<column> all = every_column(m);
    const reference_forms want = reference_forms_of(m, all);
    const fifth_form& got = *e.fifth_schema;
    ASSERT_TRUE(got.decided);
    EXPECT_EQ(sorted(spelled_all(m, got.keys)),
              sorted(spelled_all(m, want.keys)));
    EXPECT_EQ(e.fourth_schema->fourth, want.fourth);
    EXPECT_EQ(got.fifth, want.fifth);
    (got.fifth ? fifth : not_fifth) += 1;
    // The textbook's sufficient test never says 5NF where the check does not.
    if (got.third && got.simple) {
      EXPECT_TRUE(got.fifth);
    }
    for (std::size_t r = 0; r < e.fourth_of_line.size(); ++r) {
      const component c = m.comps[r];
      std::vector<column> part;
      for (const attr a : m.of(c.set)) {
        part.push_back(m.colof[a]);
      }
      std::sort(part.begin(), part.end());
      const reference_forms pw = reference_forms_of(m, part);
      const fifth_form& pg = e.fifth[e.fourth_of_line[r]];
      EXPECT_EQ(sorted(spelled_all(m, pg.keys)),
                sorted(spelled_all(m, pw.keys)));
      EXPECT_EQ(e.fourth[e.fourth_of_line[r]].fourth, pw.fourth);
      EXPECT_EQ(pg.fifth, pw.fifth);
    }
  }
  EXPECT_GT(fifth, 20U);
  EXPECT_GT(not_fifth, 20U);
}

}  // namespace
