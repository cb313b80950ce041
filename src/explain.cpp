#include "explain.h"

#include <algorithm>
#include <cstddef>

#include "sentences.h"
#include "spelling.h"

namespace {

using cells = std::vector<std::string>;

std::string num(std::size_t n) {
  return std::to_string(n);
}

// `text` without blanks at its end, and a newline. Names never end in a
// blank, so only padding goes.
std::string ended(std::string text) {
  while (!text.empty() && text.back() == ' ') {
    text.pop_back();
  }
  return text + '\n';
}

// Lays out a table: the header and then one line per row, each line indented
// and led by its label (labels right-aligned), every column as wide as its
// widest cell in characters, two blanks between columns and " | " before
// column `inside` (the first outside column), no blanks at the end of a line.
std::string table(const cells& header, std::size_t inside, const cells& labels,
                  const std::vector<cells>& rows) {
  std::vector<std::size_t> widths(header.size());
  for (std::size_t c = 0; c < header.size(); ++c) {
    widths[c] = width(header[c]);
    for (const cells& row : rows) {
      widths[c] = std::max(widths[c], width(row[c]));
    }
  }
  std::size_t lw = 0;
  for (const std::string& l : labels) {
    lw = std::max(lw, l.size());
  }
  const auto line = [&](const std::string& label, const cells& row) {
    std::string out = "  " + std::string(lw - label.size(), ' ') + label;
    if (lw > 0) {
      out += "  ";
    }
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) {
        out += c == inside ? " | " : "  ";
      }
      out += row[c];
      out.append(widths[c] - width(row[c]), ' ');
    }
    return ended(std::move(out));
  };
  std::string out = line("", header);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    out += line(r < labels.size() ? labels[r] : "", rows[r]);
  }
  return out;
}

// Renders the symbols of one explanation.
struct symbols {
  std::size_t rows, columns;
  [[nodiscard]] std::string operator()(const item& x) const {
    return notation(x, rows, columns);
  }
  [[nodiscard]] cells of(const std::vector<item>& row) const {
    cells out;
    for (const item& x : row) {
      out.push_back((*this)(x));
    }
    return out;
  }
  [[nodiscard]] bool dotted() const { return rows >= 10 || columns >= 10; }
};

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

std::size_t inside(const explanation& e) {
  return e.source.inside;
}

std::size_t rows(const explanation& e) {
  return e.source.comps.size();
}

std::size_t columns(const explanation& e) {
  return e.source.order.size();
}

// The names of component line `r`, as written.
std::string component_names(const explanation& e, std::size_t r) {
  return joined(e.source, e.source.of(e.source.comps[r].names));
}

std::string tableau(const explanation& e, const symbols& sym,
                    const std::vector<std::vector<item>>& t) {
  std::vector<cells> rows;
  std::vector<std::size_t> all;
  for (const auto& row : t) {
    all.push_back(rows.size());
    rows.push_back(sym.of(row));
  }
  return table(header_of(e), inside(e), numbers(all), rows);
}

std::string too_big(const explanation& e) {
  return "not shown, it has " + num(rows(e)) + " rows and " + num(columns(e)) +
         " columns (more than " + num(kMaxShown) + ").\n";
}

std::string describe(const explanation& e, const shown_step& s,
                     const symbols& sym) {
  const model& m = e.source;
  const dep& d = m.deps[s.dep];
  std::string out = "  pass " + num(s.pass) + ": " + spelled(m, d) + " rows " +
                    num(s.i + 1) + "," + num(s.j + 1) + " agree on " +
                    joined(m, m.of(d.lhs)) + ": " + sym(s.from) +
                    " := " + sym(s.to);
  if (s.count > 1) {
    out += " in " + num(s.count) + " cells";
  }
  return out + '\n';
}

std::string chase(const explanation& e, const symbols& sym) {
  std::string out = "chase:\n";
  if (e.winner && e.steps.empty()) {
    return out + "  no step needed: row " + num(*e.winner + 1) +
           " is all distinguished from the start\n";
  }
  for (const shown_step& s : e.steps) {
    out += describe(e, s, sym);
  }
  if (e.winner) {
    out += "  row " + num(*e.winner + 1) +
           " is now all distinguished, so the chase stops here\n";
  } else {
    out += "  pass " + num(e.passes) + ": no change\n";
  }
  return out;
}

std::string won(const explanation& e, std::size_t r) {
  const bool wider = inside(e) < columns(e);
  return "verdict: lossless.\nRow " + num(r + 1) + " (" +
         component_names(e, r) + ") is all distinguished" +
         (wider ? " in the components' columns" : "") + ".\n" +
         (wider ? "So, for every relation that satisfies the dependencies, "
                  "the join of its\n"
                  "projections onto the components is its projection onto "
                  "their attributes.\n"
                : "So every relation that satisfies the dependencies is the "
                  "join of its\n"
                  "projections onto the components.\n");
}

// Why the chase found no winner: a smallest counterexample.
std::string lost(const explanation& e, const symbols& sym) {
  const counterexample& x = *e.counter;
  const std::string head =
      "verdict: not lossless.\n"
      "No row is all distinguished, and the last pass changed nothing: read "
      "as a\n"
      "relation, each symbol a value, the final tableau satisfies every "
      "dependency.\n"
      "So does any set of its rows. A smallest one in which each component is "
      "all\n"
      "distinguished in some row " +
      std::string(x.exact ? "(found by exact search)"
                          : "(found greedily: a smaller one may exist)") +
      " is a counterexample r";
  cells missing;
  for (std::size_t c = 0; c < inside(e); ++c) {
    missing.push_back(sym(
        item{symbol_kind::distinguished, -1, static_cast<std::int32_t>(c)}));
  }
  const std::string join =
      "The join of the projections of r onto the components therefore holds "
      "the\n"
      "all-distinguished tuple";
  const std::string none = "but no tuple of r has these values.\n";
  if (!e.tableaux) {
    std::string listed;
    for (const std::string& r : numbers(x.rows)) {
      listed += (listed.empty() ? "" : ",") + r;
    }
    return head + ":\nrows " + listed + " of the final tableau.\n" + join +
           " (" + missing.front() + " ... " + missing.back() + "),\n" + none;
  }
  std::vector<cells> rows;
  for (const auto& tuple : x.tuples) {
    rows.push_back(sym.of(tuple));
  }
  const cells header = header_of(e);
  const std::size_t in = inside(e);
  const cells held(header.begin(),
                   header.begin() + static_cast<std::ptrdiff_t>(in));
  return head + ":\n" + table(header, in, numbers(x.rows), rows) + join + "\n" +
         table(held, in, {}, {missing}) + none;
}

// The closing line of the preservation section: `lost` of `total`
// dependencies are not preserved.
std::string summary(std::size_t lost, std::size_t total) {
  const std::string all = num(total);
  if (total == 0) {
    return "No dependencies, so nothing to preserve.\n";
  }
  if (total == 1) {
    return lost == 0 ? "The dependency is preserved.\n"
                     : "The dependency is not preserved.\n";
  }
  if (lost == 0) {
    return "All " + all + " dependencies are preserved.\n";
  }
  if (lost == total) {
    return "None of the " + all + " dependencies is preserved.\n";
  }
  return num(lost) + " of " + all + " dependencies " +
         (lost == 1 ? "is" : "are") + " not preserved.\n";
}

// Which dependencies the components alone still enforce, and why not.
std::string preservation(const explanation& e) {
  std::string out = "dependency preservation:\n";
  std::size_t lost = 0;
  const std::vector<dep>& deps = e.source.deps;
  for (std::size_t d = 0; d < deps.size(); ++d) {
    out += "  " + spelled(e.source, deps[d]) + ": ";
    if (e.preservation[d].preserved) {
      out += "preserved\n";
    } else {
      ++lost;
      out += "not preserved: " + reason(e, d) + '\n';
    }
  }
  return out + summary(lost, deps.size());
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

// `text` as a line: without blanks at its end (an empty name may leave one),
// then a newline.
void put(std::string& out, std::string text) {
  while (!text.empty() && text.back() == ' ') {
    text.pop_back();
  }
  out += text;
  out += '\n';
}

std::string closures(std::size_t n) {
  return "the budget of " + num(n) + (n == 1 ? " closure" : " closures");
}

void keys_text(const model& m, const analysis& a, std::string& out) {
  put(out, "schema R, every name the input uses: " + joined(m, a.schema));
  put(out, "keys of R:");
  for (const names_list& key : a.keys.keys) {
    put(out, "  " + joined(m, key));
  }
  if (!a.keys.finished) {
    put(out, "  not finished: " + closures(a.given.keys) +
                 " ran out; R may have more keys");
  }
  put(out, "prime names: " + joined(m, a.keys.prime));
}

void cover_text(const model& m, const analysis& a, std::string& out) {
  put(out, "minimal cover of the dependencies:");
  if (a.cover.empty()) {
    put(out, "  none");
  }
  for (const rule& f : a.cover) {
    put(out, "  " + rule_text(m, f));
  }
  if (!a.cover_finished) {
    put(out, "  not finished: " + closures(a.given.cover) +
                 " ran out; these are equivalent to the dependencies but may "
                 "not be minimal");
  }
}

void part_text(const model& m, const analysis& a, const part& p,
               std::string& out) {
  put(out, "component " + num(p.row + 1) + ": " + joined(m, p.names));
  if (!p.finished) {
    put(out, "  not finished: " + closures(a.given.components) +
                 " for the components ran out");
    return;
  }
  put(out, "  implied dependencies: " +
               listed(p.cover, [&](const rule& f) { return rule_text(m, f); }));
  put(out, "  keys: " + listed(p.keys.keys, [&](const names_list& k) {
             return joined(m, k);
           }));
  put(out, std::string("  normal form: ") + form_name(p.form));
  for (const breach& b : p.breaches) {
    put(out, "  " + reason(m, p, b));
  }
}

void decomposition_text(const model& m, const char* title,
                        const decomposition& d, std::size_t budget,
                        std::string& out) {
  if (!d.done) {
    put(out, std::string(title) + ": not made: " + d.note);
    return;
  }
  put(out, std::string(title) + ", " +
               (d.lossless ? "lossless" : "not lossless") +
               ", as an input file:");
  std::size_t from = 0;
  while (from < d.text.size()) {
    const std::size_t end = d.text.find('\n', from);
    put(out, "  " + escaped(std::string_view(d.text).substr(from, end - from)));
    from = end + 1;
  }
  if (!d.preservation) {
    put(out, "Whether it preserves the dependencies was not tested: " +
                 closures(budget) + " ran out.");
  } else if (d.lost.empty()) {
    put(out, "It preserves every dependency.");
  } else {
    put(out, "It does not preserve:");
    for (const std::size_t i : d.lost) {
      put(out, "  " + spelled(m, m.deps[i]));
    }
  }
  if (!d.finished) {
    put(out, "not finished: " + d.note);
  }
}

void repair_text(const model& m, const analysis& a, std::string& out) {
  const repair& r = a.fix;
  if (!r.needed) {
    put(out, "repair: none needed, the decomposition is lossless.");
  } else if (a.schema.empty()) {
    put(out, "repair: R is empty, so there is no name to add.");
  } else if (r.finished) {
    put(out, "repair: adding the component " + joined(m, r.names) +
                 " makes the decomposition lossless;");
    put(out, "no component of fewer names does.");
  } else {
    put(out, "repair: not finished: the budget of " + num(a.given.repair) +
                 " candidate components ran out" +
                 (r.size > 0 ? " at " + num(r.size) + " names" : "") + ";");
    put(out, "adding a component of all of R, " + joined(m, a.schema) +
                 ", always makes the decomposition lossless.");
  }
}

// The analyses' sections, each after an empty line but the first.
void analysis_sections(const model& m, const analysis& a, std::string& out) {
  if (a.schema.empty()) {
    put(out,
        "schema R: no names, so there are no keys, dependencies or "
        "decompositions to find.");
    out += '\n';
    repair_text(m, a, out);
    return;
  }
  keys_text(m, a, out);
  out += '\n';
  cover_text(m, a, out);
  for (const part& p : a.parts) {
    out += '\n';
    part_text(m, a, p, out);
  }
  out += '\n';
  decomposition_text(m, "3NF synthesis", a.synthesis, a.given.decomposition,
                     out);
  out += '\n';
  decomposition_text(m, "BCNF decomposition", a.bcnf, a.given.decomposition,
                     out);
  out += '\n';
  repair_text(m, a, out);
}

// The rest of the exercise (analysis.h), after an empty line.
std::string analysed(const explanation& e) {
  if (!e.analyses) {
    return "";
  }
  std::string out = "\n";
  analysis_sections(e.source, *e.analyses, out);
  return out;
}

}  // namespace

std::string text_of(const explanation& e) {
  if (e.source.comps.empty()) {
    return "components: none, so the tableau has no rows.\n\n"
           "verdict: not lossless.\n"
           "Without rows, no row can become all distinguished.\n\n" +
           preservation(e) + analysed(e);
  }
  const symbols sym{rows(e), columns(e)};
  std::string out = "components, one row each:\n";
  const std::size_t lw = num(rows(e)).size();
  for (std::size_t r = 0; r < rows(e); ++r) {
    const std::string label = num(r + 1);
    out += ended("  " + std::string(lw - label.size(), ' ') + label + "  " +
                 component_names(e, r));
  }
  out += "\ninitial tableau:";
  out += e.tableaux ? "\n" + tableau(e, sym, e.initial) : " " + too_big(e);
  out += std::string("a1 is column 1's distinguished symbol; ") +
         (sym.dotted() ? "b2.1" : "b21") +
         " is row 2's own symbol in column 1.\n";
  if (e.tableaux && inside(e) < columns(e)) {
    out += "Right of |: named only in dependencies, in no component.\n";
  }
  out += '\n' + chase(e, sym);
  out += "\nfinal tableau:";
  out += e.tableaux ? "\n" + tableau(e, sym, e.final) : " " + too_big(e);
  out += '\n' + (e.winner ? won(e, *e.winner) : lost(e, sym));
  out += '\n' + preservation(e);
  return out + analysed(e);
}

std::string explain(const model& m) {
  return text_of(explained(m));
}
