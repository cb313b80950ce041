#include "explanation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <map>
#include <queue>

#include "checks.h"
#include "engine.h"
#include "spelling.h"
#include "trace.h"

namespace {

// Exact: the rows whose patterns cover every component, fewest first, the
// first such set in the order of row numbers. Each component is known by the
// set of candidates that cover it (a bit mask); a choice works when it meets
// every such mask, that is when no mask lies within what it leaves out.
std::vector<std::size_t> exact_cover(const std::vector<std::uint32_t>& masks,
                                     std::size_t n) {
  std::vector<std::uint8_t> blocked(std::size_t{1} << n);
  for (const std::uint32_t mask : masks) {
    blocked[mask] = 1;
  }
  for (std::size_t bit = 0; bit < n; ++bit) {
    for (std::size_t s = 0; s < blocked.size(); ++s) {
      if ((s >> bit & 1U) != 0) {
        blocked[s] |= blocked[s ^ (std::size_t{1} << bit)];
      }
    }
  }
  const std::size_t all = blocked.size() - 1;
  std::vector<std::size_t> pick;
  // Depth-first over the choices of `size` candidates in lexicographic order.
  const auto search = [&](auto&& self, std::size_t from, std::size_t size,
                          std::size_t chosen) -> bool {
    if (size == 0) {
      return blocked[all & ~chosen] == 0;
    }
    for (std::size_t k = from; k + size <= n; ++k) {
      pick.push_back(k);
      if (self(self, k + 1, size - 1, chosen | std::size_t{1} << k)) {
        return true;
      }
      pick.pop_back();
    }
    return false;
  };
  for (std::size_t size = 1; size <= n; ++size) {
    if (search(search, 0, size, 0)) {
      break;
    }
  }
  return pick;
}

// Greedy: the candidate covering most components not yet covered, the first
// of them on a tie, until all are. Counts only fall, so a candidate is
// counted again only when it comes to the top of the queue.
std::vector<std::size_t> greedy_cover(
    const std::vector<std::vector<std::uint32_t>>& covers,
    std::size_t elements) {
  std::vector<bool> done(elements);
  std::size_t left = elements;
  using entry = std::pair<std::size_t, std::size_t>;  // count, -candidate
  const auto worse = [](const entry& a, const entry& b) {
    return a.first != b.first ? a.first < b.first : a.second > b.second;
  };
  std::priority_queue<entry, std::vector<entry>, decltype(worse)> queue(worse);
  for (std::size_t k = 0; k < covers.size(); ++k) {
    queue.emplace(covers[k].size(), k);
  }
  std::vector<std::size_t> pick;
  while (left > 0 && !queue.empty()) {
    const auto [count, k] = queue.top();
    queue.pop();
    std::size_t now = 0;
    for (const std::uint32_t x : covers[k]) {
      now += done[x] ? 0U : 1U;
    }
    if (now < count) {
      if (now > 0) {
        queue.emplace(now, k);
      }
      continue;
    }
    pick.push_back(k);
    for (const std::uint32_t x : covers[k]) {
      if (!done[x]) {
        done[x] = true;
        --left;
      }
    }
  }
  return pick;
}

// The places of the first of each distinct list in `lists`, ascending: the
// places sorted by their lists (an equal run keeps its order), each run's
// first kept. Four bytes a list, where a map of the lists would copy them.
std::vector<std::size_t> first_of_each(
    const std::vector<std::vector<std::uint32_t>>& lists) {
  std::vector<std::size_t> order(lists.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    order[k] = k;
  }
  std::stable_sort(
      order.begin(), order.end(),
      [&](std::size_t a, std::size_t b) { return lists[a] < lists[b]; });
  std::vector<std::size_t> first;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k == 0 || lists[order[k]] != lists[order[k - 1]]) {
      first.push_back(order[k]);
    }
  }
  std::sort(first.begin(), first.end());
  return first;
}

}  // namespace

counterexample smallest_cover(
    const std::vector<std::vector<std::uint32_t>>& patterns,
    const std::vector<std::vector<std::uint32_t>>& components,
    std::size_t exact_limit) {
  // Rows with one pattern cover the same components: the first stands for
  // all. Components with one set are one thing to cover, numbered in the
  // order they first come.
  const std::vector<std::size_t> candidates = first_of_each(patterns);
  std::vector<std::vector<std::uint32_t>> with;  // per column, sets holding it
  std::vector<std::size_t> sizes;
  for (const std::size_t k : first_of_each(components)) {
    const auto id = static_cast<std::uint32_t>(sizes.size());
    sizes.push_back(components[k].size());
    for (const std::uint32_t c : components[k]) {
      if (with.size() <= c) {
        with.resize(c + 1);
      }
      with[c].push_back(id);
    }
  }
  // What each candidate covers: the sets all of whose columns it holds.
  std::vector<std::vector<std::uint32_t>> covers(candidates.size());
  std::vector<std::size_t> count(sizes.size());
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    std::vector<std::uint32_t> touched;
    for (const std::uint32_t c : patterns[candidates[k]]) {
      if (c >= with.size()) {
        continue;
      }
      for (const std::uint32_t x : with[c]) {
        if (count[x]++ == 0) {
          touched.push_back(x);
        }
      }
    }
    for (const std::uint32_t x : touched) {
      if (count[x] == sizes[x]) {
        covers[k].push_back(x);
      }
      count[x] = 0;
    }
  }
  counterexample out;
  out.exact = candidates.size() <= exact_limit;
  std::vector<std::size_t> pick;
  if (out.exact) {
    std::vector<std::uint32_t> masks(sizes.size());
    for (std::size_t k = 0; k < covers.size(); ++k) {
      for (const std::uint32_t x : covers[k]) {
        masks[x] |= std::uint32_t{1} << k;
      }
    }
    pick = exact_cover(masks, candidates.size());
  } else {
    pick = greedy_cover(covers, sizes.size());
  }
  for (const std::size_t k : pick) {
    out.rows.push_back(candidates[k]);
  }
  std::sort(out.rows.begin(), out.rows.end());
  return out;
}

std::string notation(const item& x, std::size_t rows, std::size_t columns) {
  std::string out;
  append_notation(out, x, rows, columns);
  return out;
}

void append_notation(std::string& out, const item& x, std::size_t rows,
                     std::size_t columns) {
  std::array<char, 20> digits{};
  const auto number = [&](std::size_t n) {
    const auto end =
        std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
    out.append(digits.data(), end);
  };
  const bool own = x.kind == item_kind::own;
  out += own ? 'b' : 'a';
  if (own) {
    number(static_cast<std::size_t>(x.row) + 1);
    if (rows >= 10 || columns >= 10) {
      out += '.';
    }
  }
  number(static_cast<std::size_t>(x.col) + 1);
}

namespace {

// One line of an input file: a line that would be empty or end in a carriage
// return ends in a blank, which the reader trims.
std::string file_line(std::string line) {
  if (line.empty() || line.back() == '\r') {
    line += ' ';
  }
  return line + '\n';
}

}  // namespace

std::string fourth_file(const model& m, const std::vector<names_list>& parts) {
  std::string text;
  for (const names_list& part : parts) {
    text += file_line(joined_raw(m, part));
  }
  // Read with --mvd, "->>" starts a multivalued dependency: a functional
  // one whose right side begins with ">" keeps a blank after its arrow.
  for (const dep& d : m.deps) {
    const std::string rhs = joined_raw(m, m.of(d.rhs));
    text += file_line(joined_raw(m, m.of(d.lhs)) + "->" +
                      (rhs.starts_with('>') ? " " : "") + rhs);
  }
  for (const dep& d : m.mvds) {
    text += file_line(joined_raw(m, m.of(d.lhs)) + "->>" +
                      joined_raw(m, m.of(d.rhs)));
  }
  text += join_lines(m);
  // The reader drops a byte-order mark at the very start of a file: a first
  // name that begins with one gets a second, which the reader drops instead.
  if (text.starts_with(kByteOrderMark)) {
    text.insert(0, kByteOrderMark);
  }
  return text;
}

namespace {

// The 4NF part of the explanation of `m`, which holds multivalued
// dependencies.
void fourth_forms(const model& m, explanation& e) {
  e.fourth_budget = fourth_total(m);
  std::size_t left = e.fourth_budget;
  const auto check = [&](const std::vector<column>& schema) {
    fourth_form f = fourth_of(m, schema, std::min(kFourthBudget, left));
    left -= f.tried;
    return f;
  };
  // Each distinct component is checked once, at its first line; a line
  // that repeats its names (in any order) takes that line's check.
  std::map<std::vector<column>, std::size_t> checked;
  std::vector<std::vector<column>> schemas;
  for (const component& c : m.comps) {
    std::vector<column> cols;
    for (const attr a : m.of(c.set)) {
      cols.push_back(m.colof[a]);
    }
    std::sort(cols.begin(), cols.end());
    const auto [at, added] = checked.try_emplace(cols, e.fourth.size());
    if (added) {
      e.fourth.push_back(check(cols));
      schemas.push_back(cols);
    }
    e.fourth_of_line.push_back(at->second);
  }
  e.fourth_schema = check(every_column(m));
  if (!m.joins.empty()) {
    for (std::size_t k = 0; k < schemas.size(); ++k) {
      e.fifth.push_back(fifth_of(m, schemas[k], e.fourth[k].fourth));
    }
    e.fifth_schema = fifth_of(m, every_column(m), e.fourth_schema->fourth);
  }
  fourth_split split = fourth_decomposition(m, left);
  e.fourth_split = std::move(split.parts);
  e.fourth_finished = split.finished;
  std::vector<names_list> parts;
  for (const std::vector<column>& part : e.fourth_split) {
    parts.push_back(m.attrs_at(part));
  }
  e.fourth_text = fourth_file(m, parts);
  const model back = read(e.fourth_text, true);
  e.fourth_lossless = decide_mvd(back) == mvd_verdict::lossless;
  // The text writes the functional dependencies first and in order, so they
  // keep their numbers. A dependency the parts lose under the functional
  // dependencies alone may follow from what they imply with the
  // multivalued ones (A->>B and A,C->B give A->B): it is judged again so.
  e.fourth_kept = preserve(back);
  // As many bases as the 4NF checks may work out, cut down as theirs is for
  // a large input.
  std::size_t bases = e.fourth_budget;
  for (std::size_t d = 0; d < e.fourth_kept.size(); ++d) {
    if (e.fourth_kept[d].preserved) {
      continue;
    }
    const std::optional<bool> kept =
        preserved_with_mvds(m, e.fourth_split, m.deps[d], bases);
    if (!kept.has_value()) {
      e.fourth_kept_finished = false;
      break;
    }
    if (*kept) {
      e.fourth_kept[d] = {true, {}, {}, {}};
    }
  }
}

}  // namespace

item mvd_item(const model& m, std::uint32_t x) {
  const std::size_t width = m.order.size();
  return x < width
             ? item{item_kind::distinguished, -1, static_cast<std::int32_t>(x)}
             : item{item_kind::own,
                    static_cast<std::int32_t>(m.rows[x / width - 1]),
                    static_cast<std::int32_t>(x % width)};
}

namespace {

// The tableau where the chase with multivalued dependencies stopped, and,
// without a winner, a smallest counterexample from its rows.
void mvd_final(const model& m, explanation& e) {
  const std::size_t width = m.order.size();
  const std::size_t count = e.mvd.labels.size();
  const auto row_of = [&](std::size_t r) {
    std::vector<item> row;
    row.reserve(width);
    for (std::size_t c = 0; c < width; ++c) {
      row.push_back(mvd_item(m, e.mvd.cells[r * width + c]));
    }
    return row;
  };
  const bool shown = count <= kMaxShown && width <= kMaxShown;
  if (shown) {
    for (std::size_t r = 0; r < count; ++r) {
      e.mvd_final.push_back(row_of(r));
    }
  }
  if (e.multivalued->verdict == mvd_verdict::lossy) {
    std::vector<std::vector<std::uint32_t>> patterns(count);
    for (std::size_t r = 0; r < count; ++r) {
      for (std::uint32_t c = 0; c < m.inside; ++c) {
        if (e.mvd.cells[r * width + c] == c) {
          patterns[r].push_back(c);
        }
      }
    }
    std::vector<std::vector<std::uint32_t>> sets;
    for (const std::uint32_t r : m.rows) {
      std::vector<std::uint32_t>& set = sets.emplace_back();
      for (const attr x : m.of(m.comps[r].set)) {
        set.push_back(index(m.colof[x]));
      }
      std::sort(set.begin(), set.end());
    }
    // A set of rows that covers the components need not satisfy the
    // multivalued dependencies: the counterexample is searched for among
    // the sets that satisfy every dependency, and the smallest cover only
    // seeds the search's fallback.
    const counterexample cover = smallest_cover(patterns, sets);
    const mvd_counter valid =
        smallest_counter(m, e.mvd.cells, cover.rows, cover.exact);
    counterexample found;
    found.exact = valid.exact;
    found.rows = valid.rows;
    e.counter_embedded = satisfies_embedded(m, e.mvd.cells, valid.rows);
    if (shown) {
      for (const std::size_t r : found.rows) {
        found.tuples.push_back(row_of(r));
      }
    }
    e.mvd_counter = std::move(found);
  }
  // The symbols are all in `mvd_final` now, or too many to show.
  e.mvd.cells.clear();
  e.mvd.cells.shrink_to_fit();
}

}  // namespace

explanation explained(const model& m) {
  return explained(m, scaled(m));
}

explanation explained(const model& m, const budgets& spend) {
  return explained(m, spend, true);
}

explanation explained_components(const model& m) {
  return explained(m, scaled(m), false);
}

namespace {

// The chase shown (follow, trace.h): its steps, the tableaux and, when it
// ends lossy, a smallest counterexample. The trace's cells are let go on
// return, before the analyses take their own room.
void chased(const model& m, const budgets& spend, explanation& e) {
  trace t = follow(m, spend.trace);
  e.finished = t.finished;
  // A finished chase reaches the fast chase's verdict; one that stopped
  // early leaves it to the fast chase.
  e.lossless = t.finished ? t.winner.has_value() : decide(m);
  e.winner = t.winner;
  e.passes = t.passes;
  e.steps.reserve(t.steps.size());
  for (const traced_step& s : t.steps) {
    e.steps.push_back({s.pass, s.what.dep, s.what.i, s.what.j, s.what.col,
                       s.what.what.from, s.what.what.to, s.at,
                       s.what.what.cells});
  }
  e.changed = std::move(t.changed);
  const std::size_t rows = m.comps.size();
  const std::size_t columns = m.order.size();
  const auto row_of = [&](std::size_t r) {
    std::vector<item> row;
    for (std::size_t c = 0; c < columns; ++c) {
      row.push_back(t.cells.at(r, c));
    }
    return row;
  };
  e.tableaux = rows <= kMaxShown && columns <= kMaxShown;
  if (e.tableaux) {
    e.initial = build(m).rows;
    for (std::size_t r = 0; r < rows; ++r) {
      e.final.push_back(row_of(r));
    }
  }
  if (!e.lossless && rows > 0 && e.finished) {
    std::vector<std::vector<std::uint32_t>> patterns(rows);
    for (std::uint32_t c = 0; c < t.holders.size(); ++c) {
      for (const std::uint32_t r : t.holders[c]) {
        patterns[r].push_back(c);
      }
    }
    std::vector<std::vector<std::uint32_t>> sets;
    for (const component& c : m.comps) {
      std::vector<std::uint32_t>& set = sets.emplace_back();
      for (const attr x : m.of(c.set)) {
        set.push_back(index(m.colof[x]));
      }
      std::sort(set.begin(), set.end());
    }
    counterexample found = smallest_cover(patterns, sets);
    // Like the tableaux, the tuples are left out when too big to show: the
    // rows' numbers say which they are.
    if (e.tableaux) {
      for (const std::size_t r : found.rows) {
        found.tuples.push_back(row_of(r));
      }
    }
    e.counter = std::move(found);
  }
}

// The rest of the explanation of `e.source`, whose model it is, with what
// `known` holds handed in.
void explain_source(explanation& e, const budgets& spend, bool whole_schema,
                    const known_of_f& known) {
  const model& m = e.source;
  e.given = spend;
  if (!known.shown) {
    // The verdict alone: no chase is shown, nor a counterexample.
    e.lossless = decide(m);
    e.tableaux = false;
  } else {
    chased(m, spend, e);
  }
  if (m.adds_rows()) {
    e.mvd.most = kMaxMvdSteps;
    e.mvd.most_cells = kMaxMvdStepCells;
    // The chase shown keeps every row it makes, and its room is an
    // eighth of the verdict's: past it, the join tree or the chase for the
    // verdict alone decides.
    mvd_budget shown;
    shown.cells = kMvdShownCells;
    e.multivalued = chase_mvd(m, shown, &e.mvd);
    e.lossless = e.multivalued->verdict == mvd_verdict::lossless;
    // The chase shows the steps, the winner or a counterexample; past its
    // budget, acyclic components still have their join tree's verdict.
    if (m.joins.empty()) {  // a join dependency needs the chase
      e.tree = decide_by_tree(m);
    }
    LOSSLESS_EXPECT(!e.tree.has_value() ||
                        e.multivalued->verdict == mvd_verdict::over_budget ||
                        e.tree->lossless == e.lossless,
                    "the join tree and the chase agree");
    if (e.multivalued->verdict != mvd_verdict::over_budget) {
      mvd_final(m, e);
    } else if (e.tree.has_value()) {
      e.lossless = e.tree->lossless;
    } else {
      // The chase shown keeps every row, for its steps and its tableau; the
      // one the report is written from keeps only the rows that can still
      // change the verdict, and may reach one where the first could not.
      const mvd_chased alone = chase_mvd(m);
      if (alone.verdict != mvd_verdict::over_budget) {
        e.lossless = alone.verdict == mvd_verdict::lossless;
        e.decided = alone;
      }
    }
    // The steps and the final tableau are the functional chase's alone:
    // they would not show how the verdict was reached.
    e.winner.reset();
    e.counter.reset();
    e.steps.clear();
    e.changed.clear();
    e.final.clear();
    e.passes = 0;
    fourth_forms(m, e);
  }
  // The test's closures are the same sets under any dependencies
  // equivalent to F, and so is its budget, counted in closures.
  e.preservation = known.same != nullptr
                       ? preserve(m, *known.same, preservation_budget(m))
                       : preserve(m);
  if (whole_schema) {
    e.analyses = analyse(m, spend, e.lossless);
  } else if (known.cover != nullptr) {
    e.analyses = analyse_components(m, spend, e.lossless, *known.cover);
  } else {
    e.analyses = analyse_components(m, spend, e.lossless);
  }
}

}  // namespace

explanation explained(const model& m, const budgets& spend, bool whole_schema) {
  explanation e;
  e.source = m;
  explain_source(e, spend, whole_schema, known_of_f{});
  return e;
}

explanation explained_components(const model& m, const budgets& spend,
                                 const known_of_f& known) {
  explanation e;
  e.source = m;
  explain_source(e, spend, false, known);
  return e;
}

explanation explained(model&& m) {
  explanation e;
  e.source = std::move(m);
  explain_source(e, scaled(e.source), true, known_of_f{});
  return e;
}

explanation explained(std::string_view text) {
  explanation e = explained(read(text));
  e.warnings = diagnose(text, e.source);
  return e;
}
