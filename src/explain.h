// The text that `lossless --explain` prints: the explanation (explanation.h)
// worked through as a person does it by hand: the components, the tableau,
// every step of the chase up to the first all-distinguished row, the verdict
// with its reason, which dependencies the decomposition preserves, and the
// rest of the exercise (analysis.h).
#ifndef LOSSLESS_EXPLAIN_H_
#define LOSSLESS_EXPLAIN_H_

#include <cstddef>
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
// table, to `table`: for a renderer that writes them out as they come. For a
// piece of a section (section_part), `label_width` is the section's.
void for_each_line(const section& s,
                   const std::function<void(std::string_view)>& text,
                   const std::function<void(const text_table&)>& table,
                   std::size_t label_width = 0);

// The explanation as text. Each line ends with a newline.
[[nodiscard]] std::string text_of(const explanation& e);

// How many bytes of the text `write_text` gathers before it hands them on.
inline constexpr std::size_t kTextChunk = std::size_t{1} << 16;

// The same text handed to `out` in pieces as it is made, each of about
// kTextChunk bytes (a longer line on its own, and its newline), so that only
// the section at hand and one piece are held however long the text is. A
// piece refused (false from `out`) stops the text there; false then.
[[nodiscard]] bool write_text(const explanation& e,
                              const std::function<bool(std::string_view)>& out);

#endif  // LOSSLESS_EXPLAIN_H_
