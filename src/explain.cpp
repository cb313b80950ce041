#include "explain.h"

#include <algorithm>
#include <cstddef>

#include "analysis.h"
#include "analysis_render.h"
#include "display.h"
#include "preserve.h"

namespace {

using cells = std::vector<std::string>;

std::string num(std::size_t n) {
  return std::to_string(n);
}

// Whether row and column numbers of symbols need a dot between them.
bool dotted(const tab& t) {
  return t.rows.size() >= 10 || t.attrs.size() >= 10;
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
// widest cell, two blanks between columns and " | " before column `inside`
// (the first outside column), no blanks at the end of a line. The header is
// names, shown safely (display.h).
std::string table(const cells& names, std::size_t inside, const cells& labels,
                  const std::vector<cells>& rows) {
  cells header;
  for (const std::string& name : names) {
    header.push_back(shown(name));
  }
  std::vector<std::size_t> widths(header.size());
  for (std::size_t c = 0; c < header.size(); ++c) {
    widths[c] = header[c].size();
    for (const cells& row : rows) {
      widths[c] = std::max(widths[c], row[c].size());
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
      out.append(widths[c] - row[c].size(), ' ');
    }
    return ended(std::move(out));
  };
  std::string out = line("", header);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    out += line(r < labels.size() ? labels[r] : "", rows[r]);
  }
  return out;
}

cells notations(const std::vector<item>& row, const tab& t) {
  cells out;
  for (const item& x : row) {
    out.push_back(notation(x, t));
  }
  return out;
}

// Row numbers from 1, as the tableau's labels.
cells numbers(std::size_t n) {
  cells out;
  for (std::size_t r = 1; r <= n; ++r) {
    out.push_back(num(r));
  }
  return out;
}

std::string tableau(const tab& t) {
  std::vector<cells> rows;
  for (const auto& row : t.rows) {
    rows.push_back(notations(row, t));
  }
  return table(t.attrs, t.inside, numbers(t.rows.size()), rows);
}

std::string describe(const step& s, std::size_t pass, const tab& t,
                     const model& m) {
  const dep& d = m.deps[s.dep];
  std::string out = "  pass " + num(pass) + ": " + spelled(m, d) + " rows " +
                    num(s.i + 1) + "," + num(s.j + 1) + " agree on " +
                    joined(m, m.of(d.lhs)) + ": " + notation(s.what.from, t) +
                    " := " + notation(s.what.to, t);
  if (s.what.cells > 1) {
    out += " in " + num(s.what.cells) + " cells";
  }
  return out + '\n';
}

// Why the chased tableau `t` gives its verdict.
std::string verdict(const tab& t, const model& m) {
  const bool wider = t.inside < t.attrs.size();
  if (const auto r = winner(t)) {
    return "verdict: lossless.\nRow " + num(*r + 1) + " (" +
           joined(m, m.of(m.comps[*r].names)) + ") is all distinguished" +
           (wider ? " in the components' columns" : "") + ".\n" +
           (wider ? "So, for every relation that satisfies the dependencies, "
                    "the join of its\n"
                    "projections onto the components is its projection onto "
                    "their attributes.\n"
                  : "So every relation that satisfies the dependencies is the "
                    "join of its\n"
                    "projections onto the components.\n");
  }
  // The chase stopped on a pass that changed nothing, so no two rows agree on
  // a left side and differ on its right side: as a relation, the tableau
  // satisfies every dependency. A relation is a set: equal rows are one tuple.
  std::vector<cells> relation;
  for (const auto& row : t.rows) {
    cells tuple = notations(row, t);
    if (std::find(relation.begin(), relation.end(), tuple) == relation.end()) {
      relation.push_back(std::move(tuple));
    }
  }
  const cells inside(t.attrs.begin(),
                     t.attrs.begin() + static_cast<std::ptrdiff_t>(t.inside));
  cells missing;
  for (std::size_t c = 0; c < t.inside; ++c) {
    missing.push_back(notation(
        item{symbol_kind::distinguished, -1, static_cast<std::int32_t>(c)}, t));
  }
  return "verdict: not lossless.\n"
         "No row is all distinguished, and the last pass changed nothing. "
         "Read as a\n"
         "relation r, each symbol a value, the final tableau is a "
         "counterexample:\n" +
         table(t.attrs, t.inside, {}, relation) +
         "r satisfies every dependency, and the projection of r onto each "
         "component\n"
         "holds the tuple of that component's row, so the join of the "
         "projections\n"
         "holds the all-distinguished tuple\n" +
         table(inside, t.inside, {}, {missing}) +
         "but no tuple of r has these values.\n";
}

// Which dependencies the components alone still enforce, and why not.
std::string preservation(const model& m) {
  const std::vector<kept> found = preserve(m);
  std::string out = "dependency preservation:\n";
  std::size_t lost = 0;
  for (std::size_t d = 0; d < m.deps.size(); ++d) {
    const kept& k = found[d];
    out += "  " + spelled(m, m.deps[d]) + ": ";
    if (k.preserved) {
      out += "preserved\n";
      continue;
    }
    ++lost;
    if (!k.outside.empty()) {
      out += "not preserved: " + joined(m, k.outside) +
             (k.outside.size() == 1 ? " is" : " are") + " in no component\n";
    } else {
      out += "not preserved: from " + joined(m, m.of(m.deps[d].lhs)) +
             " the components reach only " + joined(m, k.reached) + ", not " +
             joined(m, k.missing) + '\n';
    }
  }
  return out + summary(lost, m.deps.size());
}

}  // namespace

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

std::string joined_raw(const model& m, std::span<const column> xs) {
  return joined_by(m, xs, own);
}

std::string spelled_raw(const model& m, const dep& d) {
  return joined_raw(m, m.of(d.lhs)) + "->" + joined_raw(m, m.of(d.rhs));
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

std::string spelled(const model& m, const dep& d) {
  return joined(m, m.of(d.lhs)) + "->" + joined(m, m.of(d.rhs));
}

std::string notation(const item& x, const tab& t) {
  const bool own = x.kind == symbol_kind::own;
  std::string out(1, own ? 'b' : 'a');
  if (own) {
    out += std::to_string(x.row + 1);
    if (dotted(t)) {
      out += '.';
    }
  }
  out += std::to_string(x.col + 1);
  return out;
}

// The rest of the exercise (analysis.h), after an empty line.
static std::string analysed(const model& m, bool lossless) {
  std::string out = "\n";
  analysis_text(m, analyse(m, scaled(m), lossless), out);
  return out;
}

std::string explain(const model& m) {
  if (m.comps.empty()) {
    return "components: none, so the tableau has no rows.\n\n"
           "verdict: not lossless.\n"
           "Without rows, no row can become all distinguished.\n\n" +
           preservation(m) + analysed(m, false);
  }
  tab t = build(m);
  const tab initial = t;
  const std::vector<std::vector<step>> passes = chase(t, m);

  std::string out = "components, one row each:\n";
  const cells labels = numbers(m.comps.size());
  for (std::size_t r = 0; r < m.comps.size(); ++r) {
    out +=
        ended("  " + std::string(labels.back().size() - labels[r].size(), ' ') +
              labels[r] + "  " + joined(m, m.of(m.comps[r].names)));
  }
  out += "\ninitial tableau:\n" + tableau(initial);
  out += std::string("aC is column C's distinguished symbol; ") +
         (dotted(t) ? "bR.C" : "bRC") + " is row R's own symbol in column C.\n";
  if (t.inside < t.attrs.size()) {
    out += "Right of |: named only in dependencies, in no component.\n";
  }

  out += "\nchase:\n";
  for (std::size_t p = 0; p < passes.size(); ++p) {
    if (passes[p].empty()) {
      out += "  pass " + num(p + 1) + ": no change\n";
    }
    for (const step& s : passes[p]) {
      out += describe(s, p + 1, t, m);
    }
  }
  out += "\nfinal tableau:\n" + tableau(t);
  out += '\n' + verdict(t, m);
  out += '\n' + preservation(m);
  return out + analysed(m, winner(t).has_value());
}
