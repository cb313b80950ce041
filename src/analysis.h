// The rest of a normalization exercise, answered from the same input: keys
// and normal form of R, a minimal cover, each component's dependencies, keys
// and form, the suggested decompositions (`kDecompositions`) and the repair
// of a lossy decomposition (doc/design.md, "The analyses").
#ifndef LOSSLESS_ANALYSIS_H_
#define LOSSLESS_ANALYSIS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "input.h"
#include "preserve.h"

namespace analysing {
struct meter;
}

using names_list = std::vector<attr>;

// What each section may spend: closures (each linear in the size of the
// dependencies) or, for the repair, candidate components chased and the work
// of their chases. The explanation's chase (trace.h) has a budget too. The
// minimal cover has none: it runs to its end.
struct budgets {
  std::size_t keys = 20000;           // the keys of R
  std::size_t components = 100000;    // all the components together, each
                                      // taking its share of what is left
  std::size_t decomposition = 20000;  // the BCNF decomposition's checks
  std::size_t repair = 5000;          // candidate components tried
  std::size_t chase = 5'000'000;      // the repair's chases: steps of work
                                      // (effort, engine.h), reading included
  std::size_t trace = 200'000;        // the chase --explain shows: units of
                                      // work (trace.h)
  bool operator==(const budgets&) const = default;
};

// `full`, cut down for a large input so that no section spends much more than
// a few hundred million steps: a closure costs about the number of names and
// dependency names, a candidate about the size of the whole input. The budgets
// counted in work (`chase`, `trace`) are not cut down.
[[nodiscard]] budgets scaled(const model& m, budgets full = {});

// A dependency with one name on the right.
struct rule {
  names_list lhs;
  attr rhs = 0;
  bool operator==(const rule&) const = default;
};

// The keys of a schema and its prime names.
struct keyset {
  std::vector<names_list> keys;  // each minimal; fewest names first
  names_list prime;              // the names of some key
  bool finished = true;          // false: the budget ran out, more may exist
};

enum class normal_form { first, second, third, boyce_codd };

// A dependency that keeps a component out of a normal form.
struct breach {
  normal_form missed = normal_form::second;  // 2NF, 3NF or BCNF
  rule by;
  names_list key;  // for 2NF: the key whose proper part `by.lhs` is
};

// One component (one per distinct set of names, in input order).
struct part {
  std::uint32_t row = 0;    // index of its first component line in `comps`
  names_list names;         // its names
  std::vector<rule> cover;  // a minimal cover of what F implies on it
  keyset keys;              // its keys under those dependencies
  bool finished = true;     // false: the budget ran out; nothing below is known
  normal_form form = normal_form::first;  // the highest it is in
  std::vector<breach> breaches;           // one per form it misses
};

// The normal form of R itself under F, and the dependency that keeps it out of
// the next form up.
struct schema_form {
  bool finished = false;  // false: the keys of R are not all known, or the
                          // budget ran out; nothing below is known
  normal_form form = normal_form::first;  // the highest R is in
  std::vector<breach> breaches;  // none in BCNF; else one, for the next form
};

// A piece S of R that the BCNF decomposition split in two, and why: the
// dependency X->Y that holds in S (Y: what X determines in S beyond X) with X
// not a superkey of S. The halves are X with Y, and X with the rest of S.
struct split {
  names_list piece;    // S
  names_list lhs;      // X
  names_list rhs;      // Y
  names_list rest;     // X and the names of S outside X's closure
  bool breach = true;  // X->Y breaks BCNF in S; false: X is a superkey of S,
                       // and S, too wide to check every subset, is split
                       // losslessly all the same
  // Where S came from, so that a reader can name it without its names: the
  // split (an index of `decomposition::reasons`) whose half it is, and which
  // half (X with Y, or the rest); `kWhole` for R itself.
  static constexpr std::size_t kWhole = ~std::size_t{0};
  std::size_t of = kWhole;
  bool first_half = false;
};

// Why the 3NF synthesis made a component: the left sides of the minimal
// cover whose dependencies it was made for, in cover order; none for the key
// of R added because no other component holds one.
struct ground {
  std::vector<names_list> lhs;
};

// The algorithms that suggest a decomposition of R (`kDecompositions`).
enum class decomposition_kind : std::uint8_t { synthesis, bcnf };

// How many kinds there are: the rows of `kDecompositions`.
inline constexpr std::size_t kDecompositionKinds = 2;

// Why a decomposition holds what it holds, as its kind gives reasons: a
// ground per component for the synthesis, a split for BCNF.
using decomposition_reason = std::variant<ground, split>;

// A decomposition of R suggested to compare with.
struct decomposition {
  decomposition_kind kind = decomposition_kind::synthesis;
  bool done = false;     // false: not built (see `note`)
  bool finished = true;  // false: a piece may not be in BCNF (see `note`)
  std::string note;      // what was not done or not finished, and why
  std::vector<names_list> comps;
  std::string text;       // a complete input file: the components, then F
  bool lossless = false;  // the fast chase's verdict on `text`
  std::vector<std::size_t> lost;      // the dependencies of F it does not
                                      // preserve, as indices of `model::deps`
  std::vector<std::size_t> untested;  // those the preservation test's budget
                                      // left untested, the same way
  // 3NF: a ground per component, in order; BCNF: each split, in the order
  // made.
  std::vector<decomposition_reason> reasons;
};

// The smallest set of names whose addition as one more component makes a
// lossy decomposition lossless.
struct repair {
  bool needed = false;       // the decomposition given is lossy
  bool finished = false;     // the search reached its answer in the budget
  names_list names;          // the first smallest such set, when finished
  std::size_t tried = 0;     // candidates tried
  std::size_t chased = 0;    // of those, the ones whose input was chased:
                             // the others settled by a closure
  std::size_t size = 0;      // the size of the largest candidates tried
  bool out_of_work = false;  // not finished because the chases' work ran
                             // out, rather than the candidates
};

struct analysis {
  budgets given;
  names_list schema;  // R
  keyset keys;        // of R under F
  std::vector<rule> cover;
  schema_form whole;  // R's own normal form
  std::vector<part> parts;
  // One per kind, in the order of `kDecompositions`: the 3NF synthesis
  // (lossless, dependency-preserving), the BCNF decomposition (lossless,
  // every piece in BCNF).
  std::array<decomposition, kDecompositionKinds> suggested;
  repair fix;
  // The work of the closures under the minimal cover that every section
  // shares (closer::work): an effort counter for tests of growth.
  std::size_t closure_work = 0;
  // The work of the closures that worked out the minimal cover; 0 when it
  // was handed in (analyse_components).
  std::size_t cover_work = 0;

  [[nodiscard]] const decomposition& of(decomposition_kind k) const {
    return suggested[static_cast<std::size_t>(k)];
  }
  [[nodiscard]] const decomposition& synthesis() const {
    return of(decomposition_kind::synthesis);
  }
  [[nodiscard]] const decomposition& bcnf() const {
    return of(decomposition_kind::bcnf);
  }
};

// One kind of decomposition: the one table that `analyse`, the text's
// sections (sentences.h) and the JSON writer (json.h) go through, so that a
// kind more is one algorithm and one row (and its name in the enum).
struct decomposition_row {
  decomposition_kind kind;
  const char* name;     // its section of the text and member of "analysis"
  const char* title;    // how the text names it: "3NF synthesis"
  const char* reasons;  // the JSON member of its reasons: "grounds"
  std::size_t budgets::*budget;  // what its checks may spend, or nullptr
  // The algorithm, under the closures of the minimal cover.
  decomposition (*make)(const model& m, const analysis& a, closer& gi,
                        analysing::meter& spend);
};

// In the order `analyse` makes them and the text and JSON tell them.
extern const std::array<decomposition_row, kDecompositionKinds> kDecompositions;

[[nodiscard]] analysis analyse(const model& m, const budgets& spend);

// The same for a decomposition whose verdict (`lossless`) is known already,
// so that the repair does not chase it again.
[[nodiscard]] analysis analyse(const model& m, const budgets& spend,
                               bool lossless);

// Only the sections that depend on the components: the minimal cover (which
// they need), each component's and the repair. The keys of R, its form and
// the suggested decompositions depend on R and F alone and are left undone
// (`whole.finished` and each decomposition's `done` false), for a caller
// that has them already: grading computes them once for the assignment
// and shares them among all its answers.
[[nodiscard]] analysis analyse_components(const model& m, const budgets& spend,
                                          bool lossless);

// The same with the minimal cover of m's dependencies handed in: `cover`
// is what minimal_cover would give, worked out once for many inputs of one
// F (shared_cover).
[[nodiscard]] analysis analyse_components(const model& m, const budgets& spend,
                                          bool lossless,
                                          const std::vector<rule>& cover);

// The minimal cover of one F for many inputs that read it, each numbering
// the names its own way: grading reads every answer's components with the
// assignment's F. The cover of such an input is the one minimal_cover gives
// it, rule for rule, but the closures behind it are taken once: the split
// dependencies' closures for the schema, a left side's reduction once for
// each order of its names met (the order decides which name goes first),
// and the redundant ones once for each set of reduced sides.
class shared_cover {
 public:
  // F as `schema` reads it: every name of F is a name of the schema.
  explicit shared_cover(const model& schema);
  // minimal_cover(m), for an `m` whose dependencies are the schema's, line
  // for line and name for name.
  [[nodiscard]] std::vector<rule> cover_of(const model& m);
  // Effort counters for tests of growth: the times the redundant
  // dependencies were worked out, the left sides reduced, and the work of
  // every closure taken (closer::work).
  [[nodiscard]] std::size_t covers() const { return covers_; }
  [[nodiscard]] std::size_t reductions() const { return reductions_; }
  [[nodiscard]] std::size_t work() const;

 private:
  std::size_t names_;
  std::vector<rule> split_;  // in the schema's numbers, sides ascending
  closer same_;              // closures under them
  std::map<std::string, attr, std::less<>> number_;  // the schema's numbers
  // A split dependency's number and its left side in an order met, to the
  // side reduced (in that order).
  std::map<std::pair<std::size_t, names_list>, names_list> reduced_;
  // The reduced split dependencies as sets, to the ones that stand: at
  // most kMostKept sets.
  static constexpr std::size_t kMostKept = 64;
  std::map<std::vector<std::pair<names_list, attr>>, std::vector<bool>> kept_;
  std::size_t covers_ = 0;
  std::size_t reductions_ = 0;
  std::size_t work_ = 0;
};

// The text of an input file made of the components `comps` and the
// dependencies of `m` as written, which `read` gives back name for name (a
// first name that begins with a byte-order mark, which the reader would
// drop, is led by a second one).
[[nodiscard]] std::string input_text(const model& m,
                                     const std::vector<names_list>& comps);

// Whether a dependency X->Y breaks a normal form in a schema, and if not, why
// not: the rule the analyses judge the components by and grading judges an
// answer's claims by.
enum class breach_test {
  breaks,          // it breaks the form
  trivial,         // Y holds no name outside X
  superkey,        // 3NF, BCNF: X is a superkey of the schema
  prime,           // 2NF, 3NF: every name of Y outside X is prime
  no_part_of_key,  // 2NF: X is no proper part of a key
};

// The test of X->Y (`lhs`, `rhs`) against `form` (2NF, 3NF or BCNF) in a
// schema with the keys `keys` and the prime names `prime` (a flag per
// attribute number); `superkey`, whether X is a superkey of it, is read for
// 3NF and BCNF only. For 2NF a breach has X a proper part of a key
// (`part_of_key`) and a name of Y outside X that is not prime.
[[nodiscard]] breach_test breach_of(normal_form form, std::span<const attr> lhs,
                                    std::span<const attr> rhs, bool superkey,
                                    const std::vector<bool>& prime,
                                    const std::vector<names_list>& keys);

// The first of `keys` that `lhs` is a proper part of, or nullptr; `n` is
// the number of attributes.
[[nodiscard]] const names_list* part_of_key(std::span<const attr> lhs,
                                            const std::vector<names_list>& keys,
                                            std::size_t n);

// "2NF", "3NF", "BCNF" (and "1NF").
[[nodiscard]] const char* form_name(normal_form f);

#endif  // LOSSLESS_ANALYSIS_H_
