// The fuzz target's checks (fuzz/check.h), replayed on every build over the
// seed corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check.h"
#include "run.h"

namespace {

std::vector<fs::path> files_in(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Fuzz, SeedCorpusPassesEveryCheck) {
  const std::vector<fs::path> files = files_in(LOSSLESS_FUZZ_CORPUS);
  EXPECT_FALSE(files.empty());
  for (const fs::path& file : files) {
    EXPECT_EQ(fuzz::check(slurp(file)), "") << file;
  }
}

// The report's end, and the report the fuzz target expects, on the cases the
// format names, written out by hand.
TEST(Report, TailAndExpectedReportFollowTheFormat) {
  const struct {
    std::string text;
    bool lossless;
    std::string report;
  } cases[] = {
      {"", false, "\nnem vesztes\xE9gmentes"},
      {"P\n", true, "P\n\nvesztes\xE9gmentes"},
      {"P", true, "P\n\nvesztes\xE9gmentes"},
      {"P\r\n", true, "P\r\n\nvesztes\xE9gmentes"},
      {"P\r", true, "P\r\n\nvesztes\xE9gmentes"},
      {"P\n\r", true, "P\n\r\nvesztes\xE9gmentes"},  // "\r" reads as empty
      {"P\n\n", true, "P\n\n\nvesztes\xE9gmentes"},
      // A byte-order mark at the start is echoed but not read: alone, or
      // before a carriage return, it leaves the line empty. Anywhere else it
      // is an ordinary byte.
      {"\xEF\xBB\xBF", false, "\xEF\xBB\xBF\nnem vesztes\xE9gmentes"},
      {"\xEF\xBB\xBF\r", false, "\xEF\xBB\xBF\r\nnem vesztes\xE9gmentes"},
      {"\xEF\xBB\xBF\n", false, "\xEF\xBB\xBF\n\nnem vesztes\xE9gmentes"},
      {"P\n\xEF\xBB\xBF", true, "P\n\xEF\xBB\xBF\n\nvesztes\xE9gmentes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fuzz::expected_report(c.text, c.lossless), c.report);
    const bool lastempty = read(c.text).lastempty;
    EXPECT_EQ(c.text + report_tail(lastempty, c.lossless), c.report);
  }
}

}  // namespace
