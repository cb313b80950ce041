// How many correct answers an exercise has for its target: the distinct
// BCNF decompositions the splitting method reaches, or the distinct 3NF
// syntheses of the distinct minimal covers, counted up to a cap.
#ifndef LOSSLESS_ANALYSIS_ANSWERS_H_
#define LOSSLESS_ANALYSIS_ANSWERS_H_

#include <cstddef>
#include <optional>

#include "analysis.h"
#include "input.h"

// The most answers counted: past it a count reads as the cap.
inline constexpr std::size_t kAnswerCap = 50;

// The most names a schema may have for its answers to be counted: each
// piece is tested against every subset of its names.
inline constexpr std::size_t kMostCountedNames = 16;

struct answer_count {
  std::size_t count = 0;  // distinct correct answers, 1 to kAnswerCap
  bool capped = false;    // the count stopped at the cap: kAnswerCap or more,
                          // or more ways than the enumeration's bound (1,000
                          // partial answers of one piece, 200,000 steps)
  bool operator==(const answer_count&) const = default;
};

// The BCNF decompositions of R, all of `m`'s names, under F. At a piece S
// not in BCNF the method may split on any minimal violating set X: X a
// subset of S whose closure within S (its closure under F, less the names
// outside S) is neither X nor S, no proper subset of X being one; the
// halves are that closure and X with the names of S outside it. A piece is
// in BCNF when no subset of it violates (every subset is tried). Two
// decompositions are the same answer when they have the same components
// once those held in another are dropped, as the library's own are.
// Nothing past kMostCountedNames names.
[[nodiscard]] std::optional<answer_count> bcnf_answers(const model& m);

// The 3NF syntheses of R under F, one for each minimal cover the textbook
// method reaches: F with one name on each right side (trivial ones
// dropped); each left side reduced to any minimal subset of it that still
// determines its right side; then dependencies implied by the others
// dropped one at a time, in any order, until none is. The synthesis groups
// the cover by left side, adds any one candidate key of R when no group
// holds a superkey, and drops components held in another. Syntheses with
// the same components are the same answer. Nothing past kMostCountedNames
// names.
[[nodiscard]] std::optional<answer_count> synthesis_answers(const model& m);

// The count for `target`: BCNF or 3NF.
[[nodiscard]] std::optional<answer_count> answers_for(const model& m,
                                                      normal_form target);

#endif  // LOSSLESS_ANALYSIS_ANSWERS_H_
