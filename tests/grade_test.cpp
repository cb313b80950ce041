// Grading: the fixture folder graded end to end against its golden files,
// single checks on small answers, and every check of an answer held to a
// brute force over all subsets of the names on random exercises.
#include "grade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "explanation.h"
#include "gen.h"
#include "grade_formats.h"
#include "input.h"
#include "json.h"
#include "reference.h"
#include "run.h"
#include "spelling.h"
#include "strict_json.h"
#include "tableau.h"

namespace {

const std::string kBin = LOSSLESS_BIN;
const fs::path kGrading = fs::path(LOSSLESS_DATA) / "grading";

// Builds a full argument vector: the program's own path as argv[0], then the options and file
// names in `head`, then the answers. `head` is taken by value because it is extended in place and
// returned.
std::vector<std::string> command(std::vector<std::string> head,
                                 const std::vector<std::string>& answers) {
  head.insert(head.begin(), kBin);
  head.insert(head.end(), answers.begin(), answers.end());
  return head;
}

TEST(GradeRun, MatchesTheGoldenJsonLinesAndCsv) {
  const scratch s;
  const auto answers = grading_fixture(s);
  const outcome json =
      run(kBin, command({"--grade", "assignment.txt"}, answers), s.dir);
  EXPECT_EQ(json.status, 2);
  EXPECT_EQ(json.out, slurp(kGrading / "expected.jsonl"));
  EXPECT_EQ(json.err, "graded 18 answers: 5 passed every check\n");
  // Same answers, same bytes.
  EXPECT_EQ(
      run(kBin, command({"--grade", "assignment.txt"}, answers), s.dir).out,
      json.out);
  const outcome csv = run(
      kBin,
      command({"--grade", "--csv", "--rubric", "rubric.txt", "assignment.txt"},
              answers),
      s.dir);
  EXPECT_EQ(csv.status, 2);
  EXPECT_EQ(csv.out, slurp(kGrading / "expected.csv"));
}

TEST(GradeRun, EveryLineIsOneStrictJsonObjectWithItsChecks) {
  const scratch s;
  const auto answers = grading_fixture(s);
  const outcome r =
      run(kBin, command({"--grade", "assignment.txt"}, answers), s.dir);
  std::size_t lines = 0;
  for (std::size_t at = 0; at < r.out.size(); ++lines) {
    const std::size_t end = r.out.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const json_read line = read_json(r.out.substr(at, end - at));
    ASSERT_TRUE(line.value) << line.error;
    EXPECT_EQ(line.value->find("file")->text, answers[lines]);
    const json_value* checks = line.value->find("checks");
    ASSERT_NE(checks, nullptr);
    for (const json_value& c : checks->elements) {
      EXPECT_NE(c.find("name"), nullptr);
      EXPECT_NE(c.find("ok"), nullptr);
      EXPECT_FALSE(c.find("reason")->text.empty());
    }
    EXPECT_NE(line.value->find("score"), nullptr);
    at = end + 1;
  }
  EXPECT_EQ(lines, answers.size());
}

TEST(GradeRun, StatusesAndErrors) {
  const scratch s;
  spill(s.dir / "task.txt", "A,B,C\nA->B\n");
  spill(s.dir / "good.txt", "A,B\nA,C\n");
  spill(s.dir / "bad.txt", "A,B\nB,C\n");
  spill(s.dir / "slip.txt", "A,B,C\nA-B\n");
  spill(s.dir / "rubric.txt", "lossless: many\n");
  struct row {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const row rows[] = {
      {{"--grade", "task.txt", "good.txt"},
       0,
       "graded 1 answer: 1 passed every check\n"},
      {{"--grade", "task.txt", "good.txt", "bad.txt"},
       2,
       "graded 2 answers: 1 passed every check\n"},
      // An answer that cannot be read is a result; the run goes on.
      {{"--grade", "task.txt", "none.txt", "good.txt"},
       2,
       "graded 2 answers: 1 passed every check\n"},
      {{"--grade", "none.txt", "good.txt"},
       1,
       "ERROR: can not read assignment file\n"},
      {{"--grade", "slip.txt", "good.txt"},
       1,
       "WARNING: line 2: \"A-B\" holds no \"->\", so it was read as a "
       "component (a dependency is written \"A->B\")\nERROR: the assignment "
       "has "
       "slips, nothing was graded\n"},
      {{"--grade", "--rubric", "none.txt", "task.txt", "good.txt"},
       1,
       "ERROR: can not read rubric file\n"},
      {{"--grade", "--rubric", "rubric.txt", "task.txt", "good.txt"},
       1,
       "ERROR: rubric file: line 1: \"lossless: many\" is not a check's name, "
       "a colon and a weight (a whole number up to 1000), \"required\", "
       "\"optional\" or \"unscored\", or both\n"},
      {{"--grade", "task.txt"},
       1,
       "ERROR: --grade needs an assignment and at least one answer\n"},
      {{"--csv", "task.txt", "good.txt"},
       1,
       "ERROR: option \"--csv\" goes only with --grade\n"},
  };
  for (const row& r : rows) {
    std::vector<std::string> argv{kBin};
    argv.insert(argv.end(), r.args.begin(), r.args.end());
    SCOPED_TRACE(argv.size());
    const outcome got = run(kBin, argv, s.dir);
    EXPECT_EQ(got.status, r.status);
    EXPECT_EQ(got.err, r.err);
  }
}

// --- Checks on small answers ----------------------------------------------

assignment task(std::string_view text) {
  std::string errors;
  auto a = assignment_of(text, errors);
  EXPECT_TRUE(a) << errors;
  // A fatal gtest assertion can not be used in a function that returns a value, so a bad text
  // records a failure above and the caller goes on with an empty assignment.
  return a ? std::move(*a) : assignment{};
}

// Returns a pointer into `g.checks`, so it is valid only while `g` lives and is unchanged, or null
// when no check has that name. The brute-force tests dereference it without looking, so they may
// only ask for checks that their generated answers always produce.
const check* find(const graded& g, std::string_view name) {
  const auto it = std::find_if(g.checks.begin(), g.checks.end(),
                               [&](const check& c) { return c.name == name; });
  return it == g.checks.end() ? nullptr : &*it;
}

// An answer's explanation leaves out what depends on R and F alone, which
// the assignment holds once for every answer: what grading reads of it, the
// preservation test, the components' analyses and the repair, is the whole
// explanation's, on random answers, lossless and lossy.
TEST(Grade, AnAnswerSharesTheAnalysesOfRWithTheAssignment) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    const model c = read(gen::random(2 + seed % 4, 6, 3 + seed % 5, seed));
    const explanation whole = explained(c);
    const explanation own = explained_components(c);
    ASSERT_TRUE(own.analyses.has_value());
    EXPECT_EQ(own.lossless, whole.lossless);
    EXPECT_EQ(own.preservation, whole.preservation);
    EXPECT_EQ(own.counter.has_value(), whole.counter.has_value());
    const analysis& a = *own.analyses;
    const analysis& b = *whole.analyses;
    ASSERT_EQ(a.parts.size(), b.parts.size());
    for (std::size_t i = 0; i < a.parts.size(); ++i) {
      EXPECT_EQ(a.parts[i].names, b.parts[i].names);
      EXPECT_EQ(a.parts[i].cover, b.parts[i].cover);
      EXPECT_EQ(a.parts[i].keys.keys, b.parts[i].keys.keys);
      EXPECT_EQ(a.parts[i].form, b.parts[i].form);
    }
    EXPECT_EQ(a.fix.names, b.fix.names);
    EXPECT_EQ(a.fix.finished, b.fix.finished);
    // R's own sections are not made for the answer.
    EXPECT_FALSE(a.synthesis().done);
    EXPECT_FALSE(a.bcnf().done);
    EXPECT_FALSE(a.whole.finished);
  }
}

TEST(Grade, ChecksSayWhatIsWrongInAStudentsWords) {
  const assignment a = task("A,B,C,D\nA->B\nB->C\nC,D->A\ntarget: 3NF\n");
  struct row {
    const char* answer;
    const char* name;
    bool ok;
    const char* reason;
  };
  const row rows[] = {
      {"A,b\nB,C\nA,C,D\n", "names", false, "not in R: \"b\" (for \"B\")"},
      {"A,B\nB,C\nC,D\n", "names", true,
       "the components hold every name of R, no other"},
      {"A,B,C\nC,D,X\n", "names", false, "not in R: \"X\""},
      {"A,B\nBC\nA,C,D\n", "names", false,
       "not in R: \"BC\" (for \"B,C\": names are parted by commas)"},
      {"A,B\nC,D\n", "lossless", false,
       "not lossless: a relation of 2 rows satisfies F and its components join "
       "to more; adding the component A,C,D would make it lossless"},
      {"A,B\nB,C\nA,C,D\n", "preservation", true,
       "every dependency of F is preserved"},
      {"A,B\nA,C\nA,D\n", "preservation", false, "not preserved: B->C; C,D->A"},
      {"A,B,C\nA,D\n", "normal forms", false,
       "B->C breaks 3NF in A,B,C: B is not a superkey of A,B,C and C is not "
       "prime"},
      {"A,B\nA,B\nA\n", "components", false,
       "A,B is repeated (line 2); A is inside A,B"},
      // Repeats in any order of names; each set inside the first set of
      // the rows that holds it, whichever of its names is rarest.
      {"A,B\nC,D\nB,A\nA,C,D\nC\n", "components", false,
       "A,B is repeated (line 3); C,D is inside A,C,D; C is inside C,D"},
      {"A,B,C,D\nA,B,C\nB,C\nD,B\n", "components", false,
       "A,B,C is inside A,B,C,D; B,C is inside A,B,C,D; B,D is inside A,B,C,D"},
      {"A,B\nB,C\nA,C,D\nA->B\nB->C\nC,D->A\n", "dependencies", true,
       "your dependencies are equivalent to F"},
      {"A,B\nB,C\nA,C,D\nA->B,C\nC,D->A\n", "dependencies", false,
       "yours do not imply B->C of F"},
      {"A,B\nB,C\nA,C,D\nA->B\nB->C\nD->A\n", "dependencies", false,
       "F does not imply your D->A"},
      {"# answer\nA,B\nB,C\nA,C,D\n", "warnings", false,
       "line 1: \"# answer\" was read as text, not as a component, and was "
       "left out"},
      {"A,B\nB,C\nA,C,D\nkeys: C,D; A,D; B,D\n", "keys", true, "right"},
      {"A,B\nB,C\nA,C,D\nkeys: A,C,D\n", "keys", false,
       "line 4: A,C,D is a superkey but not minimal; line 4: the key A,D is "
       "missing; line 4: the key B,D is missing; and 1 more"},
      {"A,B\nB,C\nA,C,D\nkeys A,C,D: A,D; C,D\n", "keys", true, "right"},
      {"A,B\nB,C\nA,C,D\nkeys A,C: A\n", "keys", false,
       "line 4: \"A,C\" is not a component of the answer"},
      {"A,B\nB,C\nA,C,D\ncover: B->C; A->B; D,C->A\n", "cover", true, "right"},
      {"A,B\nB,C\nA,C,D\ncover: A->B; B->C; A->C; C,D->A\n", "cover", false,
       "line 4: A->C follows from the rest of the cover"},
      {"A,B\nB,C\nA,C,D\ncover: A->B; B->C; B,C,D->A\n", "cover", false,
       "line 4: C is not needed in B,C,D->A; line 4: the cover does not "
       "imply C,D->A"},
      {"A,B,C\nA,D\nnf A,B,C: 2NF because B->C\n", "claims", true, "right"},
      {"A,B,C\nA,D\nnf A,B,C: 3NF\n", "claims", false,
       "line 3: A,B,C is in 2NF, not 3NF"},
      {"A,B,C\nA,D\nnf A,B,C: 2NF because A->C\n", "claims", false,
       "line 3: A->C does not break 3NF in A,B,C: A is a superkey of A,B,C"},
      {"A,B\nnf: 3NF because B->C\n", "claims", true, "right"},
      {"A,B\nnf: 3NF because A,B->B\n", "claims", false,
       "line 2: A,B->B does not break BCNF in A,B,C,D: it is trivial"},
      // A right side that overlaps the left still breaks by its new names.
      {"A,B,C\nA,D\nnf A,B,C: 2NF because B->B,C\n", "claims", true, "right"},
      // An empty item between two semicolons is a slip, not an empty cover;
      // nothing after the colon is the empty cover, which misses F.
      {"A,B\nB,C\nA,C,D\ncover: B->C;; A->B; C,D->A\n", "cover", false,
       "line 4: \"\" is not a dependency"},
      {"A,B\nB,C\nA,C,D\ncover:\n", "cover", false,
       "line 4: the cover does not imply A->B"},
      // A title parted by a tab is text as one parted by a blank is.
      {"Exercise\t3\nA,B\nB,C\nA,C,D\n", "warnings", false,
       "line 1: \"Exercise\\x093\" was read as text, not as a component, and "
       "was left out"},
      {"Exercise\t3\nA,B\nB,C\nA,C,D\n", "names", true,
       "the components hold every name of R, no other"},
      // "AB for A,B" only when every letter is a name of R.
      {"A,B\nBX\nA,C,D\n", "names", false, "not in R: \"BX\""},
      // A key claimed for a component must lie in it, whatever its closure.
      {"A,B\nB,C\nA,C,D\nkeys A,B: A,C\n", "keys", false,
       "line 4: A,C is not a key: its closure is not A,B; line 4: the key A "
       "is missing"},
      // Only the assignment sets the target: in an answer the line is text.
      {"A,B\nB,C\nA,C,D\ntarget: BCNF\n", "warnings", false,
       "line 4: \"target: BCNF\" was read as text, not as a component, and "
       "was left out"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.answer);
    const graded g = grade(a, "answer.txt", r.answer);
    const check* c = find(g, r.name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ok, r.ok);
    EXPECT_EQ(c->reason, r.reason);
  }
}

// Checks that need an exercise of their own: a claim whose cited dependency
// gives only prime names beyond a non-prime one it repeats, and names longer
// than a letter, for which "AB" is no shorthand.
TEST(Grade, ChecksOnOtherExercises) {
  struct row {
    const char* assignment;
    const char* answer;
    const char* name;
    bool ok;
    const char* reason;
  };
  const row rows[] = {
      // Keys A,B and B,C: D is not prime, and C,D->A,D gives only A.
      {"A,B,C,D\nA,B->C\nC->A\nB->D\n", "nf: 1NF because C,D->D,A\n", "claims",
       false,
       "line 1: C,D->A,D does not break 2NF in A,B,C,D: every name it gives "
       "is prime"},
      {"A,B,C,D\nA,B->C\nC->A\nB->D\n", "nf: 1NF because B->B,D\n", "claims",
       true, "right"},
      {"A,B,Cx\nA->B\n", "AB\nCx\n", "names", false,
       "missing \"A\", \"B\"; not in R: \"AB\""},
      {"A,B,C\nA->B\n", "AB\nC\n", "names", false,
       "missing \"A\", \"B\"; not in R: \"AB\" (for \"A,B\": names are parted "
       "by commas)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.assignment) + "|" + r.answer);
    const graded g = grade(task(r.assignment), "answer.txt", r.answer);
    const check* c = find(g, r.name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ok, r.ok);
    EXPECT_EQ(c->reason, r.reason);
  }
}

// A file's name is the one free text of a CSV line: quoted when it holds a
// comma, a quote or a line break, its quotes doubled; a tab needs no quotes.
TEST(Grade, CsvQuotesAFileNameOnlyWhenItMust) {
  const std::pair<const char*, const char*> rows[] = {
      {"plain.txt", "plain.txt"},
      {"a,b.txt", "\"a,b.txt\""},
      {"say \"hi\".txt", "\"say \"\"hi\"\".txt\""},
      {"tab\there.txt", "tab\there.txt"},
      {"a\tb,\"c\"", "\"a\tb,\"\"c\"\"\""},
      {"cr\r.txt", "\"cr\r.txt\""},
      {"nl\n.txt", "\"nl\n.txt\""},
  };
  const assignment a = task("A->B\n");
  for (const auto& [file, cell] : rows) {
    SCOPED_TRACE(file);
    EXPECT_EQ(csv_line(unreadable(a, file, "gone", rubric{})),
              std::string(cell) + ",0,7,0,0,0,0,0,0,,0,,,\n");
  }
}

// The same through the program: answers named with a comma, a quote and a
// tab, graded as CSV.
TEST(GradeRun, CsvQuotesFileNamesThatNeedIt) {
  const scratch s;
  spill(s.dir / "task.txt", "A,B,C\nA->B\n");
  const std::string names[] = {"a,b.txt", "say \"hi\".txt", "tab\there.txt"};
  for (const std::string& n : names) {
    spill(s.dir / n, "A,B\nA,C\n");
  }
  const outcome r =
      run(kBin,
          {kBin, "--grade", "--csv", "task.txt", names[0], names[1], names[2]},
          s.dir);
  EXPECT_EQ(r.status, 0);
  const std::string row = ",7,7,1,1,1,1,1,1,,1,,,\n";
  // A control byte is written as the console shows it, which reads back to
  // the name's bytes.
  EXPECT_EQ(r.out, csv_header() + "\"a,b.txt\"" + row +
                       "\"say \"\"hi\"\".txt\"" + row + "tab\\x09here.txt" +
                       row);
}

TEST(Grade, AssignmentSlipsAreErrors) {
  const char* const wrong[] = {
      "A,B\nA-B\n",           // a dependency without its arrow
      "A->B\ntarget: 4NF\n",  // no such target
      "A->B\nkeys: A\n",      // a reason in the assignment
      "",                     // no name at all
  };
  for (const char* text : wrong) {
    SCOPED_TRACE(text);
    std::string errors;
    EXPECT_FALSE(assignment_of(text, errors));
    EXPECT_FALSE(errors.empty());
  }
  // Without a reference decomposition, no name is in a component: no slip.
  std::string errors;
  EXPECT_TRUE(assignment_of("A->B\nB->C\n", errors)) << errors;
}

TEST(Grade, RubricWeighsChecksByName) {
  std::string error;
  const auto r = rubric_of("lossless: 3\n\nnames:0\n", error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->weight("lossless"), 3U);
  EXPECT_EQ(r->weight("names"), 0U);
  EXPECT_EQ(r->weight("cover"), 1U);
  const assignment a = task("A->B\n");
  const graded g = grade(a, "x", "A\nB\n", *r);  // lossy, names fine
  EXPECT_EQ(g.out_of, 3U + 0U + 5U);
  EXPECT_EQ(g.score, g.out_of - 3U - 1U);  // lossless and preservation fail
  for (const char* bad :
       {"lossles: 3\n", "lossless 3\n", "lossless: -1\n", "lossless: 3x\n"}) {
    EXPECT_FALSE(rubric_of(bad, error)) << bad;
  }
  // An answer that cannot be read has the same maximum, and every check
  // that counts fails.
  EXPECT_EQ(
      json_line(unreadable(task("A,B\nA->B\n"), "a\"b", "gone", *r)),
      "{\"file\":\"a\\\"b\",\"checks\":[{\"name\":\"read\",\"ok\":false,"
      "\"reason\":\"gone\",\"points\":0,\"max_points\":1},{\"name\":"
      "\"names\",\"ok\":false,\"reason\":\"not graded\",\"points\":0,"
      "\"max_points\":0},{\"name\":\"lossless\",\"ok\":false,\"reason\":"
      "\"not graded\",\"points\":0,\"max_points\":3},{\"name\":"
      "\"preservation\",\"ok\":false,\"reason\":\"not graded\",\"points\":"
      "0,\"max_points\":1},{\"name\":\"normal forms\",\"ok\":false,"
      "\"reason\":\"not graded\",\"points\":0,\"max_points\":1},{\"name\":"
      "\"components\",\"ok\":false,\"reason\":\"not graded\",\"points\":0,"
      "\"max_points\":1},{\"name\":\"warnings\",\"ok\":false,\"reason\":"
      "\"not graded\",\"points\":0,\"max_points\":1}],\"score\":0,"
      "\"out_of\":8,\"passed\":false,\"max_score\":8,\"gradable\":false}"
      "\n");
}

// --- Fair scores, answers read as meant -----------------------------------

rubric rubric_from(std::string_view text) {
  std::string error;
  auto r = rubric_of(text, error);
  EXPECT_TRUE(r) << error;
  return r ? std::move(*r) : rubric{};
}

// Two students with the same right answer in different notation get the
// same score but for the warnings check: every other check the same, to the
// points, and the warnings check names the slip.
TEST(Grade, SlipsOfNotationCostOnlyTheWarningsCheck) {
  const assignment a = task("A,B,C,D,E\nA->B\nB->C\nA,D->E\ntarget: 3NF\n");
  const rubric r = rubric_from(
      "keys: required\ncover: required\nnf: required 2\ndependencies: "
      "required\n");
  const std::string reasons =
      "keys: A,D\ncover: A->B; B->C; A,D->E\nnf A,B: BCNF\n";
  const std::string deps = "A->B\nB->C\nA,D->E\n";
  const graded plain =
      grade(a, "plain", "A,B\nB,C\nA,D,E\n" + deps + reasons, r);
  ASSERT_TRUE(plain.passed());
  EXPECT_EQ(plain.score, 12.0);
  EXPECT_EQ(plain.max_score, 12U);
  struct row {
    std::string answer;
    const char* said;  // in the warnings check's reason
  };
  const row rows[] = {
      {"R1: A,B\nR2: B,C\nR3: A,D,E\n" + deps + reasons,
       "\"R1: A,B\" was graded as \"A,B\" (a label before the names)"},
      {"R1(A,B)\nR2(B,C)\nR3(A,D,E)\n" + deps + reasons,
       "\"R1(A,B)\" was graded as \"A,B\" (a label before the names)"},
      {"R1 = {A, B}\nR2 = {B, C}\nR3 = {A, D, E}\n" + deps + reasons,
       "\"R1 = {A, B}\" was graded as \"A, B\" (a label before the names, "
       "braces or brackets around names)"},
      {"{A,B}\n{B,C}\n{A,D,E}\n" + deps + reasons,
       "(braces or brackets around names)"},
      // R written above its decomposition is R, not a component that would
      // make any decomposition lossless.
      {"R(A,B,C,D,E)\nR1(A,B)\nR2(B,C)\nR3(A,D,E)\n" + deps + reasons,
       "\"R(A,B,C,D,E)\" names R itself, not a component, and was left out"},
      {"R = {A, B, C, D, E}\nA,B\nB,C\nA,D,E\n" + deps + reasons,
       "names R itself"},
      {"A;B\nB;C\nA;D;E\n" + deps + reasons,
       "\"A;B\" was graded as \"A,B\" (\";\" for \",\" between names)"},
      {"A,B.\nB,C\nA,D,E  # the key's part\n" + deps + reasons,
       "(a mark at the end)"},
      {"A,B\nB,C\nA,D,E\n" + deps +
           "Keys: A,D\nCover: A->B; B->C; A,D->E\nNF A,B: BCNF\n",
       "\"Keys:\" was graded as \"keys:\", the reserved word"},
      {"A,B\nB,C\nA,D,E\n" + deps +
           "key: A,D\ncover: A->B; B->C; A,D->E\nnf A,B: BCNF\n",
       "\"key:\" was graded as \"keys:\""},
      {"Solution\nA,B\nB,C\nA,D,E\n" + deps + reasons,
       "\"Solution\" was read as a heading and left out"},
      {"Answer:\nA,B\nB,C\nA,D,E\n" + deps + reasons,
       "\"Answer:\" was read as"},
      {"Q2\nA,B\nB,C\nA,D,E\n" + deps + reasons,
       "\"Q2\" was read as a heading"},
      {"2.\nA,B\nB,C\nA,D,E\n" + deps + reasons,
       "\"2.\" was read as a heading"},
      {"a)\nA,B\nB,C\nA,D,E\n" + deps + reasons,
       "\"a)\" was read as a heading"},
      {"A,B\nB,C\nA,D,E\nA \xE2\x86\x92 B\nB\xE2\x86\x92"
       "C\nA,D \xE2\x86\x92 E\n" +
           reasons,
       "was graded as \"A->B\" (another arrow for \"->\")"},
      {"A,B\nB,C\nA,D,E\nA->B, B->C\nA,D->E\n" + reasons,
       "\"A->B, B->C\" was graded as \"A->B\" and \"B->C\" (several "
       "dependencies on one line)"},
      {"A,B\nB,C\nA,D,E\n" + deps +
           "keys: A,D\ncover: A\xE2\x86\x92"
           "B; B\xE2\x86\x92"
           "C; A,D\xE2\x86\x92"
           "E\nnf A,B: BCNF\n",
       "(another arrow for \"->\")"},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.answer);
    const graded g = grade(a, "slip", w.answer, r);
    ASSERT_EQ(g.checks.size(), plain.checks.size());
    for (std::size_t k = 0; k < g.checks.size(); ++k) {
      const check& c = g.checks[k];
      SCOPED_TRACE(c.name + ": " + c.reason);
      ASSERT_EQ(c.name, plain.checks[k].name);
      if (c.name == "warnings") {
        EXPECT_FALSE(c.ok);
        EXPECT_NE(c.reason.find(w.said), std::string::npos);
      } else {
        EXPECT_EQ(c.ok, plain.checks[k].ok);
        EXPECT_EQ(c.points, plain.checks[k].points);
      }
    }
    EXPECT_EQ(g.score, plain.score - 1);
    EXPECT_EQ(g.max_score, plain.max_score);
  }
}

// The maximum is the assignment's and the rubric's: the same for an answer
// with no reasons, one with wrong reasons, an empty file and a missing one.
TEST(Grade, TheMaximumIsTheSameForEveryAnswer) {
  const assignment a = task("A,B,C,D\nA->B\nB->C\nC,D->A\n");
  const rubric r = rubric_from("keys: required 2\nlossless: 3\n");
  const std::size_t most = max_score(a, r);
  EXPECT_EQ(most, 1U + 1 + 3 + 1 + 1 + 1 + 1 + 2);
  struct row {
    const char* answer;
    double score;
    bool gradable;
  };
  const row rows[] = {
      {"A,B\nB,C\nA,C,D\nkeys: A,D; B,D; C,D\n", 11, true},
      {"A,B\nB,C\nA,C,D\n", 9, true},  // the keys asked for, not given
      // One key of three: a third of the keys' points, rounded down.
      {"A,B\nB,C\nA,C,D\nkeys: A,D\n", 9.66, true},
      // Two right and one wrong claim: two parts of four.
      {"A,B\nB,C\nA,C,D\nkeys: A,D; B,D; A\n", 10, true},
      // Dependencies alone: no component, and no check passes on nothing.
      {"A->B\n", 1, true},
      {"", 0, false},
      {" \t\n\n  \r\n", 0, false},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.answer);
    const graded g = grade(a, "x", w.answer, r);
    EXPECT_EQ(g.max_score, most);
    EXPECT_EQ(g.out_of, most);
    EXPECT_DOUBLE_EQ(g.score, w.score);
    EXPECT_EQ(g.gradable, w.gradable);
    double sum = 0;
    std::size_t max_sum = 0;
    for (const check& c : g.checks) {
      EXPECT_LE(c.points, static_cast<double>(c.max_points));
      EXPECT_TRUE(c.ok || c.points < static_cast<double>(c.max_points) ||
                  c.max_points == 0)
          << c.name;
      sum += c.points;
      max_sum += c.max_points;
    }
    EXPECT_DOUBLE_EQ(sum, g.score);
    EXPECT_EQ(max_sum, most);
  }
  // The only check left for dependencies alone is "read": each check that
  // has nothing to look at fails.
  const graded only = grade(a, "x", "A->B\n", r);
  for (const char* name :
       {"names", "lossless", "preservation", "normal forms", "components"}) {
    EXPECT_FALSE(find(only, name)->ok) << name;
  }
  const graded unread = unreadable(a, "gone.txt", "can not read the file", r);
  EXPECT_EQ(unread.max_score, most);
  EXPECT_FALSE(unread.gradable);
  EXPECT_FALSE(unread.passed());
}

// Empty, blank and binary files are not gradable, score 0 and say why.
TEST(Grade, EmptyBlankAndBinaryFilesAreNotGradable) {
  const assignment a = task("A,B,C\nA->B\n");
  const std::pair<std::string_view, const char*> rows[] = {
      {"", "not gradable: the file is empty"},
      {"\n\n \t \r\n", "not gradable: the file holds only blanks"},
      {std::string_view("A\0,\0B\0\n\0", 8),
       "not gradable: the file holds NUL bytes, so it is not text"},
  };
  for (const auto& [text, why] : rows) {
    SCOPED_TRACE(why);
    const graded g = grade(a, "x", text);
    EXPECT_FALSE(g.gradable);
    EXPECT_FALSE(g.passed());
    EXPECT_EQ(g.score, 0);
    EXPECT_EQ(g.max_score, 7U);
    EXPECT_EQ(find(g, "read")->reason, why);
    EXPECT_TRUE(std::none_of(g.checks.begin(), g.checks.end(),
                             [](const check& c) { return c.ok; }));
  }
}

// A right BCNF answer that loses a dependency passes under a BCNF target:
// preservation is reported, worth nothing. Under 3NF it counts, and a
// rubric can make it count under BCNF too.
TEST(Grade, TheTargetDecidesWhetherPreservationCounts) {
  const std::string f = "A,B,C\nA,B->C\nC->A\n";
  const std::string answer = "A,C\nB,C\n";
  const graded bcnf = grade(task(f + "target: BCNF\n"), "x", answer);
  EXPECT_TRUE(bcnf.passed());
  EXPECT_FALSE(find(bcnf, "preservation")->ok);
  EXPECT_EQ(find(bcnf, "preservation")->reason, "not preserved: A,B->C");
  EXPECT_EQ(find(bcnf, "preservation")->max_points, 0U);
  EXPECT_EQ(bcnf.score, 6.0);
  const graded third = grade(task(f + "target: 3NF\n"), "x", answer);
  EXPECT_FALSE(third.passed());
  EXPECT_EQ(find(third, "preservation")->max_points, 1U);
  // A,B,C is in 3NF, not BCNF: right for 3NF, short of BCNF.
  EXPECT_TRUE(grade(task(f + "target: 3NF\n"), "x", "A,B,C\n").passed());
  EXPECT_FALSE(grade(task(f + "target: BCNF\n"), "x", "A,B,C\n").passed());
  for (const char* rule : {"preservation: required\n", "preservation: 2\n"}) {
    const graded asked =
        grade(task(f + "target: BCNF\n"), "x", answer, rubric_from(rule));
    EXPECT_FALSE(asked.passed()) << rule;
  }
  const graded left_out = grade(task(f + "target: 3NF\n"), "x", answer,
                                rubric_from("preservation: unscored\n"));
  EXPECT_TRUE(left_out.passed());
  EXPECT_EQ(find(left_out, "preservation"), nullptr);
}

// An answer short of names of R is not lossless for R, says which names,
// and names a component that repairs it over R.
TEST(Grade, AnAnswerShortOfNamesIsNotLosslessForR) {
  const assignment a = task("A,B,C,D,E\nA->B\nB->C\nA,D->E\n");
  const graded g = grade(a, "x", "A,B\nB,C\n");
  EXPECT_EQ(find(g, "names")->reason, "missing \"D\", \"E\"");
  EXPECT_EQ(find(g, "lossless")->reason,
            "not lossless for R: no component holds \"D\", \"E\"; adding the "
            "component A,D,E would make it lossless");
  // R's own line above a lossy decomposition does not make it lossless; a
  // plain line of every name is a component, as written.
  EXPECT_FALSE(
      find(grade(a, "x", "R(A,B,C,D,E)\nA,B\nB,C\nD,E\n"), "lossless")->ok);
  EXPECT_TRUE(
      find(grade(a, "x", "A,B,C,D,E\nA,B\nB,C\nD,E\n"), "lossless")->ok);
  // Lossless over the names it holds, yet not for R.
  const graded over_union = grade(a, "x", "A,B\nA,C\n");
  EXPECT_FALSE(find(over_union, "lossless")->ok);
}

// Near misses named in reasons, and every reason of bounded length.
TEST(Grade, ReasonsNameNearMissesAndStayShort) {
  const assignment a = task(
      "StudentID,Course,Teacher\nStudentID,Course->Teacher\nTeacher->"
      "Course\n");
  EXPECT_EQ(find(grade(a, "x",
                       "StudentID,Course,Teacher\nnf: 3NF because "
                       "teacher->course\n"),
                 "claims")
                ->reason,
            "line 2: \"teacher\" is no name of the exercise (for \"Teacher\"); "
            "\"course\" is no name of the exercise (for \"Course\")");
  EXPECT_EQ(find(grade(a, "x", "Student ID,Course,Teacher\n"), "names")->reason,
            "missing \"StudentID\"; not in R: \"Student ID\" (for "
            "\"StudentID\")");
  std::string huge;
  for (int k = 0; k < 20000; ++k) {
    huge += 'X';
    huge += std::to_string(k);
    huge += ',';
  }
  const graded g = grade(a, "x", huge + "Course\nkeys: " + huge + "\n");
  for (const check& c : g.checks) {
    EXPECT_LE(c.reason.size(), 400U) << c.name;
  }
}

TEST(Grade, RubricWaysOfCountingAndBoundedWeights) {
  std::string error;
  const rubric r = rubric_from(
      "keys: required\t2\ncover: optional\nnf: unscored\nlossless: 1000\n");
  EXPECT_EQ(r.weight("keys"), 2U);
  EXPECT_EQ(r.how("keys", std::nullopt), counting::required);
  EXPECT_EQ(r.how("cover", std::nullopt), counting::optional);
  EXPECT_EQ(r.how("claims", std::nullopt), counting::unscored);
  EXPECT_EQ(r.how("names", std::nullopt), counting::required);
  EXPECT_EQ(r.weight("lossless"), 1000U);
  for (const char* bad :
       {"lossless: 18446744073709551615\n", "lossless: 18446744073709551616\n",
        "lossless: 1001\n", "keys: required required\n", "keys: 1 2\n",
        "keys: sometimes\n", "keys:\n"}) {
    EXPECT_FALSE(rubric_of(bad, error)) << bad;
  }
  // An unscored reason is set aside, never read as a component.
  const assignment a = task("A,B,C\nA->B\n");
  const graded g = grade(a, "x", "A,B\nA,C\nnf: 3NF\n", r);
  EXPECT_EQ(find(g, "claims"), nullptr);
  EXPECT_TRUE(find(g, "names")->ok);
}

// The line as meant, as the plain reader's warnings suggest it: grading
// reads answers through it.
TEST(Grade, MeantLineUndoesWhatTheWarningsName) {
  const model r = read("A,B,C,D\nC,D->B\n");
  const std::pair<const char*, const char*> rows[] = {
      {"A,B", "A,B"},          {"  A, B  ", "A, B"},
      {"R1: A,B", "A,B"},      {"R1(A,B,C)", "A,B,C"},
      {"R2 = {A, B}", "A, B"}, {"[A,B]", "A,B"},
      {"A;B;C", "A,B,C"},      {"A,B.", "A,B"},
      {"A,B  # first", "A,B"}, {"A \xE2\x86\x92 B", "A->B"},
      {"C,D => B", "C,D->B"},  {"A->B, B->C", "A->B\nB->C"},
      {"{A}->{B}", "A->B"},    {"C D->B", "C,D->B"},
      {"FD1: A->B", "A->B"},   {"R1:", ""},
  };
  for (const auto& [line, meant] : rows) {
    EXPECT_EQ(meant_line(line, r), meant) << line;
  }
}

// --- The brute force ------------------------------------------------------

// Sets of up to 8 names as bits; names are the letters A, B, ...
using set = std::uint32_t;

struct fd {
  set lhs, rhs;
};

// Repeats passes over `f` until one adds nothing. The second half of the test below matters for
// termination: a dependency whose right side is already held must not count as growth. With B->C
// listed before A->B, starting from A, the first pass adds B, the second adds C and the third ends
// the loop.
set closure_of(set s, const std::vector<fd>& f) {
  for (bool grew = true; grew;) {
    grew = false;
    for (const fd& d : f) {
      if ((d.lhs & ~s) == 0 && (d.rhs & ~s) != 0) {
        s |= d.rhs;
        grew = true;
      }
    }
  }
  return s;
}

// Whether `a` is a subset of `b`. Equal sets count, and the empty set is inside every set.
bool sub(set a, set b) {
  return (a & ~b) == 0;
}

// Writes the names in bit order, so 5 (binary 101) gives "A,C" and the empty set gives an empty
// string. Bits past the eighth would be dropped silently.
std::string text_of(set s) {
  std::string out;
  for (int x = 0; x < 8; ++x) {
    if ((s >> x & 1U) != 0) {
      out += out.empty() ? "" : ",";
      out += static_cast<char>('A' + x);
    }
  }
  return out;
}

std::string text_of(const fd& d) {
  return text_of(d.lhs) + "->" + text_of(d.rhs);
}

// The keys of `r` under `f`: every minimal set whose closure holds `r`.
std::vector<set> keys_of(set r, const std::vector<fd>& f) {
  std::vector<set> keys;
  // Counting upwards meets every proper subset before the set itself, since dropping bits makes
  // the number smaller. Comparing with the keys already found is therefore enough to prove a new
  // one minimal. The result is never empty, because `r` determines itself.
  for (set s = 0; s <= r; ++s) {
    if (sub(s, r) && sub(r, closure_of(s, f)) &&
        std::none_of(keys.begin(), keys.end(),
                     [&](set k) { return sub(k, s); })) {
      keys.push_back(s);
    }
  }
  return keys;
}

// The closure may hold names outside `r`, so this asks for containment and not for equality.
bool superkey(set s, set r, const std::vector<fd>& f) {
  return sub(r, closure_of(s, f));
}

// The normal form of `r` by the definitions, over every subset as a left side.
normal_form form_of(set r, const std::vector<fd>& f) {
  const auto keys = keys_of(r, f);
  set prime = 0;
  for (const set k : keys) {
    prime |= k;
  }
  bool bcnf = true, third = true, second = true;
  for (set s = 0; s <= r; ++s) {
    if (!sub(s, r)) {
      continue;
    }
    // The names of `r` that `s` determines beyond itself. Masking with `r` projects the
    // dependencies onto the component, so one that passes through outside names is still seen.
    const set gives = closure_of(s, f) & r & ~s;
    if (gives == 0 || superkey(s, r, f)) {
      continue;
    }
    // From here on `s` is a non-trivial left side that is no superkey, which alone breaks BCNF.
    // 3NF survives only if everything it gives is prime, and 2NF fails only if `s` is a proper
    // part of a key and gives a non-prime name. For A->B, B->C on A,B,C the key is A; B gives the
    // non-prime C but is not part of a key, so the result is 2NF.
    bcnf = false;
    third = third && sub(gives, prime);
    const bool in_key = std::any_of(keys.begin(), keys.end(),
                                    [&](set k) { return sub(s, k) && s != k; });
    second = second && !(in_key && !sub(gives, prime));
  }
  // Tested from the strongest form down, because a relation in a stronger form also satisfies the
  // weaker ones.
  return bcnf     ? normal_form::boyce_codd
         : third  ? normal_form::third
         : second ? normal_form::second
                  : normal_form::first;
}

bool equivalent(const std::vector<fd>& f, const std::vector<fd>& g) {
  const auto implied = [](const std::vector<fd>& a, const std::vector<fd>& b) {
    return std::all_of(b.begin(), b.end(), [&](const fd& d) {
      return sub(d.rhs, closure_of(d.lhs, a));
    });
  };
  return implied(f, g) && implied(g, f);
}

// Checks the definition directly: `g` is equivalent to `f`, each right side is one name, no
// dependency follows from the others, and no name can be dropped from a left side.
bool minimal_cover(const std::vector<fd>& g, const std::vector<fd>& f) {
  if (!equivalent(f, g)) {
    return false;
  }
  for (std::size_t k = 0; k < g.size(); ++k) {
    if (std::popcount(g[k].rhs) != 1) {
      return false;
    }
    std::vector<fd> rest = g;
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(k));
    if (sub(g[k].rhs, closure_of(g[k].lhs, rest))) {
      return false;
    }
    // `x & -x` is the lowest name left in `x`, and `x &= x - 1` removes it, so each left name is
    // tried once. The closure uses all of `g`: with B->C present, B,C,D->A is not reduced, because
    // B,D already yields C and then A. An empty left side is not considered.
    for (set x = g[k].lhs; x != 0; x &= x - 1) {
      const set less = g[k].lhs & ~(x & -x);
      if (less != 0 && sub(g[k].rhs, closure_of(less, g))) {
        return false;
      }
    }
  }
  return true;
}

// Whether `d` is implied by the projections of F onto the components.
bool preserved(const fd& d, const std::vector<set>& comps,
               const std::vector<fd>& f) {
  // Builds the projections in full: every subset of a component, paired with what it determines
  // inside that component. This is exponential, which is fine for the few names used here. For
  // A->B, B->C and C,D->A with components A,B and A,C and A,D, B gives nothing but itself in any
  // component, so B->C is not preserved.
  std::vector<fd> projected;
  for (const set c : comps) {
    for (set s = 0; s <= c; ++s) {
      if (sub(s, c)) {
        projected.push_back({s, closure_of(s, f) & c});
      }
    }
  }
  return sub(d.rhs, closure_of(d.lhs, projected));
}

// Whether `d` breaks form `next` in `r` (lhs -> rhs implied on r).
bool breaks(const fd& d, set r, const std::vector<fd>& f, normal_form next) {
  // A dependency that leaves the component, or that F does not imply, can not be evidence against
  // the component's form.
  if (!sub(d.lhs | d.rhs, r) || !sub(d.rhs, closure_of(d.lhs, f))) {
    return false;
  }
  // Only the right names missing from the left side count, so a trivial dependency breaks nothing.
  const set gives = d.rhs & ~d.lhs;
  if (gives == 0) {
    return false;
  }
  const auto keys = keys_of(r, f);
  set prime = 0;
  for (const set k : keys) {
    prime |= k;
  }
  const bool sk = superkey(d.lhs, r, f);
  switch (next) {
    case normal_form::boyce_codd:
      return !sk;
    case normal_form::third:
      return !sk && !sub(gives, prime);
    // No superkey test is needed here: a proper part of a minimal key can not be a superkey.
    case normal_form::second:
      return !sub(gives, prime) &&
             std::any_of(keys.begin(), keys.end(),
                         [&](set k) { return sub(d.lhs, k) && d.lhs != k; });
    case normal_form::first:
      break;
  }
  return false;
}

// A minimal cover of `f`: right sides split, left sides reduced, redundant
// dependencies dropped, in that order.
std::vector<fd> a_minimal_cover(const std::vector<fd>& f) {
  std::vector<fd> g;
  for (const fd& d : f) {
    for (set y = d.rhs & ~d.lhs; y != 0; y &= y - 1) {
      g.push_back({d.lhs, y & -y});
    }
  }
  for (fd& d : g) {
    for (set x = d.lhs; x != 0; x &= x - 1) {
      const set less = d.lhs & ~(x & -x);
      if (less != 0 && sub(d.rhs, closure_of(less, g))) {
        d.lhs = less;
      }
    }
  }
  for (std::size_t k = g.size(); k-- > 0;) {
    // Every dependency but the k-th, copied (GCC 12 warns, falsely, of an
    // overflow in erase here).
    std::vector<fd> rest;
    for (std::size_t i = 0; i < g.size(); ++i) {
      if (i != k) {
        rest.push_back(g[i]);
      }
    }
    if (sub(g[k].rhs, closure_of(g[k].lhs, rest))) {
      g = rest;
    }
  }
  return g;
}

// The first dependency on `r` (left side by number, then one right name)
// that breaks `next`, or A->A when none does.
fd a_breach(set r, const std::vector<fd>& f, normal_form next) {
  for (set s = 1; s <= r; ++s) {
    // The subset test sits in the loop condition, so a left side that reaches outside `r` is
    // skipped without trying a right name.
    for (set y = r; y != 0 && sub(s, r); y &= y - 1) {
      if (breaks({s, y & -y}, r, f, next)) {
        return {s, y & -y};
      }
    }
  }
  // A->A is trivial, so `breaks` rejects it for every form.
  return {1, 1};
}

struct exercise {
  int n = 0;
  set all = 0;
  std::vector<fd> f;
};

// Draws again until the set is non-empty, so `within` must not be 0 unless `nonempty` is false;
// otherwise the loop would never end.
set some(std::mt19937& rng, set within, bool nonempty = true) {
  for (;;) {
    const set s = static_cast<set>(rng()) & within;
    if (s != 0 || !nonempty) {
      return s;
    }
  }
}

std::vector<fd> some_fds(std::mt19937& rng, set all, std::size_t most) {
  std::vector<fd> f(1 + rng() % most);
  for (fd& d : f) {
    d.lhs = some(rng, all);
    d.rhs = some(rng, all);
    if (rng() % 2 == 0) {
      // `x & -x` keeps the lowest name only. The set was non-empty, so one name remains.
      d.lhs &= d.lhs & -d.lhs;  // one name on the left, as often written
    }
    if (rng() % 2 == 0) {
      d.rhs &= d.rhs & -d.rhs;
    }
  }
  return f;
}

std::string text_of(const std::vector<fd>& f, std::string_view between) {
  std::string out;
  for (const fd& d : f) {
    // The separator also follows the last dependency, so a caller that wants it only between them
    // must trim the end.
    out += text_of(d);
    out += between;
  }
  return out;
}

const char* form_text(normal_form f) {
  return form_name(f);
}

// How often each check passed and failed over a run: a differential that
// only ever saw one outcome of a check has not tested it.
struct outcomes {
  // Passes are counted in `first` and failures in `second`. Looking up an unknown name creates a
  // pair of zeros, so a check that was never produced fails both expectations below.
  std::map<std::string, std::pair<int, int>> seen;
  void add(const graded& g) {
    for (const check& c : g.checks) {
      ++(c.ok ? seen[c.name].first : seen[c.name].second);
    }
  }
  void expect_both(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      EXPECT_GT(seen[name].first, 0) << name << " never passed";
      EXPECT_GT(seen[name].second, 0) << name << " never failed";
    }
  }
};

TEST(GradeBruteForce, EveryCheckAgreesOnRandomExercises) {
  std::mt19937 rng(28);
  outcomes both;
  int repaired_for_r = 0;
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    exercise x;
    x.n = 3 + static_cast<int>(rng() % 5);  // 3 to 7 names
    x.all = (set{1} << x.n) - 1;
    x.f = some_fds(rng, x.all, 5);
    // Every target, and none.
    const std::uint32_t aim = rng() % 4;
    const std::optional<normal_form> target =
        aim == 0 ? std::nullopt : std::optional(static_cast<normal_form>(aim));
    const bool bcnf =
        aim == static_cast<std::uint32_t>(normal_form::boyce_codd);
    const assignment a = task(
        text_of(x.all) + "\n" + text_of(x.f, "\n") +
        (target ? std::string("target: ") + form_text(*target) + "\n" : ""));
    // The answer: two to four components, now and then a name short.
    std::vector<set> comps(2 + rng() % 3);
    for (set& c : comps) {
      c = some(rng, x.all);
    }
    if (rng() % 3 != 0) {
      comps.back() |= x.all & ~[&] {
        set u = 0;
        for (const set c : comps) {
          u |= c;
        }
        return u;
      }();
    }
    std::string answer;
    for (const set c : comps) {
      answer += text_of(c) + "\n";
    }
    const std::vector<fd> own = some_fds(rng, x.all, 3);
    answer += text_of(own, "\n");
    // Keys of R and of the first component: the true ones, or one changed.
    const auto claim_keys = [&](set r) {
      std::vector<set> k = keys_of(r, x.f);
      if (rng() % 2 == 0) {
        k.back() = some(rng, r);
      }
      return k;
    };
    const std::vector<set> claimed_keys = claim_keys(x.all);
    const std::vector<set> claimed_first = claim_keys(comps.front());
    const auto keys_line = [](const std::vector<set>& keys) {
      std::string line;
      for (std::size_t k = 0; k < keys.size(); ++k) {
        line += (k == 0 ? "" : "; ") + text_of(keys[k]);
      }
      return line + "\n";
    };
    answer += "keys: " + keys_line(claimed_keys);
    answer +=
        "keys " + text_of(comps.front()) + ": " + keys_line(claimed_first);
    const std::vector<fd> cover =
        rng() % 2 == 0 ? some_fds(rng, x.all, 4) : a_minimal_cover(x.f);
    std::string cover_text = text_of(cover, "; ");
    cover_text.resize(cover_text.empty() ? 0 : cover_text.size() - 2);
    answer += "cover: " + cover_text + "\n";
    const set on = comps[rng() % comps.size()];
    const auto claimed_form =
        rng() % 2 == 0 ? form_of(on, x.f) : static_cast<normal_form>(rng() % 4);
    const auto next =
        static_cast<normal_form>(static_cast<int>(claimed_form) + 1);
    const bool cites = claimed_form != normal_form::boyce_codd;
    const fd cited = cites && rng() % 2 == 0 ? a_breach(on, x.f, next)
                                             : fd{some(rng, on), some(rng, on)};
    answer += "nf " + text_of(on) + ": " + form_text(claimed_form);
    answer += cites ? " because " + text_of(cited) + "\n" : "\n";
    SCOPED_TRACE(text_of(x.f, "; ") + "\n" + answer);

    const graded g = grade(a, "answer", answer);
    both.add(g);
    // Names: the components' union is R.
    set u = 0;
    for (const set c : comps) {
      u |= c;
    }
    EXPECT_EQ(find(g, "names")->ok, u == x.all);
    // Lossless: the pass-based chase of the reference engine.
    std::string decomposition;
    for (const set c : comps) {
      decomposition += text_of(c) + "\n";
    }
    // Lossless for R: no name of R left out, and the chase over the
    // components finds a row of R.
    const auto lossless_for_r = [&](const std::string& lines) {
      const model m = read(lines + text_of(x.f, "\n"));
      tab t = build(m);
      chase(t, m);
      return finish(t);
    };
    const check& lossless = *find(g, "lossless");
    EXPECT_EQ(lossless.ok, u == x.all && lossless_for_r(decomposition));
    // The repair it names repairs it over R: it holds every name left out,
    // and the components with it join back to R.
    if (const std::size_t at = lossless.reason.find("adding the component ");
        at != std::string::npos) {
      const std::size_t from = at + 21;
      const std::string fix =
          lossless.reason.substr(from, lossless.reason.find(' ', from) - from);
      set fixed = 0;
      for (const char ch : fix) {
        fixed |= ch == ',' ? 0 : set{1} << (ch - 'A');
      }
      EXPECT_EQ((u | fixed), x.all) << fix;
      EXPECT_TRUE(lossless_for_r(decomposition + fix + "\n")) << fix;
      repaired_for_r += u != x.all ? 1 : 0;
    }
    // Preservation: through the projections of F.
    EXPECT_EQ(find(g, "preservation")->ok,
              std::all_of(x.f.begin(), x.f.end(), [&](const fd& d) {
                return preserved(d, comps, x.f);
              }));
    // The answer's dependencies: equivalent to F or not.
    EXPECT_EQ(find(g, "dependencies")->ok, equivalent(x.f, own));
    // The keys of R and of the component, as sets.
    const auto same_keys = [&](std::vector<set> said, set r) {
      std::vector<set> truth = keys_of(r, x.f);
      std::sort(truth.begin(), truth.end());
      std::sort(said.begin(), said.end());
      said.erase(std::unique(said.begin(), said.end()), said.end());
      return said == truth;
    };
    EXPECT_EQ(find(g, "keys")->ok, same_keys(claimed_keys, x.all) &&
                                       same_keys(claimed_first, comps.front()));
    // The cover: equivalent to F and minimal.
    EXPECT_EQ(find(g, "cover")->ok, minimal_cover(cover, x.f));
    // The claim: the form of the component, and the cited dependency breaks
    // the next.
    const bool right_form = form_of(on, x.f) == claimed_form;
    EXPECT_EQ(find(g, "claims")->ok,
              right_form && (!cites || breaks(cited, on, x.f, next)));
    // The target: every component in it, by the definitions; preservation
    // counts unless the target is BCNF; the answer passes when every check
    // that counts does.
    EXPECT_EQ(find(g, "normal forms")->ok,
              std::all_of(comps.begin(), comps.end(), [&](set c) {
                return aim == 0 ||
                       form_of(c, x.f) >= static_cast<normal_form>(aim);
              }));
    EXPECT_EQ(find(g, "preservation")->max_points, bcnf ? 0U : 1U);
    const bool counted_ok =
        std::all_of(g.checks.begin(), g.checks.end(),
                    [](const check& c) { return c.ok || c.max_points == 0; });
    EXPECT_EQ(g.passed(), counted_ok);
    EXPECT_EQ(g.max_score, bcnf ? 6U : 7U);
  }
  both.expect_both({"names", "lossless", "preservation", "dependencies", "keys",
                    "cover", "claims"});
  EXPECT_GT(repaired_for_r, 0) << "no answer short of a name was repaired";
}

// Pieces of text one after another.
std::string cat(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (const std::string_view p : pieces) {
    out += p;
  }
  return out;
}

// The same answers written in the notations students use: every check but
// the warnings the same, to the points, on random exercises and targets.
TEST(GradeBruteForce, NotationChangesOnlyTheWarningsCheck) {
  std::mt19937 rng(51);
  int slipped = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const int n = 3 + static_cast<int>(rng() % 5);
    const set all = (set{1} << n) - 1;
    const std::vector<fd> f = some_fds(rng, all, 4);
    const auto target = static_cast<normal_form>(1 + rng() % 3);
    const assignment a = task(text_of(all) + "\n" + text_of(f, "\n") +
                              "target: " + form_text(target) + "\n");
    const rubric r = rubric_from("keys: required\nnf: required\n");
    std::vector<set> comps(1 + rng() % 3);
    std::string plain, noted;
    for (std::size_t k = 0; k < comps.size(); ++k) {
      comps[k] = some(rng, all);
      const std::string names = text_of(comps[k]);
      std::string spaced, semis;
      for (const char ch : names) {
        spaced += ch == ',' ? std::string(", ") : std::string(1, ch);
        semis += ch == ',' ? ';' : ch;
      }
      std::string label = std::to_string(k + 1);
      label.insert(0, 1, 'R');
      plain += names + "\n";
      switch (rng() % 5) {
        case 0:
          noted += cat({label, ": ", names, "\n"});
          break;
        case 1:
          noted += cat({label, "(", names, ")\n"});
          break;
        case 2:
          noted += cat({label, " = {", spaced, "}\n"});
          break;
        case 3:
          noted += names.find(',') != std::string::npos
                       ? cat({semis, "\n"})
                       : cat({"{", names, "}\n"});
          break;
        default:
          noted += cat({"{", spaced, "}\n"});
          break;
      }
    }
    std::string keys;
    for (const set k : keys_of(all, f)) {
      keys += keys.empty() ? "" : "; ";
      keys += text_of(k);
    }
    const std::string claim =
        cat({text_of(comps[0]), ": ", form_text(form_of(comps[0], f)), "\n"});
    const graded g0 =
        grade(a, "plain", cat({plain, "keys: ", keys, "\nnf ", claim}), r);
    const graded g1 = grade(a, "noted",
                            cat({rng() % 2 == 0 ? "Solution\n" : "Q1\n", noted,
                                 "Keys: ", keys, "\nNF ", claim}),
                            r);
    SCOPED_TRACE(cat({plain, "|\n", noted}));
    ASSERT_EQ(g0.checks.size(), g1.checks.size());
    for (std::size_t k = 0; k < g0.checks.size(); ++k) {
      const check& x = g0.checks[k];
      const check& y = g1.checks[k];
      ASSERT_EQ(x.name, y.name);
      if (x.name == "warnings") {
        EXPECT_FALSE(y.ok) << y.reason;
        slipped += x.ok ? 1 : 0;
        continue;
      }
      EXPECT_EQ(x.ok, y.ok) << x.name << ": " << x.reason << " | " << y.reason;
      EXPECT_EQ(x.points, y.points) << x.name;
    }
    EXPECT_EQ(g0.max_score, g1.max_score);
  }
  EXPECT_GT(slipped, 100) << "too few plain answers without a warning";
}

TEST(GradeBruteForce, NormalFormsAgainstTheTargetAgree) {
  std::mt19937 rng(7);
  outcomes both;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const int n = 3 + static_cast<int>(rng() % 5);
    const set all = (set{1} << n) - 1;
    const std::vector<fd> f = some_fds(rng, all, 5);
    const auto target = static_cast<normal_form>(1 + rng() % 3);
    const assignment a = task(text_of(all) + "\n" + text_of(f, "\n") +
                              "target: " + form_text(target) + "\n");
    std::vector<set> comps(1 + rng() % 3);
    std::string answer;
    for (set& c : comps) {
      c = some(rng, all);
      answer += text_of(c) + "\n";
    }
    SCOPED_TRACE(text_of(f, "; ") + "\n" + answer);
    const graded g = grade(a, "answer", answer);
    both.add(g);
    EXPECT_EQ(find(g, "normal forms")->ok,
              std::all_of(comps.begin(), comps.end(),
                          [&](set c) { return form_of(c, f) >= target; }));
    // Partial credit: the share of the distinct components in the target
    // (a repeated one costs the components check, not this one twice).
    std::vector<set> distinct = comps;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()),
                   distinct.end());
    const auto in_target = static_cast<double>(
        std::count_if(distinct.begin(), distinct.end(),
                      [&](set c) { return form_of(c, f) >= target; }));
    const check& forms = *find(g, "normal forms");
    if (!forms.ok) {
      EXPECT_DOUBLE_EQ(
          forms.points,
          std::floor(100 * in_target / static_cast<double>(distinct.size())) /
              100);
    }
    bool repeated = false;
    for (std::size_t i = 0; i < comps.size(); ++i) {
      for (std::size_t j = 0; j < comps.size(); ++j) {
        repeated = repeated || (i != j && sub(comps[i], comps[j]));
      }
    }
    EXPECT_EQ(find(g, "components")->ok, !repeated);
  }
  both.expect_both({"normal forms", "components"});
}

}  // namespace

// An exercise of 40 names and 300 dependencies, where a lossy answer's
// repair may have to chase thousands of candidates: each answer's repair has
// its own bounded work, and says so when it runs out, instead of taking tens
// of milliseconds per answer. A small repair is still found, as before.
TEST(Grade, EachAnswersRepairIsBoundedAndSaysWhenItRanOut) {
  std::mt19937 rng(40);
  const auto name = [](std::size_t i) { return gen::named("N", i); };
  const std::string text = gen::forty_names(rng);
  const assignment a = task(text);
  // Every name held, in pairs: lossy, and no small component repairs it.
  std::string whole;
  for (std::size_t i = 0; i < 40; i += 2) {
    whole += name(i) + "," + name(i + 1) + "\n";
  }
  const graded held = grade(a, "x", whole);
  EXPECT_TRUE(find(held, "names")->ok);
  EXPECT_EQ(find(held, "lossless")->reason,
            "not lossless: a relation of 20 rows satisfies F and its "
            "components join to more; the repair's budget ran out");
  // The answer's repair stopped on its work, a small part of what the
  // explanation of the same decomposition spends on it.
  const repair bounded = answer_explanation(a, whole).analyses->fix;
  const repair full =
      explained_components(read(whole + text.substr(text.find('\n') + 1)))
          .analyses->fix;
  EXPECT_TRUE(bounded.needed && !bounded.finished && bounded.out_of_work);
  EXPECT_FALSE(full.finished);
  EXPECT_LT(bounded.chased * 10, full.chased);
  // Short of names of R: the repair for R runs out on its own bound too.
  std::string short_of;
  for (std::size_t i = 0; i < 20; i += 2) {
    short_of += name(i) + "," + name(i + 1) + "\n";
  }
  EXPECT_EQ(find(grade(a, "x", short_of), "lossless")->reason,
            "not lossless for R: no component holds \"N20\", \"N21\", "
            "\"N22\", \"N23\", \"N24\", \"N25\", \"N26\", \"N27\", "
            "\"N28\", \"N29\", \"N30\", \"N31\"; and 8 more; the "
            "repair's budget ran out");
}

namespace {

// A random exercise over `n` names A0.. and `deps` dependencies of one to
// three names on the left, with a target now and then.
std::string random_exercise(std::mt19937& rng, std::size_t n,
                            std::size_t deps) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    gen::add(text, i, gen::attr(i));
  }
  text += '\n';
  for (std::size_t d = 0; d < deps; ++d) {
    const std::size_t k = 1 + rng() % 3;
    for (std::size_t j = 0; j < k; ++j) {
      gen::add(text, j, gen::attr(rng() % n));
    }
    text += "->" + gen::attr(rng() % n) + '\n';
  }
  constexpr std::string_view kTargets[] = {"", "target: 3NF\n",
                                           "target: BCNF\n", "target: 2NF\n"};
  return text + std::string(kTargets[rng() % 4]);
}

// A random answer to it: two to five components, now and then a name not
// in R or a name left out, its own dependencies (F itself, others, or ones
// with a new name), keys, a cover and claims, some about a component.
std::string random_answer(std::mt19937& rng, std::size_t n,
                          const std::string& f) {
  std::string text;
  std::vector<std::string> comps;
  const std::size_t count = 2 + rng() % 4;
  for (std::size_t c = 0; c < count; ++c) {
    std::string line;
    const std::size_t k = 1 + rng() % 4;
    for (std::size_t j = 0; j < k; ++j) {
      gen::add(line, j, rng() % 12 == 0 ? "Z9" : gen::attr(rng() % n));
    }
    comps.push_back(line);
    text += line + '\n';
  }
  const std::string a = gen::attr(rng() % n);
  const std::string b = gen::attr(rng() % n);
  switch (rng() % 5) {
    case 0:
      text += f;
      break;
    case 1:
      text += a + "->" + b + '\n';
      break;
    case 2:
      text += a + ",Q7->" + b + '\n';
      break;
    default:
      break;
  }
  if (rng() % 3 == 0) {
    text += "keys: " + a + "; " + a + "," + b + '\n';
  }
  if (rng() % 3 == 0) {
    text += "keys " + comps[0] + ": " + a + '\n';
  }
  if (rng() % 3 == 0) {
    text += "cover: " + a + "->" + b + "; " + b + "->" + a + '\n';
  }
  if (rng() % 3 == 0) {
    text += "nf " + comps[rng() % comps.size()] + ": 2NF because " + a + "->" +
            b + '\n';
  }
  return text;
}

}  // namespace

// The pieces of F an assignment shares with its answers change nothing: on
// random exercises and answers (names outside R, names left out, their own
// dependencies, reasons about R and about components), grading with them
// and without them gives the same line, byte for byte, and the same
// explanation's cover and preservation, however many answers came before.
TEST(GradeShared, SharedAndUnsharedGradingAgreeByteForByte) {
  std::mt19937 rng(2027);
  for (int round = 0; round < 40; ++round) {
    const std::size_t n = 4 + rng() % 9;
    const std::string text = random_exercise(rng, n, 2 + rng() % (3 * n));
    const assignment shared = task(text);
    ASSERT_TRUE(shared.shared);
    assignment alone = task(text);
    alone.shared.reset();
    const std::string f = shared.dependencies;
    for (int k = 0; k < 25; ++k) {
      const std::string answer = random_answer(rng, n, f);
      const graded x = grade(shared, "a", answer);
      const graded y = grade(alone, "a", answer);
      ASSERT_EQ(jsonl_row(x, nullptr), jsonl_row(y, nullptr)) << text << "---\n"
                                                              << answer;
      const explanation ex = answer_explanation(shared, answer);
      const explanation ey = answer_explanation(alone, answer);
      ASSERT_EQ(ex.analyses->cover, ey.analyses->cover) << text << answer;
      ASSERT_EQ(ex.preservation, ey.preservation) << text << answer;
      EXPECT_EQ(ex.analyses->cover_work, 0U);
    }
  }
}

// Whatever the order of an answer's columns, the shared cover is the one
// minimal_cover gives its model: F's left sides whose reduction depends on
// which name goes first (A0,A1->A2 with A0->A2 and A1->A2 keeps A1->A2 or
// A0->A2), read after components that put the names in either order.
TEST(GradeShared, TheCoverFollowsEachAnswersOrderOfNames) {
  const assignment a =
      task("A0,A1,A2,A3\nA0,A1->A2\nA0->A3\nA3->A2\nA1->A3\nA2,A3->A0\n");
  for (const std::string answer :
       {"A0,A1\nA2,A3\n", "A1,A3\nA0,A2\n", "A3,A2\nA1,A0\n", "A2\nA1\n",
        "Z9,A3\nA1,A2\n"}) {
    assignment alone = a;
    alone.shared.reset();
    EXPECT_EQ(answer_explanation(a, answer).analyses->cover,
              answer_explanation(alone, answer).analyses->cover)
        << answer;
    EXPECT_EQ(jsonl_row(grade(a, "a", answer), nullptr),
              jsonl_row(grade(alone, "a", answer), nullptr));
  }
}

// The cover of F is worked out once for the assignment, not once per
// answer: over N and 4N answers on one exercise the shared pieces do the
// same work, where an answer graded without them pays the whole cover
// every time (its cover's work, 4 times as much over 4 times the answers).
TEST(GradeShared, FsCoverIsWorkedOutOncePerAssignment) {
  std::string text;
  for (std::size_t i = 0; i < 30; ++i) {
    gen::add(text, i, gen::attr(i));
  }
  text += '\n';
  // A chain over A0..A14, and pairs of A15..A29, which give nothing alone,
  // each giving a name of the chain: no left side reduces, whatever the
  // order of its names, and none is redundant.
  for (std::size_t i = 0; i < 15; ++i) {
    if (i + 1 < 15) {
      text += gen::attr(i) + "->" + gen::attr(i + 1) + '\n';
    }
    text += gen::attr(15 + i) + "," + gen::attr(15 + (i + 1) % 15) + "->" +
            gen::attr(i) + '\n';
  }
  std::mt19937 rng(5);
  std::vector<std::string> answers;
  for (int k = 0; k < 40; ++k) {
    std::string answer;
    for (int c = 0; c < 4; ++c) {
      answer += gen::attr(rng() % 30) + "," + gen::attr(rng() % 30) + "," +
                gen::attr(rng() % 30) + '\n';
    }
    answers.push_back(answer);
  }
  struct spent {
    std::size_t covers, reductions, work, unshared;
  };
  const auto over = [&](std::size_t count) {
    const assignment a = task(text);
    assignment alone = a;
    alone.shared.reset();
    spent s{0, 0, 0, 0};
    for (std::size_t k = 0; k < count; ++k) {
      EXPECT_EQ(jsonl_row(grade(a, "a", answers[k]), nullptr),
                jsonl_row(grade(alone, "a", answers[k]), nullptr));
      s.unshared += answer_explanation(alone, answers[k]).analyses->cover_work;
    }
    s.covers = a.shared->cover.covers();
    s.reductions = a.shared->cover.reductions();
    s.work = a.shared->cover.work();
    return s;
  };
  const spent few = over(10);
  const spent many = over(40);
  // One set of reduced sides, its redundant dependencies found once; each
  // two-name side reduced at most once for each of its two orders.
  EXPECT_EQ(few.covers, 1U);
  EXPECT_EQ(many.covers, 1U);
  EXPECT_LE(many.reductions, 30U);
  EXPECT_LT(many.work, 2 * few.work);
  // Without the shared pieces every answer works the cover out again: 4
  // times the answers, about 4 times the work, where the shared pieces'
  // over 40 answers are less than two answers' own.
  EXPECT_GT(many.unshared, 3 * few.unshared);
  EXPECT_LT(many.work, 2 * few.unshared / 10);
}

// On an exercise of 40 names and 300 dependencies, where many answers' repair
// for R runs out and the small chase tells so with no candidate chased by
// the program's chase, grading with the shared pieces and without
// them still agrees byte for byte: the hints found and the repairs that ran
// out are the same.
TEST(GradeShared, TheRepairForRRunsOutWhereItDidAndFindsWhatItFound) {
  std::mt19937 rng(40);
  const auto name = [](std::size_t i) { return gen::named("N", i); };
  const std::string text = gen::forty_names(rng);
  const assignment shared = task(text + "target: 3NF\n");
  assignment alone = shared;
  alone.shared.reset();
  std::size_t ran_out = 0;
  std::size_t found = 0;
  for (int a = 0; a < 60; ++a) {
    std::string answer;
    const std::size_t comps = 3 + rng() % 4;
    for (std::size_t c = 0; c < comps; ++c) {
      const std::size_t k = 2 + rng() % 5;
      for (std::size_t j = 0; j < k; ++j) {
        gen::add(answer, j, name(rng() % 40));
      }
      answer += '\n';
    }
    const graded x = grade(shared, "a", answer);
    ASSERT_EQ(jsonl_row(x, nullptr),
              jsonl_row(grade(alone, "a", answer), nullptr))
        << answer;
    const std::string& why = find(x, "lossless")->reason;
    ran_out += why.ends_with("the repair's budget ran out") ? 1U : 0U;
    found += why.ends_with("would make it lossless") ? 1U : 0U;
  }
  // Both ways occur, and every one that ran out was told so without a chase.
  EXPECT_GT(ran_out, 10U);
  EXPECT_GT(found, 10U);
  EXPECT_EQ(shared.shared->ran_out_unchased, ran_out);
}

// R of more names than one word of bits holds: the small chase's bits of
// agreement span words, and still agree with the program's chase.
TEST(GradeShared, ManyNamesAgreeWithAndWithoutTheSharedPieces) {
  std::mt19937 rng(70);
  for (const std::size_t n : {63U, 64U, 65U, 130U}) {
    const std::string text = random_exercise(rng, n, 2 * n);
    const assignment shared = task(text);
    assignment alone = shared;
    alone.shared.reset();
    for (int k = 0; k < 12; ++k) {
      std::string answer;
      for (int c = 0; c < 4; ++c) {
        for (std::size_t j = 0; j < 6; ++j) {
          gen::add(answer, j, gen::attr(rng() % n));
        }
        answer += '\n';
      }
      ASSERT_EQ(jsonl_row(grade(shared, "a", answer), nullptr),
                jsonl_row(grade(alone, "a", answer), nullptr))
          << n << "\n"
          << answer;
    }
  }
}

// The small chase of the repair for R against the reference engine's
// pass-based chase: random R (a few names, or more than a word of bits
// holds) and F, an answer's rows, the names no row holds on a row of their
// own, chased once, and candidates made of that row distinguished on more
// names, on a copy; each verdict is the reference's for the same rows.
TEST(GradeSmallChase, EachCandidatesVerdictIsTheReferenceChases) {
  std::mt19937 rng(2027);
  std::size_t lossless = 0;
  std::size_t lossy = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::size_t n = round % 50 == 0 ? 60 + rng() % 15 : 2 + rng() % 10;
    std::string text = random_exercise(rng, n, 1 + rng() % (2 * n));
    text = text.substr(0, text.find("target:"));
    const model r = read(text);
    const std::size_t names = r.names.size();
    ASSERT_EQ(names, n);
    const chase_of_f f(r);
    // The missing names, at least one; the rest spread over 1 to 5 rows,
    // each name of the rest held by some row, as an answer's are.
    std::vector<bool> gone(names);
    names_list missing;
    for (attr x = 0; x < names; ++x) {
      gone[x] = rng() % 3 == 0;
    }
    gone[rng() % names] = true;
    const std::size_t count = 1 + rng() % 5;
    std::vector<names_list> rows(count);
    for (attr x = 0; x < names; ++x) {
      if (gone[x]) {
        missing.push_back(x);
        continue;
      }
      bool held = false;
      for (names_list& row : rows) {
        if (rng() % 3 == 0) {
          row.push_back(x);
          held = true;
        }
      }
      if (!held) {
        rows[rng() % count].push_back(x);
      }
    }
    std::erase_if(rows, [](const names_list& row) { return row.empty(); });
    small_chase answer(f);
    for (const names_list& row : rows) {
      answer.add(row);
    }
    answer.add(missing);
    std::string lines;
    for (const names_list& row : rows) {
      lines += joined_raw(r, row) + "\n";
    }
    const std::string deps = text.substr(text.find('\n') + 1);
    const auto reference = [&](const names_list& last) {
      std::string whole = lines;
      whole += joined_raw(r, last);
      whole += "\n";
      whole += deps;
      const model m = read(whole);
      tab t = build(m);
      chase(t, m);
      return finish(t);
    };
    ASSERT_EQ(answer.lossless(), reference(missing)) << text << lines;
    for (int k = 0; k < 4; ++k) {
      names_list more;
      names_list whole = missing;
      for (attr x = 0; x < names; ++x) {
        if (!gone[x] && rng() % 3 == 0) {
          more.push_back(x);
          whole.push_back(x);
        }
      }
      std::sort(whole.begin(), whole.end());
      small_chase with = answer.fork();
      with.distinguish(rows.size(), more);
      const bool verdict = with.lossless();
      ASSERT_EQ(verdict, reference(whole))
          << text << lines << joined_raw(r, whole) << "\n";
      (verdict ? lossless : lossy) += 1;
      // The copy's work is the answer's and more: the budget only grows.
      EXPECT_GT(with.work(), answer.work());
      // A copy of the copy distinguished on one name more, as the repair
      // goes on from candidates that share all names but the last.
      const attr one = static_cast<attr>(rng() % names);
      if (!gone[one]) {
        small_chase next = with.fork();
        next.distinguish(rows.size(), {&one, 1});
        if (!std::binary_search(whole.begin(), whole.end(), one)) {
          whole.push_back(one);
          std::sort(whole.begin(), whole.end());
        }
        ASSERT_EQ(next.lossless(), reference(whole))
            << text << lines << joined_raw(r, whole) << "\n";
        // A name already distinguished there changes nothing.
        if (with.distinguished(rows.size(), one)) {
          EXPECT_EQ(next.lossless(), verdict);
        }
      }
    }
  }
  // Both verdicts are met often.
  EXPECT_GT(lossless, 1000U);
  EXPECT_GT(lossy, 1000U);
}
