// Losslessness under --mvd without the tableau, for decompositions whose
// components form an acyclic hypergraph: a join tree by maximum cardinality
// search, and each of its edges decided by the dependency basis of the two
// components' common names (doc/design.md, "Acyclic decompositions").
#ifndef LOSSLESS_ACYCLIC_H_
#define LOSSLESS_ACYCLIC_H_

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "input.h"
#include "mvd_chase.h"

// A join tree of the distinct components (`model::rows`): every name's
// components form a connected part of it. Nodes are places in `m.rows`, in
// the order the search took them; the first is the root.
struct join_tree {
  std::vector<std::uint32_t> nodes;
  std::vector<std::uint32_t> parent;  // per node, its parent's place in
                                      // `nodes`; the root's is 0
};

// The join tree of `m`'s components, or nothing when they form a cyclic
// hypergraph (or there are none).
[[nodiscard]] std::optional<join_tree> join_tree_of(const model& m);

// The blocks of the dependency basis of `x` under the functional and
// multivalued dependencies of `m`, as basis.h's dependency_basis works them
// out, but each dependency's pass costs its own size, not the schema's.
[[nodiscard]] std::vector<std::vector<column>> basis_blocks(
    const model& m, std::span<const column> x);

// The verdict of the join tree. Each edge parts the components into the
// child's side and the rest; with Z the two nodes' common names, the
// decomposition is lossless exactly when, for every edge, no block of Z's
// basis holds a name of the components on each side, that is when
// Z ->> (the child's side) holds in the components' names. For a lossy one,
// the first edge where that fails, in the order of `nodes`.
struct tree_verdict {
  bool lossless = true;
  std::size_t edges = 0;    // edges of the tree, each one decided
  std::uint32_t child = 0;  // the failing edge: its components, by place
                            // in m.comps
  std::uint32_t parent = 0;
  std::vector<column> common;  // Z, ascending
  std::vector<column> side;    // the child's side's names outside Z
  std::vector<column> block;   // a block of Z's basis meeting both
};

// The verdict for `m`, or nothing when its components are cyclic (the
// tableau decides those).
[[nodiscard]] std::optional<tree_verdict> decide_by_tree(const model& m);

// The verdict under --mvd: the join tree's for acyclic components, which
// needs no budget, the chase's (chase_mvd) for cyclic ones.
[[nodiscard]] mvd_verdict decide_mvd(const model& m);

#endif  // LOSSLESS_ACYCLIC_H_
