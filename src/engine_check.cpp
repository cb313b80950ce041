// The invariants of the chase's state (engine_state.h), checked: in debug
// and sanitizer builds at every change of regime, and wherever a strategy's
// check_every asks (the tests do). A broken one aborts with its name. The
// checks read the whole state, so they cost about what the tableau's cells
// do, each time.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine_state.h"

namespace fast_chase {

// A positive `line` prints a source position; zero means `file` is a label for the point in the
// chase, as `expect` and the passes' own check give it. It does not return, so a check may index
// with a number that an earlier one has bounded.
void broken(const char* what, const char* file, int line) {
  if (line > 0) {
    std::fprintf(stderr, "lossless: engine: %s:%d: expected %s\n", file, line,
                 what);
  } else {
    std::fprintf(stderr, "lossless: engine invariant broken at %s: %s\n", file,
                 what);
  }
  std::abort();
}

namespace {

void expect(bool ok, const char* what, const char* where) {
  if (!ok) {
    broken(what, where, 0);
  }
}

}  // namespace

// The state is checked in the order it comes to exist, each stage returning before it reads tables
// that are not set up yet. `check_classes` goes first among the later ones because the others read
// cells and classes whose numbers it has bounded.
void engine::check_invariants(const char* where) const {
  if (won_) {
    return;  // the verdict is in: nothing else need hold
  }
  const std::size_t rows = count_.size();
  expect(cols_ == m_.names.size(), "cols_ is the number of attributes", where);
  expect(rows == m_.rows.size(), "a row per distinct component", where);
  for (std::size_t d = 0; d < bundles_.size(); ++d) {
    const auto lhs = bundles_.lhs(d);
    expect(std::is_sorted(lhs.begin(), lhs.end()) &&
               std::adjacent_find(lhs.begin(), lhs.end()) == lhs.end(),
           "a bundle's left side is sorted, each column once", where);
    for (const attr c : bundles_.rhs(d)) {
      expect(!std::binary_search(lhs.begin(), lhs.end(), c),
             "no column of a bundle's left side is on its right side", where);
    }
  }
  for (row r = 0; r < rows; ++r) {
    expect(count_[r] < m_.inside, "no row has won while won_ is false", where);
  }
  // Until `lay_out` runs, the passes work on the input's tables and `count_` alone, so cells,
  // filings and queues have no size to check.
  if (!laid_out_) {
    return;
  }
  check_classes(where);
  check_filings(where);
  check_queues(where);
  if (sweeping_) {
    check_bits(where);
  }
}

// The cells and their classes, and count_.
void engine::check_classes(const char* where) const {
  const std::size_t rows = count_.size();
  std::vector<bool> used(cols_, false);
  for (const attr c : bundles_.arena) {
    used[c] = true;
  }
  expect(classes_.size() >= cols_, "a distinguished class per column", where);
  for (attr c = 0; c < cols_; ++c) {
    // `join` and `merge` add no row to such a class: it never moves into another, so nobody needs
    // to find its rows again.
    expect(classes_[c].rows.empty(), "a distinguished class keeps no rows",
           where);
  }
  // Each class's column and how many cells hold it.
  std::vector<attr> column_of(classes_.size(), kNone);
  std::vector<std::size_t> cells_of(classes_.size(), 0);
  for (row r = 0; r < rows; ++r) {
    std::size_t have = 0;
    // Columns that no bundle uses are never stored, so the row's own component must supply them
    // here; used ones are counted from their cells below. A component of three columns, two of
    // them used, starts `have` at 1 and reaches 3.
    for (const attr c : set(r)) {
      have += used[c] ? 0U : 1U;
    }
    for (attr c = 0; c < cols_; ++c) {
      const item_id k = cell(r, c);
      if (k == kNone) {
        continue;
      }
      expect(used[c], "only the columns that bundles use are stored", where);
      expect(k < classes_.size(), "a stored cell holds a class", where);
      if (distinguished(k)) {
        expect(k == c, "a distinguished cell holds its own column's class",
               where);
        have += m_.held[c] ? 1U : 0U;
        continue;
      }
      expect(column_of[k] == kNone || column_of[k] == c,
             "a class belongs to one column", where);
      column_of[k] = c;
      ++cells_of[k];
    }
    expect(have == count_[r],
           "count_ counts the row's distinguished components' columns", where);
  }
  // A class merged away passes with zero on both sides, since `merge` swaps its list out and moves
  // every cell that held it.
  for (std::size_t k = cols_; k < classes_.size(); ++k) {
    expect(classes_[k].rows.size() == cells_of[k],
           "a class lists each row that holds it, once", where);
    for (const row r : classes_[k].rows) {
      expect(r < rows && cell(r, column_of[k]) == k,
             "a class lists only rows that hold it", where);
    }
  }
  for (row r = 0; r < rows; ++r) {
    std::size_t stored = 0;
    for (attr c = 0; c < cols_; ++c) {
      // This reads `cells_` directly rather than through `cell`, because cells kept in bits alone
      // are not part of the row's count, which `each_bundle` uses to choose its way through the
      // groups.
      stored += cells_.get(r, c) != kNone ? 1U : 0U;
    }
    expect(stored == cells_.count(r), "a row's count is its stored cells",
           where);
  }
}

// The filing table and the settled filings, with their hints.
void engine::check_filings(const char* where) const {
  const std::size_t rows = count_.size();
  // `check` skips a column when the hint equals the visiting row's class, so a wrong hint naming a
  // live class would lose a merge. A hint of 12 may stay after class 12 moved into 9: its list is
  // empty and no row can hold it any more.
  auto hints_hold = [&](const filed_row& f, std::uint32_t d) {
    const auto rhs = bundles_.rhs(d);
    for (std::size_t k = 0; k < std::min(rhs.size(), kInline); ++k) {
      const item_id h = f.hints[k];
      if (h == kNone || cell(f.who, rhs[k]) == h) {
        continue;
      }
      // Distinguished classes have empty lists too, so the test for a class merged away would let
      // a wrong distinguished hint through.
      expect(!distinguished(h), "a distinguished hint is the filed row's",
             where);
      expect(classes_[h].rows.empty(),
             "a hint is the filed row's class or a class merged away", where);
    }
  };
  expect(settled_.size() == bundles_.size(), "a settled filing per bundle",
         where);
  for (std::uint32_t d = 0; d < settled_.size(); ++d) {
    const filed_row& f = settled_[d];
    if (f.who == kNone) {
      continue;
    }
    expect(f.who < rows, "a settled filing names a row", where);
    for (const attr c : bundles_.lhs(d)) {
      expect(cell(f.who, c) == c,
             "a settled filing's row is all distinguished on the left side",
             where);
    }
    hints_hold(f, d);
  }
  const std::size_t size = filings_.capacity();
  if (size == 0) {
    return;
  }
  expect(std::has_single_bit(size), "the filing table's size is a power of 2",
         where);
  // Free slots are what end a probe for a key that is not filed; `file` therefore makes room
  // before it searches.
  expect(2 * filings_.used() <= size, "the filing table is at most half full",
         where);
  std::size_t used = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const filing& e = filings_[i];
    if (e.bundle == kNone) {
      continue;
    }
    // Stale entries count as well, as they occupy their slots until the table is rebuilt.
    ++used;
    expect(e.bundle < bundles_.size() && e.filed.who < rows,
           "a filing names a bundle and a row", where);
    // The search stops at an empty slot or at this very entry, compared by address. Ending
    // anywhere but `i` means a gap lies on the way, and `file` would miss the entry and file a
    // second row under the same classes.
    expect(filings_.find(e.hash,
                         [&](const filing& s) {
                           return s.bundle == kNone || &s == &e;
                         }) == i,
           "a filing is reachable from the home of its hash", where);
    if (signature(e.filed.who, e.bundle) != e.hash) {
      continue;  // its row has moved on: stale, dropped at the next refile
    }
    const auto lhs = bundles_.lhs(e.bundle);
    // For a longer left side `file` compares the filed row's cells instead, so the entry's classes
    // decide nothing there.
    if (lhs.size() <= kInline) {
      for (std::size_t k = 0; k < lhs.size(); ++k) {
        expect(e.classes[k] == cell(e.filed.who, lhs[k]),
               "a short left side's filing keeps its row's classes", where);
      }
    }
    hints_hold(e.filed, e.bundle);
  }
  expect(used == filings_.used(), "the filing table counts its entries", where);
}

// The queues of visits and merges.
void engine::check_queues(const char* where) const {
  const std::size_t rows = count_.size();
  std::vector<bool> waiting(rows, false);
  // Entries before `next_` are done with, and a row may appear there and wait again further on.
  for (std::size_t i = next_; i < dirty_.size(); ++i) {
    expect(dirty_[i] < rows && !waiting[dirty_[i]],
           "a row waits for a visit once", where);
    waiting[dirty_[i]] = true;
  }
  for (row r = 0; r < rows; ++r) {
    expect(queued_[r] == waiting[r], "queued_ tells the rows that wait", where);
    // Changes left on a row outside the queue would never be looked up. The reverse is allowed:
    // after `lay_out` every row waits with no changes listed.
    expect(queued_[r] || changed_[r].empty(),
           "only a row that waits has changes", where);
    expect(!fresh_[r] || queued_[r], "a row with no visit yet waits", where);
  }
  // Only ranges can be checked, since `merge` reads the classes when its turn comes and may find
  // them equal by then.
  for (const pending& p : merges_) {
    expect(p.a < rows && p.b < rows && p.col < cols_,
           "a pending merge names two rows and a column", where);
  }
  for (const batch& b : batches_) {
    expect(b.rows != 0 && b.col < cols_ && b.a < rows && b.w < words_,
           "a batch has rows, in a word, to merge in a column", where);
  }
}

// The bits of a sweeping chase.
void engine::check_bits(const char* where) const {
  const std::size_t rows = count_.size();
  std::vector<bool> listed(words_, false);
  for (attr c = 0; c < cols_; ++c) {
    const word_bits* b = bits(c);
    for (std::uint32_t w = 0; w < words_; ++w) {
      // The mask leaves the bits that break the rule: plain 0110 with stored 0100 leaves 0010.
      expect((b[w].plain & ~b[w].stored) == 0, "plain bits lie within stored",
             where);
      expect((b[w].news & ~b[w].plain) == 0 && (b[w].taken & ~b[w].plain) == 0,
             "news and taken bits lie within plain", where);
      for (std::uint32_t i = 0; i < 64; ++i) {
        // With 70 rows there are two words, and bits 6 to 63 of the second stand for no row.
        // Testing `stored` is enough, because the other three sets lie within it.
        const std::size_t r = std::size_t{w} * 64 + i;
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (r >= rows) {
          expect((b[w].stored & bit) == 0, "no bits past the last row", where);
          continue;
        }
        // The row's own storage is read, not `cell`, so that it can be compared with the bits;
        // `kNone` is right here for a cell kept in bits alone.
        const item_id k = cells_.get(static_cast<row>(r), c);
        expect(((b[w].stored & bit) != 0) ==
                   (k != kNone || (b[w].plain & bit) != 0),
               "a stored bit is set for every stored cell, and only", where);
        expect((b[w].plain & bit) != 0 || k == kNone || !distinguished(k),
               "a distinguished cell has its plain bit", where);
      }
    }
    // touched_[c] lists the words whose news are set, each once.
    std::fill(listed.begin(), listed.end(), false);
    for (const std::uint32_t w : touched_[c]) {
      expect(w < words_ && !listed[w] && b[w].news != 0,
             "touched_ lists words with news, each once", where);
      listed[w] = true;
    }
    // The loop above shows that each listed word has news, this one that no word with news is left
    // off the list.
    for (std::uint32_t w = 0; w < words_; ++w) {
      expect(b[w].news == 0 || listed[w], "every word with news is touched",
             where);
    }
  }
  std::vector<bool> touched(cols_, false);
  // The same two-way check one level up, between the columns listed and the columns whose word
  // lists are not empty.
  for (const attr c : touched_cols_) {
    expect(c < cols_ && !touched[c] && !touched_[c].empty(),
           "touched_cols_ lists the touched columns, each once", where);
    touched[c] = true;
  }
  for (attr c = 0; c < cols_; ++c) {
    expect(touched[c] || touched_[c].empty(), "every touched column is listed",
           where);
  }
}

}  // namespace fast_chase
