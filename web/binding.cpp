// The one call the page makes into the library: the text of an input file in,
// the explanation of its tableau test as JSON out (the shape `--json` prints).
//
// TEMPORARY: `explain_json` below is a stand-in built on the library's public
// calls (read, build, chase, preserve) until the library renders the
// explanation as JSON itself; then this file keeps only the binding and
// declares the library's function. It decides nothing of its own: the steps
// and the verdict are those of `chase`.
#include <emscripten/bind.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "explain.h"
#include "input.h"
#include "preserve.h"
#include "tableau.h"

std::string explain_json(std::string_view text);

namespace {

// The length of the valid UTF-8 sequence at the start of `s`, or 0.
std::size_t utf8_length(std::string_view s) {
  const auto b = [&](std::size_t k) {
    return static_cast<unsigned char>(s[k]);
  };
  const unsigned char c = b(0);
  std::size_t n = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    lo = c == 0xE0 ? 0xA0 : 0x80;
    hi = c == 0xED ? 0x9F : 0xBF;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    lo = c == 0xF0 ? 0x90 : 0x80;
    hi = c == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  if (s.size() < n || b(1) < lo || b(1) > hi) {
    return 0;
  }
  for (std::size_t k = 2; k < n; ++k) {
    if (b(k) < 0x80 || b(k) > 0xBF) {
      return 0;
    }
  }
  return n;
}

// `s` as a JSON string. Control bytes and bytes that are not valid UTF-8 are
// written as the text \xNN, as the text explanation shows them.
std::string quoted(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t k = 0; k < s.size();) {
    const auto c = static_cast<unsigned char>(s[k]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++k;
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++k;
    } else if (const std::size_t n = c >= 0x80 ? utf8_length(s.substr(k)) : 0;
               n > 0) {
      out += s.substr(k, n);
      k += n;
    } else {
      out += "\\\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      ++k;
    }
  }
  return out + '"';
}

// A JSON array of the results of `f` on each element of `xs`.
template <class Xs, class F>
std::string array(const Xs& xs, F&& f) {
  std::string out = "[";
  bool first = true;
  for (const auto& x : xs) {
    if (!first) {
      out += ',';
    }
    first = false;
    out += f(x);
  }
  return out + ']';
}

std::string strings(const std::vector<std::string>& xs) {
  return array(xs, [](const std::string& x) { return quoted(x); });
}

std::string num(std::size_t n) {
  return std::to_string(n);
}

std::string rows_of(const tab& t) {
  return array(t.rows, [&](const std::vector<item>& row) {
    return array(row, [&](const item& x) { return quoted(symbol(x, t)); });
  });
}

// The input's records with the line each was read from (1-based).
struct lines {
  attrs_t attrset;
  std::vector<names> comps;
  std::vector<dep> deps;
  std::vector<std::size_t> comp_line, dep_line;
};

lines read_lines(std::string_view text) {
  lines in;
  std::size_t line = 1;
  const char* counted = text.data();
  each_line(text, [&](std::string_view l) {
    line += static_cast<std::size_t>(std::count(counted, l.data(), '\n'));
    counted = l.data();
    const std::size_t deps_before = in.deps.size();
    classify(l, in.attrset, in.comps, in.deps);
    (in.deps.size() > deps_before ? in.dep_line : in.comp_line).push_back(line);
  });
  return in;
}

std::string warnings(const lines& in) {
  std::vector<std::string> out;
  for (const std::string& name : outside(in.attrset, in.deps)) {
    std::size_t d = 0;
    while (std::count(in.deps[d].lhs.begin(), in.deps[d].lhs.end(), name) +
               std::count(in.deps[d].rhs.begin(), in.deps[d].rhs.end(), name) ==
           0) {
      ++d;
    }
    out.push_back("{\"line\":" + num(in.dep_line[d]) + ",\"text\":" +
                  quoted("WARNING: dependency attribute \"" + name +
                         "\" is in no component") +
                  "}");
  }
  return array(out, [](const std::string& w) { return w; });
}

// Each step of `passes`, replayed on a copy of `initial` so that every cell
// it changed is listed.
std::string steps(const tab& initial,
                  const std::vector<std::vector<step>>& passes) {
  tab t = initial;
  std::vector<std::string> out;
  for (std::size_t p = 0; p < passes.size(); ++p) {
    for (const step& s : passes[p]) {
      const tab before = t;
      equate(t, s.col, s.i, s.j);
      std::vector<std::string> cells;
      for (std::size_t r = 0; r < t.rows.size(); ++r) {
        if (!(t.rows[r][s.col] == before.rows[r][s.col])) {
          cells.push_back("[" + num(r) + "," + num(s.col) + "]");
        }
      }
      out.push_back("{\"pass\":" + num(p + 1) +
                    ",\"dependency\":" + num(s.dep) + ",\"rows\":[" + num(s.i) +
                    "," + num(s.j) + "],\"column\":" + num(s.col) +
                    ",\"from\":" + quoted(symbol(s.what.from, t)) +
                    ",\"to\":" + quoted(symbol(s.what.to, t)) + ",\"cells\":" +
                    array(cells, [](const std::string& c) { return c; }) + "}");
    }
  }
  return array(out, [](const std::string& s) { return s; });
}

std::string counterexample(const tab& t) {
  std::vector<std::string> relation;
  for (const auto& row : t.rows) {
    std::string tuple =
        array(row, [&](const item& x) { return quoted(symbol(x, t)); });
    if (std::find(relation.begin(), relation.end(), tuple) == relation.end()) {
      relation.push_back(std::move(tuple));
    }
  }
  std::vector<std::string> missing;
  for (std::size_t c = 0; c < t.inside; ++c) {
    missing.push_back(symbol(item{0, -1, static_cast<std::int32_t>(c)}, t));
  }
  return "{\"method\":\"exact\",\"rows\":" +
         array(relation, [](const std::string& r) { return r; }) +
         ",\"missing\":" + strings(missing) + "}";
}

std::string preservation(const lines& in) {
  const std::vector<kept> found = preserve(in.attrset, in.comps, in.deps);
  std::vector<std::string> out;
  for (std::size_t d = 0; d < found.size(); ++d) {
    const kept& k = found[d];
    std::string reason;
    if (!k.outside.empty()) {
      reason = joined(k.outside) + (k.outside.size() == 1 ? " is" : " are") +
               " in no component";
    } else if (!k.preserved) {
      reason = "from " + joined(in.deps[d].lhs) +
               " the components reach only " + joined(k.reached) + ", not " +
               joined(k.missing);
    }
    out.push_back("{\"dependency\":" + num(d) +
                  ",\"preserved\":" + (k.preserved ? "true" : "false") +
                  ",\"reason\":" + quoted(reason) + "}");
  }
  return array(out, [](const std::string& p) { return p; });
}

std::string explain_for_page(const std::string& text) {
  return explain_json(text);
}

}  // namespace

std::string explain_json(std::string_view text) {
  const lines in = read_lines(text);
  tab t = build(in.attrset, in.comps, in.deps);
  const tab initial = t;
  const std::vector<std::vector<step>> passes =
      in.comps.empty() ? std::vector<std::vector<step>>{} : chase(t, in.deps);
  const auto won = winner(t);

  std::vector<std::string> comps;
  for (std::size_t r = 0; r < in.comps.size(); ++r) {
    comps.push_back("{\"line\":" + num(in.comp_line[r]) +
                    ",\"names\":" + strings(in.comps[r]) + "}");
  }
  std::vector<std::string> deps;
  for (std::size_t d = 0; d < in.deps.size(); ++d) {
    deps.push_back("{\"line\":" + num(in.dep_line[d]) +
                   ",\"lhs\":" + strings(in.deps[d].lhs) +
                   ",\"rhs\":" + strings(in.deps[d].rhs) +
                   ",\"text\":" + quoted(spelled(in.deps[d])) + "}");
  }
  const auto raw = [](const std::string& x) { return x; };
  return "{\"version\":1,\"verdict\":" +
         std::string(won ? "\"lossless\"" : "\"not lossless\"") +
         ",\"warnings\":" + warnings(in) + ",\"columns\":" + strings(t.attrs) +
         ",\"inside\":" + num(t.inside) +
         ",\"components\":" + array(comps, raw) +
         ",\"dependencies\":" + array(deps, raw) +
         ",\"tableaux\":true,\"initial\":" + rows_of(initial) +
         ",\"steps\":" + steps(initial, passes) + ",\"final\":" + rows_of(t) +
         ",\"winner\":" + (won ? num(*won) : std::string("null")) +
         ",\"counterexample\":" +
         (won || t.rows.empty() ? std::string("null") : counterexample(t)) +
         ",\"preservation\":" + preservation(in) + "}";
}

EMSCRIPTEN_BINDINGS(lossless) {
  emscripten::function("explainJson", &explain_for_page);
}
