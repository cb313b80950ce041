#include "input.h"

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t';
}

names to_names(const std::vector<std::string_view>& pieces) {
  return names(pieces.begin(), pieces.end());
}

constexpr std::string_view kArrow = "->";

}  // namespace

std::string_view trim(std::string_view s) {
  std::size_t lead = 0;
  while (lead < s.size() && blank(s[lead])) {
    ++lead;
  }
  std::size_t stop = s.size();
  while (stop > lead && blank(s[stop - 1])) {
    --stop;
  }
  return s.substr(lead, stop - lead);
}

std::vector<std::string_view> explode(std::string_view s,
                                      std::string_view delim) {
  std::vector<std::string_view> pieces;
  explode(s, delim, pieces);
  return pieces;
}

void explode(std::string_view s, std::string_view delim,
             std::vector<std::string_view>& out) {
  out.clear();
  std::size_t start = 0;
  for (std::size_t at = s.find(delim); at != std::string_view::npos;
       at = s.find(delim, start)) {
    out.push_back(trim(s.substr(start, at - start)));
    start = at + delim.size();
  }
  out.push_back(trim(s.substr(start)));
}

void split(std::string_view line, record& out) {
  const std::size_t arrow = line.find(kArrow);
  out.arrow = arrow != std::string_view::npos;
  if (!out.arrow) {
    explode(line, ",", out.lhs);
    out.rhs.clear();
    return;
  }
  // Only the text up to a second arrow belongs to the right side.
  std::string_view right = line.substr(arrow + kArrow.size());
  right = right.substr(0, right.find(kArrow));
  explode(line.substr(0, arrow), ",", out.lhs);
  explode(right, ",", out.rhs);
}

void classify(std::string_view line, attrs_t& attrset,
              std::vector<names>& comps, std::vector<dep>& deps) {
  record r;
  split(line, r);
  if (r.arrow) {
    deps.push_back(dep{to_names(r.lhs), to_names(r.rhs)});
    return;
  }
  comps.push_back(to_names(r.lhs));
  attrset.insert(comps.back().begin(), comps.back().end());
}
