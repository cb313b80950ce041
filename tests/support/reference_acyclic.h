// The reference test of acyclicity, for testing only: the GYO reduction over
// sets of names, with nothing shared with the maximum cardinality search of
// src/acyclic.cpp that it checks.
#ifndef LOSSLESS_TESTS_REFERENCE_ACYCLIC_H_
#define LOSSLESS_TESTS_REFERENCE_ACYCLIC_H_

#include <cstddef>
#include <set>
#include <vector>

// Whether the hypergraph of `edges` is acyclic: removing every name that only
// one edge holds, and every edge that another holds (or that is empty),
// until nothing changes, leaves at most one edge.
[[nodiscard]] bool reference_acyclic(std::vector<std::set<std::size_t>> edges);

#endif  // LOSSLESS_TESTS_REFERENCE_ACYCLIC_H_
