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

// Groups the dependencies by their left sides, found by hashing.
bundles make_bundles(const model& m) {
  bundles out;
  std::vector<std::uint64_t> table;  // left sides by hash (see `probe`)
  std::vector<std::uint32_t> of(m.deps.size());
  std::vector<attr> side;
  for (std::size_t i = 0; i < m.deps.size(); ++i) {
    const auto names = m.of(m.deps[i].lhs);
    side.assign(names.begin(), names.end());
    std::sort(side.begin(), side.end());
    side.erase(std::unique(side.begin(), side.end()), side.end());
    make_room(table, out.size(),
              [&](std::uint32_t d) { return hash_of(out.lhs(d)); });
    const std::uint64_t h = hash_of(side);
    std::uint64_t& slot = table[probe(table, h, [&](std::uint32_t d) {
      return std::equal(out.lhs(d).begin(), out.lhs(d).end(), side.begin(),
                        side.end());
    })];
    if (slot == kEmptySlot) {
      slot = tagged(h, out.at.size());
      out.at.push_back({static_cast<std::uint32_t>(out.arena.size()),
                        static_cast<std::uint32_t>(side.size()), 0, 0, 0});
      out.arena.insert(out.arena.end(), side.begin(), side.end());
    }
    of[i] = static_cast<std::uint32_t>(slot);
  }
  std::vector<std::uint64_t>().swap(table);
  // A column that no left side reads and no component holds changes
  // nothing that matters: no row agrees or disagrees by it, and no row
  // needs it to win. Right sides leave such columns out.
  std::vector<bool> read(m.names.size(), false);
  for (const attr c : out.arena) {
    read[c] = true;
  }
  // The right sides, bundle by bundle.
  const lists rhs = lists::of(out.size(), [&](auto emit) {
    for (std::size_t i = 0; i < m.deps.size(); ++i) {
      for (const attr c : m.of(m.deps[i].rhs)) {
        emit(of[i], c);
      }
    }
  });
  for (std::size_t d = 0; d < out.size(); ++d) {
    side.assign(rhs[d].begin(), rhs[d].end());
    std::sort(side.begin(), side.end());
    side.erase(std::unique(side.begin(), side.end()), side.end());
    const auto lhs = out.lhs(d);
    std::erase_if(side, [&](attr c) {
      return std::binary_search(lhs.begin(), lhs.end(), c) ||
             (!read[c] && !m.held[c]);
    });
    out.at[d].held = static_cast<std::uint32_t>(
        std::stable_partition(side.begin(), side.end(),
                              [&](attr c) { return m.held[c]; }) -
        side.begin());
    out.at[d].rhs = static_cast<std::uint32_t>(out.arena.size());
    out.at[d].nr = static_cast<std::uint32_t>(side.size());
    out.arena.insert(out.arena.end(), side.begin(), side.end());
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
