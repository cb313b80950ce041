/*
 * Turns a finished analysis into text or one JSON object, appended to the caller's string, without
 * working anything out again. `analysis_text` and `analysis_json` go through the sections in the
 * same order, each through small helpers that write one piece. Names and dependencies are stored
 * as indices, so the model passed in must be the one the analysis was made from. The `done` and
 * `finished` flags decide whether a result is shown, qualified or replaced by a note, so they have
 * to be looked at before the fields they govern. Both outputs take the sentence for a breach from
 * `reason`, which keeps their wording the same.
 */
#include "analysis_render.h"

#include <cstdio>

#include "display.h"
#include "explain.h"

namespace {

std::string num(std::size_t n) {
  return std::to_string(n);
}

std::string fd_text(const model& m, const fd& f) {
  return joined(m, f.lhs) + "->" + shown(m.names[f.rhs]);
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
  // Only spaces are dropped, and a line made of nothing else still gives an empty line.
  while (!text.empty() && text.back() == ' ') {
    text.pop_back();
  }
  out += text;
  out += '\n';
}

std::string closures(std::size_t n) {
  return "the budget of " + num(n) + (n == 1 ? " closure" : " closures");
}

// The keys found before the budget ran out are still printed. The note comes before the prime
// names because a key not yet found could add to those too.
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
  for (const fd& f : a.cover) {
    put(out, "  " + fd_text(m, f));
  }
  if (!a.cover_finished) {
    put(out, "  not finished: " + closures(a.given.cover) +
                 " ran out; these are equivalent to the dependencies but may "
                 "not be minimal");
  }
}

// `row` counts from 0 and is printed from 1. Components with the same names share one part, so
// numbers can be skipped: for AB, AB, BC the rows are 0 and 2, printed as 1 and 3.
void part_text(const model& m, const analysis& a, const part& p,
               std::string& out) {
  put(out, "component " + num(p.row + 1) + ": " + joined(m, p.names));
  if (!p.finished) {
    put(out, "  not finished: " + closures(a.given.components) +
                 " for the components ran out");
    // Stops here because `form` still holds its default, first, when the budget ran out; going on
    // would report 1NF as if it had been found.
    return;
  }
  put(out, "  implied dependencies: " +
               listed(p.cover, [&](const fd& f) { return fd_text(m, f); }));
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
  // Relies on the newline that ends each line of the text. For "AB\nBC\n", `end` is 2 and then 5,
  // so `from` goes 0, 3, 6 and the loop stops at the size, with no blank line added.
  while (from < d.text.size()) {
    const std::size_t end = d.text.find('\n', from);
    put(out, "  " + escaped(std::string_view(d.text).substr(from, end - from)));
    from = end + 1;
  }
  // Has to be tested before `lost`: an empty `lost` means that every dependency is preserved only
  // if the test was made.
  if (!d.preservation) {
    put(out, "Whether it preserves the dependencies was not tested: " +
                 closures(budget) + " ran out.");
  } else if (d.lost.empty()) {
    put(out, "It preserves every dependency.");
  } else {
    put(out, "It does not preserve:");
    for (const std::size_t i : d.lost) {
      // `lost` holds indices into the model's own dependencies, so these are printed from the
      // input and not from the minimal cover.
      put(out, "  " + spelled(m, m.deps[i]));
    }
  }
  if (!d.finished) {
    put(out, "not finished: " + d.note);
  }
}

// The order of the cases matters: `names` is an answer only when a repair is needed and the search
// finished, and an empty R has nothing to offer as a component.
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
    // The size is left out when it is 0, as no candidate size was reached. With a budget of 5000
    // and size 3 the line ends "ran out at 3 names;".
    put(out, "repair: not finished: the budget of " + num(a.given.repair) +
                 " candidate components ran out" +
                 (r.size > 0 ? " at " + num(r.size) + " names" : "") + ";");
    // This holds without any search: the tableau row of a component with all of R is complete from
    // the start.
    put(out, "adding a component of all of R, " + joined(m, a.schema) +
                 ", always makes the decomposition lossless.");
  }
}

// A JSON string of `s`. Bytes that are not valid UTF-8 are written as the
// text \xNN, as names are shown everywhere; so are control bytes, but in the
// text of a file (`text`), which keeps them as JSON's own escapes so that the
// file is given byte for byte.
void quoted(std::string& out, std::string_view s, bool text = false) {
  out += '"';
  const auto hex = [&](unsigned char c, const char* form) {
    char buf[8];
    std::snprintf(buf, sizeof buf, form, c);
    out += buf;
  };
  // Each branch moves `i` itself, since a step takes one byte or a whole sequence of two to four.
  for (std::size_t i = 0; i < s.size();) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // tests below.
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (text && c == '\n') {
      out += "\\n";
      ++i;
    } else if (c < 0x20 || (c == 0x7F && !text)) {
      hex(c, text ? "\\u%04X" : "\\\\x%02X");
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      // The length of a well-formed sequence starting here, or 0.
      std::size_t len = c >= 0xC2 && c <= 0xDF   ? 2
                        : c >= 0xE0 && c <= 0xEF ? 3
                        : c >= 0xF0 && c <= 0xF4 ? 4
                                                 : 0;
      // A sequence cut off by the end of the string is not well formed. `i` is below the size
      // here, so the subtraction cannot wrap.
      if (len > s.size() - i) {
        len = 0;
      }
      for (std::size_t k = 1; k < len; ++k) {
        const auto d = static_cast<unsigned char>(s[i + k]);
        // The second byte has narrower limits after four lead bytes: E0 and F0 would otherwise
        // allow overlong forms, ED surrogates, and F4 values above U+10FFFF. Other continuation
        // bytes are 80 to BF.
        const bool ok = k == 1 && c == 0xE0   ? d >= 0xA0 && d <= 0xBF
                        : k == 1 && c == 0xED ? d >= 0x80 && d <= 0x9F
                        : k == 1 && c == 0xF0 ? d >= 0x90 && d <= 0xBF
                        : k == 1 && c == 0xF4 ? d >= 0x80 && d <= 0x8F
                                              : d >= 0x80 && d <= 0xBF;
        if (!ok) {
          // Also ends the loop, since `k < len` no longer holds.
          len = 0;
        }
      }
      if (len == 0) {
        hex(c, "\\\\x%02X");
        // Skips just the bad byte, so what follows is judged afresh: C3 41 gives \xC3 and then a
        // plain A.
        ++i;
      } else {
        out.append(s.substr(i, len));
        i += len;
      }
    }
  }
  out += '"';
}

void name_list(std::string& out, const model& m, const names_list& xs) {
  out += '[';
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    quoted(out, m.names[xs[i]]);
  }
  out += ']';
}

void lists(std::string& out, const model& m,
           const std::vector<names_list>& xs) {
  out += '[';
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    name_list(out, m, xs[i]);
  }
  out += ']';
}

// The single right-hand name is written as an array of one, so that both sides have the same shape
// for a reader of the JSON.
void fd_json(std::string& out, const model& m, const fd& f) {
  out += "{\"lhs\":";
  name_list(out, m, f.lhs);
  out += ",\"rhs\":";
  name_list(out, m, {f.rhs});
  out += ",\"text\":";
  quoted(out, fd_text(m, f));
  out += '}';
}

void fds_json(std::string& out, const model& m, const std::vector<fd>& fds) {
  out += '[';
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    fd_json(out, m, fds[i]);
  }
  out += ']';
}

const char* flag(bool b) {
  return b ? "true" : "false";
}

// Writes every field even when `done` is false, so a reader must check `done` before trusting the
// rest. `lost` is given as indices from 0 into the model's dependencies.
void decomposition_json(std::string& out, const model& m,
                        const decomposition& d) {
  out += "{\"done\":";
  out += flag(d.done);
  out += ",\"finished\":";
  out += flag(d.finished);
  out += ",\"note\":";
  if (d.note.empty()) {
    out += "null";
  } else {
    quoted(out, d.note);
  }
  out += ",\"components\":";
  lists(out, m, d.comps);
  out += ",\"lossless\":";
  out += flag(d.lossless);
  out += ",\"preservation\":";
  out += flag(d.preservation);
  out += ",\"lost\":[";
  for (std::size_t i = 0; i < d.lost.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    out += num(d.lost[i]);
  }
  out += "],\"text\":";
  // Passes true so that control bytes, line ends among them, come back from the JSON as
  // themselves.
  quoted(out, d.text, true);
  out += '}';
}

}  // namespace

// Gives one sentence with no indent, full stop or newline, which suits both a text line and a JSON
// string. `b.key` is read for 2NF alone, the only form that fills it. With key AB and B->C, the
// reason is that B is part of the key and C is not prime.
std::string reason(const model& m, const part& p, const breach& b) {
  const std::string x = joined(m, b.by.lhs);
  const std::string r = joined(m, p.names);
  std::string out =
      fd_text(m, b.by) + " breaks " + form_name(b.missed) + " in " + r + ": ";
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

void analysis_text(const model& m, const analysis& a, std::string& out) {
  if (a.schema.empty()) {
    put(out,
        "schema R: no names, so there are no keys, dependencies or "
        "decompositions to find.");
    out += '\n';
    // Still called for an empty R, so that the reader learns whether the decomposition is
    // lossless.
    repair_text(m, a, out);
    return;
  }
  keys_text(m, a, out);
  out += '\n';
  cover_text(m, a, out);
  for (const part& p : a.parts) {
    // Each component brings its own blank line in front, so with no components just one blank line
    // separates the cover from the synthesis.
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

// Has no shortcut for an empty schema: the same members are written for any input, with null or an
// empty array where there is nothing to give. Each member after the first carries its own leading
// comma.
void analysis_json(const model& m, const analysis& a, std::string& out) {
  const budgets& b = a.given;
  out += "{\"schema\":";
  name_list(out, m, a.schema);
  out += ",\"budgets\":{\"keys\":" + num(b.keys) +
         ",\"cover\":" + num(b.cover) + ",\"components\":" + num(b.components) +
         ",\"decomposition\":" + num(b.decomposition) +
         ",\"repair\":" + num(b.repair) + "}";
  out += ",\"keys\":{\"keys\":";
  lists(out, m, a.keys.keys);
  out += ",\"prime\":";
  name_list(out, m, a.keys.prime);
  out += ",\"finished\":";
  out += flag(a.keys.finished);
  out += "},\"cover\":{\"dependencies\":";
  fds_json(out, m, a.cover);
  out += ",\"finished\":";
  out += flag(a.cover_finished);
  out += "},\"components\":[";
  for (std::size_t i = 0; i < a.parts.size(); ++i) {
    const part& p = a.parts[i];
    out += i > 0 ? ",{" : "{";
    // `component` counts from 0 here, unlike the number in the text output; `line` is taken from
    // the first component line with these names.
    out += "\"component\":" + num(p.row) +
           ",\"line\":" + num(m.comps[p.row].line) + ",\"names\":";
    name_list(out, m, p.names);
    out += ",\"finished\":";
    out += flag(p.finished);
    out += ",\"dependencies\":";
    fds_json(out, m, p.cover);
    out += ",\"keys\":";
    lists(out, m, p.keys.keys);
    out += ",\"prime\":";
    name_list(out, m, p.keys.prime);
    out += ",\"form\":";
    if (p.finished) {
      quoted(out, form_name(p.form));
    } else {
      // Null keeps an unknown form apart from a component really found to be in 1NF.
      out += "null";
    }
    out += ",\"breaches\":[";
    for (std::size_t j = 0; j < p.breaches.size(); ++j) {
      const breach& x = p.breaches[j];
      out += j > 0 ? ",{\"form\":" : "{\"form\":";
      quoted(out, form_name(x.missed));
      out += ",\"dependency\":";
      fd_json(out, m, x.by);
      out += ",\"key\":";
      if (x.missed == normal_form::second) {
        name_list(out, m, x.key);
      } else {
        out += "null";
      }
      out += ",\"reason\":";
      quoted(out, reason(m, p, x));
      out += '}';
    }
    out += "]}";
  }
  out += "],\"synthesis\":";
  decomposition_json(out, m, a.synthesis);
  out += ",\"bcnf\":";
  decomposition_json(out, m, a.bcnf);
  const repair& r = a.fix;
  out += ",\"repair\":{\"needed\":";
  out += flag(r.needed);
  out += ",\"finished\":";
  out += flag(r.finished);
  out += ",\"names\":";
  // Null says that there is no answer, either because none was needed or because the search did
  // not finish; an empty array would look like a set of names.
  if (r.needed && r.finished) {
    name_list(out, m, r.names);
  } else {
    out += "null";
  }
  // The two closing braces end the repair and then the whole object; no newline is added.
  out += ",\"tried\":" + num(r.tried) + ",\"size\":" + num(r.size) + "}}";
}
