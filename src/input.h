// Reading the input format: one record per line.
//
// A line holding the two characters "->" is a functional dependency, names
// separated by "," on each side of the arrow:   P, Q -> R
// Every other non-empty line is a component of the decomposition:   P,Q,R
// Blanks and tabs around each name are dropped; everything else, the empty
// name included, is part of a name. Only component names make the columns.
#ifndef LOSSLESS_INPUT_H_
#define LOSSLESS_INPUT_H_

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

// Reads one non-empty line: a dependency line appends to `deps` only; a
// component line appends to `comps` and inserts its names into `attrset`.
// Any further arrow after the first is ignored.
void classify(std::string_view line, attrs_t& attrset,
              std::vector<names>& comps, std::vector<dep>& deps);

#endif  // LOSSLESS_INPUT_H_
