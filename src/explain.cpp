#include "explain.h"

#include <algorithm>
#include <cstddef>
#include <functional>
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

// Hands `text` each line of `text` (a block's lines, cut at its newlines),
// each without the blanks at its end: names never end in a blank, so those
// are padding.
template <class Text>
void cut(std::string_view lines, Text& text) {
  while (true) {
    const std::size_t end = std::min(lines.find('\n'), lines.size());
    std::string_view line = lines.substr(0, end);
    while (!line.empty() && line.back() == ' ') {
      line.remove_suffix(1);
    }
    text(line);
    if (end == lines.size()) {
      return;
    }
    lines.remove_prefix(end + 1);
  }
}

// The lines of section `s` in order, each built in one buffer and handed to
// `text` or, for a table, to `tab`: nothing of a section is kept but the
// line at hand, so that a chase of many thousand steps costs no more than
// its sentences.
// Labels are as wide as `label_width` at least: the widest of a section
// handed on in pieces.
template <class Text, class Tab>
void each_line(const section& s, Text& text, Tab& tab,
               std::size_t label_width) {
  // The width of the labels of the run of labelled entries each item is in.
  std::vector<std::size_t> widths(s.items.size());
  for (std::size_t k = 0; k < s.items.size();) {
    std::size_t end = k;
    std::size_t wide = label_width;
    while (end < s.items.size() && !s.items[end].label.empty()) {
      wide = std::max(wide, s.items[end++].label.size());
    }
    std::fill(widths.begin() + static_cast<std::ptrdiff_t>(k),
              widths.begin() + static_cast<std::ptrdiff_t>(end), wide);
    k = std::max(end, k + 1);
  }
  std::string line;
  std::string lead;
  for (std::size_t k = 0; k < s.items.size(); ++k) {
    const block& b = s.items[k];
    if (b.kind == block_kind::table) {
      text_table t = *b.table;
      for (std::string& name : t.header) {
        name = shown(name);
      }
      tab(t);
      continue;
    }
    lead.assign(2 * b.depth, ' ');
    line = lead;
    if (b.kind == block_kind::file) {
      line += escaped(b.raw);
    } else {
      if (b.kind == block_kind::entry && !b.label.empty()) {
        line.append(widths[k] - b.label.size(), ' ');
        line += b.label;
        line += "  ";
      }
      append_console(line, b.spans, lead);
    }
    cut(line, text);
  }
}

}  // namespace

std::vector<text_line> lines_of(const section& s) {
  std::vector<text_line> out;
  auto text = [&](std::string_view line) {
    out.emplace_back(std::string(line));
  };
  auto tab = [&](const text_table& t) { out.emplace_back(t); };
  each_line(s, text, tab, 0);
  return out;
}

void for_each_line(const section& s,
                   const std::function<void(std::string_view)>& text,
                   const std::function<void(const text_table&)>& table,
                   std::size_t label_width) {
  each_line(s, text, table, label_width);
}

bool write_text(const explanation& e,
                const std::function<bool(std::string_view)>& out) {
  std::string chunk;
  chunk.reserve(kTextChunk + kTextChunk / 4);
  bool ok = true;
  const auto spill = [&](std::size_t at_least) {
    if (ok && chunk.size() >= at_least) {
      ok = out(chunk);
      chunk.clear();
    }
  };
  bool first = true;
  for_each_section(e, [&](section&& s, const section_part& part) {
    // An empty line between two sections, none between two pieces of one.
    if (!first && part.first) {
      chunk += '\n';
    }
    first = false;
    auto text = [&](std::string_view line) {
      // A line longer than a piece goes on as it is, not copied first.
      if (line.size() >= kTextChunk) {
        spill(1);
        ok = ok && out(line) && out("\n");
        return;
      }
      chunk += line;
      chunk += '\n';
      spill(kTextChunk);
    };
    auto tab = [&](const text_table& t) {
      chunk += laid_out(t);
      spill(kTextChunk);
    };
    each_line(s, text, tab, part.label_width);
    return ok;
  });
  spill(1);
  return ok;
}

std::string text_of(const explanation& e) {
  std::string out;
  (void)write_text(e, [&](std::string_view piece) {
    out += piece;
    return true;
  });
  return out;
}
