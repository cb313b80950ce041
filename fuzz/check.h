// One input text, any bytes, through everything the tool does with it, and
// the checks that what comes out is consistent: the fast reader against the
// line classifier, the fast chase against the pass-based tableau (on inputs
// small enough for it), the report's bytes against the report format, and a
// CR LF copy of the input against the input. The fuzz target runs it on every
// input it makes; the unit tests run it over the seed corpus, which keeps the
// inputs the fuzzer found faults with as well.
#ifndef LOSSLESS_FUZZ_CHECK_H_
#define LOSSLESS_FUZZ_CHECK_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine.h"
#include "explain.h"
#include "input.h"
#include "report.h"
#include "schema.h"
#include "tableau.h"

namespace fuzz {

// The pass-based chase costs passes x dependencies x rows squared: only
// inputs within these bounds are decided by it as well.
constexpr std::size_t kMaxRows = 12;
constexpr std::size_t kMaxColumns = 16;
constexpr std::size_t kMaxDependencyNames = 64;

// The report as its format describes it, written without the tool's code:
// every line of `text` (cut at each newline, the text after the last one a
// line too) followed by a newline; a newline unless the last line is empty
// once a carriage return at its end is dropped; the verdict word.
inline std::string expected_report(std::string_view text, bool lossless) {
  std::string out;
  for (std::size_t at = text.find('\n'); at != std::string_view::npos;
       at = text.find('\n')) {
    out.append(text.substr(0, at));
    out += '\n';
    text.remove_prefix(at + 1);
  }
  const std::string_view last = text;
  out.append(last);
  out += '\n';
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

// The name of each column of `s` in `cols`, in order.
inline std::vector<std::string> names_of(const schema& s,
                                         const std::vector<column>& cols) {
  std::vector<std::string> out;
  for (const column c : cols) {
    out.push_back(s.names[c]);
  }
  return out;
}

// Empty when everything agrees; otherwise what did not.
inline std::string check(std::string_view text) {
  attrs_t attrset;
  std::vector<names> comps;
  std::vector<dep> deps;
  const bool lastempty = each_line(text, [&](std::string_view line) {
    classify(line, attrset, comps, deps);
  });

  bool read_lastempty = !lastempty;
  const schema s = read(text, read_lastempty);
  if (read_lastempty != lastempty) {
    return "read and each_line disagree on whether the last line is empty";
  }
  attrs_t held;
  for (column c = 0; c < s.names.size(); ++c) {
    if (s.held[c]) {
      held.insert(s.names[c]);
    }
  }
  if (held != attrset) {
    return "read and classify disagree on the component names";
  }
  if (names_of(s, s.outside) != outside(attrset, deps)) {
    return "read and classify disagree on the names outside the components";
  }
  if (s.deps.size() != deps.size() || s.comps.size() > comps.size() ||
      s.comps.empty() != comps.empty()) {
    return "read and classify disagree on the number of records";
  }

  const bool verdict = decide(s);
  std::string report(text);
  report += report_tail(lastempty, verdict);
  if (report != expected_report(text, verdict)) {
    return "the report is not as the format says";
  }

  if (!has_cr_line_end(text)) {
    bool crlf_lastempty = false;
    if (decide(read(with_crlf(text), crlf_lastempty)) != verdict ||
        crlf_lastempty != lastempty) {
      return "CR LF line ends change the verdict";
    }
  }

  std::size_t dependency_names = 0;
  for (const dep& d : deps) {
    dependency_names += d.lhs.size() + d.rhs.size();
  }
  const std::size_t columns = attrset.size() + s.outside.size();
  if (comps.size() > kMaxRows || columns > kMaxColumns ||
      dependency_names > kMaxDependencyNames) {
    return "";
  }
  const bool reference = lossless(attrset, comps, deps);
  if (verdict != reference) {
    return reference ? "the fast chase says not lossless, the tableau lossless"
                     : "the fast chase says lossless, the tableau not lossless";
  }
  const std::string shown = "\n" + explain(attrset, comps, deps);
  if ((shown.find("\nverdict: lossless.\n") != std::string::npos) !=
      reference) {
    return "--explain gives another verdict";
  }
  return "";
}

}  // namespace fuzz

#endif  // LOSSLESS_FUZZ_CHECK_H_
