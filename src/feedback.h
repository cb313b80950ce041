// Feedback a student can read: one graded answer (grade.h) as what failed and
// why, in the words of the checks and of --explain (sentences.h): the
// counterexample's rows, each dependency lost with its reason. As plain text,
// Markdown or HTML.
#ifndef LOSSLESS_FEEDBACK_H_
#define LOSSLESS_FEEDBACK_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "explanation.h"
#include "grade.h"

// What the feedback is written in.
enum class medium { text, markdown, html };

// "text", "markdown" or "html" to its medium; nothing for anything else.
[[nodiscard]] std::optional<medium> medium_named(std::string_view name);

// The most rows of a table (a counterexample) and the most dependencies lost
// that the feedback of one check shows; a line says how many more there are.
inline constexpr std::size_t kFeedbackRows = 5;

// The feedback for check `k` of `g`: its reason, and for a failed
// "lossless" or "preservation" check the lines of --explain that show why,
// from `e`, the explanation of the answer's components, when given. Ends
// with a newline.
[[nodiscard]] std::string check_feedback(const graded& g, std::size_t k,
                                         const explanation* e, medium m);

// The feedback for the whole answer: its points (`score` of `max_score`),
// then the feedback of each failed check, or that every check passed; for
// an answer that could not be graded, why. Ends with a newline.
[[nodiscard]] std::string feedback(const graded& g, std::size_t score,
                                   std::size_t max_score, const explanation* e,
                                   medium m);

// Text as HTML shows it: & < > " ' as character references.
[[nodiscard]] std::string html_escaped(std::string_view text);

// Text as Markdown shows it: every ASCII punctuation character that Markdown
// may read as markup behind a backslash.
[[nodiscard]] std::string markdown_escaped(std::string_view text);

#endif  // LOSSLESS_FEEDBACK_H_
