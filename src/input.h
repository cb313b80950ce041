// Reading the input format: one record per line.
//
// A line holding the two characters "->" is a functional dependency, names
// separated by "," on each side of the arrow:   P, Q -> R
// Every other non-empty line is a component of the decomposition:   P,Q,R
// Blanks and tabs around each name are dropped; everything else, the empty
// name included, is part of a name. Only component names make the columns.
#ifndef LOSSLESS_INPUT_H_
#define LOSSLESS_INPUT_H_

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// A name list: a component, or one side of a dependency.
using names = std::vector<std::string>;

// One functional dependency lhs -> rhs. Neither side is ever empty, but
// either may hold the empty name.
struct dep {
  names lhs;
  names rhs;
  bool operator==(const dep&) const = default;
};

// The attribute universe, ordered by unsigned byte values (std::string's
// comparison), which is the column order of the tableau.
using attrs_t = std::set<std::string, std::less<>>;

// Returns `s` without its leading and trailing blanks and tabs. Other bytes,
// a carriage return among them, stay.
[[nodiscard]] std::string_view trim(std::string_view s);

// Splits `s` at every (non-overlapping, leftmost) occurrence of the non-empty
// `delim` and trims each piece. n occurrences give n+1 pieces; empty pieces
// are kept as empty names.
[[nodiscard]] std::vector<std::string_view> explode(std::string_view s,
                                                    std::string_view delim);

// The same, into `out` (cleared first), so that a reading loop can reuse its
// storage.
void explode(std::string_view s, std::string_view delim,
             std::vector<std::string_view>& out);

// One non-empty line split into trimmed names: a component's names in `lhs`
// (with `arrow` false and `rhs` empty), or a dependency's two sides. The views
// point into the line.
struct record {
  bool arrow = false;
  std::vector<std::string_view> lhs, rhs;
};
void split(std::string_view line, record& out);

// Reads one non-empty line: a dependency line appends to `deps` only; a
// component line appends to `comps` and inserts its names into `attrset`.
// Any further arrow after the first is ignored.
void classify(std::string_view line, attrs_t& attrset,
              std::vector<names>& comps, std::vector<dep>& deps);

// Calls `f` with every non-empty line of `text`. Every newline ends a line and
// the text after the last newline is a line too (empty when the text ends with
// one). A carriage return at the end of a line is not part of the record, so
// such a line is seen without it. Returns whether the last line was empty.
template <class F>
bool each_line(std::string_view text, F&& f) {
  bool lastempty = false;
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lastempty = line.empty();
    if (!lastempty) {
      f(line);
    }
    if (end == text.size()) {
      return lastempty;
    }
    start = end + 1;
  }
}

#endif  // LOSSLESS_INPUT_H_
