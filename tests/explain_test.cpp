// The pieces of the --explain text; whole explanations are checked end to end
// against tests/data/*.explain.
#include "explain.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "closure.h"
#include "diagnose.h"
#include "engine.h"
#include "gen.h"
#include "input.h"
#include "json.h"
#include "mvd_chase.h"
#include "sentences.h"
#include "spelling.h"
#include "strict_json.h"
#include "support.h"

namespace {

TEST(Spelled, JoinsTheTrimmedNamesAsWritten) {
  const struct {
    std::string_view line, spelled;
  } cases[] = {
      {"P->Q", "P->Q"},
      {" P , Q\t->  R ", "P,Q->R"},
      {"A,B->C,D", "A,B->C,D"},
      {"->R", "\"\"->R"},  // the empty name is shown as ""
      {"P->", "P->\"\""},
      {"P->Q->R", "P->Q"},  // what follows a second arrow is not read
      {"A B,A->C", "A B,A->C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    const model m = problem({c.line});
    ASSERT_EQ(m.deps.size(), 1U);
    EXPECT_EQ(spelled(m, m.deps[0]), c.spelled);
  }
}

std::string shown(const tab& t, const item& x) {
  return notation(x, t.rows.size(), t.attrs.size());
}

TEST(Notation, NumbersRowsAndColumnsFromOne) {
  const model p = problem({"P,Q", "Q,R"});
  const tab t = build(p);
  EXPECT_EQ(shown(t, t.rows[0][0]), "a1");
  EXPECT_EQ(shown(t, t.rows[0][2]), "b13");
  EXPECT_EQ(shown(t, t.rows[1][0]), "b21");
  EXPECT_EQ(shown(t, t.rows[1][2]), "a3");
}

TEST(Notation, ADotPartsRowAndColumnFromTenRowsOrColumnsOn) {
  const model rows =
      problem({"P", "P", "P", "P", "P", "P", "P", "P", "P", "P,Q"});
  const tab tall = build(rows);
  EXPECT_EQ(shown(tall, tall.rows[0][1]), "b1.2");
  EXPECT_EQ(shown(tall, tall.rows[9][1]), "a2");

  const model cols = problem({"A,B,C,D,E,F,G,H,I", "J"});
  const tab wide = build(cols);
  EXPECT_EQ(shown(wide, wide.rows[0][9]), "b1.10");
  EXPECT_EQ(shown(wide, wide.rows[1][0]), "b2.1");

  const model nine = problem({"A,B,C,D,E,F,G,H", "I"});
  const tab narrow = build(nine);
  EXPECT_EQ(shown(narrow, narrow.rows[1][0]), "b21");
}

TEST(Explanation, WithoutComponentsThereIsNoTableauToChase) {
  const model p = problem({"P->Q"});
  EXPECT_EQ(text_of(explained(p)),
            "components: none, so the tableau has no rows.\n"
            "\n"
            "verdict: not lossless.\n"
            "Without rows, no row can become all distinguished.\n"
            "\n"
            "dependency preservation:\n"
            "  P->Q: not preserved: no component holds Q, so nothing can "
            "reach it\n"
            "The dependency is not preserved.\n"
            "\n"
            "schema R, every name the input uses: P,Q\n"
            "keys of R:\n"
            "  P\n"
            "prime names: P\n"
            "normal form of R: BCNF\n"
            "\n"
            "minimal cover of the dependencies:\n"
            "  P->Q\n"
            "\n"
            "3NF synthesis, lossless, as an input file:\n"
            "  P,Q\n"
            "  P->Q\n"
            "It preserves every dependency.\n"
            "\n"
            "BCNF decomposition, lossless, as an input file:\n"
            "  P,Q\n"
            "  P->Q\n"
            "It preserves every dependency.\n"
            "\n"
            // One component of P alone: its row is then all distinguished
            // in the only column a component holds.
            "repair: adding the component P makes the decomposition "
            "lossless;\n"
            "no component of fewer names does.\n");
}

// The line under the initial tableau names symbols the tableau holds: b21
// when row 2 lacks column 1, else the first own symbol row by row, none when
// every row holds every column, and no line at all without rows; also when
// the tableau is too big to show, and in the notation the tableau uses.
TEST(Legend, NamesOnlySymbolsTheInitialTableauHolds) {
  const std::string a1 = "a1 is column 1's distinguished symbol";
  const struct {
    const char* name;
    std::string input;
    std::string legend;  // "" for no legend line
  } cases[] = {
      {"row 2 lacks column 1", "A,B\nB,C\n",
       a1 + "; b21 is row 2's own symbol in column 1."},
      {"one row of every column", "A,B\n", a1 + "."},
      {"two rows of every column", "A,B\nB,A\n", a1 + "."},
      {"one row and an outside column", "A\nA->Z\n",
       a1 + "; b12 is row 1's own symbol in column 2."},
      {"row 2 holds column 1", "A,B\nA,C\n",
       a1 + "; b13 is row 1's own symbol in column 3."},
      {"only row 3 lacks a column", "A,B\nB,A\nA\n",
       a1 + "; b32 is row 3's own symbol in column 2."},
      {"ten rows: dotted", gen::chain(10),
       a1 + "; b2.1 is row 2's own symbol in column 1."},
      {"too big to show", gen::chain(100),
       a1 + "; b2.1 is row 2's own symbol in column 1."},
      {"no rows", "A->B\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = text_of(explained(read(c.input)));
    const std::size_t at = text.find(a1);
    if (c.legend.empty()) {
      EXPECT_EQ(at, std::string::npos) << text;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.substr(at, text.find('\n', at) - at), c.legend);
  }
}

// The closing line of the preservation section, after the line of the last
// dependency.
TEST(Summary, CountsTheDependenciesNotPreserved) {
  const struct {
    std::vector<std::string_view> input;
    std::string_view line;
  } cases[] = {
      {{"P,Q"}, "No dependencies, so nothing to preserve.\n"},
      {{"P,Q", "P->Q"}, "The dependency is preserved.\n"},
      {{"P", "Q", "P->Q"}, "The dependency is not preserved.\n"},
      {{"P,Q,R", "P->Q", "Q->R", "R->P"},
       "All 3 dependencies are preserved.\n"},
      {{"P,Q", "R", "P->Q", "Q->R", "Q->P"},
       "1 of 3 dependencies is not preserved.\n"},
      {{"P,Q", "R", "P->Q", "Q->R", "P->R"},
       "2 of 3 dependencies are not preserved.\n"},
      {{"P", "Q", "R", "P->Q", "Q->R", "R->P"},
       "None of the 3 dependencies is preserved.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string text = text_of(explained(problem(c.input)));
    const std::size_t from = text.find("dependency preservation:\n");
    ASSERT_NE(from, std::string::npos) << text;
    const std::size_t end = text.find("\n\n", from);
    const std::string section = text.substr(from, end + 1 - from);
    const std::size_t last = section.rfind('\n', section.size() - 2);
    EXPECT_EQ(section.substr(last + 1), c.line) << section;
  }
}

// Padding never trails: not after an empty name, a short last column or an
// outside column.
TEST(Explanation, NoLineEndsInABlank) {
  const model cases[] = {
      problem({"  "}),
      problem({"P,", "Q"}),
      problem({"LONG,Q", "Q,R", "Q->Z", "R->LONG"}),
      problem({"P,Q", "Q,R", "Z->LONG_OUTSIDE_NAME"}),
  };
  for (const model& p : cases) {
    const std::string text = text_of(explained(p));
    SCOPED_TRACE(text);
    EXPECT_EQ(text.find(" \n"), std::string::npos);
  }
  // A line of a proposed file keeps the blank after a name that ends in a
  // carriage return, as the file needs it; the text, which shows the return
  // as \x0d, does not, in the 4NF decomposition as in the others.
  const std::string text =
      text_of(explained(read("B,Z\r ,Q\nB,Q\nB->>Z\r \n", true)));
  EXPECT_NE(text.find("  B,Z\\x0d\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(" \n"), std::string::npos) << text;
}

}  // namespace

namespace {

TEST(NameText, ShowsTheEmptyNameAndEscapesWhatIsNoPrintableUtf8) {
  const struct {
    std::string_view name, shown;
  } cases[] = {
      {"", "\"\""},
      {"P", "P"},
      {"A B", "A B"},
      {"N\xC3\xA9v", "N\xC3\xA9v"},              // UTF-8 stays
      {"\xE9v", "\\xe9v"},                       // Latin-1 é is no UTF-8
      {"a\tb\x7F", "a\\x09b\\x7f"},              // control bytes
      {"\xC3", "\\xc3"},                         // a sequence cut short
      {"\xC0\xAF", "\\xc0\\xaf"},                // an overlong form
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},       // a surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // four bytes
      // The four characters \x1b and the escape byte show apart.
      {"\\x1b", "\\\\x1b"},
      {"\x1b", "\\x1b"},
      {"A\\B\\", "A\\\\B\\\\"},
      // Characters that reorder the text around them on a terminal.
      {"a\xE2\x80\xAE"
       "b",
       "a\\u{202e}b"},                // right-to-left override
      {"\xE2\x80\xAA", "\\u{202a}"},  // left-to-right embedding
      {"\xE2\x81\xA6\xE2\x81\xA9", "\\u{2066}\\u{2069}"},  // isolates
      {"\xE2\x80\x8E\xE2\x80\x8F", "\\u{200e}\\u{200f}"},  // marks
      {"\xD8\x9C", "\\u{061c}"},                           // Arabic letter mark
      {"\xE2\x80\xAF\xE2\x81\xAA", "\xE2\x80\xAF\xE2\x81\xAA"},  // neighbours
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(::shown(c.name), c.shown);
  }
  EXPECT_EQ(width("N\xC3\xA9v"), 3U);
  EXPECT_EQ(width("\xF0\x9F\x98\x80!"), 2U);
}

// The cover that takes the row covering most first needs three rows; two
// suffice. Each row's own component is a single column within its pattern.
TEST(SmallestCover, ExactSearchBeatsTheGreedyCover) {
  const std::vector<std::vector<std::uint32_t>> patterns = {
      {0, 1, 2}, {3, 4, 5}, {1, 2, 3, 4}, {2}, {3}, {4}};
  const std::vector<std::vector<std::uint32_t>> components = {{0}, {5}, {1},
                                                              {2}, {3}, {4}};
  const counterexample exact = smallest_cover(patterns, components);
  EXPECT_TRUE(exact.exact);
  EXPECT_EQ(exact.rows, (std::vector<std::size_t>{0, 1}));
  const counterexample greedy = smallest_cover(patterns, components, 0);
  EXPECT_FALSE(greedy.exact);
  EXPECT_EQ(greedy.rows, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(Counterexample, TakesTheFewestRowsThatCoverEveryComponent) {
  const struct {
    std::vector<std::string_view> input;
    std::vector<std::size_t> rows;
  } cases[] = {
      // Rows 2 and 3 are one component twice: either covers both.
      {{"P,Q", "Q,R", "Q,R"}, {0, 1}},
      // The cycle: row 4 is distinguished on U,V, so on rows 2 and 3 too.
      {{"P,Q,R", "U", "V", "U,V", "Q->R", "V->Q", "P->Q", "U->P", "R->P"},
       {0, 3}},
      // Nothing to share: every row is needed.
      {{"P", "Q", "R"}, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    const explanation e = explained(problem(c.input));
    ASSERT_TRUE(e.counter.has_value());
    EXPECT_TRUE(e.counter->exact);
    EXPECT_EQ(e.counter->rows, c.rows);
    ASSERT_EQ(e.counter->tuples.size(), c.rows.size());
    for (std::size_t k = 0; k < c.rows.size(); ++k) {
      EXPECT_EQ(e.counter->tuples[k], e.final[c.rows[k]]);
    }
  }
}

// Beyond 100 rows or columns the tableaux give way to a line saying so; the
// steps and the verdict stay, and a counterexample is told by row numbers.
TEST(Explanation, LeavesOutTableauxOfMoreThanAHundredRowsOrColumns) {
  const explanation at_limit = explained(read(gen::chain(99)));  // 99 x 100
  EXPECT_TRUE(at_limit.tableaux);
  EXPECT_EQ(at_limit.final.size(), 99U);

  const explanation chain = explained(read(gen::chain(100)));  // 100 x 101
  EXPECT_FALSE(chain.tableaux);
  EXPECT_TRUE(chain.initial.empty() && chain.final.empty());
  EXPECT_TRUE(chain.lossless);
  const std::string text = text_of(chain);
  EXPECT_NE(text.find("initial tableau: not shown, it has 100 rows and 101 "
                      "columns (more than 100).\n"),
            std::string::npos);
  EXPECT_NE(text.find("final tableau: not shown"), std::string::npos);
  // Columns in byte order: A0, A1, A10, A100, A11, ...; A99 is column 4.
  EXPECT_NE(text.find("  pass 99: A99->A100 rows 1,2 agree on A99: b1.4 := "
                      "a4\n  row 1 is now all distinguished"),
            std::string::npos);

  const explanation singles = explained(read(gen::singles(101)));
  ASSERT_TRUE(singles.counter.has_value());
  EXPECT_FALSE(singles.counter->exact);  // 101 rows: greedy
  EXPECT_EQ(singles.counter->rows.size(), 101U);
  EXPECT_NE(text_of(singles).find("(found greedily: a smaller one may exist) "
                                  "is a counterexample r:\nrows 1,2,3,"),
            std::string::npos);
  // Like the tableaux, the counterexample's tuples (101 x 101 symbols) are
  // left out; its rows say which they are.
  EXPECT_TRUE(singles.counter->tuples.empty());
}

// A star: K,Ai and K->Ai for i < n, whose chase takes about n steps for each
// dependency; with `lonely`, one more component Z, which no step can reach.
std::string star(std::size_t n, bool lonely) {
  std::string text = lonely ? "Z\n" : "";
  for (std::size_t i = 0; i < n; ++i) {
    text += "K,A" + std::to_string(i) + "\n";
  }
  for (std::size_t i = 0; i < n; ++i) {
    text += "K->A" + std::to_string(i) + "\n";
  }
  return text;
}

// Out of budget, the chase shown says where its steps stop, and the verdict,
// the fast chase's, names neither a row nor a counterexample it never found.
TEST(Explanation, AChaseOutOfBudgetStopsItsStepsAndKeepsTheVerdict) {
  budgets tight;
  tight.trace = 500;
  for (const bool lonely : {false, true}) {
    SCOPED_TRACE(lonely);
    const model m = read(star(40, lonely));
    const explanation e = explained(m, tight);
    EXPECT_FALSE(e.finished);
    EXPECT_EQ(e.lossless, !lonely);
    EXPECT_EQ(e.lossless, decide(m));
    EXPECT_FALSE(e.winner.has_value());
    EXPECT_FALSE(e.counter.has_value());
    EXPECT_FALSE(e.steps.empty());
    const std::string text = text_of(e);
    const std::string stop =
        "  not finished: the budget of 500 units of work ran out; the steps "
        "shown stop here\n\ntableau where the steps shown stop:\n";
    EXPECT_NE(text.find(step_text(e, e.steps.size() - 1) + "\n" + stop),
              std::string::npos)
        << text;
    EXPECT_NE(
        text.find(
            std::string("verdict: ") + (lonely ? "not lossless" : "lossless") +
            ".\nThe chase shown stopped before its end, so it "
            "names no " +
            (lonely ? "counterexample" : "row that becomes all distinguished")),
        std::string::npos);
    EXPECT_EQ(text.find("is now all distinguished"), std::string::npos);
    EXPECT_EQ(text.find("counterexample r"), std::string::npos);

    const json_read j = read_json(json_of(e));
    ASSERT_TRUE(j.value.has_value()) << j.error;
    const json_value* chase = j.value->find("chase");
    ASSERT_NE(chase, nullptr);
    EXPECT_EQ(chase->find("budget")->text, "500");
    EXPECT_EQ(j.value->find("winner")->is, json_value::kind::null);
    EXPECT_EQ(j.value->find("counterexample")->is, json_value::kind::null);
    EXPECT_EQ(j.value->find("steps")->elements.size(), e.steps.size());
  }
  // With the default budget the same chase runs to its end.
  const explanation whole = explained(read(star(40, false)));
  EXPECT_TRUE(whole.finished);
  EXPECT_TRUE(whole.winner.has_value());
  EXPECT_EQ(json_of(whole).find("\n\"chase\":"), std::string::npos);
}

// Preservation is polynomial and has no budget: with every budget of the
// analyses at nothing, each dependency is still judged.
TEST(Explanation, PreservationRunsToItsEndWhateverTheBudgets) {
  const budgets none{0, 0, 0, 0, 0, 0};
  const explanation e =
      explained(problem({"A,B", "B,C", "C,D", "A->B", "B->C", "C->D"}), none);
  ASSERT_EQ(e.preservation.size(), 3U);
  for (const kept& k : e.preservation) {
    EXPECT_TRUE(k.preserved);
  }
  const std::string text = text_of(e);
  EXPECT_NE(text.find("  C->D: preserved\nAll 3 dependencies are preserved.\n"),
            std::string::npos)
      << text;
  const json_read j = read_json(json_of(e));
  ASSERT_TRUE(j.value.has_value()) << j.error;
  const json_value& last = j.value->find("preservation")->elements.back();
  EXPECT_EQ(last.find("tested"), nullptr);
  EXPECT_TRUE(last.find("preserved")->flag);
}

// A step names its dependency without repeating a long side: 40 names of
// three characters show as the first 15 and how many there are.
TEST(StepText, AbbreviatesASideWiderThanSixtyCharacters) {
  std::string rhs;
  for (int i = 10; i < 50; ++i) {
    rhs += (rhs.empty() ? "N" : ",N") + std::to_string(i);
  }
  const explanation e = explained(problem({"A,B", "A,C", "A->" + rhs}));
  ASSERT_FALSE(e.steps.empty());
  EXPECT_EQ(step_text(e, 0),
            "pass 1: A->N10,N11,N12,N13,N14,N15,N16,N17,N18,N19,N20,N21,N22,"
            "N23,N24,... (40 names) rows 1,2 agree on A: b2.4 := b1.4");
  // The preservation section and the JSON's dependency keep it whole.
  EXPECT_NE(text_of(e).find("A->" + rhs + ": "), std::string::npos);
}

// A side is shown whole up to kSideWidth characters, names and commas
// counted as the text shows them, and cut short from one more on, on either
// side of the step's dependency.
TEST(StepText, ShowsASideOfSixtyCharactersWholeAndCutsOneOfSixtyOne) {
  // Eleven names of four characters and one of `last`: 55 + `last` wide.
  const auto side = [](std::string_view last) {
    std::string out;
    for (int i = 100; i <= 110; ++i) {
      out.append("N").append(std::to_string(i)).append(",");
    }
    return out.append(last);
  };
  const std::string sixty = side("N1110");
  const std::string sixty_one = side("N11100");
  ASSERT_EQ(sixty.size(), kSideWidth);
  ASSERT_EQ(sixty_one.size(), kSideWidth + 1);
  const std::string cut = side("").substr(0, 55) + "... (12 names)";
  const struct {
    const char* name;
    std::vector<std::string> input;
    std::string dependency;  // as the step shows it
  } cases[] = {
      {"right side of 60", {"A,B", "A,C", "A->" + sixty}, "A->" + sixty},
      {"right side of 61", {"A,B", "A,C", "A->" + sixty_one}, "A->" + cut},
      {"left side of 60",
       {sixty + ",B", sixty + ",C", sixty + "->B"},
       sixty + "->B"},
      {"left side of 61",
       {sixty_one + ",B", sixty_one + ",C", sixty_one + "->B"},
       cut + "->B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string_view> lines(c.input.begin(), c.input.end());
    const explanation e = explained(problem(lines));
    ASSERT_FALSE(e.steps.empty());
    EXPECT_TRUE(step_text(e, 0).starts_with("pass 1: " + c.dependency +
                                            " rows 1,2 agree on "))
        << step_text(e, 0);
  }
}

// Under --mvd the chase's closing line counts rows and merged symbols, one in
// the singular and any other number in the plural.
TEST(MvdChase, TheClosingLineCountsInTheSingularAndThePlural) {
  const struct {
    std::string_view input;
    std::string_view line;
  } cases[] = {
      {"A,B\nA->>B\n", "1 row and 0 symbols"},
      {"A,B\nC,D\nA->>B\n", "2 rows and 0 symbols"},
      {"A,B\nA,C\nA->>B\nA->C\n", "2 rows and 1 symbol"},
      {"A,B\nA,C\nA,D\nA->>B\nA->C\nA->D\n", "3 rows and 4 symbols"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const std::string text = text_of(explained(read(c.input, true)));
    EXPECT_NE(text.find("\nThe chase stopped with " + std::string(c.line) +
                        " merged by functional dependencies.\n"),
              std::string::npos)
        << text;
  }
}

// On a tableau thousands of columns wide, each multivalued step shows a
// whole row: fewer steps are kept, so that the text and the JSON stay within
// their bound of the input, and the text says how many were left out.
TEST(MvdChase, AWideTableauKeepsFewerStepsWithinItsCells) {
  std::string text = "K";
  for (int i = 0; i < 100; ++i) {
    text += ",A" + std::to_string(i);
  }
  text += "\nK";
  for (int i = 0; i < 5000; ++i) {
    text += ",B" + std::to_string(i);
  }
  text += "\n";
  for (int i = 0; i < 100; ++i) {
    text += "K->>A" + std::to_string(i) + "\n";
  }
  const explanation e = explained(read(text, true));
  const std::size_t width = e.source.order.size();
  ASSERT_EQ(width, 5101U);
  EXPECT_GT(e.mvd.taken, kMaxMvdSteps);
  EXPECT_EQ(e.mvd.steps.size(), kMaxMvdStepCells / width);
  const std::string shown = text_of(e);
  EXPECT_NE(
      shown.find("(only the first " + std::to_string(e.mvd.steps.size()) +
                 " of " + std::to_string(e.mvd.taken) + " steps are shown"),
      std::string::npos);
  EXPECT_LT(shown.size(), 20 * text.size() + (std::size_t{2} << 20));
  EXPECT_LT(json_of(e).size(), 200 * text.size() + (std::size_t{16} << 20));
}

// A cyclic input whose chase shown, which keeps every row for its steps,
// passes its budget, while the chase the report is written from, which keeps
// only the rows that can still change the verdict, wins: the explanation
// says the report's verdict, not "undecided", in the text and the JSON.
TEST(MvdChase, TheExplanationSaysTheVerdictTheReportIsWrittenFrom) {
  const model m = read(gen::mvd_random(150, 10), true);
  ASSERT_EQ(chase_mvd(m).verdict, mvd_verdict::lossless);
  const explanation e = explained(model(m));
  ASSERT_TRUE(e.multivalued.has_value());
  EXPECT_EQ(e.multivalued->verdict, mvd_verdict::over_budget);
  EXPECT_FALSE(e.tree.has_value());
  EXPECT_TRUE(e.lossless);
  const std::string text = text_of(e);
  EXPECT_NE(text.find("\nverdict: lossless.\nThe chase shown passed its "
                      "budget; the verdict comes from the chase that "
                      "keeps\nonly the rows"),
            std::string::npos);
  EXPECT_EQ(text.find("undecided"), std::string::npos);
  const std::string json = json_of(e);
  EXPECT_NE(json.find("\"verdict_chase\":{\"lossless\":true,"),
            std::string::npos);
}

}  // namespace

namespace {

// The line of the member `key` of the outermost JSON object, as written.
std::string member(const std::string& json, std::string_view key) {
  const std::string lead = "\n\"" + std::string(key) + "\":";
  const std::size_t at = json.find(lead);
  if (at == std::string::npos) {
    return "";
  }
  return json.substr(at + 1, json.find('\n', at + 1) - at - 1);
}

// A name holding a backslash, a quote and a control byte: shown, the
// backslash is doubled and the control byte is \x01; JSON escapes the
// backslashes and the quote of that, and a file's text gives the control byte
// as \u0001.
TEST(Json, EscapesBackslashesQuotesAndControlBytes) {
  const std::string json =
      json_of(explained(problem({"A\\\"B\x01,C", "C->A\\\"B\x01"})));
  EXPECT_EQ(member(json, "columns"), R"("columns":["A\\\\\"B\\x01","C"],)");
  EXPECT_EQ(member(json, "components"),
            R"("components":[{"line":1,"names":["A\\\\\"B\\x01","C"]}],)");
  EXPECT_EQ(member(json, "dependencies"),
            R"("dependencies":[{"line":2,"lhs":["C"],"rhs":["A\\\\\"B\\x01"],)"
            R"("text":"C->A\\\\\"B\\x01"}],)");
  EXPECT_NE(json.find(R"("text":"A\\\"B\u0001,C\nC->A\\\"B\u0001\n")"),
            std::string::npos)
      << json;
  // In the sections too: a line as the text shows it, a name of a sentence
  // and a table's header as names are spelled, a file line as its bytes and
  // as the text shows it.
  const std::string sections = member(json, "sections");
  for (const std::string_view part : {
           R"("  1  A\\\\\"B\\x01,C")",
           R"({"name":"A\\\\\"B\\x01"},{"text":","},{"name":"C"})",
           R"("header":["A\\\\\"B\\x01","C"])",
           R"({"kind":"file","depth":1,"text":"A\\\"B\u0001,C",)"
           R"("shown":"A\\\\\"B\\x01,C"})",
       }) {
    EXPECT_NE(sections.find(part), std::string::npos) << part;
  }
}

// The closure calculator's answer is one line of JSON, as JSON Lines wants,
// however many members and lists it holds.
TEST(Json, TheClosureIsOneLine) {
  const model m = read("A,B,C\nA->B\nB->C\n");
  const std::string json = closure_json(m, closure_steps(m, "A,Z"));
  ASSERT_TRUE(json.ends_with("}\n")) << json;
  EXPECT_EQ(json.find('\n'), json.size() - 1) << json;
  EXPECT_TRUE(json.starts_with(R"({"start":["A"],"unknown":["Z"],"steps":[)"))
      << json;
  EXPECT_TRUE(read_json(json).value.has_value()) << json;
}

// The verdict and the warnings alone, as a front end shows them before the
// explanation is built: the fast chase's verdict and the warnings of the
// text, written exactly as the first members of the whole JSON object.
TEST(Json, TheVerdictAloneIsTheHeadOfTheWholeObject) {
  for (const std::string_view text :
       {"A,B\nB,C\nB->C\n", "A,B\nB,C\n", "A,B\n\n# note\nB-C\nB->Z\n", "",
        "P,Q\nP,R\nP->Q\nQ->P\n"}) {
    const model m = read(text);
    const std::string head = verdict_json(decide(m), diagnose(text, m));
    const std::string whole = json_of(explained(text));
    const std::size_t end = whole.find(",\n\"columns\":");
    ASSERT_NE(end, std::string::npos) << whole;
    ASSERT_TRUE(head.ends_with("\n}\n")) << head;
    EXPECT_EQ(head.substr(0, head.size() - 3), whole.substr(0, end)) << text;
    EXPECT_TRUE(read_json(head).value.has_value()) << head;
  }
}

}  // namespace

namespace {

// `n` components "Ai,Bi", and a dependency "Ai->Bi" for each i < `deps`.
std::string pairs_input(std::size_t n, std::size_t deps) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    text += gen::named("A", i) + "," + gen::named("B", i) + "\n";
  }
  for (std::size_t i = 0; i < deps; ++i) {
    text += gen::named("A", i) + "->" + gen::named("B", i) + "\n";
  }
  return text;
}

// The bytes malloc holds for the program now.
std::size_t live_heap() {
  const struct mallinfo2 mi = mallinfo2();
  return mi.uordblks + mi.hblkhd;
}

// The text written in pieces is the text of the whole sections: a long
// section (the components; the preservation, the cover and the suggested
// files of many dependencies) comes in pieces, with no empty line between
// two, and its labels as wide as the widest of all its pieces (10,000 rows:
// "    1" in the first piece); the JSON's sections hold the same lines and
// every block once.
TEST(Streaming, SectionsInPiecesReadAsTheWholeSections) {
  // Under --mvd: components K,Ai and K->>A0, their 4NF two blocks each.
  std::string star;
  for (std::size_t i = 0; i < kPieceBlocks / 2 + 50; ++i) {
    star += "K," + gen::named("A", i) + "\n";
  }
  star += "K->>A0\n";
  const struct {
    const char* name;
    std::string input;
    bool mvd;
  } cases[] = {
      {"one piece", pairs_input(150, 3), false},
      {"the components in pieces, labels of 1 to 5 digits",
       pairs_input(10000, 0), false},
      {"the preservation, the cover and the decompositions in pieces",
       pairs_input(200, kPieceBlocks + 10), false},
      {"exactly a piece of components", pairs_input(kPieceBlocks - 1, 0),
       false},
      {"the 4NF in pieces", star, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const explanation e = explained(read(c.input, c.mvd));
    ASSERT_FALSE(e.tableaux);  // the text then holds no table
    ASSERT_TRUE(e.mvd_final.empty());
    // The reference: each whole section's lines, an empty line between two.
    std::string want;
    const std::vector<section> whole = sections_of(e);
    for (const section& s : whole) {
      want += want.empty() ? "" : "\n";
      for (const text_line& l : lines_of(s)) {
        ASSERT_TRUE(std::holds_alternative<std::string>(l));
        want += std::get<std::string>(l) + "\n";
      }
    }
    std::string got;
    std::size_t pieces = 0;
    ASSERT_TRUE(write_text(e, [&](std::string_view piece) {
      // About a chunk, or one long line on its own.
      EXPECT_TRUE(piece.size() <= 2 * kTextChunk ||
                  piece.find('\n') == std::string_view::npos);
      got += piece;
      ++pieces;
      return true;
    }));
    EXPECT_TRUE(got == want);
    EXPECT_EQ(got, text_of(e));
    EXPECT_GE(pieces, want.size() / (2 * kTextChunk));
    // The JSON, in pieces, against the same sections.
    std::string json;
    ASSERT_TRUE(write_json(e, [&](std::string_view piece) {
      json += piece;
      return true;
    }));
    EXPECT_TRUE(json == json_of(e));
    const json_read r = read_json(json);
    ASSERT_TRUE(r.value.has_value()) << r.error << " at " << r.at;
    const json_value* sections = r.value->find("sections");
    ASSERT_NE(sections, nullptr);
    ASSERT_EQ(sections->elements.size(), whole.size());
    for (std::size_t k = 0; k < whole.size(); ++k) {
      const json_value& s = sections->elements[k];
      ASSERT_EQ(s.find("name")->text, whole[k].name);
      const std::vector<text_line> lines = lines_of(whole[k]);
      const json_value* jl = s.find("lines");
      ASSERT_EQ(jl->elements.size(), lines.size()) << whole[k].name;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(jl->elements[i].text, std::get<std::string>(lines[i]));
      }
      const json_value* items = s.find("items");
      ASSERT_EQ(items->elements.size(), whole[k].items.size());
      for (std::size_t i = 0; i < whole[k].items.size(); ++i) {
        const json_value* label = items->elements[i].find("label");
        EXPECT_EQ(label == nullptr ? "" : label->text, whole[k].items[i].label);
      }
    }
  }
}

// While the text or the JSON is written, the heap holds the section at hand
// and a piece, not the whole text or every section: at 10,000 and 40,000
// components the most it holds beyond the explanation stays within a small
// multiple of the input (the longest line, the keys of R, names every name)
// and under a quarter of what the sections alone take when kept whole, let
// alone the text (8.4 MB at 40,000; its JSON 58 MB).
TEST(Streaming, TheHeapWhileWritingStaysWithinAMultipleOfTheInput) {
  {
    // Under a sanitizer's allocator malloc's own counts stay still.
    const std::size_t before = live_heap();
    std::vector<char> block(std::size_t{1} << 20, 'x');
    char* volatile seen = block.data();  // kept, so the block is made
    static_cast<void>(seen);
    if (live_heap() < before + block.size()) {
      GTEST_SKIP() << "malloc's counts do not see this build's allocations";
    }
  }
  for (const std::size_t n : {10000U, 40000U}) {
    SCOPED_TRACE(n);
    const std::string text = pairs_input(n, 0);
    const explanation e = explained(text);
    std::size_t sections = 0;
    {
      const std::size_t before = live_heap();
      const std::vector<section> all = sections_of(e);
      sections = live_heap() - before;
    }
    const std::size_t before = live_heap();
    std::size_t most = 0;
    std::size_t bytes = 0;
    const auto out = [&](std::string_view piece) {
      most = std::max(most, live_heap() - std::min(before, live_heap()));
      bytes += piece.size();
      return true;
    };
    ASSERT_TRUE(write_text(e, out));
    EXPECT_GT(bytes, 15 * text.size());
    EXPECT_LT(most, 16 * text.size() + (std::size_t{1} << 20)) << sections;
    EXPECT_LT(most, sections / 4) << sections;
    most = 0;
    bytes = 0;
    ASSERT_TRUE(write_json(e, out));
    EXPECT_GT(bytes, 100 * text.size());
    EXPECT_LT(most, 16 * text.size() + (std::size_t{1} << 20)) << sections;
    EXPECT_LT(most, sections / 4) << sections;
  }
}

// A piece refused stops the rest: nothing more is made or handed on, and the
// writer says it failed; one that refuses nothing gets all.
TEST(Streaming, ARefusedPieceStopsTheRest) {
  const explanation e = explained(pairs_input(20000, 0));
  using writer_of = bool (*)(const explanation&,
                             const std::function<bool(std::string_view)>&);
  for (const writer_of write : {writer_of{write_text}, writer_of{write_json}}) {
    for (const std::size_t refused : {0U, 1U, 5U}) {
      SCOPED_TRACE(refused);
      std::size_t calls = 0;
      std::size_t bytes = 0;
      const bool ok = write(e, [&](std::string_view piece) {
        bytes += piece.size();
        return calls++ != refused;
      });
      EXPECT_FALSE(ok);
      EXPECT_EQ(calls, refused + 1);
      EXPECT_LT(bytes, (refused + 2) * 2 * kJsonChunk);
    }
  }
}

}  // namespace
