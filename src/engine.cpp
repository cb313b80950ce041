// The fast chase: `decide`, and `engine::run`, which builds the input's
// tables and takes the chase through its regimes in turn (engine_state.h
// holds the state they share; doc/design.md, "The fast chase", the whole).
#include "engine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine_state.h"

namespace fast_chase {

namespace {

// Sorts xs[0, n) and drops its repeats, in place; returns the new length.
// Most sides hold a few names, where a call of std::sort and std::unique
// costs more than this: each name is inserted into the sorted names before
// it unless it is there already.
std::size_t sort_unique(attr* xs, std::size_t n) {
  if (n > 16) {
    std::sort(xs, xs + n);
    return static_cast<std::size_t>(std::unique(xs, xs + n) - xs);
  }
  std::size_t k = 0;  // xs[0, k) sorted, each once
  for (std::size_t i = 0; i < n; ++i) {
    const attr x = xs[i];
    std::size_t j = k;
    while (j > 0 && xs[j - 1] > x) {
      --j;
    }
    if (j > 0 && xs[j - 1] == x) {
      continue;
    }
    for (std::size_t t = k; t > j; --t) {
      xs[t] = xs[t - 1];
    }
    xs[j] = x;
    ++k;
  }
  return k;
}

// A hash of a set of columns that does not depend on their order: the sum
// of one well-mixed word per column, finished. A left side is looked up by
// it unsorted, and compared by stamps (see `make_bundles`); only a new one
// is sorted.
std::uint64_t mixed(attr c) {
  return hash_table::list_done((c + std::uint64_t{1}) * hash_table::kGolden);
}

std::uint64_t set_hash(std::span<const attr> xs) {
  std::uint64_t h = 0;
  for (const attr c : xs) {
    h += mixed(c);
  }
  return hash_table::list_done(h);
}

}  // namespace

// Groups the dependencies by their left sides, found by hashing, in one pass
// over the dependencies. A left side is not sorted to be looked up: its
// columns are stamped with its dependency's number (each counted once) and
// hashed by `set_hash`, and a bundle's left side (sorted, each column once)
// is the same set when it has as many columns, all stamped. Only a new left
// side is sorted, into the arena. The right sides are then gathered by
// bundle in one pass in the dependencies' order (a chain of each bundle's
// dependencies, walked bundle by bundle, reads them out of order and costs
// more than it saves on a large file), each name once by the same stamps.
bundles make_bundles(const model& m) {
  bundles out;
  const std::size_t n = m.deps.size();
  // Room for the most there can be, from the reader's counts: every name
  // the lines hold, and a bundle a dependency. It is reserved, not filled:
  // the pages no bundle reaches are never touched, and nothing grows by
  // copying.
  out.arena.reserve(m.lists.size());
  out.at.reserve(n);
  std::vector<std::uint64_t> table;  // left sides by hash (see `probe`)
  std::vector<std::uint32_t> of(n);  // per dependency: its bundle
  std::vector<std::uint32_t> names;  // per bundle: its right sides' names
  names.reserve(n);
  // stamp[c]: the last dependency (then bundle) whose side had column c.
  std::vector<std::uint32_t> stamp(m.names.size(), kNone);
  for (std::size_t i = 0; i < n; ++i) {
    const auto mark = static_cast<std::uint32_t>(i);
    const auto from = m.of(m.deps[i].lhs);
    std::uint64_t sum = 0;
    std::size_t nl = 0;
    for (const attr c : from) {
      if (stamp[c] != mark) {
        stamp[c] = mark;
        sum += mixed(c);
        ++nl;
      }
    }
    make_room(table, out.size(),
              [&](std::uint32_t d) { return set_hash(out.lhs(d)); });
    const std::uint64_t h = hash_table::list_done(sum);
    std::uint64_t& slot = table[probe(table, h, [&](std::uint32_t d) {
      const auto other = out.lhs(d);
      return other.size() == nl &&
             std::all_of(other.begin(), other.end(),
                         [&](attr c) { return stamp[c] == mark; });
    })];
    std::uint32_t b = 0;
    if (slot == kEmptySlot) {
      b = static_cast<std::uint32_t>(out.at.size());
      slot = tagged(h, b);
      const auto at = static_cast<std::uint32_t>(out.arena.size());
      out.arena.insert(out.arena.end(), from.begin(), from.end());
      out.arena.resize(at + sort_unique(out.arena.data() + at, from.size()));
      out.at.push_back({at, static_cast<std::uint32_t>(nl), 0, 0, 0});
      names.push_back(0);
    } else {
      b = static_cast<std::uint32_t>(slot);
    }
    of[i] = b;
    names[b] += m.deps[i].rhs.size;
  }
  std::vector<std::uint64_t>().swap(table);
  // A column that no left side reads and no component holds changes
  // nothing that matters: no row agrees or disagrees by it, and no row
  // needs it to win. Right sides leave such columns out, and so do they the
  // names of their own left side, which change nothing either.
  std::vector<bool> read(m.names.size(), false);
  for (const attr c : out.arena) {
    read[c] = true;
  }
  // The right sides, bundle by bundle, gathered in one pass over the
  // dependencies in their order (bundle d's from start[d] on, `start`
  // counting up to start[d + 1] as they are filled), then each bundle's
  // sorted, each name once, the held ones first.
  std::vector<std::uint32_t> start(out.size() + 1, 0);
  for (std::size_t d = 0; d < out.size(); ++d) {
    start[d + 1] = start[d] + names[d];
  }
  std::vector<std::uint32_t>().swap(names);
  std::vector<attr> all(start.back());
  for (std::size_t i = 0; i < n; ++i) {
    for (const attr c : m.of(m.deps[i].rhs)) {
      all[start[of[i]]++] = c;
    }
  }
  std::vector<std::uint32_t>().swap(of);
  std::fill(stamp.begin(), stamp.end(), kNone);
  std::vector<attr> side;
  for (std::size_t d = 0; d < out.size(); ++d) {
    const auto mark = static_cast<std::uint32_t>(d);
    for (const attr c : out.lhs(d)) {
      stamp[c] = mark;
    }
    side.clear();
    // start[d] is where bundle d's names end now, and start[d - 1] where
    // they begin.
    for (std::uint32_t k = d == 0 ? 0 : start[d - 1]; k < start[d]; ++k) {
      const attr c = all[k];
      if (stamp[c] != mark) {
        stamp[c] = mark;
        if (read[c] || m.held[c]) {
          side.push_back(c);
        }
      }
    }
    const std::size_t nr = sort_unique(side.data(), side.size());
    const auto rhs = static_cast<std::uint32_t>(out.arena.size());
    for (std::size_t k = 0; k < nr; ++k) {
      if (m.held[side[k]]) {
        out.arena.push_back(side[k]);
      }
    }
    out.at[d].held = static_cast<std::uint32_t>(out.arena.size()) - rhs;
    for (std::size_t k = 0; k < nr; ++k) {
      if (!m.held[side[k]]) {
        out.arena.push_back(side[k]);
      }
    }
    out.at[d].rhs = rhs;
    out.at[d].nr = static_cast<std::uint32_t>(nr);
  }
  return out;
}

engine::engine(const model& m, effort& work, const strategy& how)
    : m_(m),
      work_(work),
      dense_cells_(how.dense_cells),
      pass_work_(how.pass_work),
      pass_cells_(how.pass_cells),
      pass_fill_(how.pass_fill),
      narrow_rows_(how.narrow_rows),
      sweep_from_(how.sweep_from),
      sweep_later_(how.sweep_after),
      sweep_pause_(std::max<std::size_t>(1, how.sweep_pause)),
      check_every_(how.check_every) {}

// The state is checked at each regime boundary where checks are compiled
// in or asked for, and every check_every_ steps of the chase proper.
void engine::check_at(const char* where) const {
  if (LOSSLESS_CHECKING != 0 || check_every_ != 0) {
    check_invariants(where);
  }
}

void engine::check_step() {
  if (check_every_ != 0 && ++steps_ % check_every_ == 0) {
    check_invariants("a step of the chase");
  }
}

// Who holds each column, and which bundles read it (see holders_ and
// readers_): the passes drop them while they run and build them again when
// they hand over.
void engine::build_holders() {
  holders_ = lists::of(cols_, [&](auto emit) {
    for (row r = 0; r < count_.size(); ++r) {
      for (const attr c : set(r)) {
        emit(c, r);
      }
    }
  });
}

void engine::build_readers() {
  readers_ = lists::of(cols_, [&](auto emit) {
    for (std::size_t d = 0; d < bundles_.size(); ++d) {
      for (const attr c : bundles_.lhs(d)) {
        emit(c, static_cast<std::uint32_t>(d));
      }
    }
  });
}

// The input's tables, the shortcut and the passes: the verdict when one of
// them settles it.
std::optional<bool> engine::prepare() {
  const std::size_t rows = m_.rows.size();
  cols_ = m_.names.size();
  count_.resize(rows);
  for (row r = 0; r < rows; ++r) {
    count_[r] = set(r).size();
    won_ = won_ || count_[r] == m_.inside;
  }
  if (won_ || rows == 0) {
    return won_;
  }
  bundles_ = make_bundles(m_);
  build_holders();
  const std::vector<row> hopeful = can_win();
  if (hopeful.empty()) {
    return false;
  }
  build_readers();
  if (shortcut(hopeful)) {
    return true;
  }
  if (pass_work_ > 0) {
    const outcome settled = passes();
    if (settled != outcome::undecided) {
      return settled == outcome::lossless;
    }
    check_at("the passes' hand-over");
  }
  return std::nullopt;
}

// One step of the chase proper, the first kind of work there is: a merge of
// a sweep's batches, a pending merge, a sweep's turn, a visit. False when
// there is no work left.
bool engine::step() {
  if (!batches_.empty()) {
    next_of_batch();
  } else if (!merges_.empty()) {
    if (merges_.size() > kAhead) {
      const pending& next = merges_[merges_.size() - 1 - kAhead];
      cells_.prefetch(next.b, next.col);
    }
    const auto [a, b, c] = merges_.back();
    merges_.pop_back();
    merge(a, b, c);
    if (!sweeping_ && may_sweep_ && --sweep_after_ == 0) {
      start_sweeping();
      check_at("the start of sweeping");
    }
  } else if (in_sweep_ || !touched_cols_.empty()) {
    sweep();
  } else if (next_ < dirty_.size()) {
    const row r = dirty_[next_++];
    if (next_ == dirty_.size()) {
      dirty_.clear();
      next_ = 0;
    }
    visit(r);
  } else {
    return false;
  }
  return true;
}

bool engine::run() {
  if (const std::optional<bool> settled = prepare()) {
    return *settled;
  }
  index();
  if (!laid_out_) {
    lay_out();
    hold();
  }
  holders_ = lists{};
  check_at("the lay-out");
  if (may_sweep_ && sweep_after_ == 0) {
    start_sweeping();
    check_at("the start of sweeping");
  }
  while (!won_ && step()) {
    check_step();
  }
  if (!won_) {
    check_at("the fixpoint");
  }
  return won_;
}

}  // namespace fast_chase

bool decide(const model& m, effort* work, const strategy& how) {
  effort local;
  return fast_chase::engine(m, work != nullptr ? *work : local, how).run();
}
