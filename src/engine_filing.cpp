// The chase proper: the lay-out of the cells, who reads what (`index`),
// visits, which look rows up in the filing table, and merges of classes. It
// runs after the shortcut and the passes (which may have laid the cells out
// and handed their classes over), until a row wins or no work is left.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine_state.h"

namespace fast_chase {

// Every column starts with its distinguished class (class number = column
// number); only the cells of columns that dependencies use are stored.
// Every row then gets a visit, which looks it up by the bundles its columns
// lead to: the first checks come one row at a time, not all at once.
void engine::lay_out() {
  laid_out_ = true;
  classes_.resize(cols_);
  cells_.reset(count_.size(), cols_, dense_cells_);
  settled_.assign(bundles_.size(), filed_row{kNone, {}});
  changed_.resize(count_.size());
  fresh_.assign(count_.size(), true);
  queued_.assign(count_.size(), true);
  stamp_.assign(bundles_.size(), kNone);
  for (row r = 0; r < count_.size(); ++r) {
    dirty_.push_back(r);
  }
  const std::size_t rows = count_.size();
  const std::size_t cells = rows * cols_;
  words_ = (rows + 63) / 64;
  if (cells >= sweep_from_ && cells <= kSweepCells) {
    // The bits cost four words per 64 cells; they are laid down once
    // the chase has merged one cell per 64, so that a chase that merges
    // little never pays for them.
    may_sweep_ = true;
    sweep_after_ = sweep_later_ == kSweepLater ? cols_ * words_ : sweep_later_;
  }
}

// The tableau as laid out: each component's columns distinguished.
void engine::hold() {
  std::vector<bool> used(cols_, false);
  for (const attr c : bundles_.arena) {
    used[c] = true;
  }
  for (attr c = 0; c < cols_; ++c) {
    if (used[c]) {
      for (const row r : holders_[c]) {
        put(r, c, c);
      }
    }
  }
}

// Who reads what. Each bundle watches its rarest left-side column w and a
// second one; it is filed under (c, w) for every other column c of its
// left side, and under (w, second) for w itself. A change of row r in
// column c then looks only at the bundles filed under (c, x) for a column x
// that r stores: from the bundles' side or from the row's, whichever is
// shorter. A row that stores few of a bundle's columns is never shown it.
void engine::index() {
  std::vector<attr> w(bundles_.size());
  std::vector<attr> second(bundles_.size());
  auto rarer = [&](attr a, attr b) {
    return std::pair(holders_.size(a), a) < std::pair(holders_.size(b), b);
  };
  for (std::size_t d = 0; d < bundles_.size(); ++d) {
    const auto lhs = bundles_.lhs(d);
    w[d] = second[d] = lhs[0];
    for (const attr c : lhs) {
      if (rarer(c, w[d])) {
        second[d] = w[d];
        w[d] = c;
      } else if (second[d] == w[d] || rarer(c, second[d])) {
        second[d] = c;
      }
    }
  }
  // Each column's bundles sorted by partner and cut into groups.
  groups_.assign(cols_ + 1, 0);
  for (attr c = 0; c < cols_; ++c) {
    auto partner = [&](std::uint32_t d) {
      return c == w[d] ? second[d] : w[d];
    };
    const auto from = readers_.entries.begin() + readers_.start[c];
    const auto to = readers_.entries.begin() + readers_.start[c + 1];
    std::sort(from, to, [&](std::uint32_t a, std::uint32_t b) {
      return std::pair(partner(a), a) < std::pair(partner(b), b);
    });
    groups_[c] = static_cast<std::uint32_t>(group_at_.size());
    for (auto it = from; it != to; ++it) {
      const attr x = partner(*it);
      if (it == from || x != partner(*(it - 1))) {
        pairs_[at(c, x)] = static_cast<std::uint32_t>(group_at_.size());
        group_at_.push_back(
            static_cast<std::uint32_t>(it - readers_.entries.begin()));
        group_with_.push_back(x);
      }
    }
  }
  groups_[cols_] = static_cast<std::uint32_t>(group_at_.size());
  group_at_.push_back(static_cast<std::uint32_t>(readers_.entries.size()));
  long_.assign(bundles_.size(), false);
  for (std::size_t d = 0; d < bundles_.size(); ++d) {
    long_[d] = bundles_.at[d].nl >= kLong;
  }
}

// Row r gained column c, distinguished, where no visit will see it (while
// sweeping): the progress it keeps along long left sides through c counts
// it here, unless `now`, the visit under way, counted it when it began
// that progress. A row keeps progress along a long left side only once it
// stores the column the bundle watches (see `index`), so a visit would
// have counted the same gains.
void engine::count_gain(row r, attr c, bool now) {
  for (const std::uint32_t d : long_readers_[c]) {
    const std::uint32_t k = progress_of_.get(at(d, r));
    if (k != kNone && !(now && progress_[k].since == visits_)) {
      --progress_[k].missing;
    }
  }
}

// The columns where row r changed since its last visit lead to the bundles
// to look it up by; each bundle once per visit. A first visit takes every
// column the row stores.
void engine::visit(row r) {
  LOSSLESS_EXPECT(queued_[r], "a visit to a row that waits for one");
  queued_[r] = false;
  ++visits_;
  std::vector<std::uint32_t> changed;
  changed.swap(changed_[r]);
  const bool first = fresh_[r];
  if (first) {
    fresh_[r] = false;
    changed.clear();
    for (const attr c : stored(r)) {
      changed.push_back(c | kFresh);
    }
  }
  // The long bundle last met in this visit and its progress: a row that
  // gains many columns of one long left side looks it up once.
  std::uint32_t last = kNone;
  std::uint32_t k = 0;
  for (const std::uint32_t e : changed) {
    const attr c = e & ~kFresh;
    const bool gained = (e & kFresh) != 0;
    if (sweeping_ && distinguished(cell(r, c))) {
      // The sweeps apply the bundles reading c to r (see `sweep`).
      if (gained) {
        count_gain(r, c, true);
      }
      continue;
    }
    each_bundle(r, c, [&](std::uint32_t d) {
      if (long_[d] && first) {
        // A first visit reads each long left side it meets whole, once,
        // and keeps no progress: most rows never gain a column of most
        // long left sides they meet (many keys over few names meet every
        // one), and an entry for each would cost rows times long bundles.
        // A later visit counts from what the row holds then.
        if (stamp_[d] != visits_) {
          stamp_[d] = visits_;
          if (missing(r, d) == 0) {
            check(r, d);
          }
        }
        return;
      }
      if (long_[d]) {
        if (d != last) {
          std::uint32_t& index = progress_of_[at(d, r)];
          if (index == kNone) {
            index = static_cast<std::uint32_t>(progress_.size());
            progress_.push_back({missing(r, d), visits_});
            ++work_.tracked;
          }
          last = d;
          k = index;
        }
        if (gained && progress_[k].since != visits_) {
          --progress_[k].missing;
        }
        if (progress_[k].missing != 0) {
          return;
        }
      }
      if (stamp_[d] != visits_) {
        stamp_[d] = visits_;
        check(r, d);
      }
    });
  }
  changed.clear();
  if (changed_[r].empty()) {
    changed.swap(changed_[r]);  // keep the storage
  }
}

// The columns whose cells row r stores in its row: while sweeping, not
// those kept in bits alone (see `cell`), which a visit passes over.
std::vector<attr> engine::stored(row r) const {
  std::vector<attr> out;
  if (!cells_.dense(r)) {
    cells_.each_column(r, [&](attr c) { out.push_back(c); });
    return out;
  }
  for (attr c = 0; c < cols_; ++c) {
    if (cells_.get(r, c) != kNone) {
      out.push_back(c);
    }
  }
  return out;
}

std::uint32_t engine::missing(row r, std::uint32_t d) const {
  const auto lhs = bundles_.lhs(d);
  return static_cast<std::uint32_t>(std::count_if(
      lhs.begin(), lhs.end(), [&](attr c) { return cell(r, c) == kNone; }));
}

// Calls f(d) for each bundle d filed under (c, x) for a column x that row r
// stores, or for every bundle reading c when r stores most columns: then
// reading the partners' cells first would only repeat what `check` reads.
template <class F>
void engine::each_bundle(row r, attr c, F&& f) const {
  const std::uint32_t g0 = groups_[c];
  const std::uint32_t g1 = groups_[c + 1];
  auto group = [&](std::uint32_t g) {
    for (std::uint32_t i = group_at_[g]; i < group_at_[g + 1]; ++i) {
      f(readers_.entries[i]);
    }
  };
  if (2 * cells_.count(r) > cols_) {
    for (std::uint32_t i = group_at_[g0]; i < group_at_[g1]; ++i) {
      f(readers_.entries[i]);
    }
    return;
  }
  // While sweeping, a row's table lacks the cells that live in bits alone
  // (see `cell`): the groups are tried one by one.
  const std::size_t mine =
      cells_.dense(r) || sweeping_ ? cells_.cols() : cells_.count(r);
  if (g1 - g0 <= mine) {
    for (std::uint32_t g = g0; g < g1; ++g) {
      if (cell(r, group_with_[g]) != kNone) {
        group(g);
      }
    }
    return;
  }
  auto partner = [&](attr x) {
    const std::uint32_t g = pairs_.get(at(c, x));
    if (g != kNone) {
      group(g);
    }
  };
  if (!cells_.dense(r)) {
    // `group` may store cells of other rows only, so r's table holds.
    cells_.each_column(r, partner);
    return;
  }
  for (attr x = 0; x < cols_; ++x) {
    if (cell(r, x) != kNone) {
      partner(x);
    }
  }
}

// Looks row r up by bundle d and the classes of its left side; a row
// already filed under the same classes agrees with r, so their right sides
// are equated.
void engine::check(row r, std::uint32_t d) {
  const auto lhs = bundles_.lhs(d);
  if (!long_[d] && std::any_of(lhs.begin(), lhs.end(),
                               [&](attr c) { return cell(r, c) == kNone; })) {
    return;  // an own symbol: the row agrees with no other row
  }
  ++work_.lookups;
  filed_row* e = file(r, d);
  if (e == nullptr || e->who == r) {
    return;
  }
  const auto rhs = bundles_.rhs(d);
  for (std::size_t k = 0; k < rhs.size(); ++k) {
    const attr c = rhs[k];
    const item_id mine = cell(r, c);
    if (k < kInline && mine != kNone && e->hints[k] == mine) {
      continue;  // the filed row still holds this class (see `file`)
    }
    const item_id theirs = cell(e->who, c);
    if (k < kInline) {
      e->hints[k] = theirs;
    }
    if (theirs == kNone || theirs != mine) {
      merges_.push_back(pending{e->who, r, c});
    }
  }
}

// A hash of bundle d and the classes row r holds on its left side.
std::uint64_t engine::signature(row r, std::uint32_t d) const {
  std::uint64_t h = d;
  for (const attr c : bundles_.lhs(d)) {
    h = mixed(h, cell(r, c));
  }
  return h;
}

bool engine::same_classes(row a, row b, std::uint32_t d) const {
  const auto lhs = bundles_.lhs(d);
  return std::all_of(lhs.begin(), lhs.end(),
                     [&](attr c) { return cell(a, c) == cell(b, c); });
}

// Files row r under bundle d and its left side's classes, and returns the
// entry of the row filed there before it (or of r), or null when r is the
// first. One
// table holds every filing, by its signature: an entry whose row has since
// moved on no longer matches any row's classes, and is dropped when the
// table next grows. A short left side's classes are kept in the entry
// itself: a cell only ever changes class when its class is merged away,
// and a class merged away never comes back, so an entry whose classes are
// r's (which are all alive) still holds for its row, which need not be
// read. For the same reason the entry keeps, as hints, classes the filed
// row held on the first columns of the right side: a hint equal to r's
// class is still the filed row's class there, so agreeing right sides
// are found without reading the filed row, which seldom lies in cache.
engine::filed_row* engine::file(row r, std::uint32_t d) {
  if (!filings_.has_room_for_one()) {
    refile();
  }
  const auto lhs = bundles_.lhs(d);
  const bool inline_classes = lhs.size() <= kInline;
  std::array<item_id, kInline> mine{};
  std::uint64_t h = d;  // signature(r, d), from the classes read once
  bool settled = true;
  for (std::size_t k = 0; k < lhs.size(); ++k) {
    const item_id x = cell(r, lhs[k]);
    settled = settled && x == lhs[k];
    h = mixed(h, x);
    if (k < kInline) {
      mine[k] = x;
    }
  }
  if (settled) {
    // Every class is its column's distinguished one, whose number is the
    // column's: one key per bundle, and the one most looked up, kept out of
    // the table in an entry of its own.
    filed_row& e = settled_[d];
    if (e.who != kNone) {
      return &e;
    }
    e = filed_row{r, hinted(r, d)};
    return nullptr;
  }
  const std::size_t i = filings_.find(h, [&](const filing& e) {
    return e.bundle == kNone ||
           (e.hash == h && e.bundle == d &&
            (inline_classes
                 ? e.classes == mine
                 : e.filed.who == r || same_classes(e.filed.who, r, d)));
  });
  if (filings_[i].bundle == kNone) {
    filings_.fill(i, filing{h, d, mine, {r, hinted(r, d)}});
    return nullptr;
  }
  return &filings_[i].filed;
}

// Row r's classes on the first columns of bundle d's right side.
std::array<item_id, kInline> engine::hinted(row r, std::uint32_t d) const {
  std::array<item_id, kInline> out{kNone, kNone, kNone};
  const auto rhs = bundles_.rhs(d);
  for (std::size_t k = 0; k < std::min(rhs.size(), kInline); ++k) {
    out[k] = cell(r, rhs[k]);
  }
  return out;
}

// Rebuilds the filings, keeping those whose row still holds the classes
// it was filed under, in a table at most a quarter full.
void engine::refile() {
  filings_.rebuild(
      filing{0, kNone, {}, {kNone, {}}},
      [](const filing& e) { return e.bundle == kNone; },
      [&](const filing& e) {
        return signature(e.filed.who, e.bundle) == e.hash;
      },
      [](const filing& e) { return e.hash; },
      [](std::size_t live) { return hash_table::size_for(live + 1, 16, 4); });
}

// Cell (r, c) still holds r's own symbol and takes class k: the commonest
// merge of all, which needs no class of its own.
void engine::join(row r, attr c, item_id k) {
  LOSSLESS_EXPECT(cell(r, c) == kNone && k < classes_.size(),
                  "a cell that joins a class held its row's own item");
  put(r, c, k);
  if (distinguished(k)) {
    gain(r, c);
  } else {
    classes_[k].rows.push_back(r);
  }
  changed(r, c, k, true);
}

// Equates the symbols of rows a and b in column c: the smaller class moves
// into the larger, so a cell moves O(log n) times at most, except that a
// column's distinguished class never moves (a cell moves into it once).
// So a row keeps the class number of a distinguished cell, its column's
// number, for good: the rows filed under an all-distinguished left side
// stay filed (see `file`), and the distinguished classes need no list of
// their rows.
void engine::merge(row a, row b, attr c) {
  LOSSLESS_EXPECT(a < count_.size() && b < count_.size() && c < cols_,
                  "a merge of two rows in a column");
  item_id big = cell(a, c);
  item_id small = cell(b, c);
  if (big == small && big != kNone) {
    return;
  }
  ++work_.merges;
  if (big == kNone && small == kNone) {
    // Two own symbols: the earlier row's becomes a class of its own.
    big = static_cast<item_id>(classes_.size());
    classes_.emplace_back();
    join(a, c, big);
    join(b, c, big);
    return;
  }
  if (big == kNone || small == kNone) {
    join(big == kNone ? a : b, c, big == kNone ? small : big);
    return;
  }
  if (distinguished(small) ||
      (!distinguished(big) &&
       classes_[big].rows.size() < classes_[small].rows.size())) {
    std::swap(big, small);
  }
  std::vector<row> from;
  from.swap(classes_[small].rows);
  for (const row r : from) {
    put(r, c, big);
    if (distinguished(big)) {
      gain(r, c);
    }
    changed(r, c, big, false);
  }
  if (!distinguished(big)) {
    std::vector<row>& to = classes_[big].rows;
    to.insert(to.end(), from.begin(), from.end());
  }
}

}  // namespace fast_chase
