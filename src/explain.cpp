#include "explain.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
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

// Two blanks for each step of `depth`.
std::string indent(std::size_t depth) {
  return std::string(2 * depth, ' ');
}

// Adds `text` to `out`, a line at each newline, each without the blanks at
// its end: names never end in a blank, so those are padding.
void add(std::vector<text_line>& out, std::string_view text) {
  while (true) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string line(text.substr(0, end));
    while (!line.empty() && line.back() == ' ') {
      line.pop_back();
    }
    out.emplace_back(std::move(line));
    if (end == text.size()) {
      return;
    }
    text.remove_prefix(end + 1);
  }
}

}  // namespace

std::vector<text_line> lines_of(const section& s) {
  std::vector<text_line> out;
  // The width of the labels of the run of labelled entries each item is in.
  std::vector<std::size_t> widths(s.items.size());
  for (std::size_t k = 0; k < s.items.size();) {
    std::size_t end = k;
    std::size_t wide = 0;
    while (end < s.items.size() && !s.items[end].label.empty()) {
      wide = std::max(wide, s.items[end++].label.size());
    }
    std::fill(widths.begin() + static_cast<std::ptrdiff_t>(k),
              widths.begin() + static_cast<std::ptrdiff_t>(end), wide);
    k = std::max(end, k + 1);
  }
  for (std::size_t k = 0; k < s.items.size(); ++k) {
    const block& b = s.items[k];
    const std::string lead = indent(b.depth);
    switch (b.kind) {
      case block_kind::table: {
        text_table t = b.table;
        for (std::string& name : t.header) {
          name = shown(name);
        }
        out.emplace_back(std::move(t));
        break;
      }
      case block_kind::file:
        add(out, lead + escaped(b.raw));
        break;
      case block_kind::entry:
        if (!b.label.empty()) {
          const std::size_t pad = widths[k] - b.label.size();
          add(out, lead + std::string(pad, ' ') + b.label + "  " +
                       console(b.spans, lead));
          break;
        }
        [[fallthrough]];
      case block_kind::heading:
      case block_kind::paragraph:
        add(out, lead + console(b.spans, lead));
        break;
    }
  }
  return out;
}

std::string text_of(const explanation& e) {
  std::string out;
  bool first = true;
  for (const section& s : sections_of(e)) {
    if (!first) {
      out += '\n';
    }
    first = false;
    for (const text_line& line : lines_of(s)) {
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
