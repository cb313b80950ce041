#include "support.h"

#include "preserve.h"

model problem(const std::vector<std::string_view>& lines) {
  std::string text;
  for (const std::string_view line : lines) {
    text += line;
    text += '\n';
  }
  return read(text);
}

bool lossless(const model& m) {
  tab t = build(m);
  chase(t, m);
  return finish(t);
}

names names_of(const model& m, std::span<const column> xs) {
  names out;
  for (const column x : xs) {
    out.push_back(m.names[x]);
  }
  return out;
}

std::vector<column> columns_of(const model& m, const names& xs) {
  std::vector<column> out;
  for (const std::string& x : xs) {
    out.push_back(*m.find(x));
  }
  return out;
}

names closed(const model& m, const names& start) {
  attrbits s(m.names.size());
  for (const column x : columns_of(m, start)) {
    s[x] = true;
  }
  return names_of(m, ordered(m, closure(prepare(m), s)));
}

std::string dump(const tab& t) {
  std::string out;
  for (const auto& row : t.rows) {
    if (!out.empty()) {
      out += " | ";
    }
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) {
        out += ' ';
      }
      if (row[c].kind == symbol_kind::distinguished) {
        out += 'a';
      } else {
        out += 'b';
        out += std::to_string(row[c].row);
      }
    }
  }
  return out;
}
