/*
 * Turns the checks of a graded answer into feedback as plain text, Markdown or HTML. `details`
 * first gathers what lies behind a failed check as pieces that know nothing of the medium:
 * strings, sentences and tables taken from the explanation. `rendered` then lays those pieces out,
 * and escaping happens only there and where reasons and names are written, so nothing is escaped
 * twice. `feedback` covers a whole answer under its score and `check_feedback` a single check;
 * both go through the same two steps and keep no state between calls.
 */
#include "feedback.h"

#include <algorithm>
#include <variant>
#include <vector>

#include "sentences.h"
#include "spelling.h"

namespace {

// What the feedback of one check says below its reason: sentences of
// --explain, as plain lines or as runs, and its tables.
using detail = std::variant<std::string, sentence, text_table>;

// Checks are recognised by comparing their names with these strings. A failed check under another
// name still shows its reason, but gets no details.
constexpr std::string_view kRead = "read";
constexpr std::string_view kLossless = "lossless";
constexpr std::string_view kPreservation = "preservation";

// "and N more rows" and the like, for what a list leaves out.
std::string more(std::size_t n, std::string_view what) {
  return "and " + std::to_string(n) + " more " + std::string(what);
}

// A table cut to its first kFeedbackRows rows.
text_table cut_short(text_table t, std::vector<detail>& after) {
  // `t` is a copy, so the explanation's own table keeps all its rows. The remark on what was left
  // out goes to `after` rather than into the table, and a table within the limit adds nothing
  // there.
  if (t.rows.size() > kFeedbackRows) {
    const std::size_t left = t.rows.size() - kFeedbackRows;
    t.rows.resize(kFeedbackRows);
    // Labels are only ever shortened. An unconditional resize would fill an unlabelled table with
    // empty labels, and the Markdown and HTML tables would then gain a "row" column.
    if (t.labels.size() > kFeedbackRows) {
      t.labels.resize(kFeedbackRows);
    }
    after.emplace_back(more(left, left == 1 ? "row" : "rows"));
  }
  return t;
}

// Why the check `c` failed, in the lines of --explain.
std::vector<detail> details(const check& c, const explanation* e) {
  std::vector<detail> out;
  // Without an explanation, or for a check that passed, there is nothing to add, and callers test
  // for the empty result to leave out separators.
  if (e == nullptr || c.ok) {
    return out;
  }
  // A lossless check can fail with no counterexample known, as when the chase shown ran out of its
  // budget; the reason then stands alone.
  if (c.name == kLossless && e->counter) {
    for (const section& s : sections_of(*e)) {
      if (s.name != "verdict") {
        continue;
      }
      // Its first sentence says what the check's reason says already.
      for (const block& b : s.items) {
        if (b.role == block_role::verdict) {
          continue;
        }
        // A table block that holds no table falls through to its spans, and a block with neither
        // adds nothing.
        if (b.kind == block_kind::table && b.table) {
          // `cut_short` writes its remark while the table is still being made. Collecting it in
          // `tail` and appending that afterwards puts "and 3 more rows" below the table instead of
          // above it.
          std::vector<detail> tail;
          out.emplace_back(cut_short(*b.table, tail));
          out.insert(out.end(), tail.begin(), tail.end());
        } else if (!b.spans.empty()) {
          out.emplace_back(b.spans);
        }
      }
    }
  }
  if (c.name == kPreservation) {
    std::size_t lost = 0;
    for (std::size_t d = 0; d < e->preservation.size(); ++d) {
      // `lost` goes up only for dependencies that are not preserved, but goes on counting past the
      // limit. Were the limit 10, 12 lost ones would give ten sentences and then "and 2 more
      // dependencies".
      if (!e->preservation[d].preserved && lost++ < kFeedbackRows) {
        out.emplace_back(preservation_text(*e, d));
      }
    }
    if (lost > kFeedbackRows) {
      const std::size_t left = lost - kFeedbackRows;
      out.emplace_back(more(left, left == 1 ? "dependency" : "dependencies"));
    }
  }
  return out;
}

// A name in a Markdown code span, which no backtick in it can end.
std::string code_span(std::string_view name) {
  const std::string s = shown(name);
  return s.find('`') == std::string::npos ? "`" + s + "`" : "`` " + s + " ``";
}

// A sentence in `m`: names as its medium marks them, a break as a blank
// (the text: a newline and `indent`).
std::string said(const sentence& s, medium m, std::string_view indent) {
  if (m == medium::text) {
    return console(s, indent);
  }
  std::string out;
  for (const span x : s) {
    switch (x.is) {
      case span::kind::words:
        out +=
            m == medium::html ? html_escaped(x.text) : markdown_escaped(x.text);
        break;
      case span::kind::name:
        // The bdi element isolates the name's text direction, so a right-to-left name does not
        // reorder the words around it.
        out += m == medium::html ? "<code><bdi>" + html_escaped(shown(x.text)) +
                                       "</bdi></code>"
                                 : code_span(x.text);
        break;
      case span::kind::wrap:
        out += ' ';
        break;
    }
  }
  return out;
}

// A line of plain words in `m`.
std::string plain(std::string_view text, medium m) {
  switch (m) {
    case medium::html:
      return html_escaped(text);
    case medium::markdown:
      return markdown_escaped(text);
    case medium::text:
      break;
  }
  return std::string(text);
}

// A table as the text lays it out: every column as wide as its widest
// cell, labels right-aligned in front, " | " before the first outside
// column, each line after `indent`.
std::string text_laid_out(const text_table& t, std::string_view indent) {
  cells header;
  header.reserve(t.header.size());
  for (const std::string& h : t.header) {
    header.push_back(shown(h));
  }
  // Widths come from `width`, not from the byte count. Each is the maximum over the header and all
  // rows, a missing cell counting as 0, so the subtraction that pads a cell below cannot wrap
  // around.
  std::vector<std::size_t> widths(header.size());
  for (std::size_t c = 0; c < header.size(); ++c) {
    widths[c] = width(header[c]);
    for (const cells& row : t.rows) {
      widths[c] = std::max(widths[c], c < row.size() ? width(row[c]) : 0);
    }
  }
  std::size_t lw = 0;
  for (const std::string& l : t.labels) {
    lw = std::max(lw, l.size());
  }
  // Lays out one line, the header being a line with an empty label. With labels "9" and "10", `lw`
  // is 2: "9" gets one blank in front, then two blanks part it from the first cell. Cells beyond
  // the header's columns are dropped.
  const auto line = [&](const std::string& label, const cells& row) {
    std::string out(indent);
    out.append(lw - label.size(), ' ').append(label);
    out += lw > 0 ? "  " : "";
    for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c) {
      out += c == 0 ? "" : c == t.inside ? " | " : "  ";
      out += row[c];
      out.append(widths[c] - width(row[c]), ' ');
    }
    // Padding the last column leaves blanks at the end of the line; they are trimmed here.
    while (!out.empty() && out.back() == ' ') {
      out.pop_back();
    }
    return out + '\n';
  };
  std::string out = line("", header);
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    out += line(r < t.labels.size() ? t.labels[r] : "", t.rows[r]);
  }
  return out;
}

// A Markdown table cell: escaped, and a name in code.
std::string markdown_cell(std::string_view cell, bool name) {
  return name ? code_span(cell) : markdown_escaped(cell);
}

// Writes a pipe table with `indent` before every line, so that the table can stay inside a list
// item. The delimiter row needs as many cells as the header, which is why the label column is
// added to both under the same condition.
std::string markdown_table(const text_table& t, std::string_view indent) {
  const bool labelled = !t.labels.empty();
  std::string out(indent);
  out += labelled ? "| row " : "";
  for (const std::string& h : t.header) {
    out += "| " + markdown_cell(h, true) + " ";
  }
  out += "|\n";
  out += indent;
  out += labelled ? "| --- " : "";
  for (std::size_t c = 0; c < t.header.size(); ++c) {
    out += "| --- ";
  }
  out += "|\n";
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    out += indent;
    if (labelled) {
      out += "| " +
             markdown_cell(r < t.labels.size() ? t.labels[r] : "", false) + " ";
    }
    for (const std::string& cell : t.rows[r]) {
      out += "| " + markdown_cell(cell, false) + " ";
    }
    out += "|\n";
  }
  return out;
}

// Only header cells are marked up as names; labels and body cells are just escaped. A row past the
// end of the labels gets an empty label cell, which keeps its other cells under their headers.
std::string html_table(const text_table& t) {
  const bool labelled = !t.labels.empty();
  std::string out = "<table>\n<thead><tr>";
  out += labelled ? "<th>row</th>" : "";
  for (const std::string& h : t.header) {
    out += "<th><code><bdi>" + html_escaped(shown(h)) + "</bdi></code></th>";
  }
  out += "</tr></thead>\n<tbody>\n";
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    out += "<tr>";
    if (labelled) {
      out += "<th>" + html_escaped(r < t.labels.size() ? t.labels[r] : "") +
             "</th>";
    }
    for (const std::string& cell : t.rows[r]) {
      out += "<td>" + html_escaped(cell) + "</td>";
    }
    out += "</tr>\n";
  }
  return out + "</tbody>\n</table>\n";
}

// The details in `m`, each line after `indent` (the text and Markdown).
std::string rendered(const std::vector<detail>& ds, medium m,
                     std::string_view indent) {
  std::string out;
  for (const detail& d : ds) {
    if (const auto* t = std::get_if<text_table>(&d)) {
      if (m == medium::text) {
        out += text_laid_out(*t, std::string(indent) + "  ");
      } else if (m == medium::markdown) {
        // The extra newline leaves a blank line that ends the table; without it, a sentence after
        // the table would be read as another row.
        out.append(markdown_table(*t, indent)).append("\n");
      } else {
        out += html_table(*t);
      }
      continue;
    }
    const std::string line = std::holds_alternative<sentence>(d)
                                 ? said(std::get<sentence>(d), m, indent)
                                 : plain(std::get<std::string>(d), m);
    switch (m) {
      case medium::text:
        out.append(indent).append(line).append("\n");
        break;
      case medium::markdown:
        out.append(indent).append(line).append("\n\n");
        break;
      case medium::html:
        out.append("<p>").append(line).append("</p>\n");
        break;
    }
  }
  return out;
}

// Whether the answer could not be read at all: its "read" check failed.
bool unread(const graded& g) {
  return std::any_of(g.checks.begin(), g.checks.end(),
                     [](const check& c) { return c.name == kRead && !c.ok; });
}

}  // namespace

// The match is exact and case-sensitive: "HTML" gives no medium.
std::optional<medium> medium_named(std::string_view name) {
  if (name == "text") {
    return medium::text;
  }
  if (name == "markdown") {
    return medium::markdown;
  }
  if (name == "html") {
    return medium::html;
  }
  return std::nullopt;
}

// Works in one pass over the input, so the ampersands of the entities it writes are not escaped
// again: `a<b&c` becomes `a&lt;b&amp;c`. Both quotes are covered, so the result also fits inside a
// quoted attribute value.
std::string html_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

std::string markdown_escaped(std::string_view text) {
  // Anywhere: what opens emphasis, code, links, HTML, tables and entities;
  // at the start of a line also what opens a list, a heading or a rule.
  constexpr std::string_view kMarkup = "\\`*_[]<>|~!&#";
  constexpr std::string_view kLead = "-+=";
  std::string out;
  out.reserve(text.size());
  // Only the first character is tested against `kLead`, so "-a-b" becomes "\-a-b". The two sets
  // share no character, so the first one never gets two backslashes.
  if (!text.empty() && kLead.find(text.front()) != std::string_view::npos) {
    out += '\\';
  }
  for (const char ch : text) {
    if (kMarkup.find(ch) != std::string_view::npos) {
      out += '\\';
    }
    out += ch;
  }
  return out;
}

// `k` must be a valid place in `g.checks`; it is not tested. Unlike `feedback`, this also writes a
// check that passed, as its reason alone.
std::string check_feedback(const graded& g, std::size_t k, const explanation* e,
                           medium m) {
  const check& c = g.checks[k];
  const std::string reason = plain(c.reason, m);
  std::string out = m == medium::html ? "<p>" + reason + "</p>\n" : reason;
  out += m == medium::html ? "" : "\n";
  const std::vector<detail> ds = details(c, e);
  // The blank line ends the reason's paragraph, so that the first detail does not run on from it.
  if (!ds.empty() && m == medium::markdown) {
    out += "\n";
  }
  return out + rendered(ds, m, m == medium::text ? "  " : "");
}

std::string feedback(const graded& g, std::size_t score, std::size_t max_score,
                     const explanation* e, medium m) {
  std::string head;
  if (unread(g)) {
    // `unread` has just found a check of this name, so the search cannot reach the end and `c` can
    // be dereferenced.
    const auto c = std::find_if(g.checks.begin(), g.checks.end(),
                                [](const check& x) { return x.name == kRead; });
    head = "not graded: " + c->reason + ".";
  } else {
    // The plural follows the maximum, not the score: "0 of 1 point." but "1 of 2 points."
    head = std::to_string(score) + " of " + std::to_string(max_score) +
           (max_score == 1 ? " point." : " points.");
  }
  std::string out = m == medium::html       ? "<p>" + plain(head, m) + "</p>\n"
                    : m == medium::markdown ? "**" + plain(head, m) + "**\n"
                                            : head + "\n";
  // An answer that could not be read gets its headline only; its other checks are not listed.
  if (unread(g)) {
    return out;
  }
  std::string list;
  for (std::size_t k = 0; k < g.checks.size(); ++k) {
    const check& c = g.checks[k];
    if (c.ok) {
      continue;
    }
    const std::vector<detail> ds = details(c, e);
    switch (m) {
      case medium::text:
        list += c.name + ": " + c.reason + "\n" + rendered(ds, m, "  ");
        break;
      case medium::markdown:
        // The details are indented by two blanks, the width of the "- " marker, which makes their
        // paragraphs and tables part of this list item instead of ending the list.
        list += "- **" + markdown_escaped(c.name) +
                "**: " + markdown_escaped(c.reason) + "\n";
        list += ds.empty() ? "" : "\n" + rendered(ds, m, "  ");
        break;
      case medium::html:
        list += "<li><code>" + html_escaped(c.name) +
                "</code>: " + html_escaped(c.reason);
        list += ds.empty() ? "" : "\n" + rendered(ds, m, "");
        list += "</li>\n";
        break;
    }
  }
  // Only failed checks were added, so an empty list means that none failed; this also holds when
  // there are no checks at all.
  if (list.empty()) {
    const std::string all = "every check passed.";
    return out + (m == medium::html       ? "<p>" + all + "</p>\n"
                  : m == medium::markdown ? "\n" + all + "\n"
                                          : all + "\n");
  }
  switch (m) {
    case medium::text:
      return out + list;
    case medium::markdown:
      // The blank line parts the list from the bold headline.
      return out + "\n" + list;
    case medium::html:
      return out + "<ul>\n" + list + "</ul>\n";
  }
  return out;
}
