// The text that `lossless --explain` prints: the explanation (explanation.h)
// worked through as a person does it by hand: the components, the tableau,
// every step of the chase up to the first all-distinguished row, the verdict
// with its reason, which dependencies the decomposition preserves, and the
// rest of the exercise (analysis.h).
#ifndef LOSSLESS_EXPLAIN_H_
#define LOSSLESS_EXPLAIN_H_

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "explanation.h"
#include "input.h"
#include "sentences.h"

// One line of a section as the text prints it: a sentence, its indentation
// included and without a newline or blanks at its end; or a table, its
// header's names spelled as the text shows them, for `text_of` to lay out.
using text_line = std::variant<std::string, text_table>;

// The lines the text prints for section `s`: a block each, a paragraph with
// breaks one per run between them.
[[nodiscard]] std::vector<text_line> lines_of(const section& s);

// The same lines handed one at a time, as they are made, to `text` or, for a
// table, to `table`: for a renderer that writes them out as they come.
void for_each_line(const section& s,
                   const std::function<void(std::string_view)>& text,
                   const std::function<void(const text_table&)>& table);

// The explanation as text. Each line ends with a newline.
[[nodiscard]] std::string text_of(const explanation& e);

#endif  // LOSSLESS_EXPLAIN_H_
