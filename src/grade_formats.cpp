/*
 * Turns one graded answer into the text of each export format and leaves writing it out to the
 * caller. CSV and grade sheet rows are joined cell by cell, each free text passing through
 * spreadsheet_cell, while the JSON objects grow in a string through member. File names go through
 * file_text or identifier_of first, so a strange byte in a path is spelled out before any quoting.
 * Nothing is kept between calls, so a head and its rows agree only if the caller asks for the same
 * columns.
 */
#include "grade_formats.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "json.h"
#include "spelling.h"

namespace {

// Must stay equal to the entry in kCheckNames: gradable finds the check by this name, and with no
// match it would call every answer gradable.
constexpr std::string_view kRead = "read";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// A number from 0 to 1 as JSON writes it: the shortest decimal that reads
// back to the same double.
std::string fraction(points p) {
  // A maximum of 0 gives 0 rather than a division by zero, which JSON could not write.
  const double x = p.of == 0 ? 0.0 : p.got / static_cast<double>(p.of);
  // The fewest significant digits that read back, as to_chars would give
  // them; the page's C++ library has no to_chars for a double.
  std::array<char, 32> buf{};
  // 17 significant digits are enough for any double to read back. For 1/4, one digit gives "0.2",
  // which reads back as another number, so two digits give "0.25".
  for (int digits = 1; digits <= 17; ++digits) {
    const int n = std::snprintf(buf.data(), buf.size(), "%.*g", digits, x);
    if (n > 0 && std::strtod(buf.data(), nullptr) == x) {
      return {buf.data(), static_cast<std::size_t>(n)};
    }
  }
  return "0";
}

// `"key":` and the value, after a comma unless it is the first member.
void member(std::string& out, std::string_view key, std::string_view json) {
  // The last character tells whether a comma is due, so `out` must already hold its opening brace.
  // `json` goes in as it stands: a string has to be quoted by the caller.
  out += out.back() == '{' ? "" : ",";
  append_quoted(out, key);
  out.append(":").append(json);
}

}  // namespace

std::optional<grade_format> format_named(std::string_view name) {
  constexpr std::pair<std::string_view, grade_format> kNames[] = {
      {"jsonl", grade_format::jsonl},
      {"csv", grade_format::csv},
      {"gradescope", grade_format::gradescope},
      {"prairielearn", grade_format::prairielearn},
      {"sheet", grade_format::sheet},
  };
  // The match is exact, case included: "CSV" names no format.
  for (const auto& [n, f] : kNames) {
    if (n == name) {
      return f;
    }
  }
  return std::nullopt;
}

bool writes_files(grade_format f) {
  return f == grade_format::gradescope || f == grade_format::prairielearn;
}

points answer_points(const graded& g) {
  return {g.score, g.max_score};
}

points check_points(const graded& g, std::size_t k, const rubric& /*weights*/) {
  return {g.checks[k].points, g.checks[k].max_points};
}

bool gradable(const graded& g) {
  return std::none_of(g.checks.begin(), g.checks.end(),
                      [](const check& c) { return c.name == kRead && !c.ok; });
}

std::string file_text(std::string_view path) {
  return escaped(path);
}

std::string identifier_of(std::string_view path) {
  // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is kept.
  std::string_view base = path.substr(path.rfind('/') + 1);
  const std::size_t dot = base.rfind('.');
  // A dot in front is no extension: ".profile" stays whole, while "a.tar.gz" becomes "a.tar".
  if (dot != std::string_view::npos && dot > 0) {
    base = base.substr(0, dot);
  }
  // These names cannot serve as a folder of their own, so the uncut name gets an underscore: ".."
  // becomes ".._" and a path ending in a slash becomes "_".
  if (base.empty() || base == "." || base == "..") {
    return file_text(path.substr(path.rfind('/') + 1)) + "_";
  }
  return file_text(base);
}

std::string spreadsheet_cell(std::string_view text) {
  constexpr std::string_view kFormula = "=+-@\t\r";
  std::string cell;
  // Only the first character matters. The single quote is added before csv_cell runs, so it lands
  // inside any double quotes: =A1,B1 becomes "'=A1,B1".
  if (!text.empty() && kFormula.find(text.front()) != std::string_view::npos) {
    cell += '\'';
  }
  cell.append(text);
  return csv_cell(cell);
}

std::string csv_head(bool with_feedback) {
  std::string out = csv_header();
  if (with_feedback) {
    // The header ends with its line break, so the new column goes just before that last character.
    out.insert(out.size() - 1, ",feedback");
  }
  return out;
}

std::string csv_row(const graded& g, const std::string* feedback) {
  const points p = answer_points(g);
  std::string out = spreadsheet_cell(file_text(g.file));
  out.append(",").append(points_text(p.got));
  out.append(",").append(std::to_string(p.of));
  // csv_checks puts a comma before each of its cells, so none is added here.
  out += csv_checks(g);
  if (feedback != nullptr) {
    out.append(",").append(spreadsheet_cell(*feedback));
  }
  return out + "\n";
}

std::string sheet_head() {
  // The byte order mark belongs at the very start of the output, so this head is written once,
  // before any row.
  return std::string(kBom) + "identifier,grade,maximum grade,feedback,file\n";
}

std::string sheet_row(const graded& g, std::string_view feedback) {
  const points p = answer_points(g);
  std::string out = spreadsheet_cell(identifier_of(g.file));
  out.append(",").append(points_text(p.got));
  out.append(",").append(std::to_string(p.of));
  out.append(",").append(spreadsheet_cell(feedback));
  out.append(",").append(spreadsheet_cell(file_text(g.file)));
  return out + "\n";
}

std::string jsonl_row(const graded& g, const std::string* feedback) {
  std::string line = json_line(g);
  if (feedback == nullptr) {
    return line;
  }
  // json_line ends with "}\n": the member goes before them.
  line.resize(line.size() - 2);
  member(line, "feedback", quoted(*feedback));
  return line + "}\n";
}

std::string gradescope_json(const graded& g, const rubric& weights,
                            std::string_view feedback,
                            const std::vector<std::string>& check_feedback,
                            medium m) {
  const std::string format = m == medium::html       ? "\"html\""
                             : m == medium::markdown ? "\"md\""
                                                     : "\"text\"";
  std::string out = "{";
  member(out, "score", points_text(answer_points(g).got));
  member(out, "output", quoted(feedback));
  member(out, "output_format", format);
  member(out, "visibility", "\"visible\"");
  // The nested object is built in a string of its own, because member judges the comma by the end
  // of the string it is given.
  std::string extra = "{";
  member(extra, "file", quoted(file_text(g.file)));
  member(extra, "gradable", gradable(g) ? "true" : "false");
  member(out, "extra_data", extra + "}");
  std::string tests = "[";
  for (std::size_t k = 0; k < g.checks.size(); ++k) {
    const points p = check_points(g, k, weights);
    std::string t = "{";
    member(t, "name", quoted(g.checks[k].name));
    member(t, "score", points_text(p.got));
    member(t, "max_score", std::to_string(p.of));
    // The status follows the check's verdict, not its points: a check that earned part of its
    // points without being ok is "failed".
    member(t, "status", g.checks[k].ok ? "\"passed\"" : "\"failed\"");
    // `check_feedback` runs parallel to g.checks and needs an entry for each check.
    member(t, "output", quoted(check_feedback[k]));
    member(t, "output_format", format);
    member(t, "visibility", "\"visible\"");
    tests += (k == 0 ? "" : ",") + t + "}";
  }
  member(out, "tests", tests + "]");
  return out + "}\n";
}

std::string prairielearn_json(const graded& g, const rubric& weights,
                              std::string_view feedback,
                              const std::vector<std::string>& check_feedback) {
  const bool ok = gradable(g);
  std::string out = "{";
  member(out, "gradable", ok ? "true" : "false");
  member(out, "score", ok ? fraction(answer_points(g)) : "0");
  member(out, "message", quoted(feedback));
  member(out, "file", quoted(file_text(g.file)));
  std::string tests = "[";
  // An answer that could not be read gets an empty list of tests and the score 0, and its
  // `check_feedback` is not looked at. The message and the file are still written.
  for (std::size_t k = 0; ok && k < g.checks.size(); ++k) {
    const points p = check_points(g, k, weights);
    std::string t = "{";
    member(t, "name", quoted(g.checks[k].name));
    member(t, "points", points_text(p.got));
    member(t, "max_points", std::to_string(p.of));
    member(t, "message", quoted(check_feedback[k]));
    tests += (k == 0 ? "" : ",") + t + "}";
  }
  member(out, "tests", tests + "]");
  return out + "}\n";
}
