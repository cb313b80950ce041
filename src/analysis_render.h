// The analyses of analysis.h as the sections of --explain that follow the
// dependency preservation, and as the "analysis" member of the JSON
// explanation.
#ifndef LOSSLESS_ANALYSIS_RENDER_H_
#define LOSSLESS_ANALYSIS_RENDER_H_

#include <string>

#include "analysis.h"
#include "input.h"

// The one line that says why `b` keeps the component `p` out of a form, as
// "C->B breaks BCNF in A,B,C: C is not a superkey of A,B,C".
[[nodiscard]] std::string reason(const model& m, const part& p,
                                 const breach& b);

// Appends the sections to `out`, each after an empty line; every line ends
// with a newline and none with a blank.
void analysis_text(const model& m, const analysis& a, std::string& out);

// Appends the JSON object of the analyses to `out`.
void analysis_json(const model& m, const analysis& a, std::string& out);

#endif  // LOSSLESS_ANALYSIS_RENDER_H_
