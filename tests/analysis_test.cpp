// Keys, minimal covers, normal forms, the two suggested decompositions and the
// repair: textbook exercises worked by hand, a comparison with brute force on
// thousands of small random inputs, the round trip of the suggested
// decompositions through the program, and what the budgets leave unfinished.
#include "analysis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine.h"
#include "explain.h"
#include "explanation.h"
#include "gen.h"
#include "json.h"
#include "preserve.h"
#include "run.h"
#include "sentences.h"
#include "spelling.h"
#include "support.h"

namespace {

const std::string kBin = LOSSLESS_BIN;

// Appends `piece` to `out`, after `sep` unless `out` is empty.
void add(std::string& out, const char* sep, std::string_view piece) {
  if (!out.empty()) {
    out += sep;
  }
  out += piece;
}

// Names as a list reads: "A,B".
std::string text_of(const model& m, const names_list& xs) {
  std::string out;
  for (const attr x : xs) {
    add(out, ",", m.names[x]);
  }
  return out;
}

// Lists as a list of lists reads: "A,B; C".
std::string text_of(const model& m, const std::vector<names_list>& xs) {
  std::string out;
  for (const names_list& x : xs) {
    add(out, "; ", text_of(m, x));
  }
  return out;
}

std::string text_of(const model& m, const std::vector<rule>& fds) {
  std::string out;
  for (const rule& f : fds) {
    out += (out.empty() ? "" : "; ") + text_of(m, f.lhs) + "->";
    out += m.names[f.rhs];
  }
  return out;
}

// The --explain text of `m`, its analyses those of `a`.
std::string text_with(const model& m, const analysis& a) {
  explanation e = explained(m);
  e.analyses = a;
  return text_of(e);
}

// The "analysis" member of the JSON of `m`, its analyses those of `a`.
std::string json_with(const model& m, const analysis& a) {
  explanation e = explained(m);
  e.analyses = a;
  std::string json = json_of(e);
  const std::string key = "\n\"analysis\":";
  const std::size_t at = json.find(key);
  if (at == std::string::npos) {
    return json;
  }
  const std::size_t from = at + key.size();
  std::string member = json.substr(from, json.find('\n', from) - from);
  if (member.ends_with(',')) {
    member.pop_back();  // the comma before the next member
  }
  return member;
}

struct part_case {
  std::string names, cover, keys, form;
  std::vector<std::string> reasons;
};

struct textbook {
  const char* name;
  std::vector<std::string_view> input;
  std::string keys, prime, cover;
  std::vector<part_case> parts;
  std::string synthesis, bcnf, bcnf_lost;  // lost: dependencies as written
  std::string repair;                      // "" when none is needed
  std::string form;                        // of R itself
  std::string breach;  // why R is not in the next form; "" in BCNF
};

// Two left sides that reduce to the same one make equal dependencies in the
// cover: the later stands, in its place in the order of F.
TEST(Analysis, OfEqualReducedDependenciesTheCoverKeepsTheLater) {
  const model m =
      problem({"A,B,C,D,E,F", "A,B->C", "E->F", "A,D->C", "A->B", "A->D"});
  EXPECT_EQ(text_of(m, analyse(m, budgets{}).cover), "E->F; A->C; A->B; A->D");
}

TEST(Analysis, AnswersTextbookExercises) {
  const textbook cases[] = {
      {"several keys; 3NF but not BCNF",
       {"A,B,C,D", "A,B->C", "C->D", "D->A"},
       "A,B; B,C; B,D",
       "A,B,C,D",
       "A,B->C; C->D; D->A",
       {{"A,B,C,D",
         "C->D; D->A; A,B->C",
         "A,B; B,C; B,D",
         "3NF",
         {"C->D breaks BCNF in A,B,C,D: C is not a superkey of A,B,C,D"}}},
       "A,B,C; C,D; A,D",
       "A,D; C,D; B,C",
       "A,B->C",
       "",
       "3NF",
       "C->D breaks BCNF in R: C is not a superkey of R"},
      {"2NF but not 3NF: a transitive dependency",
       {"A,B,C", "A->B", "B->C"},
       "A",
       "A",
       "A->B; B->C",
       {{"A,B,C",
         "A->B; B->C",
         "A",
         "2NF",
         {"B->C breaks 3NF in A,B,C: B is not a superkey of A,B,C and C is "
          "not prime",
          "B->C breaks BCNF in A,B,C: B is not a superkey of A,B,C"}}},
       "A,B; B,C",
       "B,C; A,B",
       "",
       "",
       "2NF",
       "B->C breaks 3NF in R: B is not a superkey of R and C is not prime"},
      {"1NF only: a partial dependency on a key",
       {"A,B,C,D", "A,B->C", "B->D"},
       "A,B",
       "A,B",
       "A,B->C; B->D",
       {{"A,B,C,D",
         "B->D; A,B->C",
         "A,B",
         "1NF",
         {"B->D breaks 2NF in A,B,C,D: B is part of the key A,B and D is not "
          "prime",
          "B->D breaks 3NF in A,B,C,D: B is not a superkey of A,B,C,D and D "
          "is not prime",
          "B->D breaks BCNF in A,B,C,D: B is not a superkey of A,B,C,D"}}},
       "A,B,C; B,D",
       "B,D; A,B,C",
       "",
       "",
       "1NF",
       "B->D breaks 2NF in R: B is part of the key A,B and D is not prime"},
      {"3NF but not BCNF: A,B->C and C->B",
       {"A,B,C", "A,B->C", "C->B"},
       "A,B; A,C",
       "A,B,C",
       "A,B->C; C->B",
       {{"A,B,C",
         "C->B; A,B->C",
         "A,B; A,C",
         "3NF",
         {"C->B breaks BCNF in A,B,C: C is not a superkey of A,B,C"}}},
       "A,B,C",
       "B,C; A,C",
       "A,B->C",
       "",
       "3NF",
       "C->B breaks BCNF in R: C is not a superkey of R"},
      // A,C inherits A->C though no dependency says so.
      {"a dependency implied only through another component",
       {"A,B", "B,C", "A,C", "A->B", "B->C"},
       "A",
       "A",
       "A->B; B->C",
       {{"A,B", "A->B", "A", "BCNF", {}},
        {"B,C", "B->C", "B", "BCNF", {}},
        {"A,C", "A->C", "A", "BCNF", {}}},
       "A,B; B,C",
       "B,C; A,B",
       "",
       "",
       "2NF",
       "B->C breaks 3NF in R: B is not a superkey of R and C is not prime"},
      // Z is in R: Q,R inherits Q->R through it, and the synthesis needs a
      // component for the key P,Q.
      {"names in no component",
       {"P,Q", "Q,R", "Q->Z", "Z->R"},
       "P,Q",
       "P,Q",
       "Q->Z; Z->R",
       {{"P,Q", "none", "P,Q", "BCNF", {}}, {"Q,R", "Q->R", "Q", "BCNF", {}}},
       "Q,Z; R,Z; P,Q",
       "R,Z; Q,Z; P,Q",
       "",
       "",
       "1NF",
       "Q->R breaks 2NF in R: Q is part of the key P,Q and R is not prime"},
      {"a lossy split repaired by a key",
       {"A,B", "C,D", "A->B", "C->D"},
       "A,C",
       "A,C",
       "A->B; C->D",
       {{"A,B", "A->B", "A", "BCNF", {}}, {"C,D", "C->D", "C", "BCNF", {}}},
       "A,B; C,D; A,C",
       "A,B; C,D; A,C",
       "",
       "A,C",
       "1NF",
       "C->D breaks 2NF in R: C is part of the key A,C and D is not prime"},
      // The key A,C is not enough: no row agrees with A,C's on A but that
      // of the component A, whose B is its own symbol too.
      {"a lossy split that only all of R repairs",
       {"A", "B", "C", "A->B"},
       "A,C",
       "A,C",
       "A->B",
       {{"A", "none", "A", "BCNF", {}},
        {"B", "none", "B", "BCNF", {}},
        {"C", "none", "C", "BCNF", {}}},
       "A,B; A,C",
       "A,B; A,C",
       "",
       "A,B,C",
       "1NF",
       "A->B breaks 2NF in R: A is part of the key A,C and B is not prime"},
  };
  for (const textbook& c : cases) {
    SCOPED_TRACE(c.name);
    const model m = problem(c.input);
    const analysis a = analyse(m, budgets{});
    EXPECT_EQ(text_of(m, a.keys.keys), c.keys);
    EXPECT_TRUE(a.keys.finished);
    EXPECT_EQ(text_of(m, a.keys.prime), c.prime);
    EXPECT_EQ(text_of(m, a.cover), c.cover);
    ASSERT_EQ(a.parts.size(), c.parts.size());
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
      const part& p = a.parts[i];
      SCOPED_TRACE(c.parts[i].names);
      EXPECT_TRUE(p.finished);
      EXPECT_EQ(text_of(m, p.names), c.parts[i].names);
      EXPECT_EQ(p.cover.empty() ? "none" : text_of(m, p.cover),
                c.parts[i].cover);
      EXPECT_EQ(text_of(m, p.keys.keys), c.parts[i].keys);
      EXPECT_EQ(form_name(p.form), c.parts[i].form);
      std::vector<std::string> reasons;
      for (const breach& b : p.breaches) {
        reasons.push_back(reason(m, p, b));
      }
      EXPECT_EQ(reasons, c.parts[i].reasons);
    }
    EXPECT_EQ(text_of(m, a.synthesis().comps), c.synthesis);
    EXPECT_TRUE(a.synthesis().lossless);
    EXPECT_TRUE(a.synthesis().lost.empty());
    EXPECT_EQ(text_of(m, a.bcnf().comps), c.bcnf);
    EXPECT_TRUE(a.bcnf().lossless);
    std::string lost;
    for (const std::size_t d : a.bcnf().lost) {
      lost += spelled(m, m.deps[d]);
    }
    EXPECT_EQ(lost, c.bcnf_lost);
    EXPECT_EQ(a.fix.needed, !c.repair.empty());
    EXPECT_TRUE(a.fix.finished);
    EXPECT_EQ(text_of(m, a.fix.names), c.repair);
    ASSERT_TRUE(a.whole.finished);
    EXPECT_EQ(form_name(a.whole.form), c.form);
    std::string why;
    for (const breach& b : a.whole.breaches) {
      add(why, "; ", reason(m, b));
    }
    EXPECT_EQ(why, c.breach);
  }
}

// Brute force over bit masks of attribute numbers, straight from the
// definitions.
struct brute {
  const model& m;
  std::uint32_t all = 0;  // R

  explicit brute(const model& mm) : m(mm) { all = (1U << m.names.size()) - 1; }

  std::uint32_t mask(std::span<const attr> xs) const {
    std::uint32_t s = 0;
    for (const attr x : xs) {
      s |= 1U << x;
    }
    return s;
  }

  // The closure of `s` under F, applying dependencies until none adds.
  std::uint32_t close(std::uint32_t s) const {
    for (bool grew = true; grew;) {
      grew = false;
      for (const dep& d : m.deps) {
        const std::uint32_t l = mask(m.of(d.lhs));
        const std::uint32_t r = mask(m.of(d.rhs));
        if ((s & l) == l && (s | r) != s) {
          s |= r;
          grew = true;
        }
      }
    }
    return s;
  }

  // The closure of `s` under `fds`.
  static std::uint32_t close(std::uint32_t s, const std::vector<rule>& fds,
                             const brute& b) {
    for (bool grew = true; grew;) {
      grew = false;
      for (const rule& f : fds) {
        const std::uint32_t l = b.mask(f.lhs);
        if ((s & l) == l && (s & (1U << f.rhs)) == 0) {
          s |= 1U << f.rhs;
          grew = true;
        }
      }
    }
    return s;
  }

  // Every minimal subset of `s` whose closure holds `s`.
  std::vector<std::uint32_t> keys(std::uint32_t s) const {
    std::vector<std::uint32_t> out;
    for (std::uint32_t x = s;; x = (x - 1) & s) {
      if ((close(x) & s) == s) {
        bool minimal = true;
        for (std::uint32_t y = x; y != 0 && minimal; y &= y - 1) {
          minimal = (close(x & ~(y & -y)) & s) != s;
        }
        if (minimal) {
          out.push_back(x);
        }
      }
      if (x == 0) {
        break;
      }
    }
    return out;
  }

  names_list list(std::uint32_t s) const {
    names_list out;
    for (const attr c : m.order) {
      if ((s >> c) & 1U) {
        out.push_back(c);
      }
    }
    return out;
  }

  // The highest normal form of the component `s`, from every subset's
  // closure within it.
  normal_form form(std::uint32_t s) const {
    std::uint32_t prime = 0;
    const std::vector<std::uint32_t> ks = keys(s);
    for (const std::uint32_t k : ks) {
      prime |= k;
    }
    bool second = true;
    bool third = true;
    bool bcnf = true;
    for (std::uint32_t x = s;; x = (x - 1) & s) {
      const std::uint32_t gained = close(x) & s & ~x;
      const bool superkey = (close(x) & s) == s;
      if (gained != 0 && !superkey) {
        bcnf = false;
        if ((gained & ~prime) != 0) {
          third = false;
          for (const std::uint32_t k : ks) {
            second = second && !((x & k) == x && x != k);
          }
        }
      }
      if (x == 0) {
        break;
      }
    }
    return bcnf     ? normal_form::boyce_codd
           : third  ? normal_form::third
           : second ? normal_form::second
                    : normal_form::first;
  }

  // Whether the components `comps` (masks) preserve F: F follows from the
  // union of what each component inherits.
  bool preserves(const std::vector<std::uint32_t>& comps, const dep& d) const {
    std::uint32_t z = mask(m.of(d.lhs));
    for (bool grew = true; grew;) {
      grew = false;
      for (const std::uint32_t c : comps) {
        const std::uint32_t more = close(z & c) & c;
        if ((z | more) != z) {
          z |= more;
          grew = true;
        }
      }
    }
    const std::uint32_t r = mask(m.of(d.rhs));
    return (z & r) == r;
  }
};

// The text of a small random input over up to seven names A..G: components
// and dependencies in any mix, names that only dependencies use included.
std::string random_input(std::mt19937& rng) {
  const auto pick = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
  };
  const int n = pick(1, 7);
  const auto names = [&](int lo, int hi) {
    std::string out;
    const int k = pick(lo, hi);
    for (int i = 0; i < k; ++i) {
      add(out, ",", std::string(1, static_cast<char>('A' + pick(0, n - 1))));
    }
    return out;
  };
  std::string text;
  for (int i = pick(0, 4); i > 0; --i) {
    text += names(1, 5) + "\n";
  }
  for (int i = pick(0, 7); i > 0; --i) {
    text += names(1, 3) + "->" + names(1, 2) + "\n";
  }
  return text;
}

// R's own normal form; below BCNF, a dependency that follows from F and
// breaks the next form up, as its kind of breach says.
void whole_form_agrees(const brute& b, const analysis& a) {
  ASSERT_TRUE(a.whole.finished);
  EXPECT_EQ(a.whole.form, b.form(b.all));
  EXPECT_EQ(a.whole.breaches.size(),
            a.whole.form == normal_form::boyce_codd ? 0U : 1U);
  for (const breach& x : a.whole.breaches) {
    const std::uint32_t lhs = b.mask(x.by.lhs);
    const std::uint32_t rhs = 1U << x.by.rhs;
    std::uint32_t prime = 0;
    for (const names_list& k : a.keys.keys) {
      prime |= b.mask(k);
    }
    EXPECT_EQ(static_cast<int>(x.missed), static_cast<int>(a.whole.form) + 1);
    EXPECT_NE(b.close(lhs) & rhs, 0U);
    EXPECT_EQ(lhs & rhs, 0U);
    EXPECT_NE(b.close(lhs), b.all);
    EXPECT_TRUE(x.missed == normal_form::boyce_codd || (prime & rhs) == 0);
    if (x.missed == normal_form::second) {
      const std::uint32_t key = b.mask(x.key);
      EXPECT_TRUE((lhs & key) == lhs && lhs != key);
    }
  }
}

void agrees_with_brute_force(const model& m) {
  const brute b(m);
  const analysis a = analyse(m, budgets{});
  if (m.names.empty()) {  // the empty input: nothing to find but the verdict
    EXPECT_TRUE(a.keys.keys.empty());
    EXPECT_FALSE(a.synthesis().done || a.bcnf().done);
    EXPECT_TRUE(a.fix.needed);
    return;
  }
  // R and its keys.
  ASSERT_EQ(a.schema.size(), m.names.size());
  ASSERT_TRUE(a.keys.finished);
  std::vector<names_list> keys;
  for (const std::uint32_t k : b.keys(b.all)) {
    keys.push_back(b.list(k));
  }
  std::ranges::sort(keys, [&](const names_list& x, const names_list& y) {
    if (x.size() != y.size()) {
      return x.size() < y.size();
    }
    return std::ranges::lexicographical_compare(
        x, y, [&](attr u, attr v) { return m.colof[u] < m.colof[v]; });
  });
  EXPECT_EQ(a.keys.keys, keys);

  whole_form_agrees(b, a);

  // The cover: equivalent to F, and nothing in it can go.
  for (std::uint32_t x = 0; x <= b.all; ++x) {
    ASSERT_EQ(brute::close(x, a.cover, b), b.close(x)) << x;
  }
  for (std::size_t i = 0; i < a.cover.size(); ++i) {
    const rule& f = a.cover[i];
    std::vector<rule> others = a.cover;
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
    const std::uint32_t bit = 1U << f.rhs;
    EXPECT_EQ(brute::close(b.mask(f.lhs), others, b) & bit, 0U);
    for (const attr x : f.lhs) {
      EXPECT_EQ(b.close(b.mask(f.lhs) & ~(1U << x)) & bit, 0U);
    }
  }

  // Each component: the projection, its keys and its normal form.
  ASSERT_EQ(a.parts.size(), m.rows.size());
  for (const part& p : a.parts) {
    ASSERT_TRUE(p.finished);
    const std::uint32_t s = b.mask(p.names);
    for (std::uint32_t x = s;; x = (x - 1) & s) {
      ASSERT_EQ(brute::close(x, p.cover, b) & s, b.close(x) & s);
      if (x == 0) {
        break;
      }
    }
    for (std::size_t i = 0; i < p.cover.size(); ++i) {
      std::vector<rule> others = p.cover;
      others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
      const rule& f = p.cover[i];
      EXPECT_EQ(brute::close(b.mask(f.lhs), others, b) & (1U << f.rhs), 0U);
      for (const attr x : f.lhs) {
        EXPECT_EQ(b.close(b.mask(f.lhs) & ~(1U << x)) & (1U << f.rhs), 0U);
      }
    }
    std::vector<names_list> pk;
    for (const std::uint32_t k : b.keys(s)) {
      pk.push_back(b.list(k));
    }
    std::ranges::sort(pk, [&](const names_list& x, const names_list& y) {
      return x.size() != y.size() ? x.size() < y.size()
                                  : std::ranges::lexicographical_compare(
                                        x, y, [&](attr u, attr v) {
                                          return m.colof[u] < m.colof[v];
                                        });
    });
    EXPECT_EQ(p.keys.keys, pk);
    EXPECT_EQ(p.form, b.form(s));
    // One breach for each form missed, each a dependency that holds.
    EXPECT_EQ(p.breaches.size(),
              static_cast<std::size_t>(3 - static_cast<int>(p.form)));
    for (const breach& x : p.breaches) {
      EXPECT_NE(b.close(b.mask(x.by.lhs)) & (1U << x.by.rhs), 0U);
      EXPECT_NE((b.close(b.mask(x.by.lhs)) & s), s);
    }
  }

  // Both decompositions: lossless by the pass-based chase, every piece in
  // the form promised, and preservation as brute force finds it.
  for (const decomposition* d : {&a.synthesis(), &a.bcnf()}) {
    ASSERT_TRUE(d->done);
    ASSERT_TRUE(d->finished);
    const model back = read(d->text);
    EXPECT_TRUE(lossless(back));
    EXPECT_TRUE(d->lossless);
    std::vector<std::uint32_t> pieces;
    for (const names_list& c : d->comps) {
      pieces.push_back(b.mask(c));
      const normal_form f = b.form(pieces.back());
      EXPECT_GE(f,
                d == &a.bcnf() ? normal_form::boyce_codd : normal_form::third);
    }
    std::vector<std::size_t> lost;
    for (std::size_t i = 0; i < m.deps.size(); ++i) {
      if (!b.preserves(pieces, m.deps[i])) {
        lost.push_back(i);
      }
    }
    EXPECT_EQ(d->lost, lost);
  }
  EXPECT_TRUE(a.synthesis().lost.empty());

  // The repair: it works, and no smaller set of names does.
  EXPECT_EQ(a.fix.needed, !lossless(m));
  if (a.fix.needed) {
    ASSERT_TRUE(a.fix.finished);
    std::string given;
    for (const component& c : m.comps) {
      given +=
          text_of(m, names_list(m.of(c.names).begin(), m.of(c.names).end())) +
          "\n";
    }
    for (const dep& d : m.deps) {
      given += spelled(m, d) + "\n";
    }
    EXPECT_TRUE(lossless(read(given + text_of(m, a.fix.names) + "\n")));
    for (std::uint32_t x = 1; x <= b.all; ++x) {
      if (std::popcount(x) < static_cast<int>(a.fix.names.size())) {
        EXPECT_FALSE(lossless(read(given + text_of(m, b.list(x)) + "\n")))
            << text_of(m, b.list(x));
      }
    }
  }
}

TEST(Analysis, AgreesWithBruteForceOnSmallRandomInputs) {
  std::mt19937 rng(14);
  for (int i = 0; i < 3000; ++i) {
    const std::string text = random_input(rng);
    SCOPED_TRACE(text);
    agrees_with_brute_force(read(text));
    if (HasFatalFailure() || HasNonfatalFailure()) {
      return;
    }
  }
}

// Wider schemas than the brute force above takes in thousands: pieces of
// five names and more, where the BCNF decomposition shrinks a piece by pairs
// of names rather than closing its every subset.
TEST(Analysis, AgreesWithBruteForceOnWiderInputs) {
  std::mt19937 rng(15);
  const auto pick = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
  };
  for (int i = 0; i < 150; ++i) {
    const int n = pick(6, 9);
    const auto names = [&](int lo, int hi) {
      std::string out;
      for (int k = pick(lo, hi); k > 0; --k) {
        add(out, ",", std::string(1, static_cast<char>('A' + pick(0, n - 1))));
      }
      return out;
    };
    std::string text;
    for (int k = pick(1, 3); k > 0; --k) {
      text += names(4, 8) + "\n";
    }
    for (int k = pick(2, 8); k > 0; --k) {
      text += names(2, 4) + "->" + names(1, 2) + "\n";
    }
    SCOPED_TRACE(text);
    agrees_with_brute_force(read(text));
    if (HasFatalFailure() || HasNonfatalFailure()) {
      return;
    }
  }
}

// The minimal cover of a large generated set, checked by closures under F
// and under the cover taken by the one-off closure of preserve.h rather than
// the analyses' own: each says all the other says, no dependency of the
// cover follows from the rest, and no name of a left side can go.
TEST(Analysis, TheCoverOfALargeSetIsEquivalentAndMinimal) {
  const model m = read(gen::dependency_set(4000, 24, 3));
  budgets polynomial;  // nothing for the exponential sections
  polynomial.keys = polynomial.components = polynomial.repair = 0;
  const analysis a = analyse(m, polynomial);
  EXPECT_GT(a.cover.size(), 100U);
  EXPECT_LT(a.cover.size(), m.deps.size());
  const std::size_t n = m.names.size();
  const auto bits = [&](std::span<const attr> xs) { return bits_of(n, xs); };
  const dep_sides f = sides_of(m);
  std::vector<std::vector<attr>> lhs;
  std::vector<std::vector<attr>> rhs;
  for (const rule& r : a.cover) {
    lhs.push_back(r.lhs);
    rhs.push_back({r.rhs});
  }
  const dep_sides g{lhs, rhs};
  for (const dep& d : m.deps) {
    const attrbits c = closure_by_passes(g, bits(m.of(d.lhs)));
    for (const attr y : m.of(d.rhs)) {
      ASSERT_TRUE(c[y]) << spelled(m, d);
    }
  }
  std::vector<bool> off(a.cover.size());
  for (std::size_t k = 0; k < a.cover.size(); ++k) {
    const rule& r = a.cover[k];
    SCOPED_TRACE(k);
    ASSERT_TRUE(closure_by_passes(f, bits(r.lhs))[r.rhs]);
    ASSERT_EQ(std::find(r.lhs.begin(), r.lhs.end(), r.rhs), r.lhs.end());
    off[k] = true;
    EXPECT_FALSE(closure_by_passes(g, bits(r.lhs), off)[r.rhs]);
    off[k] = false;
    for (std::size_t i = 0; i < r.lhs.size(); ++i) {
      names_list fewer = r.lhs;
      fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
      EXPECT_FALSE(closure_by_passes(g, bits(fewer))[r.rhs]);
    }
  }
  // The polynomial sections are all made.
  EXPECT_TRUE(a.synthesis().done);
  EXPECT_TRUE(a.synthesis().lossless);
  EXPECT_TRUE(a.synthesis().lost.empty());
  EXPECT_TRUE(a.bcnf().done && a.bcnf().finished && a.bcnf().lossless);
}

}  // namespace

// Both suggested decompositions, saved as files and checked by the program
// itself, are lossless.
TEST(Analysis, SuggestedDecompositionsAreLosslessThroughTheProgram) {
  const std::vector<std::string_view> inputs[] = {
      {"A,B,C,D", "A,B->C", "C->D", "D->A"},
      {"P,Q", "Q,R", "Q->Z", "Z->R"},
      {"A,B,C,D", "C,E", "A,B->C", "B->D", "D->E"},
      {"A", "B", "C", "A->B"},
  };
  for (const auto& input : inputs) {
    const model m = problem(input);
    const analysis a = analyse(m, budgets{});
    for (const decomposition* d : {&a.synthesis(), &a.bcnf()}) {
      SCOPED_TRACE(d->text);
      EXPECT_TRUE(decide(read(d->text)));
      const scratch s;
      spill(s.dir / "in.txt", d->text);
      const outcome r = run(kBin, {kBin, "in.txt", "report.txt"}, s.dir);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(slurp(s.dir / "report.txt"), d->text + "\nvesztes\xE9gmentes");
    }
  }
}

// A file of the components and dependencies reads back name for name, odd
// names included: the empty name alone, a name ending in a carriage return,
// arrows' halves at the ends of names, blanks and tabs inside.
TEST(InputText, ReadsBackNameForName) {
  const std::vector<std::string_view> inputs[] = {
      {" ", "P->"},
      {"A\r,B", "B,A\r ", "B->A\r "},
      {"A-,>B", "A- -> >B", ">B->A-"},
      {"x y,a\tb", "x y->a\tb"},
      {"P,Q", "Q,R", "P->Q"},
  };
  for (const auto& input : inputs) {
    const model m = problem(input);
    std::vector<names_list> comps;
    for (const component& c : m.comps) {
      const auto xs = m.of(c.names);
      comps.emplace_back(xs.begin(), xs.end());
    }
    const std::string text = input_text(m, comps);
    SCOPED_TRACE(text);
    const model back = read(text);
    ASSERT_EQ(back.comps.size(), m.comps.size());
    for (std::size_t i = 0; i < m.comps.size(); ++i) {
      EXPECT_EQ(names_of(back, back.of(back.comps[i].names)),
                names_of(m, m.of(m.comps[i].names)));
    }
    ASSERT_EQ(back.deps.size(), m.deps.size());
    for (std::size_t i = 0; i < m.deps.size(); ++i) {
      EXPECT_EQ(spelled(back, back.deps[i]), spelled(m, m.deps[i]));
    }
  }
}

// Names as read back from `text`, component by component, and its
// dependencies as spelled, against what the text was written from.
void reads_back(const std::string& text, const model& m,
                const std::vector<names_list>& comps) {
  SCOPED_TRACE(text);
  const model back = read(text);
  ASSERT_EQ(back.comps.size(), comps.size());
  for (std::size_t i = 0; i < comps.size(); ++i) {
    EXPECT_EQ(names_of(back, back.of(back.comps[i].names)),
              names_of(m, comps[i]));
  }
  ASSERT_EQ(back.deps.size(), m.deps.size());
  for (std::size_t i = 0; i < m.deps.size(); ++i) {
    EXPECT_EQ(spelled(back, back.deps[i]), spelled(m, m.deps[i]));
  }
}

// Every file the analyses write, the 3NF and BCNF decompositions and the
// input with the repair added, reads back to the names it was written from,
// and so is lossless as they say. A first name that begins with U+FEFF, which
// the reader drops at the start of a file, is the case that once broke it:
// the reproducer is the fuzzer's, whose names sort the marked one first.
TEST(InputText, EveryGeneratedFileReadsBackNameForName) {
  using namespace std::string_literals;
  const std::string inputs[] = {
      "\xff\xfe\x41\x00\xff\xfe\xc1\x00\x2c\xef\xbb\xbf\x00\x42\x00"
      "\x20\x41\x00"s,
      "\xEF\xBB\xBF\xEF\xBB\xBF"
      "A,B\nB,C\n\xEF\xBB\xBF"
      "A->B\n"s,
      "C,\xEF\xBB\xBF"
      "B\nB,A\n\xEF\xBB\xBF"
      "B->A\nA->C\n"s,
      " \nP->\n"s,
      "A\r,B\nB,A\r \nB->A\r \n"s,
      "A-,>B\nA- -> >B\n>B->A-\n"s,
      "P,Q\nQ,R\nQ->Z\nZ->R\n"s,
      "A\nB\nC\nA->B\n"s,
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    const model m = read(input);
    const analysis a = analyse(m, budgets{});
    for (const decomposition* d : {&a.synthesis(), &a.bcnf()}) {
      if (d->done) {
        reads_back(d->text, m, d->comps);
        EXPECT_TRUE(d->lossless);
      }
    }
    if (a.fix.needed && a.fix.finished) {
      std::vector<names_list> comps;
      for (const component& c : m.comps) {
        const auto xs = m.of(c.names);
        comps.emplace_back(xs.begin(), xs.end());
      }
      comps.push_back(a.fix.names);
      const std::string text = input_text(m, comps);
      reads_back(text, m, comps);
      EXPECT_TRUE(decide(read(text)));
    }
  }
}

std::string named(char letter, std::size_t i) {
  std::string name(1, letter);
  name += std::to_string(i);
  return name;
}

TEST(Budgets, ASectionThatRunsOutSaysSoAndKeepsWhatItFound) {
  const model m = read(gen::pairs(12));
  const analysis full = analyse(m, budgets{});
  EXPECT_FALSE(full.keys.finished);  // 4096 keys cost more than the budget
  EXPECT_GT(full.keys.keys.size(), 100U);
  EXPECT_EQ(full.cover.size(), 24U);

  budgets tiny;
  tiny.keys = 3;
  tiny.components = 10;
  tiny.decomposition = 10;
  tiny.repair = 2;
  const analysis a = analyse(m, tiny);
  EXPECT_FALSE(a.keys.finished);
  EXPECT_TRUE(a.keys.keys.empty());  // the first key alone takes 12 closures
  ASSERT_EQ(a.parts.size(), 1U);
  EXPECT_FALSE(a.parts[0].finished);
  EXPECT_FALSE(a.whole.finished);  // a name may be prime unseen
  // The cover and the synthesis have no budget: with a key found by taking
  // names away from R, the synthesis is made whatever the budgets say.
  EXPECT_EQ(a.cover, full.cover);
  EXPECT_TRUE(a.synthesis().done);
  EXPECT_TRUE(a.synthesis().lossless);
  EXPECT_TRUE(a.synthesis().lost.empty());
  EXPECT_TRUE(a.bcnf().done && a.bcnf().lossless);
  EXPECT_TRUE(a.whole.breaches.empty());
  const std::string text = text_with(m, a);
  for (const char* said : {
           "prime names:\nnormal form of R: not known, as the keys of R are "
           "not all known\n",
           "  not finished: the budget of 3 closures ran out; R may have "
           "more keys\n",
           "  not finished: the budget of 10 closures for the components ran "
           "out\n",
           "3NF synthesis, lossless, as an input file:\n",
           "repair: none needed, the decomposition is lossless.\n",
       }) {
    EXPECT_NE(text.find(said), std::string::npos) << said << "\n" << text;
  }
}

// Each component spends its share of what the ones before it left: a wide
// one whose dependencies take longer than the budget cannot starve a small
// one after it, and one before it leaves it nearly all.
TEST(Budgets, ASmallComponentAfterAWideOneFinishes) {
  std::string wide;
  for (std::size_t i = 0; i < 30; ++i) {
    gen::add(wide, i, gen::named("N", i));
  }
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first);
    const std::string text =
        first ? wide + "\nA,B,C\nA->B\n" : "A,B,C\n" + wide + "\nA->B\n";
    const model m = read(text);
    const analysis a = analyse(m, budgets{});
    ASSERT_EQ(a.parts.size(), 2U);
    const part& small = a.parts[first ? 1 : 0];
    EXPECT_FALSE(a.parts[first ? 0 : 1].finished);
    ASSERT_TRUE(small.finished);
    EXPECT_EQ(text_of(m, small.names), "A,B,C");
    EXPECT_EQ(text_of(m, small.cover), "A->B");
    ASSERT_EQ(small.keys.keys.size(), 1U);
    EXPECT_EQ(text_of(m, small.keys.keys[0]), "A,C");
  }
}

TEST(Budgets, TheRepairSaysWhatAlwaysWorksWhenItRunsOut) {
  const model m = problem({"A", "B", "C", "A->B"});
  budgets three;
  three.repair = 3;  // A,B,C, the answer, is the fourth candidate chased
  const analysis a = analyse(m, three);
  EXPECT_TRUE(a.fix.needed);
  EXPECT_FALSE(a.fix.finished);
  EXPECT_LE(a.fix.tried, 3U);
  const std::string text = text_with(m, a);
  EXPECT_NE(text.find("repair: not finished: the budget of 3 candidate "
                      "components ran out at 2 names;\n"
                      "adding a component of all of R, A,B,C, always makes "
                      "the decomposition lossless.\n"),
            std::string::npos)
      << text;
}

// The candidates' chases are priced at their work, reading included: a
// budget that pays for the first few candidates of A,B,C stops the search
// before the answer, whatever the budget of candidates.
TEST(Budgets, TheRepairsChasesCountTheirWork) {
  const model m = problem({"A", "B", "C", "A->B"});
  budgets little;
  little.chase = 40;  // each candidate's text alone is 14 or 16 bytes
  const analysis a = analyse(m, little);
  EXPECT_FALSE(a.fix.finished);
  EXPECT_TRUE(a.fix.out_of_work);
  EXPECT_LE(a.fix.tried, 2U);
  const std::string text = text_with(m, a);
  EXPECT_NE(text.find("repair: not finished: the budget of 40 steps of work "
                      "for the candidates' chases ran out at 2 names;\n"
                      "adding a component of all of R, A,B,C, always makes "
                      "the decomposition lossless.\n"),
            std::string::npos)
      << text;
  EXPECT_NE(json_with(m, a).find("\"chase_budget\":40}"), std::string::npos);
  // Enough work for them all finds the answer.
  const analysis whole = analyse(m, budgets{});
  EXPECT_TRUE(whole.fix.finished);
  EXPECT_FALSE(whole.fix.out_of_work);
}

// Each component's budget is its own: on the forward chain, n components of
// two names each under the budgets of its size, every one finishes, at n and
// at 4n (when each shared only what the others left, 334 of 2,000 and 7,584
// of 8,000 said "not finished"). A component's work is its own names', so
// a million of them cost linear time (bench/, doc/benchmark.md).
TEST(Budgets, EverySmallComponentFinishes) {
  for (const std::size_t n : {1000U, 4000U}) {
    SCOPED_TRACE(n);
    const model m = read(gen::forward(n));
    const analysis a = analyse(m, scaled(m));
    ASSERT_EQ(a.parts.size(), n);
    for (const part& p : a.parts) {
      ASSERT_TRUE(p.finished) << p.row;
      EXPECT_EQ(p.cover.size(), 1U);
      EXPECT_EQ(p.form, normal_form::boyce_codd);
    }
  }
  // A budget of none still finishes none.
  const model m = read(gen::forward(10));
  const analysis a = analyse(m, budgets{.components = 0});
  EXPECT_TRUE(std::none_of(a.parts.begin(), a.parts.end(),
                           [](const part& p) { return p.finished; }));
}

// When no component is a superkey, only a candidate that is one can repair
// the decomposition (a lossless one has a component whose closure holds every
// column): the others are settled by a closure, not chased, and the answer is
// the same. One-name components under a key of three names: every candidate
// up to R itself is tried, an eighth of them chased. A component that is a
// superkey already leaves every candidate to the chase.
TEST(Repair, ChasesOnlyCandidatesThatAreSuperkeys) {
  std::string text;
  for (std::size_t i = 0; i < 10; ++i) {
    text += gen::named("A", i) + "\n";
  }
  text += "A0,A1,A2->A3,A4,A5,A6,A7,A8,A9\n";
  const model m = read(text);
  const analysis a = analyse(m, budgets{});
  ASSERT_TRUE(a.fix.finished);
  EXPECT_EQ(a.fix.names, m.order);              // only R itself repairs it
  EXPECT_EQ(a.fix.tried, (1U << 10) - 1 - 10);  // all but the ten held
  EXPECT_EQ(a.fix.chased, (1U << 7));           // those holding A0, A1 and A2
  const model given = read("A,C\nB,D\nA->B\nC->A\nD->C\n");
  const analysis g = analyse(given, budgets{});
  ASSERT_TRUE(g.fix.needed);
  EXPECT_EQ(g.fix.chased, g.fix.tried);  // B,D is a superkey: no pruning
}

namespace {

// One component of the n names A0..A(n-1) and the cycle Ai->Ai+1: n keys
// of one name each, and R in BCNF.
std::string key_cycle(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    gen::add(text, i, gen::named("A", i));
  }
  text += "\n";
  for (std::size_t i = 0; i < n; ++i) {
    text += gen::named("A", i) + "->" + gen::named("A", (i + 1) % n) + "\n";
  }
  return text;
}

}  // namespace

// R in BCNF is told so by its form, whose superkey tests are bit tests
// against the keys of R: the BCNF decomposition keeps it whole without a
// closure of its own, where it closed every left side of the cover again
// and, on a cycle of single-name keys, ran out of a small budget.
TEST(Budgets, ASchemaInBcnfIsKeptWholeWithoutClosures) {
  for (const std::size_t n : {50U, 200U}) {
    SCOPED_TRACE(n);
    const std::string text = key_cycle(n);
    const model m = read(text);
    budgets few;
    few.decomposition = 2;
    const analysis a = analyse(m, few);
    ASSERT_TRUE(a.keys.finished);
    EXPECT_EQ(a.keys.keys.size(), n);
    EXPECT_EQ(a.whole.form, normal_form::boyce_codd);
    EXPECT_TRUE(a.bcnf().finished) << a.bcnf().note;
    EXPECT_EQ(a.bcnf().comps, std::vector<names_list>{m.order});
    EXPECT_TRUE(a.bcnf().reasons.empty());
  }
  // Not in BCNF, the decomposition still splits.
  const analysis b = analyse(read("A,B,C\nA->B\n"), budgets{});
  EXPECT_EQ(b.bcnf().reasons.size(), 1U);
}

// The closures every section shares cost work linear in the input on many
// components of two names, at n and 4n: each component's analysis closes
// its own names, and the repair tells a superkey by what a closure reaches
// (it aimed at every held name once per component: the square of the
// names). Sections that close all of R name by name (R's form, say) grow
// faster until their budgets stop them, so dependencies are left out here.
TEST(Budgets, ClosureWorkGrowsWithTheComponents) {
  std::size_t at_n = 0;
  for (const std::size_t n : {2000U, 8000U}) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
      text += gen::named("A", i) + "," + gen::named("B", i) + "\n";
    }
    const model m = read(text);
    const analysis a = analyse(m, scaled(m));
    EXPECT_TRUE(a.fix.needed);
    EXPECT_GT(a.closure_work, 0U);
    if (at_n != 0) {
      EXPECT_LE(a.closure_work, 5 * at_n);
    }
    at_n = a.closure_work;
  }
}

// With too many keys to find them all, R's form is not known, yet R is in
// BCNF when every left side of the cover is a superkey: on a cycle of n
// single-name keys, each side's closure stops at the one tested before it,
// so the whole check costs about one closure. Within 100 closures it
// finishes at n and 4n (the checks of the piece took a closure per left
// side).
TEST(Budgets, ACycleOfKeysIsInBcnfWithoutItsKeys) {
  for (const std::size_t n : {1000U, 4000U}) {
    SCOPED_TRACE(n);
    const std::string text = key_cycle(n);
    const model m = read(text);
    budgets few;
    few.keys = 10;
    few.components = 10;
    few.decomposition = 100;
    const analysis a = analyse(m, few);
    EXPECT_FALSE(a.keys.finished);
    EXPECT_FALSE(a.whole.finished);
    EXPECT_TRUE(a.bcnf().finished) << a.bcnf().note;
    EXPECT_EQ(a.bcnf().comps, std::vector<names_list>{m.order});
    EXPECT_TRUE(a.bcnf().reasons.empty());
  }
  // One left side that is no superkey: split as before.
  const analysis b =
      analyse(read("A,B,C,D\nA->B\nB->C\nC->A\nD->A\n"), budgets{});
  EXPECT_FALSE(b.bcnf().reasons.empty());
}

// A large input gets budgets it can afford; a hand-written one the full ones.
TEST(Budgets, ShrinkWithTheInput) {
  EXPECT_EQ(scaled(read(gen::pairs(15))), budgets{});
  std::string big;
  for (std::size_t i = 0; i < 100000; ++i) {
    big += named('A', i) + "->" + named('A', i + 1) + "\n";
  }
  const budgets b = scaled(read(big));
  EXPECT_LT(b.keys, budgets{}.keys);
  EXPECT_LT(b.repair, budgets{}.repair);
}

TEST(AnalysisJson, CarriesEverySection) {
  const model m = problem({"P,Q", "Q,R", "P->Q"});
  const std::string out = json_with(m, analyse(m, budgets{}));
  EXPECT_EQ(
      out,
      R"({"schema":["P","Q","R"],"budgets":{"keys":20000,"cover":20000,)"
      R"("components":100000,"decomposition":20000,"repair":5000},)"
      R"("keys":{"keys":[["P","R"]],"prime":["P","R"],"finished":true},)"
      R"("schema_form":{"finished":true,"form":"1NF","breaches":[{"form":)"
      R"("2NF","dependency":{"lhs":["P"],"rhs":["Q"],"text":"P->Q"},"key":)"
      R"(["P","R"],"reason":"P->Q breaks 2NF in R: P is part of the key )"
      R"(P,R and Q is not prime"}]},)"
      R"("cover":{"dependencies":[{"lhs":["P"],"rhs":["Q"],"text":"P->Q"}],)"
      R"("finished":true},"components":[{"component":0,"line":1,"names":)"
      R"(["P","Q"],"finished":true,"dependencies":[{"lhs":["P"],"rhs":)"
      R"(["Q"],"text":"P->Q"}],"keys":[["P"]],"prime":["P"],"form":"BCNF",)"
      R"("breaches":[]},{"component":1,"line":2,"names":["Q","R"],)"
      R"("finished":true,"dependencies":[],"keys":[["Q","R"]],"prime":)"
      R"(["Q","R"],"form":"BCNF","breaches":[]}],"synthesis":{"done":true,)"
      R"("finished":true,"note":null,"components":[["P","Q"],["P","R"]],)"
      R"("lossless":true,"preservation":true,"preserves":true,"lost":[],)"
      R"("text":"P,Q\nP,R\nP->Q\n","grounds":[{"lhs":[["P"]],"text":"P,Q: )"
      R"(for P->Q of the minimal cover"},{"lhs":[],"text":"P,R: a key of R, )"
      R"(which no other component holds"}]},"bcnf":{"done":true,"finished":true,)"
      R"("note":null,"components":[["P","Q"],["P","R"]],"lossless":true,)"
      R"("preservation":true,"preserves":true,"lost":[],"text":)"
      R"("P,Q\nP,R\nP->Q\n","splits":[{"piece":["P","Q","R"],"lhs":["P"],)"
      R"("rhs":["Q"],"rest":["P","R"],"breach":true,"text":"P->Q breaks BCNF )"
      R"(in P,Q,R: P )"
      R"(is not a superkey of P,Q,R; split into P,Q and P,R","of":null,)"
      R"("half":null,"names":3,"named":true}]},"repair":)"
      R"({"needed":true,"finished":true,)"
      R"("names":["P","R"],"tried":1,"size":2,"chased":1,"line":"P,R\n"}})");
}

// The analyses' JSON stays within a multiple of the input, at n and at 4n,
// where naming every BCNF piece in full grew with the square of the names:
// each split of a chain parts one link off a piece of all the names left. On
// the forward chain the pieces are named in the cover's order; on names that
// no component holds, all of R is one piece after another as well.
TEST(AnalysisJson, StaysWithinAMultipleOfTheInput) {
  const auto outside = [](std::size_t n) {
    std::string text = "A\n";
    for (std::size_t i = 0; i < n; ++i) {
      text += gen::named("N", i) + "->" + gen::named("N", i + 1) + "\n";
    }
    return text;
  };
  const struct {
    const char* shape;
    std::string (*make)(std::size_t);
  } shapes[] = {
      {"forward chain", [](std::size_t n) { return gen::forward(n); }},
      {"outside names", outside},
  };
  constexpr std::size_t kTimes = 64;
  for (const auto& c : shapes) {
    std::size_t per_byte_at_n = 0;  // thousandths
    for (const std::size_t n : {200U, 800U}) {
      SCOPED_TRACE(std::string(c.shape) + " of " + std::to_string(n));
      const std::string text = c.make(n);
      const model m = read(text);
      const analysis a = analyse(m, budgets{});
      ASSERT_GT(a.bcnf().reasons.size(), n / 2);  // the splits are there
      const std::string out = json_with(m, a);
      EXPECT_LE(out.size(), kTimes * text.size());
      // Four times the input, at most a quarter more output per byte of it.
      const std::size_t per_byte = 1000 * out.size() / text.size();
      if (per_byte_at_n != 0) {
        EXPECT_LE(per_byte, per_byte_at_n * 5 / 4);
      }
      per_byte_at_n = per_byte;
      // A split past the bound still says where its piece came from.
      const split& last = std::get<split>(a.bcnf().reasons.back());
      EXPECT_NE(last.of, split::kWhole);
      EXPECT_NE(out.find(R"("named":false)"), std::string::npos);
    }
  }
}

// On the BCNF trap the BCNF decomposition was tested for preservation and
// loses A,B->C: "preservation" (tested) is true, "preserves" is false.
TEST(AnalysisJson, SaysPlainlyWhetherADecompositionPreserves) {
  const model m = problem({"A,C", "B,C", "A,B->C", "C->B"});
  const std::string out = json_with(m, analyse(m, budgets{}));
  const std::size_t synthesis = out.find(R"("synthesis":)");
  const std::size_t bcnf = out.find(R"("bcnf":)");
  ASSERT_NE(synthesis, std::string::npos);
  ASSERT_NE(bcnf, std::string::npos);
  EXPECT_NE(
      out.find(R"("preservation":true,"preserves":true,"lost":[])", synthesis),
      std::string::npos)
      << out;
  EXPECT_NE(
      out.find(R"("preservation":true,"preserves":false,"lost":[0])", bcnf),
      std::string::npos)
      << out;
}

// Names are shown as everywhere else, bytes that are not UTF-8 and control
// bytes as the text \xNN; a file's text keeps its bytes as JSON escapes but
// for those that are not UTF-8, which it spells as names are spelled.
TEST(AnalysisJson, EscapesNamesAsShownAndFilesByteForByte) {
  const model m = problem({"A\xFF,B\x01\"", "B\x01\"->A\xFF"});
  const std::string out = json_with(m, analyse(m, budgets{}));
  EXPECT_NE(out.find("\"schema\":[\"A\\\\xff\",\"B\\\\x01\\\"\"]"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\"text\":\"A\\\\xff,B\\u0001\\\"\\nB\\u0001\\\"->A"
                     "\\\\xff\\n\""),
            std::string::npos)
      << out;
}

// A byte that is not UTF-8 is spelled the same in every section of the JSON,
// lowercase as --explain shows it: among the columns, in the components and
// in the analyses alike.
TEST(AnalysisJson, SpellsANameAsTheOtherSectionsDo) {
  const model m = problem({"A\xFF,C"});
  const std::string json = json_of(explained(m));
  const std::string before = json.substr(0, json.find("\n\"analysis\":"));
  const std::string analysis = json_with(m, analyse(m, budgets{}));
  EXPECT_NE(before.find("\"columns\":[\"A\\\\xff\",\"C\"]"), std::string::npos)
      << before;
  EXPECT_NE(analysis.find("\"schema\":[\"A\\\\xff\",\"C\"]"), std::string::npos)
      << analysis;
  EXPECT_NE(analysis.find("\"text\":\"A\\\\xff,C\\n\""), std::string::npos)
      << analysis;
  EXPECT_EQ(json.find("xFF"), std::string::npos) << json;
  EXPECT_NE(text_of(explained(m)).find("A\\xff,C"), std::string::npos);
}

// The table of decompositions is what the analyses, the text and the JSON
// go through: each row sits at its kind's place, names a section of its own,
// and the analysis keeps what it made under that kind, in the text's order.
TEST(Decompositions, EachRowIsItsKindsAndSaysItsOwnSection) {
  const model m = read("A,B\nB,C\nA->B\nB->C\nC->A\n");
  const analysis a = analyse(m, budgets{});
  const std::string text = text_of(explained(m));
  std::size_t at = 0;
  for (std::size_t k = 0; k < kDecompositions.size(); ++k) {
    const decomposition_row& row = kDecompositions[k];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(static_cast<std::size_t>(row.kind), k);
    EXPECT_EQ(a.of(row.kind).kind, row.kind);
    EXPECT_TRUE(a.of(row.kind).done);
    const std::size_t title = text.find(std::string(row.title) + ", ", at);
    ASSERT_NE(title, std::string::npos);
    at = title;
  }
}

// A piece with more than ten names on left sides has only its subsets of one
// and two of them closed; one that passes those is shrunk to a piece in BCNF
// and split on it, which is a breach when the left side is no superkey of
// the piece and only lossless, "which loses nothing", when it is. A piece
// with ten has every subset closed, so one in BCNF stays whole.
TEST(Analysis, WidePiecesOfTheBcnfDecomposition) {
  const std::string ten = "A,B,C,D,E,F,G,H,I,J";
  const std::string eleven = ten + ",K";
  struct told {
    std::string text;
    bool breach;
  };
  struct wide_case {
    const char* name;
    std::string input;
    std::string comps;
    std::vector<told> splits;
  };
  const wide_case cases[] = {
      {"eleven names on left sides: split on a superkey",
       eleven + ",P,Q,Z\n" + eleven + "->P\n" + eleven + "->Q\n",
       eleven + ",P; " + eleven + ",Q; " + eleven + ",Z",
       {{eleven + "->P,Q breaks BCNF in " + eleven + ",P,Q,Z: " + eleven +
             " is not a superkey of " + eleven + ",P,Q,Z; split into " +
             eleven + ",P,Q and " + eleven + ",Z",
         true},
        {eleven + "->P holds in " + eleven +
             ",P,Q, too wide to check every subset for BCNF; split into " +
             eleven + ",P and " + eleven + ",Q, which loses nothing",
         false}}},
      {"ten names on left sides: every subset closed, in BCNF, kept whole",
       ten + ",P,Q,Z\n" + ten + "->P\n" + ten + "->Q\n",
       ten + ",P,Q; " + ten + ",Z",
       {{ten + "->P,Q breaks BCNF in " + ten + ",P,Q,Z: " + ten +
             " is not a superkey of " + ten + ",P,Q,Z; split into " + ten +
             ",P,Q and " + ten + ",Z",
         true}}},
      // A,B,C,Y->P holds in the piece without X, and only a subset of four
      // of its names shows it: the piece is shrunk to A,B,C,P,Y.
      {"eleven names and Y on left sides: a breach found by shrinking",
       eleven + ",P,Q,X,Y\nY->X\nA,B,C,X->P\n" + eleven + ",Y->Q\n",
       "X,Y; A,B,C,P,Y; " + eleven + ",Q,Y",
       {{"Y->X breaks BCNF in " + eleven + ",P,Q,X,Y: Y is not a superkey of " +
             eleven + ",P,Q,X,Y; split into X,Y and " + eleven + ",P,Q,Y",
         true},
        {"A,B,C,Y->P breaks BCNF in " + eleven +
             ",P,Q,Y: A,B,C,Y is not a superkey of " + eleven +
             ",P,Q,Y; split into A,B,C,P,Y and " + eleven + ",Q,Y",
         true}}},
  };
  for (const wide_case& c : cases) {
    SCOPED_TRACE(c.name);
    const model m = read(c.input);
    const analysis a = analyse(m, budgets{});
    ASSERT_TRUE(a.bcnf().done && a.bcnf().finished && a.bcnf().lossless);
    EXPECT_EQ(text_of(m, a.bcnf().comps), c.comps);
    ASSERT_EQ(a.bcnf().reasons.size(), c.splits.size());
    const std::string json = json_with(m, a);
    for (std::size_t k = 0; k < c.splits.size(); ++k) {
      const split& s = std::get<split>(a.bcnf().reasons[k]);
      EXPECT_EQ(s.breach, c.splits[k].breach) << k;
      EXPECT_EQ(split_text(m, s), c.splits[k].text);
      const std::string member = std::string(R"("breach":)") +
                                 (c.splits[k].breach ? "true" : "false") +
                                 R"(,"text":")" + c.splits[k].text + "\",";
      EXPECT_NE(json.find(member), std::string::npos) << member << "\n" << json;
    }
    // --explain lists the pieces as an input file.
    std::string listed = "BCNF decomposition, lossless, as an input file:\n";
    for (const names_list& comp : a.bcnf().comps) {
      listed += "  " + text_of(m, comp) + "\n";
    }
    const std::string text = text_with(m, a);
    EXPECT_NE(text.find(listed), std::string::npos) << listed << "\n" << text;
  }
}
