// The calls the page makes into the library: the text of an input file in,
// the explanation of its tableau test as JSON out, built and written by the
// library exactly as `lossless --json` prints it (doc/json.md), or as
// `lossless --mvd --json` does; and the closure calculator's steps. Nothing
// is decided or computed here.
#include <emscripten/bind.h>

#include <string>

#include "closure.h"
#include "diagnose.h"
#include "explanation.h"
#include "input.h"
#include "json.h"

namespace {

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

}  // namespace

EMSCRIPTEN_BINDINGS(lossless) {
  emscripten::function("explainJson", &explain_json);
  emscripten::function("explainMvdJson", &explain_mvd_json);
  emscripten::function("closureStepsJson", &closure_steps_json);
}
