// The examples of output in the README and the manual page are what the
// program prints. A block of output is marked, just before it, by a comment
// the reader does not see: "<!-- checked: PART: ARGS -->" in the README,
// ".\" checked: PART: ARGS" in the manual page, where ARGS are the options
// and the input (a path from the source tree), and PART says which of the
// standard output the block shows: "whole", its "start" or its "end" (an
// excerpt, which the text says). A README block marked "session" is a
// terminal session, each command followed by what it prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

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

}  // namespace
