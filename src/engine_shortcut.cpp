// Before any cell is stored: which rows could ever win (`can_win`), and the
// shortcut that grows those rows by steps on distinguished items alone. They
// run after `run` has built bundles_, holders_ and readers_, and read
// nothing else of the state but count_.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine_state.h"

namespace fast_chase {

// A row can only become all distinguished if it already holds every
// component column that no dependency has on its right side: the rows that
// do, most columns first.
std::vector<row> engine::can_win() {
  written_.assign(cols_, false);
  for (std::size_t d = 0; d < bundles_.size(); ++d) {
    for (const attr c : bundles_.rhs(d)) {
      written_[c] = true;
    }
  }
  std::size_t needed = 0;
  for (attr c = 0; c < cols_; ++c) {
    needed += m_.held[c] && !written_[c] ? 1U : 0U;
  }
  std::vector<row> out;
  for (row r = 0; r < count_.size(); ++r) {
    const auto cs = set(r);
    if (static_cast<std::size_t>(std::count_if(
            cs.begin(), cs.end(), [&](attr c) { return !written_[c]; })) ==
        needed) {
      out.push_back(r);
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [&](row a, row b) { return count_[a] > count_[b]; });
  return out;
}

// Before the chase proper: grow each hopeful row's distinguished columns
// by the bundles whose left side it holds distinguished, taking a right-side
// column y only where some component holds the left side and y. Each such
// step is a step of the chase, so an all-distinguished row found this way
// decides the verdict, often long before the chase would have filled the
// tableau. The search gives up after work of about the input's size.
bool engine::shortcut(const std::vector<row>& hopeful) {
  std::size_t budget = 4 * (m_.lists.size() + bundles_.arena.size() + cols_);
  std::vector<std::uint32_t> seen(cols_, kNone);     // column -> last row
  std::vector<std::uint32_t> left(bundles_.size());  // columns still missing
  std::vector<std::uint32_t> met(bundles_.size(), kNone);
  // Per right-side column of a bundle (its place in the bundles' arena):
  // whether some component holds the left side and it, once known.
  enum : std::uint8_t { unknown, held, not_held };
  std::vector<std::uint8_t> witness(bundles_.arena.size(), unknown);
  std::vector<attr> todo;
  for (const row r : hopeful) {
    std::size_t have = 0;
    todo.clear();
    for (const attr c : set(r)) {
      seen[c] = r;
      todo.push_back(c);
      have += m_.held[c] ? 1U : 0U;
    }
    while (!todo.empty()) {
      const attr c = todo.back();
      todo.pop_back();
      const auto readers = readers_[c];
      if (readers.size() > budget) {
        return false;
      }
      budget -= readers.size();
      for (const std::uint32_t d : readers) {
        if (met[d] != r) {
          met[d] = r;
          left[d] = bundles_.at[d].nl;
        }
        if (--left[d] != 0) {
          continue;
        }
        const auto rhs = bundles_.rhs(d);
        for (std::size_t k = 0; k < bundles_.at[d].held; ++k) {
          const attr y = rhs[k];
          if (seen[y] == r) {
            continue;
          }
          std::uint8_t& known = witness[bundles_.at[d].rhs + k];
          if (known == unknown) {
            const std::size_t cost = holders_.size(y);
            if (cost > budget) {
              return false;
            }
            budget -= cost;
            known = holds(y, bundles_.lhs(d)) ? held : not_held;
          }
          if (known == held) {
            ++work_.closure;
            seen[y] = r;
            todo.push_back(y);
            if (++have == m_.inside) {
              return true;
            }
          }
        }
      }
    }
  }
  return false;
}

// Whether some component holds y and every column of `xs`.
bool engine::holds(attr y, std::span<const attr> xs) const {
  for (const row s : holders_[y]) {
    const auto cs = set(s);
    if (std::all_of(xs.begin(), xs.end(), [&](attr x) {
          return std::binary_search(cs.begin(), cs.end(), x);
        })) {
      return true;
    }
  }
  return false;
}

}  // namespace fast_chase
