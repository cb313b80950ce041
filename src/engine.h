// The fast chase: the pass-based chase's verdict, in time and memory that
// grow with the input and the number of merges (union-find classes per
// column, work driven by what changed, plain passes and sweeps where they
// pay). See doc/design.md, "The fast chase".
#ifndef LOSSLESS_ENGINE_H_
#define LOSSLESS_ENGINE_H_

#include <cstddef>

#include "input.h"

// Work the fast chase did, for measurements.
struct effort {
  std::size_t merges = 0;   // classes merged into others
  std::size_t lookups = 0;  // rows looked up in the filing table
  std::size_t closure = 0;  // columns a row gained before the chase proper
  std::size_t passes = 0;   // plain passes over a small tableau
  std::size_t sweeps = 0;   // sweeps over the rows' bits (see kSweepCells)
  std::size_t applied = 0;  // bundles applied to a word of 64 rows by sweeps
  std::size_t tracked = 0;  // rows' progress kept along long left sides
};

// A tableau of at most this many cells keeps every row as an array from the
// start (8 MiB at most); a larger one keeps a row's few cells in a hash table
// until it holds an eighth of the columns.
inline constexpr std::size_t kDenseCells = std::size_t{1} << 21;

// Plain passes over a tableau of at most kDenseCells cells stop before their
// work (cells read) passes this many times the tableau's cells.
inline constexpr std::size_t kPassWork = 16;

// A tableau of more than kDenseCells cells is chased in plain passes first
// too, when one pass over every dependency costs at most half their work and
// the passes could fill at least a kPassFill-th of it (see `filling`): a few
// long or wide dependencies over a few hundred rows, which passes settle in
// one or two, where the chase proper would pay its bookkeeping for every
// cell. The passes cost 2 bytes a cell (see kNarrowRows) and a read of
// every cell a pass, the chase proper its bookkeeping per merged cell.
// Measured with 4-byte cells on 1,024 rows in G blocks that each fill their
// own slice of 32,768 columns (a G-th of the cells): the passes took 0.5
// times the plain chase's time whatever G, at its memory; the chase proper
// 1.6 times at G = 8 and 1.15 times at G = 16, 0.8 times from G = 20 on,
// with 0.6 times the memory. The hub, a 23rd to a 31st, took 2.9 times as
// long in passes as in the chase proper. With 2-byte cells the passes take
// half the plain chase's memory and the hub 1.5 times as long in passes,
// and G = 32 three times as long in the chase proper: a share alone no
// longer parts the two (doc/benchmark.md, "No cliff at 2^25 cells").
inline constexpr std::size_t kPassFill = 20;

// The most cells plain passes take: a tableau of more (4 to 8 GiB of them)
// is left to the chase proper.
inline constexpr std::size_t kPassCells = std::size_t{1} << 31;

// A cell of the passes' union-find names its parent by the parent's row: in
// 16 bits over at most this many rows, half the plain chase's 4 bytes a
// cell, and in 32 bits over more.
inline constexpr std::size_t kNarrowRows = 65534;

// A tableau of more than kDenseCells cells and at most this many, once the
// chase has merged a 64th of its cells, keeps per column bits of the rows
// that store a cell there, of those whose cell is distinguished and of those
// whose cell turned distinguished lately, with those a sweep under way works
// on (64 MiB at most). A row's cell that turns distinguished is then kept in
// these bits alone and not visited on its own: dependencies are applied to all
// such rows together, 64 at a time, in a sweep.
inline constexpr std::size_t kSweepCells = std::size_t{1} << 27;

// A sweep pauses, for the merges it has sent to be done, once they fill this
// many batches (of up to 64 rows each, 24 bytes a batch).
inline constexpr std::size_t kSweepPause = std::size_t{1} << 16;

// For `strategy::sweep_after`: sweeping starts after a 64th of the cells.
inline constexpr std::size_t kSweepLater = ~std::size_t{0};

// How the chase goes about its work; tests change it to reach every path on
// small inputs, which the defaults would settle one way only.
struct strategy {
  std::size_t dense_cells = kDenseCells;  // bound for rows dense from the start
  std::size_t pass_work = kPassWork;      // 0: no plain passes
  std::size_t pass_cells = kPassCells;    // most cells for plain passes
  std::size_t pass_fill = kPassFill;      // 0: passes whatever the filling
  std::size_t narrow_rows = kNarrowRows;  // most rows for 16-bit cells
  std::size_t sweep_from = kDenseCells + 1;  // least cells for sweeps
  std::size_t sweep_after = kSweepLater;     // merges before sweeping starts
  std::size_t sweep_pause = kSweepPause;     // batches a sweep pauses for
  // Checks the chase's state every this many steps and at each change of
  // regime, aborting on a broken invariant (0: only at the changes of
  // regime, and only in builds with checks compiled in); the tests set it.
  std::size_t check_every = 0;
};

// True when the decomposition `m` is lossless. Fills `work` when given.
[[nodiscard]] bool decide(const model& m, effort* work = nullptr,
                          const strategy& how = {});

#endif  // LOSSLESS_ENGINE_H_
