// Dependency preservation: whether each dependency can still be enforced by
// checking the components alone.
//
// The test is the polynomial one. Starting from Z = the left side, it repeats
// Z := Z ∪ ((Z ∩ Ri)⁺ ∩ Ri) over the components Ri, the closure taken under
// all the dependencies, until Z stops growing or holds the right side; the
// dependency is preserved when its right side lies in Z. A component is
// looked at again only when Z has gained one of its attributes. Every
// dependency is judged so, also one that names attributes no component holds:
// it is preserved when it follows from what the components enforce (a trivial
// one always does). Each closure takes time linear in the size of the
// dependencies: a counter per dependency of its left names not yet reached, and
// a list per attribute of the dependencies whose left side holds it.
//
// Dependencies with one left side share one run of the test, which stops once
// Z holds all their right sides, and a closure is computed once for each set
// it starts from. The test has a budget of closures: the work between them
// (a component looked at again, a dependency judged) counts too, a closure's
// worth of it as one. Once the budget runs out, the dependencies not yet
// judged are left untested.
#ifndef LOSSLESS_PRESERVE_H_
#define LOSSLESS_PRESERVE_H_

#include <cstddef>
#include <vector>

#include "input.h"

// A set of attributes: one flag per attribute number (`model::names`).
using attrbits = std::vector<bool>;

// The dependencies of a model ready for closures.
struct rule_index {
  std::vector<std::vector<attr>> lhs;          // each dependency's left side,
                                               // every number once
  std::vector<std::vector<attr>> rhs;          // each dependency's right side
  std::vector<std::vector<std::size_t>> uses;  // for each attribute, the
                                               // dependencies whose left side
                                               // holds it
};

// Indexes the dependencies of `m`.
[[nodiscard]] rule_index prepare(const model& m);

// Indexes the dependencies lhs[d] -> rhs[d] over attributes numbered below
// `attrs`: dependencies derived from a model's (a cover, a projection) rather
// than read. A left side may name an attribute more than once.
[[nodiscard]] rule_index prepare(std::size_t attrs,
                                 const std::vector<std::vector<attr>>& lhs,
                                 const std::vector<std::vector<attr>>& rhs);

// The closure of `start` under all the dependencies of `f`: every attribute
// they determine from it, `start` included.
[[nodiscard]] attrbits closure(const rule_index& f, attrbits start);

// The same under the dependencies d of `f` with `off[d]` false: a test of
// whether a dependency follows from the others. `off` is empty or holds a
// flag for every dependency.
[[nodiscard]] attrbits closure(const rule_index& f, attrbits start,
                               const std::vector<bool>& off);

// The attributes of `s` in the tableau's column order.
[[nodiscard]] std::vector<attr> ordered(const model& m, const attrbits& s);

// What the test found for one dependency.
struct kept {
  bool preserved = false;
  // For a dependency not preserved: Z at the end, what the components give
  // from its left side, in column order. (For a preserved one the test
  // stops as soon as Z holds the right side, and this stays empty.)
  std::vector<attr> reached;
  std::vector<attr> missing;  // its right names outside Z, each once
  std::vector<attr> nowhere;  // those of `missing` that no component holds:
                              // nothing can ever reach them
  bool tested = true;  // false: the budget ran out before it was judged (and
                       // all the above stays empty)
  bool operator==(const kept&) const = default;
};

// No budget: the test runs to its end.
inline constexpr std::size_t kUnbudgeted = ~std::size_t{0};

// Steps of one closure over the names and dependencies of `m`, at least 1:
// the unit of the budgets counted in closures.
[[nodiscard]] std::size_t closure_cost(const model& m);

// Runs the test for each dependency of `m`, in order, within `closures`
// closures; the dependencies it did not reach are not `tested`.
[[nodiscard]] std::vector<kept> preserve(const model& m,
                                         std::size_t closures = kUnbudgeted);

#endif  // LOSSLESS_PRESERVE_H_
