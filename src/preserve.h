// Closures and dependency preservation: whether each dependency can still be
// enforced by checking the components alone, by the polynomial test within
// a budget of closures (doc/design.md, "Dependency preservation").
#ifndef LOSSLESS_PRESERVE_H_
#define LOSSLESS_PRESERVE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "input.h"

// A set of attributes: one flag per attribute number (`model::names`).
using attrbits = std::vector<bool>;

// The set of the `n` attributes that holds `xs`.
[[nodiscard]] attrbits bits_of(std::size_t n, std::span<const attr> xs);

// Whether every attribute of `xs` is in `s`.
[[nodiscard]] bool within(std::span<const attr> xs, const attrbits& s);

// The two sides of dependencies lhs[d] -> rhs[d], as lists of attributes: a
// model's as read, or derived from them (a cover, a projection, an answer's).
// A left side may name an attribute more than once.
struct dep_sides {
  std::vector<std::vector<attr>> lhs;
  std::vector<std::vector<attr>> rhs;
};

// The two sides of every dependency of `m`, in input order.
[[nodiscard]] dep_sides sides_of(const model& m);

// The one closure engine of the analyses, the grading, preservation and the
// closure calculator: many closures under one set of dependencies, each in
// time linear in what it reaches rather than in the size of the whole set.
// Dependencies that share a left side share one counter (its names not
// reached yet), set the first time a closure meets it, and a run stops as
// soon as it holds the name asked for. Dependencies may be added, and left
// out from then on, between closures.
class closer {
 public:
  // No dependency number.
  static constexpr std::size_t kNone = ~std::size_t{0};

  // Over the attributes numbered below `attrs`, with no dependencies yet.
  explicit closer(std::size_t attrs);
  // Over the dependencies `f`, numbered as there.
  closer(std::size_t attrs, const dep_sides& f);
  // Over the dependencies of `m`, numbered as `model::deps`.
  explicit closer(const model& m);

  // Room for `deps` dependencies in all, so that adding them moves nothing.
  void reserve(std::size_t deps);
  // Adds the dependency lhs -> rhs and returns its number.
  std::size_t add(std::span<const attr> lhs, std::span<const attr> rhs);
  // Leaves dependency `d` out of every closure from now on.
  void drop(std::size_t d);
  [[nodiscard]] std::size_t size() const { return rhs_.size(); }
  // The work of every closure so far: names reached, left sides met and
  // names aimed at, for tests that count growth rather than time it.
  [[nodiscard]] std::size_t work() const { return work_; }

  // The closure of the names `start` (repeats allowed), leaving out
  // dependency `skip` too.
  [[nodiscard]] attrbits closure(std::span<const attr> start,
                                 std::size_t skip = kNone);
  // Whether the closure of `start` holds `target`, leaving out `skip` too.
  [[nodiscard]] bool gives(std::span<const attr> start, attr target,
                           std::size_t skip = kNone);
  // Whether the closure of `start` holds every name of `all`.
  [[nodiscard]] bool gives_all(std::span<const attr> start,
                               std::span<const attr> all);
  // Flags the left side `lhs` (one added before): `holds_flagged` stops at
  // it. `unflag_all` clears every flag.
  void flag_side(std::span<const attr> lhs);
  void unflag_all();
  // Whether the closure of `start` holds a flagged left side: a run that
  // stops as soon as one is met whole.
  [[nodiscard]] bool holds_flagged(std::span<const attr> start);
  // The closure of `start`, as the names it holds in the order reached
  // (valid until the next closure): costs what it reaches, whatever the
  // number of names.
  [[nodiscard]] std::span<const attr> reached(std::span<const attr> start);
  // The names of `part` (each once) in the closure of `start`, in the order
  // of `part`: a run that stops once it holds them all.
  [[nodiscard]] std::vector<attr> closure_in(std::span<const attr> start,
                                             std::span<const attr> part);

 private:
  // Closes `start` into `reached_`, leaving out `skip`, until it holds the
  // `aims` names flagged in `aimed_` (never, for more than there are); true
  // then.
  bool run(std::span<const attr> start, std::size_t skip, std::size_t aims);
  // Flags the names `xs` in `aimed_`, and returns how many there are.
  std::size_t aim(std::span<const attr> xs);
  void unaim(std::span<const attr> xs);
  void clear();
  // Debug builds and LOSSLESS_CHECKS: aborts unless `reached_` is closed
  // under every dependency standing but `skip`.
  void check_closed(std::size_t skip) const;

  std::vector<std::vector<attr>> rhs_;                // per dependency
  std::vector<bool> off_;                             // per dependency
  std::map<std::vector<attr>, std::size_t> side_of_;  // a left side, its
                                                      // names ascending
  std::vector<std::vector<std::size_t>> members_;     // per left side, the
                                                      // dependencies with it
  std::vector<std::uint32_t> width_;                  // per left side
  std::vector<std::vector<std::size_t>> uses_;        // per attribute, the
                                                      // left sides holding it
  std::size_t empty_ = kNone;                         // the empty left side
  std::vector<std::uint32_t> waiting_;  // per left side, in this run
  std::vector<std::uint32_t> met_;      // the run that set `waiting_`
  std::uint32_t run_ = 0;
  attrbits reached_;          // this run's closure so far
  attrbits aimed_;            // the names a run stops once it holds
  std::vector<attr> marked_;  // the names set in `reached_`, in the order
                              // reached
  std::size_t work_ = 0;
  std::vector<bool> flagged_;  // per left side
  bool stop_at_flagged_ = false;
  bool hit_ = false;
};

// A closer over some of the dependencies `f`, equivalent to
// them all: in order, each one that the ones kept before it do not imply is
// kept. One closure per dependency, each over the few kept so far, so that
// the closures of a large set that says the same thing many times cost as
// those of a small one.
[[nodiscard]] closer equivalent(std::size_t attrs, const dep_sides& f);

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
  bool tested = true;         // false: the test's budget ran out before it, and
                              // `preserved` (false) says nothing
  bool operator==(const kept&) const = default;
};

// No budget: a count that never runs out.
inline constexpr std::size_t kUnbudgeted = ~std::size_t{0};

// Steps of one closure over the names and dependencies of `m`, at least 1:
// the unit of the budgets counted in closures.
[[nodiscard]] std::size_t closure_cost(const model& m);

// The closures the test may take on `m`: some hundreds of millions of steps
// of closures over its names and dependencies, and never fewer than
// `kLeastClosures`. An input written by hand is always tested whole.
inline constexpr std::size_t kLeastClosures = 1000;
[[nodiscard]] std::size_t preservation_budget(const model& m);

// Runs the test for each dependency of `m`, in order, within
// preservation_budget(m) closures.
[[nodiscard]] std::vector<kept> preserve(const model& m);

// The same with closures under `same`, dependencies over the attributes of
// `m` equivalent to those of `m` (a minimal cover of them, say): far fewer
// to close under, for a large set. The closures of the components met are
// shared by all the dependencies; past `closures` new ones, a dependency
// that one component does not hold is not tested (`kept::tested`).
[[nodiscard]] std::vector<kept> preserve(const model& m, closer& same,
                                         std::size_t closures = kUnbudgeted);

#endif  // LOSSLESS_PRESERVE_H_
