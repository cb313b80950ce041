// Test helpers: a decomposition read from input lines, and a one-line dump of
// a tableau ("a" for a distinguished symbol, "b2" for row 2's own symbol,
// rows separated by " | ").
#ifndef LOSSLESS_TESTS_PROBLEM_H_
#define LOSSLESS_TESTS_PROBLEM_H_

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "input.h"
#include "tableau.h"

struct problem {
  attrs_t attrset;
  std::vector<names> comps;
  std::vector<dep> deps;

  problem() = default;
  problem(std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines) {
      classify(line, attrset, comps, deps);
    }
  }
};

inline std::string dump(const tab& t) {
  std::string out;
  for (const auto& row : t.rows) {
    if (!out.empty()) {
      out += " | ";
    }
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) {
        out += ' ';
      }
      if (row[c].kind == 0) {
        out += 'a';
      } else {
        out += 'b';
        out += std::to_string(row[c].row);
      }
    }
  }
  return out;
}

#endif  // LOSSLESS_TESTS_PROBLEM_H_
