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
#include <cctype>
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
  } else if (m.part == "excerpt") {
    EXPECT_NE(
        std::search(out.begin(), out.end(), m.block.begin(), m.block.end()),
        out.end())
        << "no run of the output's lines is the block";
  } else {
    ADD_FAILURE() << "no such part: " << m.part;
  }
}

// A terminal session: "$ printf 'TEXT' > FILE" writes TEXT (its \n a
// newline) to FILE, "$ lossless ARGS" runs the program by that name, and the
// lines up to the next "$ " are what it prints as a terminal shows it:
// standard error first, as the program prints its warnings and errors before
// anything on standard output, then standard output, whose last line (a
// report's verdict) may lack its newline, the prompt then starting a line of
// its own.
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
      std::vector<std::string> argv{"lossless"};
      for (std::string w; words >> w;) {
        argv.push_back(w);
      }
      const outcome r = run(kBin, argv, s.dir);
      std::string printed = r.err + r.out;
      if (!r.out.empty() && !r.out.ends_with('\n')) {
        printed += '\n';
      }
      EXPECT_EQ(printed, shown) << command;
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

// The README's indented blocks, each with the line it starts on (from 0): a
// run of lines indented by four blanks, empty lines inside included.
struct indented {
  std::size_t line = 0;
  std::vector<std::string> lines;
};

std::vector<indented> indented_blocks(const std::vector<std::string>& lines) {
  std::vector<indented> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].starts_with("    ") ||
        (i > 0 && lines[i - 1].starts_with("    "))) {
      continue;
    }
    indented b{i, {}};
    for (; i < lines.size(); ++i) {
      if (lines[i].starts_with("    ")) {
        b.lines.push_back(lines[i].substr(4));
      } else if (lines[i].empty() && i + 1 < lines.size() &&
                 lines[i + 1].starts_with("    ")) {
        b.lines.emplace_back();
      } else {
        break;
      }
    }
    out.push_back(std::move(b));
  }
  return out;
}

// A block of commands typed at a prompt is a terminal session, and the
// program's part of it is checked: the marker stands just before it.
TEST(Documents, EveryTerminalSessionOfTheReadmeIsChecked) {
  const std::vector<std::string> readme = lines_of(slurp(LOSSLESS_README));
  std::size_t sessions = 0;
  for (const indented& b : indented_blocks(readme)) {
    if (!b.lines[0].starts_with("$ ")) {
      continue;
    }
    ++sessions;
    EXPECT_TRUE(b.line >= 1 &&
                readme[b.line - 1] == "<!-- checked: session -->")
        << "the session on line " << b.line + 1 << " is not marked checked";
  }
  EXPECT_GE(sessions, 3U);
}

// The words of a command line.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    out.push_back(w);
  }
  return out;
}

// The first screen (the README's first 60 lines) shows an exercise file,
// then a command of under 100 characters that builds the program and runs
// it on that very file, the start of what that run prints, the verdict's
// words in Hungarian with their English, and the command that builds and
// runs the tests; CI runs both commands as the README gives them.
TEST(Documents, TheReadmesFirstScreenRunsTheExerciseItShows) {
  const std::vector<std::string> readme = lines_of(slurp(LOSSLESS_README));
  const std::vector<std::string> screen(
      readme.begin(),
      readme.begin() + static_cast<std::ptrdiff_t>(
                           std::min<std::size_t>(60, readme.size())));
  const std::vector<indented> blocks = indented_blocks(screen);
  ASSERT_GE(blocks.size(), 4U);
  const std::string& first = blocks[1].lines.at(0);
  EXPECT_LT(first.size(), 100U) << first;
  const std::size_t at = first.rfind("build/lossless ");
  ASSERT_NE(at, std::string::npos) << first;
  const std::vector<std::string> args =
      words_of(first.substr(at + std::string("build/lossless ").size()));
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(blocks[0].lines, lines_of(slurp(kSource / args.back())))
      << "the file shown is not the one the first command runs";

  const std::vector<marked> checked = readme_blocks(screen);
  ASSERT_FALSE(checked.empty());
  EXPECT_EQ(checked[0].args, args)
      << "the output shown is not that of the first command";

  const std::string text = [&] {
    std::string all;
    for (const std::string& l : screen) {
      all += l + "\n";
    }
    return all;
  }();
  EXPECT_NE(text.find("`veszteségmentes` (lossless)"), std::string::npos);
  EXPECT_NE(text.find("`nem veszteségmentes` (not lossless)"),
            std::string::npos);
  const std::string tests =
      "cmake -S . -B build && cmake --build build -j \"$(nproc)\" && ctest "
      "--test-dir build --output-on-failure --no-tests=error";
  EXPECT_EQ(blocks.back().lines, std::vector<std::string>{tests});

  const std::vector<std::string> ci = lines_of(slurp(kSource / ".ci/run"));
  for (const std::string& command : {first, tests}) {
    EXPECT_NE(std::find_if(
                  ci.begin(), ci.end(),
                  [&](const std::string& l) { return l.starts_with(command); }),
              ci.end())
        << ".ci/run does not run " << command;
  }
}

// The text of each `code span` of a line of Markdown.
std::vector<std::string> code_spans(const std::string& cell) {
  std::vector<std::string> out;
  for (std::size_t open = cell.find('`'); open != std::string::npos;) {
    const std::size_t close = cell.find('`', open + 1);
    if (close == std::string::npos) {
      break;
    }
    out.push_back(cell.substr(open + 1, close - open - 1));
    open = cell.find('`', close + 1);
  }
  return out;
}

// The lines a warning quotes as meant: those after "the line is", "is
// written" or "of its own:", each between double quotes.
std::vector<std::string> advice(const std::string& warning) {
  std::vector<std::string> out;
  for (const std::string marker : {"the line is \"", "the line is then \"",
                                   "is written \"", "of its own: \""}) {
    std::size_t at = warning.find(marker);
    if (at == std::string::npos) {
      continue;
    }
    at += marker.size();
    for (;;) {
      const std::size_t close = warning.find('"', at);
      if (close == std::string::npos) {
        break;
      }
      out.push_back(warning.substr(at, close - at));
      if (warning.compare(close + 1, 3, ", \"") != 0) {
        break;
      }
      at = close + 4;
    }
  }
  return out;
}

// Each row of the README's "write this, not that" table is the slip made in
// examples/exercise.txt: the lines of "write this" (none: the slip goes on
// a line of its own at the top) replaced by "not that". The program warns
// about that line with the row's words, any line it gives as meant is the
// row's "write this", and under --strict the slip is an error. The exercise
// as it is gets no warning.
TEST(Documents, TheReadmesSlipsAreWhatTheProgramWarns) {
  const std::vector<std::string> readme = lines_of(slurp(LOSSLESS_README));
  auto row = std::find(readme.begin(), readme.end(),
                       "| write this | not that | what the tool says |");
  ASSERT_NE(row, readme.end());
  const fs::path exercise = kSource / "examples" / "exercise.txt";
  const std::vector<std::string> base = lines_of(slurp(exercise));
  {
    const scratch s;
    const outcome r = run(kBin, {kBin, exercise.string(), "report.txt"}, s.dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
  }
  std::size_t rows = 0;
  for (row += 2; row != readme.end() && row->starts_with("| "); ++row) {
    SCOPED_TRACE(*row);
    ++rows;
    std::vector<std::string> cells;
    for (std::size_t from = 2; from < row->size();) {
      const std::size_t bar = row->find(" | ", from);
      const std::size_t end = bar == std::string::npos ? row->size() - 2 : bar;
      cells.push_back(row->substr(from, end - from));
      from = bar == std::string::npos ? row->size() : bar + 3;
    }
    ASSERT_EQ(cells.size(), 3U);
    const std::vector<std::string> meant = code_spans(cells[0]);
    const std::vector<std::string> slip = code_spans(cells[1]);
    const std::vector<std::string> says = code_spans(cells[2]);
    ASSERT_EQ(slip.size(), 1U);
    ASSERT_EQ(says.size(), 1U);

    std::vector<std::string> lines = base;
    std::size_t line = 1;
    if (meant.empty()) {
      lines.insert(lines.begin(), slip[0]);
    } else {
      const auto at =
          std::search(lines.begin(), lines.end(), meant.begin(), meant.end());
      ASSERT_NE(at, lines.end()) << "not lines of the exercise";
      line = static_cast<std::size_t>(at - lines.begin()) + 1;
      *at = slip[0];
      lines.erase(at + 1, at + static_cast<std::ptrdiff_t>(meant.size()));
    }
    std::string text;
    for (const std::string& l : lines) {
      text += l + "\n";
    }
    const scratch s;
    spill(s.dir / "in.txt", text);
    const outcome r = run(kBin, {kBin, "in.txt", "report.txt"}, s.dir);
    EXPECT_EQ(r.status, 0);
    const std::string head = "WARNING: line " + std::to_string(line) + ": ";
    const std::vector<std::string> warnings = lines_of(r.err);
    const auto warning =
        std::find_if(warnings.begin(), warnings.end(), [&](const auto& w) {
          return w.starts_with(head) && w.find(says[0]) != std::string::npos;
        });
    ASSERT_NE(warning, warnings.end()) << r.err;
    const std::vector<std::string> fix = advice(*warning);
    if (!fix.empty()) {
      EXPECT_EQ(fix, meant) << *warning;
    }
    const outcome strict =
        run(kBin, {kBin, "--strict", "in.txt", "strict.txt"}, s.dir);
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.err.find("no report written"), std::string::npos);
    EXPECT_FALSE(fs::exists(s.dir / "strict.txt"));
  }
  EXPECT_GE(rows, 15U);
}

// The path of an example file a line names ("examples/NAME.txt"), or "".
std::string example_named(const std::string& line) {
  const std::size_t at = line.find("examples/");
  if (at == std::string::npos) {
    return "";
  }
  const std::size_t end = line.find(".txt", at);
  return end == std::string::npos ? "" : line.substr(at, end + 4 - at);
}

// An input shown as the contents of an example file is that file: in the
// README a block after a paragraph that names it and ends with a colon, in
// the manual page the lines between ".nf" and ".fi" after its name.
TEST(Documents, TheInputsShownAreTheExampleFiles) {
  const std::vector<std::string> readme = lines_of(slurp(LOSSLESS_README));
  std::size_t shown = 0;
  for (const indented& b : indented_blocks(readme)) {
    if (b.line < 2 || !readme[b.line - 1].empty() ||
        !readme[b.line - 2].ends_with(":")) {
      continue;
    }
    std::string path;
    for (std::size_t k = b.line - 2; path.empty() && !readme[k].empty(); --k) {
      path = example_named(readme[k]);
      if (k == 0) {
        break;
      }
    }
    if (!path.empty()) {
      ++shown;
      EXPECT_EQ(b.lines, lines_of(slurp(kSource / path)))
          << "README line " << b.line + 1 << " shows " << path;
    }
  }
  const std::vector<std::string> page = lines_of(slurp(LOSSLESS_MANUAL));
  for (auto at = page.begin(); at != page.end(); ++at) {
    const std::string path = example_named(*at);
    if (path.empty() || at->starts_with(".\\\"")) {
      continue;
    }
    ++shown;
    auto nf = std::find(at, page.end(), ".nf");
    ASSERT_NE(nf, page.end());
    std::vector<std::string> block;
    for (++nf; nf != page.end() && *nf != ".fi"; ++nf) {
      block.push_back(unroffed(*nf));
    }
    EXPECT_EQ(block, lines_of(slurp(kSource / path)))
        << "the manual page shows " << path;
  }
  EXPECT_GE(shown, 6U);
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

// What is wrong with the structure of a manual page's OPTIONS: each entry
// is ".TP", a heading that is one option of the table, and a body of at
// least one line; the list ends at a ".PP" outside ".RS". A line of the
// bodies or of the paragraphs after the list that sets an option in bold and
// is followed by a capital letter is an entry that lost its ".TP": its
// description runs on in the paragraph before it.
std::vector<std::string> options_faults(const std::vector<std::string>& page) {
  const std::vector<std::string> known = spellings();
  const auto is_option = [&](const std::string& line) {
    return line.starts_with(".B") &&
           std::find(known.begin(), known.end(), roff_arguments(line)) !=
               known.end();
  };
  std::vector<std::string> faults;
  auto at = std::find(page.begin(), page.end(), ".SH OPTIONS");
  if (at == page.end()) {
    return {"no OPTIONS section"};
  }
  int depth = 0;  // of .RS blocks
  bool listing = true;
  std::size_t body = 0;
  std::string heading;
  const auto close_entry = [&] {
    if (!heading.empty() && body == 0) {
      faults.push_back("the entry " + heading + " has no text of its own");
    }
    heading.clear();
  };
  for (++at; at != page.end() && !at->starts_with(".SH"); ++at) {
    const std::string& line = *at;
    if (line == ".RS") {
      ++depth;
    } else if (line == ".RE") {
      --depth;
    } else if (line == ".TP" && depth == 0) {
      close_entry();
      if (!listing || at + 1 == page.end() || !is_option(*(at + 1))) {
        faults.push_back(".TP not followed by an option of the table: " +
                         (at + 1 == page.end() ? "" : *(at + 1)));
        continue;
      }
      ++at;
      heading = roff_arguments(*at);
      body = 0;
    } else if ((line == ".PP" || line.starts_with(".SS")) && depth == 0) {
      close_entry();
      listing = false;
    } else {
      ++body;
      if (is_option(line) && at + 1 != page.end() && !(at + 1)->empty() &&
          std::isupper(static_cast<unsigned char>((*(at + 1))[0])) != 0) {
        faults.push_back(roff_arguments(line) + " begins an entry without " +
                         "its .TP: it runs into the text before it");
      }
    }
  }
  close_entry();
  return faults;
}

TEST(Documents, TheManualPageGivesEachOptionAnEntryOfItsOwn) {
  EXPECT_EQ(options_faults(lines_of(slurp(LOSSLESS_MANUAL))),
            std::vector<std::string>{});
}

// The faults above are found: an entry whose .TP was lost, as --mvd's once
// ran into --rubric's paragraph, a heading without text, and a .TP whose
// heading is no option.
TEST(Documents, TheManualPageCheckFindsEntriesThatRunTogether) {
  const std::vector<std::string> lost_tp = {
      ".SH OPTIONS",
      ".TP",
      ".BI \\-\\-rubric \" FILE\"",
      "With --grade, weigh the checks as FILE says.",
      ".B \\-\\-mvd",
      "Read a line whose arrow is followed by >.",
      ".SH FILES"};
  EXPECT_EQ(options_faults(lost_tp),
            std::vector<std::string>{
                "--mvd begins an entry without its .TP: it runs into the "
                "text before it"});
  const std::vector<std::string> empty = {
      ".SH OPTIONS",     ".TP",    ".B \\-\\-mvd", ".TP",
      ".B \\-\\-strict", "Treat.", ".PP",          "Options come first."};
  EXPECT_EQ(options_faults(empty),
            std::vector<std::string>{"the entry --mvd has no text of its own"});
  const std::vector<std::string> no_option = {".SH OPTIONS", ".TP",
                                              ".B \\-\\-colour", "Paint."};
  EXPECT_EQ(options_faults(no_option).size(), 1U);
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

// NEWS gives the rounds newest first, under headings "Round of YYYY-MM-DD",
// and every option it names ("--json", "--rubric=FILE") is one of the table,
// so that no note speaks of an option the program does not have.
TEST(Documents, TheNewsIsNewestFirstAndNamesRealOptions) {
  const std::vector<std::string> news = lines_of(slurp(kSource / "NEWS"));
  std::vector<std::string> dates;
  for (const std::string& line : news) {
    if (line.starts_with("Round of ")) {
      dates.push_back(line.substr(9, 10));
    }
  }
  EXPECT_GE(dates.size(), 3U);
  EXPECT_TRUE(std::is_sorted(dates.rbegin(), dates.rend())) << dates.front();
  std::vector<std::string> names;
  for (const option& o : options()) {
    names.emplace_back(o.name);
  }
  std::size_t named = 0;
  for (const std::string& line : news) {
    for (std::size_t at = line.find("--"); at != std::string::npos;
         at = line.find("--", at + 2)) {
      if ((at > 0 && line[at - 1] != ' ' && line[at - 1] != '(') ||
          std::islower(static_cast<unsigned char>(line[at + 2])) == 0) {
        continue;
      }
      const std::size_t end = line.find_first_not_of(
          "abcdefghijklmnopqrstuvwxyz0123456789-", at + 2);
      const std::string name = line.substr(at, end - at);
      if (name.size() > 2) {
        ++named;
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end())
            << "NEWS names " << name;
      }
      at = end == std::string::npos ? line.size() : end;
    }
  }
  EXPECT_GE(named, 10U);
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
