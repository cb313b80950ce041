// Dependency preservation: whether each dependency can still be enforced by
// checking the components alone.
//
// The test is the polynomial one. Starting from Z = the left side, it repeats
// Z := Z ∪ ((Z ∩ Ri)⁺ ∩ Ri) over the components Ri, the closure taken under
// all the dependencies, until Z stops growing; the dependency is preserved
// when its right side lies in Z. Each closure takes time linear in the size of
// the dependencies: a counter per dependency of its left names not yet
// reached, and a list per attribute of the dependencies whose left side holds
// it.
#ifndef LOSSLESS_PRESERVE_H_
#define LOSSLESS_PRESERVE_H_

#include <cstddef>
#include <string>
#include <vector>

#include "input.h"
#include "tableau.h"

// A set of attributes: one flag per attribute number.
using attrbits = std::vector<bool>;

// The dependencies over numbered attributes, ready for closures. The numbers
// are the tableau's columns: the component attributes in byte order, then the
// names that only dependencies use, in order of first appearance.
struct fdindex {
  std::vector<std::string> attrs;  // the name of each number
  colmap ids;                      // the number of each name
  std::size_t inside = 0;  // numbers below this are held by some component
  std::vector<std::vector<std::size_t>> lhs;   // each dependency's left side,
                                               // every number once
  std::vector<std::vector<std::size_t>> rhs;   // each dependency's right side
  std::vector<std::vector<std::size_t>> uses;  // for each attribute, the
                                               // dependencies whose left side
                                               // holds it
};

// Numbers the attributes of the components and of `deps`, and indexes `deps`.
[[nodiscard]] fdindex prepare(const attrs_t& attrset,
                              const std::vector<dep>& deps);

// The set of the names `xs`; a name without a number is left out.
[[nodiscard]] attrbits bits(const fdindex& f, const names& xs);

// The names of the set `s`, in number order.
[[nodiscard]] names named(const fdindex& f, const attrbits& s);

// The closure of `start` under all the dependencies of `f`: every attribute
// they determine from it, `start` included.
[[nodiscard]] attrbits closure(const fdindex& f, attrbits start);

// What the test found for one dependency.
struct kept {
  bool preserved = false;
  names outside;  // its names that no component holds: then it is not
                  // preserved, and the test is not run
  names reached;  // Z at the end: what the components give from its left side
  names missing;  // its right names outside Z, each once
  bool operator==(const kept&) const = default;
};

// Runs the test for each dependency of `deps`, in order.
[[nodiscard]] std::vector<kept> preserve(const attrs_t& attrset,
                                         const std::vector<names>& comps,
                                         const std::vector<dep>& deps);

#endif  // LOSSLESS_PRESERVE_H_
