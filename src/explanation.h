// The explanation of a verdict, built once as plain data for --explain
// (explain.h) and --json (json.h): the tableaux, the chase's steps, the
// verdict with its winner or a smallest counterexample, preservation, the
// warnings and the analyses. It holds numbers, not names; the renderers
// spell them (spelling.h).
#ifndef LOSSLESS_EXPLANATION_H_
#define LOSSLESS_EXPLANATION_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acyclic.h"
#include "analysis.h"
#include "basis.h"
#include "diagnose.h"
#include "fifth.h"
#include "input.h"
#include "mvd_chase.h"
#include "preserve.h"
#include "tableau.h"

// Tableaux with more rows or columns than this are not shown: the steps and
// the verdict still are.
constexpr std::size_t kMaxShown = 100;

// How many steps of the chase with multivalued dependencies are shown.
constexpr std::size_t kMaxMvdSteps = 100;
// The most cells those steps show, a row's width a step: a tableau wider
// than 2,000 columns shows fewer steps.
constexpr std::size_t kMaxMvdStepCells = 200'000;
// The most cells the chase shown may hold (32 MiB of symbols), an eighth of
// the budget of the chase the report is written from.
constexpr std::size_t kMvdShownCells = std::size_t{1} << 23;

// One step of the chase: the rows i < j agree on the left side of dependency
// `dep`, so symbol `from` becomes `to` in column `column`, in the cells of
// `count` rows: those of `explanation::changed` from `at` on (ascending).
struct shown_step {
  std::size_t pass = 0;  // from 1
  std::size_t dep = 0, i = 0, j = 0, column = 0;
  item from{}, to{};
  std::size_t at = 0, count = 0;
};

// A smallest set of final-tableau rows that, for every component, holds a row
// distinguished on all of it: read as a relation, it satisfies every
// dependency, and the join of its projections holds the all-distinguished
// tuple, which it does not.
struct counterexample {
  bool exact = true;  // found by exhaustive search; otherwise a greedy cover
  std::vector<std::size_t> rows;          // indices, ascending
  std::vector<std::vector<item>> tuples;  // those rows of the final tableau;
                                          // empty when the tableaux are
                                          // not shown
};

struct explanation {
  bool lossless = false;  // the fast chase's verdict (engine.h)
  std::vector<warning> warnings;
  bool tableaux = true;  // false when too big to show: then both are empty
  std::vector<std::vector<item>> initial, final;
  std::vector<shown_step> steps;
  std::vector<std::uint32_t> changed;  // the rows each step changed
  std::size_t passes = 0;  // passes begun; 0 when no step was needed
  // False when the chase shown ran out of its budget (`given.trace`): the
  // steps stop there, `final` is the tableau where they stop, and neither a
  // winner nor a counterexample is known, though the verdict is.
  bool finished = true;
  std::optional<std::size_t> winner;
  std::optional<counterexample> counter;
  // With multivalued dependencies (read under --mvd), the verdict is the
  // chase of mvd_chase.h, not the one the steps above show: how it ended.
  std::optional<mvd_chased> multivalued;
  // With multivalued dependencies and acyclic components, the verdict of
  // their join tree (acyclic.h): it decides when the chase passes its
  // budget, and agrees with the chase otherwise.
  std::optional<tree_verdict> tree;
  // When the chase above passed its budget and no join tree decides: the
  // chase for the verdict alone (chase_mvd with no record, the one the
  // report is written from), when it reached a verdict.
  std::optional<mvd_chased> decided;
  // Its first steps (kMaxMvdSteps), how many it took, the numbers of the
  // rows of the tableau where it stopped, and the row that won (0 for none).
  // The symbols of those rows are not kept there but below.
  mvd_record mvd;
  // That tableau, when it has at most kMaxShown rows and columns and the
  // chase ended within its budget; otherwise empty.
  std::vector<std::vector<item>> mvd_final;
  // When that chase found no winner: a smallest set of its final rows, as
  // places in `mvd.labels`, that holds for every component a row
  // distinguished on all of it (tuples only when `mvd_final` is shown).
  std::optional<counterexample> mvd_counter;
  // With multivalued dependencies too: the 4NF check of each distinct
  // component (in the order of `model::rows`), and for each component line
  // (tableau row) the place of its own check in `fourth`; the check of the
  // whole schema (every name the input uses), and a 4NF decomposition with
  // its input file and whether it is lossless.
  std::vector<fourth_form> fourth;
  std::vector<std::size_t> fourth_of_line;
  std::optional<fourth_form> fourth_schema;
  // With join dependencies: each distinct component's 5NF, placed as
  // `fourth`, and the schema's (fifth.h).
  std::vector<fifth_form> fifth;
  std::optional<fifth_form> fifth_schema;
  std::vector<std::vector<column>> fourth_split;
  std::size_t fourth_budget = 0;  // the left sides all the checks could try
  std::string fourth_text;
  bool fourth_lossless = false;
  bool fourth_finished = true;  // false: a check of the decomposition ran out
                                // of left sides (basis.h)
  // false: the judgement of `fourth_kept` ran out of its budget
  // (`fourth_budget` bases), and some dependencies were left as lost.
  bool fourth_kept_finished = true;
  // With embedded join dependencies, which the chase does not use: whether
  // the counterexample (`mvd_counter`) satisfies them too.
  bool counter_embedded = true;
  // Whether the 4NF decomposition preserves each functional dependency
  // (preserve.h), judged with the functional dependencies that the
  // functional and multivalued ones imply together (basis.h).
  std::vector<kept> fourth_kept;
  std::vector<kept> preservation;  // one per dependency (preserve.h)
  budgets given;  // what the chase shown, preservation and the analyses
                  // may spend
  // The rest of the exercise: keys, minimal cover, normal forms and
  // decompositions (analysis.h).
  std::optional<analysis> analyses;
  // The model explained: its components, dependencies, columns and names,
  // which everything above refers to by number.
  model source;
};

// Builds the explanation of `m` within the budgets scaled to it (analysis.h).
[[nodiscard]] explanation explained(const model& m);

// The same, keeping `m` itself as `explanation::source` instead of a copy:
// for a caller that needs the model no more, as a large one is held once.
[[nodiscard]] explanation explained(model&& m);

// The same within the budgets `spend`.
[[nodiscard]] explanation explained(const model& m, const budgets& spend);

// The same, with the analyses of R alone left undone when `whole_schema` is
// false (analyse_components).
[[nodiscard]] explanation explained(const model& m, const budgets& spend,
                                    bool whole_schema);

// What a caller that explains many inputs of one F hands in, worked out
// once for them all (grading's answers): the minimal cover of m's
// dependencies (shared_cover, analysis.h), and closures over m's names
// equivalent to them, for preservation.
struct known_of_f {
  const std::vector<rule>* cover = nullptr;
  closer* same = nullptr;
  // false: the verdict alone, for a caller that shows no chase: no
  // tableaux, steps or counterexample (`tableaux` false).
  bool shown = true;
};

// explained(m, spend, false) with what `known` holds handed in rather than
// worked out: the same explanation.
[[nodiscard]] explanation explained_components(const model& m,
                                               const budgets& spend,
                                               const known_of_f& known);

// Within the budgets scaled to `m`, without the analyses of R alone: what
// grading needs of an answer, whose R and F are the assignment's.
[[nodiscard]] explanation explained_components(const model& m);

// Reads the input `text` and builds its explanation, its warnings included:
// all a front end needs from one input.
[[nodiscard]] explanation explained(std::string_view text);

// A smallest set of rows, given for each row the component columns where it
// is distinguished (`patterns`) and each component's columns (`components`),
// such that every component lies within the pattern of a chosen row. Exact
// while there are at most `exact_limit` distinct patterns, a greedy cover
// beyond. `tuples` is left empty.
[[nodiscard]] counterexample smallest_cover(
    const std::vector<std::vector<std::uint32_t>>& patterns,
    const std::vector<std::vector<std::uint32_t>>& components,
    std::size_t exact_limit = 20);

// The input file, read with --mvd, of the components `parts` with every
// dependency of `m`: the functional ones first and in order, then the
// multivalued ones. It reads back to the same names and dependencies.
[[nodiscard]] std::string fourth_file(const model& m,
                                      const std::vector<names_list>& parts);

// A symbol of the chase with multivalued dependencies (mvd_step's numbers,
// `mvd_record::cells`) as a tableau item: x < width is column x's
// distinguished symbol, width * (k + 1) + c row k's own one in column c.
[[nodiscard]] item mvd_item(const model& m, std::uint32_t x);

// The symbol `x` in the notation of a tableau of `rows` x `columns`: a3 is
// column 3's distinguished symbol, b23 row 2's own symbol in column 3 (from
// 1); with ten or more rows or columns a dot parts the numbers: b12.3.
[[nodiscard]] std::string notation(const item& x, std::size_t rows,
                                   std::size_t columns);

// Appends `notation(x, rows, columns)` to `out`.
void append_notation(std::string& out, const item& x, std::size_t rows,
                     std::size_t columns);

#endif  // LOSSLESS_EXPLANATION_H_
