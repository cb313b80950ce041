// Grading: answers to one normalization exercise judged against the
// exercise itself, each as a list of checks a student can read, weighted by
// a rubric. The assignment's and the answers' formats, and how each line is
// read, are in doc/design.md, "Grading".
#ifndef LOSSLESS_GRADE_H_
#define LOSSLESS_GRADE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis.h"
#include "diagnose.h"
#include "explanation.h"
#include "input.h"
#include "preserve.h"

// One check of an answer.
struct check {
  std::string name;  // "names", "lossless", ... (kCheckNames)
  bool ok = false;
  std::string reason;          // one line a student can read, of bounded length
  double points = 0;           // what it earned, 0 to max_points, in hundredths
  std::size_t max_points = 0;  // what it can earn; 0: reported, not scored
  bool operator==(const check&) const = default;
};

// Every check's name, in the order an answer's checks are listed.
inline constexpr std::string_view kCheckNames[] = {
    "read",         "names",      "lossless",     "preservation",
    "normal forms", "components", "dependencies", "warnings",
    "keys",         "cover",      "claims",
};

// What one answer got. The maximum is fixed by the assignment and the
// rubric: every answer to one assignment has the same.
struct graded {
  std::string file;      // as given on the command line
  bool gradable = true;  // false: empty, blank, binary or unreadable
  std::vector<check> checks;
  double score = 0;           // the points of its checks
  std::size_t max_score = 0;  // the points of every check that counts
  std::size_t out_of = 0;     // max_score, by its older name
  // Gradable, and every check that counts earned all its points.
  [[nodiscard]] bool passed() const;
};

// Points as JSON and CSV write them: "7", "6.5", "0.33".
[[nodiscard]] std::string points_text(double points);

// How a check counts toward the score.
enum class counting : std::uint8_t {
  required,  // always graded, its weight in every answer's maximum; a reason
             // the answer does not give fails
  optional,  // graded and reported when the answer gives it, worth nothing
  unscored,  // not graded: its lines are set aside, the check left out
};

// The heaviest weight a rubric may give a check: sums stay far from any
// wrap, and a typo of many digits is caught.
inline constexpr std::size_t kMostWeight = 1000;

// How each check counts, by name: a weight, a way of counting, or both. A
// check it does not name weighs 1 and counts by default: `keys`, `cover`,
// `claims` and `dependencies` optional, `preservation` optional for a BCNF
// target (which need not keep every dependency), every other check required.
// A weight given without a way of counting makes a check required.
struct rubric {
  struct rule {
    std::string name;  // of kCheckNames
    std::optional<std::size_t> weight;
    std::optional<counting> how;
  };
  std::vector<rule> rules;
  [[nodiscard]] std::size_t weight(std::string_view name) const;
  [[nodiscard]] counting how(std::string_view name,
                             std::optional<normal_form> target) const;
};

// Reads a rubric: one line per check, its name ("nf" is `claims`), a colon,
// then a weight, a way of counting, or both ("lossless: 3", "keys: required
// 2", "cover: unscored"); empty lines are passed over. On a line it cannot
// read it returns nothing and says which in `error`.
[[nodiscard]] std::optional<rubric> rubric_of(std::string_view text,
                                              std::string& error);

// F's dependencies as the small chase of the repair for R reads them,
// numbered as `assignment::problem`: their sides, per name of R the
// dependencies with it on their left, and each left side as bits.
struct chase_of_f {
  explicit chase_of_f(const model& problem);
  dep_sides sides;
  std::vector<std::vector<std::size_t>> uses;
  std::size_t words;                    // 64 names a word
  std::vector<std::uint64_t> lhs_bits;  // per dependency, `words` words
};

// The chase of a few rows over R's names under F, in its plainest form:
// each dependency, for each two rows that agree on its left side, makes
// them agree on its right side, until nothing changes. It tells whether a
// candidate of the repair for R repairs an answer, as the program's chase
// would, and counts its own work (cells and words read or written), which
// is what the repair's budget is counted in.
class small_chase {
 public:
  explicit small_chase(const chase_of_f& f)
      : f_(&f), words_(f.words), n_(f.uses.size()) {}
  // A row distinguished (0) on `held`, a symbol of its own elsewhere.
  void add(const names_list& held);
  // Row r made distinguished on `names` too, as if it held them from the
  // start.
  void distinguish(std::size_t r, std::span<const attr> names);
  // Whether row r is distinguished on name x.
  [[nodiscard]] bool distinguished(std::size_t r, attr x) const {
    return cells_[r * n_ + x] == 0;
  }
  // Whether some row is distinguished everywhere.
  [[nodiscard]] bool lossless();
  // The cells and words read or written so far, a copy's included.
  [[nodiscard]] std::size_t work() const { return work_; }
  // A copy to go on from, its making counted in its work.
  [[nodiscard]] small_chase fork() const;

 private:
  [[nodiscard]] std::size_t rows() const { return cells_.size() / n_; }
  std::uint32_t& cell(std::size_t r, std::size_t x) {
    return cells_[r * n_ + x];
  }
  std::uint64_t* agreed(std::size_t i, std::size_t j) {
    return &same_[(j * (j - 1) / 2 + i) * words_];
  }
  void settle();
  // Whether rows i < j agree on dependency d's left side.
  bool holds(std::size_t d, std::size_t i, std::size_t j) {
    const std::uint64_t* bits = agreed(i, j);
    const std::uint64_t* lhs = &f_->lhs_bits[d * words_];
    for (std::size_t w = 0; w < words_; ++w) {
      if ((lhs[w] & ~bits[w]) != 0) {
        return false;
      }
    }
    return true;
  }
  void apply(std::size_t d, std::size_t i, std::size_t j);
  void apply_right(std::size_t d, std::size_t i, std::size_t j);
  void merge(attr y, std::uint32_t low, std::uint32_t high);

  struct agreement {
    std::uint32_t i, j;
    attr column;
  };
  const chase_of_f* f_;
  std::size_t words_;
  std::size_t n_;                     // the names of R: a row's cells
  std::vector<std::uint32_t> cells_;  // the rows, one after another
  std::vector<std::uint64_t> same_;   // per pair of rows, `words_` words
  std::uint32_t next_ = 1;
  std::vector<agreement> fresh_;
  std::vector<std::size_t> changed_;  // the rows a merge changed
  std::vector<std::uint32_t> open_;   // per row, its cells not yet 0
  bool whole_ = false;                // some row is 0 everywhere
  std::size_t work_ = 0;
};

// What grading needs of F alone, worked out once for an assignment and
// shared by all its answers. Each answer's model numbers the names its own
// way (its components' names first), so what is kept is F's: its minimal
// cover for any numbering (shared_cover), closures under F over R's names,
// closures under F as an answer's own dependencies are read after it, and
// F's sides for the repair for R's own small chase.
struct shared_of_f {
  shared_of_f(const model& problem, const model& schema,
              const std::string& dependencies);
  shared_cover cover;
  closer whole;      // under F, numbered as `assignment::schema`
  model f;           // F alone, as `assignment::dependencies` reads
  closer of_f;       // under F, numbered as `f`
  chase_of_f chase;  // F, numbered as `assignment::problem`
  // Answers whose repair for R ran out, which the small chase tells with no
  // candidate chased by the program's chase: an effort counter for tests.
  std::size_t ran_out_unchased = 0;
};

// The exercise: R and F, what is known of them once, and the target.
struct assignment {
  model problem;                      // as read, its reserved lines left out
  std::optional<normal_form> target;  // from "target:"
  std::string dependencies;           // F as lines of an input file
  model schema;                       // R as one component, and F
  analysis whole;                     // its analyses: the keys of R, its form
  // Shared by every answer, which grading fills in as it goes; none: each
  // answer works out F's pieces on its own (the same results, slower).
  std::shared_ptr<shared_of_f> shared;
};

// Reads an assignment. Its slips are errors: they come back in `errors` as
// console lines (the reader's warnings, and reserved lines it cannot read),
// and then no assignment does.
[[nodiscard]] std::optional<assignment> assignment_of(std::string_view text,
                                                      std::string& errors);

// Grades the answer `text`, from the file `file`. An empty, blank or binary
// text is not gradable.
[[nodiscard]] graded grade(const assignment& a, std::string_view file,
                           std::string_view text, const rubric& weights = {});

// The explanation of the answer `text`'s components under F, as `grade`
// judges them: what feedback (feedback.h) shows of a failed check.
[[nodiscard]] explanation answer_explanation(const assignment& a,
                                             std::string_view text);

// The result for an answer that cannot be graded (`why`: the file could not
// be read, ...): not gradable, every check that counts failed, 0 points of
// the same maximum as every other answer.
[[nodiscard]] graded unreadable(const assignment& a, std::string_view file,
                                std::string_view why,
                                const rubric& weights = {});

// Every answer's maximum under `a` and `weights`.
[[nodiscard]] std::size_t max_score(const assignment& a,
                                    const rubric& weights = {});

// A cell of CSV: as it is, or in double quotes with each quote doubled when
// it holds a comma, a quote or a line break.
[[nodiscard]] std::string csv_cell(std::string_view s);

// The CSV of results: a header line, then one line per answer: the file, the
// score, the total, and for each check of kCheckNames 1 (passed), 0 (failed)
// or nothing (not graded).
[[nodiscard]] std::string csv_header();
[[nodiscard]] std::string csv_line(const graded& g);

// The check columns of a CSV line: for each check of kCheckNames a comma
// and 1 (passed), 0 (failed) or nothing (not graded).
[[nodiscard]] std::string csv_checks(const graded& g);

#endif  // LOSSLESS_GRADE_H_
