#include "json.h"

#include <span>

#include "analysis_render.h"
#include "display.h"
#include "explain.h"

namespace {

// Writes one JSON value at a time; commas between the members of an object
// or an array come by themselves.
class writer {
 public:
  writer& open(char bracket) {
    comma();
    out_ += bracket;
    first_ = true;
    ++depth_;
    return *this;
  }
  writer& close(char bracket) {
    if (--depth_ == 0) {
      out_ += '\n';
    }
    out_ += bracket;
    first_ = false;
    return *this;
  }
  // Each member of the outermost object goes on a line of its own.
  writer& key(std::string_view k) {
    comma();
    if (depth_ == 1) {
      out_ += '\n';
    }
    out_ += quoted(k);
    out_ += ':';
    first_ = true;
    return *this;
  }
  writer& text(std::string_view s) {
    comma();
    out_ += quoted(s);
    return *this;
  }
  writer& number(std::size_t n) {
    comma();
    out_ += std::to_string(n);
    return *this;
  }
  writer& boolean(bool b) {
    comma();
    out_ += b ? "true" : "false";
    return *this;
  }
  // A value written already, as JSON.
  writer& raw(std::string_view json) {
    comma();
    out_ += json;
    return *this;
  }
  writer& null() {
    comma();
    out_ += "null";
    return *this;
  }
  // Items one by one, each written by `f(writer&, item)`.
  template <class List, class F>
  writer& list(const List& xs, F&& f) {
    open('[');
    for (const auto& x : xs) {
      f(*this, x);
    }
    return close(']');
  }
  std::string done() && { return std::move(out_) + '\n'; }

 private:
  void comma() {
    if (!first_) {
      out_ += ',';
    }
    first_ = false;
  }
  std::string out_;
  bool first_ = true;
  int depth_ = 0;
};

// A name as the JSON gives it: as the text prints it, but for the empty
// name, which JSON can write as it is.
std::string name_json(std::string_view name) {
  return name.empty() ? std::string() : shown(name);
}

void names(writer& w, const std::vector<std::string>& xs) {
  w.list(xs, [](writer& v, const std::string& x) { v.text(name_json(x)); });
}

void attributes(writer& w, const explanation& e,
                const std::vector<column>& xs) {
  w.list(xs,
         [&](writer& v, column x) { v.text(name_json(e.source.names[x])); });
}

void rows(writer& w, const std::vector<std::vector<item>>& t,
          const explanation& e) {
  const std::size_t n = e.components.size();
  const std::size_t m = e.columns.size();
  w.list(t, [&](writer& v, const std::vector<item>& row) {
    v.list(row, [&](writer& u, const item& x) { u.text(notation(x, n, m)); });
  });
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t k = 0; k < text.size();) {
    const auto b = static_cast<unsigned char>(text[k]);
    const std::size_t n = utf8_length(text.substr(k));
    constexpr char kHex[] = "0123456789abcdef";
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b == '\n') {
      out += "\\n";
    } else if (b == '\t') {
      out += "\\t";
    } else if (b < 0x20 || b == 0x7F) {
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else if (n == 0) {
      constexpr char kUpper[] = "0123456789ABCDEF";
      out += "\\\\x";
      out += kUpper[b >> 4];
      out += kUpper[b & 15];
      ++k;
      continue;
    } else {
      out.append(text.substr(k, n));
      k += n;
      continue;
    }
    ++k;
  }
  return out + '"';
}

std::string json_of(const explanation& e) {
  const std::size_t n = e.components.size();
  const std::size_t m = e.columns.size();
  const auto symbol = [&](const item& x) { return notation(x, n, m); };
  writer w;
  w.open('{');
  w.key("version").number(1);
  w.key("verdict").text(e.lossless ? "lossless" : "not lossless");
  w.key("warnings").list(e.warnings, [](writer& v, const warning& x) {
    v.open('{').key("line").number(x.line).key("text").text(x.text).close('}');
  });
  w.key("columns");
  names(w, e.columns);
  w.key("inside").number(e.inside);
  w.key("components")
      .list(e.components, [](writer& v, const shown_component& c) {
        v.open('{').key("line").number(c.line).key("names");
        names(v, c.names);
        v.close('}');
      });
  w.key("dependencies")
      .list(e.dependencies, [](writer& v, const shown_dependency& d) {
        v.open('{').key("line").number(d.line).key("lhs");
        names(v, d.lhs);
        v.key("rhs");
        names(v, d.rhs);
        v.key("text").text(spelled(d)).close('}');
      });
  w.key("tableaux").boolean(e.tableaux);
  w.key("initial");
  rows(w, e.initial, e);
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
    v.close('}');
  });
  w.key("passes").number(e.passes);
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
    for (std::size_t c = 0; c < e.inside; ++c) {
      w.text(symbol(
          item{symbol_kind::distinguished, -1, static_cast<std::int32_t>(c)}));
    }
    w.close(']');
    w.key("indices").list(x.rows,
                          [](writer& v, std::size_t r) { v.number(r); });
    w.close('}');
  } else {
    w.null();
  }
  w.key("preservation").open('[');
  for (std::size_t d = 0; d < e.preservation.size(); ++d) {
    const shown_preservation& k = e.preservation[d];
    w.open('{')
        .key("dependency")
        .number(d)
        .key("preserved")
        .boolean(k.preserved);
    w.key("reason").text(reason(e, d));
    w.key("reached");
    attributes(w, e, k.reached);
    w.key("missing");
    attributes(w, e, k.missing);
    w.close('}');
  }
  w.close(']');
  if (e.analyses) {
    std::string analysis;
    analysis_json(e.source, *e.analyses, analysis);
    w.key("analysis").raw(analysis);
  } else {
    w.key("analysis").null();
  }
  w.close('}');
  return std::move(w).done();
}
