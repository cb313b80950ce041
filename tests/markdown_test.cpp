// The sections of an explanation laid out as Markdown from their blocks
// alone, as a renderer other than the text would: names escaped for
// Markdown, paragraphs rejoined without the text's line breaks, entries as
// list items, tables as Markdown tables and file lines as a code block. No
// line of the text is cut up; tests/data/NAME.md is what it gives.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "explanation.h"
#include "run.h"
#include "sentences.h"
#include "spelling.h"

namespace {

const fs::path kData = LOSSLESS_DATA;

// `text` with every character Markdown may read as markup led by a
// backslash.
std::string markdown(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (std::string_view("\\`*_{}[]<>()#+-.!|~").find(c) !=
        std::string_view::npos) {
      out += '\\';
    }
    out += c;
  }
  return out;
}

// A sentence on one line: words as they are, each name as the text shows it
// and escaped for Markdown, a blank for each break.
std::string said(const sentence& s) {
  std::string out;
  for (const span& x : s) {
    switch (x.is) {
      case span::kind::words:
        out += x.text;
        break;
      case span::kind::name:
        out += markdown(shown(x.text));
        break;
      case span::kind::wrap:
        out += ' ';
        break;
    }
  }
  return out;
}

// A table's row as Markdown, led by its label column when there are labels.
std::string row(const cells& xs, bool labelled, const std::string& label) {
  std::string out = labelled ? "| " + label + " " : "";
  for (const std::string& x : xs) {
    out += "| " + x + " ";
  }
  return out + "|\n";
}

std::string laid_out(const text_table& t) {
  cells header;
  for (const std::string& name : t.header) {
    header.push_back(markdown(shown(name)));
  }
  const bool labelled = !t.labels.empty();
  std::string out = row(header, labelled, "");
  out += row(cells(header.size(), "---"), labelled, "---");
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    out += row(t.rows[r], labelled, labelled ? t.labels[r] : "");
  }
  return out;
}

// Every section as "## title" and its blocks, a blank line between blocks
// but inside a list or a code block.
std::string markdown_of(const explanation& e) {
  std::string out;
  for (const section& s : sections_of(e)) {
    out += "## " + markdown(s.title) + "\n";
    const block* last = nullptr;
    for (const block& b : s.items) {
      const bool same =
          last != nullptr && last->kind == b.kind &&
          (b.kind == block_kind::entry || b.kind == block_kind::file);
      if (last != nullptr && last->kind == block_kind::file && !same) {
        out += "```\n";
      }
      if (!same) {
        out += "\n";
      }
      switch (b.kind) {
        case block_kind::heading:
          out += "### " + said(b.spans) + "\n";
          break;
        case block_kind::paragraph:
          out += said(b.spans) + "\n";
          break;
        case block_kind::entry:
          out += std::string(2 * (b.depth - 1), ' ') + "- " +
                 (b.label.empty() ? "" : b.label + ". ") + said(b.spans) + "\n";
          break;
        case block_kind::table:
          out += laid_out(*b.table);
          break;
        case block_kind::file:
          out += (same ? "" : "```\n") + escaped(b.raw) + "\n";
          break;
      }
      last = &b;
    }
    if (last != nullptr && last->kind == block_kind::file) {
      out += "```\n";
    }
    out += "\n";
  }
  return out;
}

// outside: a lossy verdict whose paragraphs the text wraps, a counterexample
// and its tuple as tables, an outside column, file lines of the
// decompositions. markdown_names: names with *, _, |, [ and ] in headers,
// entries and sentences.
TEST(Markdown, LaysOutTheSectionsFromTheirBlocksAlone) {
  for (const char* name : {"outside", "markdown_names"}) {
    SCOPED_TRACE(name);
    const std::string input = slurp(kData / (std::string(name) + ".txt"));
    const std::string want = slurp(kData / (std::string(name) + ".md"));
    const std::string got = markdown_of(explained(input));
    EXPECT_EQ(got, want);
  }
}

}  // namespace
