// Grading: answers to one normalization exercise judged against the
// exercise itself, each as a list of checks a student can read, weighted by
// a rubric. The assignment's and the answers' formats, and how each line is
// read, are in doc/design.md, "Grading".
#ifndef LOSSLESS_GRADE_H_
#define LOSSLESS_GRADE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis.h"
#include "diagnose.h"
#include "explanation.h"
#include "input.h"

// One check of an answer.
struct check {
  std::string name;  // "names", "lossless", ... (kCheckNames)
  bool ok = false;
  std::string reason;  // one line a student can read
  bool operator==(const check&) const = default;
};

// Every check's name, in the order an answer's checks are listed.
inline constexpr std::string_view kCheckNames[] = {
    "read",         "names",      "lossless",     "preservation",
    "normal forms", "components", "dependencies", "warnings",
    "keys",         "cover",      "claims",
};

// What one answer got.
struct graded {
  std::string file;  // as given on the command line
  std::vector<check> checks;
  std::size_t score = 0;   // the weights of the checks passed
  std::size_t out_of = 0;  // the weights of all its checks
  [[nodiscard]] bool passed() const { return score == out_of; }
};

// The weight of each check by name; a check it does not name weighs 1.
struct rubric {
  std::vector<std::pair<std::string, std::size_t>> weights;
  [[nodiscard]] std::size_t weight(std::string_view name) const;
};

// Reads a rubric: one line per check, its name, a colon and its weight
// ("lossless: 3"); empty lines are passed over. On a line it cannot read it
// returns nothing and says which in `error`.
[[nodiscard]] std::optional<rubric> rubric_of(std::string_view text,
                                              std::string& error);

// The exercise: R and F, what is known of them once, and the target.
struct assignment {
  model problem;                      // as read, its reserved lines left out
  std::optional<normal_form> target;  // from "target:"
  std::string dependencies;           // F as lines of an input file
  model schema;                       // R as one component, and F
  analysis whole;                     // its analyses: the keys of R, its form
};

// Reads an assignment. Its slips are errors: they come back in `errors` as
// console lines (the reader's warnings, and reserved lines it cannot read),
// and then no assignment does.
[[nodiscard]] std::optional<assignment> assignment_of(std::string_view text,
                                                      std::string& errors);

// Grades the answer `text`, from the file `file`.
[[nodiscard]] graded grade(const assignment& a, std::string_view file,
                           std::string_view text, const rubric& weights = {});

// The explanation of the answer `text`'s components under F, as `grade`
// judges them: what feedback (feedback.h) shows of a failed check.
[[nodiscard]] explanation answer_explanation(const assignment& a,
                                             std::string_view text);

// The result for an answer file that could not be read: one failed check.
[[nodiscard]] graded unreadable(std::string_view file, std::string_view why,
                                const rubric& weights = {});

// The CSV of results: a header line, then one line per answer: the file, the
// score, the total, and for each check of kCheckNames 1 (passed), 0 (failed)
// or nothing (not graded).
[[nodiscard]] std::string csv_header();
[[nodiscard]] std::string csv_line(const graded& g);

#endif  // LOSSLESS_GRADE_H_
