// The examples of output in the README and the manual page are what the
// program prints. A block of output is marked, just before it, by a comment
// the reader does not see: "<!-- checked: PART: ARGS -->" in the README,
// ".\" checked: PART: ARGS" in the manual page, where ARGS are the options
// and the input (a path from the source tree), and PART says which of the
// standard output the block shows: "whole", its "start" or its "end" (an
// excerpt, which the text says).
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

// The marker's PART and ARGS, from the text after "checked: ".
bool parse(const std::string& rest, marked& m) {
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

// The README's marked blocks: the lines indented by four blanks after the
// marker (empty lines inside included), without the indentation.
std::vector<marked> readme_blocks(const std::vector<std::string>& lines) {
  const std::string tag = "<!-- checked: ";
  std::vector<marked> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].starts_with(tag)) {
      continue;
    }
    marked m;
    m.line = i + 1;
    EXPECT_TRUE(parse(lines[i].substr(tag.size()), m)) << lines[i];
    std::size_t k = i + 1;
    while (k < lines.size() && !lines[k].starts_with("    ")) {
      ++k;
    }
    for (; k < lines.size(); ++k) {
      if (lines[k].starts_with("    ")) {
        m.block.push_back(lines[k].substr(4));
      } else if (lines[k].empty() && k + 1 < lines.size() &&
                 lines[k + 1].starts_with("    ")) {
        m.block.emplace_back();
      } else {
        break;
      }
    }
    out.push_back(std::move(m));
  }
  return out;
}

// The manual page's marked blocks: the lines between the next ".nf" and
// ".fi", as they read.
std::vector<marked> manual_blocks(const std::vector<std::string>& lines) {
  const std::string tag = ".\\\" checked: ";
  std::vector<marked> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].starts_with(tag)) {
      continue;
    }
    marked m;
    m.line = i + 1;
    EXPECT_TRUE(parse(lines[i].substr(tag.size()), m)) << lines[i];
    std::size_t k = i + 1;
    while (k < lines.size() && lines[k] != ".nf") {
      ++k;
    }
    for (++k; k < lines.size() && lines[k] != ".fi"; ++k) {
      m.block.push_back(unroffed(lines[k]));
    }
    out.push_back(std::move(m));
  }
  return out;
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

TEST(Documents, TheReadmesExamplesAreWhatTheProgramPrints) {
  const std::vector<marked> blocks =
      readme_blocks(lines_of(slurp(LOSSLESS_README)));
  EXPECT_GE(blocks.size(), 2U);
  for (const marked& m : blocks) {
    holds_output(m);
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
