// The one call the page makes into the library: the text of an input file in,
// the explanation of its tableau test as JSON out, built and written by the
// library exactly as `lossless --json` prints it (doc/json.md). Nothing is
// decided or computed here.
#include <emscripten/bind.h>

#include <string>

#include "explanation.h"
#include "input.h"
#include "json.h"

namespace {

std::string explain_json(const std::string& text) {
  return json_of(explained(text));
}

}  // namespace

EMSCRIPTEN_BINDINGS(lossless) {
  emscripten::function("explainJson", &explain_json);
}
