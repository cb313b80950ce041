// The text that `lossless --explain` prints: the explanation (explanation.h)
// worked through as a person does it by hand: the components, the tableau,
// every step of the chase up to the first all-distinguished row, the verdict
// with its reason, and which dependencies the decomposition preserves.
#ifndef LOSSLESS_EXPLAIN_H_
#define LOSSLESS_EXPLAIN_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "explanation.h"
#include "input.h"

// Names joined by ",", as a component or a side is written, each as
// `shown` (display.h) prints it.
[[nodiscard]] std::string joined(const std::vector<std::string>& names);

// A dependency as written: its left names joined by ",", "->", its right
// names joined by ",".
[[nodiscard]] std::string spelled(const shown_dependency& d);

// The same, for names of the model by number: as shown (`joined`, `spelled`),
// or with each name's own bytes, the text of an input file that reads back to
// the same names (`joined_raw`, `spelled_raw`).
[[nodiscard]] std::string joined(const model& m, std::span<const column> xs);
[[nodiscard]] std::string spelled(const model& m, const dep& d);
[[nodiscard]] std::string joined_raw(const model& m,
                                     std::span<const column> xs);
[[nodiscard]] std::string spelled_raw(const model& m, const dep& d);

// The closing line of the preservation section: `lost` of `total`
// dependencies are not preserved.
[[nodiscard]] std::string summary(std::size_t lost, std::size_t total);

// Why dependency `d` is not preserved ("" when it is): "no component holds
// Z, so nothing can reach it", or "from A the components reach only A, not B".
[[nodiscard]] std::string reason(const explanation& e, std::size_t d);

// The number of characters of UTF-8 text: its bytes but continuation bytes.
[[nodiscard]] std::size_t display_width(std::string_view text);

// The explanation as text. Each line ends with a newline.
[[nodiscard]] std::string text_of(const explanation& e);

// The text of the explanation of `m`.
[[nodiscard]] std::string explain(const model& m);

#endif  // LOSSLESS_EXPLAIN_H_
