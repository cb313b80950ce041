#include "input.h"

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t';
}

names to_names(const std::vector<std::string_view>& pieces) {
  return names(pieces.begin(), pieces.end());
}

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
  std::size_t start = 0;
  for (std::size_t at = s.find(delim); at != std::string_view::npos;
       at = s.find(delim, start)) {
    pieces.push_back(trim(s.substr(start, at - start)));
    start = at + delim.size();
  }
  pieces.push_back(trim(s.substr(start)));
  return pieces;
}

void classify(std::string_view line, attrs_t& attrset,
              std::vector<names>& comps, std::vector<dep>& deps) {
  if (line.find("->") != std::string_view::npos) {
    const auto sides = explode(line, "->");
    names rhs = to_names(explode(sides[1], ","));
    names lhs = to_names(explode(sides[0], ","));
    deps.push_back(dep{std::move(lhs), std::move(rhs)});
    return;
  }
  comps.push_back(to_names(explode(line, ",")));
  attrset.insert(comps.back().begin(), comps.back().end());
}
