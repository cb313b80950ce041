/*
 * Chases a tableau of plain numbers by brute force. Each round first renames symbols for the
 * functional dependencies, then drops rows that became equal, then adds the rows that the
 * multivalued and join dependencies call for. From that point in the round `seen` and `rows` hold
 * the same rows, so a row is added once. A rename or a new row calls for another round. The
 * verdict comes from building the starting rows, chasing them and looking for a winning row.
 */
#include "reference_mvd.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

std::optional<std::vector<ref_row>> reference_mvd_chase(
    const model& m, std::vector<ref_row> rows, std::size_t most, bool to_win) {
  using row = ref_row;
  const std::size_t width = m.order.size();
  const auto agree = [&](const row& t, const row& u, slice lhs) {
    return std::all_of(m.of(lhs).begin(), m.of(lhs).end(), [&](attr a) {
      return t[index(m.colof[a])] == u[index(m.colof[a])];
    });
  };
  const auto won = [&] {
    return std::any_of(rows.begin(), rows.end(), [&](const row& r) {
      for (std::size_t c = 0; c < m.inside; ++c) {
        if (r[c] != c) {
          return false;
        }
      }
      return true;
    });
  };
  // A win is looked for only between rounds, so a round that has begun runs to its end and may
  // still exceed `most`.
  for (bool changed = true; changed && !(to_win && won());) {
    changed = false;
    for (const dep& d : m.deps) {
      for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t j = i + 1; j < rows.size(); ++j) {
          if (!agree(rows[i], rows[j], d.lhs)) {
            continue;
          }
          for (const attr a : m.of(d.rhs)) {
            const std::size_t c = index(m.colof[a]);
            // The smaller number survives, so a distinguished symbol, being below `width`, beats
            // any row's own. With width 3, column 1 holds 4 in row 0 and 7 in row 1: merging them
            // leaves 4, and a later merge with 1 leaves 1.
            const std::size_t lo = std::min(rows[i][c], rows[j][c]);
            const std::size_t hi = std::max(rows[i][c], rows[j][c]);
            for (row& r : rows) {
              changed |= r[c] == hi && hi != lo;
              r[c] = r[c] == hi ? lo : r[c];
            }
          }
        }
      }
    }
    // Renaming can make rows equal and leaves any earlier set out of date, so the set is rebuilt
    // here and the rows are taken back from it without duplicates.
    std::set<row> seen(rows.begin(), rows.end());
    rows.assign(seen.begin(), seen.end());
    for (const dep& d : m.mvds) {
      // Marks the columns copied from row i; the others come from row j. With left side column 0
      // and right side column 1, rows (0,1,5) and (0,4,2) make (0,1,2), and the swapped pair makes
      // (0,4,5).
      std::vector<bool> takes(width, false);
      for (const slice side : {d.lhs, d.rhs}) {
        for (const attr a : m.of(side)) {
          takes[index(m.colof[a])] = true;
        }
      }
      // Rows added below are not paired in this scan; `changed` brings the round that pairs them.
      const std::size_t before = rows.size();
      for (std::size_t i = 0; i < before; ++i) {
        for (std::size_t j = 0; j < before; ++j) {
          if (!agree(rows[i], rows[j], d.lhs)) {
            continue;
          }
          row made(width);
          for (std::size_t c = 0; c < width; ++c) {
            made[c] = takes[c] ? rows[i][c] : rows[j][c];
          }
          if (seen.insert(made).second) {
            rows.push_back(made);
            changed = true;
          }
        }
      }
      if (rows.size() > most) {
        return std::nullopt;
      }
    }
    // A join dependency whose parts hold every column: every choice of one
    // row per part, all of them, whose rows agree wherever two parts share a
    // column, gives the row of each part's columns from its row.
    for (const join_dep& j : m.joins) {
      std::vector<std::vector<std::size_t>> parts;
      std::vector<bool> held(width, false);
      for (const slice part : j.parts) {
        std::vector<std::size_t>& cols = parts.emplace_back();
        for (const attr a : m.of(part)) {
          cols.push_back(index(m.colof[a]));
          held[index(m.colof[a])] = true;
        }
      }
      // A column that no part holds would keep the SIZE_MAX mark in the made row, so such a
      // dependency is passed over.
      if (std::find(held.begin(), held.end(), false) != held.end()) {
        continue;
      }
      const std::size_t before = rows.size();
      std::vector<std::size_t> pick(parts.size(), 0);
      for (bool more = before > 0; more;) {
        row made(width, SIZE_MAX);
        bool fits = true;
        for (std::size_t p = 0; p < parts.size() && fits; ++p) {
          for (const std::size_t c : parts[p]) {
            const std::size_t v = rows[pick[p]][c];
            // A column already filled by an earlier part must get the same symbol again. After a
            // clash the overwritten value does not matter, since `fits` stays false and the row is
            // dropped.
            fits = fits && (made[c] == SIZE_MAX || made[c] == v);
            made[c] = v;
          }
        }
        if (fits && seen.insert(made).second) {
          rows.push_back(made);
          changed = true;
        }
        // The next choice, as an odometer over rows [0, before).
        std::size_t p = 0;
        // With two rows and two parts the choices run (0,0), (1,0), (0,1), (1,1); then both digits
        // wrap, `p` reaches 2 and the loop ends.
        for (; p < pick.size() && ++pick[p] == before; ++p) {
          pick[p] = 0;
        }
        more = p < pick.size();
      }
      if (rows.size() > most) {
        return std::nullopt;
      }
    }
  }
  return rows;
}

std::optional<bool> reference_mvd(const model& m, std::size_t most) {
  const std::size_t width = m.order.size();
  // Column c's distinguished symbol is c; row k's own are width * (k + 1) + c.
  std::vector<ref_row> rows;
  for (std::size_t k = 0; k < m.rows.size(); ++k) {
    ref_row r(width);
    for (std::size_t c = 0; c < width; ++c) {
      r[c] = width * (k + 1) + c;
    }
    for (const attr a : m.of(m.comps[m.rows[k]].set)) {
      r[index(m.colof[a])] = index(m.colof[a]);
    }
    rows.push_back(r);
  }
  const auto chased = reference_mvd_chase(m, rows, most, true);
  if (!chased) {
    return std::nullopt;
  }
  // The chase returns rows both after a win and when nothing changes any more, so the winning row
  // has to be looked for again.
  return std::any_of(chased->begin(), chased->end(), [&](const ref_row& r) {
    for (std::size_t c = 0; c < m.inside; ++c) {
      if (r[c] != c) {
        return false;
      }
    }
    return true;
  });
}
