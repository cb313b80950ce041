#include "explain.h"

#include <algorithm>
#include <cstddef>
#include <variant>

#include "sentences.h"
#include "spelling.h"

namespace {

// `text` without blanks at its end, and a newline. Names never end in a
// blank, so only padding goes.
std::string ended(std::string text) {
  while (!text.empty() && text.back() == ' ') {
    text.pop_back();
  }
  return text + '\n';
}

// Lays out a table: the header and then one line per row, each line indented
// and led by its label (labels right-aligned), every column as wide as its
// widest cell in characters, two blanks between columns and " | " before
// column `inside` (the first outside column), no blanks at the end of a line.
std::string laid_out(const text_table& t) {
  const cells& header = t.header;
  std::vector<std::size_t> widths(header.size());
  for (std::size_t c = 0; c < header.size(); ++c) {
    widths[c] = width(header[c]);
    for (const cells& row : t.rows) {
      widths[c] = std::max(widths[c], width(row[c]));
    }
  }
  std::size_t lw = 0;
  for (const std::string& l : t.labels) {
    lw = std::max(lw, l.size());
  }
  const auto line = [&](const std::string& label, const cells& row) {
    std::string out = "  " + std::string(lw - label.size(), ' ') + label;
    if (lw > 0) {
      out += "  ";
    }
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) {
        out += c == t.inside ? " | " : "  ";
      }
      out += row[c];
      out.append(widths[c] - width(row[c]), ' ');
    }
    return ended(std::move(out));
  };
  std::string out = line("", header);
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    out += line(r < t.labels.size() ? t.labels[r] : "", t.rows[r]);
  }
  return out;
}

}  // namespace

std::string text_of(const explanation& e) {
  std::string out;
  bool first = true;
  for (const section& s : sections_of(e)) {
    if (!first) {
      out += '\n';
    }
    first = false;
    for (const text_line& line : s.lines) {
      if (const auto* text = std::get_if<std::string>(&line)) {
        out += *text;
        out += '\n';
      } else {
        out += laid_out(std::get<text_table>(line));
      }
    }
  }
  return out;
}
