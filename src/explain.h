// The text that `lossless --explain` prints: the tableau test worked through
// as a person does it by hand, the reason for the verdict, and which
// dependencies the decomposition preserves.
//
// The steps shown are those of `chase` (tableau.h) itself; nothing here
// equates symbols. Symbols are written as textbooks draw them: aC is the
// distinguished symbol of column C, bRC the symbol of row R's own in column C
// (rows and columns numbered from 1). When the tableau has ten or more rows or
// columns a dot parts the two numbers (b12.3), so that they stay readable.
#ifndef LOSSLESS_EXPLAIN_H_
#define LOSSLESS_EXPLAIN_H_

#include <cstddef>
#include <span>
#include <string>

#include "input.h"
#include "tableau.h"

// The names of the attributes `xs` joined by ",", as a component or a side is
// written, each shown safely (display.h).
[[nodiscard]] std::string joined(const model& m, std::span<const column> xs);

// A dependency as written: its left names joined by ",", "->", its right names
// joined by ",". The names are the trimmed ones.
[[nodiscard]] std::string spelled(const model& m, const dep& d);

// The same two, with each name's own bytes rather than shown safely: the text
// of an input file that reads back to the same names.
[[nodiscard]] std::string joined_raw(const model& m,
                                     std::span<const column> xs);
[[nodiscard]] std::string spelled_raw(const model& m, const dep& d);

// The closing line of the preservation section: `lost` of `total`
// dependencies are not preserved.
[[nodiscard]] std::string summary(std::size_t lost, std::size_t total);

// The symbol `x` of the tableau `t` in the notation above.
[[nodiscard]] std::string notation(const item& x, const tab& t);

// The whole explanation: the components, the initial tableau, every step of
// the chase that changed it, the final tableau, the verdict with its reason,
// and then, for each dependency as written, whether the components alone
// still enforce it (preserve.h), and why not. Each line ends with a newline.
[[nodiscard]] std::string explain(const model& m);

#endif  // LOSSLESS_EXPLAIN_H_
