// The sentences of an explanation (explanation.h) that say why, built here
// once from its numbers for every renderer: the text of --explain and the
// JSON say them in the same words.
#ifndef LOSSLESS_SENTENCES_H_
#define LOSSLESS_SENTENCES_H_

#include <cstddef>
#include <string>

#include "analysis.h"
#include "explanation.h"
#include "input.h"

// A rule as written: its left names joined by ",", "->", its right name.
[[nodiscard]] std::string rule_text(const model& m, const rule& r);

// Why dependency `d` is not preserved ("" when it is): "no component holds
// Z, so nothing can reach it", or "from A the components reach only A, not B".
[[nodiscard]] std::string reason(const explanation& e, std::size_t d);

// The one line that says why `b` keeps the component `p` out of a form, as
// "C->B breaks BCNF in A,B,C: C is not a superkey of A,B,C".
[[nodiscard]] std::string reason(const model& m, const part& p,
                                 const breach& b);

#endif  // LOSSLESS_SENTENCES_H_
