// One input text, any bytes, through everything the tool does with it, and
// the checks that what comes out is consistent (doc/design.md, "Test
// support"). The fuzz target runs it on every input it makes; the unit tests
// on the seed corpus.
#ifndef LOSSLESS_FUZZ_CHECK_H_
#define LOSSLESS_FUZZ_CHECK_H_

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis.h"
#include "diagnose.h"
#include "engine.h"
#include "explain.h"
#include "explanation.h"
#include "input.h"
#include "json.h"
#include "preserve.h"
#include "report.h"
#include "spelling.h"
#include "strict_json.h"
#include "support.h"
#include "tableau.h"

namespace fuzz {

// The pass-based chase costs passes x dependencies x rows squared: only
// inputs within these bounds are decided by it as well.
constexpr std::size_t kMaxRows = 12;
constexpr std::size_t kMaxColumns = 16;
constexpr std::size_t kMaxDependencyNames = 64;

// The explanation runs the analyses (keys, covers, normal forms) within their
// budgets, which take far longer than the chase: only inputs up to this many
// bytes are explained and rendered, so that a fuzzing run stays fast and the
// corpus replays in a moment.
constexpr std::size_t kMaxExplainedBytes = 4096;

// The analyses are checked against their definitions, by closures over
// every name dropped in turn, on inputs of at most this many names.
constexpr std::size_t kMaxAnalysedNames = 16;

// The analyses of `m` against what they claim: every key a superkey of R and
// minimal, the cover equivalent to the dependencies and minimal, and each
// suggested decomposition a file that reads back to its components, as written,
// and is lossless by the chase. "" when all hold.
inline std::string analyses_hold(const model& m, const analysis& a) {
  const std::size_t n = m.names.size();
  std::vector<std::vector<attr>> lhs;
  std::vector<std::vector<attr>> rhs;
  for (const dep& d : m.deps) {
    const auto l = m.of(d.lhs);
    const auto r = m.of(d.rhs);
    lhs.emplace_back(l.begin(), l.end());
    rhs.emplace_back(r.begin(), r.end());
  }
  const dep_sides f{lhs, rhs};
  std::vector<std::vector<attr>> glhs;
  std::vector<std::vector<attr>> grhs;
  for (const rule& r : a.cover) {
    glhs.push_back(r.lhs);
    grhs.push_back({r.rhs});
  }
  const dep_sides g{glhs, grhs};
  const auto bits = [&](const std::vector<attr>& xs) { return bits_of(n, xs); };
  const auto without = [](std::vector<attr> xs, std::size_t k) {
    xs.erase(xs.begin() + static_cast<std::ptrdiff_t>(k));
    return xs;
  };
  if (a.keys.finished) {
    for (const names_list& key : a.keys.keys) {
      if (!within(a.schema, closure_by_passes(f, bits(key)))) {
        return "a key is not a superkey of R";
      }
      for (std::size_t k = 0; k < key.size(); ++k) {
        if (within(a.schema, closure_by_passes(f, bits(without(key, k))))) {
          return "a key is not minimal";
        }
      }
    }
  }
  for (std::size_t d = 0; d < lhs.size(); ++d) {
    if (!within(rhs[d], closure_by_passes(g, bits(lhs[d])))) {
      return "the cover does not imply a dependency";
    }
  }
  for (std::size_t k = 0; k < glhs.size(); ++k) {
    if (!within(grhs[k], closure_by_passes(f, bits(glhs[k])))) {
      return "the dependencies do not imply a rule of the cover";
    }
    std::vector<bool> off(glhs.size());
    off[k] = true;
    if (within(grhs[k], closure_by_passes(g, bits(glhs[k]), off))) {
      return "the cover has a redundant rule";
    }
    for (std::size_t x = 0; x < glhs[k].size(); ++x) {
      if (within(grhs[k], closure_by_passes(g, bits(without(glhs[k], x))))) {
        return "a rule of the cover has an extraneous left name";
      }
    }
  }
  for (const decomposition* d : {&a.synthesis(), &a.bcnf()}) {
    if (!d->done) {
      continue;
    }
    const model back = read(d->text);
    if (back.comps.size() != d->comps.size()) {
      return "a suggested file reads back to other components";
    }
    for (std::size_t i = 0; i < d->comps.size(); ++i) {
      if (joined_raw(back, back.of(back.comps[i].names)) !=
          joined_raw(m, d->comps[i])) {
        return "a suggested file reads back to other names";
      }
    }
    if (!d->lossless || !decide(back)) {
      return "a suggested decomposition is not lossless";
    }
  }
  return "";
}

// The report as its format describes it, written without the tool's code:
// every line of `text` (cut at each newline, the text after the last one a
// line too) followed by a newline; a newline unless the last line is empty
// once a carriage return at its end is dropped (and, when it is the only
// line, a UTF-8 byte-order mark at its start); the verdict word.
inline std::string expected_report(std::string_view text, bool lossless) {
  std::string out;
  bool only = true;
  for (std::size_t at = text.find('\n'); at != std::string_view::npos;
       at = text.find('\n')) {
    out.append(text.substr(0, at));
    out += '\n';
    text.remove_prefix(at + 1);
    only = false;
  }
  std::string_view last = text;
  out.append(last);
  out += '\n';
  if (only && last.starts_with("\xEF\xBB\xBF")) {
    last.remove_prefix(3);
  }
  if (!(last.empty() || last == "\r")) {
    out += '\n';
  }
  out += lossless ? "vesztes\xE9gmentes" : "nem vesztes\xE9gmentes";
  return out;
}

// `text` with a carriage return before every newline.
inline std::string with_crlf(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += '\r';
    }
    out += c;
  }
  return out;
}

// Whether some line of `text` ends in a carriage return already.
inline bool has_cr_line_end(std::string_view text) {
  return text.find("\r\n") != std::string_view::npos ||
         (!text.empty() && text.back() == '\r');
}

// Whether the model keeps its own promises: each component's set is its
// names sorted and each once, each distinct set has one row, exactly the
// component names are held, the names outside are those of the dependencies
// that no component holds, and the columns are a numbering of both.
inline std::string consistent(const model& m) {
  std::vector<bool> held(m.names.size(), false);
  std::vector<std::vector<attr>> sets;
  for (const component& c : m.comps) {
    const auto names = m.of(c.names);
    std::vector<attr> set(names.begin(), names.end());
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    if (!std::ranges::equal(set, m.of(c.set))) {
      return "a component's set is not its names sorted, each once";
    }
    for (const attr x : set) {
      held[x] = true;
    }
    if (std::find(sets.begin(), sets.end(), set) == sets.end()) {
      sets.push_back(std::move(set));
    }
  }
  if (held != m.held) {
    return "the held names are not the component names";
  }
  if (sets.size() != m.rows.size()) {
    return "the rows are not the distinct component sets";
  }
  std::vector<attr> outside;
  for (const dep& d : m.deps) {
    for (const slice side : {d.lhs, d.rhs}) {
      for (const attr x : m.of(side)) {
        if (!held[x] &&
            std::find(outside.begin(), outside.end(), x) == outside.end()) {
          outside.push_back(x);
        }
      }
    }
  }
  if (outside != m.outside) {
    return "the names outside are not those no component holds";
  }
  const auto inside =
      static_cast<std::size_t>(std::count(held.begin(), held.end(), true));
  if (m.inside != inside || m.order.size() != inside + outside.size() ||
      !std::is_sorted(
          m.order.begin(),
          m.order.begin() + static_cast<std::ptrdiff_t>(inside),
          [&](attr a, attr b) { return m.names[a] < m.names[b]; })) {
    return "the columns are not the held names in byte order, then the rest";
  }
  for (std::uint32_t k = 0; k < m.order.size(); ++k) {
    if (m.colof[m.order[k]] != column{k}) {
      return "colof is not the inverse of order";
    }
  }
  return "";
}

// Whether `text`, shown on a terminal, holds a byte that could act on it:
// a control byte other than the newline (0x00 to 0x1F, 0x7F), a C1 control
// (U+0080 to U+009F) or a byte that is not well-formed UTF-8.
inline bool acts_on_terminal(std::string_view text) {
  if (!valid_utf8(text)) {
    return true;
  }
  for (std::size_t k = 0; k < text.size(); ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    const bool control = (c < 0x20 && c != '\n') || c == 0x7F;
    const bool c1 = c == 0xC2 && k + 1 < text.size() &&
                    static_cast<unsigned char>(text[k + 1]) <= 0x9F;
    if (control || c1) {
      return true;
    }
  }
  return false;
}

// Whether `text` holds a C1 control (U+0080 to U+009F) or a character that
// reorders the text around it on a terminal (U+202A to U+202E, U+2066 to
// U+2069, U+200E, U+200F, U+061C). Run over a whole JSON text, whose every
// byte outside its strings is ASCII, it looks into every string member.
inline bool holds_c1_or_bidi(std::string_view text) {
  while (!text.empty()) {
    const code_point c = decode(text);
    const char32_t v = c.value;
    if ((v >= 0x80 && v <= 0x9F) || (v >= 0x202A && v <= 0x202E) ||
        (v >= 0x2066 && v <= 0x2069) || v == 0x200E || v == 0x200F ||
        v == 0x061C) {
      return true;
    }
    text.remove_prefix(std::max<std::size_t>(c.length, 1));
  }
  return false;
}

// Empty when the explanation `e`, rendered, is what its readers take: its
// --explain text `shown` has no byte that acts on a terminal, and the --json
// output is one line-ended JSON object, well-formed UTF-8 with no raw C1 or
// bidi control in any string member, that the strict
// reader reads, with version 1 and the verdict `lossless`.
inline std::string renders_well(const explanation& e, std::string_view shown,
                                bool lossless) {
  if (acts_on_terminal(shown)) {
    return "the --explain text holds a byte that acts on a terminal";
  }
  const std::string json = json_of(e);
  if (!valid_utf8(json)) {
    return "the --json output is not well-formed UTF-8";
  }
  if (holds_c1_or_bidi(json)) {
    return "a --json string member holds a raw C1 or bidi control";
  }
  const json_read r = read_json(json);
  if (!r.value) {
    return "the --json output is no JSON: " + r.error + " at byte " +
           std::to_string(r.at);
  }
  if (!json.ends_with("}\n")) {
    return "the --json output is not an object ended by a newline";
  }
  const json_value* version = r.value->find("version");
  const json_value* verdict = r.value->find("verdict");
  if (version == nullptr || version->text != "1" || verdict == nullptr ||
      verdict->text != (lossless ? "lossless" : "not lossless")) {
    return "the --json output has another version or verdict";
  }
  return "";
}

// Empty when everything agrees; otherwise what did not.
inline std::string check(std::string_view text) {
  const model m = read(text);
  if (std::string what = consistent(m); !what.empty()) {
    return what;
  }

  // Whatever the input holds, its warnings are lines of printable UTF-8:
  // nothing in them can act on a terminal.
  const std::string warnings = rendered(diagnose(text, m));
  std::string_view warned = warnings;
  for (std::size_t at = warned.find('\n'); at != std::string_view::npos;
       at = warned.find('\n')) {
    const std::string_view line = warned.substr(0, at);
    // Escaping such a line changes nothing but its backslashes, doubled.
    std::string doubled;
    for (const char ch : line) {
      doubled += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    }
    if (!line.starts_with("WARNING: ") || escaped(line) != doubled) {
      return "a warning is not a line of printable text";
    }
    warned.remove_prefix(at + 1);
  }
  if (!warned.empty()) {
    return "the warnings do not end with a newline";
  }

  const bool verdict = decide(m);
  if (decide(m, nullptr, {.dense_cells = 0, .pass_work = 1}) != verdict ||
      decide(m, nullptr, {.pass_work = 0}) != verdict ||
      decide(m, nullptr,
             {.pass_work = 0,
              .sweep_from = 0,
              .sweep_after = 2,
              .sweep_pause = 1}) != verdict) {
    return "the verdict depends on how the chase goes about its work";
  }
  std::string report(text);
  report += report_tail(m.lastempty, verdict);
  if (report != expected_report(text, verdict)) {
    return "the report is not as the format says";
  }

  if (!has_cr_line_end(text)) {
    const model crlf = read(with_crlf(text));
    if (decide(crlf) != verdict || crlf.lastempty != m.lastempty) {
      return "CR LF line ends change the verdict";
    }
  }

  std::optional<std::string> shown;  // the --explain text, once built
  if (text.size() <= kMaxExplainedBytes) {
    const explanation e = explained(text);
    shown = text_of(e);
    if (std::string what = renders_well(e, *shown, verdict); !what.empty()) {
      return what;
    }
    if (e.analyses && m.names.size() <= kMaxAnalysedNames) {
      if (std::string what = analyses_hold(m, *e.analyses); !what.empty()) {
        return what;
      }
    }
  }

  std::size_t dependency_names = 0;
  for (const dep& d : m.deps) {
    dependency_names += d.lhs.size + d.rhs.size;
  }
  if (m.comps.size() > kMaxRows || m.order.size() > kMaxColumns ||
      dependency_names > kMaxDependencyNames) {
    return "";
  }
  const bool reference = lossless(m);
  if (verdict != reference) {
    return reference ? "the fast chase says not lossless, the tableau lossless"
                     : "the fast chase says lossless, the tableau not lossless";
  }
  if (!shown) {
    shown = text_of(explained(m));
  }
  const bool says_lossless =
      shown->starts_with("verdict: lossless.\n") ||
      shown->find("\nverdict: lossless.\n") != std::string::npos;
  if (says_lossless != reference) {
    return "--explain gives another verdict";
  }
  return "";
}

}  // namespace fuzz

#endif  // LOSSLESS_FUZZ_CHECK_H_
