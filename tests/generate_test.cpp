// Generated exercises against the test's own brute force: each has the keys,
// the normal form, the verdict and the preservation its spec asks for,
// worked out here from the files' text over every subset of names, and its
// model answer scores full marks; runs are reproducible, and each exercise
// differs from the others.
#include "generate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "analysis_answers.h"
#include "grade.h"
#include "input.h"
#include "json.h"
#include "support/answers_reference.h"
#include "support/run.h"

namespace {

using set_t = std::uint32_t;

// An exercise as the test reads its assignment: the names in order of
// appearance, F, the components and the target.
struct read_back {
  // A name's index here is its bit in every set_t read through this object, so masks from two
  // read_back objects compare only if their names came in the same order.
  std::vector<std::string> names;
  // Left side and right side of each dependency, as masks, in the order of the text.
  std::vector<std::pair<set_t, set_t>> deps;
  // One mask per line that is neither the target nor a dependency; an assignment without a
  // decomposition has just one.
  std::vector<set_t> comps;
  std::string target;
};

// Turns a comma-separated list into a mask, giving each name not met before the next free bit of
// r.names. With names A, B so far, "B,C" appends C and returns 2 | 4 = 6.
set_t names_in(read_back& r, std::string_view list) {
  set_t s = 0;
  while (!list.empty()) {
    // The last name has no comma after it: find then returns npos, and min turns that into the
    // length left.
    const std::size_t comma = std::min(list.find(','), list.size());
    const std::string name(list.substr(0, comma));
    auto it = std::find(r.names.begin(), r.names.end(), name);
    if (it == r.names.end()) {
      r.names.push_back(name);
      // push_back may move the vector's storage, so the iterator has to be taken anew before the
      // bit is worked out from it.
      it = r.names.end() - 1;
    }
    s |= set_t{1} << (it - r.names.begin());
    // The cap matters for the last name, where comma + 1 would be one past what is left, more than
    // remove_prefix may take.
    list.remove_prefix(std::min(comma + 1, list.size()));
  }
  return s;
}

// Sorts each line into target, dependency or component by its form alone. The text must end with a
// newline, since the next line's start is worked out from the newline found.
read_back read_assignment(const std::string& text) {
  read_back r;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.starts_with("target: ")) {
      // 8 is the length of "target: ".
      r.target = line.substr(8);
    } else if (const std::size_t arrow = line.find("->");
               arrow != std::string::npos) {
      // The left side is read in a statement of its own because names_in hands out bits as it
      // goes: as two arguments of one call, the sides could be read in either order.
      const set_t lhs = names_in(r, line.substr(0, arrow));
      r.deps.emplace_back(lhs, names_in(r, line.substr(arrow + 2)));
    } else {
      r.comps.push_back(names_in(r, line));
    }
  }
  return r;
}

// Applies the dependencies in passes until one pass adds nothing. With B->C listed before A->B,
// {A} = 1 becomes 3 in the first pass and 7 in the second, and the third ends the loop.
set_t closure(set_t x, const std::vector<std::pair<set_t, set_t>>& f) {
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [l, r] : f) {
      // The second test, that the right side brings something new, is what lets the loop end:
      // without it a dependency that applies would set grew in every pass.
      if ((l & ~x) == 0 && (r & ~x) != 0) {
        x |= r;
        grew = true;
      }
    }
  }
  return x;
}

struct facts {
  std::vector<set_t> keys;
  // Starts at the strongest form and is only lowered, through std::min, so the order in which
  // violations are found does not matter.
  int form = 4;  // 1..3, 4 for BCNF
};

// Tries all 2^n subsets of the names twice: first to find the keys, then to find the worst
// violation of a normal form. The shift needs fewer than 32 names, which the specs' limit of 12
// keeps.
facts facts_of(const read_back& r) {
  const std::size_t n = r.names.size();
  const set_t all = (set_t{1} << n) - 1;
  facts out;
  for (set_t x = 0; x <= all; ++x) {
    // x is kept if it determines every name and holds no key found so far. A proper subset of x is
    // a smaller number, so it has been tried before x.
    if (closure(x, r.deps) == all &&
        std::none_of(out.keys.begin(), out.keys.end(),
                     [&](set_t k) { return (k & ~x) == 0; })) {
      out.keys.push_back(x);  // by size order below
    }
  }
  // Minimal: drop any key holding another (the loop above visits subsets in
  // number order, not by size).
  std::vector<set_t> minimal;
  for (const set_t k : out.keys) {
    if (std::none_of(out.keys.begin(), out.keys.end(),
                     [&](set_t o) { return o != k && (o & ~k) == 0; })) {
      minimal.push_back(k);
    }
  }
  out.keys = minimal;
  // The names that lie in some key; the form tests below need all keys to be known first.
  set_t prime = 0;
  for (const set_t k : out.keys) {
    prime |= k;
  }
  // Going through every left side, not just those written in F, also catches violations by
  // dependencies that F merely implies. The full set is left out, being a superkey.
  for (set_t x = 0; x < all; ++x) {
    const set_t gives = closure(x, r.deps) & ~x;
    if (gives == 0 || closure(x, r.deps) == all) {
      continue;  // trivial, or a superkey
    }
    // X is no superkey and gives names outside it: BCNF is broken.
    out.form = std::min(out.form, 3);
    // A name outside every key that depends on a non-superkey breaks 3NF. If only names of keys
    // are given, the form stays at 3.
    if ((gives & ~prime) != 0) {
      out.form = std::min(out.form, 2);
      // A proper part of a key that gives such a name breaks 2NF too. For names A, B, C with A->C
      // the key is AB = 3; x = 1 gives 4, which is outside 3, and 1 is a proper part of 3, so the
      // form is 1.
      const bool part_of_key =
          std::any_of(out.keys.begin(), out.keys.end(),
                      [&](set_t k) { return (x & ~k) == 0 && x != k; });
      if (part_of_key) {
        out.form = 1;
      }
    }
  }
  return out;
}

// The chase by brute force: rows distinguished on their component, merged
// until nothing changes; lossless when a row becomes all distinguished.
bool lossless(const read_back& r) {
  const std::size_t n = r.names.size();
  const set_t all = (set_t{1} << n) - 1;
  // Each row keeps, per column, a symbol: 0 distinguished, else a number.
  std::vector<std::vector<int>> t;
  for (std::size_t i = 0; i < r.comps.size(); ++i) {
    std::vector<int> row(n);
    for (std::size_t c = 0; c < n; ++c) {
      // The symbol is different for each cell that is not distinguished: with n = 3, row 1 and
      // column 2 get 1 + 3 + 2 = 6. No such symbol is 0.
      row[c] = (r.comps[i] >> c) & 1U ? 0 : static_cast<int>(1 + i * n + c);
    }
    t.push_back(row);
  }
  // Each merge removes one symbol from a column and none is ever added, so the passes come to an
  // end.
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& [lhs, rhs] : r.deps) {
      for (auto& a : t) {
        for (auto& b : t) {
          bool agree = true;
          for (std::size_t c = 0; c < n; ++c) {
            // Rows need to agree only on the columns of the left side; with an empty left side any
            // two rows agree.
            agree = agree && (!((lhs >> c) & 1U) || a[c] == b[c]);
          }
          for (std::size_t c = 0; agree && c < n; ++c) {
            if (((rhs >> c) & 1U) && a[c] != b[c]) {
              // 0 is the smallest symbol, so min keeps the distinguished one whenever either row
              // has it.
              const int keep = std::min(a[c], b[c]);
              const int drop = std::max(a[c], b[c]);
              // The dropped symbol is replaced in the whole column, not just in rows a and b:
              // other rows that hold it stand for the same value and must stay equal to them.
              for (auto& row : t) {
                if (row[c] == drop) {
                  row[c] = keep;
                }
              }
              changed = true;
            }
          }
        }
      }
    }
  }
  (void)all;
  return std::any_of(t.begin(), t.end(), [](const std::vector<int>& row) {
    return std::all_of(row.begin(), row.end(), [](int v) { return v == 0; });
  });
}

// Whether every dependency is preserved: Z grows from X through each
// component's part of the closure.
bool preserving(const read_back& r) {
  // With A->B, B->C and components AB and AC, B->C starts from z = {B}. AB gives nothing beyond B,
  // and AC shares no name with z, so C is not reached and the answer is no.
  return std::all_of(r.deps.begin(), r.deps.end(), [&](const auto& d) {
    set_t z = d.first;
    for (bool grew = true; grew;) {
      grew = false;
      for (const set_t c : r.comps) {
        // The closure uses all of F but starts from what z has inside the component and is cut
        // back to it. That gives what F's projection on c would, without working the projection
        // out.
        const set_t more = closure(z & c, r.deps) & c & ~z;
        if (more != 0) {
          z |= more;
          grew = true;
        }
      }
    }
    return (d.second & ~z) == 0;
  });
}

// On a spec that cannot be read, the check reports the message and then std::get throws, so the
// test does not go on without a spec. The message is fetched only when the check fails.
exercise_spec spec_or_die(const std::string& text) {
  auto s = spec_of(text);
  EXPECT_TRUE(std::holds_alternative<exercise_spec>(s))
      << std::get<spec_error>(s).message;
  return std::get<exercise_spec>(s);
}

// As in spec_or_die, a generator error is reported with its message before std::get throws.
std::vector<exercise> made(const exercise_spec& spec) {
  auto x = generated(spec);
  EXPECT_TRUE(std::holds_alternative<std::vector<exercise>>(x))
      << std::get<spec_error>(x).message;
  return std::get<std::vector<exercise>>(x);
}

TEST(Generate, EveryExerciseHasWhatItsSpecAsks) {
  struct row {
    const char* spec;
    int form;        // 0: any
    int keys;        // 0: any
    int given;       // 0 none, 1 lossless, 2 lossy
    int preserving;  // -1 any, 0 no, 1 yes
  };
  // Between them the rows ask for each form from 1NF to 3NF, a number of keys, and both kinds of
  // decomposition, some with other keys of the spec set as well.
  const row rows[] = {
      {"names: 5\nform: 2NF\ncount: 6\n", 2, 0, 0, -1},
      {"names: 5-6\nform: 3NF\ntarget: BCNF\ncount: 6\n", 3, 0, 0, -1},
      {"names: 5\nkeys: 2\ncount: 6\n", 0, 2, 0, -1},
      {"names: 6\ndependencies: 4-6\nform: 1NF\ntarget: 3NF\ncount: 6\n", 1, 0,
       0, -1},
      {"names: 5\ndecomposition: lossless\npreserving: no\ncount: 6\n", 0, 0, 1,
       0},
      {"names: 5-6\ndecomposition: lossy\ncount: 6\nvocabulary: courses\n", 0,
       0, 2, -1},
      {"names: 6\ndecomposition: lossless\npreserving: yes\nform: 2NF\n"
       "count: 4\nvocabulary: staff\n",
       2, 0, 1, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.spec);
    const exercise_spec spec = spec_or_die(r.spec);
    const std::vector<exercise> xs = made(spec);
    ASSERT_EQ(xs.size(), spec.count);
    for (const exercise& x : xs) {
      SCOPED_TRACE(x.assignment);
      read_back back = read_assignment(x.assignment);
      // R's facts from R alone: the schema's names, F.
      read_back schema = back;
      // facts_of looks at the names and the dependencies only, so a decomposition in the
      // assignment has no effect on the form or the keys.
      const facts f = facts_of(schema);
      if (r.form != 0) {
        EXPECT_EQ(f.form, r.form);
      }
      if (r.keys != 0) {
        EXPECT_EQ(f.keys.size(), static_cast<std::size_t>(r.keys));
      }
      // With no decomposition asked for, the one line of names is the schema itself.
      if (r.given == 0) {
        EXPECT_EQ(back.comps.size(), 1U);
      } else {
        EXPECT_GE(back.comps.size(), 2U);
        EXPECT_EQ(lossless(back), r.given == 1);
      }
      if (r.preserving >= 0) {
        EXPECT_EQ(preserving(back), r.preserving == 1);
      }
      // The model answer scores full marks against its assignment.
      std::string errors;
      const std::optional<assignment> a = assignment_of(x.assignment, errors);
      // Has to stop the test here, as the optional is dereferenced next.
      ASSERT_TRUE(a.has_value()) << errors;
      const graded g = grade(*a, "answer", x.answer);
      EXPECT_TRUE(g.passed()) << x.answer << json_line(g);
    }
  }
}

// The exercise renamed to its least form over every order of its names, by
// the test's own reading.
std::vector<set_t> least_form(const read_back& r) {
  // Tries all n! renamings, 120 for five names, and keeps the smallest encoding. Two exercises get
  // the same result exactly when renaming turns one's dependencies and components into the
  // other's, whatever the order of their lines; the target is not compared.
  std::vector<std::size_t> order(r.names.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    // next_permutation goes through every order only if it starts from the sorted one.
    order[k] = k;
  }
  std::vector<set_t> best;
  do {
    // Moves bit k to bit order[k]: with order 2, 0, 1 the set 3 (bits 0 and 1) becomes 4 | 1 = 5.
    const auto renamed = [&](set_t s) {
      set_t out = 0;
      for (std::size_t k = 0; k < order.size(); ++k) {
        if ((s >> k) & 1U) {
          out |= set_t{1} << order[k];
        }
      }
      return out;
    };
    std::vector<std::pair<set_t, set_t>> deps;
    for (const auto& [l, rr] : r.deps) {
      deps.emplace_back(renamed(l), renamed(rr));
    }
    // Sorted after the renaming, since new bits change how the masks compare.
    std::sort(deps.begin(), deps.end());
    std::vector<set_t> comps;
    for (const set_t c : r.comps) {
      comps.push_back(renamed(c));
    }
    std::sort(comps.begin(), comps.end());
    std::vector<set_t> form;
    for (const auto& [l, rr] : deps) {
      form.push_back(l);
      form.push_back(rr);
    }
    // Marks where the dependencies end and the components begin. With fewer than 32 names no mask
    // has this value.
    form.push_back(0xFFFFFFFFU);
    form.insert(form.end(), comps.begin(), comps.end());
    if (best.empty() || form < best) {
      best = form;
    }
  } while (std::next_permutation(order.begin(), order.end()));
  return best;
}

TEST(Generate, RunsAreReproducibleAndTheirExercisesDistinct) {
  const exercise_spec spec = spec_or_die("names: 4-5\ncount: 40\nseed: 7\n");
  const std::vector<exercise> a = made(spec);
  const std::vector<exercise> b = made(spec);
  ASSERT_EQ(a.size(), 40U);
  std::set<std::vector<set_t>> forms;
  for (std::size_t k = 0; k < a.size(); ++k) {
    EXPECT_EQ(a[k].assignment, b[k].assignment);
    EXPECT_EQ(a[k].answer, b[k].answer);
    // insert reports false when an equal form is there already, which means an earlier exercise is
    // this one under other names.
    EXPECT_TRUE(
        forms.insert(least_form(read_assignment(a[k].assignment))).second)
        << a[k].assignment;
  }
  exercise_spec other = spec;
  other.seed = 8;
  EXPECT_NE(made(other).front().assignment, a.front().assignment);
}

// The second list has other students, another order and a space as separator, yet alice and carol
// must get the same text as in the first: neither place nor company may affect a variant.
TEST(Generate, AStudentsVariantDependsOnTheSeedAndTheIdentifier) {
  const auto of = [](const char* text) {
    std::map<std::string, std::string> by_name;
    for (const exercise& x : made(spec_or_die(text))) {
      // Keyed by name, because the lists put the same student in different places.
      by_name[x.name] = x.assignment;
    }
    return by_name;
  };
  const auto one = of("names: 5\nseed: 3\nstudents: alice, bob, carol\n");
  const auto two = of("names: 5\nseed: 3\nstudents: dave carol,alice\n");
  const auto other = of("names: 5\nseed: 4\nstudents: alice\n");
  ASSERT_EQ(one.size(), 3U);
  ASSERT_EQ(two.size(), 3U);
  EXPECT_EQ(one.at("alice"), two.at("alice"));
  EXPECT_EQ(one.at("carol"), two.at("carol"));
  EXPECT_NE(one.at("alice"), one.at("bob"));
  EXPECT_NE(one.at("alice"), other.at("alice"));
}

// The count the facts give in "generated": "answers", and whether
// "answers_capped" is there.
std::pair<std::size_t, bool> answers_in(const std::string& facts) {
  const std::string member = "\"answers\": ";
  const std::size_t at = facts.find(member);
  EXPECT_NE(at, std::string::npos) << facts.substr(0, 200);
  // The check above cannot be an ASSERT, which returns without a value, so the function leaves by
  // hand before at is used as a position.
  if (at == std::string::npos) {
    return {0, false};
  }
  // stoul stops at the first character after the digits, so the rest of the JSON does no harm.
  return {std::stoul(facts.substr(at + member.size())),
          facts.find("\"answers_capped\": true") != std::string::npos};
}

// The exercise's correct answers for its target, by the test's own count.
std::set<reference_answers::decomposition> reference_answers_of(
    const read_back& r) {
  // A target other than BCNF is counted as 3NF, by synthesis.
  return r.target == "BCNF"
             ? reference_answers::bcnf(r.names.size(), r.deps)
             : reference_answers::synthesis(r.names.size(), r.deps);
}

TEST(Generate, TheFactsCountTheAnswersAndUniqueKeepsOnlyOne) {
  struct row {
    const char* spec;
    bool unique;
  };
  const row rows[] = {
      {"names: 4-6\ncount: 30\nseed: 5\n", false},
      {"names: 4-6\ncount: 30\nseed: 5\ntarget: 3NF\n", false},
      {"names: 5-6\ncount: 12\nunique: yes\n", true},
      {"names: 5-6\ncount: 12\nunique: yes\ntarget: 3NF\nkeys: 2\n", true},
      {"names: 5-6\ncount: 8\nunique: yes\ndecomposition: lossy\n", true},
  };
  // Counted over all rows, though only those without "unique" can add to it when the checks below
  // hold.
  std::size_t several = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.spec);
    const std::vector<exercise> xs = made(spec_or_die(r.spec));
    ASSERT_FALSE(xs.empty());
    for (const exercise& x : xs) {
      SCOPED_TRACE(x.assignment);
      read_back back = read_assignment(x.assignment);
      const auto all = reference_answers_of(back);
      const std::size_t count = all.size();
      const auto [answers, capped] = answers_in(x.facts);
      // The count in the facts stops at kAnswerCap, and a count of exactly the cap is already
      // marked as capped.
      EXPECT_EQ(answers, std::min(count, kAnswerCap));
      EXPECT_EQ(capped, count >= kAnswerCap);
      // The model answer is one of the answers counted: with "unique",
      // the only one.
      read_back answer = back;
      // The copy keeps the names and their bits, so the masks read from the answer can be compared
      // with those in all; only the components are replaced.
      answer.comps.clear();
      for (std::size_t at = 0; at < x.answer.size();) {
        const std::size_t end = x.answer.find('\n', at);
        const std::string line = x.answer.substr(at, end - at);
        at = end + 1;
        // Lines with a colon are not components and are passed over.
        if (line.find(':') == std::string::npos) {
          answer.comps.push_back(names_in(answer, line));
        }
      }
      // The look-up compares whole lists, so the order of the answer's lines must not count.
      std::sort(answer.comps.begin(), answer.comps.end());
      EXPECT_TRUE(all.contains(answer.comps)) << x.answer;
      if (r.unique) {
        EXPECT_EQ(count, 1U);
      }
      several += count > 1 ? 1 : 0;
    }
  }
  // Without "unique" some exercises have several answers: the filter has
  // something to keep out.
  EXPECT_GT(several, 5U);
}

TEST(Generate, ASpecThatCannotBeReadOrMetSaysWhichKey) {
  // Messages about a single line give its number. Those about two keys that do not go together
  // name the keys instead.
  const std::pair<const char*, const char*> rows[] = {
      {"names: 5\ncolour: red\n",
       "spec line 2: \"colour\" is not a key of a spec"},
      {"names: 1-3\n",
       "spec line 1: \"names\" takes a count or a range "
       "such as 5-7, from 2 to 12"},
      {"form: 4NF\n", "spec line 1: \"form\" takes 1NF, 2NF, 3NF or BCNF"},
      {"target: 2NF\n",
       "spec line 1: \"target\" takes 3NF or BCNF: the "
       "form the answer's components must meet"},
      {"count: 3\ncount: 4\n", "spec line 2: \"count\" is given twice"},
      {"names 5\n", "spec line 1: not a \"key: value\" line"},
      {"students: ann, ../x\n",
       "spec line 1: \"students\" takes identifiers of letters, digits, - "
       "and _, separated by commas"},
      {"students: ann, ann\n",
       "spec line 1: \"students\" takes 1 to 10000 identifiers, each once"},
      {"students: ann\ncount: 2\n",
       "\"students\" and \"count\" are both given: the students are the "
       "count"},
      {"names: 7\ninstance: yes\n",
       "\"instance\" needs at most 6 names, and \"names\" allows 7"},
      {"unique: one\n", "spec line 1: \"unique\" takes yes or no"},
  };
  for (const auto& [text, message] : rows) {
    SCOPED_TRACE(text);
    const auto s = spec_of(text);
    ASSERT_TRUE(std::holds_alternative<spec_error>(s));
    EXPECT_EQ(std::get<spec_error>(s).message, message);
  }
  // Two names have at most two keys, and no 2-name schema misses 2NF.
  const auto unmet = generated(spec_or_die("names: 2\nform: 1NF\n"));
  // This spec reads well, so spec_or_die passes and the error comes from generated, once its tries
  // run out.
  ASSERT_TRUE(std::holds_alternative<spec_error>(unmet));
  EXPECT_EQ(std::get<spec_error>(unmet).message,
            "no exercise 1 meets the spec in 20000 tries; loosen \"keys\", "
            "\"form\", \"decomposition\", \"preserving\" or "
            "\"difficulty\"");
}

// Checks both directions for every left side and every name: what F implies must hold in the
// table, and what it does not imply must be broken by some pair of rows.
TEST(Generate, TheExampleRelationSatisfiesExactlyWhatFImplies) {
  const exercise_spec spec =
      spec_or_die("names: 4-6\ncount: 8\ninstance: yes\n");
  for (const exercise& x : made(spec)) {
    SCOPED_TRACE(x.assignment + x.instance);
    const read_back r = read_assignment(x.assignment);
    // The table: a header of names, then rows of values.
    std::vector<std::vector<std::string>> rows;
    std::size_t at = 0;
    while (at < x.instance.size()) {
      const std::size_t end = x.instance.find('\n', at);
      std::vector<std::string> cells;
      std::string cell;
      // The added space closes the last cell of the line, and empty cells are skipped, so columns
      // padded with several spaces read the same.
      for (const char c : x.instance.substr(at, end - at) + " ") {
        if (c == ' ') {
          if (!cell.empty()) {
            cells.push_back(cell);
          }
          cell.clear();
        } else {
          cell += c;
        }
      }
      rows.push_back(cells);
      at = end + 1;
    }
    ASSERT_GE(rows.size(), 2U);
    const std::size_t n = r.names.size();
    std::vector<std::size_t> col(n);
    for (std::size_t k = 0; k < n; ++k) {
      // The table may order its columns differently from the assignment, so col maps a name's bit
      // to its column. A name missing from the header gives the header's size, which the assertion
      // catches before it is used.
      col[k] = static_cast<std::size_t>(
          std::find(rows[0].begin(), rows[0].end(), r.names[k]) -
          rows[0].begin());
      ASSERT_LT(col[k], rows[0].size());
    }
    // Starts at the empty left side, on which any two rows agree: a column must then be constant
    // exactly when F implies its name from nothing.
    for (set_t lhs = 0; lhs < (set_t{1} << n); ++lhs) {
      for (std::size_t a = 0; a < n; ++a) {
        bool holds = true;
        // Row 0 is the header, so both loops begin at 1.
        for (std::size_t i = 1; i < rows.size(); ++i) {
          for (std::size_t j = 1; j < rows.size(); ++j) {
            bool agree = true;
            for (std::size_t c = 0; c < n; ++c) {
              agree = agree && (!((lhs >> c) & 1U) ||
                                rows[i][col[c]] == rows[j][col[c]]);
            }
            // One pair that agrees on the left side but differs in column a is enough to break the
            // dependency.
            holds = holds && (!agree || rows[i][col[a]] == rows[j][col[a]]);
          }
        }
        EXPECT_EQ(holds, ((closure(lhs, r.deps) >> a) & 1U) != 0)
            << "lhs " << lhs << " -> " << r.names[a];
      }
    }
  }
}

TEST(Generate, DifficultyPicksByItsScore) {
  for (const char* level : {"easy", "medium", "hard"}) {
    SCOPED_TRACE(level);
    const exercise_spec spec = spec_or_die(
        std::string("names: 4-7\ndependencies: 3-7\ncount: 4\ndifficulty: ") +
        level + "\n");
    for (const exercise& x : made(spec)) {
      // The score must fall in the level asked for, and the facts must name that same level.
      EXPECT_EQ(level_of(x.score), spec.level);
      EXPECT_NE(x.facts.find(std::string("\"difficulty\": \"") + level),
                std::string::npos);
    }
  }
}

// The program as a teacher runs it: the files each exercise has, a model
// answer that the program's own --grade passes, and a spec it cannot meet
// as one line, status 1 and nothing written.
TEST(Generate, TheProgramWritesEachExercisesFilesAndItsAnswerPasses) {
  const scratch s;
  spill(s.dir / "spec.txt",
        "names: 5\ncount: 3\ntarget: 3NF\nform: 2NF\ninstance: yes\n");
  const outcome made_run =
      run(LOSSLESS_BIN, {"lossless", "--generate", "spec.txt", "out"}, s.dir);
  EXPECT_EQ(made_run.status, 0) << made_run.err;
  EXPECT_EQ(made_run.out, "");
  EXPECT_EQ(made_run.err, "");
  std::vector<std::string> want;
  for (const char* k : {"1", "2", "3"}) {
    for (const char* suffix :
         {".answer.txt", ".instance.txt", ".json", ".txt"}) {
      // The suffixes are in alphabetical order, and with one-digit numbers so is the whole list.
      want.push_back(std::string("exercise-") + k + suffix);
    }
  }
  // Comparing the full listing also catches a file too many.
  EXPECT_EQ(listing(s.dir / "out"), want);
  const outcome graded_run = run(LOSSLESS_BIN,
                                 {"lossless", "--grade", "out/exercise-2.txt",
                                  "out/exercise-2.answer.txt"},
                                 s.dir);
  EXPECT_EQ(graded_run.status, 0) << graded_run.out;
  EXPECT_NE(graded_run.out.find("\"passed\":true"), std::string::npos)
      << graded_run.out;
  spill(s.dir / "never.txt", "names: 2\nform: 1NF\n");
  const outcome unmet =
      run(LOSSLESS_BIN, {"lossless", "--generate", "never.txt", "none"}, s.dir);
  EXPECT_EQ(unmet.status, 1);
  EXPECT_EQ(unmet.err,
            "ERROR: no exercise 1 meets the spec in 20000 tries; loosen "
            "\"keys\", \"form\", \"decomposition\", \"preserving\" or "
            "\"difficulty\"\n");
  // A run that fails must not leave even the output folder behind.
  EXPECT_FALSE(fs::exists(s.dir / "none"));
}

// A class: a variant per student, and --grade with the folder of variants
// grades each answer against its own, paired by the name up to its first
// dot; an answer with no variant is a line of its own.
TEST(Generate, EachAnswerIsGradedAgainstItsOwnVariant) {
  const scratch s;
  // With students given, the files are named after them instead of being numbered exercises.
  spill(s.dir / "spec.txt",
        "names: 5\ntarget: 3NF\nform: 2NF\nstudents: ann, bob\n");
  ASSERT_EQ(
      run(LOSSLESS_BIN, {"lossless", "--generate", "spec.txt", "class"}, s.dir)
          .status,
      0);
  fs::create_directory(s.dir / "answers");
  // The copy is named ann.txt so that the part before its first dot leads to Ann's variant.
  fs::copy_file(s.dir / "class" / "ann.answer.txt",
                s.dir / "answers" / "ann.txt");
  // Bob hands in Ann's answer: right for her exercise, not for his.
  fs::copy_file(s.dir / "class" / "ann.answer.txt",
                s.dir / "answers" / "bob.txt");
  // cy is not among the spec's students, so the class folder has no variant for this answer.
  spill(s.dir / "answers" / "cy.txt", "A,B\n");
  const outcome r = run(LOSSLESS_BIN,
                        {"lossless", "--grade", "class", "answers/ann.txt",
                         "answers/bob.txt", "answers/cy.txt"},
                        s.dir);
  // One failed answer and one without a variant set the status for the run, yet each answer still
  // gets its line.
  EXPECT_EQ(r.status, 2);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < r.out.size();) {
    const std::size_t end = r.out.find('\n', at);
    lines.push_back(r.out.substr(at, end - at));
    at = end + 1;
  }
  // The lines are read by index below, in the order in which the answers were given.
  ASSERT_EQ(lines.size(), 3U) << r.out;
  EXPECT_NE(lines[0].find("\"passed\":true"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("\"passed\":false"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("no variant cy.txt in the assignments' folder"),
            std::string::npos)
      << lines[2];
}

}  // namespace
