// Exercises drawn to a teacher's request (`lossless --generate SPEC OUTDIR`):
// a spec of `key: value` lines says what the schema must be (its names,
// dependencies, keys and normal form, a given decomposition and whether it
// is lossless or preserving, what the exercise asks for); each exercise
// comes with a model answer and every fact the library knows of it.
#ifndef LOSSLESS_GENERATE_H_
#define LOSSLESS_GENERATE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "analysis.h"

// A count, or a range of counts written "5-7".
struct count_range {
  std::size_t low = 0;
  std::size_t high = 0;
  bool operator==(const count_range&) const = default;
};

// The decomposition an exercise gives, if any, and its verdict.
enum class given_decomposition : std::uint8_t { none, lossless, lossy };

// How hard an exercise is, by its score (`difficulty_of`).
enum class difficulty : std::uint8_t { any, easy, medium, hard };

// What a spec asks for; every key is optional, these are the defaults.
struct exercise_spec {
  count_range names{5, 6};          // how many names R has
  count_range dependencies{3, 5};   // how many dependencies F has
  std::optional<std::size_t> keys;  // how many candidate keys
  std::optional<normal_form> form;  // R's normal form, exactly
  given_decomposition decomposition = given_decomposition::none;
  std::optional<bool> preserving;                // of the given decomposition
  normal_form target = normal_form::boyce_codd;  // the answer's form
  difficulty level = difficulty::any;
  std::size_t count = 1;
  std::uint64_t seed = 1;
  std::string vocabulary = "letters";  // or "courses", "staff"
  bool instance = false;               // an example relation (up to 6 names)
  bool unique = false;  // only exercises with one correct answer for the
                        // target (analysis_answers.h)
  // One exercise for each, named by the identifier, in place of `count`.
  std::vector<std::string> students;
};

// The tries an exercise may take before the spec is said to be unmet.
inline constexpr std::size_t kTries = 20000;

// The most names a spec may ask for, and the most dependencies.
inline constexpr std::size_t kMostNames = 12;
inline constexpr std::size_t kMostDependencies = 30;

// The most exercises one run makes.
inline constexpr std::size_t kMostExercises = 10000;

// A spec that cannot be read or met: its one line, without "ERROR: ".
struct spec_error {
  std::string message;
};

// Reads a spec: `key: value` lines, `#` comments and empty lines passed
// over.
[[nodiscard]] std::variant<exercise_spec, spec_error> spec_of(
    std::string_view text);

// One generated exercise: its files' texts.
struct exercise {
  std::string name;        // "exercise-01"
  std::string assignment;  // NAME.txt: R, F, the decomposition, the target
  std::string answer;      // NAME.answer.txt: a model answer
  std::string facts;       // NAME.json: the spec's seed and score, and the
                           // library's explanation
  std::string instance;    // NAME.instance.txt, or empty
  std::size_t score = 0;   // its difficulty score
};

// The score of an exercise from what the library found: 2 for each key past
// the first, 1 for each name past four, 2 for each dependency of the cover
// whose left side is no superkey, and the passes the chase of the given
// decomposition took. easy is up to 4, medium 5 to 8, hard 9 and more.
[[nodiscard]] std::size_t difficulty_of(const model& m, const analysis& a,
                                        std::size_t passes);
[[nodiscard]] difficulty level_of(std::size_t score);

// `spec.count` exercises, each different from the others up to a renaming
// of its names, or what could not be met.
[[nodiscard]] std::variant<std::vector<exercise>, spec_error> generated(
    const exercise_spec& spec);

// An example relation of `m`'s names that satisfies exactly the functional
// dependencies F implies (an Armstrong relation): a row of zeros and, for
// each closed set of names but R, a row that agrees with it on that set
// alone. As a table of the text: a header of names, then the rows.
[[nodiscard]] std::vector<std::vector<std::string>> armstrong_relation(
    const model& m);

#endif  // LOSSLESS_GENERATE_H_
