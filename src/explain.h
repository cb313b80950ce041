// The text that `lossless --explain` prints: the explanation (explanation.h)
// worked through as a person does it by hand: the components, the tableau,
// every step of the chase up to the first all-distinguished row, the verdict
// with its reason, which dependencies the decomposition preserves, and the
// rest of the exercise (analysis.h).
#ifndef LOSSLESS_EXPLAIN_H_
#define LOSSLESS_EXPLAIN_H_

#include <string>

#include "explanation.h"
#include "input.h"

// The explanation as text. Each line ends with a newline.
[[nodiscard]] std::string text_of(const explanation& e);

#endif  // LOSSLESS_EXPLAIN_H_
