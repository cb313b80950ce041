// The formats a course imports graded answers in (grade.h): JSON Lines, CSV,
// a grade sheet for Moodle and Canvas, and a results.json per answer for
// Gradescope and PrairieLearn. doc/grading.md lists each one's fields.
#ifndef LOSSLESS_GRADE_FORMATS_H_
#define LOSSLESS_GRADE_FORMATS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "feedback.h"
#include "grade.h"

enum class grade_format { jsonl, csv, gradescope, prairielearn, sheet };

// "jsonl", "csv", "gradescope", "prairielearn" or "sheet" to its format;
// nothing for anything else.
[[nodiscard]] std::optional<grade_format> format_named(std::string_view name);

// Whether a format writes a results.json per answer.
[[nodiscard]] bool writes_files(grade_format f);

// Points: what an answer or a check got, of how many.
struct points {
  std::size_t got = 0;
  std::size_t of = 0;
};

// The points of the answer, and of its check `k` as `weights` weigh it: the
// one place the formats take them from.
[[nodiscard]] points answer_points(const graded& g);
[[nodiscard]] points check_points(const graded& g, std::size_t k,
                                  const rubric& weights);

// Whether the answer could be graded at all: its file was read.
[[nodiscard]] bool gradable(const graded& g);

// A file name as every format writes it, one that reads back to its bytes:
// a backslash doubled, a control byte or a byte that is not UTF-8 as \xNN
// (as the console shows names, spelling.h).
[[nodiscard]] std::string file_text(std::string_view path);

// The identifier of an answer on a grade sheet and the name of its folder of
// results: its file's name without the folders before it and without its
// last extension ("answers/jdoe.txt" is "jdoe"), spelled as `file_text`.
[[nodiscard]] std::string identifier_of(std::string_view path);

// A CSV cell: a text that a spreadsheet would read as a formula (led by =,
// +, -, @, a tab or a carriage return) led by a single quote, and a cell
// with a comma, a quote or a line end in quotes, its quotes doubled.
[[nodiscard]] std::string spreadsheet_cell(std::string_view text);

// CSV: the header and one line per answer, the columns of csv_header
// (grade.h), and with feedback a last column "feedback".
[[nodiscard]] std::string csv_head(bool with_feedback);
[[nodiscard]] std::string csv_row(const graded& g, const std::string* feedback);

// The grade sheet: a UTF-8 byte order mark, then "identifier", "grade",
// "maximum grade", "feedback" and "file"; one line per answer.
[[nodiscard]] std::string sheet_head();
[[nodiscard]] std::string sheet_row(const graded& g, std::string_view feedback);

// JSON Lines with feedback: json_line's object (json.h) with a last member
// "feedback".
[[nodiscard]] std::string jsonl_row(const graded& g,
                                    const std::string* feedback);

// Gradescope's results.json for one answer: "score", "output" (the whole
// feedback), "output_format", "visibility", "extra_data" (the file, and
// whether it was graded) and "tests", one per check: "name", "score",
// "max_score", "status" ("passed" or "failed"), "output" (its feedback),
// "output_format" and "visibility".
[[nodiscard]] std::string gradescope_json(
    const graded& g, const rubric& weights, std::string_view feedback,
    const std::vector<std::string>& check_feedback, medium m);

// PrairieLearn's results.json for one answer: "gradable", "score" (from 0
// to 1), "message" (the whole feedback), "file" and "tests", one per check:
// "name", "points", "max_points" and "message" (its feedback).
[[nodiscard]] std::string prairielearn_json(
    const graded& g, const rubric& weights, std::string_view feedback,
    const std::vector<std::string>& check_feedback);

#endif  // LOSSLESS_GRADE_FORMATS_H_
