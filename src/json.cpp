#include "json.h"

#include <algorithm>
#include <span>
#include <variant>

#include "explain.h"
#include "json_writer.h"
#include "sentences.h"
#include "spelling.h"

namespace {

// A list of names by number.
void names(writer& w, const model& m, std::span<const attr> xs) {
  // Each number must be a valid index into `m.names`; column numbers have to go through `m.order`
  // first.
  w.list(xs, [&](writer& v, attr x) { v.text(json_name(m.names[x])); });
}

// A list of lists of names by number.
void lists(writer& w, const model& m, const std::vector<names_list>& xs) {
  w.list(xs, [&](writer& v, const names_list& x) { names(v, m, x); });
}

// Writes a tableau as an array of rows, each an array of symbols. Here `m` is the number of
// columns, not a model, and `n` counts every component line, repeats included, because `comps`
// keeps them all.
void rows(writer& w, const std::vector<std::vector<item>>& t,
          const explanation& e) {
  const std::size_t n = e.source.comps.size();
  const std::size_t m = e.source.order.size();
  w.list(t, [&](writer& v, const std::vector<item>& row) {
    v.list(row, [&](writer& u, const item& x) { u.text(notation(x, n, m)); });
  });
}

void rule_object(writer& w, const model& m, const rule& r) {
  w.open('{').key("lhs");
  names(w, m, r.lhs);
  w.key("rhs");
  // A rule has a single attribute on the right; viewing it as a span of one writes it as an array,
  // so "lhs" and "rhs" have the same shape for a reader.
  names(w, m, std::span<const attr>(&r.rhs, 1));
  w.key("text").text(rule_text(m, r)).close('}');
}

void rules(writer& w, const model& m, const std::vector<rule>& xs) {
  w.list(xs, [&](writer& v, const rule& r) { rule_object(v, m, r); });
}

// The bytes of the names `xs` as a list: each name and a separator.
std::size_t list_bytes(const model& m, std::span<const attr> xs) {
  std::size_t n = xs.size();
  for (const attr x : xs) {
    n += m.names[x].size();
  }
  return n;
}

// What the BCNF splits may write with their names, in all: a few times the
// names of the input's lines. A split names its piece, its dependency, the
// rest and a sentence of them all, and pieces nest: in full, a chain of n
// links writes pieces of n, n - 1, ... names, n^2/2 in all. Splits past the
// bound name their piece by its number instead (`split::of`), and the sizes
// of the halves: the output stays linear in the input.
std::size_t split_bytes(const model& m) {
  constexpr std::size_t kFactor = 4;
  constexpr std::size_t kLeast = 4096;
  return kFactor * list_bytes(m, m.lists) + kLeast;
}

void split_object(writer& w, const model& m, const split& x, std::size_t k,
                  std::size_t& left) {
  // The lists twice or three times over: as JSON and in the sentence.
  constexpr std::size_t kTimes = 3;
  const std::size_t cost =
      kTimes * (list_bytes(m, x.piece) + list_bytes(m, x.lhs) +
                list_bytes(m, x.rhs) + list_bytes(m, x.rest));
  const bool full = cost <= left;
  left = full ? left - cost : 0;
  const auto listed = [&](const char* key, const names_list& xs) {
    w.key(key);
    if (full) {
      names(w, m, xs);
    } else {
      w.null();
    }
  };
  w.open('{');
  listed("piece", x.piece);
  listed("lhs", x.lhs);
  listed("rhs", x.rhs);
  listed("rest", x.rest);
  w.key("breach").boolean(x.breach);
  w.key("text").text(full ? split_text(m, x) : split_reference_text(x, k));
  if (x.of == split::kWhole) {
    w.key("of").null().key("half").null();
  } else {
    w.key("of").number(x.of);
    w.key("half").text(x.first_half ? "first" : "rest");
  }
  w.key("names").number(x.piece.size());
  w.key("named").boolean(full);
  w.close('}');
}

void decomposition_object(writer& w, const model& m, const analysis& a,
                          const decomposition& d) {
  w.open('{').key("done").boolean(d.done).key("finished").boolean(d.finished);
  w.key("note");
  if (d.note.empty()) {
    w.null();
  } else {
    w.text(d.note);
  }
  w.key("components");
  lists(w, m, d.comps);
  w.key("lossless").boolean(d.lossless);
  // "preservation": whether the test ran to its end within its budget.
  w.key("preservation").boolean(d.untested.empty());
  w.key("preserves").boolean(d.lost.empty() && d.untested.empty());
  w.key("lost").list(d.lost, [](writer& v, std::size_t i) { v.number(i); });
  // The dependencies the test's budget left untested, when there are any.
  if (!d.untested.empty()) {
    w.key("untested").list(d.untested, [](writer& v, std::size_t i) {
      v.number(i);
    });
  }
  w.key("text").text(d.text);
  // Its reasons under the member its kind names: the synthesis gathers a
  // component for dependencies or a key, the BCNF decomposition splits.
  const auto row = std::find_if(
      kDecompositions.begin(), kDecompositions.end(),
      [&](const decomposition_row& r) { return r.kind == d.kind; });
  w.key(row->reasons).open('[');
  std::size_t left = split_bytes(m);
  for (std::size_t k = 0; k < d.reasons.size(); ++k) {
    if (const ground* g = std::get_if<ground>(&d.reasons[k])) {
      w.open('{').key("lhs");
      lists(w, m, g->lhs);
      w.key("text").text(ground_text(m, a, k)).close('}');
    } else if (const split* x = std::get_if<split>(&d.reasons[k])) {
      split_object(w, m, *x, k, left);
    }
  }
  w.close(']');
  w.close('}');
}

// A breach of a normal form, told by `why`.
void breach_object(writer& v, const model& m, const breach& x,
                   const std::string& why) {
  v.open('{').key("form").text(form_name(x.missed)).key("dependency");
  rule_object(v, m, x.by);
  v.key("key");
  // Only a breach of second normal form is written with a key; for other forms the member stays,
  // as null, so the object's shape does not vary.
  if (x.missed == normal_form::second) {
    names(v, m, x.key);
  } else {
    v.null();
  }
  v.key("reason").text(why).close('}');
}

void part_object(writer& w, const model& m, const part& p) {
  w.open('{').key("component").number(p.row);
  // `p.row` is an index from 0 into the component lines, while "line" is the line number in the
  // input, from 1. Blank lines and dependency lines make the two drift apart.
  w.key("line").number(m.comps[p.row].line).key("names");
  names(w, m, p.names);
  w.key("finished").boolean(p.finished).key("dependencies");
  rules(w, m, p.cover);
  w.key("keys");
  lists(w, m, p.keys.keys);
  w.key("prime");
  names(w, m, p.keys.prime);
  w.key("form");
  // An unfinished part has no settled form to report, so null is written; the breaches gathered
  // are still listed below.
  if (p.finished) {
    w.text(form_name(p.form));
  } else {
    w.null();
  }
  w.key("breaches").list(p.breaches, [&](writer& v, const breach& x) {
    breach_object(v, m, x, reason(m, p, x));
  });
  w.close('}');
}

// The line of an input file that adds the component `names`, newline
// included, to append to the input: the first line of a file of it alone,
// without the second byte-order mark such a file needs only at its start.
std::string component_line(const model& m, const names_list& names) {
  std::string line = input_text(m, {names});
  // Keeps the text up to and including its first newline. This relies on `input_text` ending the
  // component's line with one: `npos + 1` is 0, which would erase everything.
  line.erase(line.find('\n') + 1);
  // `each_line` drops one mark, and only at the start of the text, so a first name that itself
  // begins with the mark needs two there. Further down nothing is dropped: of the 6 bytes, 3 go
  // and the name keeps its own 3.
  if (line.starts_with(std::string(kByteOrderMark) +
                       std::string(kByteOrderMark))) {
    line.erase(0, kByteOrderMark.size());
  }
  return line;
}

// The analyses (analysis.h): the "analysis" member.
void analysis_object(writer& w, const model& m, const analysis& a) {
  w.open('{').key("schema");
  names(w, m, a.schema);
  const budgets& b = a.given;
  w.key("budgets").open('{').key("keys").number(b.keys);
  // The cover has no budget: its member stays, a constant, for version 1
  // readers.
  constexpr std::size_t kCoverBudget = 20000;
  w.key("cover").number(kCoverBudget).key("components").number(b.components);
  w.key("decomposition").number(b.decomposition);
  w.key("repair").number(b.repair).close('}');
  w.key("keys").open('{').key("keys");
  lists(w, m, a.keys.keys);
  w.key("prime");
  names(w, m, a.keys.prime);
  w.key("finished").boolean(a.keys.finished).close('}');
  const schema_form& whole = a.whole;
  w.key("schema_form").open('{').key("finished").boolean(whole.finished);
  w.key("form");
  if (whole.finished) {
    w.text(form_name(whole.form));
  } else {
    w.null();
  }
  w.key("breaches").list(whole.breaches, [&](writer& v, const breach& x) {
    breach_object(v, m, x, reason(m, x));
  });
  w.close('}');
  w.key("cover").open('{').key("dependencies");
  rules(w, m, a.cover);
  w.key("finished").boolean(true).close('}');  // the cover always finishes
  w.key("components").list(a.parts, [&](writer& v, const part& p) {
    part_object(v, m, p);
  });
  for (const decomposition_row& row : kDecompositions) {
    w.key(row.name);
    decomposition_object(w, m, a, a.of(row.kind));
  }
  const repair& r = a.fix;
  w.key("repair").open('{').key("needed").boolean(r.needed);
  w.key("finished").boolean(r.finished).key("names");
  if (r.needed && r.finished) {
    names(w, m, r.names);
  } else {
    w.null();
  }
  w.key("tried").number(r.tried).key("size").number(r.size);
  w.key("chased").number(r.chased);
  if (r.out_of_work) {
    w.key("chase_budget").number(b.chase);
  }
  if (r.needed && r.finished && !r.names.empty()) {
    w.key("line").text(component_line(m, r.names));
  }
  w.close('}');
  w.close('}');
}

// A block of a section (sentences.h) as an item: its kind, depth and runs,
// a table's cells or a file line's text.
void item_of(writer& w, const block& b) {
  static constexpr const char* kKinds[] = {"heading", "paragraph", "entry",
                                           "table", "file"};
  w.open('{').key("kind").text(kKinds[static_cast<std::size_t>(b.kind)]);
  w.key("depth").number(b.depth);
  if (b.role != block_role::none) {
    w.key("role").text(role_name(b.role));
  }
  if (b.kind == block_kind::table) {
    const text_table& t = *b.table;
    const auto strings = [](writer& v, const cells& xs) {
      v.list(xs, [](writer& u, const std::string& x) { u.text(x); });
    };
    w.key("header").list(t.header, [](writer& v, const std::string& x) {
      v.text(json_name(x));
    });
    w.key("inside").number(t.inside).key("labels");
    strings(w, t.labels);
    w.key("rows").list(t.rows, strings);
  } else if (b.kind == block_kind::file) {
    w.key("text").text(b.raw);
    w.key("shown").text(escaped(b.raw));
  } else {
    if (!b.label.empty()) {
      w.key("label").text(b.label);
    }
    w.key("spans").list(b.spans, [](writer& v, const span& x) {
      v.open('{');
      switch (x.is) {
        case span::kind::words:
          v.key("text").text(x.text);
          break;
        case span::kind::name:
          v.key("name").text(json_name(x.text));
          break;
        case span::kind::wrap:
          v.key("break").boolean(true);
          break;
      }
      v.close('}');
    });
  }
  w.close('}');
}

// A table line of a section: its cells.
void table_line(writer& w, const text_table& t) {
  const auto strings = [](writer& v, const cells& xs) {
    v.list(xs, [](writer& u, const std::string& x) { u.text(x); });
  };
  w.open('{').key("header");
  strings(w, t.header);
  w.key("inside").number(t.inside).key("labels");
  strings(w, t.labels);
  w.key("rows").list(t.rows, strings);
  w.close('}');
}

// The steps of the chase with multivalued dependencies, the tableau where it
// stopped, and its winner or counterexample.
void mvd_chase_members(writer& w, const explanation& e) {
  const model& m = e.source;
  const auto symbols = [&](writer& v, const std::vector<std::uint32_t>& xs) {
    v.list(xs, [&](writer& u, std::uint32_t x) { u.text(mvd_symbol(e, x)); });
  };
  std::size_t k = 0;
  w.key("steps").list(e.mvd.steps, [&](writer& v, const mvd_step& s) {
    v.open('{').key("multivalued").boolean(s.multivalued);
    v.key("dependency").number(s.dep);
    if (s.join) {
      // A join dependency's row: "dependency" counts in "joins", and
      // "rows" lists one row per part.
      v.key("join").boolean(true);
      v.key("rows").list(s.joined,
                         [](writer& u, std::uint32_t r) { u.number(r); });
    } else {
      v.key("rows").open('[').number(s.i).number(s.j).close(']');
    }
    if (s.multivalued) {
      v.key("made").number(s.made).key("cells");
      symbols(v, s.cells);
    } else {
      v.key("column").number(index(s.col));
      v.key("from").text(mvd_symbol(e, s.from));
      v.key("to").text(mvd_symbol(e, s.to));
    }
    v.key("text").text(mvd_step_text(e, k++)).close('}');
  });
  w.key("taken").number(e.mvd.taken);
  w.key("final");
  rows(w, e.mvd_final, e);
  // The rows' numbers with the rows shown; a counterexample's always.
  w.key("labels").list(std::span(e.mvd.labels.data(), e.mvd_final.size()),
                       [](writer& v, std::uint32_t r) { v.number(r); });
  w.key("winner");
  if (e.mvd.winner != 0) {
    w.number(e.mvd.winner);
  } else {
    w.null();
  }
  w.key("counterexample");
  if (!e.mvd_counter) {
    w.null();
    return;
  }
  const counterexample& x = *e.mvd_counter;
  w.open('{').key("method").text(x.exact ? "exact" : "greedy");
  w.key("rows");
  rows(w, x.tuples, e);
  w.key("missing").open('[');
  for (std::size_t c = 0; c < m.inside; ++c) {
    w.text(notation(
        item{item_kind::distinguished, -1, static_cast<std::int32_t>(c)},
        m.comps.size(), m.order.size()));
  }
  w.close(']');
  w.key("labels").list(
      x.rows, [&](writer& v, std::size_t r) { v.number(e.mvd.labels[r]); });
  if (std::any_of(m.joins.begin(), m.joins.end(),
                  [&](const join_dep& j) { return !full_join(m, j); })) {
    w.key("embedded").boolean(e.counter_embedded);
  }
  w.close('}');
}

// The chase with multivalued dependencies and the 4NF part, as the member
// "multivalued".
void multivalued_object(writer& w, const explanation& e) {
  const model& m = e.source;
  const mvd_chased& c = *e.multivalued;
  w.key("multivalued").open('{');
  w.key("dependencies").list(m.mvds, [&](writer& v, const dep& d) {
    v.open('{').key("line").number(d.line).key("lhs");
    names(v, m, m.of(d.lhs));
    v.key("rhs");
    names(v, m, m.of(d.rhs));
    v.close('}');
  });
  if (!m.joins.empty()) {
    w.key("joins").list(m.joins, [&](writer& v, const join_dep& j) {
      v.open('{').key("line").number(j.line).key("parts");
      v.list(j.parts, [&](writer& u, slice part) { names(u, m, m.of(part)); });
      v.key("full").boolean(full_join(m, j)).close('}');
    });
  }
  w.key("rows").number(c.rows).key("merges").number(c.merges);
  w.key("over_budget").boolean(c.verdict == mvd_verdict::over_budget);
  // Past the budget, acyclic components have their join tree's verdict.
  if (c.verdict == mvd_verdict::over_budget && e.tree.has_value()) {
    w.key("join_tree").open('{').key("lossless").boolean(e.tree->lossless);
    w.key("edges").number(e.tree->edges).close('}');
  }
  // Else the chase for the verdict alone may have reached one.
  if (e.decided.has_value()) {
    w.key("verdict_chase").open('{').key("lossless").boolean(e.lossless);
    w.key("rows").number(e.decided->rows).close('}');
  }
  mvd_chase_members(w, e);
  const auto form = [&](writer& v, const fourth_form& f) {
    const auto cols = [&](const std::vector<column>& xs) {
      return m.attrs_at(xs);
    };
    v.open('{').key("fourth").boolean(f.fourth);
    v.key("finished").boolean(f.finished).key("lhs");
    names(v, m, cols(f.lhs));
    v.key("rhs");
    names(v, m, cols(f.rhs));
    v.key("holding").list(f.holding, [&](writer& u, const mvd_columns& d) {
      u.open('{').key("lhs");
      names(u, m, cols(d.lhs));
      u.key("rhs");
      names(u, m, cols(d.rhs));
      u.close('}');
    });
    v.close('}');
  };
  w.key("components").list(e.fourth_of_line, [&](writer& v, std::size_t k) {
    form(v, e.fourth[k]);
  });
  w.key("schema");
  form(w, *e.fourth_schema);
  w.key("decomposition").open('{');
  w.key("lossless").boolean(e.fourth_lossless);
  w.key("text").text(e.fourth_text);
  w.key("finished").boolean(e.fourth_finished);
  w.key("budget").number(e.fourth_budget);
  // "preservation" is false when the test with the implied dependencies ran
  // out of its budget, so that a dependency in "lost" may be preserved.
  w.key("preservation").boolean(e.fourth_kept_finished).key("lost").open('[');
  for (std::size_t d = 0; d < e.fourth_kept.size(); ++d) {
    if (!e.fourth_kept[d].preserved) {
      w.number(d);
    }
  }
  w.close(']').close('}');
  if (e.fifth_schema) {
    const auto schemas = [&](writer& v,
                             const std::vector<std::vector<column>>& xs) {
      v.list(xs, [&](writer& u, const std::vector<column>& x) {
        names(u, m, m.attrs_at(x));
      });
    };
    const auto fifth = [&](writer& v, const fifth_form& f) {
      v.open('{').key("fifth").boolean(f.fifth);
      v.key("decided").boolean(f.decided).key("keys");
      schemas(v, f.keys);
      v.key("joins").list(f.applying,
                          [](writer& u, std::size_t j) { u.number(j); });
      v.key("breach");
      if (f.joins_broken) {
        v.number(f.breach);
      } else {
        v.null();
      }
      v.key("groups");
      schemas(v, f.groups);
      v.key("third").boolean(f.third).key("bcnf").boolean(f.boyce);
      v.key("simple_keys").boolean(f.simple);
      v.key("simple_key").boolean(f.some_simple).close('}');
    };
    w.key("fifth").open('{').key("components");
    w.list(e.fourth_of_line,
           [&](writer& v, std::size_t k) { fifth(v, e.fifth[k]); });
    w.key("schema");
    fifth(w, *e.fifth_schema);
    w.close('}');
  }
  w.close('}');
}

// The first members of both objects: the version, the verdict and the
// warnings.
void verdict_members(writer& w, bool lossless,
                     std::span<const warning> warnings) {
  w.key("version").number(1);
  w.key("verdict").text(lossless ? "lossless" : "not lossless");
  w.key("warnings").list(warnings, [](writer& v, const warning& x) {
    v.open('{').key("line").number(x.line).key("text").text(x.text).close('}');
  });
}

}  // namespace

std::string verdict_json(bool lossless, std::span<const warning> warnings) {
  writer w;
  w.open('{');
  verdict_members(w, lossless, warnings);
  w.close('}');
  return std::move(w).done();
}

namespace {

// The "sections" member, each section written as it is made, its lines and
// then its items: a section in pieces is made again for its items. The
// sections stop once `w` has had a piece refused.
void sections_array(writer& w, const explanation& e) {
  w.key("sections").open('[');
  const auto items = [&](const section& s) {
    for (const block& b : s.items) {
      item_of(w, b);
    }
  };
  for_each_section(e, [&](section&& s, const section_part& part) {
    if (part.first) {
      w.open('{').key("name").text(s.name).key("title").text(s.title);
      w.key("lines").open('[');
    }
    for_each_line(
        s, [&](std::string_view line) { w.text(line); },
        [&](const text_table& t) { table_line(w, t); }, part.label_width);
    if (!part.last) {
      return !w.refused();
    }
    w.close(']');
    w.key("items").open('[');
    if (part.first) {
      items(s);
    } else {
      (void)part.again([&](section&& again, const section_part&) {
        items(again);
        return !w.refused();
      });
    }
    w.close(']');
    w.close('}');
    return !w.refused();
  });
  w.close(']');
}

// The explanation's object into `w`, its sections last (sections_array).
void explanation_object(writer& w, const explanation& e) {
  const model& m = e.source;
  const auto symbol = [&](const item& x) {
    return notation(x, m.comps.size(), m.order.size());
  };
  w.open('{');
  verdict_members(w, e.lossless, e.warnings);
  w.key("columns");
  names(w, m, m.order);
  w.key("inside").number(m.inside);
  w.key("components").list(m.comps, [&](writer& v, const component& c) {
    v.open('{').key("line").number(c.line).key("names");
    names(v, m, m.of(c.names));
    v.close('}');
  });
  w.key("dependencies").list(m.deps, [&](writer& v, const dep& d) {
    v.open('{').key("line").number(d.line).key("lhs");
    names(v, m, m.of(d.lhs));
    v.key("rhs");
    names(v, m, m.of(d.rhs));
    v.key("text").text(spelled(m, d)).close('}');
  });
  w.key("tableaux").boolean(e.tableaux);
  w.key("initial");
  rows(w, e.initial, e);
  std::size_t step = 0;
  w.key("steps").list(e.steps, [&](writer& v, const shown_step& s) {
    v.open('{').key("pass").number(s.pass).key("dependency").number(s.dep);
    v.key("rows").open('[').number(s.i).number(s.j).close(']');
    v.key("column").number(s.column);
    v.key("from").text(symbol(s.from)).key("to").text(symbol(s.to));
    const std::span<const std::uint32_t> changed(e.changed.data() + s.at,
                                                 s.count);
    v.key("cells").list(changed, [&](writer& u, std::uint32_t r) {
      u.open('[').number(r).number(s.column).close(']');
    });
    v.key("text").text(step_text(e, step++)).close('}');
  });
  w.key("passes").number(e.passes);
  // Only when the chase shown ran out of its budget, so that the JSON of a
  // finished explanation stays as it was.
  if (!e.finished) {
    w.key("chase").open('{').key("finished").boolean(false);
    w.key("budget").number(e.given.trace).close('}');
  }
  w.key("final");
  rows(w, e.final, e);
  w.key("winner");
  if (e.winner) {
    w.number(*e.winner);
  } else {
    w.null();
  }
  w.key("counterexample");
  if (e.counter) {
    const counterexample& x = *e.counter;
    w.open('{').key("method").text(x.exact ? "exact" : "greedy");
    w.key("rows");
    rows(w, x.tuples, e);
    w.key("missing").open('[');
    for (std::size_t c = 0; c < m.inside; ++c) {
      w.text(symbol(
          item{item_kind::distinguished, -1, static_cast<std::int32_t>(c)}));
    }
    w.close(']');
    w.key("indices").list(x.rows,
                          [](writer& v, std::size_t r) { v.number(r); });
    w.close('}');
  } else {
    w.null();
  }
  if (e.multivalued) {
    multivalued_object(w, e);
  }
  w.key("preservation").open('[');
  for (std::size_t d = 0; d < e.preservation.size(); ++d) {
    const kept& k = e.preservation[d];
    w.open('{')
        .key("dependency")
        .number(d)
        .key("preserved")
        .boolean(k.preserved);
    // Only a dependency the test's budget left untested says so.
    if (!k.tested) {
      w.key("tested").boolean(false);
    }
    w.key("reason").text(reason(e, d));
    w.key("reached");
    names(w, m, k.reached);
    w.key("missing");
    names(w, m, k.missing);
    w.key("text").text(preservation_text(e, d));
    w.key("outcome").text(outcome_text(e, d)).close('}');
  }
  w.close(']');
  if (e.analyses) {
    w.key("analysis");
    analysis_object(w, m, *e.analyses);
  } else {
    w.key("analysis").null();
  }
  sections_array(w, e);
  w.close('}');
}

}  // namespace

std::string json_of(const explanation& e) {
  writer w;
  explanation_object(w, e);
  return std::move(w).done();
}

bool write_json(const explanation& e,
                const std::function<bool(std::string_view)>& out) {
  writer w(out, kJsonChunk);
  explanation_object(w, e);
  return std::move(w).finish();
}

std::string json_line(const graded& g) {
  writer w(true);
  w.open('{').key("file").text(g.file);
  w.key("checks").list(g.checks, [](writer& v, const check& c) {
    v.open('{').key("name").text(c.name).key("ok").boolean(c.ok);
    v.key("reason").text(c.reason);
    v.key("points").number_text(points_text(c.points));
    v.key("max_points").number(c.max_points).close('}');
  });
  w.key("score").number_text(points_text(g.score));
  w.key("out_of").number(g.out_of).key("passed").boolean(g.passed());
  w.key("max_score").number(g.max_score);
  w.key("gradable").boolean(g.gradable).close('}');
  return std::move(w).done();
}

std::string closure_json(const model& m, const closure_trace& t) {
  writer w(true);
  w.open('{').key("start");
  names(w, m, t.start);
  w.key("unknown").list(
      t.unknown, [](writer& v, const std::string& x) { v.text(shown(x)); });
  w.key("steps");
  w.open('[');
  for (std::size_t k = 0; k < t.steps.size(); ++k) {
    const closure_step& s = t.steps[k];
    w.open('{').key("pass").number(s.pass).key("dependency").number(s.dep);
    w.key("added");
    names(w, m, s.added);
    w.key("closure");
    names(w, m, s.reached);
    w.key("text").text(closure_step_text(m, t, k)).close('}');
  }
  w.close(']');
  w.key("passes").number(t.passes).key("closure");
  names(w, m, t.closure);
  w.key("superkey").boolean(t.superkey).key("key").boolean(t.key);
  w.key("lines").list(closure_lines(m, t),
                      [](writer& v, const std::string& x) { v.text(x); });
  w.key("items").list(closure_section(m, t).items,
                      [](writer& v, const block& b) { item_of(v, b); });
  w.close('}');
  return std::move(w).done();
}
