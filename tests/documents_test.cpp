// The examples of output in the README and the manual page are what the
// program prints. A block of output is marked, just before it, by a comment
// the reader does not see: "<!-- checked: PART: ARGS -->" in the README,
// ".\" checked: PART: ARGS" in the manual page, where ARGS are the options
// and the input (a path from the source tree), and PART says which of the
// standard output the block shows: "whole", its "start" or its "end" (an
// excerpt, which the text says). A README block marked "session" is a
// terminal session, each command followed by what it prints. The options
// they list are the option table's, and their links lead to files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "options.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;

const std::string kBin = LOSSLESS_BIN;
const fs::path kSource = fs::path(LOSSLESS_EXAMPLES).parent_path();

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    out.push_back(line);
  }
  return out;
}

// A line of a roff block as it reads: "\-" a minus, "\(rs" a backslash,
// "\&" and font changes nothing.
std::string unroffed(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 2, "\\-") == 0) {
      out += '-';
      ++i;
    } else if (s.compare(i, 4, "\\(rs") == 0) {
      out += '\\';
      i += 3;
    } else if (s.compare(i, 2, "\\&") == 0) {
      ++i;
    } else if (s.compare(i, 2, "\\f") == 0 && i + 2 < s.size()) {
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

struct marked {
  std::string part;  // "whole", "start" or "end"
  std::vector<std::string> args;
  std::vector<std::string> block;
  std::size_t line = 0;  // the marker's, from 1
};

// The marker's PART and ARGS, from the text after "checked: ". A session
// has no ARGS: its block holds the commands.
bool parse(const std::string& rest, marked& m) {
  if (rest.starts_with("session")) {
    m.part = "session";
    return true;
  }
  const std::size_t colon = rest.find(": ");
  if (colon == std::string::npos) {
    return false;
  }
  m.part = rest.substr(0, colon);
  std::istringstream words(rest.substr(colon + 2));
  for (std::string w; words >> w && w != "-->";) {
    m.args.push_back(w);
  }
  return !m.args.empty();
}

// Every block marked by a line beginning with `tag`; `block_after(k)` reads
// the block that follows the marker on line k (from 0).
template <typename Reader>
std::vector<marked> marked_blocks(const std::vector<std::string>& lines,
                                  const std::string& tag, Reader block_after) {
  std::vector<marked> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].starts_with(tag)) {
      continue;
    }
    marked m;
    m.line = i + 1;
    EXPECT_TRUE(parse(lines[i].substr(tag.size()), m)) << lines[i];
    m.block = block_after(i);
    out.push_back(std::move(m));
  }
  return out;
}

// The README's marked blocks: the lines indented by four blanks after the
// marker (empty lines inside included), without the indentation.
std::vector<marked> readme_blocks(const std::vector<std::string>& lines) {
  return marked_blocks(lines, "<!-- checked: ", [&](std::size_t i) {
    std::vector<std::string> block;
    std::size_t k = i + 1;
    while (k < lines.size() && !lines[k].starts_with("    ")) {
      ++k;
    }
    for (; k < lines.size(); ++k) {
      if (lines[k].starts_with("    ")) {
        block.push_back(lines[k].substr(4));
      } else if (lines[k].empty() && k + 1 < lines.size() &&
                 lines[k + 1].starts_with("    ")) {
        block.emplace_back();
      } else {
        break;
      }
    }
    return block;
  });
}

// The manual page's marked blocks: the lines between the next ".nf" and
// ".fi", as they read.
std::vector<marked> manual_blocks(const std::vector<std::string>& lines) {
  return marked_blocks(lines, ".\\\" checked: ", [&](std::size_t i) {
    std::vector<std::string> block;
    std::size_t k = i + 1;
    while (k < lines.size() && lines[k] != ".nf") {
      ++k;
    }
    for (++k; k < lines.size() && lines[k] != ".fi"; ++k) {
      block.push_back(unroffed(lines[k]));
    }
    return block;
  });
}

// Runs the marked command on its file of the source tree and checks the
// block against the part of standard output it stands for.
void holds_output(const marked& m) {
  SCOPED_TRACE("the block after line " + std::to_string(m.line));
  ASSERT_FALSE(m.block.empty());
  std::vector<std::string> argv{kBin};
  for (std::size_t i = 0; i < m.args.size(); ++i) {
    const bool path = i + 1 == m.args.size();
    argv.push_back(path ? (kSource / m.args[i]).string() : m.args[i]);
  }
  const scratch s;
  argv.emplace_back("report.txt");
  const outcome r = run(kBin, argv, s.dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> out = lines_of(r.out);
  ASSERT_LE(m.block.size(), out.size());
  if (m.part == "whole") {
    EXPECT_EQ(m.block, out);
  } else if (m.part == "start") {
    EXPECT_EQ(m.block,
              std::vector<std::string>(
                  out.begin(),
                  out.begin() + static_cast<std::ptrdiff_t>(m.block.size())));
  } else if (m.part == "end") {
    EXPECT_EQ(m.block,
              std::vector<std::string>(
                  out.end() - static_cast<std::ptrdiff_t>(m.block.size()),
                  out.end()));
  } else {
    ADD_FAILURE() << "no such part: " << m.part;
  }
}

// A terminal session: "$ printf 'TEXT' > FILE" writes TEXT (its \n a
// newline) to FILE, "$ lossless ARGS" runs the program, and the lines up to
// the next "$ " are what it prints, standard output then standard error.
void holds_session(const marked& m) {
  SCOPED_TRACE("the session after line " + std::to_string(m.line));
  const scratch s;
  ASSERT_FALSE(m.block.empty());
  ASSERT_TRUE(m.block[0].starts_with("$ "));
  for (std::size_t i = 0; i < m.block.size();) {
    const std::string command = m.block[i].substr(2);
    std::size_t end = i + 1;
    std::string shown;
    for (; end < m.block.size() && !m.block[end].starts_with("$ "); ++end) {
      shown += m.block[end] + "\n";
    }
    std::istringstream words(command);
    std::string program;
    words >> program;
    if (program == "printf") {
      const std::size_t open = command.find('\'');
      const std::size_t close = command.find('\'', open + 1);
      const std::size_t into = command.find("> ", close);
      ASSERT_NE(into, std::string::npos) << command;
      // Built by appending: GCC 12 warns wrongly about string::replace.
      std::string text;
      for (std::size_t at = open + 1; at < close; ++at) {
        if (command.compare(at, 2, "\\n") == 0) {
          text += '\n';
          ++at;
        } else {
          text += command[at];
        }
      }
      spill(s.dir / command.substr(into + 2), text);
      EXPECT_EQ(shown, "") << command;
    } else {
      ASSERT_EQ(program, "lossless") << command;
      std::vector<std::string> argv{kBin};
      for (std::string w; words >> w;) {
        argv.push_back(w);
      }
      const outcome r = run(kBin, argv, s.dir);
      EXPECT_EQ(r.out + r.err, shown) << command;
    }
    i = end;
  }
}

TEST(Documents, TheReadmesExamplesAreWhatTheProgramPrints) {
  const std::vector<marked> blocks =
      readme_blocks(lines_of(slurp(LOSSLESS_README)));
  EXPECT_GE(blocks.size(), 3U);
  for (const marked& m : blocks) {
    if (m.part == "session") {
      holds_session(m);
    } else {
      holds_output(m);
    }
  }
}

TEST(Documents, TheManualPagesExamplesAreWhatTheProgramPrints) {
  const std::vector<marked> blocks =
      manual_blocks(lines_of(slurp(LOSSLESS_MANUAL)));
  EXPECT_GE(blocks.size(), 3U);
  for (const marked& m : blocks) {
    holds_output(m);
  }
}

// Each option as --help spells it ("-h, --help", "--rubric FILE"), in the
// order of the option table.
std::vector<std::string> spellings() {
  std::vector<std::string> out;
  for (const option& o : options()) {
    std::string s = o.alias.empty() ? "" : std::string(o.alias) + ", ";
    s.append(o.name);
    if (o.value != nullptr) {
      s.append(" ").append(o.what);
    }
    out.push_back(std::move(s));
  }
  return out;
}

// A roff request's arguments run together as they read, quotes dropped:
// `.BR \-h ", " \-\-help` reads "-h, --help".
std::string roff_arguments(const std::string& request) {
  const std::size_t blank = request.find(' ');
  std::string out;
  bool quoted = false;
  for (const char c :
       unroffed(blank == std::string::npos ? "" : request.substr(blank + 1))) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c != ' ' || quoted) {
      out += c;
    }
  }
  return out;
}

// The manual page's OPTIONS: the heading of each ".TP" entry, as it reads.
std::vector<std::string> manual_options(const std::vector<std::string>& page) {
  std::vector<std::string> out;
  auto at = std::find(page.begin(), page.end(), ".SH OPTIONS");
  for (; at != page.end() && at + 1 != page.end(); ++at) {
    if (at->starts_with(".SH") && *at != ".SH OPTIONS") {
      break;
    }
    if (*at == ".TP") {
      out.push_back(roff_arguments(*(at + 1)));
    }
  }
  return out;
}

TEST(Documents, TheManualPageListsTheOptionTableInItsOrder) {
  EXPECT_EQ(manual_options(lines_of(slurp(LOSSLESS_MANUAL))), spellings());
}

// Under -h, --help the manual page quotes the help up to "options:", the
// program's name written PROGRAM.
TEST(Documents, TheManualPageQuotesTheHelpsOpening) {
  const std::vector<std::string> page = lines_of(slurp(LOSSLESS_MANUAL));
  auto at = std::find_if(page.begin(), page.end(), [](const std::string& l) {
    return l.starts_with(".B") && roff_arguments(l) == "-h, --help";
  });
  at = std::find(at, page.end(), ".nf");
  ASSERT_NE(at, page.end());
  std::vector<std::string> quoted;
  for (++at; at != page.end() && *at != ".fi"; ++at) {
    quoted.push_back(at->starts_with(".B ") ? unroffed(at->substr(3))
                                            : unroffed(*at));
  }
  std::vector<std::string> opening = lines_of(help("PROGRAM"));
  opening.erase(std::find(opening.begin(), opening.end(), "options:") + 1,
                opening.end());
  EXPECT_EQ(quoted, opening);
}

// The README's Usage shows the help's forms of the command, and its table of
// options has a row for each option of the table, spelt as the help spells
// it, and no other.
TEST(Documents, TheReadmesUsageIsTheHelpsAndItsOptionsTheTables) {
  const std::vector<std::string> readme = lines_of(slurp(LOSSLESS_README));
  const auto usage = std::find(readme.begin(), readme.end(), "## Usage");
  ASSERT_NE(usage, readme.end());
  std::vector<std::string> forms;
  for (auto at = usage + 2; at != readme.end() && at->starts_with("    ");
       ++at) {
    forms.push_back(at->substr(4));
  }
  for (const std::string& line : lines_of(help("lossless"))) {
    if (line.starts_with("usage: ")) {
      EXPECT_NE(std::find(forms.begin(), forms.end(), line.substr(7)),
                forms.end())
          << line;
    }
  }
  const auto table =
      std::find(readme.begin(), readme.end(), "| option | what it does |");
  ASSERT_NE(table, readme.end());
  std::vector<std::string> rows;
  for (auto at = table + 2; at != readme.end() && at->starts_with("| "); ++at) {
    std::string cell = at->substr(2, at->find(" | ", 2) - 2);
    std::erase(cell, '`');
    rows.push_back(cell);
  }
  std::vector<std::string> want = spellings();
  std::sort(rows.begin(), rows.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(rows, want);
}

// Every relative link of the README and of doc/*.md leads to a file or
// folder of the source tree (an anchor after # is not checked).
TEST(Documents, EveryLinkLeadsToAFile) {
  std::vector<fs::path> documents = {kSource / "README.md"};
  for (const auto& e : fs::directory_iterator(kSource / "doc")) {
    if (e.path().extension() == ".md") {
      documents.push_back(e.path());
    }
  }
  std::size_t links = 0;
  for (const fs::path& document : documents) {
    const std::string text = slurp(document);
    // A link's target: "](" then bytes up to ")" with no blank among them.
    for (std::size_t at = text.find("]("); at != std::string::npos;
         at = text.find("](", at + 2)) {
      const std::size_t from = at + 2;
      const std::size_t end = text.find_first_of(") \t\n", from);
      if (end == std::string::npos || end == from || text[end] != ')') {
        continue;
      }
      const std::string target = text.substr(from, end - from);
      const std::string file = target.substr(0, target.find('#'));
      if (file.empty() || target.starts_with("http://") ||
          target.starts_with("https://") || target.starts_with("mailto:")) {
        continue;
      }
      ++links;
      EXPECT_TRUE(fs::exists(document.parent_path() / file))
          << document.filename() << " links to " << target;
    }
  }
  EXPECT_GE(links, 10U);
}

// doc/design.md's table of files has a line for every file of src/ and
// tests/support/, by its name or as STEM.* for a header and its source.
TEST(Documents, TheDesignNamesEveryFileOfTheSource) {
  const std::string design = slurp(kSource / "doc" / "design.md");
  for (const std::string folder : {"src", "tests/support"}) {
    for (const auto& e : fs::directory_iterator(kSource / folder)) {
      const std::string name = folder + "/" + e.path().filename().string();
      const std::string stem = folder + "/" + e.path().stem().string() + ".*";
      EXPECT_TRUE(design.find("| `" + name + "`") != std::string::npos ||
                  design.find("| `" + stem + "`") != std::string::npos ||
                  design.find(", `" + name + "`") != std::string::npos ||
                  design.find(", `" + stem + "`") != std::string::npos)
          << name << " has no line in doc/design.md";
    }
  }
}

}  // namespace
