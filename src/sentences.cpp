#include "sentences.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "spelling.h"

namespace {

std::string num(std::size_t n) {
  return std::to_string(n);
}

// Adds `text` to `s`, a line at each newline; a newline at its end ends the
// last line and starts none. Names never end in a blank, so the blanks that
// end a line are padding, and go.
void add(section& s, std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string line(text.substr(0, end));
    while (!line.empty() && line.back() == ' ') {
      line.pop_back();
    }
    s.lines.emplace_back(std::move(line));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

// A side of a dependency as a step shows it: in full up to kSideWidth
// characters, otherwise the names that fit and how many there are.
std::string side(const model& m, std::span<const attr> xs) {
  std::string out;
  std::size_t wide = 0;
  for (std::size_t k = 0; k < xs.size() && wide <= kSideWidth; ++k) {
    const std::string name = shown(m.names[xs[k]]);
    out += (k > 0 ? "," : "") + name;
    wide += width(name) + (k > 0 ? 1 : 0);
  }
  if (wide <= kSideWidth) {
    return out;
  }
  out.clear();
  for (const attr x : xs) {
    std::string name = shown(m.names[x]);
    if (width(out) + width(name) + 1 > kSideWidth) {
      break;
    }
    out += name + ",";
  }
  return out + "... (" + num(xs.size()) + " names)";
}

std::string closures(std::size_t n) {
  return "the budget of " + num(n) + (n == 1 ? " closure" : " closures");
}

std::size_t rows(const explanation& e) {
  return e.source.comps.size();
}

std::size_t columns(const explanation& e) {
  return e.source.order.size();
}

std::string symbol(const explanation& e, const item& x) {
  return notation(x, rows(e), columns(e));
}

cells symbols(const explanation& e, const std::vector<item>& row) {
  cells out;
  for (const item& x : row) {
    out.push_back(symbol(e, x));
  }
  return out;
}

// Row numbers from 1, as the tableau's labels.
cells numbers(const std::vector<std::size_t>& rows) {
  cells out;
  for (const std::size_t r : rows) {
    out.push_back(num(r + 1));
  }
  return out;
}

cells header_of(const explanation& e) {
  cells out;
  for (const attr a : e.source.order) {
    out.push_back(shown(e.source.names[a]));
  }
  return out;
}

// The names of component line `r`, as written.
std::string component_names(const explanation& e, std::size_t r) {
  return joined(e.source, e.source.of(e.source.comps[r].names));
}

text_table tableau(const explanation& e,
                   const std::vector<std::vector<item>>& t) {
  text_table out{header_of(e), e.source.inside, {}, {}};
  std::vector<std::size_t> all;
  for (const auto& row : t) {
    all.push_back(out.rows.size());
    out.rows.push_back(symbols(e, row));
  }
  out.labels = numbers(all);
  return out;
}

std::string too_big(const explanation& e) {
  return "not shown, it has " + num(rows(e)) + " rows and " + num(columns(e)) +
         " columns (more than " + num(kMaxShown) + ").";
}

// A tableau's section: its title, then the tableau or why it is not shown.
section tableau_section(const explanation& e, const char* name,
                        const std::string& title,
                        const std::vector<std::vector<item>>& t) {
  section s{name, {}};
  if (e.tableaux) {
    add(s, title + ":");
    s.lines.emplace_back(tableau(e, t));
  } else {
    add(s, title + ": " + too_big(e));
  }
  return s;
}

section components(const explanation& e) {
  section s{"components", {}};
  add(s, "components, one row each:");
  const std::size_t lw = num(rows(e)).size();
  for (std::size_t r = 0; r < rows(e); ++r) {
    const std::string label = num(r + 1);
    add(s, "  " + std::string(lw - label.size(), ' ') + label + "  " +
               component_names(e, r));
  }
  return s;
}

// The first column row `r` of the initial tableau holds an own symbol in:
// one of its component's names it does not hold, or an outside column.
std::optional<std::size_t> first_own(const explanation& e, std::size_t r) {
  const model& m = e.source;
  std::vector<column> held;
  for (const attr a : m.of(m.comps[r].set)) {
    held.push_back(m.colof[a]);
  }
  std::sort(held.begin(), held.end());
  std::size_t c = 0;
  while (c < held.size() && held[c] == c) {
    ++c;
  }
  return c < columns(e) ? std::optional<std::size_t>(c) : std::nullopt;
}

// What the symbols are, told with symbols the initial tableau holds: a1
// (column 1 is some component's), and b21 when row 2 has it, otherwise the
// first own symbol, row by row. No rows, no symbols; rows that hold every
// column, no own symbol.
std::optional<std::string> legend(const explanation& e) {
  if (rows(e) == 0) {
    return std::nullopt;
  }
  std::string out = "a1 is column 1's distinguished symbol";
  std::optional<item> own;
  if (rows(e) >= 2 && first_own(e, 1) == 0) {
    own = item{item_kind::own, 1, 0};
  }
  for (std::size_t r = 0; r < rows(e) && !own; ++r) {
    if (const auto c = first_own(e, r)) {
      own = item{item_kind::own, static_cast<std::int32_t>(r),
                 static_cast<std::int32_t>(*c)};
    }
  }
  if (own) {
    out += "; " + symbol(e, *own) + " is row " +
           num(static_cast<std::size_t>(own->row) + 1) +
           "'s own symbol in column " +
           num(static_cast<std::size_t>(own->col) + 1);
  }
  return out + ".";
}

section initial(const explanation& e) {
  section s = tableau_section(e, "initial", "initial tableau", e.initial);
  if (const auto text = legend(e)) {
    add(s, *text);
  }
  if (e.tableaux && e.source.inside < columns(e)) {
    add(s, "Right of |: named only in dependencies, in no component.");
  }
  return s;
}

section chase(const explanation& e) {
  section s{"chase", {}};
  add(s, "chase:");
  if (e.winner && e.steps.empty()) {
    add(s, "  no step needed: row " + num(*e.winner + 1) +
               " is all distinguished from the start");
    return s;
  }
  for (std::size_t k = 0; k < e.steps.size(); ++k) {
    add(s, "  " + step_text(e, k));
  }
  if (!e.finished) {
    add(s, "  not finished: the budget of " + num(e.given.trace) +
               " units of work ran out; the steps shown stop here");
  } else if (e.winner) {
    add(s, "  row " + num(*e.winner + 1) +
               " is now all distinguished, so the chase stops here");
  } else {
    add(s, "  pass " + num(e.passes) + ": no change");
  }
  return s;
}

// The verdict when the chase shown stopped early: the fast chase's, which
// names no row.
section unfinished(const explanation& e) {
  section s{"verdict", {}};
  add(s, std::string("verdict: ") + (e.lossless ? "lossless" : "not lossless") +
             ".\n"
             "The chase shown stopped before its end, so it names no " +
             (e.lossless ? "row that becomes all distinguished"
                         : "counterexample") +
             ";\n"
             "the verdict is that of the whole chase, which " +
             (e.lossless ? "makes some row all distinguished."
                         : "ends with no row all distinguished."));
  return s;
}

section won(const explanation& e, std::size_t r) {
  section s{"verdict", {}};
  const bool wider = e.source.inside < columns(e);
  add(s, "verdict: lossless.\nRow " + num(r + 1) + " (" +
             component_names(e, r) + ") is all distinguished" +
             (wider ? " in the components' columns" : "") + ".\n" +
             (wider ? "So, for every relation that satisfies the "
                      "dependencies, the join of its\n"
                      "projections onto the components is its projection "
                      "onto their attributes.\n"
                    : "So every relation that satisfies the dependencies is "
                      "the join of its\n"
                      "projections onto the components.\n"));
  return s;
}

// The counterexample `x` after the sentence that the final tableau satisfies
// every dependency: its rows (numbered by `labels`, a row's place in the
// final tableau counting from 1 when empty) and the tuple its join holds.
void counter_lines(const explanation& e, section& s, const counterexample& x,
                   bool shown, const std::vector<std::uint32_t>& labels) {
  add(s,
      "So does any set of its rows. A smallest one in which each component is "
      "all\n"
      "distinguished in some row " +
          std::string(x.exact ? "(found by exact search)"
                              : "(found greedily: a smaller one may exist)") +
          " is a counterexample r:");
  cells names;
  for (const std::size_t r : x.rows) {
    names.push_back(labels.empty() ? num(r + 1) : num(labels[r]));
  }
  const std::size_t in = e.source.inside;
  cells missing;
  for (std::size_t c = 0; c < in; ++c) {
    missing.push_back(symbol(
        e, item{item_kind::distinguished, -1, static_cast<std::int32_t>(c)}));
  }
  const std::string join =
      "The join of the projections of r onto the components therefore holds "
      "the\n"
      "all-distinguished tuple";
  const std::string none = "but no tuple of r has these values.";
  if (!shown) {
    std::string listed;
    for (const std::string& r : names) {
      listed += (listed.empty() ? "" : ",") + r;
    }
    add(s, "rows " + listed + " of the final tableau.\n" + join + " (" +
               missing.front() + " ... " + missing.back() + "),\n" + none);
    return;
  }
  text_table rows{header_of(e), in, names, {}};
  for (const auto& tuple : x.tuples) {
    rows.rows.push_back(symbols(e, tuple));
  }
  const cells held(rows.header.begin(),
                   rows.header.begin() + static_cast<std::ptrdiff_t>(in));
  s.lines.emplace_back(std::move(rows));
  add(s, join);
  s.lines.emplace_back(text_table{held, in, {}, {missing}});
  add(s, none);
}

// Why the chase found no winner: a smallest counterexample.
section lost(const explanation& e) {
  section s{"verdict", {}};
  add(s,
      "verdict: not lossless.\n"
      "No row is all distinguished, and the last pass changed nothing: read "
      "as a\n"
      "relation, each symbol a value, the final tableau satisfies every "
      "dependency.");
  counter_lines(e, s, *e.counter, e.tableaux, {});
  return s;
}

// One schema's 4NF line: "4NF", or "not 4NF: X->>Y, and X is no superkey".
// The names of columns `cols`.
std::vector<attr> names_of(const model& m, const std::vector<column>& cols) {
  std::vector<attr> out;
  out.reserve(cols.size());
  for (const column c : cols) {
    out.push_back(m.order[c]);
  }
  return out;
}

std::string fourth_line(const model& m, const fourth_form& f) {
  const auto names = [&](const std::vector<column>& cols) {
    return names_of(m, cols);
  };
  std::string line;
  if (f.fourth) {
    line = "4NF";
  } else {
    const std::string x = joined(m, names(f.lhs));
    line = "not 4NF: " + x + "->>" + joined(m, names(f.rhs)) + ", and " +
           (f.lhs.empty() ? std::string("the empty set") : x) +
           " is no superkey";
  }
  return f.finished ? line
                    : line + " (budget spent: not every left side tried)";
}

// The multivalued dependencies that hold in a schema, as "multivalued
// dependencies that hold: A->>B; A->>C", the first kMaxHolding of them.
std::string holding_text(const model& m, const fourth_form& f) {
  std::string out = "multivalued dependencies that hold: ";
  if (f.holding.empty()) {
    out += "none nontrivial";
  }
  for (std::size_t k = 0; k < f.holding.size() && k < kMaxHolding; ++k) {
    const mvd_columns& d = f.holding[k];
    out += (k > 0 ? "; " : "") + joined(m, names_of(m, d.lhs)) + "->>" +
           joined(m, names_of(m, d.rhs));
  }
  if (f.holding.size() > kMaxHolding) {
    out += "; and " + num(f.holding.size() - kMaxHolding) + " more";
  }
  return out;
}

// Fourth normal form, each component's and the schema's, and a 4NF
// decomposition as an input file.
section fourth(const explanation& e) {
  const model& m = e.source;
  section s{"fourth", {}};
  for (std::size_t r = 0; r < e.fourth.size(); ++r) {
    add(s, "component " + num(r + 1) + ": " + component_names(e, r) + ": " +
               fourth_line(m, e.fourth[r]));
    add(s, "  " + holding_text(m, e.fourth[r]));
  }
  add(s, "schema R: " + fourth_line(m, *e.fourth_schema));
  add(s, std::string("4NF decomposition, ") +
             (e.fourth_lossless ? "lossless" : "not lossless") +
             ", as an input file:");
  std::size_t from = 0;
  while (from < e.fourth_text.size()) {
    const std::size_t end = e.fourth_text.find('\n', from);
    s.lines.emplace_back(
        "  " +
        escaped(std::string_view(e.fourth_text).substr(from, end - from)));
    from = end + 1;
  }
  std::vector<std::size_t> lost;
  for (std::size_t d = 0; d < e.fourth_kept.size(); ++d) {
    if (!e.fourth_kept[d].preserved) {
      lost.push_back(d);
    }
  }
  if (!e.fourth_finished) {
    add(s, "not finished: the budget of " + num(e.fourth_budget) +
               " left sides for the 4NF checks ran out; a part may not be in "
               "4NF");
  }
  if (m.deps.empty()) {
    add(s, "No functional dependencies, so nothing to preserve.");
  } else if (lost.empty()) {
    add(s, "It preserves every functional dependency.");
  } else {
    add(s, "It does not preserve:");
    for (const std::size_t d : lost) {
      add(s, "  " + spelled(m, m.deps[d]));
    }
  }
  return s;
}

// The chase with multivalued dependencies: what it was given, how far the
// tableau grew, and the verdict.
std::vector<section> multivalued(const explanation& e) {
  const model& m = e.source;
  const mvd_chased& c = *e.multivalued;
  section s{"chase", {}};
  add(s, "chase with multivalued dependencies:");
  for (const dep& d : m.mvds) {
    add(s, "  " + joined(m, m.of(d.lhs)) + "->>" + joined(m, m.of(d.rhs)) +
               " (line " + num(d.line) + ")");
  }
  add(s,
      "Two rows that agree on the left side of X->>Y give the row that takes "
      "X and Y\nfrom the first and the other columns from the second.");
  for (std::size_t k = 0; k < e.mvd.steps.size(); ++k) {
    add(s, "  " + mvd_step_text(e, k));
  }
  if (e.mvd.taken > e.mvd.steps.size()) {
    add(s, "  (only the first " + num(e.mvd.steps.size()) + " of " +
               num(e.mvd.taken) + " steps are shown: " +
               num(e.mvd.taken - e.mvd.steps.size()) + " are left out)");
  }
  add(s, "The chase stopped with " + num(c.rows) +
             (c.rows == 1 ? " row and " : " rows and ") + num(c.merges) +
             (c.merges == 1 ? " symbol" : " symbols") +
             " merged by functional dependencies.");
  std::vector<section> out{s};
  if (c.verdict != mvd_verdict::over_budget) {
    section f{"final", {}};
    if (!e.mvd_final.empty()) {
      add(f, "final tableau, its rows numbered as the chase made them:");
      text_table t{header_of(e), m.inside, {}, {}};
      for (std::size_t r = 0; r < e.mvd_final.size(); ++r) {
        t.labels.push_back(num(e.mvd.labels[r]));
        t.rows.push_back(symbols(e, e.mvd_final[r]));
      }
      f.lines.emplace_back(std::move(t));
    } else {
      add(f, "final tableau: not shown, it has " + num(c.rows) + " rows and " +
                 num(m.order.size()) + " columns (more than " + num(kMaxShown) +
                 ").");
    }
    out.push_back(std::move(f));
  }
  section v{"verdict", {}};
  switch (c.verdict) {
    case mvd_verdict::lossless:
      add(v,
          "verdict: lossless.\nA row of the chased tableau is all "
          "distinguished in the components' columns:\nrow " +
              num(e.mvd.winner) + ".");
      break;
    case mvd_verdict::lossy:
      add(v,
          "verdict: not lossless.\nThe chased tableau satisfies every "
          "dependency and no row of it is all\ndistinguished in the "
          "components' columns.");
      if (e.mvd_counter) {
        counter_lines(e, v, *e.mvd_counter, !e.mvd_final.empty(), e.mvd.labels);
      }
      break;
    case mvd_verdict::over_budget:
      add(v, "verdict: undecided.\nThe chase passed its budget of " +
                 num(mvd_budget{}.rows) + " rows.");
      break;
  }
  add(v,
      "Keys, normal forms and decompositions below use the functional "
      "dependencies\nonly.");
  out.push_back(std::move(v));
  out.push_back(fourth(e));
  return out;
}

section no_rows() {
  section s{"verdict", {}};
  add(s,
      "verdict: not lossless.\n"
      "Without rows, no row can become all distinguished.");
  return s;
}

// The closing line of the preservation section: `lost` of `total`
// dependencies are not preserved.
std::string summary(std::size_t lost, std::size_t total) {
  const std::string all = num(total);
  if (total == 0) {
    return "No dependencies, so nothing to preserve.";
  }
  if (total == 1) {
    return lost == 0 ? "The dependency is preserved."
                     : "The dependency is not preserved.";
  }
  if (lost == 0) {
    return "All " + all + " dependencies are preserved.";
  }
  if (lost == total) {
    return "None of the " + all + " dependencies is preserved.";
  }
  return num(lost) + " of " + all + " dependencies " +
         (lost == 1 ? "is" : "are") + " not preserved.";
}

// Which dependencies the components alone still enforce, and why not.
section preservation(const explanation& e) {
  section s{"preservation", {}};
  add(s, "dependency preservation:");
  std::size_t lost = 0;
  for (std::size_t d = 0; d < e.preservation.size(); ++d) {
    add(s, "  " + preservation_text(e, d));
    lost += e.preservation[d].preserved ? 0U : 1U;
  }
  add(s, summary(lost, e.preservation.size()));
  return s;
}

// Items joined by "; ", or "none".
template <class T, class F>
std::string listed(const std::vector<T>& xs, F&& text) {
  std::string out;
  for (const T& x : xs) {
    if (!out.empty()) {
      out += "; ";
    }
    out += text(x);
  }
  return out.empty() ? "none" : out;
}

section keys_section(const model& m, const analysis& a) {
  section s{"keys", {}};
  add(s, "schema R, every name the input uses: " + joined(m, a.schema));
  add(s, "keys of R:");
  for (const names_list& key : a.keys.keys) {
    add(s, "  " + joined(m, key));
  }
  if (!a.keys.finished) {
    add(s, "  not finished: " + closures(a.given.keys) +
               " ran out; R may have more keys");
  }
  add(s, "prime names: " + joined(m, a.keys.prime));
  if (!a.whole.finished) {
    add(s, a.keys.finished ? "normal form of R: not known: " +
                                 closures(a.given.keys) + " ran out"
                           : std::string("normal form of R: not known, as "
                                         "the keys of R are not all known"));
    return s;
  }
  add(s, std::string("normal form of R: ") + form_name(a.whole.form));
  for (const breach& b : a.whole.breaches) {
    add(s, "  " + reason(m, b));
  }
  return s;
}

section cover_section(const model& m, const analysis& a) {
  section s{"cover", {}};
  add(s, "minimal cover of the dependencies:");
  if (a.cover.empty()) {
    add(s, "  none");
  }
  for (const rule& f : a.cover) {
    add(s, "  " + rule_text(m, f));
  }
  return s;
}

section part_section(const model& m, const analysis& a, const part& p) {
  section s{"component", {}};
  add(s, "component " + num(p.row + 1) + ": " + joined(m, p.names));
  if (!p.finished) {
    add(s, "  not finished: " + closures(a.given.components) +
               " for the components ran out");
    return s;
  }
  add(s, "  implied dependencies: " +
             listed(p.cover, [&](const rule& f) { return rule_text(m, f); }));
  add(s, "  keys: " + listed(p.keys.keys, [&](const names_list& k) {
           return joined(m, k);
         }));
  add(s, std::string("  normal form: ") + form_name(p.form));
  for (const breach& b : p.breaches) {
    add(s, "  " + reason(m, p, b));
  }
  return s;
}

section decomposition_section(const model& m, const char* name,
                              const char* title, const decomposition& d) {
  section s{name, {}};
  if (!d.done) {
    add(s, std::string(title) + ": not made: " + d.note);
    return s;
  }
  add(s, std::string(title) + ", " +
             (d.lossless ? "lossless" : "not lossless") +
             ", as an input file:");
  std::size_t from = 0;
  while (from < d.text.size()) {
    const std::size_t end = d.text.find('\n', from);
    // A line of its own even when empty: escaped() keeps no newline.
    std::string line =
        "  " + escaped(std::string_view(d.text).substr(from, end - from));
    while (!line.empty() && line.back() == ' ') {
      line.pop_back();
    }
    s.lines.emplace_back(std::move(line));
    from = end + 1;
  }
  if (d.lost.empty()) {
    add(s, "It preserves every dependency.");
  } else {
    add(s, "It does not preserve:");
    for (const std::size_t i : d.lost) {
      add(s, "  " + spelled(m, m.deps[i]));
    }
  }
  if (!d.finished) {
    add(s, "not finished: " + d.note);
  }
  return s;
}

section repair_section(const model& m, const analysis& a) {
  section s{"repair", {}};
  const repair& r = a.fix;
  if (!r.needed) {
    add(s, "repair: none needed, the decomposition is lossless.");
  } else if (a.schema.empty()) {
    add(s, "repair: R is empty, so there is no name to add.");
  } else if (r.finished) {
    add(s, "repair: adding the component " + joined(m, r.names) +
               " makes the decomposition lossless;");
    add(s, "no component of fewer names does.");
  } else if (r.out_of_work) {
    add(s, "repair: not finished: the budget of " + num(a.given.chase) +
               " steps of work for the candidates' chases ran out" +
               (r.size > 0 ? " at " + num(r.size) + " names" : "") + ";");
    add(s, "adding a component of all of R, " + joined(m, a.schema) +
               ", always makes the decomposition lossless.");
  } else {
    add(s, "repair: not finished: the budget of " + num(a.given.repair) +
               " candidate components ran out" +
               (r.size > 0 ? " at " + num(r.size) + " names" : "") + ";");
    add(s, "adding a component of all of R, " + joined(m, a.schema) +
               ", always makes the decomposition lossless.");
  }
  return s;
}

// The rest of the exercise (analysis.h).
void analysed(const model& m, const analysis& a, std::vector<section>& out) {
  if (a.schema.empty()) {
    section& s = out.emplace_back(section{"schema", {}});
    add(s,
        "schema R: no names, so there are no keys, dependencies or "
        "decompositions to find.");
    out.push_back(repair_section(m, a));
    return;
  }
  out.push_back(keys_section(m, a));
  out.push_back(cover_section(m, a));
  for (const part& p : a.parts) {
    out.push_back(part_section(m, a, p));
  }
  for (const decomposition_row& row : kDecompositions) {
    out.push_back(decomposition_section(m, row.name, row.title, a.*row.made));
  }
  out.push_back(repair_section(m, a));
}

}  // namespace

std::vector<section> sections_of(const explanation& e) {
  std::vector<section> out;
  if (e.source.comps.empty()) {
    section& s = out.emplace_back(section{"components", {}});
    add(s, "components: none, so the tableau has no rows.");
    out.push_back(no_rows());
  } else if (e.multivalued) {
    out.push_back(components(e));
    out.push_back(initial(e));
    for (section& s : multivalued(e)) {
      out.push_back(std::move(s));
    }
  } else {
    out.push_back(components(e));
    out.push_back(initial(e));
    out.push_back(chase(e));
    out.push_back(tableau_section(
        e, "final",
        e.finished ? "final tableau" : "tableau where the steps shown stop",
        e.final));
    out.push_back(!e.finished ? unfinished(e)
                  : e.winner  ? won(e, *e.winner)
                              : lost(e));
  }
  out.push_back(preservation(e));
  if (e.analyses) {
    analysed(e.source, *e.analyses, out);
  }
  return out;
}

std::string step_text(const explanation& e, std::size_t k) {
  const shown_step& s = e.steps[k];
  const model& m = e.source;
  const dep& d = m.deps[s.dep];
  const std::string lhs = side(m, m.of(d.lhs));
  std::string out = "pass " + num(s.pass) + ": " + lhs + "->" +
                    side(m, m.of(d.rhs)) + " rows " + num(s.i + 1) + "," +
                    num(s.j + 1) + " agree on " + lhs + ": " +
                    symbol(e, s.from) + " := " + symbol(e, s.to);
  if (s.count > 1) {
    out += " in " + num(s.count) + " cells";
  }
  return out;
}

std::string mvd_symbol(const explanation& e, std::uint32_t x) {
  const model& m = e.source;
  const std::size_t width = m.order.size();
  const item it =
      x < width ? item{item_kind::distinguished, -1, static_cast<int>(x)}
                : item{item_kind::own, static_cast<int>(m.rows[x / width - 1]),
                       static_cast<int>(x % width)};
  return symbol(e, it);
}

std::string mvd_step_text(const explanation& e, std::size_t k) {
  const model& m = e.source;
  const mvd_step& step = e.mvd.steps[k];
  const dep& d = step.multivalued ? m.mvds[step.dep] : m.deps[step.dep];
  std::string line = joined(m, m.of(d.lhs)) +
                     (step.multivalued ? "->>" : "->") +
                     joined(m, m.of(d.rhs)) + ": rows " + num(step.i) + "," +
                     num(step.j) + " agree on " + joined(m, m.of(d.lhs)) + ": ";
  if (step.multivalued) {
    line += "new row " + num(step.made) + " =";
    for (const std::uint32_t x : step.cells) {
      line.append(" ").append(mvd_symbol(e, x));
    }
  } else {
    line += mvd_symbol(e, step.from) + " := " + mvd_symbol(e, step.to);
  }
  return line;
}

std::string preservation_text(const explanation& e, std::size_t d) {
  const std::string head = spelled(e.source, e.source.deps[d]) + ": ";
  return e.preservation[d].preserved ? head + "preserved"
                                     : head + "not preserved: " + reason(e, d);
}

std::string rule_text(const model& m, const rule& r) {
  return joined(m, r.lhs) + "->" + shown(m.names[r.rhs]);
}

std::string reason(const explanation& e, std::size_t d) {
  const model& m = e.source;
  const kept& k = e.preservation[d];
  if (k.preserved) {
    return "";
  }
  if (!k.nowhere.empty()) {
    return "no component holds " + joined(m, k.nowhere) +
           ", so nothing can reach " + (k.nowhere.size() == 1 ? "it" : "them");
  }
  return "from " + joined(m, m.of(m.deps[d].lhs)) +
         " the components reach only " + joined(m, k.reached) + ", not " +
         joined(m, k.missing);
}

namespace {

// Why `b` keeps the schema `r` out of a form.
std::string breach_text(const model& m, const std::string& r, const breach& b) {
  const std::string x = joined(m, b.by.lhs);
  std::string out =
      rule_text(m, b.by) + " breaks " + form_name(b.missed) + " in " + r + ": ";
  switch (b.missed) {
    case normal_form::second:
      return out + x + " is part of the key " + joined(m, b.key) + " and " +
             shown(m.names[b.by.rhs]) + " is not prime";
    case normal_form::third:
      return out + x + " is not a superkey of " + r + " and " +
             shown(m.names[b.by.rhs]) + " is not prime";
    default:
      return out + x + " is not a superkey of " + r;
  }
}

}  // namespace

std::string reason(const model& m, const part& p, const breach& b) {
  return breach_text(m, joined(m, p.names), b);
}

std::string reason(const model& m, const breach& b) {
  return breach_text(m, "R", b);
}

std::string split_text(const model& m, const split& s) {
  const std::string piece = joined(m, s.piece);
  const std::string x = joined(m, s.lhs);
  std::vector<attr> closed = s.lhs;
  closed.insert(closed.end(), s.rhs.begin(), s.rhs.end());
  std::sort(closed.begin(), closed.end(),
            [&](attr a, attr b) { return m.colof[a] < m.colof[b]; });
  const std::string into =
      "; split into " + joined(m, closed) + " and " + joined(m, s.rest);
  if (!s.breach) {
    return x + "->" + joined(m, s.rhs) + " holds in " + piece +
           ", too wide to check every subset for BCNF" + into +
           ", which loses nothing";
  }
  return x + "->" + joined(m, s.rhs) + " breaks BCNF in " + piece + ": " + x +
         " is not a superkey of " + piece + into;
}

std::string ground_text(const model& m, const analysis& a, std::size_t k) {
  const decomposition& d = a.synthesis;
  const std::vector<names_list>& lefts = std::get<ground>(d.reasons[k]).lhs;
  const std::string head = joined(m, d.comps[k]) + ": ";
  if (lefts.empty()) {
    return head + "a key of R, which no other component holds";
  }
  std::string out;
  for (const names_list& x : lefts) {
    names_list y;
    for (const rule& f : a.cover) {
      if (f.lhs == x) {
        y.push_back(f.rhs);
      }
    }
    out += (out.empty() ? "" : "; ") + joined(m, x) + "->" + joined(m, y);
  }
  return head + "for " + out + " of the minimal cover";
}

std::string closure_step_text(const model& m, const closure_trace& t,
                              std::size_t k) {
  const closure_step& s = t.steps[k];
  return "pass " + num(s.pass) + ": " + spelled(m, m.deps[s.dep]) + " adds " +
         joined(m, s.added) + ": " + joined(m, s.reached);
}

std::vector<std::string> closure_lines(const model& m, const closure_trace& t) {
  std::vector<std::string> out;
  const std::string x = t.start.empty() ? "the empty set" : joined(m, t.start);
  for (const std::string& name : t.unknown) {
    out.push_back(shown(name) +
                  " is not a name of the input, so it is left out.");
  }
  out.push_back("closure of " + x + ", dependency by dependency:");
  out.push_back("  start: " + (t.start.empty() ? "none" : x));
  for (std::size_t k = 0; k < t.steps.size(); ++k) {
    out.push_back("  " + closure_step_text(m, t, k));
  }
  if (t.passes > 0) {
    out.push_back("  pass " + num(t.passes) + ": no change");
  } else {
    out.emplace_back("  no dependencies, so nothing to add");
  }
  out.push_back("closure of " + x + ": " +
                (t.closure.empty() ? "none" : joined(m, t.closure)));
  if (t.key) {
    out.push_back(x + " is a key of R.");
  } else if (t.superkey) {
    out.push_back(x + " is a superkey of R, not a key: a name of it can go.");
  } else {
    out.push_back(x + " is not a superkey of R.");
  }
  return out;
}
