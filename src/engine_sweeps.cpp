// Sweeps over a filling tableau and the batches of merges they send. They
// run in the chase proper once `start_sweeping` has laid down the bits
// (may_sweep_: a tableau of more than sweep_from_ and at most kSweepCells
// cells); from then on a cell that turns distinguished lives in its bits
// and waits for a sweep, not a visit.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine_state.h"

namespace fast_chase {

// Takes the next merge of the last batch. The batches are only taken
// from, until none is left, so a cursor kAhead merges further down asks
// for the cell that merge will read.
void engine::next_of_batch() {
  LOSSLESS_EXPECT(!batches_.empty() && batches_.back().rows != 0,
                  "a batch with rows to merge");
  if (!ahead_set_) {
    ahead_set_ = true;
    ahead_at_ = batches_.size() - 1;
    ahead_rows_ = batches_.back().rows;
    for (std::size_t i = 0; i < kAhead; ++i) {
      step_ahead();
    }
  } else {
    step_ahead();
  }
  if (ahead_rows_ != 0) {
    // Most merges of a batch read the batch's word of bits alone (see
    // `cell`): a row is read only for a cell of another class.
    const batch& next = batches_[ahead_at_];
    __builtin_prefetch(&bits(next.col)[next.w]);
  }
  batch& b = batches_.back();
  const row r = row_of(b.w, b.rows);
  const row a = b.a;
  const attr c = b.col;
  b.rows &= b.rows - 1;
  if (b.rows == 0) {
    batches_.pop_back();
    ahead_set_ = !batches_.empty();
  }
  merge(a, r, c);
}

void engine::step_ahead() {
  if (ahead_rows_ == 0) {
    return;
  }
  ahead_rows_ &= ahead_rows_ - 1;
  while (ahead_rows_ == 0 && ahead_at_ > 0) {
    ahead_rows_ = batches_[--ahead_at_].rows;
  }
}

// Lays down the bits of the cells stored so far; from now on, a cell that
// turns distinguished waits for a sweep.
void engine::start_sweeping() {
  sweeping_ = true;
  bits_.assign(cols_ * words_, {});
  touched_.resize(cols_);
  taken_.resize(cols_);
  word_seen_.assign(words_, kNone);
  bundle_seen_.assign(bundles_.size(), kNone);
  long_readers_ = lists::of(cols_, [&](auto emit) {
    for (std::size_t d = 0; d < bundles_.size(); ++d) {
      if (long_[d]) {
        for (const attr c : bundles_.lhs(d)) {
          emit(c, static_cast<std::uint32_t>(d));
        }
      }
    }
  });
  for (row r = 0; r < count_.size(); ++r) {
    for (const attr c : stored(r)) {
      mark(r, c, cells_.get(r, c));
    }
  }
  // The first sweep takes every distinguished cell as new: from now on a
  // visit passes over a row's distinguished cells, so the sweeps must
  // have met all of them.
  for (attr c = 0; c < cols_; ++c) {
    for (std::uint32_t w = 0; w < words_; ++w) {
      if (bits(c)[w].plain != 0) {
        bits(c)[w].news = bits(c)[w].plain;
        touched_[c].push_back(w);
      }
    }
    if (!touched_[c].empty()) {
      touched_cols_.push_back(c);
    }
  }
}

// Applies the bundles to the rows whose cells turned distinguished since the
// last sweep: each bundle that reads such a column, over the words of rows
// that changed there. A row whose left side is all distinguished agrees
// with the bundle's settled row (see `file`); where that row's right-side
// cell is distinguished, the rows whose cell already is need nothing, and
// a word of 64 rows is passed over at once. Rows that hold the left side
// with other classes are looked up one by one, as a visit would.
void engine::sweep() {
  if (!in_sweep_) {
    // The sweep takes the changed words as its own, so that cells that
    // turn distinguished while it pauses wait for the next sweep.
    ++work_.sweeps;
    in_sweep_ = true;
    sweep_cols_.swap(touched_cols_);
    touched_cols_.clear();
    sweep_bundles_.clear();
    sweep_next_ = 0;
    ++sweeps_;
    for (const attr c : sweep_cols_) {
      taken_[c].swap(touched_[c]);
      touched_[c].clear();
      for (const std::uint32_t w : taken_[c]) {
        bits(c)[w].taken = bits(c)[w].news;
        bits(c)[w].news = 0;
      }
    }
    for (const attr c : sweep_cols_) {
      // The bundles reading c, a group of one partner column at a time (see
      // `index`): a row is applied a bundle only when it stores the whole
      // left side, so a group whose partner no row of c's taken words
      // stores has nothing to do with them. A bundle passed over here
      // still meets the rows that changed in its other columns through
      // their groups.
      for (std::uint32_t g = groups_[c]; g < groups_[c + 1]; ++g) {
        const word_bits* partner = bits(group_with_[g]);
        const bool met = std::any_of(
            taken_[c].begin(), taken_[c].end(), [&](std::uint32_t w) {
              return (partner[w].stored & bits(c)[w].taken) != 0;
            });
        if (!met) {
          continue;
        }
        for (std::uint32_t i = group_at_[g]; i < group_at_[g + 1]; ++i) {
          const std::uint32_t d = readers_.entries[i];
          if (bundle_seen_[d] != sweeps_) {
            bundle_seen_[d] = sweeps_;
            sweep_bundles_.push_back(d);
          }
        }
      }
    }
  }
  while (sweep_next_ < sweep_bundles_.size()) {
    const std::uint32_t d = sweep_bundles_[sweep_next_++];
    ++turn_;
    for (const attr x : bundles_.lhs(d)) {
      for (const std::uint32_t w : taken_[x]) {
        if (word_seen_[w] != turn_) {
          word_seen_[w] = turn_;
          apply(d, w);
        }
      }
    }
    // A sweep over a filling tableau may send millions of merges: it
    // pauses for them to be done once they fill a few megabytes.
    if (batches_.size() >= sweep_pause_) {
      return;
    }
  }
  for (const attr c : sweep_cols_) {
    for (const std::uint32_t w : taken_[c]) {
      bits(c)[w].taken = 0;
    }
    taken_[c].clear();
  }
  sweep_cols_.clear();
  in_sweep_ = false;
}

// Bundle d over the rows of word w (see `sweep`).
void engine::apply(std::uint32_t d, std::uint32_t w) {
  ++work_.applied;
  std::uint64_t fresh = 0;
  std::uint64_t held = ~std::uint64_t{0};
  std::uint64_t plain = ~std::uint64_t{0};
  for (const attr x : bundles_.lhs(d)) {
    const word_bits& b = bits(x)[w];
    fresh |= b.taken;
    held &= b.stored;
    plain &= b.plain;
  }
  const std::uint64_t found = fresh & held;
  // Calls f with each row of a set of word w.
  auto each = [&](std::uint64_t set, auto&& f) {
    for (; set != 0; set &= set - 1) {
      f(row_of(w, set));
    }
  };
  each(found & ~plain, [&](row r) { check(r, d); });
  std::uint64_t settled = found & plain;
  if (settled == 0) {
    return;
  }
  if (settled_[d].who == kNone) {
    check(row_of(w, settled), d);
    settled &= settled - 1;
  }
  const row first = settled_[d].who;
  if (first / 64 == w) {
    settled &= ~(std::uint64_t{1} << (first % 64));
  }
  for (const attr y : bundles_.rhs(d)) {
    const item_id theirs = cell(first, y);
    const std::uint64_t plain_y = bits(y)[w].plain;
    if (theirs == y || (settled & plain_y) != 0) {
      // The rows' class there is, or is about to be, distinguished: the
      // rows already distinguished there need nothing, and the others
      // join a row that is, without being read.
      row anchor = first;
      if (theirs != y) {
        anchor = row_of(w, settled & plain_y);
        merges_.push_back(pending{anchor, first, y});
      }
      send(anchor, y, w, settled & ~plain_y);
      continue;
    }
    // Only a row that stores a cell there is read (see `cell`).
    each(settled & bits(y)[w].stored, [&](row r) { cells_.prefetch(r, y); });
    std::uint64_t need = 0;
    each(settled, [&](row r) {
      if (theirs == kNone || cell(r, y) != theirs) {
        need |= std::uint64_t{1} << (r % 64);
      }
    });
    send(first, y, w, need);
  }
}

}  // namespace fast_chase
