#include "explain.h"

#include <algorithm>
#include <cstddef>

#include "analysis_render.h"
#include "display.h"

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
    widths[c] = display_width(header[c]);
    for (const cells& row : rows) {
      widths[c] = std::max(widths[c], display_width(row[c]));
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
      out.append(widths[c] - display_width(row[c]), ' ');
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
  for (const std::string& name : e.columns) {
    out.push_back(shown(name));
  }
  return out;
}

std::string tableau(const explanation& e, const symbols& sym,
                    const std::vector<std::vector<item>>& t) {
  std::vector<cells> rows;
  std::vector<std::size_t> all;
  for (const auto& row : t) {
    all.push_back(rows.size());
    rows.push_back(sym.of(row));
  }
  return table(header_of(e), e.inside, numbers(all), rows);
}

std::string too_big(const explanation& e) {
  return "not shown, it has " + num(e.components.size()) + " rows and " +
         num(e.columns.size()) + " columns (more than " + num(kMaxShown) +
         ").\n";
}

std::string describe(const explanation& e, const shown_step& s,
                     const symbols& sym) {
  const shown_dependency& d = e.dependencies[s.dep];
  std::string out = "  pass " + num(s.pass) + ": " + spelled(d) + " rows " +
                    num(s.i + 1) + "," + num(s.j + 1) + " agree on " +
                    joined(d.lhs) + ": " + sym(s.from) + " := " + sym(s.to);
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
  const bool wider = e.inside < e.columns.size();
  return "verdict: lossless.\nRow " + num(r + 1) + " (" +
         joined(e.components[r].names) + ") is all distinguished" +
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
  for (std::size_t c = 0; c < e.inside; ++c) {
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
  const cells inside(header.begin(),
                     header.begin() + static_cast<std::ptrdiff_t>(e.inside));
  return head + ":\n" + table(header, e.inside, numbers(x.rows), rows) + join +
         "\n" + table(inside, e.inside, {}, {missing}) + none;
}

std::string names_of(const explanation& e, const std::vector<column>& xs) {
  std::vector<std::string> out;
  out.reserve(xs.size());
  for (const column x : xs) {
    out.emplace_back(e.source.names[x]);
  }
  return joined(out);
}

// Which dependencies the components alone still enforce, and why not.
std::string preservation(const explanation& e) {
  std::string out = "dependency preservation:\n";
  std::size_t lost = 0;
  for (std::size_t d = 0; d < e.dependencies.size(); ++d) {
    out += "  " + spelled(e.dependencies[d]) + ": ";
    if (e.preservation[d].preserved) {
      out += "preserved\n";
    } else {
      ++lost;
      out += "not preserved: " + reason(e, d) + '\n';
    }
  }
  return out + summary(lost, e.dependencies.size());
}

}  // namespace

namespace {

// The rest of the exercise (analysis.h), after an empty line.
std::string analysed(const explanation& e) {
  if (!e.analyses) {
    return "";
  }
  std::string out = "\n";
  analysis_text(e.source, *e.analyses, out);
  return out;
}

}  // namespace

std::string reason(const explanation& e, std::size_t d) {
  const shown_preservation& k = e.preservation[d];
  if (k.preserved) {
    return "";
  }
  if (!k.nowhere.empty()) {
    return "no component holds " + names_of(e, k.nowhere) +
           ", so nothing can reach " + (k.nowhere.size() == 1 ? "it" : "them");
  }
  return "from " + joined(e.dependencies[d].lhs) +
         " the components reach only " + names_of(e, k.reached) + ", not " +
         names_of(e, k.missing);
}

std::size_t display_width(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(),
      [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k > 0) {
      out += ',';
    }
    out += shown(names[k]);
  }
  return out;
}

namespace {

template <class Name>
std::string joined_by(const model& m, std::span<const column> xs, Name name) {
  std::string out;
  for (std::size_t k = 0; k < xs.size(); ++k) {
    if (k > 0) {
      out += ',';
    }
    out += name(m.names[xs[k]]);
  }
  return out;
}

std::string_view own(std::string_view name) {
  return name;
}

}  // namespace

std::string joined(const model& m, std::span<const column> xs) {
  return joined_by(m, xs, shown);
}

std::string spelled(const model& m, const dep& d) {
  return joined(m, m.of(d.lhs)) + "->" + joined(m, m.of(d.rhs));
}

std::string joined_raw(const model& m, std::span<const column> xs) {
  return joined_by(m, xs, own);
}

std::string spelled_raw(const model& m, const dep& d) {
  return joined_raw(m, m.of(d.lhs)) + "->" + joined_raw(m, m.of(d.rhs));
}

std::string spelled(const shown_dependency& d) {
  return joined(d.lhs) + "->" + joined(d.rhs);
}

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

std::string text_of(const explanation& e) {
  if (e.components.empty()) {
    return "components: none, so the tableau has no rows.\n\n"
           "verdict: not lossless.\n"
           "Without rows, no row can become all distinguished.\n\n" +
           preservation(e) + analysed(e);
  }
  const symbols sym{e.components.size(), e.columns.size()};
  std::string out = "components, one row each:\n";
  const std::size_t lw = num(e.components.size()).size();
  for (std::size_t r = 0; r < e.components.size(); ++r) {
    const std::string label = num(r + 1);
    out += ended("  " + std::string(lw - label.size(), ' ') + label + "  " +
                 joined(e.components[r].names));
  }
  out += "\ninitial tableau:";
  out += e.tableaux ? "\n" + tableau(e, sym, e.initial) : " " + too_big(e);
  out += std::string("a1 is column 1's distinguished symbol; ") +
         (sym.dotted() ? "b2.1" : "b21") +
         " is row 2's own symbol in column 1.\n";
  if (e.tableaux && e.inside < e.columns.size()) {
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
