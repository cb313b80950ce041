// The closure X+ worked out as a person does it by hand, for the page's
// closure calculator: the dependencies in input order, pass after pass, each
// step kept, over the analyses' one closure engine (`closer`, preserve.h).
#ifndef LOSSLESS_CLOSURE_H_
#define LOSSLESS_CLOSURE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "analysis.h"
#include "input.h"

// One dependency that grew the closure.
struct closure_step {
  std::size_t pass = 1;  // from 1
  std::size_t dep = 0;   // its index in `model::deps`
  names_list added;      // the names it added, in column order
  names_list reached;    // the closure after it, in column order
};

struct closure_trace {
  names_list start;                  // X's names, each once, in column order
  std::vector<std::string> unknown;  // names of X that no line uses, as typed,
                                     // each once: left out of X
  std::vector<closure_step> steps;
  std::size_t passes = 0;  // passes made: the last one added nothing (0 when
                           // there is no dependency to read)
  names_list closure;      // X+, in column order
  bool superkey = false;   // X+ holds every name of R
  bool key = false;        // a superkey none of whose names can be left out
};

// The closure of the names `x` (a list separated by commas, each name
// trimmed as a component's are) under the dependencies of `m`. Blanks alone
// are the empty set.
[[nodiscard]] closure_trace closure_steps(const model& m, std::string_view x);

#endif  // LOSSLESS_CLOSURE_H_
