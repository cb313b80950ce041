// The decomposition as the fast chase reads it: every name interned to a
// column number, each component a sorted set of columns, and each distinct
// component once (a repeated component adds nothing to the tableau test, and
// large inputs repeat them a lot). Memory grows with the distinct names,
// components and dependencies, not with the number of lines.
#ifndef LOSSLESS_SCHEMA_H_
#define LOSSLESS_SCHEMA_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "input.h"

using column = std::uint32_t;

// A functional dependency over column numbers.
struct fd {
  std::vector<column> lhs, rhs;
};

struct schema {
  std::vector<std::string> names;  // column c is names[c], first seen first
  std::vector<bool> held;          // whether some component holds column c
  std::vector<std::vector<column>> comps;  // distinct components
  std::vector<fd> deps;                    // in input order
  std::vector<column> outside;  // dependency columns no component holds,
                                // in order of first appearance
};

// Builds a schema from the non-empty lines of an input, one at a time.
class reader {
 public:
  void line(std::string_view text);
  // The schema of the lines read so far; the reader is left empty.
  [[nodiscard]] schema take();

 private:
  struct name_hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const {
      return std::hash<std::string_view>{}(s);
    }
  };
  struct comp_hash {
    std::size_t operator()(const std::vector<column>& v) const;
  };

  column intern(std::string_view name);
  void intern(const std::vector<std::string_view>& from,
              std::vector<column>& to);

  schema s_;
  std::unordered_map<std::string, column, name_hash, std::equal_to<>> ids_;
  std::unordered_set<std::vector<column>, comp_hash> seen_;
  std::vector<bool> in_deps_;
  std::vector<column> dep_order_;  // dependency columns, first seen first
  record rec_;
  std::vector<column> buf_;
};

// Reads a whole input text; `lastempty` tells whether its last line was empty.
[[nodiscard]] schema read(std::string_view text, bool& lastempty);

#endif  // LOSSLESS_SCHEMA_H_
