// The calls the page makes into the library, from its worker (web/worker.js):
// the text of an input file in, JSON out, built and written by the library
// exactly as `lossless --json` prints it (doc/json.md), or as
// `lossless --mvd --json` does; the closure calculator's steps; and for
// practice, an exercise drawn to a spec (`lossless --generate`'s) and an
// answer graded against it with its feedback (`lossless --grade`'s). Nothing
// is decided or computed here.
#include <emscripten/bind.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "closure.h"
#include "diagnose.h"
#include "engine.h"
#include "explanation.h"
#include "feedback.h"
#include "generate.h"
#include "grade.h"
#include "input.h"
#include "json.h"
#include "json_writer.h"
#include "spelling.h"
#include "tableau.h"

namespace {

// The whole explanation, as `lossless --json` prints it.
std::string explain_json(const std::string& text) {
  return json_of(explained(text));
}

// The same with "->>" lines read as multivalued dependencies.
std::string explain_mvd_json(const std::string& text) {
  const model m = read(text, true);
  explanation e = explained(m);
  e.warnings = diagnose(text, m);
  return json_of(e);
}

// The closure of the names `x` under the dependencies of the input `text`.
std::string closure_steps_json(const std::string& text, const std::string& x,
                               bool mvd) {
  const model m = read(text, mvd);
  return closure_json(m, closure_steps(m, x));
}

// The verdict and the warnings alone, the first members of the whole: the
// fast chase's verdict takes a fraction of the explanation's time, so the
// page shows it while the rest is built.
std::string verdict_first(const std::string& text) {
  const model m = read(text);
  return verdict_json(decide(m), diagnose(text, m));
}

// The initial tableau of any size, each row its symbols parted by blanks, as
// a JSON array of strings; `null` when it has more than `cells` cells. The
// explanation leaves out the tableaux of more than kMaxShown rows or columns,
// which a page can still draw a window of at a time.
std::string initial_json(const std::string& text, double cells) {
  const model m = read(text);
  const std::size_t rows = m.comps.size();
  const std::size_t columns = m.order.size();
  writer w;
  if (columns != 0 &&
      static_cast<double>(rows) * static_cast<double>(columns) > cells) {
    w.null();
    return std::move(w).done();
  }
  const tab t = build(m);
  w.list(t.rows, [&](writer& v, const std::vector<item>& row) {
    std::string symbols;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c != 0) {
        symbols += ' ';
      }
      symbols += notation(row[c], rows, columns);
    }
    v.text(symbols);
  });
  return std::move(w).done();
}

// One exercise drawn to the spec `spec`, as `lossless --generate` draws the
// first: {"assignment", "answer", "score", "level"}, or {"error"} with the
// spec's one line.
std::string generate_json(const std::string& spec) {
  writer w;
  w.open('{');
  const auto read_spec = spec_of(spec);
  if (const auto* wrong = std::get_if<spec_error>(&read_spec)) {
    w.key("error").text(wrong->message).close('}');
    return std::move(w).done();
  }
  exercise_spec one = *std::get_if<exercise_spec>(&read_spec);
  one.count = 1;
  one.students.clear();
  const auto made = generated(one);
  if (const auto* wrong = std::get_if<spec_error>(&made)) {
    w.key("error").text(wrong->message).close('}');
    return std::move(w).done();
  }
  const exercise& x = std::get_if<std::vector<exercise>>(&made)->front();
  constexpr const char* kLevels[] = {"any", "easy", "medium", "hard"};
  w.key("assignment").text(x.assignment).key("answer").text(x.answer);
  w.key("score").number(x.score);
  w.key("level").text(kLevels[static_cast<std::size_t>(level_of(x.score))]);
  w.close('}');
  return std::move(w).done();
}

// The answer `answer` graded against the assignment `task`: {"result": the
// line `lossless --grade` writes for it, "feedback": its feedback as text},
// or {"error"} with the assignment's slips.
std::string grade_json(const std::string& task, const std::string& answer) {
  std::string errors;
  const std::optional<assignment> a = assignment_of(task, errors);
  std::string out = "{\"";
  if (!a) {
    out += "error\":";
    append_quoted(out, errors);
    return out + "}\n";
  }
  const graded g = grade(*a, "answer", answer);
  const explanation e = answer_explanation(*a, answer);
  std::string line = json_line(g);
  while (!line.empty() && line.back() == '\n') {
    line.pop_back();
  }
  out += "feedback\":";
  append_quoted(out, feedback(g, g.score, g.max_score, &e, medium::text));
  return out + ",\"result\":" + line + "}\n";
}

}  // namespace

EMSCRIPTEN_BINDINGS(lossless) {
  emscripten::function("generateJson", &generate_json);
  emscripten::function("gradeJson", &grade_json);
  emscripten::function("explainJson", &explain_json);
  emscripten::function("explainMvdJson", &explain_mvd_json);
  emscripten::function("closureStepsJson", &closure_steps_json);
  emscripten::function("verdictJson", &verdict_first);
  emscripten::function("initialJson", &initial_json);
}
